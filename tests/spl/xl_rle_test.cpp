// Run-length rows and the raw rows beside them, byte for byte.
#include "spl/xl_compress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The call with a null destination must report the same byte count as the one that writes.
Bytes rle(const Bytes& in) {
    // Twice the input plus two leaves room for every expected output here; the 0xEE filler past
    // the returned count is cut off by the resize.
    Bytes out(in.size() * 2 + 2, 0xEE);
    const DWORD n = Run_LengthCompress(out.data(), in.data(), DWORD(in.size()));
    EXPECT_EQ(Run_LengthCompress(nullptr, in.data(), DWORD(in.size())), n) << "count only";
    out.resize(n);
    return out;
}

Bytes repeat(size_t n, BYTE b) {
    return Bytes(n, b);
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// n bytes in which no two neighbours are equal.
Bytes distinct(size_t n, BYTE first = 0) {
    Bytes out(n);
    // Byte arithmetic wraps at 256, so rows longer than 256 bytes still keep each neighbour one
    // apart.
    for (size_t i = 0; i < n; ++i)
        out[i] = BYTE(first + i);
    return out;
}
Bytes literal(const Bytes& b) {
    // A literal packet's header is its byte count minus one, so 127 bytes get 126 (0x7E); counts
    // from 1 to 128 fit.
    return cat({{BYTE(b.size() - 1)}, b});
}

// The PackBits decoder of the printer, to check that what is written reads back.
Bytes unpack(const Bytes& in) {
    Bytes out;
    for (size_t i = 0; i < in.size();) {
        // The header is read signed: 0 to 127 copy that many plus one bytes; a negative c repeats
        // the next byte 1 - c times, so 0xFF gives 2 and 0x82 (-126) gives 127.
        const int c = int8_t(in[i++]);
        if (c >= 0) {
            out.insert(out.end(), in.begin() + i, in.begin() + i + c + 1);
            i += c + 1;
        } else {
            out.insert(out.end(), size_t(1 - c), in[i++]);
        }
    }
    return out;
}

// Two equal bytes already make a run packet, and runs stop at 127: 300 equal bytes split into 127,
// 127 and 46, whose header is 1 - 46 = -45. A literal that reaches 127 bytes closes even if the
// next byte equals its last one.
TEST(RunLength, Rows) {
    struct Case {
        const char* what;
        Bytes in, out;
    } cases[] = {
        {"nothing", {}, {}},
        {"one byte", {0x41}, {0x00, 0x41}},
        {"AAB", {'A', 'A', 'B'}, {0xFF, 'A', 0x00, 'B'}},
        {"ABB", {'A', 'B', 'B'}, {0x00, 'A', 0xFF, 'B'}},
        {"AB", {'A', 'B'}, {0x01, 'A', 'B'}},
        {"ABCC D", {'A', 'B', 'C', 'C', 'D'}, {0x01, 'A', 'B', 0xFF, 'C', 0x00, 'D'}},
        {"literal to the end", {'A', 'A', 'B', 'C', 'D'}, {0xFF, 'A', 0x02, 'B', 'C', 'D'}},
        {"300 equal", repeat(300, 7), {0x82, 7, 0x82, 7, BYTE(1 - 46), 7}},
        {"127 equal", repeat(127, 9), {0x82, 9}},
        {"128 equal", repeat(128, 9), {0x82, 9, 0x00, 9}},
        {"129 equal", repeat(129, 9), {0x82, 9, 0xFF, 9}},
        {"127 distinct", distinct(127), literal(distinct(127))},
        {"128 distinct", distinct(128), cat({literal(distinct(127)), {0x00, 127}})},
        {"130 distinct", distinct(130), cat({literal(distinct(127)), literal(distinct(3, 127))})},
        {"literal cut before a pair", cat({distinct(126), {125}}),
         cat({literal(distinct(125)), {0xFF, 125}})},
        {"a full literal splits a pair", cat({distinct(127), {126}}),
         cat({literal(distinct(127)), {0x00, 126}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rle(c.in), c.out) << c.what;
        EXPECT_EQ(unpack(c.out), c.in) << c.what;
    }
}

// A wide row of mixed content survives the printer's decoder, and no packet
// holds more than 127 bytes.
TEST(RunLength, WideRowRoundTrip) {
    Bytes row;
    for (int k = 0; k < 50; ++k) {
        // A run of k*7 % 200 + 1 copies of k (8 ones for k = 1), then k*13 % 300 distinct bytes
        // starting at 3k, so runs and literals of many lengths follow each other.
        row.insert(row.end(), size_t(k * 7 % 200) + 1, BYTE(k));
        const Bytes d = distinct(size_t(k * 13 % 300), BYTE(k * 3));
        row.insert(row.end(), d.begin(), d.end());
    }
    const Bytes out = rle(row);
    EXPECT_EQ(unpack(out), row);
    for (size_t i = 0; i < out.size();) {
        const int c = int8_t(out[i]);
        // A header below -126 would mean a run longer than 127. A literal advances by c + 2
        // (header plus c + 1 bytes), a run by 2.
        ASSERT_GE(c, -126);
        i += c >= 0 ? size_t(c) + 2 : 2;
    }
}

TEST(RunLength, RowsWithPad) {
    const Bytes pad(3, 0);
    Bytes padRle(8, 0xEE);
    // The size starts at 99 so the test sees the call overwrite it, also with 0 for an empty pad.
    DWORD padRleSize = 99;
    MakeAddData_Press(&padRleSize, pad.data(), padRle.data(), 3);
    // Three zero bytes become one run packet, 0xFE being -2.
    ASSERT_EQ(padRleSize, 2u);
    EXPECT_EQ(padRle[0], 0xFE);
    EXPECT_EQ(padRle[1], 0x00);
    DWORD none = 99;
    MakeAddData_Press(&none, pad.data(), padRle.data(), 0);
    EXPECT_EQ(none, 0u);

    // Two rows of 5 bytes, stride 8: each row's run-length form, then the pad's.
    const Bytes r1 = {1, 1, 1, 2, 3}, r2 = {4, 5, 5, 5, 5};
    Bytes band(64, 0xEE);
    // Starting at 10 shows the size is added to, not set: it ends at 10 plus the 13 bytes written.
    DWORD size = 10;
    BYTE* p = MakeXLdata_Compress(band.data(), r1.data(), 5, padRle.data(), padRleSize, &size);
    // The returned pointer is just past the bytes written, so the second row follows the first.
    p = MakeXLdata_Compress(p, r2.data(), 5, padRle.data(), padRleSize, &size);
    // r1 packs as 0xFE 1 (three ones) and 0x01 2 3; r2 as 0x00 4 and 0xFD 5 (four fives); each is
    // followed by the pad's 0xFE 0.
    const Bytes expect = {0xFE, 1, 0x01, 2, 3, 0xFE, 0, 0x00, 4, 0xFD, 5, 0xFE, 0};
    EXPECT_EQ(Bytes(band.data(), p), expect);
    EXPECT_EQ(size, 10 + expect.size());

    // The raw band keeps the stride: row, then pad (zeros when none given).
    Bytes raw(16, 0xEE);
    p = MakeXLdata(raw.data(), r1.data(), 5, pad.data(), 3);
    p = MakeXLdata(p, r2.data(), 5, nullptr, 3);
    EXPECT_EQ(Bytes(raw.data(), p), (Bytes{1, 1, 1, 2, 3, 0, 0, 0, 4, 5, 5, 5, 5, 0, 0, 0}));
}

} // namespace
