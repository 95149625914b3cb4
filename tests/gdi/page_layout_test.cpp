// The page record of a device from its forms and DEVMODE, and the page
// transform as it goes into the stream.
#include "../common/ddd_fixture.h"
#include "floatobj_values.h"
#include "printer_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/layout.h"
#include "gdi/xl_tags.h"

#include "win/devmode.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xlt::D;
using xlt::F;

using xlt::Record;

// Seventy-two points to the inch over 25.4 millimetres to the inch gives about 2.8346 points per
// millimetre, so a 4.2 mm margin is about 11.91 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// {left, top, right, bottom} in millimetres, top-left origin.
void expectMm(const XLAREA& a, std::vector<double> mm, const std::string& what) {
    // Each edge is compared in points within 0.02, so millimetre figures rounded to one decimal in
    // the tables still match.
    EXPECT_NEAR(D(a.left), mm[0] * kPointsPerMm, 0.02) << what;
    EXPECT_NEAR(D(a.top), mm[1] * kPointsPerMm, 0.02) << what;
    EXPECT_NEAR(D(a.right), mm[2] * kPointsPerMm, 0.02) << what;
    EXPECT_NEAR(D(a.bottom), mm[3] * kPointsPerMm, 0.02) << what;
}
// Checks the sheet's width and height first, then its printable area with the same tolerance.
void expectSheetMm(const XLSHEET& s, double w, double h, std::vector<double> mm,
                   const std::string& what) {
    EXPECT_NEAR(D(s.width), w * kPointsPerMm, 0.02) << what;
    EXPECT_NEAR(D(s.height), h * kPointsPerMm, 0.02) << what;
    expectMm(s.area, mm, what);
}

// A record on the default model with the printer's forms database, its
// forms taken from the DEVMODE as `change` leaves it.
struct Device {
    qt::PrinterFixture fx;
    xlt::ModelFiles files;
    Record r;
    HANDLE printer = nullptr;
    // Defaults are A4 portrait, 600 dpi, duplex 1 and scale 100; `change` runs after them so each
    // case overrides only what it names.
    explicit Device(void (*change)(VrmDevmode&)) {
        printer = fx.open();
        EXPECT_NE(printer, nullptr);
        r->printer = printer;
        r->dddMain = &files.main;
        r->dddLinked = &files.linked;
        VrmDevmode& dm = r->devmode;
        dm.dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
        dm.dm.dmPaperSize = 9; // A4
        dm.dm.dmOrientation = 1;
        dm.dm.dmPrintQuality = 600;
        dm.dm.dmDuplex = 1;
        dm.outputPaper = 267; // the document's own
        dm.scalePercent = 100;
        change(dm);
        // A nonzero side orientation wins over the DEVMODE's; both this and the forms are in place
        // before SetFormMetrics runs on the record.
        r->sheetOrientation = dm.sideOrientation ? dm.sideOrientation : dm.dm.dmOrientation;
        EXPECT_TRUE(SetFormMetrics(r));
    }
    ~Device() {
        // The paper is freed through a local copy, since ddd_Free takes the pointer's address, and
        // only when one was set.
        if (r->outForm.paper) {
            void* p = r->outForm.paper;
            ddd_Free(&p, DDD_CAT_PAPER);
        }
        // The printer is closed only if the fixture opened one.
        if (printer) ClosePrinter(printer);
    }
};

} // namespace

