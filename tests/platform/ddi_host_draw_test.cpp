// The DDI host's drawing calls over the fake driver: each call arrives with
// its objects and is logged, calls the surface did not hook or DEVINFO does
// not claim are refused, brushes are realised once on first use, and blits
// the driver hands back to the engine are recorded.
#include "ddi_host_fixture.h"

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include "standin/ddihost.h"

namespace {

// Member initialisers snapshot the engine's live-object counters before SetUp; TearDown frees the
// fixture's own objects and then requires the counters to be back at these values, so a test that
// leaks a path, clip, transform, translation or brush fails.
struct Draw : qt::DdiHost {
    long paths = Standin_EngLivePaths(), clips = Standin_EngLiveClips();
    long xforms = Standin_EngLiveXforms(), xlates = Standin_EngLiveXlates();
    long brushes = Standin_EngLiveBrushes();
    STANDIN_DDI_DC* dc = nullptr;
    PATHOBJ* lines = nullptr;  // a closed triangle
    PATHOBJ* curves = nullptr; // a line and a curve, closed
    CLIPOBJ* clip = nullptr;
    XFORMOBJ* xform = nullptr;
    HBITMAP hbm = nullptr;
    SURFOBJ* bitmap = nullptr;
    LINEATTRS cosmetic{}, geometric{};

    // Builds the objects tests may pass: a three-point closed triangle, a path of one line and one
    // Bezier, a 100 by 100 rectangle clip, a transform scaling by 2, and a locked 8 by 8 24-bpp
    // bitmap.
    void SetUp() override {
        qt::DdiHost::SetUp();
        lines = Standin_PathCreate();
        Standin_PathMoveTo(lines, 0, 0);
        Standin_PathLineTo(lines, 160, 0);
        Standin_PathLineTo(lines, 160, 320);
        Standin_PathCloseFigure(lines);
        curves = Standin_PathCreate();
        const POINTFIX c[3] = {{200, 40}, {240, 80}, {240, 160}};
        // The move to 32,32, the line to 160,32 and the three Bezier points make the five points
        // drivers report; their extremes give bounds left 32, right 240 and bottom 160.
        Standin_PathMoveTo(curves, 32, 32);
        Standin_PathLineTo(curves, 160, 32);
        Standin_PathBezierTo(curves, c);
        Standin_PathCloseFigure(curves);
        RECTL r{0, 0, 100, 100};
        clip = Standin_ClipCreateRect(&r);
        XFORML m{2, 0, 0, 2, 0, 0};
        xform = Standin_XformCreate(&m);
        hbm = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, 0, nullptr);
        bitmap = EngLockSurface((HSURF)hbm);
        // The cosmetic pen sets its integer width, the geometric one LA_GEOMETRIC with a float
        // width; this is what the GCAPS_GEOMETRICWIDE cases tell apart.
        cosmetic.elWidth.l = 1;
        geometric.fl = LA_GEOMETRIC;
        geometric.elWidth.e = 4.5f;
    }
    void TearDown() override {
        // A test that did not delete its DC leaves it in dc; the DC goes first, then the objects,
        // then the punts, all before the base teardown and the counter checks.
        if (dc) Standin_DdiHostDeleteDC(dc);
        EngDeletePath(lines);
        EngDeletePath(curves);
        Standin_ClipDelete(clip);
        Standin_XformDelete(xform);
        EngUnlockSurface(bitmap);
        EngDeleteSurface((HSURF)hbm);
        Standin_EngClearPunts();
        qt::DdiHost::TearDown();
        EXPECT_EQ(Standin_EngLivePaths(), paths);
        EXPECT_EQ(Standin_EngLiveClips(), clips);
        EXPECT_EQ(Standin_EngLiveXforms(), xforms);
        EXPECT_EQ(Standin_EngLiveXlates(), xlates);
        EXPECT_EQ(Standin_EngLiveBrushes(), brushes);
    }
    STANDIN_DDI_DC* open() {
        // The driver is loaded on first use in a test, and the new DC is kept in dc so TearDown
        // can delete it.
        if (!drv) load();
        dc = createDC();
        // EXPECT rather than ASSERT, so the null is returned and callers assert on it.
        EXPECT_NE(dc, nullptr);
        return dc;
    }
    BOOL fill(BRUSHOBJ* brush, FLONG options = FP_ALTERNATEMODE) {
        // Fills the triangle under the fixture clip with no brush origin.
        return Standin_DdiHostFillPath(dc, lines, clip, brush, nullptr, R2_COPYPEN, options);
    }
    // Picks the received calls for one DDI index, keeping their order.
    std::vector<FakeDrawCall> of(ULONG index) {
        std::vector<FakeDrawCall> v;
        for (const FakeDrawCall& c : received())
            if (c.index == index) v.push_back(c);
        return v;
    }
};

