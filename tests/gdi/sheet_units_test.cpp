// Sheet-side rules on a bare record: which pages start a side, the page
// colour decision, the page-info table and a sheet start that cannot finish.
#include "../common/ddd_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/ddi.h"
#include "gdi/job.h"
#include "gdi/layout.h"

#include "common/ddd.h"
#include "common/ddd_query.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using xlt::Record;

// A code's pages per side: 0 gives 1, 1 and 2 give 2, 3 to 6 give 4, 7 to 14 give 8 or 16, 18
// gives 32 and 19 gives 1. Layout kind 1 uses columns x rows (3 x 2 = 6), kind 2 gives 1, and a
// non-zero nup code wins over the layout.
TEST(Sheet, NupAndCustomLayoutsStartASideEveryFewPages) {
    struct {
        WORD nup, layout, cols, rows;
        LONG per; // pages per side
    } cases[] = {
        {0, 0, 0, 0, 1}, {1, 0, 0, 0, 2},   {2, 0, 0, 0, 2},   {3, 0, 0, 0, 4},  {6, 0, 0, 0, 4},
        {7, 0, 0, 0, 8}, {14, 0, 0, 0, 16}, {18, 0, 0, 0, 32}, {19, 0, 0, 0, 1}, {0, 1, 3, 2, 6},
        {0, 1, 1, 1, 1}, {0, 2, 3, 2, 1},   {2, 1, 3, 2, 2},
    };
    for (auto& c : cases) {
        Record r;
        r->devmode.nupCode = c.nup;
        r->devmode.layoutKind = c.layout;
        r->devmode.layoutColumns = c.cols;
        r->devmode.layoutRows = c.rows;
        for (LONG n = 1; n <= 70; ++n)
            EXPECT_EQ(IsNupFirstPage(r, n) != 0, c.per == 1 || n % c.per == 1)
                << "nup " << c.nup << " layout " << c.layout << " page " << n;
    }
}

TEST(Sheet, PageColourModeFollowsJudgementEscapeAndColourSetting) {
    struct {
        bool judge;
        ULONG escape;
        WORD escapeCode, colorMode;
        LONG mode, codePlain, codeColour;
    } cases[] = {
        {false, 0, 0, 0, 0, 0, 0}, {true, 0, 0, 1, 0, 0, 0}, {true, 0, 0, 2, 0, 0, 0},
        {true, 0, 0, 0, -1, 1, 3}, {true, 1, 1, 0, 1, 1, 1}, {true, 1, 2, 0, 2, 2, 2},
        {true, 1, 7, 0, -1, 1, 3},
    };
    for (auto& c : cases) {
        Record r;
        // The judgment flag is a bit of ExtraField at position EXTRA_COLOR_JUDGMENT - 448.
        r->devmode.ExtraField = c.judge ? 1u << (EXTRA_COLOR_JUDGMENT - 448) : 0;
        r->pageColorEscape = c.escape;
        r->pageColorCode = c.escapeCode;
        r->devmode.colorMode = c.colorMode;
        // Without judgment, or with a fixed colour setting (1 or 2), the mode and both codes are
        // 0. Under judgment with no usable escape the mode is -1, and the code moves from 1 to 3
        // once colour has been seen. Escape codes 1 and 2 are taken as they are; 7 is ignored.
        EXPECT_EQ(GetPageColorMode(r), c.codePlain);
        // GetPageColorMode also stores the decided mode in the record, which is checked here.
        EXPECT_EQ(r->pageColorMode, c.mode);
        r->colorSeen = 1;
        EXPECT_EQ(GetPageColorMode(r), c.codeColour);
        // Re-initialising with TRUE returns the record to undecided whatever was decided before.
        InitPageColorMode(r, TRUE);
        EXPECT_EQ(r->pageColorMode, XL_PCM_UNDECIDED);
    }
}

