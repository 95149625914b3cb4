// What the benchmarks of the tools share: a program run with its output
// thrown away, timed by the wall clock with its peak resident memory, and the
// median of a set of figures.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace benchrun {

struct Run {
    bool exited = false; // ended by exit (not by a signal, nor failed to start)
    int status = -1;     // its exit status
    bool ok = false;     // exited with status 0
    double seconds = 0;
    double peakMiB = 0;
};

// Runs `args` (args[0] a path) with standard output and error sent to
// /dev/null and waits for it.
inline Run runQuiet(const std::vector<std::string>& args) {
    Run r;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMiB = (double)ru.ru_maxrss / 1024.0;
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.ok = r.exited && r.status == 0;
    return r;
}

// The path of the program `name` in this program's folder, or "" (said on
// standard error) when there is none to run.
inline std::string beside(const char* name) {
    const std::string path =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / name).string();
    if (access(path.c_str(), X_OK) == 0) return path;
    std::fprintf(stderr, "no %s beside this program: %s\n", name, path.c_str());
    return std::string();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace benchrun
