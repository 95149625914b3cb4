// The text road against another PCL XL writer: texts of 10, 100 and 1000
// pages of 60 lines in a 9 pt monospaced face, printed by qovaprint and,
// when `gs` is installed, by its monochrome PCL XL device at 600 dpi from
// the same lines as PostScript in Courier 9 pt. The two run in interleaved
// pairs; each figure is the median of the rounds: wall time, pages a
// second, peak resident memory and bytes a page, with their ratios. Then
// qovaprint's peak memory at 5000 pages over that at 100, from interleaved
// pairs of the two (M pairs, default 5; 0 leaves it out): a job's memory
// should not grow with its pages.
//
//   bench_tools_text_vs_gs [--rounds N] [--pages 10,100,1000] [--gs PATH]
//                          [--memory-pairs M]
//
// qovaprint is the one beside this program; the texts, the system root and
// the jobs are made in a temporary folder, so it runs from any folder.
#include "bench_runs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchrun::median;

constexpr int kLinesPerPage = 60;

std::string lineText(int n) {
    return "Line " + std::to_string(n) +
           ": Sphinx of black quartz, judge my vow. The quick brown fox jumps over the lazy dog "
           "0123456789.";
}

void writeText(const std::string& path, int pages) {
    std::ofstream out(path, std::ios::binary);
    for (int p = 0; p < pages; ++p) {
        for (int l = 1; l <= kLinesPerPage; ++l)
            out << lineText(p * kLinesPerPage + l) << "\n";
        if (p + 1 < pages) out << "\f";
    }
}

// The same lines on A4 in Courier 9 pt, 12 pt apart from the top margin.
void writePostScript(const std::string& path, int pages) {
    std::ofstream out(path, std::ios::binary);
    out << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
           "/Courier findfont 9 scalefont setfont\n"
           "/L { 36 exch moveto show } bind def\n";
    for (int p = 0; p < pages; ++p) {
        for (int l = 1; l <= kLinesPerPage; ++l)
            out << "(" << lineText(p * kLinesPerPage + l) << ") " << 806 - 12 * (l - 1) << " L\n";
        out << "showpage\n";
    }
}

struct Run : benchrun::Run {
    uintmax_t bytes = 0;
};

// Runs a program that writes `output`: its size counts, and it fails
// without it.
Run runProgram(const std::vector<std::string>& args, const std::string& output) {
    Run r;
    static_cast<benchrun::Run&>(r) = benchrun::runQuiet(args);
    std::error_code ec;
    r.bytes = fs::file_size(output, ec);
    if (ec) r.ok = false;
    return r;
}

struct Figures {
    std::vector<double> seconds, peak, bytes;
    void add(const Run& r) {
        seconds.push_back(r.seconds);
        peak.push_back(r.peakMiB);
        bytes.push_back((double)r.bytes);
    }
};

void print(const char* who, int pages, const Figures& f) {
    double s = median(f.seconds);
    std::printf("%-10s %6d %9.3f %11.1f %10.1f %13.1f\n", who, pages, s, s > 0 ? pages / s : 0,
                median(f.peak), median(f.bytes) / pages / 1024.0);
}

std::vector<int> parsePages(const char* s) {
    std::vector<int> v;
    for (const char* p = s; *p;) {
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0) break;
        v.push_back((int)n);
        p = *end == ',' ? end + 1 : end;
    }
    return v;
}

