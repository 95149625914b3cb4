// The input from standard input, the job to standard output, the pages a
// job prints, and an empty input that prints nothing.
#include "qovaprint_run.h"
#include "qp_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The number of characters each page's Text operators draw, in order.
std::vector<size_t> charsByPage(const xld::Dump& d) {
    std::vector<size_t> pages;
    for (const xld::Op& op : d.ops) {
        if (op.name() == "BeginPage") pages.push_back(0);
        if (op.name() == "Text" && !pages.empty()) pages.back() += op.find(0xAB)->value.v.size();
    }
    return pages;
}

// qovaprint with `stdIn` as its standard input.
qt::Printed runWithInput(const std::vector<std::string>& args, const std::string& stdIn) {
    std::istringstream in(stdIn);
    std::ostringstream out, err;
    qp::Context context{qt::buildDir(), false, &in};
    qt::Printed p;
    p.status = qp::run(args, context, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

const char kFivePages[] = "a\fbb\fccc\fdddd\feeeee";

TEST(QovaprintStreams, StandardInputToStandardOutput) {
    qt::QovaprintRun q;
    qt::OwnTmpdir tmp;
    // A text from standard input, the job on standard output and the
    // messages apart from it.
    qt::Printed p = runWithInput({"--root", q.root(), "-o", "-", "-"}, kFivePages);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.err.find("job written to the standard output (5 pages"), std::string::npos)
        << p.err;
    xld::Dump d = xld::parse(std::vector<uint8_t>(p.out.begin(), p.out.end()));
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(charsByPage(d), (std::vector<size_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(std::filesystem::exists("-"));
    // The temporary job was made in TMPDIR, and nothing of it is left.
    const std::vector<std::string> made = tmp.made();
    EXPECT_TRUE(std::any_of(made.begin(), made.end(),
                            [](const std::string& n) { return n.rfind(".qova-job.", 0) == 0; }))
        << made.size() << " names made";
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
        ADD_FAILURE() << "left behind: " << e.path();

    // A picture on standard input is told by its signature.
    const std::vector<uint8_t> png = qt::readFile(qt::sourceDir() + "/samples/picture.png");
    p = runWithInput({"--root", q.root(), "-o", q.output(), "-"},
                     std::string(png.begin(), png.end()));
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(p.out.empty());
    d = q.job();
    EXPECT_EQ(d.pages, 1u);
    EXPECT_TRUE(std::any_of(d.ops.begin(), d.ops.end(),
                            [](const xld::Op& op) { return op.name() == "BeginImage"; }));
}

// The command with its standard output on `stdOut` and its standard error
// in `log`, the signals it is ended by in their default action; its id, or 0.
pid_t spawnWithOutput(std::vector<std::string> args, int stdOut, const std::string& log) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdOut, 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A run ended by a signal while its job goes out to a pipe (the temporary
// job there in full) leaves nothing in its TMPDIR, and ends by that signal.
TEST(QovaprintStreams, ASignalLeavesNoTemporaryJob) {
    qt::QovaprintRun q;
    std::string text;
    for (int page = 0; page < 8; page++)
        text += std::string(60, 'x') + "\n" + std::string(4000, 'y') + "\f";
    const std::string input = q.input(text), log = q.input("", "stderr.txt");
    ASSERT_EQ(q.run({input}).status, 0); // the printer installed
    const std::string tool = qt::buildDir() + "/bin/qovaprint";
    for (int sig : {SIGPIPE, SIGINT, SIGTERM}) {
        qt::OwnTmpdir tmp; // the command's TMPDIR, through the environment
        int pipeEnds[2];
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        ::fcntl(pipeEnds[0], F_SETPIPE_SZ, 4096); // far less than the job
        const pid_t pid =
            spawnWithOutput({tool, "--root", q.root(), "-o", "-", input}, pipeEnds[1], log);
        ::close(pipeEnds[1]);
        ASSERT_NE(pid, 0);
        // The first byte: the job has printed and is being written out.
        char first = 0;
        const bool started = ::read(pipeEnds[0], &first, 1) == 1;
        if (sig == SIGPIPE)
            ::close(pipeEnds[0]);
        else
            ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (sig != SIGPIPE) ::close(pipeEnds[0]);
        const std::vector<uint8_t> said = qt::readFile(log);
        EXPECT_TRUE(started) << std::string(said.begin(), said.end());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << strsignal(sig) << ": status " << status;
        const std::vector<std::string> made = tmp.made();
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const std::string& n) {
            return n.rfind(".qova-job.", 0) == 0;
        })) << strsignal(sig);
        for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
            ADD_FAILURE() << strsignal(sig) << " left behind: " << e.path();
    }
}

TEST(QovaprintStreams, EmptyInputPrintsNothing) {
    qt::QovaprintRun q;
    for (bool fromStdin : {false, true}) {
        qt::Printed p = fromStdin ? runWithInput({"--root", q.root(), "-o", q.output(), "-"}, "")
                                  : q.run({q.input("")});
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "qovaprint: the input is empty: nothing to print\n");
        EXPECT_FALSE(std::filesystem::exists(q.output()));
    }
    // A line end is not nothing.
    EXPECT_EQ(q.run({q.input("\n")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(q.output()));
}

TEST(QovaprintStreams, PagesPrintsTheChosenPages) {
    qt::QovaprintRun q;
    const std::string input = q.input(kFivePages);
    struct Case {
        const char* pages;
        std::vector<size_t> chars;
    } cases[] = {
        {"2,4-", {2, 4, 5}}, {"1-3", {1, 2, 3}}, {"5,1", {1, 5}}, // in the document's order
        {"2-3,3", {2, 3}},                                        // each page once
        {"5-", {5}},
    };
    for (const Case& c : cases) {
        qt::Printed p = q.run({"--pages", c.pages, input});
        ASSERT_EQ(p.status, 0) << c.pages << ": " << p.err;
        EXPECT_EQ(charsByPage(q.job()), c.chars) << c.pages;
        std::ostringstream told;
        told << "(" << c.chars.size() << (c.chars.size() == 1 ? " page on " : " pages on ");
        EXPECT_NE(p.err.find(told.str()), std::string::npos) << p.err;
    }
    // Past the end: the message names the last page, and nothing is written.
    std::filesystem::remove(q.output());
    for (const char* past : {"6", "4-7", "9-"}) {
        qt::Printed p = q.run({"--pages", past, input});
        EXPECT_EQ(p.status, 2) << past;
        EXPECT_NE(p.err.find("the document ends at page 5"), std::string::npos) << p.err;
        EXPECT_FALSE(std::filesystem::exists(q.output())) << past;
    }
}

TEST(QovaprintStreams, PageListsParse) {
    std::vector<qp::PageRange> r;
    std::string error;
    ASSERT_TRUE(qp::parsePages("1-3,5,8-", r, error)) << error;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].first, 1u);
    EXPECT_EQ(r[0].last, 3u);
    EXPECT_EQ(r[1].first, 5u);
    EXPECT_EQ(r[1].last, 5u);
    EXPECT_EQ(r[2].first, 8u);
    EXPECT_EQ(r[2].last, 0u);
    for (const char* bad : {"", "0", "3-1", "1,,2", "-3", "1-2-3", "a", "1,", " 1", "99999999999"})
        EXPECT_FALSE(qp::parsePages(bad, r, error)) << bad;
    // A bad list is bad usage before anything is installed.
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--pages", "2-1", q.input("x")});
    EXPECT_EQ(p.status, 2);
    EXPECT_FALSE(std::filesystem::exists(q.root()));
}

} // namespace
