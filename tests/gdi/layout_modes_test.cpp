// The booklet's side colours and its pages on a bare record.
#include "xl_pdev_record.h"

#include "gdi/layout.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(Booklet, ASideTakesTheColourCodeOfItsPages) {
    xlt::Record r;
    const ULONG codes[] = {0, 1, 2, 3, 1, 3};
    for (ULONG i = 0; i < std::size(codes); ++i)
        ASSERT_TRUE(SetPageColorModeToTable(r, codes[i], i));
    struct Case {
        LONG first, second, want;
    } cases[] = {
        {0, 3, 0}, {2, 0, 0}, // a page of code 0 makes the side 0
        {2, 3, 2}, {3, 2, 2}, // then colour by escape
        {1, 3, 3}, {5, 4, 3}, // then colour detected
        {1, 4, 1},            // monochrome
        {6, 1, 1}, {7, 3, 3}, // a missing page counts as -1
        {7, 0, 0}, {6, 7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BookletOutput_GetColorMode(r, 6, c.first, c.second), c.want)
            << c.first << ", " << c.second;
}

TEST(Booklet, APageWithoutItsRecordFailsTheBookletAndEndsItsSide) {
    xlt::AutoColour a;
    a.r->bookletPageCount = 1;
    // Page 0 of one is below the count, but no record was ever kept.
    EXPECT_FALSE(BookletOutput_LogPage(a.r, 1, 0));
    EXPECT_TRUE(BookletOutput_LogPage(a.r, 1, 1)); // the empty half
    EXPECT_TRUE(a.r.bytes().empty());

    EXPECT_FALSE(BookletOutput(a.r));
    EXPECT_EQ(a.r->bookletPageCount, 0u);
    xld::Dump d = xld::parse(a.r.bytes(), xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    // The side begun for it is ended: no half-open page is left behind.
    const std::vector<std::string> n = xlt::opNames(d.ops);
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(std::count(n.begin(), n.end(), "BeginPage"), 1);
    EXPECT_EQ(std::count(n.begin(), n.end(), "EndPage"), 1);
    EXPECT_EQ(n.back(), xld::commandName(13));
}

TEST(Poster, TheMarksLeaveTheClipAtThePage) {
    xlt::Record r;
    r->devmode.dm.dmPrintQuality = 600;
    r->devmode.posterMarks = 1;
    r->devmode.layoutKind = 3;
    r->devmode.posterSize = 2;
    r->outForm.width = r->curForm.width = MicronToPSReal(210000);
    r->outForm.height = r->curForm.height = MicronToPSReal(297000);
    r->outForm.right = r->curForm.right = MicronToPSReal(205800);
    r->outForm.top = r->curForm.top = MicronToPSReal(292800);
    // A clip path the printer holds from the replayed page.
    r->clipState = XL_CLIP_PATH;
    r->clipPath = (BYTE*)HEAPALLOC(r->heap, 16);
    r->clipPathSize = 16;
    r->clipPathBatches = 1;
    ASSERT_TRUE(NorishiroOutput(r));
    // Nothing of the page's clip is cached any longer.
    EXPECT_EQ(r->clipState, XL_CLIP_RESET);
    EXPECT_EQ(r->clipPath, nullptr);
    EXPECT_EQ(r->clipPathSize, 0u);
    const std::vector<std::string> n = xlt::opNames(xld::parse(r.bytes(), xld::Mode::Fragment).ops);
    EXPECT_EQ(std::count(n.begin(), n.end(), "SetClipToPage"), 1);
    EXPECT_EQ(std::count(n.begin(), n.end(), "PaintPath"), 12);

    // Without marks asked for, nothing at all.
    xlt::Record off;
    off->clipState = XL_CLIP_PATH;
    ASSERT_TRUE(NorishiroOutput(off));
    EXPECT_EQ(off->clipState, XL_CLIP_PATH);
    EXPECT_TRUE(off.bytes().empty());
}
