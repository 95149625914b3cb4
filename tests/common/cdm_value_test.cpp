// Typed values: cells, conversions, comparisons, decimal text.
#include "common/cdm_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One-letter aliases for the type codes keep the case tables below on one line each.
constexpr WORD L = CDM_TYPE_LONG, S = CDM_TYPE_SHORT, W = CDM_TYPE_WORD, O = CDM_TYPE_OFFSET,
               D = CDM_TYPE_DWORD, T = CDM_TYPE_STRING;

// Zero-initialises the cell so that only dw is set; text does the same for str.
CdmValue num(DWORD v) {
    CdmValue c{};
    c.dw = v;
    return c;
}

CdmValue text(const WCHAR* s) {
    CdmValue c{};
    c.str = s;
    return c;
}

// cdmSetData writes through the value pointer by type, and a WORD write leaves the upper bits zero
// (0xFFFFFFFF becomes 0x1234). cdmSetValueData returns the cell's own address for numbers but the
// stored pointer for strings. An unknown type (7, 3), a null cell or a null source fails.
TEST(CdmValue, SetDataAndValuePointer) {
    CdmValue cell = num(0xFFFFFFFF);
    WORD w = 0x1234;
    ASSERT_TRUE(cdmSetData(W, &cell, &w));
    EXPECT_EQ(cell.dw, 0x1234u); // the rest of the cell is cleared
    DWORD d = 0x89ABCDEF;
    ASSERT_TRUE(cdmSetData(D, &cell, &d));
    EXPECT_EQ(cell.dw, d);
    EXPECT_EQ(cdmSetValueData(D, &cell), &cell);
    const WCHAR* s = u"abc";
    ASSERT_TRUE(cdmSetData(T, &cell, s));
    EXPECT_EQ(cell.str, s);
    EXPECT_EQ(cdmSetValueData(T, &cell), s);
    EXPECT_FALSE(cdmSetData(7, &cell, &d));
    EXPECT_FALSE(cdmSetData(D, nullptr, &d));
    EXPECT_FALSE(cdmSetData(D, &cell, nullptr));
    EXPECT_EQ(cdmSetValueData(3, &cell), nullptr);
    EXPECT_EQ(cdmSetValueData(D, nullptr), nullptr);
}

// Signed 16-bit values sign-extend and unsigned ones zero-extend. 32-bit types pass through, with
// WORD keeping the low half (0xFFFFFFFE gives 0xFFFE). Strings are not parsed ("12" gives 0), and
// unknown or null input gives 0. UINT agrees with DWORD in every case.
TEST(CdmValue, NumberConversions) {
    const WORD fffd = 0xFFFD;
    const DWORD big = 0xFFFFFFFE;
    struct Case {
        WORD type;
        const void* value;
        DWORD asDword;
        WORD asWord;
    } cases[] = {
        {S, &fffd, 0xFFFFFFFD, 0xFFFD}, // sign-extended
        {W, &fffd, 0x0000FFFD, 0xFFFD}, // zero-extended
        {L, &big, big, 0xFFFE},
        {O, &big, big, 0xFFFE},
        {D, &big, big, 0xFFFE},
        {T, u"12", 0, 0},
        {9, &big, 0, 0},
        {D, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cdmDmConvertDWORD(c.type, c.value), c.asDword) << c.type;
        EXPECT_EQ(cdmDmConvertUINT(c.type, c.value), c.asDword) << c.type;
        EXPECT_EQ(cdmDmConvertWORD(c.type, c.value), c.asWord) << c.type;
    }
}

// DWORD and LONG are printed as signed, so 0xFFFFFFFF gives "-1". out starts as {1,...} so a
// missing terminator would show.
TEST(CdmValue, DecimalText) {
    const WORD fffd = 0xFFFD;
    const DWORD all = 0xFFFFFFFF, min = 0x80000000;
    struct Case {
        WORD type;
        const void* value;
        const char16_t* want;
    } cases[] = {
        {S, &fffd, u"-3"},         {W, &fffd, u"65533"}, {D, &all, u"-1"},
        {O, &min, u"-2147483648"}, {L, &all, u"-1"},     {T, u"Draft", u"Draft"},
    };
    for (const Case& c : cases) {
        WCHAR out[16] = {1};
        ASSERT_EQ(cdmDmConvertStr(c.type, c.value, out, 16), out) << c.type;
        EXPECT_EQ(std::u16string(out), c.want);
    }
    // Bounded by the caller's room: what does not fit is refused, not cut.
    WCHAR small[3] = {1, 1, 1};
    // "-3" plus its terminator needs exactly 3 units and fits. "65533" does not, so nullptr is
    // returned and out is left as an empty string.
    EXPECT_EQ(cdmDmConvertStr(S, &fffd, small, 3), small);
    EXPECT_EQ(cdmDmConvertStr(W, &fffd, small, 3), nullptr);
    EXPECT_EQ(small[0], 0);
    // "abc" needs 4 units with its terminator, one more than the room.
    EXPECT_EQ(cdmDmConvertStr(T, u"abc", small, 3), nullptr);
    EXPECT_EQ(cdmDmConvertStr(T, u"ab", small, 3), small);
    EXPECT_EQ(cdmDmConvertStr(12, &fffd, small, 3), nullptr);
    EXPECT_EQ(cdmDmConvertStr(S, nullptr, small, 3), nullptr);
    EXPECT_EQ(cdmDmConvertStr(S, &fffd, nullptr, 3), nullptr);
    EXPECT_EQ(cdmDmConvertStr(S, &fffd, small, 0), nullptr);
}

