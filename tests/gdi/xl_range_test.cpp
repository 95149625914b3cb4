// Far coordinates and point lists: a small printer model replays what the
// encoder wrote and must land on the device points it was given.
#include "gdi/xl_tags.h"
#include "standin/win32k.h"
#include "testkit/xl_test_sink.h"
#include "xl_printer_model.h"
#include "xldump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Names = std::vector<std::string>;

using xlt::Printer;

// `take()` hands over the encoder's bytes, and they are parsed as a fragment, without a session
// around them.
xld::Dump read(xlt::Encoder& e) {
    auto d = xld::parse(e.take(), xld::Mode::Fragment);
    EXPECT_TRUE(d.ok()) << d.errors[0].message;
    return d;
}

// The box spans 80000 units, too wide for sint16. The encoder moves the origin to the centre (0,
// 50) and scales by 2, so the box becomes -20000..20000 by -25..25. It then undoes both in reverse
// order: scale 0.5 first, then origin (0, -50).
TEST(XlRange, FarRectangleIsCentredAndScaled) {
    xlt::Encoder e;
    ASSERT_EQ(xl_rectangle(e, -40000, 0, 40000, 100), 0);
    auto d = read(e);
    ASSERT_EQ(d.opNames(), (Names{"SetPageOrigin", "SetPageScale", "Rectangle", "SetPageScale",
                                  "SetPageOrigin"}));
    auto xy = [&](size_t i, uint8_t id) { return std::vector<double>(d.ops[i].find(id)->value.v); };
    EXPECT_EQ(xy(0, XLA_PageOrigin), (std::vector<double>{0, 50}));
    EXPECT_EQ(xy(1, XLA_PageScale), (std::vector<double>{2, 2}));
    EXPECT_EQ(xy(2, XLA_BoundingBox), (std::vector<double>{-20000, -25, 20000, 25}));
    EXPECT_EQ(d.ops[2].find(XLA_BoundingBox)->value.type, XLT_SINT16_BOX);
    EXPECT_EQ(xy(3, XLA_PageScale), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(xy(4, XLA_PageOrigin), (std::vector<double>{0, -50}));
}

// `xl_check_range` rewrites the points in place and fills `t`. A span of up to 65534 fits at scale
// 1 around the centre, but 65535 needs scale 2. The full LONG span of 4294967295, divided by
// 65537, gives 65535. Its centre of -0.5 comes out as -1.
TEST(XlRange, CheckRangeScaleCases) {
    struct {
        POINTL a, b;
        LONG ox, oy, scale;
    } cases[] = {
        {{0, 0}, {32767, -32768}, 0, 0, 1},                // in range: identity
        {{0, 0}, {65535, 0}, 32767, 0, 2},                 // a span of 0xFFFF would wrap at scale 1
        {{0, 0}, {65534, 0}, 32767, 0, 1},                 // -32767..32767 fits
        {{40000, 40000}, {40010, 40020}, 40005, 40010, 1}, // far but small: only moved
        {{-2147483647 - 1, 0}, {2147483647, 0}, -1, 0, 65537},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x);
        xlt::Encoder e;
        POINTL pts[2] = {c.a, c.b};
        XLCONVCTM t;
        ASSERT_EQ(xl_check_range(e, 2, pts, &t), 0);
        EXPECT_EQ(t.originX, c.ox);
        EXPECT_EQ(t.originY, c.oy);
        // Both axes must get the same scale, compared as FLOAT.
        EXPECT_EQ(FLOATOBJ_GetFloat(&t.scaleX), (FLOAT)c.scale);
        EXPECT_EQ(FLOATOBJ_GetFloat(&t.scaleY), (FLOAT)c.scale);
        EXPECT_EQ(t.rotation, 0);
        // Whatever the case, every rewritten point must fit sint16.
        for (const auto& p : pts) {
            EXPECT_GE(p.x, -32768);
            EXPECT_LE(p.x, 32767);
            EXPECT_GE(p.y, -32768);
            EXPECT_LE(p.y, 32767);
        }
    }
}