TEST(Sheet, PageInfoTableGrowsByDoublingAndKeepsItsEntries) {
    Record r;
    // An empty table has no entries: lookups give null and -1.
    EXPECT_EQ(GetPageInfoFromTable(r, 0), nullptr);
    EXPECT_EQ(GetPageColorModeFromTable(r, 0), -1);
    ULONG rec[XL_PAGEINFO_RECORD_WORDS];
    for (ULONG i = 0; i < 40; ++i) {
        for (ULONG w = 0; w < XL_PAGEINFO_RECORD_WORDS; ++w)
            rec[w] = i * 100 + w;
        ASSERT_TRUE(SetPageInfoToTable(r, rec, i));
        ASSERT_TRUE(SetPageColorModeToTable(r, i % 4, i));
        // The capacity starts at 17 and doubles to 34 and 68 as the indexes reach it.
        EXPECT_EQ(r->pageInfoCapacity, i < 17 ? 17u : i < 34 ? 34u : 68u) << i;
    }
    for (ULONG i = 0; i < 40; ++i) {
        const ULONG* e = GetPageInfoFromTable(r, i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e[0], i * 100);
        // The first and the 56th words are checked, so entries must survive each regrowth.
        EXPECT_EQ(e[55], i * 100 + 55);
        EXPECT_EQ(GetPageColorModeFromTable(r, i), (LONG)(i % 4));
    }
    EXPECT_EQ(GetPageInfoFromTable(r, 68), nullptr);
    // An impossible size is refused, and the table keeps its 68 slots.
    EXPECT_FALSE(AllocPageInfoTable(r, 0xFFFFFFFF));
    EXPECT_EQ(r->pageInfoCapacity, 68u);
}

TEST(Sheet, ASheetStartWithoutDeviceDataFailsTheJobBeforeBeginPage) {
    Record r;
    // The record has no device data, so the sheet start fails and marks the output stream as
    // failed.
    EXPECT_FALSE(XlPageInit(r));
    EXPECT_TRUE(xl_OutputFailed(&r->xl));
    psflush(&r->xl);
    xld::Dump d = xld::parse(r.sink.out, xld::Mode::Fragment);
    for (const xld::Op& op : d.ops)
        EXPECT_NE(op.name(), "BeginPage");
    // Nothing after the failure: drawing would land outside a page.
    size_t before = r.sink.out.size();
    // After the failure, setting the clip still reports success (non-zero) but writes nothing.
    EXPECT_NE(xl_setcliptopage(&r->xl), 0);
    psflush(&r->xl);
    EXPECT_EQ(r.sink.out.size(), before);
}

using xlt::ModelFiles;