// COLORREF values with red in the low byte; the device colour has the bytes reversed, as 0xFF0000
// for RED shows.
constexpr COLORREF RED = 0x0000FF, BLUE = 0xFF0000;

} // namespace

TEST_F(Draw, EachCallArrivesWithItsObjectsAndIsLogged) {
    ASSERT_TRUE(open());
    SURFOBJ* device = Standin_DdiHostSurface(dc);
    XLATEOBJ* xl = Standin_XlateCreate(STANDIN_XLATE_TRIVIAL);
    BRUSHOBJ* pen = Standin_DdiHostCreateSolidBrush(dc, 0x332211);
    BRUSHOBJ* paint = Standin_DdiHostCreateSolidBrush(dc, RED);
    // Blue in the low byte of the device colour.
    EXPECT_EQ(pen->iSolidColor, 0x112233u);
    EXPECT_EQ(Standin_DdiHostDeviceColor(dc, RED), 0xFF0000u);
    set("fetchBrush", 1);
    RECTL dst{10, 20, 18, 28}, srcRect{0, 0, 8, 8};
    POINTL srcPt{1, 2}, org{0, 0};
    // Drops the calls logged while the DC was created, so the log holds only the seven below.
    Standin_DdiHostClearCalls(drv);

    EXPECT_TRUE(Standin_DdiHostBitBlt(dc, bitmap, nullptr, clip, xl, &dst, &srcPt, nullptr, paint,
                                      &org, 0xCCCC));
    EXPECT_TRUE(Standin_DdiHostStretchBlt(dc, bitmap, nullptr, clip, xl, nullptr, nullptr, &dst,
                                          &srcRect, nullptr, 3));
    EXPECT_TRUE(Standin_DdiHostCopyBits(dc, bitmap, clip, xl, &dst, &srcPt));
    EXPECT_TRUE(Standin_DdiHostReadBits(dc, bitmap, nullptr, xl, &srcRect, &srcPt));
    EXPECT_TRUE(
        Standin_DdiHostStrokePath(dc, curves, clip, xform, pen, &org, &cosmetic, R2_COPYPEN));
    EXPECT_TRUE(
        Standin_DdiHostFillPath(dc, curves, clip, paint, &org, R2_COPYPEN, FP_ALTERNATEMODE));
    EXPECT_TRUE(Standin_DdiHostStrokeAndFillPath(dc, curves, clip, xform, pen, &geometric, paint,
                                                 &org, R2_COPYPEN, FP_WINDINGMODE));

    // ReadBits reaches the driver as DrvCopyBits, hence the second INDEX_DrvCopyBits.
    const ULONG want[] = {INDEX_DrvBitBlt,           INDEX_DrvStretchBlt, INDEX_DrvCopyBits,
                          INDEX_DrvCopyBits,         INDEX_DrvStrokePath, INDEX_DrvFillPath,
                          INDEX_DrvStrokeAndFillPath};
    std::vector<STANDIN_DDI_CALL> log = calls();
    std::vector<FakeDrawCall> got = received();
    ASSERT_EQ(log.size(), std::size(want));
    ASSERT_EQ(got.size(), std::size(want));
    // Every call is logged with this DC's PDEV, a TRUE result and no refusal, and the driver saw
    // the same sequence.
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].iFunc, want[i]) << i;
        EXPECT_EQ(log[i].dhpdev, Standin_DdiHostPdev(dc)) << i;
        EXPECT_EQ(log[i].result, TRUE) << i;
        EXPECT_FALSE(log[i].refused) << i;
        EXPECT_EQ(got[i].index, want[i]) << i;
    }
    // Blits: the device as target, the caller's objects as given.
    EXPECT_EQ(got[0].target, device);
    EXPECT_EQ(got[0].source, bitmap);
    EXPECT_EQ(got[0].clip, clip);
    EXPECT_EQ(got[0].xlate, xl);
    EXPECT_EQ(got[0].brush, paint);
    // The brush's device colour, RED with its bytes reversed.
    EXPECT_EQ(got[0].solidColor, 0xFF0000u);
    EXPECT_EQ(got[0].dstRect.bottom, 28);
    EXPECT_EQ(got[0].srcPoint.y, 2);
    EXPECT_EQ(got[0].rop4, 0xCCCCu);
    EXPECT_EQ(got[1].srcRect.right, 8);
    EXPECT_EQ(got[1].mode, 3u);
    EXPECT_TRUE(got[2].target == device && got[2].source == bitmap);
    // Reading back: from the device into the bitmap.
    EXPECT_TRUE(got[3].target == bitmap && got[3].source == device);
    EXPECT_EQ(got[3].clip, nullptr);
    // Paths: enumerated by the driver as the engine hands them out.
    for (int i = 4; i < 7; ++i) {
        EXPECT_EQ(got[i].target, device) << i;
        EXPECT_EQ(got[i].path, curves) << i;
        EXPECT_EQ(got[i].batches, 2u) << i;
        // Five points: the move, the line end and three Bezier points, matching the bounds checked
        // next.
        EXPECT_EQ(got[i].points, 5u) << i;
        EXPECT_TRUE(got[i].bounds.xLeft == 32 && got[i].bounds.xRight == 240 &&
                    got[i].bounds.yBottom == 160)
            << i;
        EXPECT_EQ(got[i].mix, (ULONG)R2_COPYPEN) << i;
    }
    EXPECT_TRUE(got[4].xform == xform && got[4].line == &cosmetic && got[4].brush == pen);
    // The pen's device colour: 0x332211 with its bytes reversed.
    EXPECT_EQ(got[4].solidColor, 0x112233u);
    EXPECT_TRUE(got[5].fill == paint && got[5].options == FP_ALTERNATEMODE);
    EXPECT_TRUE(got[6].brush == pen && got[6].fill == paint && got[6].line == &geometric &&
                got[6].options == FP_WINDINGMODE);

    // Freed here so the live counters match in TearDown.
    Standin_BrushDelete(pen);
    Standin_BrushDelete(paint);
    Standin_XlateDelete(xl);
}

