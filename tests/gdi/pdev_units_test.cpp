// The pieces of the per-device record: PSReal, the halftone size, the kernel
// code-page helpers, the heap, the renderer's device-data readers and the
// form arithmetic.
#include "../common/ddd_fixture.h"

#include "gdi/xlpdev.h"

#include "common/cddd.h"
#include "common/ddd.h"
#include "common/ddd_query.h"

#include "standin/kernel32.h"
#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

// 25400 microns is one inch and maps to 18432, so inches convert exactly; a negative length keeps
// its sign and zero stays zero.
TEST(PSReal, ConversionsKeepInchesExactAndLargePapersInRange) {
    struct {
        LONG microns;
        PSReal ps;
    } toPs[] = {{25400, 18432},
                {210000, 152390},
                {-25400, -18432},
                {0, 0},
                // A0 length: the product overflows 32 bits.
                {1189000, 862820}};
    for (auto c : toPs)
        EXPECT_EQ(MicronToPSReal(c.microns), c.ps) << c.microns;
    EXPECT_EQ(PSRealToMicron(18432), 25400);
    // The A4 width does not round-trip: 210000 becomes 152390, which comes back one micron short.
    EXPECT_EQ(PSRealToMicron(152390), 209999);
    EXPECT_EQ(PSRealToPixel(18432, 600), 600);
    // 152390 x 600 / 18432 = 4960.6, and the expected 4960 shows the fraction is dropped, not
    // rounded.
    EXPECT_EQ(PSRealToPixel(152390, 600), 4960);
    FLOATOBJ f;
    // The millimetre float of one inch (18432) must be exactly 25.4.
    PSReal2FloatObjMm(&f, 18432);
    EXPECT_FLOAT_EQ(FLOATOBJ_GetFloat(&f), 25.4f);
    // 512 reading as 2.0 shows the float conversion divides by 256.
    FLOATOBJ_SetPSReal(&f, 512);
    EXPECT_FLOAT_EQ(FLOATOBJ_GetFloat(&f), 2.0f);
}

// The size steps with the smaller of the two resolutions: at least 2400 gives 15, 1800 gives 13,
// 1200 gives 11, 900 gives 9, 400 to 600 give 7, 180 to 399 give 5, and 179 gives 3. The flag
// drops 600 dpi from 7 to 5.
TEST(Halftone, PatternSizeFollowsTheSmallerResolution) {
    struct {
        ULONG x, y;
        BOOL smaller;
        ULONG size;
    } cases[] = {{2400, 2400, 0, 15}, {1800, 2400, 0, 13}, {1200, 1200, 0, 11}, {900, 900, 0, 9},
                 {600, 600, 0, 7},    {400, 400, 0, 7},    {399, 600, 0, 5},    {600, 180, 0, 5},
                 {179, 600, 0, 3},    {600, 600, 1, 5},    {150, 150, 1, 1}};
    for (auto c : cases)
        EXPECT_EQ(PickDefaultHTPatSize(c.x, c.y, c.smaller), c.size) << c.x << "x" << c.y;
}