// The boxes cover a width of exactly 65535, a span of ±70000, a far but small box, and a span of
// ±1e8.
TEST(XlRange, ShapesLandOnTheirDevicePoints) {
    const RECTL rects[] = {{0, 0, 65535, 10},
                           {-70000, -5, 70000, 5},
                           {100000, 200000, 100010, 200020},
                           {-100000000, -3, 100000000, 3}};
    for (const auto& r : rects) {
        SCOPED_TRACE(r.right);
        xlt::Encoder e;
        ASSERT_EQ(xl_rectanglepath(e, r.left, r.top, r.right, r.bottom), 0);
        ASSERT_EQ(xl_ellipse(e, r.left, r.top, r.right, r.bottom), 0);
        ASSERT_EQ(xl_setcliprectangle(e, 1, r.left, r.top, r.right, r.bottom), 0);
        // The cursor adds a point rather than a box, so it checks the current point after the
        // transform has been undone.
        ASSERT_EQ(xl_setcursor(e, r.right, r.bottom), 0);
        Printer p;
        p.run(read(e));
        // One box each from the rectangle path, the ellipse and the clip rectangle.
        ASSERT_EQ(p.boxes.size(), 3u);
        // Within the scale, and within what single-precision reciprocals of
        // an undone scale leave behind on far coordinates.
        double slack = p.deepestScale + 1e-6 * std::abs((double)r.left);
        for (const auto& b : p.boxes) {
            EXPECT_NEAR(b[0], r.left, slack);
            EXPECT_NEAR(b[1], r.top, slack);
            EXPECT_NEAR(b[2], r.right, slack);
            EXPECT_NEAR(b[3], r.bottom, slack);
        }
        // The transform is undone after every shape.
        EXPECT_NEAR(p.ox, 0, 1e-6 * std::abs((double)r.left) + 1e-9);
        EXPECT_NEAR(p.oy, 0, 1e-6 * std::abs((double)r.top) + 1e-9);
        EXPECT_NEAR(p.sx, 1, 1e-6);
        EXPECT_NEAR(p.cx, r.right, 1 + 1e-6 * std::abs((double)r.right));
    }
}

// `last` is the current point before the list. `op` and `pointType` are the operator and point
// form the encoder should pick.
struct PackCase {
    const char* name;
    POINTL last;
    std::vector<POINTL> pts;
    uint8_t op;
    int pointType;
};

