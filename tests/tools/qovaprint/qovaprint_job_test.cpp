// Whole jobs through qovaprint: installation on first use and reuse, the job
// the printer receives, settings that reach it, page counts, a failing port,
// and the command itself.
#include "qovaprint_run.h"

#include "driver_install.h"

#include "common/ddmid.h"
#include "standin/file_controls.h"
#include "standin/user32.h"
#include "standin/winspool.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include "standin/winspool.h"

namespace fs = std::filesystem;

namespace {

using qt::Printed;

std::vector<const xld::Op*> opsNamed(const xld::Dump& d, const std::string& name) {
    std::vector<const xld::Op*> out;
    for (const xld::Op& op : d.ops)
        if (op.name() == name) out.push_back(&op);
    return out;
}

bool hasText(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string printerData(const std::u16string& printer, const char16_t* value) {
    std::u16string name = printer, v = value;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return "";
    WCHAR buf[128] = {};
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataW(h, v.data(), &type, (LPBYTE)buf, sizeof buf - 2, &needed);
    ClosePrinter(h);
    return rc == ERROR_SUCCESS ? qt::U8(buf) : "";
}

struct Qovaprint : ::testing::Test {
    qt::QovaprintRun q;
};

TEST_F(Qovaprint, FirstUseInstallsTheDriverAndASecondRunReusesThePrinter) {
    ASSERT_FALSE(fs::exists(q.root()));
    // Without the time-stamp comments, whose elapsed times vary, the two jobs
    // are of one size.
    const std::vector<std::string> args = {"--set", "EXTRA_NO_XL_COMMENT=1", q.letter()};
    Printed first = q.run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(hasText(first.err, "installed the printer \"Qova XL\"")) << first.err;

    const std::string dir = qinst::driverDirectory(q.root());
    for (const char* name :
         {"QOVAXL.DDD", "libqovagdi.so", "libqovaui.so", "libqovaspl.so", "libqovares.so"})
        EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
    for (const char* name :
         {"libqovadlut.so", "libqovajpeg.so", "libqovaimg.so", "libqovaenh.so", "libqovanet.so"})
        EXPECT_EQ(fs::exists(dir + "/" + name), fs::exists(qt::buildDir() + "/lib/" + name))
            << name;
    EXPECT_EQ(fs::exists(q.root() + "/system32/ws2_32.dll"),
              fs::exists(qt::buildDir() + "/lib/ws2_32.dll"));
    // The initialise event and the upgrade wrote the printer data, which
    // names the spool side for the spooler.
    EXPECT_EQ(printerData(u"Qova XL", u"SPLUserModePrinterDriver"), "libqovaspl.so");
    const auto firstJob = qt::readFile(q.output());

    // A damaged copy of a library is replaced; the printer stays.
    qt::writeFile(dir + "/libqovaspl.so", {0x7F, 'E', 'L', 'F'});
    Printed second = q.run(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(hasText(second.err, "installed")) << second.err;
    EXPECT_EQ(fs::file_size(dir + "/libqovaspl.so"),
              fs::file_size(qt::buildDir() + "/lib/libqovaspl.so"));
    EXPECT_EQ(qt::readFile(q.output()).size(), firstJob.size());
}

// The job as the printer receives it: the PJL job header, the stream header,
// one session with the document's pages, the closing UEL, and nothing of the
// private extensions between the renderer and the spool side.
TEST_F(Qovaprint, TheJobIsACompletePrinterJob) {
    Printed p = q.run({q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    xld::Dump d = q.job(xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_FALSE(d.pjl.empty());
    EXPECT_FALSE(d.streamHeader.empty());
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(d.pages, 2u);
    EXPECT_GE(d.uels, 2u);
    EXPECT_EQ(d.privateCommands, 0u);
    for (const xld::Op& op : d.ops) {
        EXPECT_NE(op.tag, 0xFF) << op.offset;
        EXPECT_EQ(op.find(0xFE), nullptr) << op.offset;
    }
    EXPECT_TRUE(hasText(p.err, "job written to " + q.output() + " (2 pages on 2 sheets, 1 copy, " +
                                   std::to_string(d.size) + " bytes)"))
        << p.err;
}

TEST_F(Qovaprint, SettingsByNameAndByNumberReachTheJob) {
    ASSERT_EQ(q.run({q.letter()}).status, 0);
    xld::Dump plain = q.job();
    ASSERT_TRUE(plain.ok());
    Printed p = q.run({"--set", "dmPaperSize=1", "--set", "16=2", "--set", "0xC=3", "--set",
                       "EXTRA_NO_XL_COMMENT=1", q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    xld::Dump set = q.job();
    ASSERT_TRUE(set.ok());

    auto pages = opsNamed(set, "BeginPage"), plainPages = opsNamed(plain, "BeginPage");
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(plainPages.size(), 2u);
    const uint16_t kMediaSize = 0x25, kDuplexPageMode = 0x35, kPageCopies = 0x31;
    // Letter in place of A4, duplex in place of simplex.
    EXPECT_EQ(plainPages[0]->find(kMediaSize)->value.at(0), 2);
    EXPECT_EQ(pages[0]->find(kMediaSize)->value.at(0), 0);
    EXPECT_EQ(plainPages[0]->find(kDuplexPageMode), nullptr);
    ASSERT_NE(pages[0]->find(kDuplexPageMode), nullptr);
    EXPECT_EQ(opsNamed(plain, "EndPage")[0]->find(kPageCopies)->value.at(0), 1);
    EXPECT_EQ(opsNamed(set, "EndPage")[0]->find(kPageCopies)->value.at(0), 3);
    // The engine switch drops the time-stamp comments.
    auto stamps = [](const xld::Dump& d) {
        size_t n = 0;
        for (const xld::Op* c : opsNamed(d, "Comment"))
            n += c->find(0x81) && c->find(0x81)->value.text().rfind('[', 0) == 0;
        return n;
    };
    EXPECT_GT(stamps(plain), 0u);
    EXPECT_EQ(stamps(set), 0u);
}

TEST_F(Qovaprint, PaperSettingsPrintOnTheirSizeAndChangedSettingsAreNamed) {
    const uint16_t kMediaSize = 0x25, kCustomMediaSize = 0x2F, kCustomUnits = 0x30;
    struct Case {
        std::vector<std::string> sets;
        int mediaSize;        // -1: a custom size
        double width, height; // mm
        std::vector<std::string> warnings;
    } cases[] = {
        {{"dmPaperWidth=2000", "dmPaperLength=2500", "dmPaperSize=256"}, -1, 200, 250, {}},
        {{"dmPaperWidth=2000", "dmPaperLength=2500", "264=4"}, -1, 200, 250, {}},
        // A form by name: the paper size 9 of the defaults no longer wins.
        {{"dmFormName=Letter"}, 0, 0, 0, {}},
        {{"dmPaperSize=1"}, 0, 0, 0, {}},
        // A width the printer cannot take gives the default paper, and says so.
        {{"dmPaperWidth=3100", "dmPaperLength=2500"},
         2,
         0,
         0,
         {"dmPaperWidth: 3100 changed to 2100 by the driver's checks",
          "dmPaperLength: 2500 changed to 2970 by the driver's checks"}},
        {{"dmPrintQuality=1200", "dmCopies=2"},
         2,
         0,
         0,
         {"dmPrintQuality: 1200 changed to 600 by the driver's checks"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& set : c.sets)
            args.insert(args.end(), {"--set", set});
        args.push_back(q.input("text"));
        Printed p = q.run(args);
        ASSERT_EQ(p.status, 0) << p.err;
        std::vector<std::string> warnings, want;
        std::istringstream lines(p.err);
        for (std::string line; std::getline(lines, line);)
            if (hasText(line, "changed to")) warnings.push_back(line);
        for (const std::string& w : c.warnings)
            want.push_back("qovaprint: " + w);
        EXPECT_EQ(warnings, want) << c.sets[0];

        xld::Dump d = q.job(xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        auto pages = opsNamed(d, "BeginPage");
        ASSERT_EQ(pages.size(), 1u);
        const xld::Attr* size = pages[0]->find(kMediaSize);
        const xld::Attr* custom = pages[0]->find(kCustomMediaSize);
        if (c.mediaSize >= 0) {
            ASSERT_NE(size, nullptr) << c.sets[0];
            EXPECT_EQ(size->value.at(0), c.mediaSize) << c.sets[0];
            EXPECT_EQ(custom, nullptr) << c.sets[0];
        } else {
            EXPECT_EQ(size, nullptr) << c.sets[0];
            ASSERT_NE(custom, nullptr) << c.sets[0];
            EXPECT_NEAR(custom->value.at(0), c.width, 0.01) << c.sets[0];
            EXPECT_NEAR(custom->value.at(1), c.height, 0.01) << c.sets[0];
            ASSERT_NE(pages[0]->find(kCustomUnits), nullptr);
            EXPECT_EQ(pages[0]->find(kCustomUnits)->value.at(0), 1) << c.sets[0];
        }
    }
}

// An empty input prints no page at all (the streams suite).
TEST_F(Qovaprint, FormFeedsSeparatePages) {
    const std::pair<const char*, size_t> cases[] = {
        {"one", 1}, {"one\f", 1}, {"\f", 1}, {"one\ftwo", 2}, {"one\f\fthree\f", 3},
    };
    for (const auto& [text, pages] : cases) {
        Printed p = q.run({q.input(text)});
        ASSERT_EQ(p.status, 0) << p.err;
        xld::Dump d = q.job();
        EXPECT_TRUE(d.ok());
        EXPECT_EQ(d.pages, pages) << testing::PrintToString(std::string(text));
        std::string count = "(";
        count += std::to_string(pages);
        count +=
            pages == 1 ? " page on 1 sheet," : " pages on " + std::to_string(pages) + " sheets,";
        EXPECT_TRUE(hasText(p.err, count)) << p.err;
    }
}

TEST_F(Qovaprint, OnATerminalEachPageIsShown) {
    Printed p = q.run({q.letter()}, true, true);
    ASSERT_EQ(p.status, 0) << p.err;
    size_t one = p.err.find("qovaprint: page 1 of 2\n"),
           two = p.err.find("qovaprint: page 2 of 2\n");
    EXPECT_NE(one, std::string::npos) << p.err;
    EXPECT_NE(two, std::string::npos) << p.err;
    EXPECT_LT(one, two);
    EXPECT_LT(two, p.err.find("job written"));
}

// The temporary files a job left beside its output (hidden names that
// start with the output's own).
std::vector<std::string> leftovers(const std::string& output) {
    std::string prefix = ".";
    prefix += fs::path(output).filename().string();
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(fs::path(output).parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            v.push_back(e.path().filename().string());
    return v;
}

TEST_F(Qovaprint, AFailingPortFailsTheJob) {
    ASSERT_EQ(q.run({q.letter()}).status, 0);
    const auto printed = qt::readFile(q.output());
    const STANDIN_WRITE_FAULTS faults{0, -1, 0, 0, ERROR_DISK_FULL};
    ASSERT_TRUE(Standin_SetPortFaults(u"Qova XL", &faults));
    Printed p = q.run({q.letter()});
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(hasText(p.err, "qovaprint: printing the job failed: the disk is full (error " +
                                   std::to_string(ERROR_DISK_FULL) + ")"))
        << p.err;
    EXPECT_FALSE(hasText(p.err, "job written")) << p.err;
    // The failed job left nothing: the earlier job is still there, whole.
    EXPECT_EQ(qt::readFile(q.output()), printed);
    EXPECT_TRUE(leftovers(q.output()).empty());

    // An output file that cannot be made is named as such.
    const STANDIN_WRITE_FAULTS none{-1, -1, 0, 0, 0};
    ASSERT_TRUE(Standin_SetPortFaults(u"Qova XL", &none));
    const std::string nowhere = q.root() + "/no such folder/job.prn";
    Printed lost = q.run({"--root", q.root(), "-o", nowhere, q.letter()}, false);
    EXPECT_EQ(lost.status, 1);
    EXPECT_TRUE(hasText(lost.err, nowhere + " could not be written")) << lost.err;
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// A job whose output stops, or whose recording the user gives up on a full
// disk, is a failed job: status 1, and no output file.
TEST_F(Qovaprint, LostOutputFailsTheJobAndLeavesNoFile) {
    ASSERT_EQ(q.run({q.letter()}).status, 0);
    const std::string out = (fs::path(q.output()).parent_path() / "lost.prn").string();

    // The port takes nothing from its second write on.
    const STANDIN_WRITE_FAULTS stops{-1, 1, 0, 0, 0};
    ASSERT_TRUE(Standin_SetPortFaults(u"Qova XL", &stops));
    Printed stopped = q.run({"--root", q.root(), "-o", out, q.letter()}, false);
    const STANDIN_WRITE_FAULTS none{-1, -1, 0, 0, 0};
    ASSERT_TRUE(Standin_SetPortFaults(u"Qova XL", &none));
    EXPECT_EQ(stopped.status, 1);
    EXPECT_TRUE(
        hasText(stopped.err, "printing the job failed: the device cannot be written (error " +
                                 std::to_string(ERROR_WRITE_FAULT) + ")"))
        << stopped.err;

    // Reverse order needs the recording; the disk is full and the user
    // cancels (an unscripted box answers Cancel).
    Standin_ResetMessageBoxes();
    std::string reverse = std::to_string(DDMID_OUTPUT_BIN);
    reverse += "=2";
    Standin_SetTemporaryFileLimit(64); // less than the recording of the job
    Printed cancelled = q.run({"--root", q.root(), "-o", out, "--set", reverse, q.letter()}, false);
    Standin_SetTemporaryFileLimit(0);
    // The box is told with its caption, its text and the answer.
    EXPECT_TRUE(hasText(cancelled.err, "qovaprint: message \"Warning\": Unable to write to print "
                                       "file."))
        << cancelled.err;
    EXPECT_TRUE(hasText(cancelled.err, "to stop printing. (answered Cancel)\n")) << cancelled.err;
    EXPECT_EQ(cancelled.status, 1);
    EXPECT_TRUE(hasText(cancelled.err, "printing the job failed: the job was cancelled (error " +
                                           std::to_string(ERROR_PRINT_CANCELLED) + ")"))
        << cancelled.err;

    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(leftovers(out).empty());
}

// Starts the command with `args` (the program's path first), its standard
// error going to `log`; the process id, or 0.
pid_t spawnCommand(std::vector<std::string> args, const std::string& log) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs of the command at once on a fresh root: one installs, all print.
TEST_F(Qovaprint, RunsAtOnceOnAFreshRootInstallOnceAndAllPrint) {
    constexpr int kRuns = 4;
    const std::string tool = qt::buildDir() + "/bin/qovaprint";
    std::vector<pid_t> pids;
    std::vector<std::string> logs, outputs;
    for (int i = 0; i < kRuns; i++) {
        std::string n = std::to_string(i);
        logs.push_back(q.input("", "stderr" + n));
        outputs.push_back((fs::path(q.output()).parent_path() / ("job" + n)).string());
        pid_t pid = spawnCommand({tool, "--root", q.root(), "-o", outputs[i], q.letter()}, logs[i]);
        ASSERT_NE(pid, 0);
        pids.push_back(pid);
    }
    int installed = 0;
    for (int i = 0; i < kRuns; i++) {
        int status = 0;
        ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        auto bytes = qt::readFile(logs[i]);
        std::string err(bytes.begin(), bytes.end());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_TRUE(hasText(err, "job written to " + outputs[i])) << err;
        installed += hasText(err, "installed the printer");
    }
    EXPECT_EQ(installed, 1);
}

// The command as a user runs it: the build tree found from the executable.
TEST_F(Qovaprint, TheCommandPrintsAndTellsWhereTheJobIs) {
    const std::string tool = qt::buildDir() + "/bin/qovaprint", log = q.input("", "stderr.txt");
    pid_t pid = spawnCommand({tool, "--root", q.root(), "-o", q.output(), q.letter()}, log);
    ASSERT_NE(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    auto bytes = qt::readFile(log);
    std::string err(bytes.begin(), bytes.end());
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_FALSE(hasText(err, "page 1 of")) << "no progress without a terminal";
    EXPECT_TRUE(hasText(err, "qovaprint: job written to " + q.output() +
                                 " (2 pages on 2 sheets, 1 copy, " +
                                 std::to_string(fs::file_size(q.output())) + " bytes)"))
        << err;
}

} // namespace
