// The escapes as an application reaches them: through the DDI host, with
// heap buffers of exactly the sizes passed, so that a read or write past them
// is caught by the sanitizer build. The JPEG pass-through is read back from
// the spooled stream with the dumper.
#include "interpreter.h"
#include "printer_fixture.h"
#include "sample_pictures.h"

#include "gdi/escape.h"
#include "gdi/xlpdev.h"

#include "standin/ddihost.h"
#include "standin/win32k_draw.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Every fixture installs its printer under this name, and every DC the tests open names it.
const char16_t* kPrinter = u"Qova XL";

// Low byte first: le16(4209), with 4209 = 0x1071, gives {0x71, 0x10}, the order in which the
// escape records are read.
Bytes le16(uint16_t v) {
    return {(uint8_t)v, (uint8_t)(v >> 8)};
}
// Four bytes, low first; le32(18) is {18, 0, 0, 0}, the size word that opens the caps answer.
Bytes le32(uint32_t v) {
    return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}
// Writes in place through operator[], so the buffer must already reach at + 2; passInput sizes it
// first.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
// As put16 but four bytes, so the buffer must already reach at + 4.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

// A JPEG of the sample picture, colour (3 components) or gray (1).
Bytes makeJpeg(int width, int height, int components) {
    // Any component count other than 1 asks for a colour picture.
    return qsample::sampleJpeg(width, height, components == 1);
}

// One part of a pass-through image and where it goes.
struct Part {
    uint32_t total = 0; // the input's total at offset 0; 0: its size
    // jpegTotal is the size of the whole JPEG over all its parts; offset is where this part's
    // bytes start within it, and the driver checks it against the bytes already taken for the open
    // image.
    uint32_t jpegTotal = 0, offset = 0;
    // id stays 0 on a first part; the tests put the id the first part returned into each later
    // part. Only rotations 0, 90, 180 and 270 are accepted; 45 is refused with -1.
    uint16_t id = 0, rotation = 0;
    int16_t x = 100, y = 200;
    // srcW and srcH go both into the blit record and into the BITMAPINFOHEADER; the driver refuses
    // the part when the header's width differs from the blit record's.
    uint16_t dstW = 300, dstH = 150, srcW = 0, srcH = 0;
    // When set, the part record's clip offset points at kClip; otherwise it is 0 and the image is
    // clipped to the imageable area.
    bool clip = false;
    // Written as four 16-bit values at kClip; the stream's SetClipRectangle must carry these same
    // four numbers as its BoundingBox.
    int16_t clipRect[4] = {10, 20, 1000, 900};
    uint32_t rop = 0xCC0020;
};

// The input layout the tests use: total and part record, the blit record at
// 40, the BITMAPINFOHEADER at 72, the clip rectangle at 112, the JPEG bytes
// at 120.
constexpr size_t kBlit = 40, kBih = 72, kClip = 112, kJpeg = 120;

Bytes passInput(const Part& p, const uint8_t* jpeg, size_t n) {
    // Zero-filled, so every field not set below, such as the source x at kBlit + 12, is 0. A
    // 1000-byte part gives a 1120-byte input.
    Bytes b(kJpeg + n, 0);
    // No test sets Part::total, so this is 0 unless a hostile case overwrites offset 0 afterwards.
    put32(b, 0, p.total);
    put32(b, 4, kBlit);
    put32(b, 8, p.jpegTotal);
    put32(b, 12, p.offset);
    // The length of this part's bytes, which must fit in the input behind the JPEG offset and may
    // not exceed 65280 bytes.
    put32(b, 16, (uint32_t)n);
    put16(b, 20, p.id);
    put16(b, 22, p.rotation);
    put32(b, 32, p.clip ? kClip : 0);
    put16(b, kBlit + 4, (uint16_t)p.x);
    put16(b, kBlit + 6, (uint16_t)p.y);
    put16(b, kBlit + 8, p.dstW);
    put16(b, kBlit + 10, p.dstH);
    put16(b, kBlit + 16, p.srcW);
    put16(b, kBlit + 18, p.srcH);
    // The blit record names where the JPEG bytes and the header lie, so the driver can find both
    // through it.
    put32(b, kBlit + 20, kJpeg);
    put32(b, kBlit + 24, kBih);
    put32(b, kBlit + 28, p.rop);
    // biSize 40; a header that claims less or lies across the input's end is refused.
    put32(b, kBih, 40);
    put32(b, kBih + 4, p.srcW);
    put32(b, kBih + 8, p.srcH);
    // One plane and 24 bits per pixel as the header of a colour JPEG states them.
    put16(b, kBih + 12, 1);
    put16(b, kBih + 14, 24);
    // Compression 4 is BI_JPEG; the hostile case that clears it is refused with -1.
    put32(b, kBih + 16, 4);
    for (int i = 0; i < 4; ++i)
        put16(b, kClip + 2 * i, (uint16_t)p.clipRect[i]);
    // A part of no bytes may pass a null pointer, as the direct-blit-while-off row does.
    if (n) std::memcpy(b.data() + kJpeg, jpeg, n);
    return b;
}

// What one escape call answered, wrote and left.
struct Answer {
    // The driver's ULONG answer seen as signed, so its negative codes such as -4 read as such.
    LONG result = 0;
    // The thread's last error after the call; escape clears it first, so a nonzero value came from
    // this call.
    DWORD error = 0;
    // A copy of the whole output buffer, untouched bytes included; empty when no output was
    // passed.
    Bytes out;
};

// Every byte of the output starts as this value, so a byte that still holds it after the call was
// not written by the driver.
constexpr uint8_t kFill = 0xCC;

// The input and output in heap blocks of exactly their sizes; the output
// starts as kFill (or `outStart` over its first bytes).
Answer escape(STANDIN_DDI_DC* dc, ULONG esc, const Bytes& in, size_t outSize,
              const Bytes& outStart = {}) {
    // An empty input is passed as a null pointer with size 0, as an application would; otherwise a
    // block of exactly its size.
    std::unique_ptr<uint8_t[]> inBuf(in.empty() ? nullptr : new uint8_t[in.size()]);
    if (!in.empty()) std::memcpy(inBuf.get(), in.data(), in.size());
    std::unique_ptr<uint8_t[]> outBuf(outSize ? new uint8_t[outSize] : nullptr);
    if (outSize) {
        // outStart is laid over the fill and cut to the output size, so a row can hand the driver
        // a size word in the first four bytes of a larger buffer.
        std::memset(outBuf.get(), kFill, outSize);
        if (!outStart.empty())
            std::memcpy(outBuf.get(), outStart.data(), std::min(outStart.size(), outSize));
    }
    // Cleared first, so a.error shows only what this escape call set.
    SetLastError(0);
    Answer a;
    a.result = (LONG)Standin_DdiHostEscape(dc, esc, (ULONG)in.size(), inBuf.get(), (ULONG)outSize,
                                           outBuf.get());
    a.error = GetLastError();
    // Copied out before the unique_ptr frees the block at return.
    if (outSize) a.out.assign(outBuf.get(), outBuf.get() + outSize);
    return a;
}