// A4 is 210 x 297 mm with 4.2 mm on every side, so its area ends at 210 - 4.2 = 205.8 and 297 -
// 4.2 = 292.8.
TEST(PageInfo, TheFormsOfTheDefaultModel) {
    struct {
        const char* what;
        void (*change)(VrmDevmode&);
        std::vector<double> page;
        double sheetW, sheetH;
        std::vector<double> sheet;
        SHORT orientation, out;
        double turnedW, turnedH;
        std::vector<double> turned;
    } cases[] = {
        {"A4 portrait",
         [](VrmDevmode&) {},
         {4.2, 4.2, 205.8, 292.8},
         210,
         297,
         {4.2, 4.2, 205.8, 292.8},
         1,
         1,
         210,
         297,
         {4.2, 4.2, 205.8, 292.8}},
        // The application's page turns; the sheet stays portrait, and the
        // landscape side sees it turned a quarter.
        {"A4 landscape",
         [](VrmDevmode& dm) { dm.dm.dmOrientation = 2; },
         {4.2, 4.2, 292.8, 205.8},
         210,
         297,
         {4.2, 4.2, 205.8, 292.8},
         2,
         2,
         297,
         210,
         {4.2, 4.2, 292.8, 205.8}},
        {"a custom size",
         [](VrmDevmode& dm) {
             // DEVMODE paper sizes are in tenths of a millimetre: 2000 and 2500 give a 200 x 250
             // mm page, whose area ends at 195.8 and 245.8.
             dm.dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
             dm.dm.dmPaperWidth = 2000;
             dm.dm.dmPaperLength = 2500;
         },
         {4.2, 4.2, 195.8, 245.8},
         200,
         250,
         {4.2, 4.2, 195.8, 245.8},
         1,
         1,
         200,
         250,
         {4.2, 4.2, 195.8, 245.8}},
        {"A4 printed on A5",
         [](VrmDevmode& dm) { dm.outputPaper = 11; },
         {4.2, 4.2, 205.8, 292.8},
         148,
         210,
         {4.2, 4.2, 143.8, 205.8},
         1,
         1,
         148,
         210,
         {4.2, 4.2, 143.8, 205.8}},
    };
    // A fresh device for each case keeps one case's forms from leaking into the next.
    for (auto& c : cases) {
        Device dev(c.change);
        PAGEINFO info{};
        ASSERT_TRUE(InitPageInfo(dev.r, &info, 1, 0)) << c.what;
        expectMm(info.logArea, c.page, c.what);
        EXPECT_EQ(info.logOrientation, c.orientation) << c.what;
        expectSheetMm(info.sheet, c.sheetW, c.sheetH, c.sheet, c.what);
        // In every case here the sheet itself stays portrait; only the turned sheet and the output
        // orientation follow the page.
        EXPECT_EQ(info.sheetOrientation, 1) << c.what;
        EXPECT_EQ(info.outOrientation, c.out) << c.what;
        expectSheetMm(info.sheetTurned, c.turnedW, c.turnedH, c.turned, c.what);
        // A4 on A4 lands where the application drew it.
        if (c.page == c.sheet) {
            XLPAGECTM ctm{};
            // The page then lands at its own 4.2 mm margin with scale 1 and no rotation.
            ASSERT_TRUE(comm_Page_Layout(&ctm, &info, 1, 1));
            EXPECT_NEAR(D(ctm.originX), 4.2 * kPointsPerMm, 0.02) << c.what;
            EXPECT_NEAR(D(ctm.originY), 4.2 * kPointsPerMm, 0.02) << c.what;
            EXPECT_NEAR(D(ctm.scaleX), 1, 1e-4) << c.what;
            EXPECT_EQ(ctm.angle, 0u) << c.what;
        }
    }
}

