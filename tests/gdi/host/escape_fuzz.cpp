// Fuzz target of the escapes' input records: a script of escape calls, each
// with any input and output size, made through the DDI host on a page of a
// printer of the default model, with heap buffers of exactly the sizes
// passed so that a read or write past them shows under the sanitizers. The
// job must end with a stream the dumper reads whole, and every image in it
// must carry the data its header announced.
#include "testkit/fuzz_driver.h"

#include "printer_fixture.h"
#include "sample_pictures.h"
#include "test_support.h"

#include "gdi/escape_codes.h"

#include "common/cddd.h"
#include "common/cmn_bytes.h"
#include "common/pd_printerdata.h"

#include "standin/ddihost.h"
#include "standin/winspool.h"
#include "win/kernel32.h"

#include "xldump.h"

#include <cstring>
#include <memory>

namespace {

const char16_t* kPrinter = u"Qova XL";

// The escapes a script can name, by its selector byte.
const ULONG kEscapes[] = {8,    17,   20,   0x6001, 0x6002, 0x6003, 4209,
                          4210, 4211, 4212, 4213,   4215,   0,      0x7FFF};

// As the user interface does once the printer is installed: its printer
// data stored, so that a page does not make it from the device data again.
void storePrinterData() {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW((LPWSTR)kPrinter, &printer, &all)) std::abort();
    DddHandle* ddd = cddd_Open(printer);
    PrinterDataBlock block{};
    if (!ddd || !pd_GetPrinterData(printer, &block, ddd) || !pd_SetPrinterData(printer, &block))
        std::abort();
    cddd_Close(ddd);
    ClosePrinter(printer);
}

struct Machine {
    std::unique_ptr<qt::PrinterFixture> fx;
    STANDIN_DDI_DRIVER* drv = nullptr;
    Machine() {
        // A libFuzzer run may not have the ctest environment.
        fuzz::useCompiledLocations();
        fx = std::make_unique<qt::PrinterFixture>();
        if (!fx->addRendererPrinter(kPrinter)) std::abort();
        storePrinterData();
        drv = Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libqovagdi.so").c_str(), 0, 0);
        if (!drv) std::abort();
    }
};

Machine& machine() {
    static Machine m;
    return m;
}

void escape(STANDIN_DDI_DC* dc, ULONG esc, const uint8_t* in, size_t inSize, size_t outSize) {
    std::unique_ptr<uint8_t[]> inBuf(inSize ? new uint8_t[inSize] : nullptr);
    if (inSize) std::memcpy(inBuf.get(), in, inSize);
    // A JPEG the pass-through would pad to many megabytes proves nothing
    // more than one of a few; one above the pass-through's largest must
    // still be refused, so it stays.
    if (esc == 4210 && inSize >= 12) {
        uint32_t total;
        std::memcpy(&total, inBuf.get() + 8, 4);
        if (total > (4u << 20) && total <= PESC_JPEG_TOTAL_MAX) {
            total &= (4u << 20) - 1;
            std::memcpy(inBuf.get() + 8, &total, 4);
        }
    }
    std::unique_ptr<uint8_t[]> outBuf(outSize ? new uint8_t[outSize] : nullptr);
    if (outSize) std::memset(outBuf.get(), 0xCC, outSize);
    (void)Standin_DdiHostEscape(dc, esc, (ULONG)inSize, inBuf.get(), (ULONG)outSize, outBuf.get());
}

} // namespace

