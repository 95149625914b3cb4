// The dumper checking a large printer job as `qovaxldump --quiet` does: a
// 90 MB job of pages filled with text drawn as outlines (glyph paths of
// lines and curves, each contour closed, each glyph painted).
#include "gdi/xl_tags.h"
#include "testkit/xl_test_sink.h"
#include "xldump.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Appends one glyph as a single painted path: an outer contour of four line points and six Bézier
// points, closed back to (x, y), then an inner triangle from (x+30, y-20), also closed, so each
// glyph carries two subpaths.
void glyph(xlt::Encoder& e, LONG x, LONG y) {
    POINTL last = {x, y};
    xl_newpath(e);
    xl_setcursor(e, x, y);
    const POINTL outer[] = {{x + 10, y}, {x + 40, y - 60}, {x + 70, y}, {x + 80, y}};
    xl_linepath_multi_nt(e, 4, outer, &last);
    const POINTL curve[] = {{x + 60, y - 80}, {x + 20, y - 80}, {x, y - 10},
                            {x + 5, y - 5},   {x + 2, y - 2},   {x, y}};
    xl_bezierpath_multi_nt(e, 6, curve, &last);
    xl_closesubpath(e);
    xl_setcursor(e, x + 30, y - 20);
    const POINTL inner[] = {{x + 50, y - 20}, {x + 40, y - 40}};
    xl_linepath_multi_nt(e, 2, inner, &last);
    xl_closesubpath(e);
    xl_paintpath(e);
}

// Grows the job page by page until it holds at least `size` bytes, so it can exceed `size` by up
// to one page of 60 × 80 = 4800 glyphs; the session is closed only after the last page.
std::vector<uint8_t> textOutlineJob(size_t size) {
    std::string head = std::string("\x1b%-12345X") + "@PJL JOB NAME = \"outlines\"\r\n" +
                       "@PJL ENTER LANGUAGE = PCLXL\r\n" + ") HP-PCL XL;2;0;outline text\r\n";
    std::vector<uint8_t> job(head.begin(), head.end());
    xlt::Encoder e;
    xl_beginsession(e, 600, 600, XL_MEASURE_INCH, 0);
    xl_opendatasource(e, 0, XL_DATAORG_BINARY_LOW_FIRST);
    auto stream = e.take();
    // The PJL header is put first, then the session's bytes, so the dumper meets the job in the
    // order a printer would.
    job.insert(job.end(), stream.begin(), stream.end());
    while (job.size() < size) {
        xl_beginpage(e, 0, 1, 2, nullptr, nullptr, 0, "Plain", -1, 0, -1, -1);
        xl_data_ubyte(e, XL_COLORSPACE_RGB);
        xl_attribute(e, XLA_ColorSpace);
        xl_tag(e, XLO_SetColorSpace);
        xl_setbrushsource_rgb(e, 0, 0, 0);
        xl_setpensource_null(e);
        for (LONG line = 0; line < 60; ++line)
            for (LONG column = 0; column < 80; ++column)
                glyph(e, 200 + column * 90, 300 + line * 100);
        xl_endpage(e, 1);
        stream = e.take();
        job.insert(job.end(), stream.begin(), stream.end());
    }
    xl_closedatasource(e);
    xl_endsession(e);
    stream = e.take();
    job.insert(job.end(), stream.begin(), stream.end());
    const char uel[] = "\x1b%-12345X";
    // Nine bytes are copied so the string's terminating NUL stays out of the job.
    job.insert(job.end(), uel, uel + 9);
    return job;
}

const std::vector<uint8_t>& job() {
    // 90u << 20 is 94,371,840 bytes; the static builds the job once, on the first call, before any
    // timed loop begins.
    static const std::vector<uint8_t> j = textOutlineJob(90u << 20);
    return j;
}

// The check alone (--quiet; the aim is at least 50 MB/s), and the whole dump
// kept for printing.
void TextOutlineJob(benchmark::State& state, xld::Keep keep) {
    // The job is fetched before the loop, so its construction never falls inside a timed
    // iteration.
    const std::vector<uint8_t>& job = ::job();
    for (auto _ : state) {
        xld::Dump d = xld::parse(job, xld::Mode::Job, keep);
        if (!d.ok()) {
            // Ends the run with the first error's message, as there is no point timing a job that
            // fails the check.
            state.SkipWithError(d.errors[0].message.c_str());
            break;
        }
        benchmark::DoNotOptimize(d.pages);
    }
    // Bytes per iteration times iterations lets the report show the throughput beside the 50 MB/s
    // aim.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(job.size()));
}
BENCHMARK_CAPTURE(TextOutlineJob, quiet_check, xld::Keep::ErrorsOnly)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(TextOutlineJob, everything_kept, xld::Keep::Everything)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

} // namespace

BENCHMARK_MAIN();
