// Exact bytes of the value layers and of representative operators.
#include "gdi/xl_tags.h"
#include "testkit/xl_test_sink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a FLOATOBJ from a float so cases can pass real values to the pointer-taking real32
// writers. The result is returned by value, so each test holds its own copies for the lambdas to
// point at.
FLOATOBJ F(float f) {
    FLOATOBJ o;
    FLOATOBJ_SetFloat(&o, f);
    return o;
}

// One encoding case has three parts: a label for the failure trace, a writer run on a fresh
// encoder, and the complete byte sequence it must produce. std::function can hold both capturing
// and non-capturing lambdas.
struct Case {
    const char* name;
    std::function<int(XLENC*)> write;
    Bytes want;
};

// Each case gets its own xlt::Encoder, so no buffered bytes or cached state carry from one case
// into the next.
void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xlt::Encoder e;
        // ASSERT_EQ returns from runCases as soon as a writer does not return 0, so the remaining
        // cases in the list are not run.
        ASSERT_EQ(c.write(e), 0);
        // bytes() is compared whole, so an extra or missing byte anywhere fails the case, not only
        // a wrong value.
        EXPECT_EQ(e.bytes(), c.want);
    }
}

// Each value is a leading byte that differs per type, followed by a little-endian payload. For
// example, 0x1234 as uint16 gives 0x34 then 0x12, and -2 as sint16 gives 0xFE 0xFF in two's
// complement.
TEST(XlEncoding, Values) {
    // These are declared outside the lambdas because the real32 writers take pointers. The lambdas
    // capture them by reference, and runCases finishes before they go out of scope.
    const FLOATOBJ half = F(0.5f), two = F(2.0f), m1 = F(-1.0f);
    runCases({
        {"ubyte", [](XLENC* p) { return xl_data_ubyte(p, 0xAB); }, {0xC0, 0xAB}},
        {"uint16", [](XLENC* p) { return xl_data_uint16(p, 0x1234); }, {0xC1, 0x34, 0x12}},
        {"uint32",
         [](XLENC* p) { return xl_data_uint32(p, 0x01020304); },
         {0xC2, 0x04, 0x03, 0x02, 0x01}},
        {"sint16", [](XLENC* p) { return xl_data_sint16(p, -2); }, {0xC3, 0xFE, 0xFF}},
        {"real32",
         [&](XLENC* p) { return xl_data_real32(p, &half); },
         {0xC5, 0x00, 0x00, 0x00, 0x3F}},
        {"ubyte_xy", [](XLENC* p) { return xl_data_ubyte_xy(p, 1, 2); }, {0xD0, 1, 2}},
        {"uint16_xy",
         [](XLENC* p) { return xl_data_uint16_xy(p, 600, 1200); },
         {0xD1, 0x58, 0x02, 0xB0, 0x04}},
        {"sint16_xy",
         [](XLENC* p) { return xl_data_sint16_xy(p, -1, 256); },
         {0xD3, 0xFF, 0xFF, 0x00, 0x01}},
        {"real32_xy",
         [&](XLENC* p) { return xl_data_real32_xy(p, &two, &m1); },
         {0xD5, 0, 0, 0, 0x40, 0, 0, 0x80, 0xBF}},
        {"ubyte_box",
         [](XLENC* p) { return xl_data_ubyte_box(p, 1, 2, 3, 4); },
         {0xE0, 1, 2, 3, 4}},
        {"sint16_box",
         [](XLENC* p) { return xl_data_sint16_box(p, -1, 0, 300, 2); },
         {0xE3, 0xFF, 0xFF, 0, 0, 0x2C, 0x01, 2, 0}},
        {"s16or8 xy small",
         [](XLENC* p) { return xl_data_s16or8_xy(p, 255, 0); },
         {0xD0, 0xFF, 0x00}},
        {"s16or8 xy negative",
         [](XLENC* p) { return xl_data_s16or8_xy(p, -1, 5); },
         {0xD3, 0xFF, 0xFF, 5, 0}},
        {"s16or8 box large",
         [](XLENC* p) { return xl_data_s16or8_box(p, 0, 0, 256, 1); },
         {0xE3, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"attribute 1 byte", [](XLENC* p) { return xl_attribute(p, 0x47); }, {0xF8, 0x47}},
        {"attribute 2 bytes", [](XLENC* p) { return xl_attribute(p, 0x1234); }, {0xF9, 0x34, 0x12}},
        {"uint16 array",
         [](XLENC* p) {
             // The second element, 0x0302, checks byte order inside an array: it goes out as 2
             // then 3, after the array header and its one-byte count of 2.
             const WORD v[] = {1, 0x0302};
             return xl_data_uint16_array(p, v, 2);
         },
         {0xC9, 0xC0, 2, 1, 0, 2, 3}},
        {"sint16 array",
         [](XLENC* p) {
             // A single -1 shows that signed array elements keep their two's complement form, FF
             // FF.
             const SHORT v[] = {-1};
             return xl_data_sint16_array(p, v, 1);
         },
         {0xCB, 0xC0, 1, 0xFF, 0xFF}},
    });
}

// Checks where the count field of a byte array grows. Counts up to 255 use one byte after the
// header. From 256 up to 65535 they use two little-endian bytes, so 300 gives 0x2C 0x01.
TEST(XlEncoding, ArrayCountsAndLimits) {
    struct {
        ULONG count;
        Bytes head;
    } cases[] = {
        {0, {0xC8, 0xC0, 0x00}},           {255, {0xC8, 0xC0, 0xFF}},
        {256, {0xC8, 0xC1, 0x00, 0x01}},   {300, {0xC8, 0xC1, 0x2C, 0x01}},
        {65535, {0xC8, 0xC1, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        xlt::Encoder e;
        Bytes data(c.count, 0x5A);
        ASSERT_EQ(xl_data_ubyte_array(e, data.data(), c.count), 0);
        // The payload must follow the header unchanged, so the expected bytes are the head with
        // the data appended.
        Bytes want = c.head;
        want.insert(want.end(), data.begin(), data.end());
        EXPECT_EQ(e.bytes(), want);
    }
    // Longer arrays are refused whole: callers split them.
    xlt::Encoder e;
    // 65536 is one more than a two-byte count can hold, so both the byte array and the uint16
    // array header are refused with -1.
    Bytes big(65536, 1);
    EXPECT_EQ(xl_data_ubyte_array(e, big.data(), 65536), -1);
    EXPECT_EQ(xl_data_uint16_array_hdr(e, 70000), -1);
    // The refusal happens before anything is buffered. It is not counted as an output failure, so
    // the job can go on once the caller splits the data.
    EXPECT_TRUE(e.bytes().empty());
    EXPECT_FALSE(xl_OutputFailed(e));
}

// Embedded data changes form at 256. Below it, a short form carries one length byte. From 256 up,
// a long form carries a four-byte little-endian length, which for 2072 is 0x18, 0x08, 0, 0.
TEST(XlEncoding, EmbeddedDataBelowAndAbove256) {
    for (ULONG n : {0u, 1u, 255u, 256u, 2072u}) {
        SCOPED_TRACE(n);
        xlt::Encoder e;
        Bytes data(n, 0x11);
        ASSERT_EQ(xl_embeddeddata(e, data.data(), n), 0);
        Bytes want =
            n < 256 ? Bytes{0xFB, (uint8_t)n} : Bytes{0xFA, (uint8_t)n, (uint8_t)(n >> 8), 0, 0};
        want.insert(want.end(), data.begin(), data.end());
        EXPECT_EQ(e.bytes(), want);
    }
}

// Each operator case fixes the whole sequence, including the order of its attributes, so a
// reordering fails even when every value is right.
TEST(XlEncoding, Operators) {
    const FLOATOBJ w = F(210.5f), h = F(297.0f), one = F(1.0f), size = F(12.0f);
    runCases({
        {"BeginSession",
         [](XLENC* p) { return xl_beginsession(p, 600, 600, XL_MEASURE_INCH, 0); },
         {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F,
          0x41}},
        {"OpenDataSource",
         [](XLENC* p) { return xl_opendatasource(p, 0, 1); },
         {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}},
        {"BeginPage plain",
         [](XLENC* p) { return xl_beginpage(p, 0, 1, 2, nullptr, nullptr, 0, "", -1, 0, -1, -1); },
         {0xC0, 0, 0xF8, 0x28, 0xC0, 1, 0xF8, 0x26, 0xC0, 2, 0xF8, 0x25, 0xC0, 0, 0xF8, 0x34,
          0x43}},
        {"BeginPage custom duplex",
         [&](XLENC* p) {
             // Non-null width and height select the custom-size path. In place of the small
             // integer used in the plain case, the expected bytes hold a real32 pair, which begins
             // with 0xD5 as in the real32_xy value case.
             return xl_beginpage(p, 1, -1, -1, &w, &h, XL_CUSTOMUNITS_MM, "AB", 3, -1, 0, 1);
         },
         {0xC0, 1,    0xF8, 0x28, 0xD5, 0x00, 0x80, 0x52, 0x43, 0x00, 0x80, 0x94, 0x43,
          0xF8, 0x2F, 0xC0, 1,    0xF8, 0x30, 0xC8, 0xC0, 2,    'A',  'B',  0xF8, 0x27,
          0xC0, 3,    0xF8, 0x24, 0xC0, 0,    0xF8, 0x35, 0xC0, 1,    0xF8, 0x36, 0x43}},
        {"BeginPage duplex side only with duplex",
         [](XLENC* p) {
             // With most optional arguments at -1 or null, their attributes are left out. The
             // expected bytes hold only two values, each with its attribute, before the last byte.
             return xl_beginpage(p, 0, -1, 0, nullptr, nullptr, 0, nullptr, -1, -1, -1, 1);
         },
         {0xC0, 0, 0xF8, 0x28, 0xC0, 0, 0xF8, 0x25, 0x43}},
        {"EndPage", [](XLENC* p) { return xl_endpage(p, 3); }, {0xC1, 3, 0, 0xF8, 0x31, 0x44}},
        {"colour comment",
         [](XLENC* p) { return xl_colorcomment(p, 3); },
         {0xC8, 0xC0, 7, 'J', 'V', 'P', 'C', '=', '0', '3', 0xF8, 0x81, 0x47}},
        {"SetColorSpace RGB image",
         [](XLENC* p) { return xl_setcolorspace_simple(p, 2, XL_COLORSPACE_RGB); },
         {0xC0, 0x02, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0xFE, 0x6A}},
        {"SetColorSpace palette",
         [](XLENC* p) {
             // The six palette bytes appear in the output as a byte array with a one-byte count of
             // 6, placed between the colour space attributes.
             const BYTE pal[] = {1, 2, 3, 4, 5, 6};
             return xl_setcolorspace_palette(p, 0, XL_COLORSPACE_RGB, XL_PALETTEDEPTH_8, 6, pal);
         },
         {0xC0, 2, 0xF8, 0x03, 0xC0, 2,    0xF8, 0x02, 0xC8, 0xC0, 6,    1,
          2,    3, 4,    5,    6,    0xF8, 0x06, 0xC0, 0,    0xF8, 0xFE, 0x6A}},
        {"brush RGB goes out reversed",
         [](XLENC* p) { return xl_setbrushsource_rgb(p, 0x10, 0x20, 0x30); },
         {0xC8, 0xC0, 3, 0x30, 0x20, 0x10, 0xF8, 0x0B, 0x63}},
        {"pen null", [](XLENC* p) { return xl_setpensource_null(p); }, {0xC0, 0, 0xF8, 0x05, 0x79}},
        {"brush gray",
         [](XLENC* p) { return xl_setbrushsource_gray(p, 128); },
         {0xC0, 128, 0xF8, 0x09, 0x63}},
        {"brush pattern plain",
         [](XLENC* p) { return xl_setbrushsource_pattern(p, 5, 0, 0, 0, 9); },
         {0xC3, 5, 0, 0xF8, 0x08, 0x63}},
        {"pen pattern with origin and size",
         [](XLENC* p) { return xl_setpensource_pattern(p, -3, 0, 7, 16, 16); },
         {0xC3, 0xFD, 0xFF, 0xF8, 0x08, 0xD3, 0, 0,    7,    0,
          0xF8, 0x0C, 0xD1, 16,   0,    16,   0, 0xF8, 0x0D, 0x79}},
        {"SetPageRotation 450",
         [](XLENC* p) { return xl_setpagerotation(p, 450); },
         {0xC3, 90, 0, 0xF8, 0x29, 0x76}},
        {"SetPageRotation -450",
         [](XLENC* p) { return xl_setpagerotation(p, -450); },
         {0xC3, 0xA6, 0xFF, 0xF8, 0x29, 0x76}},
        {"SetPageRotation 720 stays a whole turn",
         [](XLENC* p) { return xl_setpagerotation(p, 720); },
         {0xC3, 0x68, 0x01, 0xF8, 0x29, 0x76}},
        {"SetPageScale",
         [&](XLENC* p) { return xl_setpagescale(p, &one, &one); },
         {0xD5, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0xF8, 0x2B, 0x77}},
        {"Rectangle small",
         [](XLENC* p) { return xl_rectangle(p, 1, 2, 200, 255); },
         {0xE0, 1, 2, 200, 255, 0xF8, 0x42, 0xA0}},
        {"SetClipRectangle",
         [](XLENC* p) { return xl_setcliprectangle(p, 1, 0, 0, 1000, 10); },
         {0xC0, 1, 0xF8, 0x53, 0xE3, 0, 0, 0, 0, 0xE8, 0x03, 10, 0, 0xF8, 0x42, 0x68}},
        {"SetCursor",
         [](XLENC* p) { return xl_setcursor(p, 300, -4); },
         {0xD3, 0x2C, 0x01, 0xFC, 0xFF, 0xF8, 0x4C, 0x6B}},
        {"LinePath single",
         [](XLENC* p) { return xl_linepath_single(p, 3, 4); },
         {0xD0, 3, 4, 0xF8, 0x45, 0x9B}},
        {"BeginImage",
         [](XLENC* p) { return xl_beginimage(p, 0, 2, 100, 2, 100, 2); },
         {0xC0, 0, 0xF8, 0x64, 0xC0, 2,    0xF8, 0x62, 0xC1, 100, 0,    0xF8, 0x6C,
          0xC1, 2, 0,    0xF8, 0x6B, 0xD1, 100,  0,    2,    0,   0xF8, 0x67, 0xB0}},
        {"ReadImage pad 4 left out",
         [](XLENC* p) { return xl_readimage_hdr(p, 0, 2, 0, 4, 600); },
         {0xC1, 0, 0,    0xF8, 0x6D, 0xC1, 2,    0,    0xF8, 0x63,
          0xC0, 0, 0xF8, 0x65, 0xB1, 0xFA, 0x58, 0x02, 0,    0}},
        {"ReadRastPattern pad 1 written",
         [](XLENC* p) {
             // Three data bytes are fewer than 256, so they follow in the short embedded form with
             // a one-byte length of 3.
             const BYTE d[3] = {7, 8, 9};
             return xl_readrastpattern(p, 0, 1, 0, 1, 3, d);
         },
         {0xC1, 0,    0,    0xF8, 0x6D, 0xC1, 1,    0,    0xF8, 0x63, 0xC0, 0,
          0xF8, 0x65, 0xC0, 1,    0xF8, 0x6E, 0xB4, 0xFB, 3,    7,    8,    9}},
        {"BeginRastPattern",
         [](XLENC* p) { return xl_beginrastpattern(p, 1, 0, 8, 8, 8, 8, 12, 1); },
         {0xC0, 1,    0xF8, 0x64, 0xC0, 0,    0xF8, 0x62, 0xC1, 8,    0,   0xF8,
          0x6C, 0xC1, 8,    0,    0xF8, 0x6B, 0xD1, 8,    0,    8,    0,   0xF8,
          0x67, 0xC3, 12,   0,    0xF8, 0x69, 0xC0, 1,    0xF8, 0x68, 0xB3}},
        {"Text with x spacing",
         [](XLENC* p) {
             // The code 0x142 shows that glyph codes are written as two-byte values, 0x42 then
             // 0x01. The dx value of -2 goes out as FE FF inside a signed array.
             const WORD codes[] = {0x41, 0x142};
             const SHORT dx[] = {10, -2};
             return xl_Text(p, 2, codes, TRUE, FALSE, dx, nullptr);
         },
         {0xC9, 0xC0, 2, 0x41, 0, 0x42, 1, 0xF8, 0xAB, 0xCB, 0xC0, 2, 10, 0, 0xFE, 0xFF, 0xF8, 0xAF,
          0xA8}},
        {"SetFont",
         [&](XLENC* p) { return xl_SetFont(p, 3, (const BYTE*)"Abc", &size, 277); },
         {0xC8, 0xC0, 3,    'A',  'b',  'c',  0xF8, 0xA8, 0xC5, 0,   0,
          0x40, 0x41, 0xF8, 0xA6, 0xC1, 0x15, 0x01, 0xF8, 0xAA, 0x6F}},
        {"BeginFontHeader",
         [](XLENC* p) { return xl_BeginFontHeader(p, 2, (const BYTE*)"F1"); },
         {0xC8, 0xC0, 2, 'F', '1', 0xF8, 0xA8, 0xC0, 0, 0xF8, 0xA9, 0x4F}},
        {"ReadChar",
         [](XLENC* p) {
             // Two bytes of character data are announced as a four-byte size of 2. The data then
             // follows in the short embedded form.
             const BYTE d[2] = {0xAA, 0xBB};
             return xl_ReadChar(p, 0x20, 2, d);
         },
         {0xC1, 0x20, 0, 0xF8, 0xA2, 0xC2, 2, 0, 0, 0, 0xF8, 0xA3, 0x53, 0xFB, 2, 0xAA, 0xBB}},
        {"ReadFontHeader",
         [](XLENC* p) {
             // One byte of header data is announced with a two-byte length. The byte then follows
             // in the short embedded form.
             const BYTE d[1] = {9};
             return xl_ReadFontHeader(p, 1, d);
         },
         {0xC1, 1, 0, 0xF8, 0xA7, 0x50, 0xFB, 1, 9}},
        {"RemoveFont",
         [](XLENC* p) { return xl_RemoveFont(p, 1, (const BYTE*)"X"); },
         {0xC8, 0xC0, 1, 'X', 0xF8, 0xA8, 0x55}},
        {"SetClipMode", [](XLENC* p) { return xl_setclipmode(p, 1); }, {0xC0, 1, 0xF8, 0x54, 0x7F}},
        {"SetPageOrigin",
         [](XLENC* p) { return xl_setpageorigin(p, -32768, 32767); },
         {0xD3, 0x00, 0x80, 0xFF, 0x7F, 0xF8, 0x2A, 0x75}},
    });
}

// Each call here must be refused with -1 and write nothing, and none of the refusals may mark the
// job as failed.
TEST(XlEncoding, RefusedArguments) {
    xlt::Encoder e;
    Bytes big(70000, 0);
    // 70000 bytes exceed what a two-byte count can carry, so the whole header is refused rather
    // than split.
    EXPECT_EQ(xl_ReadFontHeader(e, 70000, big.data()), -1);
    EXPECT_EQ(xl_comment(e, nullptr), -1);
    // 40000 is above 32767, the largest sint16, so sending it as a signed 16-bit value would wrap
    // to a negative number.
    EXPECT_EQ(xl_data_s16or8_xy(e, 40000, 0), -1); // would wrap
    // This call asks for custom units with null width and height, and the test expects that
    // combination to be refused.
    EXPECT_EQ(xl_beginpage(e, 0, -1, -1, nullptr, nullptr, 1, nullptr, -1, -1, -1, -1), -1);
    // Refusals write nothing and do not fail the job.
    EXPECT_FALSE(xl_OutputFailed(e));
}

} // namespace