TEST_F(Draw, CallsTheSurfaceDidNotHookOrDevinfoDoesNotClaimAreRefused) {
    enum Call {
        BITBLT,
        STRETCHBLT,
        COPYBITS,
        READBITS,
        STROKE_CURVES,
        STROKE_GEOMETRIC,
        STROKE_LINES,
        FILL_ALTERNATE,
        FILL_WINDING,
        STROKE_AND_FILL
    };
    // hooks and caps are handed to the fake driver before each DC is opened; reached is true only
    // where the removed flag does not concern the call: lines need no GCAPS_BEZIERS, a cosmetic
    // pen no GCAPS_GEOMETRICWIDE, a winding fill no GCAPS_ALTERNATEFILL.
    struct Case {
        const char* name;
        FLONG hooks, caps;
        Call call;
        ULONG index;
        bool reached;
    } cases[] = {
        {"blit unhooked", FAKE_HOOKS & ~HOOK_BITBLT, FAKE_CAPS, BITBLT, INDEX_DrvBitBlt, false},
        {"stretch unhooked", 0, FAKE_CAPS, STRETCHBLT, INDEX_DrvStretchBlt, false},
        {"copy unhooked", FAKE_HOOKS & ~HOOK_COPYBITS, FAKE_CAPS, COPYBITS, INDEX_DrvCopyBits,
         false},
        {"read unhooked", FAKE_HOOKS & ~HOOK_COPYBITS, FAKE_CAPS, READBITS, INDEX_DrvCopyBits,
         false},
        {"stroke unhooked", FAKE_HOOKS & ~HOOK_STROKEPATH, FAKE_CAPS, STROKE_LINES,
         INDEX_DrvStrokePath, false},
        {"fill unhooked", FAKE_HOOKS & ~HOOK_FILLPATH, FAKE_CAPS, FILL_ALTERNATE, INDEX_DrvFillPath,
         false},
        {"stroke and fill unhooked", FAKE_HOOKS & ~HOOK_STROKEANDFILLPATH, FAKE_CAPS,
         STROKE_AND_FILL, INDEX_DrvStrokeAndFillPath, false},
        {"curves without GCAPS_BEZIERS", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_BEZIERS, STROKE_CURVES,
         INDEX_DrvStrokePath, false},
        {"lines without GCAPS_BEZIERS", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_BEZIERS, STROKE_LINES,
         INDEX_DrvStrokePath, true},
        {"geometric pen without GCAPS_GEOMETRICWIDE", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_GEOMETRICWIDE,
         STROKE_GEOMETRIC, INDEX_DrvStrokePath, false},
        {"cosmetic pen without GCAPS_GEOMETRICWIDE", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_GEOMETRICWIDE,
         STROKE_LINES, INDEX_DrvStrokePath, true},
        {"alternate without GCAPS_ALTERNATEFILL", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_ALTERNATEFILL,
         FILL_ALTERNATE, INDEX_DrvFillPath, false},
        {"winding without GCAPS_ALTERNATEFILL", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_ALTERNATEFILL,
         FILL_WINDING, INDEX_DrvFillPath, true},
        {"winding without GCAPS_WINDINGFILL", FAKE_HOOKS, FAKE_CAPS & ~GCAPS_WINDINGFILL,
         FILL_WINDING, INDEX_DrvFillPath, false},
        {"stroke and fill winding without GCAPS_WINDINGFILL", FAKE_HOOKS,
         FAKE_CAPS & ~GCAPS_WINDINGFILL, STROKE_AND_FILL, INDEX_DrvStrokeAndFillPath, false},
    };
    // The driver is loaded once; each case opens a fresh DC after the settings are made.
    ASSERT_TRUE(load());
    for (const Case& c : cases) {
        set("hooks", (int)c.hooks);
        set("caps", (int)c.caps);
        ASSERT_TRUE(open()) << c.name;
        BRUSHOBJ* b = Standin_DdiHostCreateSolidBrush(dc, 0);
        RECTL r{0, 0, 8, 8};
        POINTL p{0, 0};
        // Clearing both the host log and the fixture's record leaves exactly the call under test
        // in each.
        Standin_DdiHostClearCalls(drv);
        reset();
        // Indexed by Call, so the lambdas must stay in the order of the enum.
        std::function<BOOL()> run[] = {
            [&] {
                return Standin_DdiHostBitBlt(dc, bitmap, nullptr, nullptr, nullptr, &r, &p, nullptr,
                                             b, nullptr, 0xCCCC);
            },
            [&] {
                return Standin_DdiHostStretchBlt(dc, bitmap, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, &r, &r, nullptr, 3);
            },
            [&] { return Standin_DdiHostCopyBits(dc, bitmap, nullptr, nullptr, &r, &p); },
            [&] { return Standin_DdiHostReadBits(dc, bitmap, nullptr, nullptr, &r, &p); },
            [&] {
                return Standin_DdiHostStrokePath(dc, curves, nullptr, xform, b, nullptr, &cosmetic,
                                                 R2_COPYPEN);
            },
            [&] {
                return Standin_DdiHostStrokePath(dc, lines, nullptr, xform, b, nullptr, &geometric,
                                                 R2_COPYPEN);
            },
            [&] {
                return Standin_DdiHostStrokePath(dc, lines, nullptr, xform, b, nullptr, &cosmetic,
                                                 R2_COPYPEN);
            },
            [&] { return fill(b, FP_ALTERNATEMODE); },
            [&] { return fill(b, FP_WINDINGMODE); },
            [&] {
                return Standin_DdiHostStrokeAndFillPath(dc, lines, nullptr, xform, b, &cosmetic, b,
                                                        nullptr, R2_COPYPEN, FP_WINDINGMODE);
            },
        };
        SetLastError(0);
        BOOL ok = run[c.call]();
        std::vector<STANDIN_DDI_CALL> log = calls();
        // Refused or not, the call is logged exactly once under its own index.
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].iFunc, c.index) << c.name;
        if (c.reached) {
            EXPECT_TRUE(ok) << c.name;
            EXPECT_FALSE(log[0].refused) << c.name;
            EXPECT_EQ(received().size(), 1u) << c.name;
        } else {
            // Refused as it stands, never simplified into another call.
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED) << c.name;
            EXPECT_TRUE(log[0].refused) << c.name;
            // The log records the same error code that GetLastError reports.
            EXPECT_EQ(log[0].error, (ULONG)ERROR_NOT_SUPPORTED) << c.name;
            EXPECT_TRUE(received().empty()) << c.name;
        }
        // Per-case cleanup; dc is cleared so TearDown does not delete the DC again.
        Standin_BrushDelete(b);
        Standin_DdiHostDeleteDC(dc);
        dc = nullptr;
    }
}

