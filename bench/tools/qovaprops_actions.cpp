// What an action on the document sheet costs through qovaprops: opening the
// sheet and cancelling it, against the same with 1000 steps of the copies
// up-down control (`spin 1029 +1`, each repainting what the step changes),
// and 100 steps against 1000. Each comparison runs in interleaved pairs (the
// order turned each pair); the figures are the medians of the pairs, the
// ratios with their ranges.
//
//   bench_tools_qovaprops_actions [--pairs N]
//
// qovaprops is the one beside this program; the system root and the scripts
// are made in a temporary folder, so it runs from any folder.
#include "bench_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchrun::median;

// Wall time of a run with its output thrown away; negative when it did not
// end as a cancelled sheet does (status 3).
double runProgram(const std::vector<std::string>& args) {
    const benchrun::Run r = benchrun::runQuiet(args);
    return r.exited && r.status == 3 ? r.seconds : -1;
}

// Runs `a` and `b` in `pairs` interleaved pairs and prints their medians and
// the ratio b / a; false when a run failed.
bool compare(const char* what, const char* nameA, const std::vector<std::string>& a,
             const char* nameB, const std::vector<std::string>& b, int pairs) {
    std::vector<double> ta, tb, ratio;
    for (int p = 0; p < pairs; ++p) {
        double got[2];
        for (int i = 0; i < 2; ++i) {
            const int k = p % 2 == 0 ? i : 1 - i;
            got[k] = runProgram(k == 0 ? a : b);
            if (got[k] < 0) {
                std::fprintf(stderr, "qovaprops failed: %s\n", k == 0 ? nameA : nameB);
                return false;
            }
        }
        ta.push_back(got[0]);
        tb.push_back(got[1]);
        ratio.push_back(got[1] / got[0]);
    }
    std::printf("%s, %d interleaved pairs (medians)\n", what, pairs);
    std::printf("  %-22s %8.3f s\n", nameA, median(ta));
    std::printf("  %-22s %8.3f s\n", nameB, median(tb));
    std::printf("  %-22s %8.2f (%.2f-%.2f)\n", "ratio", median(ratio),
                *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs" && i + 1 < argc) {
            pairs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--pairs N]\n", argv[0]);
            return 2;
        }
    }
    const std::string qovaprops = benchrun::beside("qovaprops");
    if (qovaprops.empty()) return 1;
    char tmpl[] = "/tmp/qova-qovaprops-actions-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, root = dir + "/root";
    auto script = [&](int steps) {
        const std::string path = dir + "/spin-" + std::to_string(steps) + ".txt";
        std::ofstream out(path);
        for (int i = 0; i < steps; ++i)
            out << "spin 1029 +1\n";
        return std::vector<std::string>{qovaprops, "--root", root, "--script", path, "cancel"};
    };
    const std::vector<std::string> cancel = {qovaprops, "--root", root, "cancel"};
    int status = 0;
    if (runProgram(cancel) < 0) { // installs the printer, outside the figures
        std::fprintf(stderr, "qovaprops failed to open the sheet in %s\n", root.c_str());
        status = 1;
    }
    if (status == 0 && !compare("The sheet opened and cancelled, without and with 1000 steps",
                                "open and cancel", cancel, "1000 steps", script(1000), pairs))
        status = 1;
    if (status == 0 && !compare("100 steps against 1000", "100 steps", script(100), "1000 steps",
                                script(1000), pairs))
        status = 1;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
