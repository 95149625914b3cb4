// Where logical pages land: page records filled by hand and the transforms
// worked out for them on paper. The sheet is 600 x 800 points with the
// imageable area {10, 20, 590, 790} (a bottom margin smaller than the top
// one, so that a wrong quarter turn shows); turned, it is 800 x 600 with
// {10, 10, 780, 590}.
#include "floatobj_values.h"

#include "gdi/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xlt::D;
using xlt::F;

// Builds an area from left, top, right and bottom in points, in that order, converting each value
// through F.
XLAREA area(double l, double t, double r, double b) {
    return {F(l), F(t), F(r), F(b)};
}

const XLAREA kSheetArea = area(10, 20, 590, 790);
const XLAREA kTurnedArea = area(10, 10, 780, 590);
const XLAREA kPortraitPage = kSheetArea;              // 580 x 770
// The landscape page keeps the sheet's margins, with left and top swapped and right and bottom
// swapped.
const XLAREA kLandscapePage = area(20, 10, 790, 590); // 770 x 580

// A plain portrait page on the portrait sheet; the cases change what they
// are about.
PAGEINFO page(SHORT out = 1) {
    // Value-initialising zeroes every field not set below, so layout, nup, fixedZoom, the turning
    // flags, the shifts and the tile and cell indices all start at 0.
    PAGEINFO p{};
    p.logArea = kPortraitPage;
    p.logOrientation = 1;
    p.sheet = {F(600), F(800), kSheetArea};
    p.sheetOrientation = 1;
    // Only out == 2 gives the turned 800 x 600 sheet; any other value keeps the portrait sheet as
    // the turned one.
    p.sheetTurned = out == 2 ? XLSHEET{F(800), F(600), kTurnedArea} : p.sheet;
    p.outOrientation = out;
    p.sideOrientation = out;
    p.scale = 100;
    p.duplex = 1;
    p.centre = 1;
    return p;
}

PAGEINFO landscape(PAGEINFO p) {
    p.logArea = kLandscapePage;
    p.logOrientation = 2;
    return p;
}

// The expected transform: an origin in sheet points, one zoom for both axes, and an angle in
// degrees.
struct Want {
    double x, y, zoom;
    ULONG angle;
};

// ASSERT_TRUE stops this helper when comm_Page_Layout returns false, so no field of the zeroed ctm
// is compared; origins are checked to 0.01 point and zooms to 1e-5.
void expectCtm(const PAGEINFO& p, LONG n, WORD physicalPage, Want w, const std::string& what) {
    XLPAGECTM ctm{};
    ASSERT_TRUE(comm_Page_Layout(&ctm, &p, n, physicalPage)) << what;
    EXPECT_NEAR(D(ctm.originX), w.x, 0.01) << what;
    EXPECT_NEAR(D(ctm.originY), w.y, 0.01) << what;
    EXPECT_NEAR(D(ctm.scaleX), w.zoom, 1e-5) << what;
    EXPECT_NEAR(D(ctm.scaleY), w.zoom, 1e-5) << what;
    EXPECT_EQ(ctm.angle, w.angle) << what;
}

void expectArea(const XLAREA& a, const XLAREA& b, const std::string& what) {
    EXPECT_NEAR(D(a.left), D(b.left), 0.01) << what;
    EXPECT_NEAR(D(a.top), D(b.top), 0.01) << what;
    EXPECT_NEAR(D(a.right), D(b.right), 0.01) << what;
    EXPECT_NEAR(D(a.bottom), D(b.bottom), 0.01) << what;
}

} // namespace

