// Engine paths as a driver enumerates them, batch by batch, and the outlines
// of clip objects handed out as paths.
#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts whole pixels to 28.4 fixed point, which has 16 units per pixel; for example px(4) = 64.
constexpr FIX px(int v) {
    return v * 16;
}

// Records one PATHOBJ_bEnum result: its flags, a copy of its points, and whether more batches
// follow.
struct Batch {
    FLONG flags;
    std::vector<POINTFIX> pts;
    BOOL more;
};

bool operator==(const POINTFIX& a, const POINTFIX& b) {
    return a.x == b.x && a.y == b.y;
}

// Restarts the path, then collects batches until PATHOBJ_bEnum returns FALSE, keeping that last
// batch too. The guard stops after 1000 batches so a path that never reports its end cannot loop
// forever.
std::vector<Batch> enumerate(PATHOBJ* po) {
    std::vector<Batch> out;
    PATHOBJ_vEnumStart(po);
    for (int guard = 0; guard < 1000; ++guard) {
        PATHDATA pd;
        BOOL more = PATHOBJ_bEnum(po, &pd);
        out.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count), more});
        if (!more) break;
    }
    return out;
}

// Renders the batches as text so a mismatch prints both sequences in full. The flags are printed
// as numbers.
std::string show(const std::vector<Batch>& bs) {
    std::ostringstream s;
    for (const Batch& b : bs) {
        s << "[" << b.flags << (b.more ? " more:" : " last:");
        for (const POINTFIX& p : b.pts)
            s << " " << p.x << "," << p.y;
        s << "]";
    }
    return s.str();
}

constexpr FLONG B = PD_BEGINSUBPATH, E = PD_ENDSUBPATH, C = PD_CLOSEFIGURE, Z = PD_BEZIERS;

// Takes the live path and clip counts when the fixture is built and checks them again in TearDown.
// Every path and clip a test makes, including paths from CLIPOBJ_ppoGetPath, must therefore be
// deleted.
struct Leaks : ::testing::Test {
    long paths = Standin_EngLivePaths(), clips = Standin_EngLiveClips();
    void TearDown() override {
        EXPECT_EQ(Standin_EngLivePaths(), paths);
        EXPECT_EQ(Standin_EngLiveClips(), clips);
    }
};
using EnginePath = Leaks;
using EngineClip = Leaks;

} // namespace