// In 932 only 0x81-0x9F and 0xE0-0xFC lead; the edges 0x80, 0xA0, 0xDF and 0xFD and plain ASCII do
// not. The single-byte pages 1252 and 874 report no lead byte even for high values.
TEST(KernelStrings, LeadBytesByCodePage) {
    struct {
        UINT cp;
        BYTE b;
        BOOL lead;
    } cases[] = {{932, 0x80, 0}, {932, 0x81, 1}, {932, 0x9F, 1},  {932, 0xA0, 0}, {932, 0xDF, 0},
                 {932, 0xE0, 1}, {932, 0xFC, 1}, {932, 0xFD, 0},  {932, 0x41, 0}, {936, 0x80, 1},
                 {949, 0xFF, 1}, {950, 0x7F, 0}, {1252, 0x81, 0}, {874, 0xE0, 0}};
    for (auto c : cases)
        EXPECT_EQ(MyIsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << (int)c.b;
    EXPECT_TRUE(IsDBCSCodePage(950));
    // 1361 is outside the double-byte set even though it is an East Asian page.
    EXPECT_FALSE(IsDBCSCodePage(1361));
}

TEST(KernelStrings, CharsetsAndCodePagesTranslateBothWays) {
    DWORD out[2] = {};
    // With mode 1 the input is a charset: out[0] echoes it and out[1] receives its code page.
    ASSERT_TRUE(MyTranslateCharsetInfo(128, out, 1));
    EXPECT_EQ(out[0], 128u);
    EXPECT_EQ(out[1], 932u);
    // With mode 2 the input is a code page, and out[0] receives the charset, here 0 for 1252 and
    // 222 for 874.
    ASSERT_TRUE(MyTranslateCharsetInfo(1252, out, 2));
    EXPECT_EQ(out[0], 0u);
    ASSERT_TRUE(MyTranslateCharsetInfo(874, out, 2));
    EXPECT_EQ(out[0], 222u);
    EXPECT_FALSE(MyTranslateCharsetInfo(437, out, 2));
    EXPECT_FALSE(MyTranslateCharsetInfo(932, out, 1)); // 932 is no charset
    // A mode other than 1 or 2 fails even for a known charset.
    EXPECT_FALSE(MyTranslateCharsetInfo(128, out, 3));
    Standin_SetAnsiCodePage(932);
    EXPECT_EQ(MyGetACP(), 932u);
    // The ANSI page is set back to 1252 so that later tests read the same value they would without
    // this one.
    Standin_SetAnsiCodePage(1252);
    EXPECT_EQ(MyGetACP(), 1252u);
}

TEST(DeviceHeap, BlocksAreAlignedZeroedAndAllGoWithTheHeap) {
    // Pool blocks are counted before creation so the test measures only what this heap takes.
    long before = Standin_PoolLiveBlocks();
    PDEVHEAP heap = HEAPCREATE();
    ASSERT_NE(heap, nullptr);
    void* a = HEAPALLOC(heap, 24);
    void* b = HEAPALLOC(heap, 7000);
    void* c = HEAPALLOC(heap, 1);
    for (void* p : {a, b, c}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
    }
    // The last byte of the 7000-byte block must read zero, so allocations come back zeroed.
    EXPECT_EQ(((BYTE*)b)[6999], 0);
    // Four blocks: one for the heap and one for each of the three allocations.
    EXPECT_EQ(Standin_PoolLiveBlocks(), before + 4);
    HEAPFREE(heap, b);
    int foreign = 0;
    HEAPFREE(heap, &foreign); // not a block of this heap: ignored
    HEAPFREE(heap, b);        // already gone: ignored
    // Only the first free of b counted; the foreign pointer and the second free changed nothing.
    EXPECT_EQ(Standin_PoolLiveBlocks(), before + 3);
    HEAPDESTROY(heap);
    // Destroying the heap releases a and c as well, with no HEAPFREE for them.
    EXPECT_EQ(Standin_PoolLiveBlocks(), before);
    EXPECT_EQ(HEAPALLOC(nullptr, 4), nullptr);
}

namespace {

// Messages 4501-4506 cover the numeric reader's cases: a number, an empty text, non-digits, a
// value above 16 bits, the 16-bit maximum and a sign. The banner font name is 16 characters.
const char* kReaderModel = R"({
  "main": {"file": "RDR.DDD", "description": "readers", "version": "QOVA DEVICE DATA:1.0.7",
           "model": "Reader Model"},
  "printer": {"list": [1, 2, 3], "maxCopies": 9, "color": 2, "fontCacheSize": 100000,
              "customPaperPrefix": "Cust", "bannerFont": "HelveticaNarrowX"},
  "messages": [{"id": 4500, "text": "Times"}, {"id": 4501, "text": "12"},
               {"id": 4502, "text": ""}, {"id": 4503, "text": "1x"},
               {"id": 4504, "text": "70000"}, {"id": 4505, "text": "65535"},
               {"id": 4506, "text": "-1"}]
})";

