// The document sheet's OK as a user makes it: qovaprops opens the sheet,
// goes to every page, deletes one stamp and registers another on the
// watermark page (so that the OK saves the stamp list), and presses OK.
// Three runs a round, interleaved: (a) the OK with each registry change
// written to the store's file at once, as before the sheet made its changes
// together; (b) the OK as the sheet makes it, one write; (c) the same walk
// with Cancel, which writes nothing. Each figure is the median of the
// rounds with its range: the run's time, the store's writes (each a new
// file, its fsync and its rename), and the ratios of the rounds. The root's
// pages were visited once before, so that the walk itself stores nothing
// (the first visit of the watermark and user-settings pages stores their
// defaults).
//
//   bench_tools_sheet_ok [--rounds N] [--dir DIR]
//
// The system root is made in DIR (default: a new folder under TMPDIR, else
// /tmp) and each run starts from the same store, put back outside the
// timing. qovaprops runs as a library in this process, on the libraries of
// the build the program belongs to.
#include "qovaprops.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"

#include <unistd.h>

#include "bench_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchrun::median;

struct Series {
    std::vector<double> ms, writes;
};

struct Run {
    int status = -1;
    double ms = 0;
    long writes = 0;
    std::string out;
};

class Bench {
  public:
    Bench(std::string build, std::string root) : build_(std::move(build)), root_(std::move(root)) {}

    Run run(const std::vector<std::string>& actions) const {
        std::vector<std::string> args{"--root", root_};
        args.insert(args.end(), actions.begin(), actions.end());
        std::ostringstream out, err;
        Run r;
        const long before = Standin_RegistryStoreWrites();
        const auto start = std::chrono::steady_clock::now();
        r.status = qprops::run(args, qprops::Context{build_, ""}, out, err);
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count();
        r.writes = Standin_RegistryStoreWrites() - before;
        r.out = out.str() + err.str();
        return r;
    }
    // The store as it was prepared, read anew as a new process reads it.
    void restore(const std::vector<char>& store) const {
        std::ofstream(root_ + "/registry.dat", std::ios::binary | std::ios::trunc)
            .write(store.data(), (std::streamsize)store.size());
        Standin_RegistryReload();
    }

  private:
    std::string build_, root_;
};

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void line(const char* what, const Series& s) {
    std::printf("%-44s %8.2f  %7.2f-%-8.2f %6.0f\n", what, median(s.ms),
                *std::min_element(s.ms.begin(), s.ms.end()),
                *std::max_element(s.ms.begin(), s.ms.end()), median(s.writes));
}

void ratio(const char* what, const Series& a, const Series& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.ms.size() && i < b.ms.size(); ++i)
        r.push_back(b.ms[i] > 0 ? a.ms[i] / b.ms[i] : 0);
    std::printf("%-12s median %.2f  (%.2f-%.2f)\n", what, median(r),
                *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--dir DIR]\n", argv[0]);
            return 2;
        }
    }
    // The build: the folder above the one this program lies in.
    const fs::path self = fs::canonical("/proc/self/exe");
    const std::string build = self.parent_path().parent_path().string();
    bool made = false;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qova-sheet-ok-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = pattern;
        made = true;
    }
    const std::string root = fs::absolute(dir).string() + "/root";
    Bench bench(build, root);

    // The printer installed and every page visited once, which stores the
    // default stamps and user setting: the store a run starts from.
    std::vector<std::string> walk;
    for (int page = 1; page <= 5; ++page)
        walk.insert(walk.end(), {"page", std::to_string(page)});
    std::vector<std::string> first = walk;
    first.push_back("cancel");
    Run setup = bench.run(first);
    if (setup.status != 3) {
        std::fprintf(stderr, "qovaprops could not open the sheet:\n%s", setup.out.c_str());
        return 1;
    }
    const std::vector<char> store = readAll(root + "/registry.dat");
    walk.insert(walk.end(), {"page", "Watermark", "select", "16103", "3", "click", "16153",
                             "select", "16103", "1", "type", "16106", "NEW", "click", "16152"});
    std::vector<std::string> ok = walk, cancel = walk;
    ok.push_back("ok");
    cancel.push_back("cancel");

    Series each, together, cancelled;
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 3; ++which) {
            bench.restore(store);
            Standin_RegistryMakeChangesTogether(which != 0);
            Run r = bench.run(which == 2 ? cancel : ok);
            Standin_RegistryMakeChangesTogether(TRUE);
            if (r.status != (which == 2 ? 3 : 0)) {
                std::fprintf(stderr, "run %d of round %d failed (status %d):\n%s", which, round,
                             r.status, r.out.c_str());
                return 1;
            }
            Series& s = which == 0 ? each : which == 1 ? together : cancelled;
            s.ms.push_back(r.ms);
            s.writes.push_back((double)r.writes);
        }
    }
    std::printf("open, every page, a stamp deleted and one registered, then:  "
                "%d rounds\n",
                rounds);
    std::printf("%-44s %8s  %-16s %6s\n", "", "ms", "min-max", "writes");
    line("(a) OK, each change written at once", each);
    line("(b) OK, the changes written together", together);
    line("(c) Cancel", cancelled);
    ratio("a/b time", each, together);
    ratio("b/c time", together, cancelled);
    if (made) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
