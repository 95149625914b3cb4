// Paths and the printer's clip: the operators the path calls write for the
// engine's paths, the shortcuts for ellipses and rectangles, and the clip
// decisions over sequences of drawing calls, read back with the dumper.
#include "xl_pdev_record.h"
#include "xl_printer_model.h"

#include "gdi/ddi.h"
#include "gdi/xl_path.h"

#include "standin/win32k.h"
#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace xlt;
using Names = std::vector<std::string>;
using Points = std::vector<std::pair<double, double>>;

// Device coordinates are 28.4 fixed point, 16 units to the pixel: F(3) is 48.
constexpr FIX F(LONG pixels) {
    return pixels * 16;
}

// A path built in whole pixels, freed with the test.
struct Path {
    // The path is created with the helper and deleted with it; copies are deleted so it is freed
    // only once.
    PATHOBJ* po = Standin_PathCreate();
    ~Path() { EngDeletePath(po); }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    Path() = default;
    // Each step returns the path so figures can be chained; a refused step fails the test where it
    // happened.
    Path& move(LONG x, LONG y) {
        EXPECT_TRUE(Standin_PathMoveTo(po, F(x), F(y)));
        return *this;
    }
    Path& line(LONG x, LONG y) {
        EXPECT_TRUE(Standin_PathLineTo(po, F(x), F(y)));
        return *this;
    }
    Path& close() {
        EXPECT_TRUE(Standin_PathCloseFigure(po));
        return *this;
    }
    // Corners go (l,t), (r,t), (r,b), (l,b); which of l and r is larger decides the direction the
    // tests rely on.
    Path& rect(LONG l, LONG t, LONG r, LONG b) {
        return move(l, t).line(r, t).line(r, b).line(l, b).close();
    }
    Path& ellipse(LONG l, LONG t, LONG r, LONG b) {
        const RECTFX box = {F(l), F(t), F(r), F(b)};
        EXPECT_TRUE(Standin_PathEllipse(po, &box));
        return *this;
    }
    operator PATHOBJ*() { return po; }
};

// Owns its clip object and deletes it at scope end; a null clip from the helper fails the test at
// once.
struct Clip {
    CLIPOBJ* co;
    explicit Clip(CLIPOBJ* c) : co(c) { EXPECT_NE(co, nullptr); }
    ~Clip() { Standin_ClipDelete(co); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    operator CLIPOBJ*() { return co; }
};

CLIPOBJ* rectClip(LONG l, LONG t, LONG r, LONG b) {
    const RECTL rc = {l, t, r, b};
    return Standin_ClipCreateRect(&rc);
}

// Two rectangles side by side; `dx` moves the second.
CLIPOBJ* regionClip(LONG dx = 0) {
    // A dx of 5 keeps both rectangles the same size but moves the second, so the region changes
    // without its size changing.
    const RECTL rc[2] = {{0, 0, 100, 50}, {100 + dx, 60, 200 + dx, 120}};
    return Standin_ClipCreateRegion(rc, 2);
}

// The path, shape and clip operators of a stream, the relative point lists
// named as the absolute ones.
Names shapes(const std::vector<xld::Op>& ops) {
    static const std::set<std::string> keep = {
        "NewPath",     "SetCursor",      "LinePath",        "BezierPath", "CloseSubPath",
        "PaintPath",   "Rectangle",      "RectanglePath",   "Ellipse",    "SetClipToPage",
        "SetClipMode", "SetClipReplace", "SetClipRectangle"};
    // Relative point lists are folded into the absolute names so expectations don't depend on
    // which form the writer chose.
    Names n;
    for (const xld::Op& op : ops) {
        std::string s = op.name();
        if (s == "LineRelPath") s = "LinePath";
        if (s == "BezierRelPath") s = "BezierPath";
        if (keep.count(s)) n.push_back(s);
    }
    return n;
}

Points pointsOf(const std::vector<xld::Op>& ops) {
    // The dumped operators are replayed through the printer model and the points it collected are
    // returned.
    Printer p;
    xld::Dump d;
    d.ops = ops;
    p.run(d);
    return p.points;
}

// The bounding box of the first operator with that name, or an empty list if there is none.
std::vector<double> box(const std::vector<xld::Op>& ops, const char* name) {
    for (const xld::Op& op : ops)
        if (op.name() == name) return attr(op, XLA_BoundingBox);
    return {};
}

// A device record with a page open, a red brush and a pen.
struct Dev {
    Record r;
    Stream s{r};
    BRUSHOBJ* brush = Standin_BrushCreateSolid(kRed);
    // A zeroed LINEATTRS is a cosmetic pen without styling; tests change it before drawing.
    LINEATTRS pen{};
    XFORMOBJ* xo = nullptr;
    Dev() {
        const XFORML identity = {1, 0, 0, 1, 0, 0};
        xo = Standin_XformCreate(&identity);
    }
    ~Dev() {
        Standin_BrushDelete(brush);
        Standin_XformDelete(xo);
    }
    Dev(const Dev&) = delete;
    Dev& operator=(const Dev&) = delete;