// Opens the main and linked images together and closes both when the test ends; a failed open is
// recorded but the test carries on with empty records.
struct Files {
    DddFile main{}, linked{};
    explicit Files(const std::u16string& path) {
        EXPECT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
    }
    ~Files() { ddd_CloseFile(&main, &linked); }
};

} // namespace

TEST(Readers, PrinterInformationBehindTheListAndTruncatedBlocks) {
    qt::TempDir dir;
    Files f(qt::compileInto(dir, kReaderModel));
    EXPECT_EQ(ddd_GetFontStreamCacheSize(&f.main), 100000u);
    // 16 bytes of name plus a terminator.
    char banner[17];
    ASSERT_EQ(ddd_GetBannerFontName(&f.main, banner), DDD_OK);
    EXPECT_STREQ(banner, "HelveticaNarrowX"); // 16 bytes, terminated after them

    // An image cut short inside the block, and a list count that runs past it.
    DWORD size = f.main.size;
    // The image now ends inside the printer-information block, before the fields the readers need;
    // both must then report failure instead of reading past the end.
    f.main.size = DDD_PRINTERINFO + 12 + 6 + 5;
    EXPECT_EQ(ddd_GetFontStreamCacheSize(&f.main), 0u);
    EXPECT_EQ(ddd_GetBannerFontName(&f.main, banner), DDD_ERROR);
    // On failure the banner buffer is left as an empty string, not with stale text.
    EXPECT_STREQ(banner, "");
    f.main.size = size;
    BYTE saved[2];
    // The two bytes at offset 10 are saved so the list count can be forced to 0xFFFF and then put
    // back for the rest of the test.
    std::memcpy(saved, f.main.image + DDD_PRINTERINFO + 10, 2);
    f.main.image[DDD_PRINTERINFO + 10] = 0xFF;
    f.main.image[DDD_PRINTERINFO + 11] = 0xFF;
    EXPECT_EQ(ddd_GetFontStreamCacheSize(&f.main), 0u);
    EXPECT_EQ(ddd_GetBannerFontName(&f.main, banner), DDD_ERROR);
    std::memcpy(f.main.image + DDD_PRINTERINFO + 10, saved, 2);
    // A null record reads as a cache size of 0.
    EXPECT_EQ(ddd_GetFontStreamCacheSize(nullptr), 0u);
}

TEST(Readers, NumericMessagesAreDecimalAndFitSixteenBits) {
    qt::TempDir dir;
    Files f(qt::compileInto(dir, kReaderModel));
    struct {
        WORD id;
        WORD status;
        WORD value;
    } cases[] = {{4501, DDD_OK, 12},       {4502, DDD_OK, 0},      {4505, DDD_OK, 65535},
                 {4503, DDD_ERROR, 777},   {4504, DDD_ERROR, 777}, {4506, DDD_ERROR, 777},
                 {4999, DDD_NOTFOUND, 777}};
    for (auto c : cases) {
        // 777 is preset so that a failing read can be seen to leave the value untouched.
        WORD v = 777;
        EXPECT_EQ(ddd_GetWordMessage(&f.main, &f.linked, c.id, &v), c.status) << c.id;
        // "12" gives 12 and "" gives 0; "1x", "70000" (above 65535) and "-1" fail, and an unknown
        // id is NOTFOUND rather than an error.
        EXPECT_EQ(v, c.value) << c.id; // nothing stored on failure
    }
}