TEST_F(EnginePath, BatchesTellSubpathsLinesAndCurvesExactly) {
    const POINTFIX c1[3] = {{px(2), px(0)}, {px(3), px(1)}, {px(3), px(2)}};
    const POINTFIX c2[3] = {{px(3), px(3)}, {px(2), px(4)}, {px(1), px(4)}};
    // line takes whole pixels, but the MoveTo calls take FIX values directly; 0 is the same in
    // both.
    auto line = [](PATHOBJ* p, int x, int y) { Standin_PathLineTo(p, px(x), px(y)); };
    auto square = [&](PATHOBJ* p) {
        Standin_PathMoveTo(p, 0, 0);
        line(p, 4, 0);
        line(p, 4, 4);
        line(p, 0, 4);
        Standin_PathCloseFigure(p);
    };
    auto twoCurves = [&](PATHOBJ* p) {
        Standin_PathMoveTo(p, px(1), 0);
        Standin_PathBezierTo(p, c1);
        Standin_PathBezierTo(p, c2);
    };
    // batch is the batch size in points, fl the expected po->fl and curves the expected cCurves.
    // cCurves counts lines and curves, but not a close. For example, the square has three lines,
    // so it counts 3.
    struct Case {
        const char* name;
        ULONG batch;
        std::function<void(PATHOBJ*)> build;
        FLONG fl;
        ULONG curves;
        std::vector<Batch> want;
    } cases[] = {
        {"empty", 256, [](PATHOBJ*) {}, 0, 0, {{0, {}, FALSE}}},
        {"moved-to point",
         256,
         [](PATHOBJ* p) { Standin_PathMoveTo(p, px(5), px(6)); },
         0,
         0,
         {{B | E, {{px(5), px(6)}}, FALSE}}},
        {"open polyline",
         256,
         [&](PATHOBJ* p) {
             Standin_PathMoveTo(p, 0, 0);
             line(p, 4, 0);
             line(p, 4, 4);
         },
         0,
         2,
         {{B | E, {{0, 0}, {px(4), 0}, {px(4), px(4)}}, FALSE}}},
        // The start point and one line make the first batch even at size 1.
        {"closed polyline, batch 1",
         1,
         square,
         0,
         3,
         {{B, {{0, 0}, {px(4), 0}}, TRUE},
          {0, {{px(4), px(4)}}, TRUE},
          {E | C, {{0, px(4)}}, FALSE}}},
        {"closed polyline, batch 3",
         3,
         square,
         0,
         3,
         {{B, {{0, 0}, {px(4), 0}, {px(4), px(4)}}, TRUE}, {E | C, {{0, px(4)}}, FALSE}}},
        {"two curves",
         256,
         twoCurves,
         PO_BEZIERS,
         2,
         {{B | E | Z, {{px(1), 0}, c1[0], c1[1], c1[2], c2[0], c2[1], c2[2]}, FALSE}}},
        // A curve batch always holds whole curves, at least one.
        {"two curves, batch 2",
         2,
         twoCurves,
         PO_BEZIERS,
         2,
         {{B | Z, {{px(1), 0}, c1[0], c1[1], c1[2]}, TRUE}, {E | Z, {c2[0], c2[1], c2[2]}, FALSE}}},
        {"two curves, batch 6",
         6,
         twoCurves,
         PO_BEZIERS,
         2,
         {{B | Z, {{px(1), 0}, c1[0], c1[1], c1[2]}, TRUE}, {E | Z, {c2[0], c2[1], c2[2]}, FALSE}}},
        // Lines and curves never share a batch.
        {"lines then a curve then a line, closed",
         256,
         [&](PATHOBJ* p) {
             // Here cCurves is 4: two lines, one curve and one more line. The curve's batch does
             // not repeat its start point (px(2),0).
             Standin_PathMoveTo(p, 0, 0);
             line(p, 1, 0);
             line(p, 2, 0);
             Standin_PathBezierTo(p, c1);
             line(p, 0, 2);
             Standin_PathCloseFigure(p);
         },
         PO_BEZIERS,
         4,
         {{B, {{0, 0}, {px(1), 0}, {px(2), 0}}, TRUE},
          {Z, {c1[0], c1[1], c1[2]}, TRUE},
          {E | C, {{0, px(2)}}, FALSE}}},
        {"several subpaths",
         256,
         [&](PATHOBJ* p) {
             // The final lone MoveTo still forms its own one-point subpath, flagged as both begin
             // and end.
             Standin_PathMoveTo(p, 0, 0);
             line(p, 1, 1);
             Standin_PathMoveTo(p, px(8), 0);
             line(p, 9, 0);
             line(p, 9, 1);
             Standin_PathCloseFigure(p);
             Standin_PathMoveTo(p, px(20), px(20));
         },
         0,
         3,
         {{B | E, {{0, 0}, {px(1), px(1)}}, TRUE},
          {B | E | C, {{px(8), 0}, {px(9), 0}, {px(9), px(1)}}, TRUE},
          {B | E, {{px(20), px(20)}}, FALSE}}},
    };
    for (const Case& c : cases) {
        PATHOBJ* po = Standin_PathCreate();
        ASSERT_NE(po, nullptr);
        // The batch size is set before the path is built.
        ASSERT_TRUE(Standin_PathSetBatchSize(po, c.batch));
        c.build(po);
        EXPECT_EQ(po->fl, c.fl) << c.name;
        EXPECT_EQ(po->cCurves, c.curves) << c.name;
        std::vector<Batch> got = enumerate(po);
        EXPECT_EQ(show(got), show(c.want)) << c.name;

        // The bounds hold every point handed out, and touch the extremes.
        RECTFX want{};
        // The expected bounds come from the expected points, seeded by the first one. The empty
        // path has no points, so its bounds are expected to be all zero.
        bool first = true;
        for (const Batch& b : c.want)
            for (const POINTFIX& p : b.pts) {
                if (first) want = {p.x, p.y, p.x, p.y};
                first = false;
                want = {std::min(want.xLeft, p.x), std::min(want.yTop, p.y),
                        std::max(want.xRight, p.x), std::max(want.yBottom, p.y)};
            }
        // Starting from -1 makes a bounds call that writes nothing fail, even for the empty path.
        RECTFX r{-1, -1, -1, -1};
        PATHOBJ_vGetBounds(po, &r);
        EXPECT_TRUE(r.xLeft == want.xLeft && r.yTop == want.yTop && r.xRight == want.xRight &&
                    r.yBottom == want.yBottom)
            << c.name;

        // Past the end the path answers nothing until it is started again.
        PATHDATA pd;
        // Once enumeration has ended, a further call returns FALSE with a count of 0. A new
        // PATHOBJ_vEnumStart then yields the same batches again.
        EXPECT_FALSE(PATHOBJ_bEnum(po, &pd)) << c.name;
        EXPECT_EQ(pd.count, 0u) << c.name;
        EXPECT_EQ(show(enumerate(po)), show(c.want)) << c.name;
        EngDeletePath(po);
    }
}