    // Fill uses alternate mode while stroke-and-fill uses winding mode.
    BOOL fill(PATHOBJ* path, CLIPOBJ* clip = nullptr, MIX mix = R2_COPYPEN) {
        return DrvFillPath(&r.surface, path, clip, brush, nullptr, mix, FP_ALTERNATEMODE);
    }
    BOOL stroke(PATHOBJ* path, CLIPOBJ* clip = nullptr) {
        return DrvStrokePath(&r.surface, path, clip, xo, brush, nullptr, &pen, R2_COPYPEN);
    }
    BOOL both(PATHOBJ* path, CLIPOBJ* clip = nullptr) {
        return DrvStrokeAndFillPath(&r.surface, path, clip, xo, brush, &pen, brush, nullptr,
                                    R2_COPYPEN, FP_WINDINGMODE);
    }
    std::vector<xld::Op> ops() { return s.ops(); }
};

enum class Call { Stroke, Fill, Both };

BOOL draw(Dev& d, Call c, PATHOBJ* path, CLIPOBJ* clip = nullptr) {
    switch (c) {
    case Call::Stroke:
        return d.stroke(path, clip);
    case Call::Fill:
        return d.fill(path, clip);
    // Any other call, Call::Both here, strokes and fills at once.
    default:
        return d.both(path, clip);
    }
}

// What an ellipse becomes when drawn as a path of Béziers rather than one operator.
const Names kBezierFigure = {"SetClipToPage", "NewPath",      "SetCursor",
                             "BezierPath",    "CloseSubPath", "PaintPath"};

// ---- Paths -----------------------------------------------------------------------------

TEST(Paths, EllipsesGoOutAsOneOperatorOnlyForAPlainPen) {
    FLOAT_LONG dash[2];
    // Two dash entries of 3 make the styled pen below.
    dash[0].l = dash[1].l = 3;
    struct Case {
        const char* what;
        Call call;
        std::function<void(LINEATTRS&)> setPen;
        Names want;
    } cases[] = {
        {"cosmetic stroke", Call::Stroke, [](LINEATTRS&) {}, {"SetClipToPage", "Ellipse"}},
        {"fill", Call::Fill, [](LINEATTRS&) {}, {"SetClipToPage", "Ellipse"}},
        {"stroke and fill", Call::Both, [](LINEATTRS&) {}, {"SetClipToPage", "Ellipse"}},
        {"styled stroke", Call::Stroke,
         [&](LINEATTRS& l) {
             l.cstyle = 2;
             l.pstyle = dash;
         },
         kBezierFigure},
        {"geometric stroke", Call::Stroke,
         [](LINEATTRS& l) {
             l.fl = LA_GEOMETRIC;
             l.elWidth.e = 2;
         },
         kBezierFigure},
    };
    // Each case runs on its own device so only its pen differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dev d;
        c.setPen(d.pen);
        Path path;
        path.ellipse(10, 20, 110, 70);
        EXPECT_TRUE(draw(d, c.call, path));
        auto ops = d.ops();
        EXPECT_EQ(shapes(ops), c.want);
        if (c.want.back() == "Ellipse") {
            // The single operator carries the ellipse's box unchanged, 10, 20, 110, 70.
            EXPECT_EQ(box(ops, "Ellipse"), (Values{10, 20, 110, 70}));
        }
        if (c.want.back() == "PaintPath") {
            // One start point plus four quarter curves of three points each gives 13.
            EXPECT_EQ(pointsOf(ops).size(), 13u);
        }
    }
}