// An 8-byte gate record: size word, function, row. gateInput(3, 0x1101) gives 08 00 00 00 03 00 01
// 11. Passing another size leaves the record 8 bytes long with a false size word, which the driver
// refuses with -4.
Bytes gateInput(uint16_t function, uint16_t row = 0, uint32_t size = 8) {
    Bytes b = le32(size);
    for (uint8_t v : le16(function))
        b.push_back(v);
    for (uint8_t v : le16(row))
        b.push_back(v);
    return b;
}

// Finds an attribute by name through xld::attributeName of its id; ids without a name are skipped,
// and nullptr means the op has none.
const xld::Attr* attr(const xld::Op& op, const char* name) {
    for (const xld::Attr& a : op.attrs)
        if (const char* n = xld::attributeName(a.id); n && std::strcmp(n, name) == 0) return &a;
    return nullptr;
}

// Owns the printer fixture, the loaded driver and at most one DC; the DC is always deleted before
// the driver is unloaded.
struct Esc : ::testing::Test {
    std::unique_ptr<qt::PrinterFixture> fx;
    STANDIN_DDI_DRIVER* drv = nullptr;
    STANDIN_DDI_DC* dc = nullptr;

    // SetUp passes an empty string; CopyCountWithoutADeviceMaximumIsRefused passes a whole edited
    // model instead.
    void install(const std::string& modelJson = {}) {
        fx.reset(); // one system root at a time
        fx = std::make_unique<qt::PrinterFixture>(modelJson);
        ASSERT_TRUE(fx->addRendererPrinter(kPrinter));
        drv = Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libqovagdi.so").c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
    }
    void SetUp() override { install(); }
    void TearDown() override {
        // The DC goes first, since it belongs to the driver that is unloaded next.
        if (dc) Standin_DdiHostDeleteDC(dc);
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
    }
    // Replaces any open DC, so a test can start again from a fresh record; a null devmode leaves
    // the printer's own settings.
    void open(const DEVMODEW* devmode = nullptr) {
        if (dc) Standin_DdiHostDeleteDC(dc);
        dc = Standin_DdiHostCreateDC(drv, kPrinter, devmode);
        ASSERT_NE(dc, nullptr);
    }
    // The driver's own record; tests read it and at times write to it, such as the JPEG id counter
    // and the stream's write callback.
    XLPDEV* pdev() { return (XLPDEV*)Standin_DdiHostPdev(dc); }