TEST(PageLayout, PlainLandscapeAndTurnedPages) {
    PAGEINFO turned = page();
    turned.turned180 = 1;
    PAGEINFO land = landscape(page());
    PAGEINFO landTurned = land;
    landTurned.landscapeTurned = 1;
    PAGEINFO landOnLandscape = landscape(page(2));
    PAGEINFO landOnLandscapeTurned = landOnLandscape;
    landOnLandscapeTurned.landscapeTurned = 1;
    PAGEINFO portraitTurnedAsLandscape = page();
    portraitTurnedAsLandscape.landscapeTurned = 1; // only landscape pages turn
    PAGEINFO fixed = page();
    fixed.fixedZoom = 1;
    fixed.scale = 150;
    // A percentage of 0 or below never reaches the transform: the page at its size.
    PAGEINFO zero = fixed, negative = fixed;
    zero.scale = 0;
    negative.scale = -1;
    struct {
        const char* what;
        PAGEINFO p;
        Want want;
    } cases[] = {
        {"plain: the imageable top-left at zoom 1", page(), {10, 20, 1, 0}},
        {"turned 180: from the far corner", turned, {590, 780, 1, 180}},
        {"landscape on a portrait side", land, {10, 790, 1, 90}},
        {"landscape turned", landTurned, {590, 20, 1, 270}},
        // The same sheet seen from a landscape side: the same place.
        {"landscape on a landscape side", landOnLandscape, {10, 790, 1, 90}},
        {"landscape turned on a landscape side", landOnLandscapeTurned, {590, 20, 1, 270}},
        {"a portrait page ignores landscape turning", portraitTurnedAsLandscape, {10, 20, 1, 0}},
        {"fixed zoom", fixed, {10, 20, 1.5, 0}},
        {"fixed zoom of 0 per cent", zero, {10, 20, 1, 0}},
        {"fixed zoom below 0 per cent", negative, {10, 20, 1, 0}},
    };
    // Every case lays out logical page 1 on physical page 1.
    for (auto& c : cases)
        expectCtm(c.p, 1, 1, c.want, c.what);
}

TEST(PageLayout, EveryNupCodeOnPortraitAndLandscapeOutput) {
    struct {
        SHORT code, out;
        NUPSTYLE style;
        SHORT cellOrientation;
        ULONG x, y; // the cell of page 2
    } cases[] = {
        {0, 1, {1, 1, 0}, 1, 0, 0},  {0, 2, {1, 1, 0}, 2, 0, 0},  {1, 1, {1, 2, 5}, 2, 0, 0},
        {1, 2, {2, 1, 2}, 1, 0, 0},  {2, 1, {1, 2, 1}, 2, 0, 1},  {2, 2, {2, 1, 0}, 1, 1, 0},
        {3, 1, {2, 2, 0}, 1, 1, 0},  {3, 2, {2, 2, 0}, 2, 1, 0},  {4, 1, {2, 2, 1}, 1, 0, 1},
        {4, 2, {2, 2, 1}, 2, 0, 1},  {5, 1, {2, 2, 2}, 1, 0, 0},  {5, 2, {2, 2, 2}, 2, 0, 0},
        {6, 1, {2, 2, 3}, 1, 1, 1},  {6, 2, {2, 2, 3}, 2, 1, 1},  {7, 1, {2, 4, 5}, 2, 0, 2},
        {7, 2, {4, 2, 3}, 1, 3, 1},  {8, 1, {2, 4, 4}, 2, 1, 3},  {8, 2, {4, 2, 2}, 1, 2, 0},
        {9, 1, {2, 4, 1}, 2, 0, 1},  {9, 2, {4, 2, 7}, 1, 3, 0},  {10, 1, {2, 4, 0}, 2, 1, 0},
        {10, 2, {4, 2, 6}, 1, 2, 1}, {11, 1, {4, 4, 0}, 1, 1, 0}, {11, 2, {4, 4, 0}, 2, 1, 0},
        {12, 1, {4, 4, 1}, 1, 0, 1}, {12, 2, {4, 4, 1}, 2, 0, 1}, {13, 1, {4, 4, 2}, 1, 2, 0},
        {13, 2, {4, 4, 2}, 2, 2, 0}, {14, 1, {4, 4, 3}, 1, 3, 1}, {14, 2, {4, 4, 3}, 2, 3, 1},
        {15, 1, {4, 8, 5}, 2, 0, 6}, {15, 2, {8, 4, 3}, 1, 7, 1}, {16, 1, {4, 8, 4}, 2, 1, 7},
        {16, 2, {8, 4, 2}, 1, 6, 0}, {17, 1, {4, 8, 1}, 2, 0, 1}, {17, 2, {8, 4, 7}, 1, 7, 2},
        {18, 1, {4, 8, 0}, 2, 1, 0}, {18, 2, {8, 4, 6}, 1, 6, 3}, {19, 1, {1, 1, 0}, 1, 0, 0},
    };
    // A square of 800 makes each expected cell exactly 800 / columns wide and 800 / rows high.
    const XLAREA square = area(0, 0, 800, 800);
    for (auto& c : cases) {
        const std::string what = "code " + std::to_string(c.code) + " out " + std::to_string(c.out);
        PAGEINFO p = page(c.out);
        p.nup = c.code;
        p.fixedZoom = 1; // never with more than one cell
        NUPSTYLE s{};
        // GetXlNupStyle also writes to p: with one cell it clears centre and keeps fixedZoom, and
        // with more it sets centre and clears fixedZoom, as the checks below expect.
        GetXlNupStyle(&p, &s);
        EXPECT_EQ(s.columns, c.style.columns) << what;
        EXPECT_EQ(s.rows, c.style.rows) << what;
        EXPECT_EQ(s.order, c.style.order) << what;
        bool single = c.style.columns * c.style.rows == 1;
        EXPECT_EQ(p.centre, single ? 0u : 1u) << what;
        EXPECT_EQ(p.fixedZoom, single ? 1u : 0u) << what;
        EXPECT_EQ(GetXlNupLogOri(&p), c.cellOrientation) << what;
        XLAREA cell{};
        // Index 2 is the second page, the second cell in the order; for code 3 ({2, 2, 0}, row by
        // row) that is column 1, row 0, so the cell is {400, 0, 800, 400}.
        GetXlNupLogPageArea(&p, &s, &square, 2, &cell);
        double w = 800.0 / c.style.columns, h = 800.0 / c.style.rows;
        expectArea(cell, area(c.x * w, c.y * h, (c.x + 1) * w, (c.y + 1) * h), what);
    }
}