TEST(Paths, OneRectangleIsOneOperatorAndASecondBatchStopsIt) {
    for (Call call : {Call::Stroke, Call::Fill, Call::Both}) {
        SCOPED_TRACE((int)call);
        {
            Dev d;
            Path path;
            // Corners (40,30), (10,30), (10,60), (40,60): the box comes out ordered as 10, 30, 40,
            // 60.
            path.rect(40, 30, 10, 60); // first edge runs left
            EXPECT_TRUE(draw(d, call, path));
            auto ops = d.ops();
            EXPECT_EQ(shapes(ops), (Names{"SetClipToPage", "Rectangle"}));
            EXPECT_EQ(box(ops, "Rectangle"), (Values{10, 30, 40, 60}));
        }
        {
            Dev d;
            Path path;
            // Two rectangles in one path lose the shortcut; each is written as its own subpath.
            path.rect(10, 10, 50, 30).rect(60, 10, 80, 30);
            EXPECT_TRUE(draw(d, call, path));
            EXPECT_EQ(shapes(d.ops()),
                      (Names{"SetClipToPage", "NewPath", "SetCursor", "LinePath", "CloseSubPath",
                             "SetCursor", "LinePath", "CloseSubPath", "PaintPath"}));
        }
    }
}

TEST(Paths, ClosedFourPointSubpathsBecomeRectanglePathsOnlyInRectanglePathWinding) {
    Dev d;
    Path path;
    // Right then down (screen clockwise): points. Right then up: RectanglePath.
    path.rect(10, 10, 50, 30);
    // (60,40) to (90,40) goes right, then to (90,20) goes up, so this one becomes a RectanglePath
    // with box 60, 20, 90, 40.
    path.move(60, 40).line(90, 40).line(90, 20).line(60, 20).close();
    path.move(95, 20).line(95, 21); // an open tail keeps the path from being one rectangle
    EXPECT_TRUE(d.fill(path));
    auto ops = d.ops();
    EXPECT_EQ(shapes(ops),
              (Names{"SetClipToPage", "NewPath", "SetCursor", "LinePath", "CloseSubPath",
                     "RectanglePath", "CloseSubPath", "SetCursor", "LinePath", "PaintPath"}));
    EXPECT_EQ(box(ops, "RectanglePath"), (Values{60, 20, 90, 40}));
}

// Under copy pen the two-point figure gains a row one pixel below, (40,13) and (10,11); under XOR
// only its two points go out.
TEST(Paths, AFilledClosedTwoPointFigureMarksOnePixelRowOnlyWithCopyPen) {
    for (MIX mix : {(MIX)R2_COPYPEN, (MIX)R2_XORPEN}) {
        SCOPED_TRACE(mix);
        Dev d;
        Path path;
        path.move(10, 10).line(40, 12).close();
        EXPECT_TRUE(d.fill(path, nullptr, mix));
        auto ops = d.ops();
        EXPECT_EQ(shapes(ops), (Names{"SetClipToPage", "NewPath", "SetCursor", "LinePath",
                                      "CloseSubPath", "PaintPath"}));
        if (mix == R2_COPYPEN)
            EXPECT_EQ(pointsOf(ops), (Points{{10, 10}, {40, 12}, {40, 13}, {10, 11}}));
        else
            EXPECT_EQ(pointsOf(ops), (Points{{10, 10}, {40, 12}}));
    }
}

// A path of one moved-to point writes a cursor but no PaintPath.
TEST(Paths, AStrokedLoneMovedToPointWritesNoPaint) {
    Dev d;
    Path path;
    path.move(7, 9);
    EXPECT_TRUE(d.stroke(path));
    auto ops = d.ops();
    EXPECT_EQ(shapes(ops), (Names{"SetClipToPage", "NewPath", "SetCursor"}));
    EXPECT_EQ(pointsOf(ops), (Points{{7, 9}}));
}