    // The merged DEVMODE of the printer as `change` leaves it, as an
    // application's.
    void openWith(void (*change)(VrmDevmode&)) {
        // A first DC yields the merged devmode; its copy is changed and the DC is made again from
        // it, so the new record is built from the change.
        open();
        VrmDevmode dm = pdev()->devmode;
        change(dm);
        open(&dm.dm);
    }
    LONG gate(uint16_t function) {
        // A well-formed gate record without output; function 1 enables the direct blit and 2
        // disables it.
        return escape(dc, PESC_PRIVATEGATE, gateInput(function), 0).result;
    }
    LONG pass(const Part& p, const Bytes& jpeg, size_t from, size_t n) {
        // jpeg[from, from + n) is sent as one part; the part record's offset comes from p.offset
        // alone, so a test can make the two disagree on purpose.
        return escape(dc, PESC_DIRECTBLT, passInput(p, jpeg.data() + from, n), 0).result;
    }
    // A filled triangle: PaintPath in the stream.
    void fillTriangle(BRUSHOBJ* brush) {
        // The triangle's corners; any fill gives one PaintPath, which the tests use as a marker
        // between images.
        PATHOBJ* path = Standin_PathCreate();
        Standin_PathMoveTo(path, 160, 160);
        Standin_PathLineTo(path, 3200, 160);
        Standin_PathLineTo(path, 1600, 3200);
        Standin_PathCloseFigure(path);
        EXPECT_TRUE(Standin_DdiHostFillPath(dc, path, nullptr, brush, nullptr, R2_COPYPEN,
                                            FP_ALTERNATEMODE));
        // The path is the test's to free once the fill has returned.
        EngDeletePath(path);
    }
    static Bytes spooled(DWORD job) {
        // Two calls: the first with no buffer only reports the size needed, the second fetches
        // that many bytes.
        DWORD needed = 0;
        Standin_GetJobData(job, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
        Bytes out(needed);
        EXPECT_TRUE(Standin_GetJobData(job, STANDIN_JOB_SPOOLED, out.data(), needed, &needed));
        return out;
    }
    xld::Dump endJob(DWORD job) {
        // The document must end before the spooled job holds the whole stream.
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        // A broken stream is reported with its first error, yet the dump is still returned for the
        // checks that follow.
        EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        return d;
    }
};

// ---- The escapes, call by call --------------------------------------------------------

// One call of the script: what goes in, how large the output is and what
// its first bytes are, and what must come back. Bytes of the output behind
// `written` must stay untouched.
struct Row {
    const char* what;
    ULONG esc;
    Bytes in;
    size_t outSize;
    LONG result;
    // The bytes the driver must write at the start of the output; every byte behind them must
    // still hold outStart or kFill.
    Bytes written = {};
    Bytes outStart = {};
    // The last error the call must leave; 0 unless the row names one, such as 87 for a technology
    // answer without room.
    DWORD error = 0;
};

Bytes q(uint32_t escape, size_t bytes = 2) {
    // A query record: the escape number, low byte first, cut or padded to `bytes`. q(17) is {0x11,
    // 0}, two bytes; q(17, 4) adds two zero bytes; one byte is too short and answers 0.
    Bytes b = le32(escape);
    b.resize(bytes);
    return b;
}

TEST_F(Esc, EveryEscapeAnswersWithinItsBuffers) {
    // Every row runs on this one DC in order, so later rows depend on state left by earlier ones:
    // the gate, the copy count, the page colour control.
    open();
    // The 18 bytes the caps row must write: size 18, then 4209, 7, 0xFF00 and 0xFF00, giving 4 + 2
    // + 4 + 4 + 4. The flags word at bytes 6 and 7 is the 7 that the own-process test reads.
    Bytes caps1101 = le32(18);
    for (const Bytes& part : {le16(4209), le32(7), le32(0xFF00), le32(0xFF00)})
        caps1101.insert(caps1101.end(), part.begin(), part.end());
    // Five bytes with the closing zero: an output of exactly 5 receives them, 4 is refused with
    // error 87, and 9 receives the same 5 with the rest left as kFill.
    const Bytes kpr5 = {'K', 'P', 'R', '5', 0};
    // The copy count is clamped to the model's maximum: 5000 gives 999 and 0 gives 1. A caps
    // output larger than 18 is accepted only when its first word already says 18. Page colour
    // codes outside 0x1201 to 0x1205 give -3, and a colour code before 0x1201 takes control gives
    // -6.
    const std::vector<Row> script = {
        {"query without input", 8, {}, 0, 0},
        {"query one byte short", 8, {17}, 0, 0},
        {"query copy count", 8, q(17), 0, 999},
        {"query copy count, 4 bytes", 8, q(17, 4), 0, 999},
        {"query technology", 8, q(20), 0, 4209},
        {"query itself", 8, q(8), 0, 1},
        {"query devmode", 8, q(0x6001), 0, 1},
        {"query page number", 8, q(0x6002), 0, 1},
        {"query watermark mode", 8, q(0x6003), 0, 1},
        {"query gate", 8, q(4209), 0, 1},
        {"query direct blit before the gate", 8, q(4210), 0, 0},
        {"query page colour before the gate", 8, q(4211), 0, 0},
        {"query layout before the gate", 8, q(4212), 0, 0},
        {"query unknown", 8, q(4213), 0, 0},
        {"unknown escape", 4213, {}, 8, 0},
        {"technology, no output", 20, {}, 0, 0, {}, {}, 87},
        {"technology, one byte short", 20, {}, 4, 0, {}, {}, 87},
        {"technology, exact", 20, {}, 5, 1, kpr5},
        {"technology, larger", 20, {}, 9, 1, kpr5},
        {"copy count, no input", 17, {}, 4, -1},
        {"copy count, one byte short", 17, {5, 0, 0}, 4, -1},
        {"copy count without output", 17, le32(500), 0, 1},
        {"copy count, output one byte short", 17, le32(500), 3, 1},
        {"copy count, exact", 17, le32(500), 4, 1, le32(500)},
        {"copy count 0 is 1", 17, le32(0), 8, 1, le32(1)},
        {"copy count above the maximum", 17, le32(5000), 4, 1, le32(999)},
        {"page number, no output", 0x6002, {}, 0, -4},
        {"page number, one byte short", 0x6002, {}, 3, -4},
        {"page number, exact", 0x6002, {}, 4, 1, le32(0)},
        {"devmode, one byte short", 0x6001, {}, 2071, -4},
        {"watermark mode, both short", 0x6003, {1, 0, 0}, 3, 1},
        {"watermark mode on", 0x6003, le32(1), 4, 1, le32(0)},
        {"watermark mode, input only", 0x6003, le32(0), 0, 1},
        {"watermark mode, larger output", 0x6003, {}, 6, 1, le32(0)},
        {"gate without input", 4209, {}, 0, -1},
        {"gate one byte short", 4209,
         [] {
             // Seven bytes while the size word says 8: refused with -4.
             Bytes b = gateInput(1);
             b.pop_back();
             return b;
         }(),
         0, -4},
        {"gate one byte long", 4209,
         [] {
             // Nine bytes with a size word of 9 are refused too, so the gate record must be
             // exactly 8 bytes.
             Bytes b = gateInput(1, 0, 9);
             b.push_back(0);
             return b;
         }(),
         0, -4},
        {"gate with a wrong size field", 4209, gateInput(1, 0, 12), 0, -4},
        {"gate, unknown function", 4209, gateInput(9), 0, -3},
        {"caps without output", 4209, gateInput(3, 0x1101), 0, -1},
        {"caps, one byte short", 4209, gateInput(3, 0x1101), 17, -4},
        {"caps, exact", 4209, gateInput(3, 0x1101), 18, 1, caps1101},
        {"caps, larger without size", 4209, gateInput(3, 0x1101), 20, -4, {}, le32(0)},
        {"caps, larger with size", 4209, gateInput(3, 0x1101), 20, 1, caps1101, le32(18)},
        {"caps, unknown row", 4209, gateInput(3, 0x1199), 18, -3},
        {"signature without output", 4209, gateInput(0x6585), 0, -1},
        {"signature, one byte short", 4209, gateInput(0x6585), 3, -4},
        {"signature, exact", 4209, gateInput(0x6585), 4, 1, {'Q', 'V', 'X', 'L'}},
        {"direct blit while off", 4210, passInput(Part{}, nullptr, 0), 0, 0},
        {"gate enables direct blit", 4209, gateInput(1), 0, 1},
        {"query direct blit after the gate", 8, q(4210), 0, 1},
        {"query page colour after the gate", 8, q(4211), 0, 1},
        {"query layout after the gate", 8, q(4212), 0, 1},
        {"layout", 4212, {}, 0, 1},
        {"page colour, no input", 4211, {}, 0, -1},
        {"page colour, one byte short", 4211, {0x01}, 0, -1},
        {"page colour below the codes", 4211, le16(0x1200), 0, -3},
        {"page colour above the codes", 4211, le16(0x1206), 0, -3},
        {"colour code without control", 4211, le16(0x1204), 0, -6},
        {"take control", 4211, le16(0x1201), 0, 1},
        {"colour code, larger input", 4211, le32(0x1204), 0, 1},
        {"gate disables direct blit", 4209, gateInput(2), 0, 1},
        {"query direct blit after disabling", 8, q(4210), 0, 0},
    };
    for (const Row& r : script) {
        Answer a = escape(dc, r.esc, r.in, r.outSize, r.outStart);
        EXPECT_EQ(a.result, r.result) << r.what;
        EXPECT_EQ(a.error, r.error) << r.what;
        ASSERT_EQ(a.out.size(), r.outSize) << r.what;
        for (size_t i = 0; i < a.out.size(); ++i) {
            // Expected byte: the row's `written` first, then its prefill, then kFill; so any byte
            // the driver writes beyond what the row names fails here.
            uint8_t want = i < r.written.size()    ? r.written[i]
                           : i < r.outStart.size() ? r.outStart[i]
                                                   : kFill;
            EXPECT_EQ(a.out[i], want) << r.what << " byte " << i;
        }
    }
    // 999 is left by the clamped 5000; watermark mode was last set to 0; control was taken with
    // 0x1201, and le32(0x1204), read as its low 16 bits, set code 2.
    EXPECT_EQ(pdev()->copyCount, 999);
    EXPECT_EQ(pdev()->watermarkMode, 0u);
    EXPECT_EQ(pdev()->pageColorEscape, 1u);
    EXPECT_EQ(pdev()->pageColorCode, 2u);

    // Three bytes more than the record: the escape copies exactly sizeof(VrmDevmode), and the last
    // byte keeps the fill. The script's one-short output of 2071 bytes was refused with -4.
    Answer dm = escape(dc, 0x6001, {}, sizeof(VrmDevmode) + 3);
    ASSERT_EQ(dm.result, 1);
    EXPECT_EQ(std::memcmp(dm.out.data(), &pdev()->devmode, sizeof(VrmDevmode)), 0);
    EXPECT_EQ(dm.out.back(), kFill);
}

TEST_F(Esc, ARecordThatIsNotOursIsRefused) {
    open();
    // Taken straight from the driver's table, to call DrvEscape with surfaces the host would never
    // pass: none at all, and one whose dhpdev points at 64 zero bytes.
    auto fn = reinterpret_cast<PFN_DrvEscape>((void*)Standin_DdiHostFunction(drv, INDEX_DrvEscape));
    ASSERT_NE(fn, nullptr);
    uint8_t junk[64] = {};
    SURFOBJ so{};
    so.dhpdev = (DHPDEV)junk;
    Bytes in = q(17);
    uint8_t out[8];
    // Without a surface even a standard query answers 0.
    EXPECT_EQ(fn(nullptr, 8, 2, in.data(), 0, nullptr), 0u);
    // Standard escapes are answered without a record, the private set not.
    EXPECT_EQ(fn(&so, 8, 2, in.data(), 0, nullptr), 999u);
    in = q(4210);
    // The query of a private escape answers 0 when the record is not the driver's.
    EXPECT_EQ(fn(&so, 8, 2, in.data(), 0, nullptr), 0u);
    SetLastError(0);
    // The technology escape fails with the foreign record and leaves error 87.
    EXPECT_EQ(fn(&so, 20, 0, nullptr, sizeof out, out), 0u);
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(Esc, PageColourControlChangesOnlyOutsideADocumentAndReachesTheSheet) {
    open();
    // Control and the colour code are set before the document, when both changes are allowed.
    ASSERT_EQ(escape(dc, 4211, le16(0x1201), 0).result, 1);
    ASSERT_EQ(escape(dc, 4211, le16(0x1203), 0).result, 1);
    DWORD job = Standin_DdiHostStartDoc(dc, u"Mono");
    // Inside a document, release and take-control are both refused with -6.
    EXPECT_EQ(escape(dc, 4211, le16(0x1202), 0).result, -6);
    EXPECT_EQ(escape(dc, 4211, le16(0x1201), 0).result, -6);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    // The code can change inside the document; the next sheet follows it.
    EXPECT_EQ(escape(dc, 4211, le16(0x1204), 0).result, 1);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    xld::Dump d = endJob(job);
    // One JVPC= comment per sheet: the first holds 01 from 0x1203, the second 02 from 0x1204 sent
    // between the pages.
    std::vector<std::string> codes;
    for (const xld::Op& op : d.ops)
        if (const xld::Attr* a = attr(op, "CommentData");
            a && a->value.text().rfind("JVPC=", 0) == 0)
            codes.push_back(a->value.text());
    EXPECT_EQ(codes, (std::vector<std::string>{"JVPC=01", "JVPC=02"}));
    // Outside the document again, release (0x1202) is accepted and clears the control.
    EXPECT_EQ(escape(dc, 4211, le16(0x1202), 0).result, 1);
    EXPECT_EQ(pdev()->pageColorEscape, 0u);

    // Without colour judgement the escape is switched off.
    openWith([](VrmDevmode& dm) { dm.ExtraField &= ~(1u << (EXTRA_COLOR_JUDGMENT - 448)); });
    // 0 rather than a negative code: the escape answers as not supported and takes no control.
    EXPECT_EQ(escape(dc, 4211, le16(0x1201), 0).result, 0);
    EXPECT_EQ(pdev()->pageColorEscape, 0u);
}

TEST_F(Esc, CopyCountReachesEndPageAndSurvivesResetDC) {
    open();
    // Copies, watermark mode and the gate are set before the document, so only their carry-over
    // across the reset is in question afterwards.
    ASSERT_EQ(escape(dc, 17, le32(3), 0).result, 1);
    ASSERT_EQ(escape(dc, 0x6003, le32(1), 0).result, 1);
    ASSERT_EQ(gate(1), 1);
    // Set directly to a nonzero value so that a counter restarted at 0 by the reset would show.
    pdev()->jpegIdCounter = 41;
    DWORD job = Standin_DdiHostStartDoc(dc, u"Copies");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    // ResetDC inside the document carries what the escapes set.
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, nullptr));
    EXPECT_EQ(pdev()->copyCount, 3);
    EXPECT_EQ(pdev()->watermarkMode, 1u);
    EXPECT_EQ(pdev()->directBlit, 1u);
    EXPECT_EQ(pdev()->jpegIdCounter, 41u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    xld::Dump d = endJob(job);
    std::vector<double> copies;
    // Each EndPage carries the copy count, on the pages both before and after the reset.
    for (const xld::Op& op : d.ops)
        if (op.name() == "EndPage")
            if (const xld::Attr* a = attr(op, "PageCopies")) copies.push_back(a->value.at(0));
    EXPECT_EQ(copies, (std::vector<double>{3, 3}));
}

TEST_F(Esc, CopyCountWithoutADeviceMaximumIsRefused) {
    // The fixture is torn down by hand, and its pointers are cleared so the framework's own
    // TearDown does not delete or unload them a second time.
    TearDown();
    drv = nullptr;
    dc = nullptr;
    const Bytes model = qt::readFile(qt::sourceDir() + "/models/default.json");
    std::string json(model.begin(), model.end());
    // The exact text must occur in the default model, or the replacement below would silently
    // change nothing.
    const std::string from = "\"maxCopies\": 999";
    ASSERT_NE(json.find(from), std::string::npos);
    json.replace(json.find(from), from.size(), "\"maxCopies\": 0");
    install(json);
    open();
    // With a maximum of 0 even a count of 5 is refused with -1, and the output is left untouched.
    Answer a = escape(dc, 17, le32(5), 4);
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.out, Bytes(4, kFill));
}