TEST(PageLayout, EveryCellOrderOnThreeByTwo) {
    // Column and row of cells 0..5, by order.
    const char* want[8] = {"00 10 20 01 11 21", "00 01 10 11 20 21", "20 10 00 21 11 01",
                           "20 21 10 11 00 01", "01 11 21 00 10 20", "01 00 11 10 21 20",
                           "21 11 01 20 10 00", "21 20 11 10 01 00"};
    for (WORD order = 0; order < 8; ++order) {
        NUPSTYLE s{3, 2, order};
        std::string got;
        for (ULONG k = 0; k < 6; ++k) {
            // 9 is outside a 3 x 2 grid, so a coordinate the call leaves unset shows in the
            // string.
            ULONG x = 9, y = 9;
            NupCellOrder(&s, k, &x, &y);
            if (k) got += ' ';
            got += std::to_string(x) + std::to_string(y);
        }
        EXPECT_EQ(got, want[order]) << "order " << order;
    }
}

TEST(PageLayout, TwoUpStacksTurnedPagesAndCentresThem) {
    // Code 2 on a portrait side gives two cells stacked, each 580 wide and (790 - 20) / 2 = 385
    // high.
    PAGEINFO p = page();
    p.nup = 2;
    // Zoom 385 / 580 fits the turned page's height into half the sheet; the
    // width left over is split on both sides.
    expectCtm(p, 1, 1, {44.4397, 405, 0.663793, 90}, "page 1 on top");
    // The turned page is 770 wide and 580 high, so zoom = min(580 / 770, 385 / 580) = 0.6638; its
    // width 511.1 leaves 68.9, and half of that gives x = 10 + 34.44.
    expectCtm(p, 2, 1, {44.4397, 790, 0.663793, 90}, "page 2 below");
    // The origin at angle 90 is the cell's lower edge: 20 + 385 = 405 for the top cell and 790 for
    // the bottom one; page 3 wraps because a side holds two cells.
    expectCtm(p, 3, 1, {44.4397, 405, 0.663793, 90}, "page 3 starts the next side");
    p.centre = 0;
    // Without centring the leftover width stays on the right and x is the imageable left, 10.
    expectCtm(p, 1, 1, {10, 405, 0.663793, 90}, "without centring");
}

