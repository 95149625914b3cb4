// The device-font tables built from a model's font records, the engine's
// font queries with no registered font and with fonts registered by the
// test, and the integer hypotenuse they scale by.
#include "devfont_fixture.h"

#include "standin/win32k_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using dft::FontDevice;

// A null face name becomes the text "(null)", so a missing name fails the comparison with a
// readable value instead of building a string from a null pointer.
std::u16string nameOf(const WCHAR* p) {
    return p ? std::u16string(p) : std::u16string(u"(null)");
}

// A printer font of face `face` realised through the transform.
struct DeviceFont {
    // Owned by this object from construction until the destructor deletes it; tests check it
    // against nullptr, and each query passes it as is.
    FONTOBJ* fo;
    // The font is realised at 600 by 600 dpi, the same resolution the fixture puts in the devmode;
    // `ifi` is handed on as given, null when the caller has none.
    DeviceFont(ULONG face, STANDIN_FONT_XFORM xf, const IFIMETRICS* ifi = nullptr)
        : fo(Standin_CreateDeviceFont(face, &xf, 0, {600, 600}, ifi)) {
        EXPECT_NE(fo, nullptr);
    }
    ~DeviceFont() { Standin_DeleteFont(fo); }
};

// A scale of 0.1 on both axes with no rotation; both transforms keep the same length of 0.1 per
// unit, so widths and extents come out equal and only their directions differ.
constexpr STANDIN_FONT_XFORM kUpright{0.1f, 0, 0, 0.1f};
// The x axis turned to point up the page.
constexpr STANDIN_FONT_XFORM kTurned{0, -0.1f, 0.1f, 0};

} // namespace

TEST(DeviceFontTables, EveryFontRecordGivesItsDevfontinfo) {
    FontDevice d;
    ASSERT_TRUE(d.enabled);
    // Enabling reads the font records into DEVFONTINFO tables but registers nothing: the NTFM
    // table stays empty until a test calls registerFonts.
    EXPECT_EQ(d.r->regDevFontCount, 0u);
    EXPECT_EQ(d.r->ntfmTable, nullptr);
    ASSERT_EQ(d.r->devFontCount, 2u);
    ASSERT_NE(d.r->devFontRecords, nullptr);
    EXPECT_EQ(d.r->devFontRecords[0], 1);
    EXPECT_EQ(d.r->devFontRecords[1], 2);
    // The record numbers follow the model's ids in order and end with a zero entry after the last
    // one.
    EXPECT_EQ(d.r->devFontRecords[2], 0);

    const DEVFONTINFO* latin = d.r->devFonts[0];
    const DEVFONTINFO* sjis = d.r->devFonts[1];
    EXPECT_EQ(nameOf(latin->faceName), u"Century");
    EXPECT_STREQ(latin->xlName, "Century         ");
    // The record's v1 and v2 appear as symbolSet and coverage when set: Mincho's 579 and 1 come
    // through below, while Century's v1 of 0 gives 590.
    EXPECT_EQ(latin->symbolSet, 590) << "no symbol set in the record";
    EXPECT_EQ(latin->coverage, 0);
    EXPECT_EQ(latin->charset, 0);
    EXPECT_EQ(nameOf(sjis->faceName), u"JVRF Mincho");
    // The 21-character PCL XL name keeps its first 17 characters, fifteen of "JVRFMincho" and
    // padding plus "H-", and still reads as a C string.
    EXPECT_STREQ(sjis->xlName, "JVRFMincho     H-") << "cut to 17 bytes";
    EXPECT_EQ(sjis->symbolSet, 579);
    EXPECT_EQ(sjis->coverage, 1);
    EXPECT_EQ(sjis->charset, 128);
}

TEST(DeviceFontTables, FaceNamesAreCutAt32Characters) {
    std::string json = dft::fontModel();
    const std::string face = "\"face\": \"Century\"";
    // The Latin font's face becomes 40 'F's, eight past the limit the test checks.
    json.replace(json.find(face), face.size(), "\"face\": \"" + std::string(40, 'F') + "\"");
    FontDevice d(json);
    ASSERT_TRUE(d.enabled);
    EXPECT_EQ(nameOf(d.r->devFonts[0]->faceName), std::u16string(32, u'F'));
}

