// Engine transforms (complexity, the matrix in both forms, points forward and
// back) and colour translations in each form a driver meets.
#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every test in this file uses this fixture. It reads the live transform and translation counts
// when the fixture is built, before the test body runs. TearDown then expects both counts to be
// back to those values, so each object a test creates must be deleted before the test ends.
struct Leaks : ::testing::Test {
    long xforms = Standin_EngLiveXforms(), xlates = Standin_EngLiveXlates();
    void TearDown() override {
        EXPECT_EQ(Standin_EngLiveXforms(), xforms);
        EXPECT_EQ(Standin_EngLiveXlates(), xlates);
    }
};
using EngineXform = Leaks;
using EngineXlate = Leaks;

// Compares by bits with memcmp rather than with ==, so a FLOATOBJ that came back as -0 for a 0, or
// in any other bit pattern, counts as a mismatch.
bool sameBits(FLOATL a, const FLOATOBJ& b) {
    FLOATL f = FLOATOBJ_GetFloat(&b);
    return std::memcmp(&a, &f, sizeof f) == 0;
}

} // namespace

// Only a matrix with ones on the diagonal and no shear reaches GX_OFFSET or GX_IDENTITY. A
// positive diagonal with no shear gives GX_SCALE even with an offset ("scale" has eDx 7). A
// negative diagonal entry or any off-diagonal entry gives GX_GENERAL.
TEST_F(EngineXform, ComplexityFollowsTheMatrixAndATestMaySetIt) {
    struct Case {
        const char* name;
        XFORML m;
        ULONG want;
    } cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, GX_IDENTITY},
        {"offset", {1, 0, 0, 1, 12.5f, -3}, GX_OFFSET},
        {"scale", {0.25f, 0, 0, 3, 7, 0}, GX_SCALE},
        {"mirrored scale", {-1, 0, 0, 1, 0, 0}, GX_GENERAL},
        {"flipped y", {2, 0, 0, -2, 0, 0}, GX_GENERAL},
        {"quarter turn", {0, 1, -1, 0, 0, 0}, GX_GENERAL},
        {"shear", {1, 0.5f, 0, 1, 0, 0}, GX_GENERAL},
    };
    for (const Case& c : cases) {
        XFORMOBJ* xo = Standin_XformCreate(&c.m);
        ASSERT_NE(xo, nullptr);
        XFORML got{};
        FLOATOBJ_XFORM fo{};
        // Both getters must report the same complexity, and the XFORML must come back byte for
        // byte as given.
        EXPECT_EQ(XFORMOBJ_iGetXform(xo, &got), c.want) << c.name;
        EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(xo, &fo), c.want) << c.name;
        EXPECT_EQ(std::memcmp(&got, &c.m, sizeof got), 0) << c.name;
        EXPECT_TRUE(sameBits(c.m.eM11, fo.eM11) && sameBits(c.m.eM12, fo.eM12) &&
                    sameBits(c.m.eM21, fo.eM21) && sameBits(c.m.eM22, fo.eM22) &&
                    sameBits(c.m.eDx, fo.eDx) && sameBits(c.m.eDy, fo.eDy))
            << c.name;
        // A null output still answers the complexity, so a caller can query it without a buffer.
        EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), c.want) << c.name;
        EXPECT_TRUE(Standin_XformDelete(xo));
    }

    // A scale reported as general, for the renderer's branches that the
    // engine reaches with such matrices.
    XFORML s{2, 0, 0, 2, 0, 0};
    XFORMOBJ* xo = Standin_XformCreate(&s);
    EXPECT_TRUE(Standin_XformSetComplexity(xo, GX_GENERAL));
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), (ULONG)GX_GENERAL);
    EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(xo, nullptr), (ULONG)GX_GENERAL);
    // A value outside the GX_ complexities is refused.
    EXPECT_FALSE(Standin_XformSetComplexity(xo, 4));
    EXPECT_TRUE(Standin_XformDelete(xo));
    // The last error is cleared first, so the check after the call shows that using the deleted
    // object set it.
    SetLastError(0);
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), DDI_ERROR);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// The matrix applies to row vectors: x' = x*eM11 + y*eM21 + eDx and y' = x*eM12 + y*eM22 + eDy.
// For "general", (8,4) gives 6-2+2 = 6 and 2+6 = 8. For "scale", x is 2*3+0.5 = 6.5, which rounds
// to 7, and 28.4 gives 6.5*16 = 104.
TEST_F(EngineXform, PointsGoForwardAndBackRoundedToTheNearest) {
    struct Case {
        const char* name;
        XFORML m;
        POINTL in;
        POINTL out; // forward, in device pixels
        POINTFIX fix;
    } cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, {7, -3}, {7, -3}, {112, -48}},
        {"offset", {1, 0, 0, 1, 10, -5}, {1, 1}, {11, -4}, {176, -64}},
        {"scale", {2, 0, 0, 3, 0.5f, 0}, {3, -2}, {7, -6}, {104, -96}}, // 6.5 rounds away
        {"half scale", {0.5f, 0, 0, 0.5f, 0, 0}, {-3, 5}, {-2, 3}, {-24, 40}},
        {"quarter turn", {0, 1, -1, 0, 0, 0}, {4, 9}, {-9, 4}, {-144, 64}},
        {"general", {0.75f, 0.25f, -0.5f, 1.5f, 2, 0}, {8, 4}, {6, 8}, {96, 128}},
    };
    for (const Case& c : cases) {
        XFORMOBJ* xo = Standin_XformCreate(&c.m);
        POINTL in = c.in, out{}, back{};
        POINTFIX fix{};
        // XF_LTOL answers whole pixels and XF_LTOFX answers 28.4 fixed point, 16 units per pixel:
        // identity (7,-3) becomes (112,-48).
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &in, &out)) << c.name;
        EXPECT_TRUE(out.x == c.out.x && out.y == c.out.y) << c.name << " " << out.x << "," << out.y;
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &in, &fix)) << c.name;
        EXPECT_TRUE(fix.x == c.fix.x && fix.y == c.fix.y) << c.name << " " << fix.x << "," << fix.y;
        // Back from 28.4 lands on the point exactly; back from whole pixels
        // lands on it whenever the forward result was not rounded.
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_FXTOL, 1, &fix, &back)) << c.name;
        EXPECT_TRUE(back.x == in.x && back.y == in.y) << c.name;
        // Skips the two cases whose forward pixels were rounded, picked out by their matrix
        // entries. For "half scale", -1.5 rounded to -2, and -2 maps back to -4 rather than -3.
        if (c.m.eDx != 0.5f && c.m.eM11 != 0.5f) {
            ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 1, &out, &back)) << c.name;
            EXPECT_TRUE(back.x == in.x && back.y == in.y) << c.name;
        }
        EXPECT_TRUE(Standin_XformDelete(xo));
    }
}