std::string findGs(const std::string& given) {
    if (!given.empty()) return given;
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::string p = std::string(dir) + "/gs";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// Peak memory of printing `large` pages over that of `small`, from `pairs`
// interleaved pairs (the order turned each pair): the median ratio and its
// range. False when a run failed.
bool memoryRatio(const std::string& qovaprint, const std::string& dir, const std::string& root,
                 int small, int large, int pairs) {
    const std::string job = dir + "/memory.prn";
    std::vector<std::string> args[2];
    const int counts[2] = {small, large};
    for (int k = 0; k < 2; ++k) {
        const std::string text = dir + "/memory-" + std::to_string(counts[k]) + ".txt";
        writeText(text, counts[k]);
        args[k] = {qovaprint, "--root", root, "-o", job, "--font-size", "9", text};
    }
    std::vector<double> peak[2], ratio;
    for (int p = 0; p < pairs; ++p) {
        double got[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int k = (p % 2 == 0) ? i : 1 - i;
            Run run = runProgram(args[k], job);
            if (!run.ok) {
                std::fprintf(stderr, "qovaprint failed on %d pages\n", counts[k]);
                return false;
            }
            got[k] = run.peakMiB;
            peak[k].push_back(run.peakMiB);
        }
        ratio.push_back(got[1] / got[0]);
    }
    std::printf("\nqovaprint peak memory, %d pages over %d, %d interleaved pairs:\n", large, small,
                pairs);
    std::printf("  %d pages %.1f MiB, %d pages %.1f MiB (medians); ratio %.2f (%.2f-%.2f)\n", small,
                median(peak[0]), large, median(peak[1]), median(ratio),
                *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 3, memoryPairs = 5;
    std::vector<int> pageCounts = {10, 100, 1000};
    std::string gsGiven;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--pages" && i + 1 < argc)
            pageCounts = parsePages(argv[++i]);
        else if (a == "--gs" && i + 1 < argc)
            gsGiven = argv[++i];
        else if (a == "--memory-pairs" && i + 1 < argc)
            memoryPairs = std::max(0, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: %s [--rounds N] [--pages 10,100,1000] [--gs PATH] "
                         "[--memory-pairs M]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::string qovaprint = benchrun::beside("qovaprint");
    if (qovaprint.empty()) return 1;
    const std::string gs = findGs(gsGiven);
    char tmpl[] = "/tmp/qova-text-vs-gs-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, root = dir + "/root";
    const std::string qJob = dir + "/qovaprint.prn", gJob = dir + "/gs.prn";

    std::printf("%-10s %6s %9s %11s %10s %13s\n", "writer", "pages", "wall s", "pages/s",
                "peak MiB", "KiB a page");
    int status = 0;
    for (int pages : pageCounts) {
        const std::string text = dir + "/text-" + std::to_string(pages) + ".txt";
        const std::string ps = dir + "/text-" + std::to_string(pages) + ".ps";
        writeText(text, pages);
        writePostScript(ps, pages);
        const std::vector<std::string> q = {qovaprint, "--root",      root, "-o",
                                            qJob,      "--font-size", "9",  text};
        const std::vector<std::string> g = {gs,          "-q",
                                            "-dNOPAUSE", "-dBATCH",
                                            "-dSAFER",   "-sDEVICE=pxlmono",
                                            "-r600",     "-sOutputFile=" + gJob,
                                            ps};
        if (!runProgram(q, qJob).ok) { // installs the printer, outside the figures
            std::fprintf(stderr, "qovaprint failed on %s\n", text.c_str());
            status = 1;
            break;
        }
        Figures fq, fg;
        std::vector<double> pairs; // gs over qovaprint, round by round
        for (int r = 0; r < rounds; ++r) {
            // Interleaved, the order turned each round.
            double sq = 0, sg = 0;
            for (int k = 0; k < 2; ++k) {
                bool qFirst = r % 2 == 0;
                if ((k == 0) == qFirst) {
                    Run run = runProgram(q, qJob);
                    if (!run.ok) status = 1;
                    fq.add(run);
                    sq = run.seconds;
                } else if (!gs.empty()) {
                    Run run = runProgram(g, gJob);
                    if (run.ok) fg.add(run);
                    sg = run.ok ? run.seconds : 0;
                }
            }
            if (sq > 0 && sg > 0) pairs.push_back(sg / sq);
        }
        print("qovaprint", pages, fq);
        if (!fg.seconds.empty()) {
            print("gs", pages, fg);
            double sq = median(fq.seconds), sg = median(fg.seconds);
            std::printf("%-10s %6d %9.2f %11s %10.2f %13.2f\n", "gs/qova", pages,
                        sq > 0 ? sg / sq : 0, "", median(fg.peak) / median(fq.peak),
                        median(fg.bytes) / median(fq.bytes));
            if (!pairs.empty())
                std::printf("%-10s %6d time of each pair: median %.2f (%.2f-%.2f)\n", "gs/qova",
                            pages, median(pairs), *std::min_element(pairs.begin(), pairs.end()),
                            *std::max_element(pairs.begin(), pairs.end()));
        }
    }
    if (gs.empty()) std::printf("(gs is not installed: qovaprint's figures only)\n");
    if (status == 0 && memoryPairs > 0 &&
        !memoryRatio(qovaprint, dir, root, 100, 5000, memoryPairs))
        status = 1;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