// No font records, a record whose metrics cannot be read, and memory that
// runs out at each step: empty tables, nothing left in the pool.
TEST(DeviceFontTables, FailuresLeaveEmptyTables) {
    // A model with no font records at all.
    const std::string noFonts = qt::minimalModel();
    std::string shortBlock = dft::fontModel();
    // A second font whose metrics block is shorter than its header.
    const std::string second = "{\"id\": 2";
    // The broken record goes in front of id 2, so the build meets it after a good font and must
    // undo that font's tables too.
    shortBlock.insert(
        shortBlock.find(second),
        R"({"id": 3, "name": "Broken", "xlName": "Broken", "metrics": "0102030405"},)");
    // A block whose face name would start beyond its end.
    std::vector<uint8_t> block;
    std::string error;
    // A valid metrics block is built first so that only the face-name offset is wrong; that offset
    // is then set to the block's own size, one byte past its end.
    ASSERT_TRUE(dddc::buildXfm(R"({"firstChar": 32, "lastChar": 32, "face": "Far"})", block, error))
        << error;
    const uint32_t beyond = (uint32_t)block.size();
    std::memcpy(block.data() + XFM_FACE, &beyond, 4);
    std::string farName = dft::fontModel();
    farName.insert(farName.find(second),
                   R"({"id": 3, "name": "Far", "metrics": ")" + qt::hexOf(block) + "\"},");
    // Each model is opened with enable set to false, so the test makes the only
    // EnablePDEVDeviceFonts call and can compare pool blocks around it.
    for (const auto& [what, json] :
         {std::pair{"no font records", noFonts}, std::pair{"a short metrics block", shortBlock},
          std::pair{"a face name outside the block", farName}}) {
        SCOPED_TRACE(what);
        FontDevice d(json, false);
        // Counted after the device exists, so only blocks left by the failed enable change the
        // count.
        const long live = Standin_PoolLiveBlocks();
        EXPECT_FALSE(EnablePDEVDeviceFonts(d.r));
        EXPECT_EQ(d.r->devFontCount, 0u);
        EXPECT_EQ(d.r->regDevFontCount, 0u);
        EXPECT_EQ(d.r->devFonts, nullptr);
        EXPECT_EQ(d.r->ntfmTable, nullptr);
        EXPECT_EQ(d.r->devFontRecords, nullptr);
        // An equal count means every table built before the failure was freed again.
        EXPECT_EQ(Standin_PoolLiveBlocks(), live);
    }

    // Every allocation of the build fails once in turn.
    FontDevice probe(dft::fontModel(), false);
    // Pass n lets the earlier allocations through and fails a later one; as n grows the failure
    // moves later, until the build needs no more than n allocations, succeeds and ends the loop.
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        const long live = Standin_PoolLiveBlocks();
        Standin_FailPoolAllocAfter(n);
        const BOOL ok = EnablePDEVDeviceFonts(probe.r);
        // Failing allocations are switched off before any check, so an ASSERT that returns early
        // cannot leave later tests with a failing pool.
        Standin_FailPoolAllocAfter(-1);
        if (ok) {
            EXPECT_EQ(probe.r->devFontCount, 2u);
            break;
        }
        EXPECT_EQ(probe.r->devFontCount, 0u);
        EXPECT_EQ(probe.r->devFonts, nullptr);
        EXPECT_EQ(probe.r->devFontRecords, nullptr);
        EXPECT_EQ(Standin_PoolLiveBlocks(), live);
        // Bounds the loop in case the build keeps failing.
        ASSERT_LT(n, 1000) << "the build never succeeds";
    }
}