TEST_F(Draw, ObjectsThatAreNotLiveAndUnknownFillModesAreRefusedUnlogged) {
    ASSERT_TRUE(open());
    // A path created and deleted at once is no longer live, and a zeroed CLIPOBJ on the stack was
    // never made by the engine.
    PATHOBJ* gone = Standin_PathCreate();
    EngDeletePath(gone);
    CLIPOBJ notAClip{};
    Standin_DdiHostClearCalls(drv);
    struct Bad {
        const char* name;
        std::function<BOOL()> call;
    } bad[] = {
        {"deleted path",
         [&] {
             return Standin_DdiHostFillPath(dc, gone, nullptr, nullptr, nullptr, R2_COPYPEN,
                                            FP_ALTERNATEMODE);
         }},
        {"foreign clip",
         [&] {
             return Standin_DdiHostFillPath(dc, lines, &notAClip, nullptr, nullptr, R2_COPYPEN,
                                            FP_ALTERNATEMODE);
         }},
        {"fill mode 3", [&] { return fill(nullptr, 3); }},
        {"device as the bitmap to copy",
         [&] {
             return Standin_DdiHostCopyBits(dc, Standin_DdiHostSurface(dc), nullptr, nullptr,
                                            nullptr, nullptr);
         }},
    };
    // Unlike refused calls, these fail before logging: each gives FALSE and
    // ERROR_INVALID_PARAMETER, and neither the host log nor the driver sees anything.
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_FALSE(b.call()) << b.name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << b.name;
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(received().empty());
}