// The script: calls of [selector u8][input size u16][output size u16][input].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine& m = machine();
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(m.drv, kPrinter, nullptr);
    if (!dc) std::abort();
    DWORD job = Standin_DdiHostStartDoc(dc, u"Fuzz");
    if (!job || !Standin_DdiHostStartPage(dc)) std::abort();
    size_t at = 0;
    for (int calls = 0; at + 5 <= size && calls < 64; ++calls) {
        const ULONG esc = kEscapes[data[at] % (sizeof kEscapes / sizeof kEscapes[0])];
        size_t inSize = cmn_GetLE16(data + at + 1);
        const size_t outSize = cmn_GetLE16(data + at + 3) % 4096;
        at += 5;
        inSize = std::min(inSize, size - at);
        escape(dc, esc, data + at, inSize, outSize);
        at += inSize;
    }
    if (!Standin_DdiHostEndPage(dc) || !Standin_DdiHostEndDoc(dc)) std::abort();
    Standin_DdiHostDeleteDC(dc);
    DWORD needed = 0;
    Standin_GetJobData(job, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
    std::vector<uint8_t> spooled(needed);
    if (!Standin_GetJobData(job, STANDIN_JOB_SPOOLED, spooled.data(), needed, &needed))
        std::abort();
    xld::Dump d = xld::parse(spooled, xld::Mode::Raw);
    if (!d.ok()) {
        std::fprintf(stderr, "stream: %s\n", d.errors[0].message.c_str());
        std::abort();
    }
    for (const xld::Op& op : d.ops)
        if (op.name() == "ReadImage" && op.data.size() != op.dataLength) std::abort();
    // The queue would keep every input's job, and search them all for the next.
    if (!Standin_ForgetJob(job)) std::abort();
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

using Bytes = fuzz::Bytes;

void put16(Bytes& b, size_t at, uint16_t v) {
    cmn_PutLE16(b.data() + at, v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    cmn_PutLE32(b.data() + at, v);
}

size_t selector(ULONG esc) {
    for (size_t i = 0; i < sizeof kEscapes / sizeof kEscapes[0]; ++i)
        if (kEscapes[i] == esc) return i;
    std::abort();
}

void call(Bytes& script, ULONG esc, const Bytes& in, uint16_t outSize = 0) {
    script.push_back((uint8_t)selector(esc));
    script.push_back((uint8_t)in.size());
    script.push_back((uint8_t)(in.size() >> 8));
    script.push_back((uint8_t)outSize);
    script.push_back((uint8_t)(outSize >> 8));
    script.insert(script.end(), in.begin(), in.end());
}

Bytes gate(uint16_t function, uint16_t row = 0) {
    Bytes b(8, 0);
    put32(b, 0, 8);
    put16(b, 4, function);
    put16(b, 6, row);
    return b;
}

// One part of a pass-through image as an application sends it: the part
// record, the blit record at 40, its BITMAPINFOHEADER at 72, the clip at
// 112, the JPEG bytes at 120.
Bytes part(const Bytes& jpeg, size_t from, size_t n, uint16_t id, uint16_t rotation, bool clip) {
    Bytes b(120 + n, 0);
    put32(b, 0, (uint32_t)b.size());
    put32(b, 4, 40);
    put32(b, 8, (uint32_t)jpeg.size());
    put32(b, 12, (uint32_t)from);
    put32(b, 16, (uint32_t)n);
    put16(b, 20, id);
    put16(b, 22, rotation);
    put32(b, 32, clip ? 112 : 0);
    put16(b, 44, 100);
    put16(b, 46, 200);
    put16(b, 48, 300);
    put16(b, 50, 150);
    put16(b, 56, 24);
    put16(b, 58, 16);
    put32(b, 60, 120);
    put32(b, 64, 72);
    put32(b, 68, 0xCC0020);
    put32(b, 72, 40);
    put32(b, 76, 24);
    put32(b, 80, 16);
    put16(b, 84, 1);
    put16(b, 86, 24);
    put32(b, 88, 4);
    const int16_t rect[4] = {10, 20, 1000, 900};
    for (int i = 0; i < 4; ++i)
        put16(b, 112 + 2 * i, (uint16_t)rect[i]);
    std::memcpy(b.data() + 120, jpeg.data() + from, n);
    return b;
}

std::vector<Bytes> seeds() {
    const Bytes colour = qsample::sampleJpeg(24, 16, false);
    const Bytes gray = qsample::sampleJpeg(24, 16, true);
    std::vector<Bytes> out;
    // The queries and the standard escapes.
    Bytes a;
    for (ULONG esc : {17u, 20u, 4209u, 4210u, 4211u, 4212u, 0x6001u})
        call(a, 8, {(uint8_t)esc, (uint8_t)(esc >> 8)});
    call(a, 17, {3, 0, 0, 0}, 4);
    call(a, 20, {}, 8);
    call(a, 0x6001, {}, 2072);
    call(a, 0x6002, {}, 4);
    call(a, 0x6003, {1, 0, 0, 0}, 4);
    call(a, 0x6003, {0, 0, 0, 0}, 4);
    call(a, 4209, gate(3, 0x1103), 18);
    call(a, 4209, gate(0x6585), 4);
    out.push_back(a);
    // A colour image in one part and a turned gray one in two, clipped.
    Bytes b;
    call(b, 4209, gate(1));
    call(b, 4210, part(colour, 0, colour.size(), 0, 0, false));
    const size_t half = gray.size() / 2;
    call(b, 4210, part(gray, 0, half, 0, 90, true));
    call(b, 4210, part(gray, half, gray.size() - half, 2, 90, true));
    call(b, 4212, {0, 0, 0, 0});
    call(b, 4211, {0x01, 0x12});
    call(b, 4209, gate(2));
    out.push_back(b);
    // An image left open, then other escapes.
    Bytes c;
    call(c, 4209, gate(1));
    call(c, 4210, part(colour, 0, colour.size() / 3, 0, 180, false));
    call(c, 0x6003, {1, 0, 0, 0}, 4);
    call(c, 4210, part(colour, 0, colour.size() / 3, 0, 270, true));
    out.push_back(c);
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