TEST_F(EnginePath, RestartInTheMiddleBeginsAgainAtTheFirstBatch) {
    PATHOBJ* po = Standin_PathCreate();
    // With batch size 2 the batches are {0, px(1)}, {px(2), px(3)} and {px(4), px(5)}.
    Standin_PathSetBatchSize(po, 2);
    Standin_PathMoveTo(po, 0, 0);
    for (int i = 1; i <= 5; ++i)
        Standin_PathLineTo(po, px(i), 0);
    PATHDATA pd;
    PATHOBJ_vEnumStart(po);
    ASSERT_TRUE(PATHOBJ_bEnum(po, &pd));
    ASSERT_TRUE(PATHOBJ_bEnum(po, &pd));
    EXPECT_EQ(pd.flags, 0u);
    EXPECT_EQ(pd.pptfx[0].x, px(2));
    // Two of the three batches have been read, and enumerate's own restart must still begin from
    // the first batch.
    std::vector<Batch> again = enumerate(po);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].flags, B);
    EXPECT_EQ(again[0].pts.front().x, 0);
    EXPECT_EQ(again[2].flags, E);
    EXPECT_EQ(again[2].pts.back().x, px(5));
    EngDeletePath(po);
}

TEST_F(EnginePath, EllipseIsFourClosedCurvesInsideItsRectangle) {
    PATHOBJ* po = Standin_PathCreate();
    // The box is 20 x 40 pixels centred on (20,40), so the radii are 10 pixels across and 20 down.
    RECTFX box{px(10), px(20), px(30), px(60)};
    ASSERT_TRUE(Standin_PathEllipse(po, &box));
    EXPECT_EQ(po->fl, PO_ELLIPSE | PO_BEZIERS);
    EXPECT_EQ(po->cCurves, 4u);
    std::vector<Batch> b = enumerate(po);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].flags, B | E | C | Z);
    // There are 13 points: the start point plus three for each of the four curves. The end of
    // quarter q is at index 3q.
    ASSERT_EQ(b[0].pts.size(), 13u);
    // Right, bottom, left and top middles end the quarters; the last is the start.
    const POINTFIX ends[] = {
        {px(30), px(40)}, {px(20), px(60)}, {px(10), px(40)}, {px(20), px(20)}, {px(30), px(40)}};
    for (int q = 0; q < 5; ++q)
        EXPECT_TRUE(b[0].pts[3 * q] == ends[q]) << q;
    // The first control point lies on the tangent at the start, 0.5523 of
    // the radius down.
    EXPECT_EQ(b[0].pts[1].x, px(30));
    EXPECT_EQ(b[0].pts[1].y, px(40) + 177); // 320 x 0.5523 = 176.7
    RECTFX r;
    PATHOBJ_vGetBounds(po, &r);
    EXPECT_TRUE(r.xLeft == box.xLeft && r.yTop == box.yTop && r.xRight == box.xRight &&
                r.yBottom == box.yBottom);

    // A second figure makes it no longer an ellipse, and so does one added before.
    Standin_PathMoveTo(po, 0, 0);
    // Adding a figure drops PO_ELLIPSE, but PO_BEZIERS stays because the curves remain.
    EXPECT_EQ(po->fl, PO_BEZIERS);
    PATHOBJ* two = Standin_PathCreate();
    Standin_PathMoveTo(two, 0, 0);
    Standin_PathEllipse(two, &box);
    EXPECT_EQ(two->fl, PO_BEZIERS);
    EngDeletePath(two);
    EngDeletePath(po);
}