// A batch size of 4 splits the subpath across batches; a single SetCursor and single BezierPath
// show later batches continue from the current point.
TEST(Paths, BatchesSplitInsideASubpathCarryTheCurrentPoint) {
    Dev d;
    Path path;
    Points want;
    path.move(0, 0);
    want.push_back({0, 0});
    for (LONG i = 1; i <= 20; ++i) {
        // Odd steps jump to y 200, even ones return to 0.
        path.line(i * 3, (i % 2) * 200); // far and near steps
        want.push_back({(double)i * 3, (double)(i % 2) * 200});
    }
    const POINTFIX curve[3] = {{F(70), F(0)}, {F(80), F(10)}, {F(90), F(0)}};
    ASSERT_TRUE(Standin_PathBezierTo(path, curve));
    for (const POINTFIX& p : curve)
        want.push_back({(double)(p.x >> 4), (double)(p.y >> 4)});
    path.close();
    ASSERT_TRUE(Standin_PathSetBatchSize(path, 4));
    EXPECT_TRUE(d.stroke(path));
    auto ops = d.ops();
    Names n = shapes(ops);
    EXPECT_EQ(std::count(n.begin(), n.end(), "SetCursor"), 1);
    EXPECT_EQ(std::count(n.begin(), n.end(), "BezierPath"), 1);
    EXPECT_EQ(n.back(), "PaintPath");
    EXPECT_EQ(pointsOf(ops), want);
}

// A Bézier batch of 3 points, a start and two control points, holds no whole curve: refused with
// error 87, invalid parameter.
TEST(Paths, ABezierBatchOfNoWholeCurvesIsRefused) {
    Record r;
    POINTFIX pts[3] = {{0, 0}, {F(1), F(1)}, {F(2), 0}};
    const PATHDATA batch = {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, 3, pts};
    EngSetLastError(0);
    EXPECT_FALSE(DrvCommonPath(r, nullptr, &batch, 1, nullptr, XL_PATH_FILL));
    EXPECT_EQ(EngGetLastError(), 87u);
    const PATHDATA whole = {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, 4, nullptr};
    // Four points are a start and one whole curve of three, so the same kind of batch is drawn.
    POINTFIX four[4] = {{0, 0}, {F(1), F(1)}, {F(2), 0}, {F(3), F(3)}};
    PATHDATA ok = whole;
    ok.pptfx = four;
    BOOL drawn = FALSE;
    EXPECT_TRUE(DrvCommonPath(r, nullptr, &ok, 1, &drawn, XL_PATH_FILL));
    EXPECT_TRUE(drawn);
}

// The ops just before PaintPath must equal `around` and the ops just after the same list reversed,
// so the transform is undone in reverse order.
TEST(Paths, AGeometricPenIsStrokedInsideItsTransform) {
    struct Case {
        XFORML m;
        Names around;
    } cases[] = {
        {{0, 2, -3, 0, 0, 0}, {"SetPageRotation", "SetPageScale"}},
        {{2, 0, 0, 4, 0, 0}, {"SetPageScale"}},
    };
    for (const Case& c : cases) {
        Dev d;
        Standin_XformDelete(d.xo);
        d.xo = Standin_XformCreate(&c.m);
        d.pen.fl = LA_GEOMETRIC;
        d.pen.elWidth.e = 3;
        Path path;
        path.move(10, 10).line(200, 50).line(30, 90);
        EXPECT_TRUE(d.stroke(path));
        Names n = opNames(d.ops());
        auto paint = std::find(n.begin(), n.end(), "PaintPath");
        ASSERT_NE(paint, n.end());
        Names before(paint - (long)c.around.size(), paint);
        EXPECT_EQ(before, c.around);
        Names after(paint + 1, paint + 1 + (long)c.around.size());
        EXPECT_EQ(Names(after.rbegin(), after.rend()), c.around);
        // The path itself is in device pixels, built before the transform.
        EXPECT_LT(std::find(n.begin(), n.end(), "LinePath") - n.begin(), paint - n.begin() - 1);
    }
}