TEST_F(Esc, WatermarkModeTurnsATransparentWatermarksSolidColourIntoTheStampPattern) {
    openWith([](VrmDevmode& dm) { dm.wmTransparent = 1; });
    // COLORREF 0x0000FF is pure red, a solid colour the watermark mode can turn into its pattern.
    BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    auto fill = [&] { fillTriangle(red); };
    DWORD job = Standin_DdiHostStartDoc(dc, u"Stamp");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    fill();
    // The watermark escape takes the new mode from its input; the script's "on" row shows it
    // reports the previous one in the output.
    ASSERT_EQ(escape(dc, 0x6003, le32(1), 4).result, 1);
    fill();
    // Turning it off reports 1, the mode set just before.
    Answer off = escape(dc, 0x6003, le32(0), 4);
    EXPECT_EQ(off.out, le32(1));
    fill();
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    xld::Dump d = endJob(job);
    // The fills in order: solid, the stamp pattern, solid again.
    std::vector<std::string> sources;
    // A brush source with a PatternSelectID counts as the stamp pattern, any other as solid.
    for (const xld::Op& op : d.ops)
        if (op.name() == "SetBrushSource")
            sources.push_back(attr(op, "PatternSelectID") ? "pattern" : "solid");
    EXPECT_EQ(sources, (std::vector<std::string>{"solid", "pattern", "solid"}));
}