// The default model's resident fonts: three Latin faces of the printer's
// symbol set, with the metrics of the faces they stand for.
TEST(DeviceFontTables, TheDefaultModelsResidentFonts) {
    // The model shipped in the source tree, read whole into a string.
    std::ifstream in(qt::sourceDir() + "/models/default.json");
    std::stringstream model;
    model << in.rdbuf();
    FontDevice d(model.str());
    ASSERT_TRUE(d.enabled);
    ASSERT_EQ(d.r->devFontCount, 3u);
    const struct {
        const char16_t* face;
        const char* xlName;
        FWORD ascender, widthOfA;
    } fonts[] = {{u"Qova Sans", "Arial           ", 905, 667},
                 {u"Qova Serif", "TimesNewRmn     ", 891, 722},
                 {u"Qova Mono", "Courier         ", 833, 600}};
    d.registerFonts({1, 2, 3});
    for (ULONG i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DEVFONTINFO* f = d.r->devFonts[i];
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::u16string(f->faceName), fonts[i].face);
        // Exactly 16 bytes are compared: the stored names are padded with spaces to that length.
        EXPECT_EQ(std::string(f->xlName, 16), fonts[i].xlName);
        EXPECT_EQ(f->symbolSet, 629);
        EXPECT_EQ(f->charset, 0);
        // Face numbers count from 1, so record i is face i + 1.
        const IFIMETRICS* ifi = d.ifi(i + 1);
        EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
        EXPECT_EQ(ifi->fwdWinAscender, fonts[i].ascender);
        // The width table is indexed by character code; the cast keeps the index non-negative.
        EXPECT_EQ(d.r->ntfmTable[i]->awWidth[(unsigned char)'A'], fonts[i].widthOfA);
    }
}

TEST(DeviceFontTables, RecordsReadThroughTheirCategory) {
    FontDevice d;
    void* font = nullptr;
    // Record 1 of the font category, read from the main and linked files.
    ASSERT_EQ(ddd_GetDataByIndexX(1, &d.main, &d.linked, DDD_CAT_FONT, 1, &font), DDD_OK);
    EXPECT_GT(ddd_GetXFMSize(font), (ULONG)XFM_HEADER_SIZE);
    // The data pointer is the record's own metrics field, not a copy.
    EXPECT_EQ(ddd_GetXFMData(font), ((DddFont*)font)->metrics);
    // Another category's record, and none.
    ((DddRecordHead*)font)->category = DDD_CAT_PAPER;
    EXPECT_EQ(ddd_GetXFMSize(font), 0u);
    EXPECT_EQ(ddd_GetXFMData(font), nullptr);
    ((DddRecordHead*)font)->category = DDD_CAT_FONT;
    ddd_Free(&font, DDD_CAT_FONT);
    EXPECT_EQ(ddd_GetXFMSize(nullptr), 0u);
    EXPECT_EQ(ddd_GetXFMData(nullptr), nullptr);
}

