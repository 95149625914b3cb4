// The DDI host's text call on the default printer: the string, font, clip
// and brushes reach the driver, the driver is asked for its glyph mode once
// per font and device, and a driver that does not draw text has the call
// logged as refused.
#include "ddi_host_fixture.h"
#include "font_fixture.h"

#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"

namespace {

// Adds a font built from a generated TrueType file and a two-glyph string made with it; the live
// font and string counts are taken at construction and must match again after TearDown deletes
// them.
struct HostText : qt::DdiHost {
    qt::TempDir dir;
    long fonts = Standin_EngLiveFonts(), strings = Standin_EngLiveStrings();
    STANDIN_DDI_DC* dc = nullptr;
    FONTOBJ* font = nullptr;
    STROBJ* str = nullptr;

    void SetUp() override {
        qt::DdiHost::SetUp();
        std::string path = dir.file("box.ttf");
        qt::writeFile(path, qt::TtFont().bytes());
        font = qt::createFont(path, qt::upright(100, 1000));
        ASSERT_NE(font, nullptr);
        STANDIN_STRING_DESC d{};
        d.font = font;
        d.text = u"AB";
        d.count = 2;
        d.origin = {300, 400};
        // One glyph per batch, so the two-glyph string is handed out in two batches in each text
        // call.
        d.batch = 1;
        str = Standin_CreateString(&d);
        ASSERT_NE(str, nullptr);
    }
    void TearDown() override {
        // The DC goes first: the base TearDown unloads the driver, which fails while a DC made
        // from it is still alive.
        if (dc) Standin_DdiHostDeleteDC(dc);
        Standin_DeleteString(str);
        Standin_DeleteFont(font);
        EXPECT_EQ(Standin_EngLiveStrings(), strings);
        EXPECT_EQ(Standin_EngLiveFonts(), fonts);
        qt::DdiHost::TearDown();
    }
    // Keeps only text and glyph-mode entries, so enable and page calls in the log do not shift the
    // indexes the tests check.
    std::vector<STANDIN_DDI_CALL> textCalls() {
        std::vector<STANDIN_DDI_CALL> v;
        for (auto& c : calls())
            if (c.iFunc == INDEX_DrvTextOut || c.iFunc == INDEX_DrvGetGlyphMode) v.push_back(c);
        return v;
    }
};

} // namespace

TEST_F(HostText, TextReachesTheDriverWithItsObjects) {
    ASSERT_NE(load(), nullptr);
    dc = createDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"text"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    RECTL bounds{0, 0, 4960, 7000};
    CLIPOBJ* clip = Standin_ClipCreateRect(&bounds);
    BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    BRUSHOBJ* back = Standin_DdiHostCreateSolidBrush(dc, 0xFFFFFF);
    ASSERT_TRUE(clip && fore && back);
    // The extra rectangles end at the all-zero one, as DrvTextOut reads its extra array; only the
    // first reaches the fake's record.
    RECTL opaque{290, 300, 440, 430}, extra[2] = {{300, 410, 430, 415}, {0, 0, 0, 0}};
    POINTL origin{3, 4};
    // Foreground mix in the low byte, background mix in the next.
    MIX mix = R2_COPYPEN | R2_NOP << 8;
    // Two identical calls show the glyph mode is asked only before the first.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            Standin_DdiHostTextOut(dc, str, font, clip, extra, &opaque, fore, back, &origin, mix));

    std::vector<FakeDrawCall> got = received();
    ASSERT_EQ(got.size(), 2u);
    for (const FakeDrawCall& c : got) {
        EXPECT_EQ(c.index, (ULONG)INDEX_DrvTextOut);
        EXPECT_EQ(c.target, Standin_DdiHostSurface(dc));
        EXPECT_EQ(c.str, str);
        EXPECT_EQ(c.font, font);
        EXPECT_EQ(c.clip, clip);
        EXPECT_EQ(c.brush, fore);
        EXPECT_EQ(c.fill, back);
        EXPECT_EQ(c.dstRect.right, 440);
        EXPECT_EQ(c.extraRect.bottom, 415);
        EXPECT_EQ(c.brushOrigin.y, 4);
        EXPECT_EQ(c.mix, mix);
        // Each call hands the string out from its start, one glyph a batch.
        EXPECT_EQ(c.batches, 2u);
        EXPECT_EQ(c.points, 2u);
        EXPECT_EQ(c.firstGlyph, 2u);
        EXPECT_EQ(c.ifi, FONTOBJ_pifi(font));
        EXPECT_EQ(c.fontXform, FONTOBJ_pxoGetXform(font));
        EXPECT_EQ(c.firstGlyphWidth, 50);
    }
    // The glyph mode is asked once, before the font's first text call.
    std::vector<STANDIN_DDI_CALL> log = textCalls();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].iFunc, (ULONG)INDEX_DrvGetGlyphMode);
    // The logged result of DrvGetGlyphMode is the mode the driver returned.
    EXPECT_EQ(log[0].result, FO_GLYPHBITS);
    EXPECT_EQ(log[0].dhpdev, Standin_DdiHostPdev(dc));
    EXPECT_EQ(log[1].iFunc, (ULONG)INDEX_DrvTextOut);
    EXPECT_EQ(log[1].result, TRUE);
    EXPECT_FALSE(log[1].refused);
    EXPECT_EQ(log[2].iFunc, (ULONG)INDEX_DrvTextOut);

    // Another font is realised once in its turn; a new PDEV realises both
    // again.
    std::string path = dir.file("box.ttf");
    FONTOBJ* other = qt::createFont(path, qt::upright(50, 1000));
    ASSERT_NE(other, nullptr);
    set("glyphMode", FO_PATHOBJ);
    // The glyph-mode switch is set before the other font's first call, so its query logs
    // FO_PATHOBJ; clip, extra and opaque rectangles, background brush and brush origin may all be
    // null.
    EXPECT_TRUE(Standin_DdiHostTextOut(dc, str, other, nullptr, nullptr, nullptr, fore, nullptr,
                                       nullptr, mix));
    EXPECT_TRUE(Standin_DdiHostTextOut(dc, str, other, nullptr, nullptr, nullptr, fore, nullptr,
                                       nullptr, mix));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    // ResetDC with no DEVMODE between pages still builds a new PDEV, so the first font is realised
    // again on it.
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, nullptr));
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    EXPECT_TRUE(Standin_DdiHostTextOut(dc, str, font, nullptr, nullptr, nullptr, fore, nullptr,
                                       nullptr, mix));
    log = textCalls();
    std::vector<ULONG> order;
    for (auto& c : log)
        order.push_back(c.iFunc);
    EXPECT_EQ(order, (std::vector<ULONG>{INDEX_DrvGetGlyphMode, INDEX_DrvTextOut, INDEX_DrvTextOut,
                                         INDEX_DrvGetGlyphMode, INDEX_DrvTextOut, INDEX_DrvTextOut,
                                         INDEX_DrvGetGlyphMode, INDEX_DrvTextOut}));
    ASSERT_EQ(log.size(), 8u);
    // Entry 3 is the other font's glyph-mode query, answered with the switched mode.
    EXPECT_EQ(log[3].result, FO_PATHOBJ);
    // Entry 6 is the first font's query on the new PDEV, which differs from the PDEV of entry 0.
    EXPECT_EQ(log[6].dhpdev, Standin_DdiHostPdev(dc));
    EXPECT_NE(log[6].dhpdev, log[0].dhpdev);
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    // These objects are the test's own; TearDown deletes only the fixture's string and font.
    EXPECT_TRUE(Standin_DeleteFont(other));
    EXPECT_TRUE(Standin_BrushDelete(fore));
    EXPECT_TRUE(Standin_BrushDelete(back));
    EXPECT_TRUE(Standin_ClipDelete(clip));
}