// Worked examples of the choice. In the first case the deltas from (1000, 1000) are (100, 50),
// (-100, 50) and (127, -127), all sbyte, while the absolute points need 16 bits. In the third, the
// deltas reach -240, outside sbyte, while absolute 250 fits ubyte. In the last, the step to (1000,
// 200) is (-39000, -49800), beyond sint16.
TEST(XlRange, PointListsTakeTheSmallestForm) {
    const PackCase cases[] = {
        {"near each other above 255",
         {1000, 1000},
         {{1100, 1050}, {1000, 1100}, {1127, 973}},
         XLO_LineRelPath,
         XL_POINTTYPE_SBYTE},
        {"all in 0..127: equal sizes favour relative",
         {0, 0},
         {{10, 20}, {127, 0}, {5, 5}},
         XLO_LineRelPath,
         XL_POINTTYPE_SBYTE},
        {"absolute ubyte is strictly smaller",
         {0, 0},
         {{250, 10}, {10, 250}, {250, 250}},
         XLO_LinePath,
         XL_POINTTYPE_UBYTE},
        {"16-bit either way: relative",
         {0, 0},
         {{1000, 30000}, {300, 1000}},
         XLO_LineRelPath,
         XL_POINTTYPE_SINT16},
        {"deltas too wide for sint16: absolute uint16",
         {0, 0},
         {{40000, 50000}, {1000, 200}},
         XLO_LinePath,
         XL_POINTTYPE_UINT16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xlt::Encoder e;
        // Passed by copy because the call moves `last` to the final point.
        POINTL last = c.last;
        ASSERT_EQ(xl_linepath_multi_nt(e, (ULONG)c.pts.size(), c.pts.data(), &last), 0);
        auto d = read(e);
        ASSERT_EQ(d.ops.size(), 1u);
        EXPECT_EQ(d.ops[0].tag, c.op);
        EXPECT_EQ(d.ops[0].find(XLA_PointType)->value.at(0), c.pointType);
        EXPECT_EQ(d.ops[0].find(XLA_NumberOfPoints)->value.at(0), c.pts.size());
        EXPECT_EQ(last.x, c.pts.back().x);
        EXPECT_EQ(last.y, c.pts.back().y);
        // The model starts at the same current point, so relative runs replay from where the
        // encoder counted.
        Printer p;
        p.cx = c.last.x;
        p.cy = c.last.y;
        p.run(d);
        ASSERT_EQ(p.points.size(), c.pts.size());
        for (size_t i = 0; i < c.pts.size(); ++i) {
            EXPECT_EQ(p.points[i].first, c.pts[i].x);
            EXPECT_EQ(p.points[i].second, c.pts[i].y);
        }
    }
}

// Six points make two curves. Every point of a curve counts from that curve's start, not from the
// point before it. The largest delta is 30, so sbyte suffices.
TEST(XlRange, RelativeBeziersCountFromTheCurveStart) {
    xlt::Encoder e;
    POINTL last = {5000, 5000};
    const POINTL pts[] = {{5010, 5000}, {5020, 5010}, {5030, 5030},
                          {5040, 5030}, {5050, 5020}, {5060, 5000}};
    ASSERT_EQ(xl_bezierpath_multi_nt(e, 6, pts, &last), 0);
    auto d = read(e);
    ASSERT_EQ(d.opNames(), Names{"BezierRelPath"});
    EXPECT_EQ(d.ops[0].find(XLA_PointType)->value.at(0), XL_POINTTYPE_SBYTE);
    // Second curve: each point relative to (5030, 5030).
    const uint8_t want[] = {10, 0, 20, 10, 30, 30, 10, 0, 20, (uint8_t)-10, 30, (uint8_t)-30};
    EXPECT_EQ(d.ops[0].data, std::vector<uint8_t>(want, want + 12));
    // `last` ends on the final end point of the second curve.
    EXPECT_EQ(last.x, 5060);
}

TEST(XlRange, RefusedAndFailedPointLists) {
    xlt::Encoder e;
    const POINTL pts[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    POINTL last = {0, 0};
    // Four points are not a multiple of three, so the call is refused before anything is written.
    EXPECT_EQ(xl_bezierpath_multi_nt(e, 4, pts, &last), -1); // not whole curves
    EXPECT_TRUE(e.take().empty());

    // With pool allocations set to fail, both lists return -1, write nothing and leave no pool
    // block alive. The failure is reset with -1 before the checks.
    Standin_FailPoolAllocAfter(0);
    EXPECT_EQ(xl_linepath_multi_nt(e, 4, pts, &last), -1);
    EXPECT_EQ(xl_bezierpath_multi_nt(e, 3, pts, &last), -1);
    Standin_FailPoolAllocAfter(-1);
    EXPECT_TRUE(e.take().empty());
    EXPECT_EQ(Standin_PoolLiveBlocks(), 0);
    // An empty list with a null array returns 0.
    EXPECT_EQ(xl_linepath_multi_nt(e, 0, nullptr, &last), 0);
}

// The points stay within 0..3 by 0..2, so only the count forces the split: 65535 points, then
// 4465.
TEST(XlRange, LongListsSplitAtTheCountLimit) {
    xlt::Encoder e;
    std::vector<POINTL> pts(70000);
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = {(LONG)(i % 2) * 3, (LONG)(i % 3)};
    POINTL last = {0, 0};
    ASSERT_EQ(xl_linepath_multi_nt(e, (ULONG)pts.size(), pts.data(), &last), 0);
    auto d = read(e);
    ASSERT_EQ(d.ops.size(), 2u);
    EXPECT_EQ(d.ops[0].find(XLA_NumberOfPoints)->value.at(0), 65535);
    EXPECT_EQ(d.ops[1].find(XLA_NumberOfPoints)->value.at(0), 70000 - 65535);
    EXPECT_EQ(Standin_PoolLiveBlocks(), 0);
}

// Random lists with near and far points, with and without a known current
// point: the printer must reach every point, exactly where no scale was
// needed and within the scale otherwise.
TEST(XlRange, RandomListsReplayToTheirPoints) {
    // The fixed seed makes every round repeatable.
    std::mt19937 rng(1234);
    // Mixes four ranges: ubyte values, values around the 16-bit limits (-2000..67999), far values
    // within ±2^24, and values just under 32767.
    auto coord = [&]() -> LONG {
        switch (rng() % 4) {
        case 0:
            return (LONG)(rng() % 256);
        case 1:
            return (LONG)(rng() % 70000) - 2000;
        case 2: // far: several origin steps away
            return (LONG)(rng() % (1u << 25)) - (1 << 24);
        default:
            return (LONG)(rng() % 200) + 30000;
        }
    };
    // Curves and lines alternate. Every third round has no known current point. `n` is a multiple
    // of three, from 3 to 120, so curve lists are always whole curves.
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        bool bezier = round % 2;
        bool known = round % 3 != 0;
        size_t n = (1 + rng() % 40) * 3;
        std::vector<POINTL> pts(n);
        LONG x = coord(), y = coord();
        POINTL start = {x, y};
        for (auto& p : pts) {
            if (rng() % 3) { // a near step
                // Summed in 64 bits and clamped, so a step near the LONG limits cannot overflow.
                x = std::clamp<LONGLONG>((LONGLONG)x + (LONG)(rng() % 300) - 150, INT32_MIN,
                                         INT32_MAX);
                y = std::clamp<LONGLONG>((LONGLONG)y + (LONG)(rng() % 300) - 150, INT32_MIN,
                                         INT32_MAX);
            } else {
                x = coord();
                y = coord();
            }
            p = {x, y};
        }
        xlt::Encoder e;
        POINTL last = start;
        // A null `last` tells the encoder there is no current point, so it must keep to absolute
        // forms.
        int rc = bezier ? xl_bezierpath_multi_nt(e, (ULONG)n, pts.data(), known ? &last : nullptr)
                        : xl_linepath_multi_nt(e, (ULONG)n, pts.data(), known ? &last : nullptr);
        ASSERT_EQ(rc, 0);
        auto d = read(e);
        size_t runs = 0;
        for (const auto& op : d.ops) {
            // Each operator with a point count is one run, and the slack grows with the runs.
            if (op.find(XLA_NumberOfPoints)) ++runs;
            if (!known) {
                EXPECT_TRUE(op.tag != XLO_LineRelPath && op.tag != XLO_BezierRelPath);
            }
        }
        // The model starts at `start` even when the encoder was not told it. Absolute runs do not
        // read it.
        Printer p;
        p.cx = start.x;
        p.cy = start.y;
        p.run(d);
        ASSERT_EQ(p.points.size(), n);
        // Lines never scale and land exactly. A curve run under a scale is
        // off by less than two scale units (both ends of a relative step
        // truncate), and that can carry into the next run.
        double slack = p.deepestScale == 1 ? 0 : 2.0 * p.deepestScale * runs;
        if (!bezier) {
            EXPECT_EQ(p.deepestScale, 1);
        }
        for (size_t i = 0; i < n; ++i) {
            // Adds a relative allowance of one millionth of the larger coordinate for float
            // rounding on far points.
            double far = 1e-6 * std::max(std::abs((double)pts[i].x), std::abs((double)pts[i].y));
            EXPECT_NEAR(p.points[i].first, pts[i].x, slack + far) << i;
            EXPECT_NEAR(p.points[i].second, pts[i].y, slack + far) << i;
        }
        if (known) {
            EXPECT_EQ(last.x, pts.back().x);
        }
    }
    // Checked once after all rounds: every pool block taken was given back.
    EXPECT_EQ(Standin_PoolLiveBlocks(), 0);
}

} // namespace