// ---- The JPEG pass-through -------------------------------------------------------------

struct Image {
    // The last op of each kind seen before the image's EndImage; images does not clear a field
    // until that EndImage.
    const xld::Op* colorSpace = nullptr;
    const xld::Op* cursor = nullptr;
    const xld::Op* begin = nullptr;
    const xld::Op* read = nullptr;
    // SetPageRotation other than 0 since the last image and right after
    // EndImage.
    std::vector<double> rotations;
};

// The images of a stream, in order.
std::vector<Image> images(const xld::Dump& d) {
    // Walks the ops once and closes an image at each EndImage; ops between images fall to the next
    // one.
    std::vector<Image> out;
    Image cur;
    for (size_t i = 0; i < d.ops.size(); ++i) {
        const xld::Op& op = d.ops[i];
        const std::string n = op.name();
        if (n == "SetColorSpace") cur.colorSpace = &op;
        if (n == "SetCursor") cur.cursor = &op;
        // A page's own rotation is 0; an image's turn never is.
        if (n == "SetPageRotation" && attr(op, "PageAngle")->value.at(0) != 0 &&
            (i == 0 || d.ops[i - 1].name() != "EndImage"))
            cur.rotations.push_back(attr(op, "PageAngle")->value.at(0));
        if (n == "BeginImage") cur.begin = &op;
        if (n == "ReadImage") cur.read = &op;
        if (n == "EndImage") {
            // The rotation just after EndImage belongs to the image that ended, so it is taken
            // here before the image is stored.
            if (i + 1 < d.ops.size() && d.ops[i + 1].name() == "SetPageRotation")
                cur.rotations.push_back(attr(d.ops[i + 1], "PageAngle")->value.at(0));
            out.push_back(cur);
            cur = Image{};
        }
    }
    return out;
}

struct Pass : Esc {
    // Every Pass test starts with an open DC and the direct blit enabled by the gate.
    void SetUp() override {
        Esc::SetUp();
        open();
        ASSERT_EQ(gate(1), 1);
    }
};

TEST_F(Pass, TheImageCarriesTheJpegUnchangedForEveryRotationAndClip) {
    // The cursor depends on the turn, with x 100, y 200 and a destination of 300 by 150: 90 gives
    // (y, -(x + 150)) = (200, -250), 180 gives (-(x + 300), -(y + 150)) = (-400, -350), and 270
    // gives (-(y + 300), x) = (-500, 100).
    const Bytes gray = makeJpeg(64, 40, 1), rgb = makeJpeg(48, 32, 3);
    struct Case {
        const Bytes* jpeg;
        int w, h;
        uint16_t rotation;
        bool clip;
        size_t parts;
        // The color space expected in SetColorSpace: 1 for the gray JPEGs, 6 for the colour ones.
        double space;
        double cx, cy; // the cursor
    };
    // x 100, y 200, destination 300 x 150.
    const std::vector<Case> cases = {
        {&gray, 64, 40, 0, false, 1, 1, 100, 200},  {&rgb, 48, 32, 0, true, 1, 6, 100, 200},
        {&rgb, 48, 32, 90, false, 3, 6, 200, -250}, {&gray, 64, 40, 180, true, 2, 1, -400, -350},
        {&rgb, 48, 32, 270, true, 4, 6, -500, 100},
    };
    // All five images go onto one page of one job.
    DWORD job = Standin_DdiHostStartDoc(dc, u"Jpeg");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    WORD lastId = 0;
    for (const Case& c : cases) {
        Part p;
        p.srcW = (uint16_t)c.w;
        p.srcH = (uint16_t)c.h;
        p.rotation = c.rotation;
        p.clip = c.clip;
        p.jpegTotal = (uint32_t)c.jpeg->size();
        // Rounded up, so the parts cover the whole JPEG: 1000 bytes in 3 parts gives steps of 334,
        // and parts of 334, 334 and 332.
        const size_t step = (c.jpeg->size() + c.parts - 1) / c.parts;
        for (size_t at = 0; at < c.jpeg->size(); at += step) {
            p.offset = (uint32_t)at;
            // The last part is cut to what is left of the JPEG.
            LONG id = pass(p, *c.jpeg, at, std::min(step, c.jpeg->size() - at));
            ASSERT_GT(id, 0) << c.rotation << " at " << at;
            // A first part gets a fresh id one above the last image's; lastId starts at 0, so the
            // first image gets 1.
            if (at == 0) {
                EXPECT_EQ(id, lastId + 1);
                lastId = (WORD)id;
            }
            EXPECT_EQ(id, lastId);
            // Later parts of the image name the id the first returned.
            p.id = (uint16_t)id;
        }
        // The last part completes the image, so none is left open.
        EXPECT_EQ(pdev()->jpegCurrentId, 0u);
    }
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    xld::Dump d = endJob(job);
    std::vector<Image> got = images(d);
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Image& im = got[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(im.colorSpace && im.cursor && im.begin && im.read);
        EXPECT_EQ(attr(*im.colorSpace, "ColorSpace")->value.at(0), c.space);
        EXPECT_EQ(attr(*im.colorSpace, "ObjectType")->value.at(0), 2);
        EXPECT_EQ(attr(*im.cursor, "Point")->value.at(0), c.cx);
        EXPECT_EQ(attr(*im.cursor, "Point")->value.at(1), c.cy);
        EXPECT_EQ(attr(*im.begin, "SourceWidth")->value.at(0), c.w);
        EXPECT_EQ(attr(*im.begin, "SourceHeight")->value.at(0), c.h);
        // These attributes are the same for every pass-through image, whatever its turn or colour.
        EXPECT_EQ(attr(*im.begin, "ColorDepth")->value.at(0), 2);
        EXPECT_EQ(attr(*im.begin, "ColorMapping")->value.at(0), 0);
        EXPECT_EQ(attr(*im.begin, "DestinationSize")->value.at(0), 300);
        EXPECT_EQ(attr(*im.begin, "DestinationSize")->value.at(1), 150);
        EXPECT_EQ(attr(*im.read, "StartLine")->value.at(0), 0);
        EXPECT_EQ(attr(*im.read, "BlockHeight")->value.at(0), c.h);
        EXPECT_EQ(attr(*im.read, "CompressMode")->value.at(0), 2);
        EXPECT_EQ(attr(*im.read, "PadBytesMultiple")->value.at(0), 3);
        // The JPEG bytes reach the stream unchanged, however many parts they came in.
        EXPECT_EQ(im.read->data, *c.jpeg);
        if (c.rotation)
            EXPECT_EQ(im.rotations, (std::vector<double>{360.0 - c.rotation, (double)c.rotation}));
        else
            EXPECT_TRUE(im.rotations.empty());
    }
    // The clip rectangle, or the imageable area without one.
    std::vector<std::vector<double>> clips;
    // The first clip comes from the unclipped first case, the second from the clipped second case;
    // later images are not checked here.
    for (const xld::Op& op : d.ops)
        if (op.name() == "SetClipRectangle") clips.push_back(attr(op, "BoundingBox")->value.v);
    ASSERT_GE(clips.size(), 2u);
    const GDIINFO* info = Standin_DdiHostGdiInfo(dc);
    EXPECT_EQ(clips[0],
              (std::vector<double>{0, 0, (double)info->ulHorzRes, (double)info->ulVertRes}));
    EXPECT_EQ(clips[1], (std::vector<double>{10, 20, 1000, 900}));
}

