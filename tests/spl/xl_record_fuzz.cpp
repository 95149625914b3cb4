// Fuzz target of job recording and replay: any renderer stream through the
// job's parser (in the fuzzer's thread into memory, and one stream in 32
// through a real job) with settings that make the spool side record the
// job in its temporary file (reversed or collated, banner first or last,
// the repeat layout) and keep numbered areas in its store file. The first
// byte picks the settings. The job ends, and no temporary file is left.
#include "xl_job.h"
#include "xl_memjob.h"
#include "testkit/fuzz_driver.h"
#include "testkit/xl_stream.h"

using xlb::Bytes;
using xlb::Stream;

namespace {

const DWORD kBins[] = {0, 12, 15, 2};

void pickSettings(uint8_t pick, XlComContext* c) {
    xlt::setSetting(c, 265, (LONG)kBins[pick & 3]);
    xlt::setSetting(c, 334, (pick >> 2) & 1);       // collate
    xlt::setSetting(c, 12, 1 + ((pick >> 3) & 1));  // copies
    xlt::setSetting(c, 16, 1 + ((pick >> 4) & 1));  // duplex
    xlt::setSetting(c, 1061, (pick >> 5) % 3);      // banner position
    xlt::setSetting(c, 341, (pick & 0x80) ? 2 : 0); // repeat layout
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The printer of the job is made from the checkout and the build.
    fuzz::useCompiledLocations();
    // An installed printer: its printer data is stored once, not made from
    // the device data for every job.
    if (!xlt::storePrinterData()) std::abort();
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    Bytes in(data + 1, data + size);
    const size_t chunk = size > 2 ? 1 + data[1] % 211 : 0;
    // The stream runs through the parser in this thread into memory; one
    // input in 32 (by its hash, whatever the corpus holds) also goes through
    // a real job, from the spooler's hand-off to the port.
    const uint32_t hash = xlt::inputHash(data, size);
    auto settings = [pick](XlComContext* c) { pickSettings(pick, c); };
    const Bytes out = xlt::runInMemory(in, chunk, settings);
    if (xlt::tempFiles() != 0) std::abort();
    // The same stream gives the same bytes: nothing of one run (its
    // recording, its store of areas) leaks into the next.
    if (hash % 16 == 1) xlt::expectSameAgain(out, in, chunk, settings);
    if (hash % 32 != 0) return 0;
    const int threads = fuzz::threadCount();
    {
        xlt::Job job;
        pickSettings(pick, job.ctx());
        job.run(in, chunk);
    }
    if (xlt::tempFiles() != 0) std::abort();
    // The job's parser thread is gone before the next input.
    fuzz::awaitThreads(threads);
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

constexpr uint8_t PAGESTART = 15, OPENTMP = 9, STARTTMP = 10, ENDTMP = 11, OUTTMP = 12,
                  CLOSETMP = 13;

Bytes withSettings(uint8_t pick, const Stream& s) {
    Bytes b{pick};
    b.insert(b.end(), s.b.begin(), s.b.end());
    return b;
}

// Streams as the renderer writes them for the layouts that record: sheet
// sides with their pagestart, numbered areas written and replayed, and a
// repeat range, each under settings that record.
std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    Stream a;
    a.beginSession().openDataSource().comment("S");
    for (uint32_t back : {0u, 1u, 0u})
        a.cmd32(PAGESTART, back).beginPage().comment("P").rectangle(1, 2, 30, 40).endPage();
    a.closeDataSource().endSession();
    out.push_back(withSettings(1, a));                  // reversed
    out.push_back(withSettings(0x04 | 0x08 | 0x20, a)); // collated copies, banner first
    out.push_back(withSettings(0x12 | 0x40, a));        // reversed duplex, banner last
    Stream b;
    b.beginSession().openDataSource().cmd(OPENTMP);
    for (uint32_t k = 0; k < 3; ++k)
        b.cmd32(STARTTMP, k).comment("A").rectangle(0, 0, 9, 9).cmd(ENDTMP);
    b.cmd32(PAGESTART, 0).beginPage();
    for (uint32_t k : {2u, 0u, 1u, 0u})
        b.cmd32(OUTTMP, k);
    b.endPage().cmd(CLOSETMP).closeDataSource().endSession();
    out.push_back(withSettings(0x04, b));
    Stream c;
    c.beginSession().openDataSource().cmd32(PAGESTART, 0).cmd(4).beginPage().comment("R");
    c.endPage().cmd(5).cmd(6).cmd(6).cmd(7).cmd(6).closeDataSource().endSession();
    out.push_back(withSettings(0x80, c));
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
