// Fuzz target of the token reader: any byte stream through the job's parser,
// in the fuzzer's thread into memory, and one stream in 32 through a real
// job, from the spooler's hand-off to the port. For ctest it runs a
// fixed number of mutations of renderer streams from a fixed seed, so that a
// failure repeats; with QOVA_LIBFUZZER the same entry point serves a
// coverage-guided fuzzer.
#include "xl_job.h"
#include "xl_memjob.h"
#include "testkit/fuzz_driver.h"
#include "testkit/xl_stream.h"

using xlb::Bytes;
using xlb::Stream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The printer of the job is made from the checkout and the build.
    fuzz::useCompiledLocations();
    // An installed printer: its printer data is stored once, not made from
    // the device data for every job.
    if (!xlt::storePrinterData()) std::abort();
    Bytes in(data, data + size);
    // Split the input so tokens also span the spooler's buffers.
    const size_t chunk = size > 1 ? 1 + data[0] % 97 : 1;
    // The stream runs through the parser in this thread into memory; one
    // input in 32 (by its hash, whatever the corpus holds) also goes through
    // a real job, from the spooler's hand-off to the port.
    const uint32_t hash = xlt::inputHash(data, size);
    const Bytes out = xlt::runInMemory(in, chunk);
    // The same stream gives the same bytes: nothing of one run leaks into
    // the next, so a finding replays.
    if (hash % 16 == 1) xlt::expectSameAgain(out, in, chunk);
    if (hash % 32 != 0) return 0;
    const int threads = fuzz::threadCount();
    {
        xlt::Job job;
        job.run(in, chunk);
    }
    // The job's parser thread is gone before the next input.
    fuzz::awaitThreads(threads);
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// Renderer streams of the shapes the renderer writes.
std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    Stream a;
    a.cmd(0, Bytes(VRM_DEVMODE_SIZE, 0)).cmd(1, {'d', 0}).beginSession().openDataSource().cmd(8);
    a.cmd32(15, 0).cmd(8, {'B', 'e', 'g', 'i', 'n'}).beginPage().cmd(14);
    a.colorSpace(1, 0).u8(9).attr(0x09).op(0x63).rectangle(1, 2, 300, 400);
    a.cmd(2).colorSpace(2, 2).image(3, 2, Bytes(24, 5)).cmd(3).fillMode(1).rop(0xCC);
    a.penWidth(4).clipRect(0, 1, 1, 9, 9).endPage().closeDataSource().endSession();
    out.push_back(a.b);
    Stream b;
    b.beginSession().openDataSource().cmd(9).cmd32(10, 0).beginPage().cmd(14);
    b.colorSpacePalette(2, 8, Bytes(768, 1), 0).u8(3).attr(0x08).op(0x63);
    b.u16array({5, 5, 5, 5}).attr(0x4A).op(0x70).u8(0).attr(0x4E).op(0x70);
    b.r32(10.f).attr(0x49).op(0x73).cmd(11).cmd32(12, 0).cmd(13).comment("JVPC=01");
    b.endPage().closeDataSource().endSession();
    out.push_back(b.b);
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