TEST_F(Pass, PartsOutOfSequenceAreRefusedAndTheRightPartStillFollows) {
    // A 65000-byte image in parts of 30000, 30000 and 5000.
    Bytes jpeg = makeJpeg(16, 16, 3);
    jpeg.resize(65000, 0x55);
    Part p;
    p.srcW = p.srcH = 16;
    p.jpegTotal = 65000;
    DWORD job = Standin_DdiHostStartDoc(dc, u"Seq");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    // An offset other than 0 with no image open is refused with -4.
    p.offset = 30000; // a part of an image that was never begun
    EXPECT_EQ(pass(p, jpeg, 30000, 30000), -4);
    p.offset = 0;
    const LONG id = pass(p, jpeg, 0, 30000);
    ASSERT_GT(id, 0);
    p.id = (uint16_t)id;
    // The next part must start at 30000; 20000 is refused, yet the image stays open.
    p.offset = 20000;
    EXPECT_EQ(pass(p, jpeg, 20000, 30000), -4);
    p.offset = 30000;
    Bytes longer = jpeg;
    longer.resize(70000, 0x55);
    // 30000 + 40000 = 70000 reaches past the announced total of 65000.
    EXPECT_EQ(pass(p, longer, 30000, 40000), -4); // reaches past the total
    EXPECT_EQ(pdev()->jpegCurrentId, (WORD)id);
    EXPECT_EQ(pass(p, jpeg, 30000, 30000), id);
    p.offset = 60000;
    // The third part ends at 65000, completing the image and closing it.
    EXPECT_EQ(pass(p, jpeg, 60000, 5000), id);
    EXPECT_EQ(pdev()->jpegCurrentId, 0u);

    // Another id while an image is open gives that image up: it is completed
    // with zeros so that the stream stays whole.
    p.id = 0;
    p.offset = 0;
    // A new first part gets the next id, id + 1.
    const LONG second = pass(p, jpeg, 0, 30000);
    EXPECT_EQ(second, id + 1);
    p.id = (uint16_t)(second + 7);
    p.offset = 30000;
    // The part is refused, yet the open image is already given up and closed.
    EXPECT_EQ(pass(p, jpeg, 30000, 30000), -4);
    EXPECT_EQ(pdev()->jpegCurrentId, 0u);
    // So does a new first part while one is open.
    p.id = 0;
    p.offset = 0;
    EXPECT_EQ(pass(p, jpeg, 0, 1000), id + 2);
    // The second first part is refused with -4 and gets no id, so the stream holds four images in
    // all.
    EXPECT_EQ(pass(p, jpeg, 0, 1000), -4);
    // After 0x3FFF the counter starts again at 1.
    pdev()->jpegIdCounter = 0x3FFF;
    p.jpegTotal = 1000;
    EXPECT_EQ(pass(p, jpeg, 0, 1000), 1);
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    xld::Dump dump = endJob(job);
    std::vector<Image> got = images(dump);
    ASSERT_EQ(got.size(), 4u);
    // Images 2 and 3 keep the bytes they received and are padded with zeros up to the announced
    // 65000.
    EXPECT_EQ(got[0].read->data, jpeg);
    Bytes padded(jpeg.begin(), jpeg.begin() + 30000);
    padded.resize(65000, 0);
    EXPECT_EQ(got[1].read->data, padded);
    Bytes third(jpeg.begin(), jpeg.begin() + 1000);
    third.resize(65000, 0);
    EXPECT_EQ(got[2].read->data, third);
    EXPECT_EQ(got[3].read->data, Bytes(jpeg.begin(), jpeg.begin() + 1000));
}

