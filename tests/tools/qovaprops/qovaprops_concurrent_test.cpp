// Users saving settings at the same time, each with a qovaprops of their own
// on one system root, as several people on one machine would: every run
// that says it closed with OK has its setting stored, and none is lost.
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Tool {
    pid_t pid = -1;
    std::string out;
};

// bin/qovaprops with `args`, its output to the file `out`, TMPDIR the
// test's own.
Tool start(const std::vector<std::string>& args, const std::string& out,
           const std::string& tmpdir) {
    std::string tool = qt::buildDir() + "/bin/qovaprops";
    std::vector<std::string> words{tool};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"TMPDIR=" + tmpdir};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0 && std::string(*e).rfind("QOVA_ROOT=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    Tool t;
    t.out = out;
    if (posix_spawn(&t.pid, tool.c_str(), &files, nullptr, argv.data(), envp.data()) != 0)
        t.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return t;
}

// Its exit status and what it printed.
std::pair<int, std::string> finish(const Tool& t) {
    int status = 0;
    if (t.pid < 0 || ::waitpid(t.pid, &status, 0) != t.pid) return {-1, ""};
    std::vector<uint8_t> out = qt::readFile(t.out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end())};
}

// The names of the user settings list (control 1400), as its listing shows
// them.
std::set<std::string> listed(const std::string& listing) {
    std::set<std::string> names;
    std::istringstream in(listing);
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("control ", 0) == 0) inList = line.rfind("control 1400 ", 0) == 0;
        if (!inList || line.rfind("  item ", 0) != 0) continue;
        size_t open = line.find('"'), close = line.rfind('"');
        if (open != std::string::npos && close > open)
            names.insert(line.substr(open + 1, close - open - 1));
    }
    return names;
}

TEST(QovapropsConcurrent, EightUsersSavingAtOnceStoreEightSettings) {
    qt::TempDir dir;
    const std::string root = dir.file("root"), tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    // The printer installed first, as the first of them would have.
    auto [installed, shown] =
        finish(start({"--root", root, "list", "cancel"}, dir.file("0.txt"), tmp));
    ASSERT_EQ(installed, 3) << shown;

    constexpr int kUsers = 8;
    std::vector<Tool> runs;
    for (int u = 0; u < kUsers; ++u)
        runs.push_back(start({"--root", root, "page", "User Settings", "click", "1401", "type",
                              "1410", "Setting " + std::to_string(u), "ok", "ok"},
                             dir.file("run" + std::to_string(u) + ".txt"), tmp));
    std::set<std::string> saidOk;
    for (int u = 0; u < kUsers; ++u) {
        auto [status, out] = finish(runs[u]);
        SCOPED_TRACE(out);
        EXPECT_EQ(status, 0);
        if (status == 0 && out.find("closed: OK") != std::string::npos)
            saidOk.insert("Setting " + std::to_string(u));
    }
    EXPECT_EQ(saidOk.size(), (size_t)kUsers);

    auto [status, listing] = finish(start(
        {"--root", root, "page", "User Settings", "list", "cancel"}, dir.file("list.txt"), tmp));
    ASSERT_EQ(status, 3) << listing;
    const std::set<std::string> names = listed(listing);
    for (const std::string& name : saidOk)
        EXPECT_TRUE(names.count(name)) << name << " said OK and is not stored\n" << listing;
}

} // namespace