TEST(PageLayout, CustomLayoutsFollowTheirOrderAndTheSideOrientation) {
    struct {
        SHORT cols, rows, order;
        NUPSTYLE style;
    } styles[] = {{3, 2, 0, {3, 2, 0}}, {3, 2, 1, {3, 2, 1}}, {3, 2, 2, {3, 2, 2}},
                  {3, 2, 3, {3, 2, 3}}, {3, 2, 4, {3, 2, 0}}, {3, 2, -1, {3, 2, 0}},
                  {0, -3, 1, {1, 1, 1}}};
    for (auto& c : styles) {
        PAGEINFO p = page();
        p.layout = XL_LAYOUT_CUSTOM;
        p.columns = c.cols;
        p.rows = c.rows;
        p.customOrder = c.order;
        NUPSTYLE s{};
        GetXlNupStyle(&p, &s);
        // Orders 4 and -1 fall back to order 0, while 0 x -3 becomes a single cell that keeps
        // order 1.
        EXPECT_EQ(s.columns, c.style.columns) << c.cols << "x" << c.rows << " o" << c.order;
        EXPECT_EQ(s.rows, c.style.rows) << c.cols << "x" << c.rows << " o" << c.order;
        EXPECT_EQ(s.order, c.style.order) << c.cols << "x" << c.rows << " o" << c.order;
    }

    PAGEINFO p = page();
    p.layout = XL_LAYOUT_CUSTOM;
    p.columns = 3;
    p.rows = 2;
    // Order 1 fills columns first, so page 5 (cell 4) is column 2, row 0: x = 10 + 2 * 193.33 =
    // 396.67, zoom = min(193.33 / 580, 385 / 770) = 1/3, and the height of 256.67 leaves 128.33,
    // so y = 20 + 64.17.
    p.customOrder = 1;
    // Page 5 in column 2, row 0, a cell 193.3 wide: a portrait cell keeps the
    // page upright and centred in its height.
    expectCtm(p, 5, 1, {396.667, 84.1667, 1.0 / 3, 0}, "portrait side");
    // A landscape side turns the cells: the page is turned into a cell
    // 193.3 wide and centred in its height.
    p.sideOrientation = 2;
    // The turned page's 770 height must fit the 193.33 width, so zoom = 193.33 / 770 = 0.2511; its
    // 145.6 leaves 239.4 of the 385, so y = 20 + 119.7, and angle 270 puts x at the cell's right
    // edge, 590.
    expectCtm(p, 5, 1, {590, 139.686, 0.251082, 270}, "landscape side");
    PAGEINFO l = landscape(p);
    l.sideOrientation = 1;
    // Turned 90, the 770 x 580 page stands 580 x 770, so the zoom is again 1/3, and the origin is
    // the lower edge of the centred page: 84.17 + 256.67 = 340.83.
    expectCtm(l, 5, 1, {396.667, 340.833, 1.0 / 3, 90}, "landscape page, portrait side");
    // Zero columns and rows make one cell.
    PAGEINFO zero = page();
    zero.layout = XL_LAYOUT_CUSTOM;
    // With no columns or rows, even page 7 lands at the imageable top-left at zoom 1.
    expectCtm(zero, 7, 1, {10, 20, 1, 0}, "no columns or rows");
}

TEST(PageLayout, RepeatCellsGoRowByRowAndIgnoreTheFixedZoom) {
    PAGEINFO p = page();
    p.layout = XL_LAYOUT_REPEAT;
    // A count of 3 makes a 3 x 3 grid of cells 193.33 x 256.67, so zoom = min(193.33 / 580, 256.67
    // / 770) = 1/3 whatever the fixed zoom of 50 per cent.
    p.repeatCount = 3;
    p.fixedZoom = 1;
    p.scale = 50;
    struct {
        SHORT cell;
        double x, y;
    } cases[] = {{0, 10, 20},           {1, 203.333, 20},      {2, 396.667, 20},
                 {4, 203.333, 276.667}, {8, 396.667, 533.333}, {10, 203.333, 20}};
    for (auto& c : cases) {
        p.cellIndex = c.cell;
        // Cell 4 is column 1, row 1 (203.33, 276.67), cell 8 is column 2, row 2, and cell 10 lands
        // where cell 1 does, past the nine cells.
        expectCtm(p, 1, 1, {c.x, c.y, 1.0 / 3, 0}, "cell " + std::to_string(c.cell));
    }
    p.repeatCount = 0;
    p.cellIndex = 5;
    expectCtm(p, 1, 1, {10, 20, 1, 0}, "no repeat count: one cell");
}