// Null surface, null path, null pen, and a geometric pen without a transform each fail with error
// 87.
TEST(Paths, MissingArgumentsAndFailedOutputWriteNothing) {
    Dev d;
    Path path;
    path.move(1, 1).line(5, 5);
    LINEATTRS geo{};
    geo.fl = LA_GEOMETRIC;
    EngSetLastError(0);
    EXPECT_FALSE(DrvFillPath(nullptr, path, nullptr, d.brush, nullptr, R2_COPYPEN, 0));
    EXPECT_EQ(EngGetLastError(), 87u);
    EngSetLastError(0);
    EXPECT_FALSE(
        DrvStrokePath(&d.r.surface, nullptr, nullptr, d.xo, d.brush, nullptr, &d.pen, R2_COPYPEN));
    EXPECT_EQ(EngGetLastError(), 87u);
    EngSetLastError(0);
    EXPECT_FALSE(
        DrvStrokePath(&d.r.surface, path, nullptr, d.xo, d.brush, nullptr, nullptr, R2_COPYPEN));
    EXPECT_EQ(EngGetLastError(), 87u);
    EngSetLastError(0);
    EXPECT_FALSE(DrvStrokeAndFillPath(&d.r.surface, path, nullptr, nullptr, d.brush, &geo, d.brush,
                                      nullptr, R2_COPYPEN, 0));
    EXPECT_EQ(EngGetLastError(), 87u);
    // A surface whose device record is not this one fails too; nothing is written for any of
    // these.
    SURFOBJ foreign{};
    XLPDEV other{};
    foreign.dhpdev = (DHPDEV)&other;
    EXPECT_FALSE(DrvFillPath(&foreign, path, nullptr, d.brush, nullptr, R2_COPYPEN, 0));
    EXPECT_TRUE(shapes(d.ops()).empty());

    d.r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    // The count covers both the sink's bytes and those still buffered, so a write held back in the
    // buffer would also show.
    const size_t before = d.r.sink.out.size() + d.r->xl.outbuf.count;
    EXPECT_FALSE(d.fill(path));
    EXPECT_FALSE(d.stroke(path));
    EXPECT_FALSE(d.both(path));
    EXPECT_EQ(d.r.sink.out.size() + d.r->xl.outbuf.count, before);
}

// ---- Clips -----------------------------------------------------------------------------

// What a fill of a triangle wrote for its clip: the operators before its own
// path, summed up as "page", "rect" and "path".
std::string clipOps(const std::vector<xld::Op>& ops) {
    // The last NewPath starts the triangle's own path; with none, every operator counts as clip.
    size_t own = ops.size();
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].tag == XLO_NewPath) own = i;
    std::string out;
    for (size_t i = 0; i < own; ++i) {
        const char* s = ops[i].tag == XLO_SetClipToPage      ? "page"
                        : ops[i].tag == XLO_SetClipRectangle ? "rect"
                        : ops[i].tag == XLO_SetClipReplace   ? "path"
                                                             : nullptr;
        if (s) out += out.empty() ? s : std::string(" ") + s;
    }
    return out;
}

