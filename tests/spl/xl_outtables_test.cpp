// The output tables: PTRC pre-tables, DLUT tables from table files in the
// driver directory or from the device data (shared when their numbers are
// equal), the choice of the table routine, and the special colours.
#include "colour_printer.h"
#include "xl_job.h"

#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These are byte offsets into the devmode: setDevmodeWord writes a word at each one, and
// kSpecialList is where the 8-byte special-colour entries are copied below.
constexpr size_t kCorrection = 1104, kImagingMode = 1124, kSpecialCount = 1194, kSpecialList = 1196;
constexpr size_t kPtrc[3] = {1144, 1162, 1180};
constexpr size_t kDlutNumber[3] = {1148, 1166, 1184};
// These are setting ids for setSetting, not devmode offsets.
constexpr DDMID kRopProtection = 353, kNoDlutTables = 515;

// A job context on the colour printer with host correction and the tables on.
struct Tables {
    // printer is declared before ctx, so it is constructed first and its handle exists when the
    // constructor body stores it in the context.
    xlt::ColourPrinter printer;
    xlt::BareContext ctx;
    // Turns on the RGB tables, asks for host correction (word 2) and writes 100 to every PTRC
    // word, so each test changes only what it varies.
    explicit Tables(const xlt::ColourModel& model) : printer(model) {
        ctx->printer = printer.handle();
        xlt::setSetting(ctx, EXTRA_DLUT_RGB, 1);
        xlt::setDevmodeWord(ctx, kCorrection, 2);
        for (int i = 0; i < 3; ++i)
            xlt::setDevmodeWord(ctx, kPtrc[i], 100);
    }
    // Each number selects a table file named from the model's base and the number in three digits,
    // for example QVT007.dlt for 7, or else device data.
    void numbers(WORD text, WORD graphics, WORD image) {
        xlt::setDevmodeWord(ctx, kDlutNumber[0], text);
        xlt::setDevmodeWord(ctx, kDlutNumber[1], graphics);
        xlt::setDevmodeWord(ctx, kDlutNumber[2], image);
    }
    // The marker word of each object's table, -1 for none.
    std::vector<int> markers() {
        // The first WORD of a loaded table is the value that markedTable(n) tables carry, so the
        // tests can tell which source each object got.
        std::vector<int> m;
        for (WORD* t : ctx->cc.dlut)
            m.push_back(t ? t[0] : -1);
        return m;
    }
};