TEST(Readers, ArgumentsOfTraysBinsAndPapers) {
    Files f(qt::defaultModelPath());
    auto get = [&](WORD cat, WORD id) {
        void* rec = nullptr;
        // Each record fetched here is owned by the test and freed with DDD_CAT_ANY at the end.
        EXPECT_EQ(ddd_GetDataByIDX(1, &f.main, &f.linked, cat, id, 0, &rec), DDD_OK);
        return rec;
    };
    void* tray = get(DDD_CAT_TRAY, 4);
    void* a4 = get(DDD_CAT_PAPER, 9);
    void* user = get(DDD_CAT_PAPER, 262);
    WORD arg = 0;
    EXPECT_EQ(ddd_GetTrayVRMArg(tray, &arg), DDD_OK);
    // Tray 4's argument is 3; a paper record has no tray argument and is refused.
    EXPECT_EQ(arg, 3);
    EXPECT_EQ(ddd_GetTrayVRMArg(a4, &arg), DDD_ERROR);
    EXPECT_EQ(ddd_GetPortraitArg(a4), 2);
    EXPECT_EQ(ddd_GetPortraitArg(user), 81);
    // A tray record is not a paper, so its portrait argument reads 0.
    EXPECT_EQ(ddd_GetPortraitArg(tray), 0);
    EXPECT_TRUE(IsCustomDddPaper((DddPaper*)user));
    EXPECT_FALSE(IsCustomDddPaper((DddPaper*)a4));
    // 200 x 250 mm lies in the user paper's range, 80 mm wide does not.
    EXPECT_TRUE(IsValidSize((DddPaper*)user, MicronToPSReal(200000), MicronToPSReal(250000)));
    // 80 mm is below the user paper's smallest width, while 200 x 250 mm lies inside its range.
    EXPECT_FALSE(IsValidSize((DddPaper*)user, MicronToPSReal(80000), MicronToPSReal(250000)));
    for (void* r : {tray, a4, user})
        ddd_Free(&r, DDD_CAT_ANY);
}

TEST(Readers, ConvertedHandleSharesTheImagesAndLeavesThemWithTheirOwner) {
    Files f(qt::defaultModelPath());
    // The converted handle gets its own record structures but points at the same image bytes.
    DddHandle* h = cddd_ConvertHandle(&f.main, &f.linked);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->main->image, f.main.image);
    EXPECT_NE(h->main, &f.main);
    EXPECT_EQ(cdddGetMaxCopies(h), ddd_GetMaxCopies(&f.main));
    // Freeing the handle must not release the shared images, which still belong to f.
    cddd_HandleFree(h);
    // The records still read.
    EXPECT_NE(ddd_GetMaxCopies(&f.main), 0);
    // Without a main record there is nothing to convert, so the result is null.
    EXPECT_EQ(cddd_ConvertHandle(nullptr, &f.linked), nullptr);
}

namespace {

// Builds a fixed-size paper record (lower and upper limits equal) with id 300. Sizes are in tenths
// of a millimetre, the first margin pair is left and bottom and the second is right and top, as
// the Forms tests show.
DddPaper paper(WORD w, WORD h, WORD lm, WORD bm, WORD rm, WORD tm) {
    DddPaper p{};
    p.head.id = 300;
    p.head.category = DDD_CAT_PAPER;
    p.paperLower = {DDD_KIND_POINT, w, h};
    p.paperUpper = p.paperLower;
    p.marginFirst = {DDD_KIND_POINT, lm, bm};
    p.marginSecond = {DDD_KIND_POINT, rm, tm};
    return p;
}

} // namespace