// One device serves all steps, so each expectation depends on the clip left by the step before it.
TEST(Clips, TheClipIsSentOnlyWhenItChanges) {
    const RECTL page = {0, 0, 5000, 5000};
    Clip trivial(Standin_ClipCreateTrivial(&page));
    Clip big(rectClip(0, 0, 1000, 1000)), small(rectClip(20, 20, 40, 40)),
        other(rectClip(20, 20, 41, 40)), region(regionClip()), moved(regionClip(5));
    struct Step {
        const char* what;
        CLIPOBJ* clip;
        std::function<void(XLPDEV*)> before;
        std::string want;
    } steps[] = {
        {"first drawing of a sheet side", nullptr, nullptr, "page"},
        {"no clip again", nullptr, nullptr, ""},
        {"rectangle holding the bounds", big, nullptr, ""},
        {"smaller rectangle", small, nullptr, "rect"},
        {"same rectangle", small, nullptr, ""},
        {"other rectangle", other, nullptr, "rect"},
        {"holding rectangle after a rectangle", big, nullptr, "page"},
        {"complex", region, nullptr, "path"},
        {"same complex", region, nullptr, ""},
        {"changed complex of equal size", moved, nullptr, "path"},
        {"trivial after a path", trivial, nullptr, "page"},
        {"complex again", moved, nullptr, "path"},
        // The logical page writes its own SetClipToPage; its first drawing
        // still begins with one.
        {"after a logical page start", moved, [](XLPDEV* p) { ASSERT_TRUE(XlSetClipToPage(p)); },
         "page page path"},
        {"no clip after a logical page start", nullptr,
         [](XLPDEV* p) { ASSERT_TRUE(XlSetClipToPage(p)); }, "page page"},
        {"after a new sheet side", moved, [](XLPDEV* p) { XlInitCgs(p); }, "page path"},
        {"rectangle after a new sheet side", small, [](XLPDEV* p) { XlInitCgs(p); }, "page rect"},
    };
    Dev d;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        // Only bytes written from here on are parsed as a fragment, so each step sees just its own
        // operators.
        const size_t mark = d.r.bytes().size();
        // The step's setup runs after the mark, so its own writes are counted.
        if (st.before) st.before(d.r);
        Path tri;
        tri.move(10, 10).line(50, 12).line(30, 30).close();
        EXPECT_TRUE(d.fill(tri, st.clip));
        std::vector<uint8_t> all = d.r.bytes();
        xld::Dump part = xld::parse(std::vector<uint8_t>(all.begin() + (long)mark, all.end()),
                                    xld::Mode::Fragment);
        EXPECT_TRUE(part.ok());
        EXPECT_EQ(clipOps(part.ops), st.want);
    }
    // Parsing the whole stream checks the fragments joined into a valid one.
    d.ops(); // the whole stream passes the dumper
}

// The points a complex clip of the given outline was sent with.
Points clipPoints(Dev& d, Path& outline) {
    // The fill's clip operators come before its NewPath; their points are the clip outline as
    // sent.
    Clip clip(Standin_ClipCreatePath(outline));
    Path tri;
    tri.move(60, 20).line(70, 22).line(65, 30).close();
    EXPECT_TRUE(d.fill(tri, clip));
    std::vector<xld::Op> ops = d.ops();
    size_t own = ops.size();
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].tag == XLO_NewPath) own = i;
    return pointsOf(std::vector<xld::Op>(ops.begin(), ops.begin() + (long)own));
}

// An edge moving one pixel across over more rows than the threshold gets a corner point that turns
// it into a square step.
TEST(Clips, OnePixelStepsOfAComplexClipAreWidenedOverTheThreshold) {
    struct Case {
        const char* what;
        bool expand, high;
        std::vector<POINTL> outline;
        Points want;
    } cases[] = {
        {"right step",
         true,
         false,
         {{100, 10}, {101, 50}, {50, 50}, {50, 10}},
         {{100, 10}, {101, 10}, {101, 50}, {50, 50}, {50, 10}}},
        {"left step",
         true,
         false,
         {{101, 10}, {100, 50}, {50, 50}, {50, 10}},
         {{101, 10}, {101, 50}, {100, 50}, {50, 50}, {50, 10}}},
        {"down step",
         true,
         false,
         {{10, 100}, {50, 101}, {50, 150}, {10, 150}},
         {{10, 100}, {10, 101}, {50, 101}, {50, 150}, {10, 150}}},
        {"up step",
         true,
         false,
         {{10, 101}, {50, 100}, {50, 150}, {10, 150}},
         {{10, 101}, {50, 101}, {50, 100}, {50, 150}, {10, 150}}},
        {"just at the threshold",
         true,
         false,
         {{100, 10}, {101, 20}, {50, 20}, {50, 10}},
         {{100, 10}, {101, 20}, {50, 20}, {50, 10}}},
        {"just over the threshold",
         true,
         false,
         {{100, 10}, {101, 21}, {50, 21}, {50, 10}},
         {{100, 10}, {101, 10}, {101, 21}, {50, 21}, {50, 10}}},
        {"at the high threshold",
         true,
         true,
         {{100, 10}, {101, 110}, {50, 110}, {50, 10}},
         {{100, 10}, {101, 110}, {50, 110}, {50, 10}}},
        {"over the high threshold",
         true,
         true,
         {{100, 10}, {101, 111}, {50, 111}, {50, 10}},
         {{100, 10}, {101, 10}, {101, 111}, {50, 111}, {50, 10}}},
        {"switched off",
         false,
         false,
         {{100, 10}, {101, 50}, {50, 50}, {50, 10}},
         {{100, 10}, {101, 50}, {50, 50}, {50, 10}}},
        // The closing edge is widened too; its end is left to CloseSubPath.
        {"closing edge",
         true,
         false,
         {{101, 50}, {50, 50}, {50, 10}, {100, 10}},
         {{101, 50}, {50, 50}, {50, 10}, {100, 10}, {101, 10}}},
    };
    // Each case gets its own device with both switches set before the clip is sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dev d;
        setSwitch(d.r, EXTRA_CLIP_REGION_EXPANSION, c.expand);
        setSwitch(d.r, EXTRA_CLIP_EXPANSION_THRESHOLD, c.high);
        Path outline;
        outline.move(c.outline[0].x, c.outline[0].y);
        for (size_t i = 1; i < c.outline.size(); ++i)
            outline.line(c.outline[i].x, c.outline[i].y);
        outline.close();
        EXPECT_EQ(clipPoints(d, outline), c.want);
    }
}