// With no registered font every face number is bad, and so is one past the
// registered fonts: last error 87 and nothing read outside the tables.
TEST(DeviceFontQueries, BadFaceNumbersFailWithError87) {
    // `none` has no registered font and `one` has only face 1, so faces 0, 2 and 0xFFFFFFFF all
    // fall outside one's table.
    FontDevice none;
    FontDevice one;
    one.registerFonts({1});
    struct Case {
        const char* what;
        FontDevice* d;
        ULONG face;
    } cases[] = {
        {"none registered, face 1", &none, 1},         {"none registered, face 0", &none, 0},
        {"one registered, face 0", &one, 0},           {"one registered, face 2", &one, 2},
        {"one registered, face -1", &one, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last error is cleared after each call, so each following call's error is its own.
        auto expect87 = [](auto result, auto failed) {
            EXPECT_EQ(result, failed);
            EXPECT_EQ(EngGetLastError(), (ULONG)ERROR_INVALID_PARAMETER);
            EngSetLastError(0);
        };
        // A non-zero id shows that the failing DrvQueryFont still writes 0 into it.
        ULONG_PTR pid = 7;
        EngSetLastError(0);
        expect87(DrvQueryFont(c.d->dhpdev(), 0, c.face, &pid), (IFIMETRICS*)nullptr);
        EXPECT_EQ(pid, 0u);
        for (ULONG mode : {QFT_KERNPAIRS, QFT_GLYPHSET})
            expect87(DrvQueryFontTree(c.d->dhpdev(), 0, c.face, mode, &pid), (PVOID) nullptr);
        // The font object is created with the bad face number, so the data and width queries meet
        // it through the FONTOBJ rather than an argument.
        DeviceFont f(c.face, kUpright);
        GLYPHDATA gd{};
        FD_DEVICEMETRICS dm{};
        expect87(DrvQueryFontData(c.d->dhpdev(), f.fo, QFD_GLYPHANDBITMAP, 65, &gd, nullptr, 0),
                 (LONG)FD_ERROR);
        expect87(DrvQueryFontData(c.d->dhpdev(), f.fo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm),
                 (LONG)FD_ERROR);
        HGLYPH hg = 65;
        // A sentinel: a failing width query leaves the output alone.
        USHORT w = 0xEEEE;
        expect87(DrvQueryAdvanceWidths(c.d->dhpdev(), f.fo, QAW_GETWIDTHS, &hg, &w, 1), FALSE);
        EXPECT_EQ(w, 0xEEEE);
    }
}

TEST(DeviceFontQueries, ArgumentsAndModes) {
    FontDevice d;
    d.registerFonts({1});
    DeviceFont f(1, kUpright);
    HGLYPH hg = 65;
    USHORT w = 0;
    ULONG_PTR pid = 0;
    // A zeroed block the size of an XLPDEV, which every call in the table below refuses.
    BYTE foreign[sizeof(XLPDEV)] = {};
    struct Case {
        const char* what;
        bool result;
        bool error87;
        // Calls that return something other than BOOL compare against their expected value inside
        // the lambda, so `result` is whether that value came back.
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"widths, mode 2", false, true,
         [&] { return DrvQueryAdvanceWidths(d.dhpdev(), f.fo, 2, &hg, &w, 1); }},
        {"widths of no glyphs", true, false,
         [&] { return DrvQueryAdvanceWidths(d.dhpdev(), f.fo, QAW_GETEASYWIDTHS, &hg, &w, 0); }},
        {"widths without a font", false, true,
         [&] { return DrvQueryAdvanceWidths(d.dhpdev(), nullptr, 0, &hg, &w, 1); }},
        {"widths without glyphs", false, true,
         [&] { return DrvQueryAdvanceWidths(d.dhpdev(), f.fo, 0, nullptr, &w, 1); }},
        {"widths without room", false, true,
         [&] { return DrvQueryAdvanceWidths(d.dhpdev(), f.fo, 0, &hg, nullptr, 1); }},
        {"widths on a foreign record", false, true,
         [&] { return DrvQueryAdvanceWidths((DHPDEV)foreign, f.fo, 0, &hg, &w, 1); }},
        {"font data without a font", true, true,
         [&] { return DrvQueryFontData(d.dhpdev(), nullptr, 1, 65, nullptr, nullptr, 0) == 0; }},
        {"font data of another mode", true, false,
         [&] { return DrvQueryFontData(d.dhpdev(), f.fo, 2, 65, nullptr, nullptr, 0) == -1; }},
        {"font data on a foreign record", true, true,
         [&] { return DrvQueryFontData((DHPDEV)foreign, f.fo, 1, 65, nullptr, nullptr, 0) == -1; }},
        {"glyph data without a GLYPHDATA", true, false,
         [&] { return DrvQueryFontData(d.dhpdev(), f.fo, 1, 65, nullptr, nullptr, 0) == 0; }},
        {"extents without a buffer", true, false,
         [&] { return DrvQueryFontData(d.dhpdev(), f.fo, 3, 0, nullptr, nullptr, 0) == 124; }},
        {"font tree of ligatures", true, true,
         [&] { return DrvQueryFontTree(d.dhpdev(), 0, 1, QFT_LIGATURES, &pid) == nullptr; }},
        {"font on a foreign record", true, true,
         [&] { return DrvQueryFont((DHPDEV)foreign, 0, 1, &pid) == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngSetLastError(0);
        EXPECT_EQ(c.call(), c.result);
        // Each case either sets error 87 or leaves the last error at 0.
        EXPECT_EQ(EngGetLastError(), c.error87 ? (ULONG)ERROR_INVALID_PARAMETER : 0u);
    }

    // A table that lost its NTFMs fails quietly.
    d.r->ntfmTable = nullptr;
    EngSetLastError(0);
    EXPECT_EQ(DrvQueryFont(d.dhpdev(), 0, 1, &pid), nullptr);
    EXPECT_EQ(DrvQueryFontTree(d.dhpdev(), 0, 1, QFT_KERNPAIRS, &pid), nullptr);
    EXPECT_FALSE(DrvQueryAdvanceWidths(d.dhpdev(), f.fo, 0, &hg, &w, 1));
    EXPECT_EQ(DrvQueryFontData(d.dhpdev(), f.fo, 1, 65, nullptr, nullptr, 0), -1);
    EXPECT_EQ(EngGetLastError(), 0u);
}

TEST(DeviceFontQueries, RegisteredFontsGiveTheirMetricsAndPairs) {
    FontDevice d;
    d.registerFonts({1, 2});
    // Starts non-zero so the check below sees DrvQueryFont write 0.
    ULONG_PTR pid = 5;
    // The result points into the registered NTFM at its IFIMETRICS offset, the same address ifi()
    // computes.
    EXPECT_EQ(DrvQueryFont(d.dhpdev(), 0, 1, &pid), d.ifi(1));
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(DrvQueryFont(d.dhpdev(), 0, 2, &pid), d.ifi(2));
    EXPECT_EQ(d.ifi(2)->jWinCharSet, 128);

    // The model gives Century the pairs (65, 86, -80) and (84, 111, -40); they come back in that
    // order.
    auto* pairs = (const FD_KERNINGPAIR*)DrvQueryFontTree(d.dhpdev(), 0, 1, QFT_KERNPAIRS, &pid);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].wcFirst, u'A');
    EXPECT_EQ(pairs[0].wcSecond, u'V');
    EXPECT_EQ(pairs[0].fwdKern, -80);
    EXPECT_EQ(pairs[1].wcFirst, u'T');
    EXPECT_EQ(pairs[1].fwdKern, -40);
    // The list ends with an all-zero pair.
    EXPECT_EQ(pairs[2].wcFirst, 0);
    EXPECT_EQ(pairs[2].fwdKern, 0);
    // Mincho's record has no kerning list.
    EXPECT_EQ(DrvQueryFontTree(d.dhpdev(), 0, 2, QFT_KERNPAIRS, &pid), nullptr) << "no pairs";

    // Not Shift-JIS: the default glyph set.
    ASSERT_TRUE(EnableDriverDeviceFonts());
    EXPECT_EQ(DrvQueryFontTree(d.dhpdev(), 0, 1, QFT_GLYPHSET, &pid), gpGlyphSet);
}