// 3048 tenths of a millimetre is 304.8 mm, or 12 inches. Beyond that the left and right margins
// become 5 mm (50) while bottom and top keep their record values. For width 3049 the right edge is
// (3049 - 50) x 100 microns.
TEST(Forms, MarginsOfWidePapersBecomeFiveMillimetres) {
    struct {
        WORD width;
        bool wide;
    } fromDdd[] = {{3048, false}, {3049, true}, {3050, true}};
    for (auto c : fromDdd) {
        DddPaper p = paper(c.width, 4000, 30, 40, 60, 70);
        XLFORM f{};
        ASSERT_TRUE(SetPrinterForm(&p, &f));
        EXPECT_EQ(f.paper, &p);
        EXPECT_EQ(f.left, MicronToPSReal(c.wide ? 5000 : 3000)) << c.width;
        EXPECT_EQ(f.right, MicronToPSReal((c.width - (c.wide ? 50 : 60)) * 100)) << c.width;
        EXPECT_EQ(f.bottom, MicronToPSReal(4000));
        EXPECT_EQ(f.top, MicronToPSReal((4000 - 70) * 100));
    }
    // A database size counts as wide only beyond 12 inches.
    DddPaper margins = paper(0, 0, 30, 40, 60, 70);
    for (auto [width, wide] : {std::pair<LONG, bool>{3048, false}, {3049, true}}) {
        XLFORM f{};
        // Here the size comes as an argument and the record only supplies margins, with the same
        // 12-inch limit.
        ASSERT_TRUE(SetPrinterFormImageableArea(&f, &margins, width, 4000));
        EXPECT_EQ(f.left, MicronToPSReal(wide ? 5000 : 3000)) << width;
        EXPECT_EQ(f.width, MicronToPSReal(width * 100));
    }
    XLFORM f{};
    // A null paper is refused, as is a record that is not in the paper category.
    EXPECT_FALSE(SetPrinterFormImageableArea(&f, nullptr, 2100, 2970));
    DddPaper notPaper{};
    EXPECT_FALSE(SetPrinterForm(&notPaper, &f));
}

TEST(Forms, LandscapeTurnsTheAreaWithThePaperAndTraysCompareAsTheRecordSays) {
    auto pdev = std::make_unique<XLPDEV>();
    // 0x1 is DM_ORIENTATION and 2 is DMORIENT_LANDSCAPE, so the orientation is both announced and
    // landscape.
    pdev->devmode.dm.dmFields = 0x1;
    pdev->devmode.dm.dmOrientation = 2;
    XLFORM f{};
    f.width = 1000;
    f.height = 2000;
    f.left = 10;
    f.bottom = 20;
    f.right = 970;
    f.top = 1960;
    ASSERT_TRUE(AdjustPrinterFormLandscape(pdev.get(), &f));
    EXPECT_EQ(f.landscape, 1u);
    EXPECT_EQ(f.width, 2000);
    // Width and height swap, and the margins turn: left takes the old bottom (20), bottom becomes
    // 1000 - 970 = 30, right takes the old top (1960), and top becomes 1000 - 10 = 990.
    EXPECT_EQ(f.height, 1000);
    EXPECT_EQ(f.left, 20);
    EXPECT_EQ(f.bottom, 30);
    EXPECT_EQ(f.right, 1960);
    EXPECT_EQ(f.top, 990);
    // Portrait, or an orientation the DEVMODE does not announce: unchanged.
    pdev->devmode.dm.dmFields = 0;
    XLFORM g = f;
    ASSERT_TRUE(AdjustPrinterFormLandscape(pdev.get(), &g));
    EXPECT_EQ(g.width, f.width);

    auto old = std::make_unique<XLPDEV>();
    struct {
        WORD newTray;
        SHORT newSource, oldSource;
        BOOL same;
    } trays[] = {{258, 7, 7, TRUE}, {258, 7, 4, FALSE}, {4, 4, 7, FALSE}, {4, 7, 1, TRUE}};
    // Whether the sources must match depends on the new record's inputTray: under 258, 7 against 7
    // is the same and 7 against 4 is not; under 4, 4 against 7 differs while 7 against 1 counts as
    // the same.
    for (auto c : trays) {
        pdev->devmode.inputTray = c.newTray;
        pdev->devmode.dm.dmDefaultSource = c.newSource;
        old->devmode.dm.dmDefaultSource = c.oldSource;
        EXPECT_EQ(SameDevmodeTray(pdev.get(), old.get()), c.same)
            << c.newTray << " " << c.newSource;
    }
}