// The hooks switch is set before load, so the surface is enabled without the text hook.
TEST_F(HostText, UnhookedTextIsLoggedAsRefused) {
    set("hooks", (int)(FAKE_HOOKS & ~HOOK_TEXTOUT));
    ASSERT_NE(load(), nullptr);
    dc = createDC();
    ASSERT_NE(dc, nullptr);
    SetLastError(0);
    // The host refuses instead of calling DrvTextOut, so the fake records nothing.
    EXPECT_FALSE(Standin_DdiHostTextOut(dc, str, font, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, R2_COPYPEN));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(received().empty());
    std::vector<STANDIN_DDI_CALL> log = textCalls();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].iFunc, (ULONG)INDEX_DrvGetGlyphMode); // the font is realised all the same
    EXPECT_EQ(log[1].iFunc, (ULONG)INDEX_DrvTextOut);
    // The entry stays in the log with its refused flag set, telling it apart from a call the
    // driver failed.
    EXPECT_TRUE(log[1].refused);
}

// Each object here was deleted, never made by the engine, or null, and each call is refused before
// the glyph-mode query or the driver is reached.
TEST_F(HostText, StaleObjectsAreRefusedBeforeTheDriver) {
    ASSERT_NE(load(), nullptr);
    dc = createDC();
    ASSERT_NE(dc, nullptr);
    STANDIN_STRING_DESC d{};
    d.font = font;
    d.text = u"A";
    d.count = 1;
    STROBJ* gone = Standin_CreateString(&d);
    ASSERT_TRUE(Standin_DeleteString(gone));
    // Zeroed objects the engine did not create.
    FONTOBJ foreign{};
    BRUSHOBJ brush{};
    SetLastError(0);
    EXPECT_FALSE(Standin_DdiHostTextOut(dc, gone, font, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, R2_COPYPEN));
    // Only the first refusal's error is checked; the others are checked just for failing.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Standin_DdiHostTextOut(dc, str, &foreign, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, R2_COPYPEN));
    EXPECT_FALSE(Standin_DdiHostTextOut(dc, str, font, nullptr, nullptr, nullptr, &brush, nullptr,
                                        nullptr, R2_COPYPEN));
    EXPECT_FALSE(Standin_DdiHostTextOut(nullptr, str, font, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, R2_COPYPEN));
    EXPECT_TRUE(textCalls().empty());
    EXPECT_TRUE(received().empty());
}
