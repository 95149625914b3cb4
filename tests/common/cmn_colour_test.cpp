// Colour helpers: the ICC profile test on good, wrong and broken profiles,
// the colour-adjustment parameters and pixels, flat gray.
#include "test_support.h"

#include "common/cmn_colour.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A profile header: device class, colour space, connection space, signature.
std::vector<uint8_t> profile(const char* cls, const char* space, const char* pcs,
                             const char* signature = "acsp", size_t bytes = 132) {
    std::vector<uint8_t> p(bytes < 132 ? 132 : bytes, 0);
    auto put = [&](size_t at, const char* four) {
        for (int i = 0; i < 4; i++)
            p[at + i] = (uint8_t)four[i];
    };
    uint32_t size = (uint32_t)bytes;
    p[0] = (uint8_t)(size >> 24);
    p[1] = (uint8_t)(size >> 16);
    p[2] = (uint8_t)(size >> 8);
    p[3] = (uint8_t)size;
    p[8] = 2; // version 2.1
    p[9] = 0x10;
    put(12, cls);
    put(16, space);
    put(20, pcs);
    put(36, signature);
    p.resize(bytes);
    return p;
}

struct IccCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
};

} // namespace

TEST(CheckIccProfile, AnswersEachHeaderByTheFirstFailingTest) {
    const IccCase cases[] = {
        {"RGB monitor, XYZ", profile("mntr", "RGB ", "XYZ "), CIL_ICC_OK},
        {"RGB monitor, Lab", profile("mntr", "RGB ", "Lab "), CIL_ICC_OK},
        {"RGB scanner, Lab", profile("scnr", "RGB ", "Lab "), CIL_ICC_OK},
        {"whole profile with tags", profile("mntr", "RGB ", "XYZ ", "acsp", 3144), CIL_ICC_OK},
        {"output device", profile("prtr", "RGB ", "XYZ "), CIL_ICC_BAD_SPACE_OR_CLASS},
        {"CMYK", profile("prtr", "CMYK", "Lab "), CIL_ICC_BAD_SPACE_OR_CLASS},
        {"CMYK monitor", profile("mntr", "CMYK", "XYZ "), CIL_ICC_BAD_SPACE_OR_CLASS},
        {"connection space", profile("mntr", "RGB ", "Luv "), CIL_ICC_BAD_PCS},
        // Connection space is tested before the class, colour space before both.
        {"bad PCS and class", profile("prtr", "RGB ", "Luv "), CIL_ICC_BAD_PCS},
        {"CMYK and bad PCS", profile("mntr", "CMYK", "Luv "), CIL_ICC_BAD_SPACE_OR_CLASS},
        {"signature", profile("mntr", "RGB ", "XYZ ", "ascp"), CIL_ICC_BAD_SIGNATURE},
        {"signature first", profile("prtr", "CMYK", "Luv ", "\0\0\0\0"), CIL_ICC_BAD_SIGNATURE},
        {"lower-case space", profile("mntr", "rgb ", "XYZ "), CIL_ICC_BAD_SPACE_OR_CLASS},
        {"one byte short", profile("mntr", "RGB ", "XYZ ", "acsp", 131), CIL_ICC_TOO_SHORT},
        {"header only", profile("mntr", "RGB ", "XYZ ", "acsp", 128), CIL_ICC_TOO_SHORT},
        {"empty file", {}, CIL_ICC_TOO_SHORT},
    };
    qt::TempDir dir;
    int n = 0;
    for (const IccCase& c : cases) {
        std::string path = dir.file(std::to_string(n++) + ".icc");
        qt::writeFile(path, c.bytes);
        EXPECT_EQ(cil_Check_ICC_Prof(path.c_str()), c.expected) << c.what;
    }
}

TEST(CheckIccProfile, MissingPathOrFile) {
    qt::TempDir dir;
    EXPECT_EQ(cil_Check_ICC_Prof(nullptr), CIL_ICC_NO_PATH);
    EXPECT_EQ(cil_Check_ICC_Prof(""), CIL_ICC_CANNOT_OPEN);
    EXPECT_EQ(cil_Check_ICC_Prof(dir.file("absent.icc").c_str()), CIL_ICC_CANNOT_OPEN);
    std::string huge(5000, 'a');
    EXPECT_EQ(cil_Check_ICC_Prof(huge.c_str()), CIL_ICC_CANNOT_OPEN);
}

namespace {

struct LccCase {
    short a, b, c, d, e, f;
    std::array<LONG, 9> matrix;
    std::array<LONG, 3> offset;
};

} // namespace