TEST_F(Pass, AnOpenImageIsCompletedBeforeAFillAPageEndAndTheDocumentEnd) {
    const Bytes jpeg = makeJpeg(32, 32, 3);
    Part p;
    p.srcW = p.srcH = 32;
    p.rotation = 90;
    p.jpegTotal = (uint32_t)jpeg.size();
    // Each image is sent only half, so every one of them must be completed by something else.
    const size_t half = jpeg.size() / 2;
    BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Open"), 0u);
    // The stream as the renderer writes it, so that the document can end
    // with an image open, as the host does not allow it.
    Bytes stream;
    // The callback is replaced after StartDoc and before the first page, so the page and
    // everything after it land in `stream`.
    pdev()->xl.writeContext = &stream;
    pdev()->xl.pfnWritePrinter = [](void* to, const void* bytes, DWORD n, DWORD* written) -> BOOL {
        // Appends every write and reports it whole, so the renderer never sees a short write.
        auto* s = static_cast<Bytes*>(to);
        s->insert(s->end(), (const uint8_t*)bytes, (const uint8_t*)bytes + n);
        *written = n;
        return TRUE;
    };
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_GT(pass(p, jpeg, 0, half), 0);
    // The fill must first complete the open image, so its EndImage comes before the PaintPath.
    fillTriangle(red);
    ASSERT_GT(pass(p, jpeg, 0, half), 0);
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    // A third image is left open on the second page.
    ASSERT_GT(pass(p, jpeg, 0, half), 0);
    using EndDoc = BOOL (*)(SURFOBJ*, FLONG);
    // DrvEndDoc is called directly so that the document ends with the image still open; AbortDoc
    // then lets the host close its own side of the job.
    auto endDoc = reinterpret_cast<EndDoc>((void*)Standin_DdiHostFunction(drv, INDEX_DrvEndDoc));
    EXPECT_TRUE(endDoc(Standin_DdiHostSurface(dc), 0));
    EXPECT_TRUE(Standin_DdiHostAbortDoc(dc));
    // Fragment mode: `stream` holds only what was written from the first page on.
    xld::Dump d = xld::parse(stream, xld::Mode::Fragment);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    std::vector<std::string> names;
    for (const xld::Op& op : d.ops) {
        std::string n = op.name();
        if (n == "EndImage" || n == "PaintPath" || n == "EndPage" || n == "EndSession")
            names.push_back(n);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"EndImage", "PaintPath", "EndImage", "EndPage",
                                               "EndImage", "EndSession"}));
    // Each completed image holds its half and is padded with zeros to the full announced size,
    // whatever completed it.
    Bytes padded(jpeg.begin(), jpeg.begin() + half);
    padded.resize(jpeg.size(), 0);
    std::vector<Image> got = images(d);
    ASSERT_EQ(got.size(), 3u);
    for (const Image& im : got) {
        EXPECT_EQ(im.read->data, padded);
        EXPECT_EQ(im.rotations, (std::vector<double>{270, 90}));
    }
}