// The size is 4 bytes for 32-bit types and 2 for 16-bit ones whatever the third argument is. For
// strings, 0xFFFFFFFF asks for the length: "four" gives (4 + 1) * 2 = 10. Any other value (30) is
// returned as given. A null string and unknown type 3 give 0.
TEST(CdmValue, ParamSize) {
    CdmValue t = text(u"four");
    EXPECT_EQ(cdmSetParamSize(nullptr, L, 0xFFFFFFFF), 4u);
    EXPECT_EQ(cdmSetParamSize(nullptr, O, 0), 4u);
    EXPECT_EQ(cdmSetParamSize(nullptr, D, 9), 4u);
    EXPECT_EQ(cdmSetParamSize(nullptr, S, 9), 2u);
    EXPECT_EQ(cdmSetParamSize(nullptr, W, 9), 2u);
    EXPECT_EQ(cdmSetParamSize(&t, T, 0xFFFFFFFF), 10u);
    EXPECT_EQ(cdmSetParamSize(&t, T, 30), 30u);
    CdmValue none = text(nullptr);
    EXPECT_EQ(cdmSetParamSize(&none, T, 0xFFFFFFFF), 0u);
    EXPECT_EQ(cdmSetParamSize(nullptr, 3, 4), 0u);
}

// The result is -1, 0 or 1 by the type's signedness, and 2 when the values cannot be compared
// (unknown type, null text or cell). Swapping the arguments negates every result except 2. For S,
// 0x8000 is -32768, below 0x7FFF.
TEST(CdmValue, Compare) {
    struct Case {
        WORD type;
        DWORD a, b;
        int want;
    } cases[] = {
        {W, 0xFFFF, 1, 1},        {S, 0xFFFF, 1, -1},     {D, 0xFFFFFFFF, 1, 1},
        {L, 0xFFFFFFFF, 1, -1},   {O, 0x80000000, 0, -1}, {L, 5, 5, 0},
        {W, 0x10001, 0x20001, 0}, // only the low half counts
        {S, 0x8000, 0x7FFF, -1},  {3, 1, 1, 2},
    };
    for (const Case& c : cases) {
        CdmValue a = num(c.a), b = num(c.b);
        EXPECT_EQ(cdmCompare(c.type, &a, &b), c.want) << c.type << " " << c.a << " " << c.b;
        EXPECT_EQ(cdmCompare(c.type, &b, &a), c.want == 2 ? 2 : -c.want);
    }
    CdmValue x = text(u"abc"), y = text(u"abd"), z = text(u"ab"), hi = text(u"\xE9"),
             n = text(nullptr);
    EXPECT_EQ(cdmCompare(T, &x, &y), -1);
    EXPECT_EQ(cdmCompare(T, &x, &z), 1);
    EXPECT_EQ(cdmCompare(T, &x, &x), 0);
    // 0xE9 is above 'a' (0x61), so the order is by code unit, not by locale.
    EXPECT_EQ(cdmCompare(T, &hi, &x), 1); // ordinal: by code unit
    EXPECT_EQ(cdmCompare(T, &x, &n), 2);
    EXPECT_EQ(cdmCompare(D, &x, nullptr), 2);
}

// Accepts an optional sign and up to ten digits. Values up to 4294967295 wrap into LONG (giving
// -1), and the lower bound is -2147483648. Leading zeros count toward the ten digits, so
// "00000000001" is refused. Spaces, hex, an empty string or a lone sign are refused, and every
// refusal leaves out at 12345.
TEST(CdmValue, AtoDW) {
    struct Good {
        const char* text;
        LONG value;
    } good[] = {
        {"0", 0},
        {"+7", 7},
        {"-7", -7},
        {"4294967295", -1},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"0000000001", 1},
        {"-0000000009", -9},
        {"4000000000", LONG(4000000000u)},
    };
    for (const Good& g : good) {
        LONG out = 12345;
        ASSERT_TRUE(cAtoDW(g.text, &out)) << g.text;
        EXPECT_EQ(out, g.value) << g.text;
    }
    const char* bad[] = {"4294967296",  "-2147483649", "12a4", "",     "+",         "-", " 1", "1 ",
                         "00000000001", "99999999999", "--1",  "0x10", "5000000000"};
    for (const char* b : bad) {
        LONG out = 12345;
        EXPECT_FALSE(cAtoDW(b, &out)) << b;
        EXPECT_EQ(out, 12345) << b;
    }
    LONG out;
    // A null text or a null out pointer fails instead of being dereferenced.
    EXPECT_FALSE(cAtoDW(nullptr, &out));
    EXPECT_FALSE(cAtoDW("1", nullptr));
}

} // namespace