// Expected values worked by hand: k = 1 + 0.003c, s = 1 + 0.01b (0.005b
// below 0), rows k*w + s*(unit - w) with w = (0.30, 0.59, 0.11), offsets
// (1 - k)*255 + a/2 + balance/2, all times 65536 truncated toward zero.
TEST(CreateLccParam, BuildsMatrixAndOffsetsFromTheSixSettings) {
    const LccCase cases[] = {
        {0, 0, 0, 0, 0, 0, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536}, {0, 0, 0}},
        // brightness beyond the range is limited to 100 / -100
        {150, 0, 0, 0, 0, 0, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536}, {3276800, 3276800, 3276800}},
        {-150,
         0,
         0,
         0,
         0,
         0,
         {65536, 0, 0, 0, 65536, 0, 0, 0, 65536},
         {-3276800, -3276800, -3276800}},
        // chroma -150 is -100: s = 0.5
        {0,
         -150,
         0,
         0,
         0,
         0,
         {42598, 19333, 3604, 9830, 52101, 3604, 9830, 19333, 36372},
         {0, 0, 0}},
        // chroma 100: s = 2, negative coefficients truncated toward zero
        {0,
         100,
         0,
         0,
         0,
         0,
         {111411, -38666, -7208, -19660, 92405, -7208, -19660, -38666, 123863},
         {0, 0, 0}},
        // contrast 100: k = 1.3, base offset -76.5
        {0,
         0,
         100,
         0,
         0,
         0,
         {71434, 11599, 2162, 5898, 77135, 2162, 5898, 11599, 67698},
         {-5013504, -5013504, -5013504}},
        // balances are not limited; negative halves stay exact
        {0, 0, 0, -3, 3, 1000, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536}, {-98304, 98304, 32768000}},
        {10, 0, 0, -300, 0, 0, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536}, {-9502720, 327680, 327680}},
    };
    for (const LccCase& c : cases) {
        CilLccParam p;
        ASSERT_EQ(cil_Create_LCC_Param_sBGR(&p, c.a, c.b, c.c, c.d, c.e, c.f), 0);
        std::array<LONG, 9> m;
        for (int i = 0; i < 9; i++)
            m[i] = p.matrix[i / 3][i % 3];
        EXPECT_EQ(m, c.matrix) << c.a << "," << c.b << "," << c.c;
        EXPECT_EQ(std::to_array(p.offset), c.offset) << c.a << "," << c.b << "," << c.c;
    }
    EXPECT_EQ(cil_Create_LCC_Param_sBGR(nullptr, 0, 0, 0, 0, 0, 0), -1);
}

TEST(LccConvert, NeutralSettingsKeepEveryLevel) {
    CilLccParam p;
    cil_Create_LCC_Param_sBGR(&p, 0, 0, 0, 0, 0, 0);
    std::vector<BYTE> src(256 * 3), dst(256 * 3, 0xAA);
    for (int v = 0; v < 256; v++) {
        src[v * 3] = (BYTE)v;
        src[v * 3 + 1] = (BYTE)(255 - v);
        src[v * 3 + 2] = (BYTE)(v * 7);
    }
    cil_LCC_Conv_sBGR(&p, src.data(), dst.data(), 256);
    EXPECT_EQ(dst, src);
}

namespace {
struct PixelCase {
    short a, b, c, d, e, f;
    std::array<BYTE, 3> in, out; // B, G, R
};
} // namespace

TEST(LccConvert, AdjustsPixelsWithFlooredOffsetsAndClamping) {
    const PixelCase cases[] = {
        // Offsets -1.5 and +1.5: the integer part is taken by an arithmetic
        // shift, so -1.5 lowers by 2 and +1.5 raises by 1.
        {0, 0, 0, -3, 3, 0, {100, 100, 100}, {100, 101, 98}},
        {0, 0, 0, -1, -1, -1, {0, 128, 255}, {0, 127, 254}},
        // s = 2 around Y = 0.3R + 0.59G + 0.11B = 129: R 150 -> 171, G/B 120 -> 111
        {0, 100, 0, 0, 0, 0, {120, 120, 150}, {111, 111, 171}},
        // Clamping at both ends.
        {0, 100, 0, 0, 0, 0, {0, 0, 255}, {0, 0, 255}},
        {100, 0, 0, 0, 0, 0, {250, 10, 0}, {255, 60, 50}},
        {-100, 0, 0, 0, 0, 0, {30, 60, 200}, {0, 10, 150}},
        // Contrast 100: 1.3 Y + (X - Y) - 76.5 with Y = 89.9: R 78.5, G 0.5, B 150.5
        {0, 0, 100, 0, 0, 0, {200, 50, 128}, {150, 0, 78}},
    };
    for (const PixelCase& c : cases) {
        CilLccParam p;
        cil_Create_LCC_Param_sBGR(&p, c.a, c.b, c.c, c.d, c.e, c.f);
        std::array<BYTE, 3> out{};
        cil_LCC_Conv_sBGR(&p, c.in.data(), out.data(), 1);
        EXPECT_EQ(out, c.out) << c.a << "," << c.b << "," << c.c << "," << c.d;
    }
}