TEST(PageLayout, PosterTilesAndTheWholeSheetForTheMarks) {
    PAGEINFO p = page();
    p.layout = XL_LAYOUT_POSTER;
    // A poster size of 2 gives 2 x 2 tiles, each showing a quarter of the page at zoom 2.
    p.posterSize = 2;
    struct {
        SHORT tile;
        Want want;
    } upright[] = {{0, {10, 20, 2, 0}},
                   {1, {-570, 20, 2, 0}},
                   {2, {10, -750, 2, 0}},
                   {3, {-570, -750, 2, 0}},
                   {7, {-570, -750, 2, 0}},
                   // The marks: the sheet itself at zoom 1.
                   {-1, {10, 20, 1, 0}}};
    // Tile 1 moves the page left by one imageable width, 10 - 580 = -570; tile 2 moves it up by
    // one height, 20 - 770 = -750; tile 7 lands where tile 3 does.
    for (auto& c : upright) {
        // The tile and cell indices are set together, so the cases do not depend on which one the
        // layout reads.
        p.tileIndex = p.cellIndex = c.tile;
        expectCtm(p, 1, 1, c.want, "upright tile " + std::to_string(c.tile));
    }

    PAGEINFO l = landscape(p);
    struct {
        SHORT tile;
        ULONG turned;
        Want want;
    } turned[] = {{0, 0, {10, 790, 2, 90}},     {1, 0, {10, 1560, 2, 90}},
                  {2, 0, {-570, 790, 2, 90}},   {3, 0, {-570, 1560, 2, 90}},
                  {0, 1, {1170, -750, 2, 270}}, {3, 1, {590, 20, 2, 270}},
                  {-1, 0, {10, 790, 1, 90}},    {-1, 1, {590, 20, 1, 270}}};
    // Unturned, tile 1 steps y down one page width, 790 + 770 = 1560, and tile 2 steps x by -580;
    // turned 270, tile 3 sits at the sheet's top-right, 590, 20.
    for (auto& c : turned) {
        l.tileIndex = l.cellIndex = c.tile;
        l.landscapeTurned = c.turned;
        expectCtm(l, 1, 1, c.want,
                  "landscape tile " + std::to_string(c.tile) + " turned " +
                      std::to_string(c.turned));
    }

    FLOATOBJ x, y;
    l.tileIndex = 1;
    l.landscapeTurned = 0;
    // For tile 1 of the unturned landscape poster at angle 90, GetPosterOrigin is expected to give
    // 0, 0; for the marks, index -1, an x of 0.
    GetPosterOrigin(&l, 90, &x, &y);
    EXPECT_NEAR(D(x), 0, 0.01);
    EXPECT_NEAR(D(y), 0, 0.01);
    l.tileIndex = -1;
    GetPosterOrigin(&l, 90, &x, &y);
    EXPECT_NEAR(D(x), 0, 0.01);

    // A fixed zoom holds for the tiles, never for the marks.
    p.fixedZoom = 1;
    p.scale = 300;
    p.tileIndex = 1;
    // At zoom 3, tile 1 still starts one imageable width to the left, at -570.
    expectCtm(p, 1, 1, {-570, 20, 3, 0}, "fixed zoom tile");
    p.tileIndex = -1;
    expectCtm(p, 1, 1, {10, 20, 1, 0}, "fixed zoom marks");
    p.fixedZoom = 0;

    p.posterSize = 0;
    p.tileIndex = 3;
    // A poster size of 0 means one tile, so tile 3 is the plain page.
    expectCtm(p, 1, 1, {10, 20, 1, 0}, "no poster size: one tile");
}

