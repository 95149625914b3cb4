// ICC colour matching on the spool side: the simulated monitor, the profile
// reader with its errors, conversions against LittleCMS as a loose
// reference, the set-up at BeginSession with its warning box, images, and
// brush colours matched in a whole job.
#include "icc_writer.h"
#include "xl_job.h"
#include "testkit/xl_stream.h"
#include "xldump.h"

#include "spl/xl_colour.h"
#include "spl/xl_icc.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "common/ddm_field.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "test_support.h"
#include "win/user32.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using icc::Bytes;

// Tests spool-side ICC colour matching, which builds a CilCstParam block in one of two ways: from
// a white point and gamma pair taken from the built-in tables, or from a profile file. The profile
// reader reports -1 for a null block, -2 for a path it cannot open, -3 for a broken layout, -5 to
// -7 for content it refuses and -8 when it runs out of memory. Conversions are compared with
// LittleCMS, and then InitXLCC and ExitXLCC are run on a bare context whose settings are DDM
// values, and a whole job is run through the pipeline. The Standin_ message box queue and
// allocation failure counters are process-wide, so each test resets whatever it sets.
constexpr DDMID kIcc = 308, kWhite = 309, kGamma = 310, kMonitorValid = 311, kImageValid = 312,
                kSame = 313, kImagePath = 314, kMonitorPath = 315;

// Owns one block and disposes it on scope exit, so any table a test builds is freed even when an
// assertion returns early. The block starts value-initialised, which is the state every create
// call is tested from.
struct Block {
    CilCstParam p{};
    ~Block() { cil_Dispose_CST_Param(&p); }
    CilCstParam* operator->() { return &p; }
    operator CilCstParam*() { return &p; }
};

// One B, G, R pixel through a block.
std::array<int, 3> conv(const CilCstParam* p, int b, int g, int r) {
    // Converts in place, since the same buffer is passed as source and destination; the pixel
    // bytes are in B, G, R order.
    BYTE px[3] = {(BYTE)b, (BYTE)g, (BYTE)r};
    cil_CST_Conv_sBGR(p, px, px, 1);
    return {px[0], px[1], px[2]};
}

std::string write(const qt::TempDir& dir, const std::string& name, const Bytes& b) {
    qt::writeFile(dir.file(name), b);
    return dir.file(name);
}

// QOVA_ICC_DIR is a build-time directory holding profiles written by LittleCMS.
std::string fixture(const char* name) {
    return std::string(QOVA_ICC_DIR) + "/" + name;
}

