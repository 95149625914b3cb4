// Text in several scripts against plain ASCII through qovaprint: a text of
// 60 lines a page rotating English, Arabic, Hebrew and Chinese lines, whose
// letters outside the chosen face come from the installed faces that hold
// them, against the same number of pages of English lines alone. The two
// print in interleaved pairs (the order turned each pair); the figures are
// the medians of the pairs: wall time a page of each and the ratio of the
// mixed text's time to the ASCII text's, with its range. It names the faces
// the mixed job downloaded, read from the job itself.
//
//   bench_tools_mixed_scripts [--pairs N] [--pages P]
//
// qovaprint is the one beside this program; the texts, the system root and
// the jobs are made in a temporary folder, so it runs from any folder.
#include "bench_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchrun::median;
using benchrun::Run;

constexpr int kLinesPerPage = 60;

const char* const kMixed[] = {
    "The quick brown fox jumps over the lazy dog, said the sphinx of black quartz.",
    "\xD9\x86\xD8\xB5 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD9\x84\xD9\x84\xD8\xAA\xD8\xAC\xD8\xB1"
    "\xD8\xA8\xD8\xA9: \xD8\xA7\xD9\x84\xD8\xAB\xD8\xB9\xD9\x84\xD8\xA8 \xD8\xA7\xD9\x84\xD8\xA8"
    "\xD9\x86\xD9\x8A \xD8\xA7\xD9\x84\xD8\xB3\xD8\xB1\xD9\x8A\xD8\xB9 \xD9\x8A\xD9\x82\xD9\x81"
    "\xD8\xB2 \xD9\x81\xD9\x88\xD9\x82 \xD8\xA7\xD9\x84\xD9\x83\xD9\x84\xD8\xA8 "
    "\xD8\xA7\xD9\x84\xD9\x83\xD8\xB3\xD9\x88\xD9\x84",
    "\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98 \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99 \xD7\x9C\xD7\x91\xD7\x93"
    "\xD7\x99\xD7\xA7\xD7\x94: \xD7\x94\xD7\xA9\xD7\x95\xD7\xA2\xD7\x9C \xD7\x94\xD7\x97\xD7\x95"
    "\xD7\x9D \xD7\x94\xD7\x9E\xD7\x94\xD7\x99\xD7\xA8 \xD7\xA7\xD7\x95\xD7\xA4\xD7\xA5 \xD7\x9E"
    "\xD7\xA2\xD7\x9C \xD7\x94\xD7\x9B\xD7\x9C\xD7\x91 \xD7\x94\xD7\xA2\xD7\xA6\xD7\x9C\xD7\x9F",
    "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95\xE6\x96\x87\xE6\x9C\xAC\xEF\xBC\x9A\xE6\x95"
    "\x8F\xE6\x8D\xB7\xE7\x9A\x84\xE6\xA3\x95\xE8\x89\xB2\xE7\x8B\x90\xE7\x8B\xB8\xE8\xB7\xB3\xE8"
    "\xBF\x87\xE4\xBA\x86\xE6\x87\x92\xE6\x83\xB0\xE7\x9A\x84\xE7\x8B\x97\xEF\xBC\x8C\xE5\xA4\xA9"
    "\xE5\x9C\xB0\xE7\x8E\x84\xE9\xBB\x84\xE5\xAE\x87\xE5\xAE\x99\xE6\xB4\xAA\xE8\x8D\x92\xE3\x80"
    "\x82",
};
const char* const kAscii = "The quick brown fox jumps over the lazy dog, said the sphinx of black "
                           "quartz.";

void writeText(const std::string& path, int pages, bool mixed) {
    std::ofstream out(path, std::ios::binary);
    for (int p = 0; p < pages; ++p) {
        for (int l = 0; l < kLinesPerPage; ++l)
            out << (mixed ? kMixed[(p * kLinesPerPage + l) % 4] : kAscii) << "\n";
        if (p + 1 < pages) out << "\f";
    }
}

// The names of the TrueType fonts a job downloaded: each outline font's
// name ends in ":OL", after the face name.
std::set<std::string> downloadedFaces(const std::string& job) {
    std::ifstream in(job, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> faces;
    for (size_t at = bytes.find(":OL"); at != std::string::npos; at = bytes.find(":OL", at + 1)) {
        size_t from = at;
        while (from > 0 && bytes[from - 1] >= 0x20 && bytes[from - 1] < 0x7F)
            --from;
        if (from < at) faces.insert(bytes.substr(from, at - from));
    }
    return faces;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = 5, pages = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs" && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--pages" && i + 1 < argc)
            pages = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--pairs N] [--pages P]\n", argv[0]);
            return 2;
        }
    }
    const std::string qovaprint = benchrun::beside("qovaprint");
    if (qovaprint.empty()) return 1;
    char tmpl[] = "/tmp/qova-mixed-scripts-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, root = dir + "/root";
    const std::string texts[2] = {dir + "/mixed.txt", dir + "/ascii.txt"};
    const std::string jobs[2] = {dir + "/mixed.prn", dir + "/ascii.prn"};
    writeText(texts[0], pages, true);
    writeText(texts[1], pages, false);
    auto args = [&](int k) {
        return std::vector<std::string>{qovaprint, "--root", root, "-o", jobs[k], texts[k]};
    };
    int status = 0;
    // Installs the printer, outside the figures.
    if (!benchrun::runQuiet(args(1)).ok) {
        std::fprintf(stderr, "qovaprint failed on %s\n", texts[1].c_str());
        status = 1;
    }
    std::vector<double> seconds[2], ratio;
    for (int p = 0; status == 0 && p < pairs; ++p) {
        double got[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int k = p % 2 == 0 ? i : 1 - i;
            Run r = benchrun::runQuiet(args(k));
            if (!r.ok) {
                std::fprintf(stderr, "qovaprint failed on %s\n", texts[k].c_str());
                status = 1;
                break;
            }
            got[k] = r.seconds;
            seconds[k].push_back(r.seconds);
        }
        if (status == 0) ratio.push_back(got[0] / got[1]);
    }
    if (status == 0) {
        std::printf("%d pages of %d lines, %d interleaved pairs (medians)\n", pages, kLinesPerPage,
                    pairs);
        std::printf("  mixed scripts  %8.3f s  %7.3f ms a page\n", median(seconds[0]),
                    1000 * median(seconds[0]) / pages);
        std::printf("  ASCII          %8.3f s  %7.3f ms a page\n", median(seconds[1]),
                    1000 * median(seconds[1]) / pages);
        std::printf("  mixed / ASCII  %8.2f (%.2f-%.2f)\n", median(ratio),
                    *std::min_element(ratio.begin(), ratio.end()),
                    *std::max_element(ratio.begin(), ratio.end()));
        std::printf("faces of the mixed job:");
        for (const std::string& f : downloadedFaces(jobs[0]))
            std::printf(" \"%s\"", f.c_str());
        std::printf("\n");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