// Widths of 1000-unit codes at 100 pixels an em: 28.4 values rounded to a
// whole pixel. The stored width with bit 15 set is scaled as stored, codes
// outside the table take the average width, and only the low 16 bits of a
// handle name the code.
TEST(DeviceFontQueries, AdvanceWidthsThroughTheTransform) {
    FontDevice d;
    d.registerFonts({1, 2});
    const float c = 0.0707107f;
    struct Case {
        const char* what;
        STANDIN_FONT_XFORM xf;
    } transforms[] = {{"upright", kUpright}, {"turned", kTurned}, {"at 45 degrees", {c, -c, c, c}}};
    // 90 lies past Century's lastChar of 68, and 0x10041 differs from 65 only above its low 16
    // bits.
    HGLYPH glyphs[] = {65, 66, 67, 68, 90, 0x10041};
    // 500, 600 and 401 units give 50, 60 and 40 pixels, times 16: 800, 960, 640; 33468 gives
    // 3346.8, rounded to 3347 pixels, 53552; 608 is the 38-pixel average width; the last handle
    // names 'A' again.
    const USHORT want[] = {800, 960, 53552, 640, 608, 800};
    for (const Case& t : transforms) {
        SCOPED_TRACE(t.what);
        DeviceFont f(1, t.xf);
        for (ULONG mode : {QAW_GETWIDTHS, QAW_GETEASYWIDTHS}) {
            USHORT got[6] = {};
            ASSERT_TRUE(DrvQueryAdvanceWidths(d.dhpdev(), f.fo, mode, glyphs, got, 6));
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(got[i], want[i]) << "glyph " << glyphs[i];
        }
    }
    // The fixed-pitch font: every code its average width, 500 units.
    DeviceFont sjis(2, kUpright);
    HGLYPH kanji = 0x889F;
    USHORT w = 0;
    ASSERT_TRUE(DrvQueryAdvanceWidths(d.dhpdev(), sjis.fo, 0, &kanji, &w, 1));
    // 500 units at 100 pixels an em: 50 pixels, 800 in 28.4.
    EXPECT_EQ(w, 800);

    // At 10 times the size a width with bit 15 set needs more than 32 bits.
    DeviceFont big(1, {1.0f, 0, 0, 1.0f});
    HGLYPH wide = 67;
    ASSERT_TRUE(DrvQueryAdvanceWidths(d.dhpdev(), big.fo, 0, &wide, &w, 1));
    // 33468 times 65536 is 2193358848, past a signed 32-bit value; shifted right by 12 it is
    // 535488, already a multiple of 16, and the USHORT cast keeps it modulo 65536.
    EXPECT_EQ(w, (USHORT)(((33468LL * 65536 >> 12) + 8) & ~15LL));
}