TEST(Clips, ARectangleFillUnderASmallerRectangleIsClippedByTheDriver) {
    {
        // The rectangle fill is cut to the clip by the driver: 10..50 x 10..30 against 20..100 x
        // 0..25 gives 20, 10, 50, 25.
        Dev d;
        Clip clip(rectClip(20, 0, 100, 25));
        Path path;
        path.rect(10, 10, 50, 30);
        EXPECT_TRUE(d.fill(path, clip));
        auto ops = d.ops();
        EXPECT_EQ(shapes(ops), (Names{"SetClipToPage", "Rectangle"}));
        EXPECT_EQ(box(ops, "Rectangle"), (Values{20, 10, 50, 25}));
    }
    {
        Dev d;
        const size_t before = d.r.bytes().size();
        // A clip wholly apart from the rectangle writes nothing, yet the fill still returns TRUE.
        Clip clip(rectClip(60, 60, 100, 100));
        Path path;
        path.rect(10, 10, 50, 30);
        EXPECT_TRUE(d.fill(path, clip));
        EXPECT_EQ(d.r.bytes().size(), before);
    }
}

TEST(Clips, AComplexClipWhoseSendFailedIsSentAgain) {
    // Every allocation of the call fails in turn; whenever the call failed
    // before the clip was set, the next call with the same clip sends it
    // again. (One that set it from the engine's path, its copy lost, may
    // send it again too.)
    auto since = [](Dev& d, size_t mark) {
        std::vector<uint8_t> all = d.r.bytes();
        return clipOps(xld::parse(std::vector<uint8_t>(all.begin() + (long)mark, all.end()),
                                  xld::Mode::Fragment)
                           .ops);
    };
    int unset = 0;
    // For k from 0 to 11 pool allocations fail after the k-th; a call that still succeeds is
    // skipped.
    for (long k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        Dev d;
        // Slanted outlines: sent as point lists, not as rectangles.
        Path first, second;
        first.move(0, 0).line(300, 10).line(20, 200).close();
        second.move(0, 0).line(305, 10).line(20, 200).close();
        Clip region(Standin_ClipCreatePath(first));
        Path tri;
        tri.move(10, 10).line(50, 12).line(30, 30).close();
        ASSERT_TRUE(d.fill(tri, region));
        Clip moved(Standin_ClipCreatePath(second));
        size_t mark = d.r.bytes().size();
        // Allocations fail only around this fill and are restored at once, so the retry below runs
        // normally.
        Standin_FailPoolAllocAfter(k);
        const BOOL ok = d.fill(tri, moved);
        Standin_FailPoolAllocAfter(-1);
        if (ok) continue;
        // Whether the failed call got the path clip out decides if the retry must send it.
        const bool set = since(d, mark).find("path") != std::string::npos;
        if (!set) ++unset;
        mark = d.r.bytes().size();
        EXPECT_TRUE(d.fill(tri, moved));
        if (!set) {
            EXPECT_NE(since(d, mark).find("path"), std::string::npos);
        }
    }
    // At least one k must fail before the clip is set, or the check on the retry would never have
    // run.
    EXPECT_GT(unset, 0);
}

} // namespace