TEST(Sheet, AFixedPaperGoesAsMediaSizeAndOneWithoutAnEnumeratedSizeInMillimetres) {
    ModelFiles f;
    struct {
        WORD paperId;
        bool custom;
    } cases[] = {{9, false}, {262, true}};
    for (auto& c : cases) {
        Record r;
        // Both images come from the fixture and outlive the record that points at them.
        r->dddMain = &f.main;
        r->dddLinked = &f.linked;
        r->devmode.inputTray = 4;
        r->devmode.outputBin = 1;
        r->devmode.dm.dmDuplex = 1;
        void* rec = nullptr;
        ASSERT_EQ(ddd_GetDataByIDX(1, &f.main, &f.linked, DDD_CAT_PAPER, c.paperId, 0, &rec),
                  DDD_OK);
        r->outForm.paper = (DddPaper*)rec;
        r->outForm.width = MicronToPSReal(200000);
        r->outForm.height = MicronToPSReal(250000);
        EXPECT_TRUE(XlPageInit(r)) << c.paperId;
        // The paper record is freed right after XlPageInit, so everything it needed must already
        // be written.
        ddd_Free(&rec, DDD_CAT_ANY);
        psflush(&r->xl);
        xld::Dump d = xld::parse(r.sink.out, xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        ASSERT_FALSE(d.ops.empty());
        const xld::Op& page = d.ops.back();
        ASSERT_EQ(page.name(), "BeginPage");
        // The last op must be the page start, carrying 3, tray 4's argument, in attribute 0x26.
        EXPECT_EQ(page.find(0x26)->value.at(0), 3); // tray 4's argument
        ASSERT_NE(page.find(0x24), nullptr);
        // The fixed paper carries 0x25 with 2 and no 0x2F. The user paper drops 0x25 and carries
        // 0x2F with 200 and 250 plus 0x30 set to 1.
        if (c.custom) {
            EXPECT_EQ(page.find(0x25), nullptr);
            ASSERT_NE(page.find(0x2F), nullptr);
            EXPECT_NEAR(page.find(0x2F)->value.at(0), 200.0, 0.01);
            EXPECT_NEAR(page.find(0x2F)->value.at(1), 250.0, 0.01);
            EXPECT_EQ(page.find(0x30)->value.at(0), 1);
        } else {
            EXPECT_EQ(page.find(0x25)->value.at(0), 2);
            EXPECT_EQ(page.find(0x2F), nullptr);
        }
    }
}

TEST(Sheet, ColourFoundOnARecordedSideReplaysItBehindCode3) {
    ModelFiles f;
    Record r;
    r->dddMain = &f.main;
    r->dddLinked = &f.linked;
    r->devmode.ExtraField = 1u << (EXTRA_COLOR_JUDGMENT - 448);
    r->devmode.inputTray = 4;
    r->devmode.outputBin = 1;
    r->devmode.dm.dmDuplex = 1;
    void* rec = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(1, &f.main, &f.linked, DDD_CAT_PAPER, 9, 0, &rec), DDD_OK);
    r->outForm.paper = (DddPaper*)rec;
    // Initialising without a reset under judgment leaves the page mode as AUTO, the case whose
    // side is recorded before the colour is known.
    InitPageColorMode(r, FALSE);
    ASSERT_EQ(r->pageColorMode, XL_PCM_AUTO);
    r->colorSeen = 1;
    // With colour seen, the recorded side is flushed behind a comment with code 3, the same code
    // GetPageColorMode reports once colour is seen.
    EXPECT_TRUE(FlushAutoColorSpool(r));
    ddd_Free(&rec, DDD_CAT_ANY);
    psflush(&r->xl);
    xld::Dump d = xld::parse(r.sink.out, xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    std::vector<std::string> n;
    for (const xld::Op& op : d.ops)
        n.push_back(op.tag == 0xFF ? xld::commandName((unsigned)op.find(0xFF)->value.at(0))
                                   : op.name());
    const std::vector<std::string> want = {
        xld::commandName(11), xld::commandName(15), xld::commandName(8), "Comment",
        "BeginPage",          xld::commandName(12), xld::commandName(13)};
    EXPECT_EQ(n, want);
    // The comment, fourth in the order, holds the code as "JVPC=03".
    EXPECT_EQ(d.ops[3].find(0x81)->value.text(), "JVPC=03");
}

TEST(Sheet, DocumentCallsRefuseASurfaceWithoutOurRecordWith87) {
    // The head is right, the tail is not.
    std::vector<BYTE> notARecord(sizeof(XLPDEV));
    // Only the first four bytes match a record's head; the rest is zero, and that must still be
    // refused.
    std::memcpy(notARecord.data(), "DRPK", 4);
    SURFOBJ so{};
    so.dhpdev = (DHPDEV)notARecord.data();
    for (SURFOBJ* s : {(SURFOBJ*)nullptr, &so}) {
        // Each call clears the error first, so the 87 (ERROR_INVALID_PARAMETER) must come from the
        // call itself.
        EngSetLastError(0);
        EXPECT_FALSE(DrvStartPage(s));
        EXPECT_EQ(EngGetLastError(), 87u);
        EngSetLastError(0);
        EXPECT_FALSE(DrvSendPage(s));
        EXPECT_EQ(EngGetLastError(), 87u);
        EngSetLastError(0);
        EXPECT_FALSE(DrvEndDoc(s, 0));
        EXPECT_EQ(EngGetLastError(), 87u);
    }
}