// Settling loads one table for equal numbers and gives the same pointer to every object that asks
// for that number.
TEST(OutputTables, EqualNumbersShareOneTable) {
    Tables t({"QVT", "", {}});
    t.printer.put("QVT007.dlt", xlt::markedTable(7));
    t.printer.put("QVT012.dlt", xlt::markedTable(12));
    t.numbers(7, 7, 12);
    // XLCC_SettleTables reads the numbers and the correction word from the devmode and fills
    // cc.dlut; tablesSettled records that it ran.
    XLCC_SettleTables(t.ctx);
    EXPECT_TRUE(t.ctx->cc.tablesSettled);
    EXPECT_EQ(t.markers(), (std::vector<int>{7, 7, 12}));
    // Text and graphics both asked for 7, so they share one pointer rather than holding two
    // copies.
    EXPECT_EQ(t.ctx->cc.dlut[0], t.ctx->cc.dlut[1]);

    // Image shares graphics' table when only those two agree.
    t.printer.put("QVT100.dlt", xlt::markedTable(100));
    t.numbers(12, 100, 100);
    XLCC_SettleTables(t.ctx);
    EXPECT_EQ(t.markers(), (std::vector<int>{12, 100, 100}));
    EXPECT_EQ(t.ctx->cc.dlut[1], t.ctx->cc.dlut[2]);

    // A devmode that no longer asks for host correction drops them.
    xlt::setDevmodeWord(t.ctx, kCorrection, 0);
    // With the correction word at 0, settling again clears all three tables but still counts as
    // settled.
    XLCC_SettleTables(t.ctx);
    EXPECT_EQ(t.markers(), (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(t.ctx->cc.tablesSettled);
}

// Each case builds a new printer and context, so no table from one case carries into the next.
TEST(OutputTables, FilesFallBackToTheDeviceData) {
    struct Case {
        const char* what;
        std::string base;
        std::vector<uint8_t> file;   // QVT003.dlt; empty: none
        std::vector<uint8_t> binary; // item 1103; empty: none
        int marker;
    } cases[] = {
        {"file", "QVT", xlt::markedTable(3), xlt::markedTable(0xB003), 3},
        {"a longer file gives its first bytes", "QVT", xlt::markedTable(3, 30000),
         xlt::markedTable(0xB003), 3},
        {"no file", "QVT", {}, xlt::markedTable(0xB003), 0xB003},
        {"a short file", "QVT", xlt::markedTable(3, 29477), xlt::markedTable(0xB003), 0xB003},
        {"no base name", "", xlt::markedTable(3), xlt::markedTable(0xB003), 0xB003},
        {"a base name that is a path", "..\\QVT", xlt::markedTable(3), xlt::markedTable(0xB003),
         0xB003},
        {"a base name too long for a path",
         std::string(250, 'Q'),
         {},
         xlt::markedTable(0xB003),
         0xB003},
        {"nothing", "QVT", {}, {}, -1},
        {"a short item", "QVT", {}, xlt::markedTable(0xB003, 100), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlt::ColourModel model{c.base, "", {}};
        // The entry for table number 3 in the device data is used only when no usable file is
        // found.
        if (!c.binary.empty()) model.binaries[3] = c.binary;
        Tables t(model);
        if (!c.file.empty()) t.printer.put("QVT003.dlt", c.file);
        t.numbers(3, 3, 3);
        XLCC_SettleTables(t.ctx);
        // Each case expects a file to win only when it is long enough and the base is a plain
        // name: a 30000-byte file is read for its leading bytes, a 29477-byte one falls back, and
        // without either source the marker is -1.
        EXPECT_EQ(t.markers(), (std::vector<int>{c.marker, c.marker, c.marker}));
    }
}

// Bi-level mode makes table number 7 come from device-data entry 107, not entry 7.
TEST(OutputTables, BiLevelTablesAndNoDlutSwitch) {
    Tables t({"QVT", "", {{107, xlt::markedTable(0xB107)}}});
    t.numbers(7, 7, 7);
    xlt::setDevmodeWord(t.ctx, kImagingMode, 1);
    xlt::setSetting(t.ctx, kRopProtection, 2);
    // CheckBiLevel holds with imaging mode 1 and protection 2, fails at 1, holds again at 0 only
    // while the word at 1106 is 0.
    EXPECT_TRUE(CheckBiLevel(&t.ctx->devmode));
    XLCC_SettleTables(t.ctx);
    EXPECT_EQ(t.markers()[0], 0xB107);

    xlt::setSetting(t.ctx, kRopProtection, 1);
    EXPECT_FALSE(CheckBiLevel(&t.ctx->devmode));
    xlt::setSetting(t.ctx, kRopProtection, 0);
    EXPECT_TRUE(CheckBiLevel(&t.ctx->devmode)); // and the word at 1106 is 0
    xlt::setDevmodeWord(t.ctx, 1106, 1);
    EXPECT_FALSE(CheckBiLevel(&t.ctx->devmode));

    // With the no-DLUT setting on, all three tables are empty, but the PTRC word of 50 still
    // builds a pre-table for text.
    xlt::setSetting(t.ctx, kNoDlutTables, 1);
    xlt::setDevmodeWord(t.ctx, kPtrc[0], 50);
    XLCC_SettleTables(t.ctx);
    EXPECT_EQ(t.markers(), (std::vector<int>{-1, -1, -1}));
    EXPECT_NE(t.ctx->cc.ptrc[0], nullptr); // pre-tables still are built
}

// Each PTRC word is a gamma in hundredths: 100 builds no table, 50 a square-root curve and 200 a
// square curve; MakePTRCTable returns 1 on success.
TEST(OutputTables, PtrcGammaPerObject) {
    xlt::BareContext ctx;
    xlt::setDevmodeWord(ctx, kPtrc[0], 100);
    xlt::setDevmodeWord(ctx, kPtrc[1], 50);
    xlt::setDevmodeWord(ctx, kPtrc[2], 200);
    ASSERT_EQ(MakePTRCTable(ctx), 1);
    EXPECT_EQ(ctx->cc.ptrc[0], nullptr);
    ASSERT_NE(ctx->cc.ptrc[1], nullptr);
    // 64 / 255 = 0.251, whose square root is 0.501, times 255 gives 127.75; the check expects 127,
    // so the value is not rounded up.
    EXPECT_EQ(ctx->cc.ptrc[1][64], 127); // 255 x sqrt(64 / 255)
    EXPECT_EQ(ctx->cc.ptrc[1][0], 0);
    EXPECT_EQ(ctx->cc.ptrc[1][255], 255);
    // 128 x 128 / 255 = 64.25, which gives 64.
    EXPECT_EQ(ctx->cc.ptrc[2][128], 64); // 255 x (128 / 255)^2
}

// Stand-ins for the table library's entry points, to see which is called.
struct Calls {
    // These record how often each routine ran, and the special count, pre-table and object of the
    // last plain call.
    int plain = 0, mmx = 0;
    SHORT nSpecial = -1, object = -1;
    const BYTE* preTable = nullptr;
} gCalls;
void plainRoutine(BYTE*, DWORD, const WORD*, SHORT n, const BYTE*, const BYTE* pre, SHORT o) {
    ++gCalls.plain;
    gCalls.nSpecial = n;
    gCalls.preTable = pre;
    gCalls.object = o;
}
void mmxRoutine(BYTE*, DWORD, const WORD*, SHORT, const BYTE*, const BYTE*, SHORT) {
    ++gCalls.mmx;
}
BOOL yes() {
    return TRUE;
}

// Each test starts with both routines installed and both CPU probes reporting support; TearDown
// clears the global pointers so later tests see no routine.
struct Routines : ::testing::Test {
    void SetUp() override {
        gCalls = {};
        gpfnDLUTFunc = plainRoutine;
        gpfnDLUTFuncMMX = mmxRoutine;
        gpfnIsSupportCPUID = yes;
        gpfnIsSupportMMX = yes;
    }
    void TearDown() override {
        gpfnDLUTFunc = gpfnDLUTFuncMMX = nullptr;
        gpfnIsSupportCPUID = nullptr;
        gpfnIsSupportMMX = nullptr;
    }
};

// With the probes saying yes, settling chooses the MMX routine; setting EXTRA_DLUT_MMX to 1 forces
// the plain one.
TEST_F(Routines, TheMmxSwitchChoosesThePlainRoutine) {
    Tables t({"QVT", "", {{1, xlt::markedTable(1)}}});
    t.numbers(1, 1, 1);
    BYTE px[3] = {1, 2, 3};
    XLCC_SettleTables(t.ctx);
    EXPECT_TRUE(t.ctx->cc.mmx);
    RGBtoRGBHost(t.ctx, px, XLCC_GRAPHIC, 1);
    EXPECT_EQ(gCalls.mmx, 1);
    EXPECT_EQ(gCalls.plain, 0);

    xlt::setSetting(t.ctx, EXTRA_DLUT_MMX, 1);
    xlt::setDevmodeWord(t.ctx, kSpecialCount, 40); // the table holds 16
    xlt::setDevmodeWord(t.ctx, kPtrc[2], 50);
    XLCC_SettleTables(t.ctx);
    EXPECT_FALSE(t.ctx->cc.mmx);
    RGBtoRGBHost(t.ctx, px, XLCC_IMAGE, 1);
    EXPECT_EQ(gCalls.mmx, 1);
    EXPECT_EQ(gCalls.plain, 1);
    // The devmode asks for 40 special colours, but the routine is given 16.
    EXPECT_EQ(gCalls.nSpecial, 16);
    EXPECT_EQ(gCalls.preTable, t.ctx->cc.ptrc[2]);
    EXPECT_EQ(gCalls.object, XLCC_IMAGE);

    // Without the entry point nothing happens to the pixels.
    gpfnDLUTFunc = nullptr;
    // With gpfnDLUTFunc null, RGBtoRGBHost leaves the pixel as it was.
    RGBtoRGBHost(t.ctx, px, XLCC_TEXT, 1);
    EXPECT_EQ(px[0], 1);
}

// RGBtoRGBHost settles the tables itself on its first call, then keeps them for later calls.
TEST_F(Routines, TablesAreSettledOnFirstUse) {
    Tables t({"QVT", "", {{1, xlt::markedTable(1)}}});
    t.numbers(1, 1, 1);
    xlt::setSetting(t.ctx, kNoDlutTables, 1);
    BYTE px[3] = {1, 2, 3};
    RGBtoRGBHost(t.ctx, px, XLCC_TEXT, 1);
    EXPECT_TRUE(t.ctx->cc.tablesSettled); // settled even without DLUT tables
    EXPECT_EQ(gCalls.plain + gCalls.mmx, 0);
    xlt::setSetting(t.ctx, kNoDlutTables, 0);
    RGBtoRGBHost(t.ctx, px, XLCC_TEXT, 1); // already settled for this devmode
    EXPECT_EQ(gCalls.plain + gCalls.mmx, 0);
}

// In each 8-byte entry the mask picks the objects: bit 1 is text, 2 graphics and 4 image, so mask
// 6 covers graphics and image and mask 2 graphics alone.
TEST(OutputTables, SpecialColoursAndPreTables) {
    BYTE pre[256];
    for (int i = 0; i < 256; ++i)
        pre[i] = (BYTE)(255 - i);
    // In, out, spare, mask: text only, then graphics and image twice.
    const BYTE special[3][8] = {
        {10, 20, 30, 1, 1, 1, 0, 1},
        {10, 20, 30, 2, 2, 2, 0, 6},
        {10, 20, 30, 3, 3, 3, 0, 2},
    };
    struct Case {
        const char* what;
        int index;
        std::vector<BYTE> in, out;
        bool withPre;
    } cases[] = {
        {"text special", XLCC_TEXT, {10, 20, 30}, {1, 1, 1}, true},
        {"the last match wins", XLCC_GRAPHIC, {10, 20, 30}, {3, 3, 3}, true},
        {"image special", XLCC_IMAGE, {10, 20, 30}, {2, 2, 2}, true},
        {"white stays", XLCC_IMAGE, {255, 255, 255}, {255, 255, 255}, true},
        {"black stays", XLCC_TEXT, {0, 0, 0}, {0, 0, 0}, true},
        {"but not in images", XLCC_IMAGE, {0, 0, 0}, {255, 255, 255}, true},
        {"otherwise the pre-table", XLCC_TEXT, {1, 2, 3}, {254, 253, 252}, true},
        {"without one unchanged", XLCC_TEXT, {1, 2, 3}, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> px = c.in;
        // The arguments are one pixel, the pre-table or null, three entries, and the object index
        // that is tested against each entry's mask.
        PTRC_SolidColor(px.data(), 1, c.withPre ? pre : nullptr, 3, &special[0][0], c.index);
        EXPECT_EQ(px, c.out);
    }

    // Through the context: the devmode's list, a negative count is none.
    xlt::BareContext ctx;
    // One entry is copied to the devmode's list; a count of 0xFFFF is read as a negative count, so
    // no entry applies and the pixel stays 10.
    xlt::setDevmodeWord(ctx, kSpecialCount, 1);
    std::copy(&special[0][0], &special[0][0] + 8,
              reinterpret_cast<BYTE*>(&ctx->devmode) + kSpecialList);
    BYTE px[3] = {10, 20, 30};
    RGBtoRGBHost(ctx, px, XLCC_TEXT, 1);
    EXPECT_EQ(px[0], 1);
    xlt::setDevmodeWord(ctx, kSpecialCount, 0xFFFF);
    BYTE again[3] = {10, 20, 30};
    RGBtoRGBHost(ctx, again, XLCC_TEXT, 1);
    EXPECT_EQ(again[0], 10);
}

} // namespace