// A JPEG passed through prints in its own colours: under gray scale direct
// output is not offered, and a part sent all the same is refused unwritten.
TEST_F(Esc, GrayScaleOffersNoDirectJpeg) {
    const Bytes jpeg = makeJpeg(16, 16, 3);
    Part p;
    p.srcW = p.srcH = 16;
    p.jpegTotal = (uint32_t)jpeg.size();
    // Color mode 1 is the one in which the direct blit is not offered; modes 0 and 2 offer it.
    const struct {
        WORD mode;
        LONG offered;
    } cases[] = {{0, 1}, {1, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Opened twice, as openWith does, so that the record is built from the changed color mode.
        open();
        VrmDevmode dm = pdev()->devmode;
        dm.colorMode = c.mode;
        open(&dm.dm);
        ASSERT_EQ(pdev()->devmode.colorMode, c.mode);
        // The gate itself still answers 1 when the mode offers no direct blit.
        ASSERT_EQ(gate(1), 1);
        EXPECT_EQ(escape(dc, XL_ESC_QUERYESCSUPPORT, q(PESC_DIRECTBLT), 0).result, c.offered);
        if (!c.offered) {
            // A part is refused with 0, and no image is opened.
            EXPECT_EQ(pass(p, jpeg, 0, jpeg.size()), 0);
            EXPECT_EQ(pdev()->jpegCurrentId, 0u);
        }
    }
}

TEST_F(Pass, AnImageNeedsAPage) {
    const Bytes jpeg = makeJpeg(8, 8, 1);
    Part p;
    p.srcW = p.srcH = 8;
    p.jpegTotal = (uint32_t)jpeg.size();
    // No document or page has been started, so the part is refused with -6 and nothing is opened.
    EXPECT_EQ(pass(p, jpeg, 0, jpeg.size()), -6);
    EXPECT_EQ(pdev()->jpegCurrentId, 0u);
}

// Inputs whose records or bytes reach outside them, or whose JPEG data is
// malformed: refused, with nothing of an image written.
TEST_F(Pass, HostileInputsAreRefusedWithoutReadingOutsideThem) {
    const Bytes jpeg = makeJpeg(16, 16, 3);
    Part p;
    p.srcW = p.srcH = 16;
    p.jpegTotal = (uint32_t)jpeg.size();
    // A valid single-part image; n is 120 plus the JPEG's size, and each case below changes one
    // thing about it.
    const Bytes good = passInput(p, jpeg.data(), jpeg.size());
    const uint32_t n = (uint32_t)good.size();
    struct Hostile {
        const char* what;
        void (*mutate)(Bytes& b, uint32_t n);
        LONG result;
    };
    // -4 answers records, sizes or offsets outside the input or the limits; -1 answers records in
    // place whose content is unusable. The edges are off by one: the part record needs 36 bytes,
    // the blit record 32 (n - 31 overruns by one), the header 40 (n - 39) and the clip 8 (n - 7);
    // the largest part is 65280 bytes. JPEG segment lengths count their own two bytes, so 1 is
    // invalid.
    const std::vector<Hostile> cases = {
        {"total above the input", [](Bytes& b, uint32_t n) { put32(b, 0, n + 1); }, -4},
        {"total cuts the JPEG bytes", [](Bytes& b, uint32_t n) { put32(b, 0, n - 1); }, -4},
        {"total inside the part record", [](Bytes& b, uint32_t) { put32(b, 0, 20); }, -4},
        {"short part record", [](Bytes& b, uint32_t) { b.resize(35); }, -4},
        {"blit record past the end", [](Bytes& b, uint32_t n) { put32(b, 4, n); }, -4},
        {"blit record across the end", [](Bytes& b, uint32_t n) { put32(b, 4, n - 31); }, -4},
        {"blit offset wraps", [](Bytes& b, uint32_t) { put32(b, 4, 0xFFFFFFF0u); }, -4},
        {"header across the end", [](Bytes& b, uint32_t n) { put32(b, kBlit + 24, n - 39); }, -4},
        {"clip across the end", [](Bytes& b, uint32_t n) { put32(b, 32, n - 7); }, -4},
        {"JPEG bytes past the end", [](Bytes& b, uint32_t n) { put32(b, kBlit + 20, n - 100); },
         -4},
        {"JPEG offset wraps", [](Bytes& b, uint32_t) { put32(b, kBlit + 20, 0xFFFFFF00u); }, -4},
        {"part above the largest", [](Bytes& b, uint32_t) { put32(b, 16, 65281); }, -4},
        {"JPEG above the largest", [](Bytes& b, uint32_t) { put32(b, 8, PESC_JPEG_TOTAL_MAX + 1); },
         -4},
        {"JPEG of 4 GiB", [](Bytes& b, uint32_t) { put32(b, 8, 0xFFFFFF00u); }, -4},
        {"no blit record", [](Bytes& b, uint32_t) { put32(b, 4, 0); }, -1},
        {"no header", [](Bytes& b, uint32_t) { put32(b, kBlit + 24, 0); }, -1},
        {"source x not 0", [](Bytes& b, uint32_t) { put16(b, kBlit + 12, 1); }, -1},
        {"header size differs", [](Bytes& b, uint32_t) { put32(b, kBih + 4, 17); }, -1},
        {"not BI_JPEG", [](Bytes& b, uint32_t) { put32(b, kBih + 16, 0); }, -1},
        {"unknown rotation", [](Bytes& b, uint32_t) { put16(b, 22, 45); }, -1},
        {"no SOI", [](Bytes& b, uint32_t) { b[kJpeg + 1] = 0xD9; }, -1},
        {"segment length 1", [](Bytes& b, uint32_t) { b[kJpeg + 4] = 0, b[kJpeg + 5] = 1; }, -1},
        {"segment length past the part",
         [](Bytes& b, uint32_t) { b[kJpeg + 4] = 0xFF, b[kJpeg + 5] = 0xF0; }, -1},
        {"EOI before the frame", [](Bytes& b, uint32_t) { b[kJpeg + 3] = 0xD9; }, -1},
        {"part ends before the frame",
         [](Bytes& b, uint32_t) {
             // A 30-byte part that still has no frame header is refused, even though it fits the
             // input.
             put32(b, 16, 30);
             b.resize(kJpeg + 30);
         },
         -1},
    };
    DWORD job = Standin_DdiHostStartDoc(dc, u"Hostile");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    for (const Hostile& h : cases) {
        // Each case starts from a fresh copy of the good input.
        Bytes b = good;
        h.mutate(b, n);
        EXPECT_EQ(escape(dc, PESC_DIRECTBLT, b, 0).result, h.result) << h.what;
        // A refused part never leaves an image open.
        EXPECT_EQ(pdev()->jpegCurrentId, 0u) << h.what;
    }
    // Overlapping records are read where they lie: the blit record over the
    // part record finds no usable header.
    Bytes overlap = good;
    // The blit record is read where it lies, over the part record, so what it finds as a header is
    // not valid.
    put32(overlap, 4, 4);
    EXPECT_LE(escape(dc, PESC_DIRECTBLT, overlap, 0).result, 0);
    // A total of 0 stands for the input's size.
    Bytes zero = good;
    // The only total other than the input's size that is accepted.
    put32(zero, 0, 0);
    EXPECT_GT(escape(dc, PESC_DIRECTBLT, zero, 0).result, 0);

    // Random damage: whatever is answered, the stream stays whole.
    std::mt19937 rng(37);
    for (int i = 0; i < 1500; ++i) {
        Bytes b = good;
        const int flips = 1 + (int)(rng() % 6);
        for (int k = 0; k < flips; ++k) {
            // The announced JPEG size stays: a completed image is padded to
            // it, and gigabytes of padding prove nothing here.
            const size_t at = rng() % std::min<size_t>(b.size(), kJpeg + 64);
            if (at < 8 || at >= 12) b[at] = (uint8_t)rng();
        }
        // A quarter of the inputs are also cut to a random shorter length.
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        (void)escape(dc, PESC_DIRECTBLT, b, 0);
    }
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    xld::Dump d = endJob(job);
    // An image written by a damaged part must still carry exactly the data its header announced.
    for (const Image& im : images(d))
        EXPECT_EQ(im.read->data.size(), im.read->dataLength);
}

// The spool side takes the image as the printer's: through the spooler
// stand-in to the port.
TEST_F(Pass, AJobWithAPassThroughImageReachesThePort) {
    // From here on, jobs pass through the spool side to the port instead of stopping at the
    // spooled data.
    ASSERT_TRUE(fx->sendThroughSpoolSide(kPrinter));

    const Bytes jpeg = makeJpeg(40, 24, 3);
    Part p;
    p.srcW = 40;
    p.srcH = 24;
    p.jpegTotal = (uint32_t)jpeg.size();
    DWORD job = Standin_DdiHostStartDoc(dc, u"Port");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_GT(pass(p, jpeg, 0, jpeg.size()), 0);
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    const Bytes port = qt::jobData(job, STANDIN_JOB_PORT);
    ASSERT_FALSE(port.empty());
    // Job mode: the port receives a whole job.
    xld::Dump d = xld::parse(port, xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    std::vector<Image> got = images(d);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].read->data, jpeg);

    // The independent interpreter prints the image without complaint.
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter";
    qt::TempDir dir;
    qt::writeFile(dir.file("job.prn"), port);
    const qt::Printout out = qt::printWithInterpreter(dir.file("job.prn"), dir.file("page"), 20);
    EXPECT_TRUE(out.clean()) << out.said;
    const qt::Picture page = qt::readPpm(qt::readFile(dir.file("page1.ppm")));
    ASSERT_FALSE(page.rgb.empty()) << out.said;
    // Counts the bytes of the first page that are not white.
    size_t marked = 0;
    for (uint8_t v : page.rgb)
        marked += v != 0xFF;
    EXPECT_GT(marked, 0u) << "the image left the page white";
}

// The capability table is the process's: these run in a process of their own
// (see CMakeLists.txt), the other suites never see its flag cleared.
TEST_F(Esc, CapsOwnProcess_GateWithoutColourJudgementClearsAFlagForEveryRecord) {
    // The flags word is bytes 6 and 7 of the 18-byte answer, where caps1101 in the script expects
    // 7.
    auto flags = [&] {
        Answer a = escape(dc, PESC_PRIVATEGATE, gateInput(3, 0x1101), 18);
        EXPECT_EQ(a.result, 1);
        return a.out.size() == 18 ? (uint32_t)a.out[6] | a.out[7] << 8 : 0u;
    };
    open();
    EXPECT_EQ(flags(), 7u);
    // A record without colour judgement asks for the gate's caps, which clears a flag: 7 becomes
    // 3.
    openWith([](VrmDevmode& dm) { dm.ExtraField &= ~(1u << (EXTRA_COLOR_JUDGMENT - 448)); });
    EXPECT_EQ(flags(), 3u);
    // A record with colour judgement sees the same table.
    open();
    EXPECT_EQ(flags(), 3u);
}

} // namespace