TEST(PageInfo, SettingsOfTheDevmode) {
    Device dev([](VrmDevmode& dm) {
        dm.scalePercent = 80;
        dm.fixedZoom = 1;
        dm.landscapeTurned = 1;
        dm.pageTurned180 = 1;
        dm.dm.dmDuplex = 2;
        dm.marginShiftSide = 5;
        // Tenths of a millimetre: 100 and 50 come back as 10 mm and 5 mm shifts, and a creep of 20
        // as 2 mm.
        dm.frontMarginShift = 100;
        dm.backMarginShift = 50;
        dm.keepWidth = 1;
        dm.layoutKind = 1;
        dm.layoutColumns = 3;
        dm.layoutRows = 2;
        dm.layoutOrder = 2;
        dm.layoutOrientation = 2;
        dm.repeatCount = 4;
        dm.posterSize = 3;
        dm.creepOn = 1;
        dm.creepInside = 1;
        dm.creep = 20;
        dm.rightBinding = 1;
        dm.sideOrientation = 1;
    });
    PAGEINFO p{};
    // The last argument comes back as both the cell index and the tile index, 5 here.
    ASSERT_TRUE(InitPageInfo(dev.r, &p, 2, 5));
    EXPECT_EQ(p.scale, 80);
    EXPECT_EQ(p.fixedZoom, 1u);
    EXPECT_EQ(p.landscapeTurned, 1u);
    EXPECT_EQ(p.turned180, 1u);
    EXPECT_EQ(p.duplex, 2);
    // A margin shift side of 5 in the DEVMODE comes back as 3.
    EXPECT_EQ(p.marginSide, 3);
    EXPECT_NEAR(D(p.frontShift), 10 * kPointsPerMm, 1e-3);
    EXPECT_NEAR(D(p.backShift), 5 * kPointsPerMm, 1e-3);
    EXPECT_EQ(p.keepWidth, 1u);
    EXPECT_EQ(p.layout, XL_LAYOUT_CUSTOM);
    EXPECT_EQ(p.columns, 3);
    EXPECT_EQ(p.rows, 2);
    EXPECT_EQ(p.customOrder, 2);
    EXPECT_EQ(p.outOrientation, 2); // the custom layout's own
    EXPECT_EQ(p.sideOrientation, 1);
    EXPECT_EQ(p.repeatCount, 4);
    EXPECT_EQ(p.posterSize, 3);
    EXPECT_EQ(p.cellIndex, 5);
    EXPECT_EQ(p.tileIndex, 5);
    // Centring is expected on though the DEVMODE set nothing for it.
    EXPECT_EQ(p.centre, 1u);
    EXPECT_EQ(p.creepOn, 1u);
    EXPECT_EQ(p.creepInside, 1u);
    EXPECT_NEAR(D(p.creep), 2 * kPointsPerMm, 1e-3);
    EXPECT_EQ(p.rightBinding, 1u);
    // The custom layout's landscape side sees the sheet turned.
    EXPECT_NEAR(D(p.sheetTurned.width), 297 * kPointsPerMm, 0.02);

    // N-up drops the fixed zoom; no margin side, no shifts; no creep, no
    // width; booklets print on a landscape side; right binding is 1 only.
    dev.r->devmode.nupCode = 2;
    // The same record and PAGEINFO are reused without SetFormMetrics again, so each expectation
    // below shows a field InitPageInfo rewrites from the changed DEVMODE.
    dev.r->devmode.marginShiftSide = 7;
    dev.r->devmode.creepOn = 0;
    dev.r->devmode.layoutKind = 4;
    dev.r->devmode.rightBinding = 2;
    ASSERT_TRUE(InitPageInfo(dev.r, &p, 1, -1));
    EXPECT_EQ(p.fixedZoom, 0u);
    EXPECT_EQ(p.marginSide, 0);
    EXPECT_EQ(D(p.frontShift), 0.0);
    EXPECT_EQ(D(p.creep), 0.0);
    EXPECT_EQ(p.outOrientation, 2);
    EXPECT_EQ(p.rightBinding, 0u);
    // A last argument of -1 passes through as the tile index.
    EXPECT_EQ(p.tileIndex, -1);
    // Without a PAGEINFO to fill the call fails.
    EXPECT_FALSE(InitPageInfo(dev.r, nullptr, 1, 0));
}

TEST(PageInfo, KeptTransformsWriteNothing) {
    Device dev([](VrmDevmode& dm) { dm.layoutKind = 2; });
    // The stream's size is taken before any call so the end can prove that storing transforms adds
    // no bytes.
    const size_t before = dev.r.bytes().size();
    XLPAGECTM given{F(1), F(2), F(3), F(4), 90};
    // A given transform is stored as it stands: the fourth value, 4, becomes scaleY, and the angle
    // 90 is kept.
    ASSERT_TRUE(MemoryCurPageCTM(dev.r, &given, nullptr));
    EXPECT_EQ(D(dev.r->curPageCtm.scaleY), 4.0);
    EXPECT_EQ(dev.r->curPageCtm.angle, 90u);
    // Without a record: the repeat's cell 0 from the device's own record.
    dev.r->devmode.repeatCount = 2;
    dev.r->logicalPage = 1;
    ASSERT_TRUE(MemoryCurPageCTM(dev.r, nullptr, nullptr));
    EXPECT_NEAR(D(dev.r->curPageCtm.originX), 4.2 * kPointsPerMm, 0.02);
    EXPECT_NEAR(D(dev.r->curPageCtm.scaleX), 0.5, 1e-3);
    EXPECT_EQ(dev.r->curPageCtm.angle, 0u);
    PAGEINFO info{};
    // Cell 3 moves the origin by half the printable width 201.6 mm (205.8 - 4.2) and half the
    // height 288.6 mm: to 105.0 mm across and 148.5 mm down.
    ASSERT_TRUE(InitPageInfo(dev.r, &info, 1, 3));
    ASSERT_TRUE(MemoryCurPageCTM(dev.r, nullptr, &info));
    EXPECT_NEAR(D(dev.r->curPageCtm.originX), (4.2 + 201.6 / 2) * kPointsPerMm, 0.02);
    EXPECT_NEAR(D(dev.r->curPageCtm.originY), (4.2 + 288.6 / 2) * kPointsPerMm, 0.02);
    // None of the three stores wrote to the stream.
    EXPECT_EQ(dev.r.bytes().size(), before);
}