TEST_F(EngineXform, InPlaceSingularAndOverflow) {
    XFORML m{1, 0, 0, 1, 5, 5};
    XFORMOBJ* xo = Standin_XformCreate(&m);
    POINTL pts[3] = {{0, 0}, {1, 2}, {-5, -5}};
    // The source and destination may be the same array. Offset (5,5) takes (0,0) to (5,5), (1,2)
    // to (6,7) and (-5,-5) to (0,0).
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 3, pts, pts));
    EXPECT_TRUE(pts[0].x == 5 && pts[1].y == 7 && pts[2].x == 0);
    // A count of zero succeeds even with null point pointers.
    EXPECT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 0, nullptr, nullptr));
    // A mode outside the XF_ set is refused.
    EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, 4, 1, pts, pts));
    // A point that does not fit leaves the output as it was.
    POINTL big[2] = {{1, 1}, {0x7FFFFFF0, 0}}, out[2] = {{-1, -1}, {-1, -1}};
    // The second x times 16 does not fit a LONG in 28.4, so the call fails. out[0] staying -1
    // shows that the first point, which fits, was not written either.
    EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 2, big, out));
    EXPECT_EQ(out[0].x, -1);
    EXPECT_TRUE(Standin_XformDelete(xo));

    // The determinant is 1*4 - 2*2 = 0, so the forward map works but no inverse exists.
    XFORML flat{1, 2, 2, 4, 0, 0};
    xo = Standin_XformCreate(&flat);
    POINTL p{1, 1};
    // The point (1,1) maps forward to (3,6).
    EXPECT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &p, &p));
    SetLastError(0);
    EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 1, &p, &p));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Standin_XformDelete(xo));
    // A deleted transform makes apply answer FALSE.
    EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &p, &p));
}

namespace {

// Counts each call through the int that context points to and answers the complement in 24 bits.
// 0xFF gives 0xFFFF00, and 0xFF000000 gives 0xFFFFFF.
ULONG invert(void* context, ULONG c) {
    ++*static_cast<int*>(context);
    return ~c & 0xFFFFFF;
}

} // namespace

