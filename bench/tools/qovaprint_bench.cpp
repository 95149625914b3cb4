// The main job end to end: a 100-page text file laid out, drawn through the
// GDI stand-in and the renderer, and despooled through the spool side into
// the job file, on a printer installed in a fresh root (outside the timing).
#include "qovaprint.h"

#include "standin/kernel32.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 100, kLinesPerPage = 60;

struct Setup {
    std::string root, input, output;
    qp::Context context;
    Setup() {
        char tmpl[] = "/tmp/qova-printbench-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root = std::string(tmpl) + "/root";
        input = std::string(tmpl) + "/text.txt";
        output = std::string(tmpl) + "/job.prn";
        context.buildDir = fs::canonical("/proc/self/exe").parent_path().parent_path().string();
        std::ofstream text(input, std::ios::binary);
        for (int page = 1; page <= kPages; ++page) {
            for (int line = 1; line <= kLinesPerPage; ++line)
                text << "Page " << page << ", line " << line
                     << ":\tThe quick brown fox jumps over the lazy dog, 0123456789.\n";
            text << '\f';
        }
    }
    ~Setup() {
        Standin_SetSystemRoot(nullptr);
        std::error_code ec;
        fs::remove_all(fs::path(root).parent_path(), ec);
    }
    int print() const {
        std::ostringstream out, err;
        return qp::run({"--root", root, "-o", output, input}, context, out, err);
    }
};

void BM_TextPagesEndToEnd(benchmark::State& state) {
    static Setup setup;
    if (setup.print() != 0) { // installs the printer
        state.SkipWithError("the job failed");
        return;
    }
    for (auto _ : state)
        if (setup.print() != 0) state.SkipWithError("the job failed");
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["pages/s"] =
        benchmark::Counter((double)kPages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TextPagesEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