TEST_F(EnginePath, BuildingOutOfOrderAndForeignPathsAreRefused) {
    PATHOBJ* po = Standin_PathCreate();
    // The three zero points only give the curve call valid storage. Every refused step runs on a
    // fresh path with no MoveTo.
    const POINTFIX three[3] = {};
    struct Step {
        const char* name;
        std::function<BOOL()> call;
    } refused[] = {
        {"line before a move", [&] { return Standin_PathLineTo(po, 1, 1); }},
        {"curve before a move", [&] { return Standin_PathBezierTo(po, three); }},
        {"close before a move", [&] { return Standin_PathCloseFigure(po); }},
        {"batch size 0", [&] { return Standin_PathSetBatchSize(po, 0); }},
    };
    for (const Step& s : refused) {
        SetLastError(0);
        EXPECT_FALSE(s.call()) << s.name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << s.name;
    }
    Standin_PathMoveTo(po, 0, 0);
    Standin_PathLineTo(po, 16, 0);
    Standin_PathCloseFigure(po);
    EXPECT_FALSE(Standin_PathLineTo(po, 32, 0)); // a closed figure takes nothing more
    EngDeletePath(po);

    // A deleted path is a foreign one.
    PATHDATA pd;
    SetLastError(0);
    EXPECT_FALSE(PATHOBJ_bEnum(po, &pd));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Standin_PathMoveTo(po, 0, 0));
    EngDeletePath(po); // and deleting it again does nothing
}

namespace {

// Even-odd inside test of a pixel's centre against a path's outline
// (straight edges, closing edge included).
bool insideEvenOdd(PATHOBJ* po, LONG x, LONG y) {
    // The point tested is the pixel's centre.
    double cx = x + 0.5, cy = y + 0.5;
    bool in = false;
    std::vector<POINTFIX> figure;
    // Casts a ray to the right of the centre across each edge of the collected figure. The modulo
    // supplies the closing edge from the last point back to the first.
    auto edges = [&] {
        for (size_t i = 0; i < figure.size(); ++i) {
            const POINTFIX& a = figure[i];
            const POINTFIX& b = figure[(i + 1) % figure.size()];
            double ay = a.y / 16.0, by = b.y / 16.0;
            // An edge counts only if its ends lie on opposite sides of the centre's row. The
            // strict comparison counts a vertex on that row once and skips horizontal edges.
            if ((ay > cy) == (by > cy)) continue;
            // Finds where the edge crosses the centre's row, in pixels; the FIX values are divided
            // by 16. The crossing toggles the state only if it lies right of the centre.
            double ix = a.x / 16.0 + (cy - ay) / (by - ay) * (b.x - a.x) / 16.0;
            if (ix > cx) in = !in;
        }
        figure.clear();
    };
    // A figure can span several batches, so points are collected until PD_ENDSUBPATH closes it.
    for (const Batch& b : enumerate(po)) {
        figure.insert(figure.end(), b.pts.begin(), b.pts.end());
        if (b.flags & PD_ENDSUBPATH) edges();
    }
    return in;
}

// Right and bottom edges are exclusive, as they are for RECTL.
bool inAny(const std::vector<RECTL>& rs, LONG x, LONG y) {
    for (const RECTL& r : rs)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

} // namespace

TEST_F(EngineClip, RectanglesAndRegionsGiveTheirOutlineAsClosedRectangles) {
    RECTL one{10, 20, 30, 25};
    CLIPOBJ* rect = Standin_ClipCreateRect(&one);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->iDComplexity, DC_RECT);
    EXPECT_EQ(rect->rclBounds.right, 30); // exclusive
    PATHOBJ* po = CLIPOBJ_ppoGetPath(rect);
    ASSERT_NE(po, nullptr);
    std::vector<Batch> b = enumerate(po);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].flags, B | E | C);
    // On pixel corners, from the bottom left to the right and up.
    const POINTFIX corners[] = {
        {px(10), px(25)}, {px(30), px(25)}, {px(30), px(20)}, {px(10), px(20)}};
    ASSERT_EQ(b[0].pts.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(b[0].pts[i] == corners[i]) << i;
    EngDeletePath(po);

    RECTL page{0, 0, 100, 50};
    CLIPOBJ* trivial = Standin_ClipCreateTrivial(&page);
    EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);

    // An L-shaped region of three rectangles: under even-odd its outline
    // covers exactly their pixels.
    std::vector<RECTL> rs = {{2, 2, 6, 4}, {2, 4, 4, 9}, {7, 1, 8, 3}};
    // The third rectangle does not touch the other two. The test expects three batches from the
    // outline, and the 10 x 10 grid covers every rectangle with a margin.
    CLIPOBJ* region = Standin_ClipCreateRegion(rs.data(), (ULONG)rs.size());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(region->iMode, TC_RECTANGLES);
    RECTL want{2, 1, 8, 9};
    EXPECT_TRUE(region->rclBounds.left == want.left && region->rclBounds.top == want.top &&
                region->rclBounds.right == want.right && region->rclBounds.bottom == want.bottom);
    po = CLIPOBJ_ppoGetPath(region);
    // Both paths must be deleted for the leak check in TearDown to pass.
    PATHOBJ* second = CLIPOBJ_ppoGetPath(region);
    EXPECT_NE(po, second); // a new path for every call
    EXPECT_EQ(enumerate(po).size(), 3u);
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x)
            EXPECT_EQ(insideEvenOdd(po, x, y), inAny(rs, x, y)) << x << "," << y;
    EngDeletePath(po);
    EngDeletePath(second);

    for (CLIPOBJ* c : {rect, trivial, region})
        EXPECT_TRUE(Standin_ClipDelete(c));
}