// The table has three entries, so every probe is past its end and answers 0. Trivial passes all 32
// bits, identity keeps the low 24, and byte swap exchanges the low and high bytes. Each 16-bit
// form widens 5 bits v to v<<3|v>>2 and 6 bits to v<<2|v>>4, so 565 green 7 becomes 28 (0x1C). Its
// last two probes have zero low halves and answer 0.
TEST_F(EngineXlate, EachFormAnswersTheProbesAsItsKindMust) {
    const ULONG table[3] = {0x000000, 0x123456, 0xFFFFFF};
    int asked = 0;
    struct Case {
        const char* name;
        XLATEOBJ* xo;
        FLONG fl;
        ULONG entries;
        ULONG probes[4]; // 0xFF, 0xFF00, 0xFF0000, 0xFF000000
    } cases[] = {
        {"table", Standin_XlateCreateTable(table, 3), XO_TABLE, 3, {0, 0, 0, 0}},
        {"trivial",
         Standin_XlateCreate(STANDIN_XLATE_TRIVIAL),
         XO_TRIVIAL,
         0,
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"identity",
         Standin_XlateCreate(STANDIN_XLATE_IDENTITY),
         0,
         0,
         {0xFF, 0xFF00, 0xFF0000, 0}},
        {"byte swap",
         Standin_XlateCreate(STANDIN_XLATE_BYTESWAP),
         0,
         0,
         {0xFF0000, 0xFF00, 0xFF, 0}},
        // 0xFF: green 7 of 63, blue 31; 0xFF00: red 31, green 56 of 63.
        {"5-6-5", Standin_XlateCreate(STANDIN_XLATE_565), 0, 0, {0x001CFF, 0xFFE300, 0, 0}},
        // 0xFF: green 7 of 31, blue 31; 0xFF00: red 31, green 24 of 31.
        {"5-5-5", Standin_XlateCreate(STANDIN_XLATE_555), 0, 0, {0x0039FF, 0xFFC600, 0, 0}},
        {"function",
         Standin_XlateCreateFunction(invert, &asked, 0),
         0,
         0,
         {0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF}},
    };
    const ULONG probe[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    for (const Case& c : cases) {
        ASSERT_NE(c.xo, nullptr) << c.name;
        // Only the table form exposes entries. Every other form has a zero count and no table
        // pointer.
        EXPECT_EQ(c.xo->flXlate, c.fl) << c.name;
        EXPECT_EQ(c.xo->cEntries, c.entries) << c.name;
        EXPECT_EQ(c.xo->pulXlate != nullptr, c.entries != 0) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(XLATEOBJ_iXlate(c.xo, probe[i]), c.probes[i]) << c.name << " " << i;
    }
    // The callback runs once for each of the four probes of the function form and for no other
    // form.
    EXPECT_EQ(asked, 4);
    // Within the table each index gives its entry.
    EXPECT_EQ(XLATEOBJ_iXlate(cases[0].xo, 1), 0x123456u);
    EXPECT_EQ(cases[0].xo->pulXlate[2], 0xFFFFFFu);
    // The 16-bit forms widen each channel to full scale.
    struct Pixel {
        ULONG form, in, want;
    } pixels[] = {
        {STANDIN_XLATE_565, 0xF800, 0xFF0000}, {STANDIN_XLATE_565, 0x07E0, 0x00FF00},
        {STANDIN_XLATE_565, 0x001F, 0x0000FF}, {STANDIN_XLATE_565, 0x8410, 0x848284},
        {STANDIN_XLATE_555, 0x7C00, 0xFF0000}, {STANDIN_XLATE_555, 0x03E0, 0x00FF00},
        {STANDIN_XLATE_555, 0x4210, 0x848484},
    };
    for (const Pixel& p : pixels) {
        XLATEOBJ* xo = Standin_XlateCreate(p.form);
        // 0x8410 in 565 splits into red 16, green 32 and blue 16. Widened, these are 0x84, 0x82
        // and 0x84.
        EXPECT_EQ(XLATEOBJ_iXlate(xo, p.in), p.want) << std::hex << p.in;
        // Deleted right away so the fixture's count balances.
        Standin_XlateDelete(xo);
    }
    for (const Case& c : cases)
        EXPECT_TRUE(Standin_XlateDelete(c.xo)) << c.name;
    SetLastError(0);
    // A deleted translation answers 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(XLATEOBJ_iXlate(cases[1].xo, 5), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A form outside the STANDIN_XLATE_ values, and a table of zero entries, both create nothing.
    EXPECT_EQ(Standin_XlateCreate(99), nullptr);
    EXPECT_EQ(Standin_XlateCreateTable(table, 0), nullptr);
}