TEST(DeviceFontQueries, GlyphDataUprightAndTurned) {
    FontDevice d;
    d.registerFonts({1});
    struct Case {
        const char* what;
        STANDIN_FONT_XFORM xf;
        LONG dx, dy;
    } cases[] = {{"upright", kUpright, 800, 0}, {"turned", kTurned, 0, -800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFont f(1, c.xf);
        GLYPHDATA gd;
        // Filled with 0x5A so that any field the driver does not write still shows that pattern.
        std::memset(&gd, 0x5A, sizeof gd);
        ASSERT_EQ(DrvQueryFontData(d.dhpdev(), f.fo, QFD_GLYPHANDBITMAP, 65, &gd, nullptr, 0), 0);
        EXPECT_EQ(gd.hg, 65u);
        // Box 800 above, 250 below the baseline.
        EXPECT_EQ(gd.fxInkTop, 1280);
        EXPECT_EQ(gd.fxInkBottom, -400);
        EXPECT_EQ(gd.fxD, 800);
        EXPECT_EQ(gd.fxAB, 800);
        EXPECT_EQ(gd.fxA, 0);
        // The advance sits in the high part as a 28.4 value; the turned transform points the
        // baseline up the page, so it becomes negative y.
        EXPECT_EQ(gd.ptqD.x.HighPart, c.dx);
        EXPECT_EQ(gd.ptqD.x.LowPart, 0u);
        EXPECT_EQ(gd.ptqD.y.HighPart, c.dy);
        EXPECT_EQ(gd.ptqD.y.LowPart, 0u);
        // The glyph's definition and ink box are not the driver's to write.
        LONG untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        EXPECT_EQ(gd.rclInk.left, untouched);
    }
}

// 100 pixels an em at 600 dpi, 12 points: the Latin font (swiss family, box
// 800 over -250, underline 51 at -25, strike-out at 225) and the fixed-pitch
// Shift-JIS font, which takes no leading.
TEST(DeviceFontQueries, DeviceMetricsUprightAndTurned) {
    FontDevice d;
    d.registerFonts({1, 2});
    struct Case {
        const char* what;
        ULONG face;
        STANDIN_FONT_XFORM xf;
        FLOATL baseX, baseY, sideX, sideY;
        LONG ext, intl;
        ULONG cxMax;
        LONG lD, ascender, descender;
        POINTL underline, strikeOut, thickness;
    } cases[] = {
        {"upright", 1, kUpright, 1, 0, 0, -1, 176, 5, 90, 0, 1280, 400, {0, 3}, {0, -23}, {0, 5}},
        {"turned", 1, kTurned, 0, -1, -1, 0, 176, 5, 90, 0, 1280, 400, {3, 0}, {-23, 0}, {5, 0}},
        {"fixed pitch", 2, kUpright, 1, 0, 0, -1, 0, 0, 100, 0, 1408, 192, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFont f(c.face, c.xf);
        FD_DEVICEMETRICS dm;
        std::memset(&dm, 0x5A, sizeof dm);
        // The full query also returns 124.
        ASSERT_EQ(DrvQueryFontData(d.dhpdev(), f.fo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm),
                  124);
        EXPECT_EQ(dm.flRealizedType, 0u);
        EXPECT_FLOAT_EQ(dm.pteBase.x, c.baseX);
        EXPECT_FLOAT_EQ(dm.pteBase.y, c.baseY);
        EXPECT_FLOAT_EQ(dm.pteSide.x, c.sideX);
        EXPECT_FLOAT_EQ(dm.pteSide.y, c.sideY);
        EXPECT_EQ(dm.lNonLinearExtLeading, c.ext);
        EXPECT_EQ(dm.lNonLinearIntLeading, c.intl);
        EXPECT_EQ(dm.cxMax, c.cxMax);
        EXPECT_EQ(dm.lD, c.lD);
        EXPECT_EQ(dm.fxMaxAscender, c.ascender);
        // Century: 80 and 25 pixels in 28.4, maxWidth 900 gives 90, internal leading 50 gives 5,
        // the 51-unit lines are 5 thick. Mincho: ascent 880 gives 88 pixels, 1408, 12 pixels
        // below, 192, and maxWidth 1000 gives 100.
        EXPECT_EQ(dm.fxMaxDescender, c.descender);
        EXPECT_EQ(dm.ptlUnderline1.x, c.underline.x);
        EXPECT_EQ(dm.ptlUnderline1.y, c.underline.y);
        EXPECT_EQ(dm.ptlStrikeOut.x, c.strikeOut.x);
        EXPECT_EQ(dm.ptlStrikeOut.y, c.strikeOut.y);
        EXPECT_EQ(dm.ptlULThickness.x, c.thickness.x);
        EXPECT_EQ(dm.ptlULThickness.y, c.thickness.y);
        EXPECT_EQ(dm.ptlSOThickness.x, c.thickness.x);
        EXPECT_EQ(dm.ptlSOThickness.y, c.thickness.y);
        ULONG untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        // cyMax is left as the test filled it.
        EXPECT_EQ(dm.cyMax, untouched);
    }
}

TEST(DeviceFontQueries, IntegerHypotenuse) {
    struct Case {
        LONG x, y, want;
    } cases[] = {
        {3, 4, 5},
        {1, 1, 2},
        {0, -7, 7},
        {-6, 0, 6},
        {0, 0, 0},
        {4634, -4634, 6554},
        // Beyond what 32-bit squares hold.
        {46341, 46341, 65537},
        {2000000000, 1, 2000000001},
        // Longer than a LONG holds: the largest LONG, never a negative length.
        {2000000000, 2000000000, 2147483647},
        {0, -2147483647 - 1, 2147483647},
        {-2147483647 - 1, -2147483647 - 1, 2147483647},
    };
    // Results round up unless exact: (1, 1) gives 2, (4634, -4634) gives 6554 for about 6553.4,
    // and (46341, 46341), whose square passes a 32-bit value, gives 65537; lengths past a LONG
    // stop at 2147483647.
    for (const Case& c : cases)
        EXPECT_EQ(iHipot(c.x, c.y), c.want) << c.x << ", " << c.y;
}