namespace {

// A page record whose transform is worked out below: a 1 x 1 page of the
// sheet's own size at `left`, `top`, or a poster tile.
PAGEINFO sheetAt(double left, double top) {
    // Sizes are in points: a 500 x 700 page on a 600 x 800 sheet whose area is the page's own, so
    // only its offset moves the origin.
    PAGEINFO p{};
    XLAREA a{F(left), F(top), F(left + 500), F(top + 700)};
    p.logArea = a;
    p.logOrientation = 1;
    p.sheet = {F(600), F(800), a};
    p.sheetTurned = p.sheet;
    p.outOrientation = 1;
    p.scale = 100;
    p.duplex = 1;
    // Centring, portrait, scale 100 and simplex are set so only the offset and, for posters, the
    // tiling vary.
    p.centre = 1;
    return p;
}

struct Origin {
    double x, y;
};

} // namespace

// Each case runs on a fresh record whose print quality sets the dpi the origin is converted at.
TEST(PageLayoutSub, WritesTheTransformAndSplitsFarOrigins) {
    PAGEINFO poster = sheetAt(10, 20);
    poster.layout = XL_LAYOUT_POSTER;
    poster.posterSize = 4;
    poster.tileIndex = 15;
    struct {
        const char* what;
        PAGEINFO p;
        SHORT dpi;
        std::vector<Origin> origins;
        double scale;
    } cases[] = {
        // 10 pt and 20 pt at 600 dpi: 83.3 and 166.7 pixels, rounded.
        {"near", sheetAt(10, 20), 600, {{83, 167}}, 1},
        // 4000 pt is 33333 pixels: one operator cannot carry it.
        {"far right", sheetAt(4000, 20), 600, {{32767, 167}, {566, 0}}, 1},
        // Tile 15 of 4 x 4 starts 3 tiles up and left: (-1490, -2080) pt at
        // 1200 dpi; the half pixel rounds toward zero below it.
        {"far up and left", poster, 1200, {{-24832, -32768}, {0, -1898}}, 4},
    };
    for (auto& c : cases) {
        Record r;
        r->devmode.dm.dmPrintQuality = c.dpi;
        XLPAGECTM out{};
        ASSERT_TRUE(PageLayoutSub(&out, r, &c.p, 1)) << c.what;
        // The transform written out is also kept as the record's current page transform.
        EXPECT_EQ(D(r->curPageCtm.scaleX), D(out.scaleX)) << c.what;
        EXPECT_EQ(D(out.scaleX), c.scale) << c.what;
        xld::Dump d = xld::parse(r.bytes(), xld::Mode::Fragment);
        ASSERT_TRUE(d.ok()) << c.what;
        std::vector<std::string> names;
        std::vector<Origin> origins;
        for (const xld::Op& op : d.ops) {
            names.push_back(op.name());
            // Every SetPageOrigin's two values are collected in order so a split origin can be
            // checked piece by piece.
            if (op.tag == XLO_SetPageOrigin)
                origins.push_back(
                    {op.find(XLA_PageOrigin)->value.at(0), op.find(XLA_PageOrigin)->value.at(1)});
            if (op.tag == XLO_SetPageScale) {
                EXPECT_EQ(op.find(XLA_PageScale)->value.at(0), c.scale) << c.what;
                EXPECT_EQ(op.find(XLA_PageScale)->value.at(1), c.scale) << c.what;
            }
            if (op.tag == XLO_SetPageRotation) {
                EXPECT_EQ(op.find(XLA_PageAngle)->value.at(0), 0) << c.what;
            }
        }
        // The whole fragment must be exactly SetPageDefaultCTM, one SetPageOrigin per piece, then
        // scale and rotation, with nothing else.
        std::vector<std::string> want = {"SetPageDefaultCTM"};
        want.insert(want.end(), c.origins.size(), "SetPageOrigin");
        want.push_back("SetPageScale");
        want.push_back("SetPageRotation");
        EXPECT_EQ(names, want) << c.what;
        ASSERT_EQ(origins.size(), c.origins.size()) << c.what;
        for (size_t i = 0; i < origins.size(); ++i) {
            EXPECT_EQ(origins[i].x, c.origins[i].x) << c.what << " " << i;
            EXPECT_EQ(origins[i].y, c.origins[i].y) << c.what << " " << i;
        }
    }

    // A failed output fails the page start.
    Record r;
    // With the failed flag set, PageLayoutSub fails even with no output transform given, and
    // PageLayout fails too.
    r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    PAGEINFO p = sheetAt(10, 20);
    EXPECT_FALSE(PageLayoutSub(nullptr, r, &p, 1));
    EXPECT_FALSE(PageLayout(r, 0));
}