// Rows are the red, green and blue colorants as D50 XYZ, so column k is X, Y or Z; the same
// figures also build the synthetic scanner grid further down.
const double kSrgbColorants[3][3] = {
    {0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
const double kD50[3] = {0.9642, 1.0, 0.8249};

// ---- The simulated monitor ------------------------------------------------------------

TEST(WhitePointGamma, EveryTableEntryBuildsAMatrixBlock) {
    // Listed in the same order as wGammaTable, so index g picks the curve that the block's trc
    // must match byte for byte; 512 bytes is 256 WORD entries.
    const CilTrc* curves[5] = {&_gamma10TRC(), &_gamma14TRC(), &_gamma18TRC(), &_gamma22TRC(),
                               &_gamma26TRC()};
    for (int w = 0; w < 3; ++w)
        for (int g = 0; g < 5; ++g) {
            SCOPED_TRACE(std::to_string(wWhitePointTable[w]) + " / " +
                         std::to_string(wGammaTable[g]));
            Block b;
            ASSERT_EQ(cil_Create_CST_Param_WpGm(b, wWhitePointTable[w], wGammaTable[g]), 0);
            EXPECT_EQ(b->mode, CIL_CST_MATRIX);
            // Only the 6500 entry needs no white correction; the other white points turn on the
            // near-white blend.
            EXPECT_EQ(b->whiteCorrect, wWhitePointTable[w] == 6500 ? 0u : 1u);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(std::memcmp(b->trc[ch], curves[g]->data(), 512), 0);
            // Entry i = 65535 (i / 255)^g rounded.
            const double gamma = wGammaTable[g] / 10.0;
            // For example, with gamma 2.2 and i = 128, (128 / 255)^2.2 is about 0.2195, so the
            // entry is about 14,390; these entries are rounded, whereas the ICC curve test below
            // truncates.
            for (int i : {0, 1, 17, 128, 254, 255})
                EXPECT_EQ(b->trc[0][i], (WORD)std::lround(65535 * std::pow(i / 255.0, gamma))) << i;
            EXPECT_EQ(conv(b, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
            EXPECT_EQ(conv(b, 0, 0, 0), (std::array<int, 3>{0, 0, 0}));
        }
}

TEST(WhitePointGamma, OtherValuesAndNoBlockAreRefused) {
    // A null block is refused before the white point or gamma is looked at.
    EXPECT_EQ(cil_Create_CST_Param_WpGm(nullptr, 6500, 22), -1);
    for (auto [w, g] : {std::pair{5001, 22}, {6500, 15}, {0, 0}, {9300, 27}}) {
        Block b;
        // The mode is preset to a usable value so the test can see that a refusal resets it to
        // unusable instead of leaving it as found.
        b->mode = CIL_CST_MATRIX;
        EXPECT_EQ(cil_Create_CST_Param_WpGm(b, (WORD)w, (WORD)g), -1) << w << " " << g;
        EXPECT_EQ(b->mode, CIL_CST_UNUSABLE);
        EXPECT_EQ(conv(b, 10, 20, 30), (std::array<int, 3>{10, 20, 30})); // copied
    }
}

TEST(WhitePointGamma, SixtyFiveHundredIsPlainSrgb) {
    Block b;
    ASSERT_EQ(cil_Create_CST_Param_WpGm(b, 6500, 22), 0);
    // The sRGB primaries times their inverse: one on the diagonal.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(b->matrix[r][c], r == c ? 65536 : 0, 400) << r << c;
    // Gamma 2.2 in, the sRGB curve out: mid grays stay close.
    for (int v : {32, 64, 128, 192}) {
        // Equal channels must stay equal, so a gray input comes out gray.
        auto o = conv(b, v, v, v);
        EXPECT_NEAR(o[0], v, 6) << v;
        EXPECT_EQ(o[0], o[1]);
    }
}

TEST(WhitePointGamma, NearWhiteIsBlendedIntoWhite) {
    for (WORD w : {5000, 9300}) {
        SCOPED_TRACE(w);
        Block b;
        ASSERT_EQ(cil_Create_CST_Param_WpGm(b, w, 22), 0);
        ASSERT_EQ(b->whiteCorrect, 1u);
        EXPECT_EQ(b->corner[7][0], 0xFFFF);
        Block plain;
        // Copies the whole block, table pointer included, and then turns off only the white blend,
        // so the two conversions differ in that one step.
        plain.p = b.p;
        plain->whiteCorrect = 0;
        auto blended = conv(b, 250, 250, 250), direct = conv(plain, 250, 250, 250);
        int dBlend = 0, dDirect = 0;
        for (int k = 0; k < 3; ++k) {
            // A blended byte can never exceed 255, so dBlend needs no abs.
            dBlend += 255 - blended[k];
            dDirect += std::abs(255 - direct[k]);
        }
        EXPECT_LT(dBlend, dDirect);
        EXPECT_EQ(conv(b, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
        // Outside the cube the matrix decides alone.
        EXPECT_EQ(conv(b, 200, 250, 250), conv(plain, 200, 250, 250));
        // Both Blocks hold the same table pointer; clearing it in the copy keeps the table from
        // being disposed twice when they leave scope.
        plain->table = nullptr;
    }
}

// ---- Curves and tables ------------------------------------------------------------------

TEST(Curves, EveryCountBecomesA256EntryCurve) {
    WORD trc[256];
    // With no data and a count of 0 the curve is the identity, entry i = 257 i, so 1 gives 257 and
    // 255 gives 65535.
    TrcTag2Trc(nullptr, 0, trc);
    EXPECT_EQ(trc[1], 257);
    EXPECT_EQ(trc[255], 65535);
    // u8.8 0x0233 is gamma 2.19921875, truncated.
    const BYTE g[2] = {0x02, 0x33};
    // A count of 1 is a u8.8 gamma: 0x0233 is 2 + 51 / 256 = 2.19921875.
    TrcTag2Trc(g, 1, trc);
    for (int i : {0, 10, 128, 255})
        EXPECT_EQ(trc[i], (WORD)(65535 * std::pow(i / 255.0, 2.19921875))) << i;
    Bytes two = {0x00, 0x00, 0xFF, 0x00}; // 0 .. 65280
    // A count of 2 holds two big-endian end points, 0 and 0xFF00 = 65280, interpolated linearly,
    // so entry 1 is 65280 / 255 = 256.
    TrcTag2Trc(two.data(), 2, trc);
    EXPECT_EQ(trc[0], 0);
    EXPECT_EQ(trc[1], (WORD)(65280.0 / 255));
    EXPECT_EQ(trc[255], 65280);
    Bytes full;
    for (int i = 0; i < 256; ++i)
        icc::add16(full, (uint16_t)(i * 100 + 7));
    // A count of 256 is copied unchanged; the largest value, 25,507, fits a WORD.
    TrcTag2Trc(full.data(), 256, trc);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(trc[i], i * 100 + 7);
}

TEST(Curves, SrgbOutputCurveFollowsItsFormula) {
    const auto& t = _XYZ2sRGBTrc();
    // Indexes 12 and 13 straddle the linear threshold: 12 / 4095 is about 0.00293, below
    // 0.0031308, while 13 / 4095 is about 0.00317 and takes the power branch.
    for (int i : {0, 5, 12, 13, 1000, 2048, 4095}) {
        const double v = i / 4095.0;
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        EXPECT_EQ(t[i], (BYTE)std::lround(255 * e)) << i;
    }
}

// ---- The profile reader's errors ------------------------------------------------------------

icc::Profile goodMonitor() {
    // Tag order matters to the cases below: three colorants at 0 to 2, three curves at 3 to 5, and
    // the white point last, seven tags in all.
    return icc::matrixMonitor(icc::gamma(0x0233), kSrgbColorants, kD50);
}

// A2B0 is tag 0 and the white point is the last tag, which the truncation and pop_back cases rely
// on.
icc::Profile scannerWith(Bytes a2b0) {
    icc::Profile p;
    p.cls = "scnr";
    p.add("A2B0", std::move(a2b0)).add("wtpt", icc::xyz(kD50[0], kD50[1], kD50[2]));
    return p;
}

// Each pair of faults shows which check runs first: signature, then colour space, then connection
// space, then class; layout bounds fail with -3 and tag content with -7.
TEST(ProfileReader, EachErrorInTheReadersOrder) {
    qt::TempDir dir;
    // Each case is the good monitor with one change, so only the named fault can decide the
    // result.
    auto with = [](auto change) {
        icc::Profile p = goodMonitor();
        change(p);
        return p.bytes();
    };
    Bytes big = goodMonitor().bytes();
    struct Case {
        const char* what;
        Bytes bytes; // empty: no file
        int rc;
    } cases[] = {
        {"a good monitor profile", goodMonitor().bytes(), 0},
        {"no file", {}, -2},
        {"shorter than the header", Bytes(big.begin(), big.begin() + 131), -3},
        {"signature", with([](icc::Profile& p) { p.signature = "acsq"; }), -5},
        {"signature before the space", with([](icc::Profile& p) {
             p.signature = "xxxx";
             p.space = "CMYK";
         }),
         -5},
        {"CMYK", with([](icc::Profile& p) { p.space = "CMYK"; }), -6},
        {"space before the connection space", with([](icc::Profile& p) {
             p.space = "GRAY";
             p.pcs = "Luv ";
         }),
         -6},
        {"connection space", with([](icc::Profile& p) { p.pcs = "Luv "; }), -7},
        {"connection space before the class", with([](icc::Profile& p) {
             p.pcs = "Luv ";
             p.cls = "prtr";
         }),
         -7},
        {"printer class", with([](icc::Profile& p) { p.cls = "prtr"; }), -6},
        {"monitor with Lab", with([](icc::Profile& p) { p.pcs = "Lab "; }), -6},
        {"no white point", with([](icc::Profile& p) { p.tags.pop_back(); }), -7},
        {"no blue curve", with([](icc::Profile& p) { p.tags.erase(p.tags.begin() + 5); }), -7},
        {"a huge tag count", with([](icc::Profile& p) { p.tagCount = 0x7FFFFFFF; }), -3},
        {"one tag too many", with([](icc::Profile& p) { p.tagCount = 8; }), -3},
        {"an offset outside", with([](icc::Profile& p) { p.tags[0].offset = 0x00100000; }), -3},
        {"offset and size wrap", with([](icc::Profile& p) {
             p.tags[1].offset = 0xFFFFFFF0;
             p.tags[1].size = 0x20;
         }),
         -3},
        {"a size past the end", with([](icc::Profile& p) { p.tags.back().size = 0x10000; }), -3},
        {"a curve count past its tag", with([](icc::Profile& p) {
             p.tags[3].body = icc::curve({1, 2, 3});
             p.tags[3].size = 16;
         }),
         -7},
        {"a huge curve count",
         with([](icc::Profile& p) { icc::put32(p.tags[4].body, 8, 0xFFFFFFFF); }), -7},
        {"an XYZ tag too short", with([](icc::Profile& p) { p.tags[0].body.resize(16); }), -7},
        {"colorants summing to zero", with([](icc::Profile& p) {
             p.tags[0].body = icc::xyz(0, 1, 0);
             p.tags[1].body = icc::xyz(0, 0, 0);
             p.tags[2].body = icc::xyz(0, 0, 1);
         }),
         -7},
        {"a white of zero", with([](icc::Profile& p) { p.tags.back().body = icc::xyz(0, 0, 0); }),
         -7},
        {"a matrix past 16.16", with([](icc::Profile& p) {
             p.tags[0].body = icc::xyz(0.5, 0.2, 0.01);
             p.tags[1].body = icc::xyz(0.5, 0.7, 0.1);
             p.tags[2].body = icc::xyz(-0.99998, 0.1, 0.7);
         }),
         -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty byte string stands for a path that is never written.
        const std::string path =
            c.bytes.empty() ? dir.file("missing.icc") : write(dir, "p.icc", c.bytes);
        Block b;
        b->mode = CIL_CST_MATRIX;
        EXPECT_EQ(cil_Create_CST_Param_Prof(b, path.c_str()), c.rc);
        // A failed read must leave the block unusable, and a monitor profile never gets a table in
        // any case.
        EXPECT_EQ(b->mode, c.rc == 0 ? CIL_CST_MATRIX : CIL_CST_UNUSABLE);
        EXPECT_EQ(b->table, nullptr);
    }
    EXPECT_EQ(cil_Create_CST_Param_Prof(nullptr, dir.file("p.icc").c_str()), -1);
    Block b;
    // A null path and an empty one are both reported as files that cannot be opened.
    EXPECT_EQ(cil_Create_CST_Param_Prof(b, nullptr), -2);
    EXPECT_EQ(cil_Create_CST_Param_Prof(b, ""), -2);
}

TEST(ProfileReader, OnlyRegularFilesUpToTheCeiling) {
    qt::TempDir dir;
    // Opening a FIFO for reading with no writer would block, so the reader must turn down anything
    // that is not a regular file before it opens it.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ::mkdir(dir.file("dir").c_str(), 0700);
    // A sparse file one byte over the ceiling, a good profile at its start.
    const std::string huge = write(dir, "huge.icc", goodMonitor().bytes());
    // The sparse file costs no disk space; a good profile at its start shows that the size alone
    // causes the refusal.
    ASSERT_EQ(::truncate(huge.c_str(), CIL_ICC_MAX_BYTES + 1), 0);
    for (const char* name : {"fifo", "dir", "huge.icc"}) {
        SCOPED_TRACE(name);
        Block b;
        EXPECT_EQ(cil_Create_CST_Param_Prof(b, dir.file(name).c_str()), -2);
        EXPECT_EQ(b->mode, CIL_CST_UNUSABLE);
    }
    // Exactly at the ceiling the file is read, and the zero bytes after the profile do no harm.
    ASSERT_EQ(::truncate(huge.c_str(), CIL_ICC_MAX_BYTES), 0); // at the ceiling: read
    Block b;
    EXPECT_EQ(cil_Create_CST_Param_Prof(b, huge.c_str()), 0);
}

TEST(ProfileReader, MalformedLutsAreRefused) {
    qt::TempDir dir;
    auto lutCase = [](auto change) {
        icc::Lut l;
        change(l);
        return l;
    };
    struct Case {
        const char* what;
        Bytes a2b0;
        int rc;
    } cases[] = {
        {"a good lut16", icc::lut16(icc::Lut{}), 0},
        {"a good lut8", icc::lut8(icc::Lut{}), 0},
        {"one grid point", icc::lut16(lutCase([](icc::Lut& l) { l.grid = 1; })), -7},
        {"one grid point, lut8", icc::lut8(lutCase([](icc::Lut& l) { l.grid = 1; })), -7},
        {"grid of 0", icc::lut16(lutCase([](icc::Lut& l) { l.grid = 0; })), -7},
        {"input tables of 1 entry", icc::lut16(lutCase([](icc::Lut& l) { l.inLen = 1; })), -7},
        {"output tables of 0 entries", icc::lut16(lutCase([](icc::Lut& l) { l.outLen = 0; })), -7},
        {"tables of 4097 entries", icc::lut16(lutCase([](icc::Lut& l) { l.inLen = 4097; })), -7},
        {"four inputs", icc::lut16(lutCase([](icc::Lut& l) { l.inputs = 4; })), -7},
        {"one output", icc::lut16(lutCase([](icc::Lut& l) { l.outputs = 1; })), -7},
        {"no room for its header", Bytes{'m', 'f', 't', '2', 0, 0, 0, 0, 3, 3, 2, 0}, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block b;
        EXPECT_EQ(
            cil_Create_CST_Param_Prof(b, write(dir, "s.icc", scannerWith(c.a2b0).bytes()).c_str()),
            c.rc);
        EXPECT_EQ(b->mode, c.rc == 0 ? CIL_CST_TABLE : CIL_CST_UNUSABLE);
    }
    // A grid that claims more than the tag holds.
    icc::Profile p = scannerWith(icc::lut16(lutCase([](icc::Lut& l) { l.grid = 9; })));
    // Two bytes cut from the end leave the nine-point grid claiming more data than the tag holds.
    p.tags[0].body.resize(p.tags[0].body.size() - 2);
    Block b;
    EXPECT_EQ(cil_Create_CST_Param_Prof(b, write(dir, "s.icc", p.bytes()).c_str()), -7);
    // Without its white point a scanner profile has no table form (and no
    // colorants either).
    icc::Profile noWhite = scannerWith(icc::lut16(icc::Lut{}));
    // Removing the white point turns a scanner that would otherwise load into a -7.
    noWhite.tags.pop_back();
    EXPECT_EQ(cil_Create_CST_Param_Prof(b, write(dir, "s.icc", noWhite.bytes()).c_str()), -7);
}

TEST(ProfileReader, AScannerUsesItsTableEvenWithColorants) {
    qt::TempDir dir;
    icc::Profile p = goodMonitor();
    p.cls = "scnr";
    p.add("A2B0", icc::lut16(icc::Lut{}));
    Block b;
    // A scanner takes its A2B0 table even when matrix colorants are present.
    ASSERT_EQ(cil_Create_CST_Param_Prof(b, write(dir, "s.icc", p.bytes()).c_str()), 0);
    EXPECT_EQ(b->mode, CIL_CST_TABLE);
    ASSERT_NE(b->table, nullptr);
    // The same as a monitor is the matrix form.
    p.cls = "mntr";
    // The same block is reused; this time the monitor class takes the matrix form and the table
    // pointer comes back null.
    ASSERT_EQ(cil_Create_CST_Param_Prof(b, write(dir, "m.icc", p.bytes()).c_str()), 0);
    EXPECT_EQ(b->mode, CIL_CST_MATRIX);
    EXPECT_EQ(b->table, nullptr);
    EXPECT_EQ(cil_Dispose_CST_Param(b), 0);
    EXPECT_EQ(b->mode, CIL_CST_UNUSABLE);
    // Disposing resets the mode to unusable, and a null block gives -1.
    EXPECT_EQ(cil_Dispose_CST_Param(nullptr), -1);
}

TEST(ProfileReader, OutOfMemoryIsReportedAndLeavesNothingBehind) {
    qt::TempDir dir;
    const std::string path = write(dir, "s.icc", scannerWith(icc::lut16(icc::Lut{})).bytes());
    // This counts live global blocks so that leaks can be seen from outside the reader.
    const long before = Standin_GlobalLiveBlocks();
    // The file's bytes, the table, the output curves.
    for (long ok : {0L, 1L, 2L}) {
        SCOPED_TRACE(ok);
        Block b;
        // ok is the number of allocations that succeed before one fails, so the three passes fail
        // the first, second and third allocation in turn.
        Standin_FailGlobalAllocAfter(ok);
        EXPECT_EQ(cil_Create_CST_Param_Prof(b, path.c_str()), -8);
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_EQ(b->mode, CIL_CST_UNUSABLE);
        EXPECT_EQ(b->table, nullptr);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
    }
    Block b;
    ASSERT_EQ(cil_Create_CST_Param_Prof(b, path.c_str()), 0);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before + 1); // the table alone
    cil_Dispose_CST_Param(b);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
}

// ---- Against LittleCMS ------------------------------------------------------------------

// LittleCMS's own conversion of a B, G, R pixel from the profile to sRGB.
struct Reference {
    // This stays null if either profile cannot be made; the tests assert on it before any pixel is
    // converted.
    cmsHTRANSFORM t = nullptr;
    explicit Reference(const std::string& path) {
        cmsHPROFILE in = cmsOpenProfileFromFile(path.c_str(), "r");
        cmsHPROFILE out = cmsCreate_sRGBProfile();
        if (in && out)
            t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                   0);
        if (in) cmsCloseProfile(in);
        if (out) cmsCloseProfile(out);
    }
    ~Reference() {
        if (t) cmsDeleteTransform(t);
    }
    std::array<int, 3> operator()(int b, int g, int r) const {
        BYTE in[3] = {(BYTE)b, (BYTE)g, (BYTE)r}, out[3];
        cmsDoTransform(t, in, out, 1);
        return {out[0], out[1], out[2]};
    }
};

// Seven grays and the six primaries and secondaries, all in B, G, R order, with separate
// tolerances because neutrals must match closely while saturated colours may drift.
void nearReference(const CilCstParam* block, const Reference& ref, int neutralTol, int primaryTol) {
    for (int v : {0, 32, 64, 128, 192, 230, 255}) {
        auto ours = conv(block, v, v, v), theirs = ref(v, v, v);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ours[k], theirs[k], neutralTol) << "gray " << v << " channel " << k;
    }
    const int primaries[6][3] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},
                                 {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    for (const auto& p : primaries) {
        auto ours = conv(block, p[0], p[1], p[2]), theirs = ref(p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ours[k], theirs[k], primaryTol)
                << "BGR " << p[0] << "," << p[1] << "," << p[2] << " channel " << k;
    }
}

TEST(Reference, ProfilesMadeByLittleCmsConvertAsItDoes) {
    struct Case {
        const char* file;
        LONG mode;
    } cases[] = {{"monitor_gamma.icc", CIL_CST_MATRIX},
                 {"monitor_table.icc", CIL_CST_MATRIX},
                 {"scanner_lut16.icc", CIL_CST_TABLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Reference ref(fixture(c.file));
        ASSERT_NE(ref.t, nullptr);
        Block b;
        ASSERT_EQ(cil_Create_CST_Param_Prof(b, fixture(c.file).c_str()), 0);
        EXPECT_EQ(b->mode, c.mode);
        // Neutrals within 3 levels. Saturated colours within 64: white is
        // adapted to D65 in a space of our own, not LittleCMS's, and that
        // moves the primaries (the blue primary gains most, in red).
        nearReference(b, ref, 3, 64);
    }
}

TEST(Reference, Lut8AndLut16OfOneScannerAgree) {
    // An XYZ scanner that sees as sRGB, its grid made from the formulas.
    icc::Lut l;
    // A nine-point grid gives 729 nodes with three outputs each; the input tables undo the sRGB
    // curve so the grid can be linear.
    l.grid = 9;
    l.inLen = l.outLen = 256;
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            l.inTable.push_back((uint16_t)std::lround(65535 * lin(i / 255.0)));
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b) {
                const double c[3] = {r / 8.0, g / 8.0, b / 8.0};
                for (int k = 0; k < 3; ++k) {
                    const double X = kSrgbColorants[0][k] * c[0] + kSrgbColorants[1][k] * c[1] +
                                     kSrgbColorants[2][k] * c[2];
                    // PCS XYZ is stored with 1.0 as 32768, capped at 1.99 so every value fits 16
                    // bits; at the white node r = g = b = 8 the X value is 0.9643, stored as about
                    // 31,598.
                    l.clut.push_back((uint16_t)std::lround(std::min(X, 1.99) * 32768));
                }
            }
    // The output tables are the identity, so the grid values reach the connection space unchanged.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            l.outTable.push_back((uint16_t)std::lround(65535.0 * i / 255));
    qt::TempDir dir;
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "lut16" : "lut8");
        icc::Profile p = scannerWith(wide ? icc::lut16(l) : icc::lut8(l));
        // The PCS is set to XYZ to match how the grid was encoded.
        p.pcs = "XYZ ";
        const std::string path = write(dir, wide ? "s16.icc" : "s8.icc", p.bytes());
        Block b;
        ASSERT_EQ(cil_Create_CST_Param_Prof(b, path.c_str()), 0);
        EXPECT_EQ(b->mode, CIL_CST_TABLE);
        Reference ref(path);
        ASSERT_NE(ref.t, nullptr);
        // lut8 keeps 8 bits of the linear values: dark colours drift more.
        nearReference(b, ref, wide ? 3 : 12, 64);
    }
}

// ---- The job's set-up -------------------------------------------------------------------

void setPath(XlComContext* ctx, DDMID id, const std::u16string& path) {
    CdmValue v{};
    v.str = path.c_str();
    // The size is in bytes and includes the UTF-16 terminator, so an empty path still passes 2.
    ASSERT_EQ(
        ddm_SetValue(id, &ctx->devmode, nullptr, CDM_TYPE_STRING, (DWORD)(path.size() + 1) * 2, &v),
        DDM_OK);
}

std::u16string getPath(XlComContext* ctx, DDMID id) {
    WORD type;
    DWORD size;
    CdmValue v{};
    ddm_GetValue(id, &ctx->devmode, nullptr, &type, &size, &v);
    std::u16string s(size / 2, u'\0');
    std::memcpy(s.data(), v.str, size);
    // Building from c_str() drops the copied terminator and anything after the first null.
    return s.c_str();
}

struct Setup : ::testing::Test {
    qt::TempDir dir;
    std::string good, bad;
    void SetUp() override {
        Standin_ResetMessageBoxes();
        good = write(dir, "good.icc", goodMonitor().bytes());
        // Forty bytes are shorter than a profile header, so this file is refused when it is read.
        bad = write(dir, "bad.icc", Bytes(40, 1));
    }
    void TearDown() override { Standin_ResetMessageBoxes(); }
    // Queues a single reply, which is consumed by the next message box.
    void answer(int a) { Standin_QueueMessageBoxAnswers(&a, 1); }
};

TEST_F(Setup, WhitePointAndGammaBuildBothBlocks) {
    xlt::BareContext ctx;
    xlt::setSetting(ctx, kIcc, 1);
    xlt::setSetting(ctx, kWhite, 2);
    xlt::setSetting(ctx, kGamma, 4);
    // The white index 2 and gamma index 4 are read from the settings; the test expects the gamma
    // to give the curve _gamma26TRC holds and a white point that needs correction.
    ASSERT_EQ(InitXLCC(ctx), 1);
    for (CilCstParam* b : ctx->cc.cst) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->mode, CIL_CST_MATRIX);
        EXPECT_EQ(b->whiteCorrect, 1u);
        EXPECT_EQ(b->trc[0][128], _gamma26TRC()[128]);
    }
    // After ExitXLCC the blocks are gone, so the same context can be set up again.
    EXPECT_EQ(ExitXLCC(ctx), 1);
    EXPECT_EQ(ctx->cc.cst[0], nullptr);
    // A white index of 3 and a gamma index of 5 are both out of range, and either one alone fails
    // set-up.
    for (auto [w, g] : {std::pair{3, 0}, {0, 5}}) {
        xlt::setSetting(ctx, kWhite, w);
        xlt::setSetting(ctx, kGamma, g);
        EXPECT_EQ(InitXLCC(ctx), 0) << w << " " << g;
    }
}

TEST_F(Setup, NoMemoryForABlockFailsTheJob) {
    for (int mode : {1, 2}) {
        xlt::BareContext ctx;
        xlt::setSetting(ctx, kIcc, mode);
        xlt::setSetting(ctx, kMonitorValid, 1);
        setPath(ctx, kMonitorPath, qt::W(good));
        // The first heap allocation fails; running out of memory fails the job in both modes
        // without asking the user.
        Standin_FailHeapAllocAfter(0);
        EXPECT_EQ(InitXLCC(ctx), 0) << mode;
        Standin_FailHeapAllocAfter(-1);
        EXPECT_EQ(Standin_MessageBoxCount(), 0u);
        ExitXLCC(ctx);
    }
}

TEST_F(Setup, ProfilesForColoursAndImages) {
    struct Case {
        const char* what;
        bool monitor, image, same;
        bool colourBlock, imageBlock;
    } cases[] = {
        {"monitor only", true, false, false, true, false},
        {"both", true, true, false, true, true},
        {"image only", false, true, false, false, true},
        {"same as monitor", true, false, true, true, true},
        {"same as a monitor that is not valid", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlt::BareContext ctx;
        xlt::setSetting(ctx, kIcc, 2);
        xlt::setSetting(ctx, kMonitorValid, c.monitor);
        xlt::setSetting(ctx, kImageValid, c.image);
        xlt::setSetting(ctx, kSame, c.same);
        setPath(ctx, kMonitorPath, qt::W(good));
        // With the same-as-monitor setting the image path is left empty, so an image block can
        // only come from the monitor profile.
        setPath(ctx, kImagePath, c.same ? u"" : qt::W(good));
        ASSERT_EQ(InitXLCC(ctx), 1);
        EXPECT_EQ(ctx->cc.cst[XLCC_CST_COLOUR] != nullptr, c.colourBlock);
        EXPECT_EQ(ctx->cc.cst[XLCC_CST_IMAGE] != nullptr, c.imageBlock);
        for (CilCstParam* b : ctx->cc.cst) {
            if (b) {
                EXPECT_EQ(b->mode, CIL_CST_MATRIX);
            }
        }
        // Set-up copies the monitor path into the image path setting.
        if (c.same && c.monitor) {
            EXPECT_EQ(getPath(ctx, kImagePath), qt::W(good));
        }
        EXPECT_EQ(Standin_MessageBoxCount(), 0u);
        ExitXLCC(ctx);
    }
}

TEST_F(Setup, ABadProfileAsksTheUser) {
    const std::u16string text = u"The selected ICC Profile cannot be used. \n\n\t" + qt::W(bad) +
                                u"\n\nDocuments will be printed without color correction.";
    // OK: printed without matching, the image profile not tried.
    {
        xlt::BareContext ctx;
        xlt::setSetting(ctx, kIcc, 2);
        xlt::setSetting(ctx, kMonitorValid, 1);
        xlt::setSetting(ctx, kImageValid, 1);
        setPath(ctx, kMonitorPath, qt::W(bad));
        setPath(ctx, kImagePath, qt::W(good));
        answer(IDOK);
        // Answering OK keeps the job alive, but matching is switched off in the settings and the
        // good image profile is never tried.
        ASSERT_EQ(InitXLCC(ctx), 1);
        ASSERT_EQ(Standin_MessageBoxCount(), 1u);
        STANDIN_MESSAGEBOX box;
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(std::u16string(box.caption), u"Warning");
        EXPECT_EQ(box.type, 0x10041u);
        EXPECT_EQ(std::u16string(box.text), text);
        EXPECT_EQ(XlCom_GetWORD(ctx, DDMID_ICC_MATCHING), 0);
        EXPECT_EQ(ctx->cc.cst[XLCC_CST_IMAGE], nullptr);
        // The colours then pass unmatched.
        ctx->objectType = XL_OBJ_GRAPHICS;
        BYTE px[3] = {10, 20, 30};
        DWORD bytes = 0;
        ASSERT_EQ(XLCC_ColorConv(ctx, px, 1, 1, &bytes), 1);
        // The pixel passes through unmatched, but it is written back in reverse order, so the
        // first byte now holds what was the third.
        EXPECT_EQ(px[0], 30);
        ExitXLCC(ctx);
    }
    // Cancel (or a box that fails) fails the job; a bad image profile asks too.
    for (int a : {IDCANCEL, 0}) {
        Standin_ResetMessageBoxes();
        xlt::BareContext ctx;
        xlt::setSetting(ctx, kIcc, 2);
        xlt::setSetting(ctx, kImageValid, 1);
        setPath(ctx, kImagePath, qt::W(bad));
        answer(a);
        EXPECT_EQ(InitXLCC(ctx), 0) << a;
        EXPECT_EQ(Standin_MessageBoxCount(), 1u);
        ExitXLCC(ctx);
    }
}

TEST_F(Setup, APathTheCodePageCannotHoldIsRefusedWhole) {
    // A path that converts to something else would open another file.
    for (const std::u16string& path : {qt::W(good) + u"\u4E00", std::u16string(u"")}) {
        Standin_ResetMessageBoxes();
        xlt::BareContext ctx;
        xlt::setSetting(ctx, kIcc, 2);
        xlt::setSetting(ctx, kMonitorValid, 1);
        setPath(ctx, kMonitorPath, path);
        answer(IDOK);
        EXPECT_EQ(InitXLCC(ctx), 1);
        EXPECT_EQ(Standin_MessageBoxCount(), 1u);
        EXPECT_EQ(XlCom_GetWORD(ctx, DDMID_ICC_MATCHING), 0);
        ExitXLCC(ctx);
    }
}

// ---- Images and the colour stage ----------------------------------------------------------

TEST(Images, RowsAreMatchedAndTheirPaddingKept) {
    xlt::BareContext ctx;
    xlt::setSetting(ctx, kIcc, 1);
    xlt::setSetting(ctx, kWhite, 2);
    xlt::setSetting(ctx, kGamma, 0);
    ASSERT_EQ(InitXLCC(ctx), 1);
    // Two rows of two pixels, each padded to 8 bytes.
    Bytes img = {10, 20, 30, 200, 100, 50, 0xEE, 0xEE, 1, 2, 3, 255, 255, 255, 0xEE, 0xEE};
    Bytes want = img;
    for (size_t row = 0; row < 2; ++row)
        cil_CST_Conv_sBGR(ctx->cc.cst[XLCC_CST_IMAGE], &want[row * 8], &want[row * 8], 2);
    ASSERT_NE(want, img);
    EXPECT_EQ(ColorConvImage_CST(ctx, 2, 2, img.data(), 16), 1);
    EXPECT_EQ(img, want);
    EXPECT_EQ(img[6], 0xEE);
    // Data that does not hold the rows.
    EXPECT_EQ(ColorConvImage_CST(ctx, 3, 2, img.data(), 16), 0);
    EXPECT_EQ(ColorConvImage_CST(ctx, 2, 3, img.data(), 16), 0);
    EXPECT_EQ(img, want);
    // Nothing to do with matching off, or in grayscale without matching.
    xlt::setSetting(ctx, kIcc, 0);
    // The new setting only takes effect once the settings are read again; with matching off the
    // call succeeds without changing anything.
    XLCC_SettingsChanged(ctx);
    EXPECT_EQ(ColorConvImage_CST(ctx, 2, 2, img.data(), 16), 1);
    EXPECT_EQ(img, want);
    ExitXLCC(ctx);
}

TEST(ColourJob, BrushColoursAreMatchedOnTheWayToThePort) {
    xlb::Stream s;
    s.beginSession().openDataSource().beginPage();
    s.colorSpace(2, 0).rgbBrush(40, 80, 160).rectangle(0, 0, 10, 10);
    // The same colour is given once as an RGB brush and once as an explicit array attribute, so
    // both ways of setting a brush are covered.
    s.colorSpace(2, 1).u8array({40, 80, 160}).attr(0x0B).op(0x79).rectangle(0, 0, 10, 10);
    s.endPage().closeDataSource().endSession();
    Block ref;
    // The test relies on white index 2 and gamma index 2 in the job meaning 9300 and 1.8.
    ASSERT_EQ(cil_Create_CST_Param_WpGm(ref, 9300, 18), 0);
    const auto m = conv(ref, 40, 80, 160); // B, G, R
    xlt::Job job;
    job.setValue(kIcc, 1);
    job.setValue(kWhite, 2);
    job.setValue(kGamma, 2);
    Bytes out = job.run(s.b);
    ASSERT_TRUE(job.alive());
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << d.errors[0].message;
    std::vector<std::vector<double>> colours;
    for (const xld::Op& op : d.ops)
        if ((op.tag == 0x63 || op.tag == 0x79) && op.find(0x0B))
            colours.push_back(op.find(0x0B)->value.v);
    // conv returns B, G, R, but the job writes R, G, B, so the order is reversed.
    const std::vector<double> rgb = {(double)m[2], (double)m[1], (double)m[0]};
    EXPECT_EQ(colours, (std::vector<std::vector<double>>{rgb, rgb}));
    // This makes sure matching really changed the colour, so that equality cannot hold for the
    // unmatched input.
    EXPECT_NE(rgb, (std::vector<double>{160, 80, 40}));
}

} // namespace
