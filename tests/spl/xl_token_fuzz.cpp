// Fuzz target of the token reader: any byte stream through the parser thread
// of a real job, from the spooler's hand-off to the port. For ctest it runs a
// fixed number of mutations of renderer streams from a fixed seed, so that a
// failure repeats; with QOVA_LIBFUZZER the same entry point serves a
// coverage-guided fuzzer.
#include "xl_job.h"
#include "testkit/xl_stream.h"

#include <cstdio>
#include <cstdlib>
#include <random>

using xlb::Bytes;
using xlb::Stream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xlt::Job job;
    Bytes in(data, data + size);
    // Split the input so tokens also span the spooler's buffers.
    size_t chunk = size > 1 ? 1 + data[0] % 97 : 1;
    job.run(in, chunk);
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

Bytes mutate(Bytes b, std::mt19937& rng) {
    auto pick = [&](size_t n) {
        return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0;
    };
    int rounds = 1 + (int)pick(4);
    for (int r = 0; r < rounds && !b.empty(); ++r) {
        switch (pick(6)) {
        case 0:
            b[pick(b.size())] ^= uint8_t(1u << pick(8));
            break;
        case 1:
            b[pick(b.size())] = uint8_t(pick(256));
            break;
        case 2:
            b.resize(pick(b.size() + 1));
            break; // truncate
        case 3:
            b.insert(b.begin() + pick(b.size() + 1), uint8_t(pick(256)));
            break;
        case 4: { // a length field set to something large
            size_t at = pick(b.size());
            for (size_t i = at; i < at + 4 && i < b.size(); ++i)
                b[i] = 0xFF;
            break;
        }
        default:
            b.erase(b.begin() + pick(b.size()));
            break;
        }
    }
    return b;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    const unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const unsigned seed = argc > 2 ? (unsigned)std::strtoul(argv[2], nullptr, 10) : 1;
    std::mt19937 rng(seed);
    auto corpus = seeds();
    for (const Bytes& s : corpus)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    for (unsigned long i = 0; i < runs; ++i) {
        Bytes in = mutate(corpus[i % corpus.size()], rng);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu seeds and %lu mutations from seed %u\n", corpus.size(), runs, seed);
    return 0;
}
#endif