TEST_F(Draw, HatchBrushIsRealisedOnceOnFirstUse) {
    ASSERT_TRUE(open());
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_CROSS, RED, BLUE);
    ASSERT_NE(hatch, nullptr);
    // A hatch brush has no solid colour, shown as 0xFFFFFFFF, and no realisation until a drawing
    // call needs one.
    EXPECT_EQ(hatch->iSolidColor, 0xFFFFFFFFu);
    EXPECT_EQ(hatch->pvRbrush, nullptr);
    set("fetchBrush", 1);
    Standin_DdiHostClearCalls(drv);
    // Two fills: the first realises the brush, the second reuses it.
    ASSERT_TRUE(fill(hatch));
    ASSERT_TRUE(fill(hatch));

    std::vector<FakeDrawCall> realised = of(INDEX_DrvRealizeBrush);
    ASSERT_EQ(realised.size(), 1u);
    const FakeDrawCall& r = realised[0];
    EXPECT_EQ(r.brush, hatch);
    EXPECT_EQ(r.target, Standin_DdiHostSurface(dc));
    EXPECT_EQ(r.mask, nullptr);
    EXPECT_EQ(r.iHatch, (ULONG)HS_CROSS);
    // A 1-bpp pattern with 1 bits on the hatch lines; 0 is the background.
    ASSERT_NE(r.source, nullptr);
    EXPECT_EQ(r.source->iBitmapFormat, (ULONG)BMF_1BPP);
    EXPECT_TRUE(r.source->sizlBitmap.cx == 8 && r.source->sizlBitmap.cy == 8);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            // 9 is neither 0 nor 1, so a read that never wrote v fails.
            ULONG v = 9;
            ASSERT_TRUE(Standin_BitmapGetPixel(r.source, x, y, &v));
            // For HS_CROSS at 8 by 8, row 3 and column 3 are set and every other bit is clear.
            EXPECT_EQ(v, (x == 3 || y == 3) ? 1u : 0u) << x << "," << y;
        }
    ASSERT_NE(r.xlate, nullptr);
    EXPECT_EQ(r.xlate->flXlate, XO_TABLE);
    EXPECT_EQ(r.xlate->cEntries, 2u);
    EXPECT_EQ(r.xlate->pulXlate[0], 0x0000FFu); // blue background
    EXPECT_EQ(r.xlate->pulXlate[1], 0xFF0000u); // red hatch

    std::vector<FakeDrawCall> fills = of(INDEX_DrvFillPath);
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_NE(fills[0].rbrush, nullptr);
    // The realisation is stored in pvRbrush and handed unchanged to each later call.
    EXPECT_EQ(fills[1].rbrush, fills[0].rbrush);
    EXPECT_EQ(hatch->pvRbrush, fills[0].rbrush);
    auto* rb = static_cast<FakeRbrush*>(fills[0].rbrush);
    EXPECT_EQ(rb->iHatch, (ULONG)HS_CROSS);
    EXPECT_EQ(rb->entry1, 0xFF0000u);
    // DrvRealizeBrush runs once, before the first fill and not before the second.
    std::vector<ULONG> want = {INDEX_DrvRealizeBrush, INDEX_DrvFillPath, INDEX_DrvFillPath};
    EXPECT_EQ(order(), want);
    EXPECT_TRUE(Standin_BrushDelete(hatch));
    // A second delete of the same brush returns FALSE.
    EXPECT_FALSE(Standin_BrushDelete(hatch));
}