TEST(PageLayout, BookletHalvesWithBindingAndCreep) {
    // The booklet uses the turned sheet (out 2), so its two halves are the cells of the two-up
    // case: zoom 0.6638 and y origins 405 and 790.
    PAGEINFO p = page(2);
    p.layout = XL_LAYOUT_BOOKLET;
    p.fixedZoom = 1;
    p.scale = 50;
    PAGEINFO right = p;
    right.rightBinding = 1;
    PAGEINFO outside = p;
    outside.creepOn = 1;
    // An outside creep of 10 moves each half outward by 10: 405 becomes 395 and 790 becomes 800.
    outside.creep = F(10);
    PAGEINFO inside = outside;
    // An inside creep narrows each cell by 10: zoom = 375 / 580 = 0.6466, and 770 * 0.6466 = 497.8
    // leaves 82.2, so x = 10 + 41.1 = 51.08.
    inside.creepInside = 1;
    PAGEINFO tooWide = inside;
    // A creep of 400 is more than the 385 cell, so the plain halves are expected.
    tooWide.creep = F(400);
    struct {
        const char* what;
        PAGEINFO p;
        LONG n;
        Want want;
    } cases[] = {
        // The halves as seen from the sheet's landscape side, where the
        // pages read upright: turned 90, from the cell's far corner.
        {"odd pages on the right half", p, 1, {44.4397, 405, 0.663793, 90}},
        {"even pages on the left half", p, 2, {44.4397, 790, 0.663793, 90}},
        {"right binding: odd pages on the left", right, 1, {44.4397, 790, 0.663793, 90}},
        {"right binding: even pages on the right", right, 2, {44.4397, 405, 0.663793, 90}},
        {"creep outside moves the right half out", outside, 1, {44.4397, 395, 0.663793, 90}},
        {"creep outside moves the left half out", outside, 2, {44.4397, 800, 0.663793, 90}},
        {"creep inside narrows the cells", inside, 1, {51.0776, 395, 0.646552, 90}},
        {"a creep wider than the cell is left out", tooWide, 1, {44.4397, 405, 0.663793, 90}},
    };
    for (auto& c : cases)
        expectCtm(c.p, c.n, 1, c.want, c.what);

    NUPSTYLE s{};
    PAGEINFO portrait = page();
    portrait.layout = XL_LAYOUT_BOOKLET;
    // A portrait booklet gives two rows with order 5, and right binding switches it to order 1.
    GetXlBookletStyle(&portrait, &s);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.order, 5);
    portrait.rightBinding = 1;
    GetXlBookletStyle(&portrait, &s);
    EXPECT_EQ(s.order, 1);
}

