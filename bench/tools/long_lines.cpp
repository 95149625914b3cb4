// Long lines through the text road: a text of 1 MB printed as one line of
// the file and as the same text in lines of at most 100 characters (each
// cut at its last blank), in interleaved pairs, and a line of 10 MB. It
// gives each pair's time ratio (the long line over the short lines) with
// their median and range, and the medians of the wall time and peak
// resident memory of each text.
//
//   bench_tools_long_lines [--rounds N] [--size BYTES] [--big BYTES]
//
// qovaprint is the one beside this program, printing in its default face
// and size; the texts, the system root and the jobs are made in a
// temporary folder, so it runs from any folder.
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
using benchrun::Run;

// Words of a text, one after another with a blank between: `bytes` of
// them.
std::string words(size_t bytes) {
    static const char* const kWords[] = {"sphinx", "of",  "black", "quartz,", "judge", "my",
                                         "vow.",   "The", "quick", "brown",   "fox",   "jumps",
                                         "over",   "the", "lazy",  "dog",     "lorem", "ipsum"};
    constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
    std::string s;
    s.reserve(bytes + 16);
    uint32_t x = 1;
    while (s.size() < bytes) {
        x = x * 1103515245u + 12345u;
        if (!s.empty()) s += ' ';
        s += kWords[(x >> 16) % kCount];
    }
    s.resize(bytes);
    return s;
}

// The same characters in lines of at most `most`: each blank that the line
// would run past becomes a line feed.
std::string inLines(std::string s, size_t most) {
    size_t start = 0;
    while (s.size() - start > most) {
        size_t cut = s.rfind(' ', start + most);
        if (cut == std::string::npos || cut < start) cut = s.find(' ', start + most);
        if (cut == std::string::npos) break;
        s[cut] = '\n';
        start = cut + 1;
    }
    return s;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text << "\n";
}

struct Figures {
    std::vector<double> seconds, peak;
    void add(const Run& r) {
        seconds.push_back(r.seconds);
        peak.push_back(r.peakMiB);
    }
};

void print(const char* what, double inputMiB, const Figures& f) {
    std::printf("%-26s %9.2f %9.3f %10.1f %13.1f\n", what, inputMiB, median(f.seconds),
                median(f.peak), inputMiB > 0 ? median(f.peak) / inputMiB : 0);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    size_t size = 1000000, big = 10000000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc)
            size = std::max(1000ul, std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--big" && i + 1 < argc)
            big = std::strtoul(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--size BYTES] [--big BYTES]\n", argv[0]);
            return 2;
        }
    }
    const std::string qovaprint = benchrun::beside("qovaprint");
    if (qovaprint.empty()) return 1;
    char tmpl[] = "/tmp/qova-long-lines-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, root = dir + "/root", job = dir + "/job.prn";
    const std::string oneLine = dir + "/one-line.txt", lines = dir + "/lines.txt",
                      bigLine = dir + "/big-line.txt";
    {
        const std::string text = words(size);
        writeFile(oneLine, text);
        writeFile(lines, inLines(text, 100));
        if (big) writeFile(bigLine, words(big));
    }
    auto args = [&](const std::string& input) {
        return std::vector<std::string>{qovaprint, "--root", root, "-o", job, input};
    };
    int status = 0;
    // Installs the printer, outside the figures.
    if (!benchrun::runQuiet(args(lines)).ok) {
        std::fprintf(stderr, "qovaprint failed on %s\n", lines.c_str());
        status = 1;
    }
    Figures fl, fs100, fb;
    std::vector<double> ratios;
    for (int r = 0; status == 0 && r < rounds; ++r) {
        // Interleaved, the order turned each round.
        Run a, b;
        for (int k = 0; k < 2; ++k) {
            const bool longFirst = r % 2 == 0;
            Run& run = (k == 0) == longFirst ? a : b;
            run = benchrun::runQuiet(args((k == 0) == longFirst ? oneLine : lines));
            if (!run.ok) status = 1;
        }
        fl.add(a);
        fs100.add(b);
        if (b.seconds > 0) ratios.push_back(a.seconds / b.seconds);
    }
    for (int r = 0; status == 0 && big && r < rounds; ++r) {
        const Run run = benchrun::runQuiet(args(bigLine));
        if (!run.ok) status = 1;
        fb.add(run);
    }
    if (status != 0) std::fprintf(stderr, "qovaprint failed\n");
    const double mib = (double)size / (1024.0 * 1024.0);
    std::printf("%-26s %9s %9s %10s %13s\n", "text", "input MiB", "wall s", "peak MiB",
                "peak/input");
    print("one line", mib, fl);
    print("lines of 100 characters", mib, fs100);
    if (big) print("one line (big)", (double)big / (1024.0 * 1024.0), fb);
    if (!ratios.empty())
        std::printf("one line / lines of 100: median %.2f (%.2f-%.2f) of %zu pairs\n",
                    median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), ratios.size());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