TEST_F(Draw, FailingRealisationGivesNullAndIsTriedAgain) {
    ASSERT_TRUE(open());
    // A 4-bpp pattern with its colour table, realised with index 6.
    HBITMAP pat = EngCreateBitmap(SIZEL{4, 2}, 0, BMF_4BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* pso = EngLockSurface((HSURF)pat);
    const ULONG table[16] = {0x000000, 0xFFFFFF, 0x00FF00};
    XLATEOBJ* xl = Standin_XlateCreateTable(table, 16);
    BRUSHOBJ* brush = Standin_DdiHostCreatePatternBrush(dc, pso, xl, HS_DDI_MAX);
    ASSERT_NE(brush, nullptr);
    set("fetchBrush", 1);
    set("failRealize", 1);
    Standin_DdiHostClearCalls(drv);
    // While realisation fails each fill still reaches the driver, with a null realisation, and
    // nothing is cached, so the next use tries again.
    ASSERT_TRUE(fill(brush));
    ASSERT_TRUE(fill(brush));
    set("failRealize", 0);
    ASSERT_TRUE(fill(brush));
    ASSERT_TRUE(fill(brush));

    std::vector<FakeDrawCall> fills = of(INDEX_DrvFillPath);
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0].rbrush, nullptr);
    EXPECT_EQ(fills[1].rbrush, nullptr);
    ASSERT_NE(fills[2].rbrush, nullptr);
    EXPECT_EQ(fills[3].rbrush, fills[2].rbrush);
    std::vector<FakeDrawCall> realised = of(INDEX_DrvRealizeBrush);
    ASSERT_EQ(realised.size(), 3u); // two failures, one success, then none
    EXPECT_TRUE(realised[2].source == pso && realised[2].xlate == xl &&
                realised[2].iHatch == (ULONG)HS_DDI_MAX);
    auto* rb = static_cast<FakeRbrush*>(fills[2].rbrush);
    EXPECT_EQ(rb->patternFormat, (ULONG)BMF_4BPP);
    // entry1 is table[1], carried through the translation into the realisation.
    EXPECT_EQ(rb->entry1, 0xFFFFFFu);
    std::vector<STANDIN_DDI_CALL> log = calls();
    // The first logged call is the failed realisation with its FALSE result and error code.
    ASSERT_EQ(log[0].iFunc, (ULONG)INDEX_DrvRealizeBrush);
    EXPECT_EQ(log[0].result, FALSE);
    EXPECT_EQ(log[0].error, (ULONG)ERROR_NOT_ENOUGH_MEMORY);

    // Index below HS_DDI_MAX is a hatch, not a pattern.
    EXPECT_EQ(Standin_DdiHostCreatePatternBrush(dc, pso, xl, HS_DIAGCROSS), nullptr);
    // Cleanup in reverse: brush, translation, then the pattern surface.
    EXPECT_TRUE(Standin_BrushDelete(brush));
    Standin_XlateDelete(xl);
    EngUnlockSurface(pso);
    EngDeleteSurface((HSURF)pat);
}