TEST_F(EngineClip, PreparedOutlineIsHandedOutAsGiven) {
    // A staircase with slanted one-pixel steps, which no set of rectangles
    // describes.
    PATHOBJ* stairs = Standin_PathCreate();
    const POINTFIX pts[] = {{px(100), px(10)},
                            {px(101), px(50)},
                            {px(140), px(51)},
                            {px(140), px(60)},
                            {px(100), px(60)}};
    Standin_PathMoveTo(stairs, pts[0].x, pts[0].y);
    for (int i = 1; i < 5; ++i)
        Standin_PathLineTo(stairs, pts[i].x, pts[i].y);
    Standin_PathCloseFigure(stairs);
    CLIPOBJ* c = Standin_ClipCreatePath(stairs);
    ASSERT_NE(c, nullptr);
    EngDeletePath(stairs); // the clip keeps its own copy
    EXPECT_EQ(c->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(c->iMode, TC_PATHOBJ);
    // The bounds are the extremes of the points, converted to whole pixels.
    EXPECT_TRUE(c->rclBounds.left == 100 && c->rclBounds.top == 10 && c->rclBounds.right == 140 &&
                c->rclBounds.bottom == 60);
    PATHOBJ* po = CLIPOBJ_ppoGetPath(c);
    std::vector<Batch> b = enumerate(po);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].flags, B | E | C);
    ASSERT_EQ(b[0].pts.size(), 5u);
    // The points come back unchanged and in order, without the start point repeated at the end.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(b[0].pts[i] == pts[i]) << i;
    EngDeletePath(po);
    EXPECT_TRUE(Standin_ClipDelete(c));
}

TEST_F(EngineClip, EmptyOverlappingAndForeignAreRefused) {
    // empty has zero width. far reaches 2^28 pixels, and 2^28 x 16 does not fit in a 32-bit FIX. a
    // and b overlap on the pixel (3,3).
    RECTL empty{5, 5, 5, 9}, a{0, 0, 4, 4}, b{3, 3, 6, 6}, far{0, 0, 1 << 28, 1};
    RECTL both[] = {a, b};
    PATHOBJ* nothing = Standin_PathCreate();
    struct Bad {
        const char* name;
        std::function<CLIPOBJ*()> make;
    } bad[] = {
        {"empty rectangle", [&] { return Standin_ClipCreateRect(&empty); }},
        {"beyond 28.4", [&] { return Standin_ClipCreateRect(&far); }},
        {"no bounds", [&] { return Standin_ClipCreateTrivial(nullptr); }},
        {"overlap", [&] { return Standin_ClipCreateRegion(both, 2); }},
        {"no rectangles", [&] { return Standin_ClipCreateRegion(both, 0); }},
        {"empty path", [&] { return Standin_ClipCreatePath(nothing); }},
    };
    for (const Bad& x : bad) {
        SetLastError(0);
        EXPECT_EQ(x.make(), nullptr) << x.name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << x.name;
    }
    EngDeletePath(nothing);
    CLIPOBJ* c = Standin_ClipCreateRect(&a);
    EXPECT_TRUE(Standin_ClipDelete(c));
    // A second delete fails. Asking a deleted clip for its path returns null with
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(Standin_ClipDelete(c));
    SetLastError(0);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(c), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}