TEST(LccConvert, InPlaceNullBlockAndNullBuffers) {
    CilLccParam p;
    cil_Create_LCC_Param_sBGR(&p, 0, 0, 0, 20, 0, 0); // red +10
    std::vector<BYTE> px = {1, 2, 3, 4, 5, 6};
    cil_LCC_Conv_sBGR(&p, px.data(), px.data(), 2);
    EXPECT_EQ(px, (std::vector<BYTE>{1, 2, 13, 4, 5, 16}));

    std::vector<BYTE> copy(6, 0);
    cil_LCC_Conv_sBGR(nullptr, px.data(), copy.data(), 2);
    EXPECT_EQ(copy, px);
    cil_LCC_Conv_sBGR(&p, nullptr, copy.data(), 2);
    cil_LCC_Conv_sBGR(&p, px.data(), nullptr, 2);
    EXPECT_EQ(copy, px);
}

TEST(FlatGray, EqualBytesStayOthersAreWeighted) {
    // B, G, R
    std::vector<BYTE> src = {40, 40,  40, 0,   0,   255, 255, 0,  0,
                             0,  255, 0,  255, 255, 255, 10,  20, 30};
    std::vector<BYTE> dst(6, 0xAA);
    cil_ColorToFlatGray(src.data(), dst.data(), 3, 2);
    // ((R + B) * 85 + G * 86) >> 8
    EXPECT_EQ(dst, (std::vector<BYTE>{40, 84, 84, 85, 255, (BYTE)((40 * 85 + 20 * 86) >> 8)}));

    // In place, as the colour stage does: the gray bytes fill the start.
    std::vector<BYTE> inPlace = src;
    cil_ColorToFlatGray(inPlace.data(), inPlace.data(), 6, 1);
    EXPECT_EQ(std::vector<BYTE>(inPlace.begin(), inPlace.begin() + 6), dst);

    std::vector<BYTE> untouched(2, 7);
    cil_ColorToFlatGray(src.data(), untouched.data(), 0, 5);
    cil_ColorToFlatGray(nullptr, untouched.data(), 1, 1);
    EXPECT_EQ(untouched, (std::vector<BYTE>{7, 7}));
}

TEST(GrayAdjustment, GainAndOffsetFromContrastAndBrightness) {
    CilLccGrayParam p{};
    ASSERT_EQ(cil_Create_LCC_Param_sGray(&p, 20, 50), 0);
    // g = 1.15: k = 1.15 x 65536, offset = ((1 - g) x 255 + 10) x 65536.
    EXPECT_EQ(p.k, 75366);
    EXPECT_NEAR(p.offset, -1851392, 1); // -28.25, as far as 1 - 1.15 is exact
    // The offset's integer part is taken by the arithmetic shift: -28.25
    // counts as -29.
    std::vector<BYTE> px = {0, 100, 255};
    cil_LCC_Conv_sGray(&p, px.data(), px.data(), 3);
    EXPECT_EQ(px, (std::vector<BYTE>{0, 86, 255}));

    CilLccGrayParam limited{};
    ASSERT_EQ(cil_Create_LCC_Param_sGray(&limited, 150, -150), 0); // as 100, -100
    EXPECT_EQ(limited.k, 45875);                                   // g = 0.7
    EXPECT_EQ(limited.offset, 8290304);                            // 126.5
    EXPECT_EQ(cil_Create_LCC_Param_sGray(nullptr, 0, 0), -1);

    std::vector<BYTE> copy(3, 0);
    cil_LCC_Conv_sGray(nullptr, px.data(), copy.data(), 3);
    EXPECT_EQ(copy, px);
}

TEST(ColorToBlack, EveryPixelButWhiteBecomesBlack) {
    std::vector<BYTE> px = {255, 255, 255, 0, 0, 255, 254, 255, 255, 0, 0, 0};
    std::vector<BYTE> out(12, 7);
    cil_ColorToBlack(px.data(), out.data(), 2, 2, 3);
    EXPECT_EQ(out, (std::vector<BYTE>{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    cil_ColorToBlack(px.data(), px.data(), 4, 1, 3);
    EXPECT_EQ(px, out);
}