TEST(PageLayout, MarginSidesOnFrontAndBack) {
    // The expected codes for inputs 0 to 7; 5 and 6 both give 3, and 7 gives 0.
    EXPECT_EQ(std::vector<WORD>({GetPhysicalMarginSide(0), GetPhysicalMarginSide(1),
                                 GetPhysicalMarginSide(2), GetPhysicalMarginSide(3),
                                 GetPhysicalMarginSide(4), GetPhysicalMarginSide(5),
                                 GetPhysicalMarginSide(6), GetPhysicalMarginSide(7)}),
              std::vector<WORD>({0, 1, 2, 1, 4, 3, 3, 0}));
    // Front shift 30, back shift 40.
    struct {
        WORD side;
        SHORT out, duplex;
        WORD page;
        XLAREA moved, kept; // without and with keep width
    } cases[] = {
        {1, 1, 1, 1, area(30, 20, 610, 790), area(30, 20, 590, 790)},
        {2, 1, 1, 1, area(-10, 20, 570, 790), area(10, 20, 570, 790)},
        {3, 1, 1, 1, area(10, 30, 590, 800), area(10, 30, 590, 790)},
        {4, 1, 1, 1, area(10, 0, 590, 770), area(10, 20, 590, 770)},
        {1, 1, 2, 1, area(30, 20, 610, 790), area(30, 20, 590, 790)},
        {1, 1, 2, 2, area(-20, 20, 560, 790), area(10, 20, 560, 790)},
        {3, 1, 2, 2, area(10, 40, 590, 810), area(10, 40, 590, 790)},
        {1, 1, 3, 2, area(40, 20, 620, 790), area(40, 20, 590, 790)},
        {3, 1, 3, 2, area(10, -10, 590, 760), area(10, 20, 590, 760)},
        {1, 2, 1, 1, area(10, 30, 780, 610), area(10, 30, 780, 590)},
        {2, 2, 1, 1, area(10, -10, 780, 570), area(10, 10, 780, 570)},
        {3, 2, 1, 1, area(0, 10, 770, 590), area(10, 10, 770, 590)},
        {4, 2, 1, 1, area(30, 10, 800, 590), area(30, 10, 780, 590)},
        {0, 1, 1, 1, kSheetArea, kSheetArea},
    };
    // The shift sets the named margin to the shift: side 1 on the front raises the left margin
    // from 10 to 30; moved slides all 580 points to 610, while kept leaves the right edge at 590.
    for (auto& c : cases) {
        for (ULONG keep : {0u, 1u}) {
            PAGEINFO p = page(c.out);
            p.marginSide = c.side;
            p.frontShift = F(30);
            p.backShift = F(40);
            p.duplex = c.duplex;
            p.keepWidth = keep;
            XLAREA a{};
            // On a back page, duplex 2 mirrors left and right (the left shift of 40 becomes a
            // right margin of 40), and duplex 3 mirrors top and bottom; on the turned sheet, side
            // 1 shifts the top edge.
            GetXlNupPhyPageArea(&p, c.page, &a);
            expectArea(a, keep ? c.kept : c.moved,
                       "side " + std::to_string(c.side) + " out " + std::to_string(c.out) +
                           " duplex " + std::to_string(c.duplex) + " page " +
                           std::to_string(c.page) + " keep " + std::to_string(keep));
        }
    }
    // A margin already wider than the shift stays.
    PAGEINFO narrow = page();
    narrow.marginSide = 1;
    narrow.frontShift = F(5);
    XLAREA a{};
    // A shift of 5 is below the left margin of 10, so the area is unchanged.
    GetXlNupPhyPageArea(&narrow, 1, &a);
    expectArea(a, kSheetArea, "shift inside the margin");

    // The fixed zoom turns keep width off: the page moves whole.
    PAGEINFO p = page();
    p.marginSide = 1;
    p.frontShift = F(30);
    p.keepWidth = 1;
    // Keep width leaves the area 560 wide (30 to 590), so the page is scaled to 560 / 580 and kept
    // at the top-left.
    expectCtm(p, 1, 1, {30, 20, 560.0 / 580, 0}, "keep width narrows the page");
    p.fixedZoom = 1;
    p.scale = 50;
    // Under a fixed zoom the page keeps its 50 per cent and only its origin moves to the shifted
    // left, 30.
    expectCtm(p, 1, 1, {30, 20, 0.5, 0}, "fixed zoom moves it");
}

TEST(PageLayout, EmptyAreasGiveZoomOne) {
    PAGEINFO flat = page();
    // A page of zero width, a turned sheet of zero height and a sheet with left past right each
    // give zoom 1.
    flat.logArea = area(10, 20, 10, 790);
    PAGEINFO noSheet = page();
    noSheet.sheetTurned.area = area(10, 20, 590, 20);
    PAGEINFO inverted = page();
    inverted.sheetTurned.area = area(590, 20, 10, 790);
    for (const PAGEINFO& p : {flat, noSheet, inverted}) {
        XLPAGECTM ctm{};
        ASSERT_TRUE(comm_Page_Layout(&ctm, &p, 1, 1));
        EXPECT_EQ(D(ctm.scaleX), 1.0);
        EXPECT_EQ(D(ctm.scaleY), 1.0);
    }
    // A null transform pointer makes comm_Page_Layout return false.
    EXPECT_FALSE(comm_Page_Layout(nullptr, &flat, 1, 1));
}