TEST_F(Draw, SolidBrushesAreNotRealisedAndTheirBlockIsReplaced) {
    ASSERT_TRUE(open());
    BRUSHOBJ* solid = Standin_DdiHostCreateSolidBrush(dc, RED);
    Standin_DdiHostClearCalls(drv);
    SetLastError(0);
    // A solid brush needs no realisation: the query returns null without calling the driver.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr);
    EXPECT_TRUE(calls().empty());
    // The block comes zero-filled at the size asked for.
    auto* first = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(solid, 64));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<BYTE>(first, first + 64), std::vector<BYTE>(64, 0));
    first[0] = 1;
    // A second allocation replaces the first: it starts zeroed although first[0] was set to 1.
    auto* second = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(solid, 8));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 0);
    // A size of 0 gives null.
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(solid, 0), nullptr);
    EXPECT_TRUE(Standin_BrushDelete(solid));
    SetLastError(0);
    // After deletion the brush is not live, so allocation fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(solid, 8), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    // A brush whose DC is gone cannot be realised.
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_VERTICAL, RED, BLUE);
    // dc is cleared so TearDown does not delete the DC again; the brush outlives it and can still
    // be deleted.
    Standin_DdiHostDeleteDC(dc);
    dc = nullptr;
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
    EXPECT_TRUE(Standin_BrushDelete(hatch));
}

TEST_F(Draw, BlitsTheDriverHandsBackAreRecorded) {
    ASSERT_TRUE(open());
    set("puntBitBlt", 1);
    set("puntStretchBlt", 1);
    RECTL dst{1, 2, 3, 4}, src{0, 0, 8, 8};
    POINTL pt{5, 6};
    // With the blits handed back, the host calls still return TRUE and each handback is recorded
    // with its arguments.
    ASSERT_TRUE(Standin_DdiHostBitBlt(dc, bitmap, nullptr, clip, nullptr, &dst, &pt, nullptr,
                                      nullptr, nullptr, 0xAAF0));
    ASSERT_TRUE(Standin_DdiHostStretchBlt(dc, bitmap, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          &dst, &src, nullptr, 4));
    STANDIN_ENG_PUNT p[2];
    // Asks for up to two records and gets both, in call order.
    ASSERT_EQ(Standin_EngPunts(p, 2), 2u);
    EXPECT_EQ(p[0].iCall, (ULONG)STANDIN_PUNT_BITBLT);
    EXPECT_EQ(p[0].target, Standin_DdiHostSurface(dc));
    EXPECT_EQ(p[0].source, bitmap);
    EXPECT_EQ(p[0].clip, clip);
    EXPECT_EQ(p[0].rop4, 0xAAF0u);
    EXPECT_EQ(p[0].srcPoint.x, 5);
    EXPECT_EQ(p[1].iCall, (ULONG)STANDIN_PUNT_STRETCHBLT);
    EXPECT_EQ(p[1].srcRect.right, 8);
    EXPECT_EQ(p[1].mode, 4u);
}
