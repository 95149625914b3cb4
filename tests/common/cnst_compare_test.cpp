// Comparison of a listed value with a setting's value: every code against
// every type, both ends of each width, texts, a float, differing types and
// codes that do not exist.
#include "common/cnst_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Short names that keep the expectation tables narrow.
constexpr WORD H = CNST_CMP_HOLDS, F = CNST_CMP_FAILS, NA = CNST_CMP_NOT_APPLICABLE;

// From the rows: codes 0, 1, 7, 8, 10 and 11 hold on equal values and code 2 on unequal; 3 holds
// for listed > current, 4 for >=, 5 for <, 6 for <=; 9 and 12 never apply.
struct Num {
    WORD type;
    long long listed;
    long long current;
    // Results for codes 0 .. 12.
    WORD expect[13];
};

// Codes:                         0  1  2  3  4  5  6  7  8  9   10 11 12
const Num kNumbers[] = {
    {CDM_TYPE_SHORT, 2, 2, /*  */ {H, H, F, F, H, F, H, H, H, NA, H, H, NA}},
    {CDM_TYPE_SHORT, 2, 1, /*  */ {F, F, H, H, H, F, F, F, F, NA, F, F, NA}},
    {CDM_TYPE_SHORT, 1, 2, /*  */ {F, F, H, F, F, H, H, F, F, NA, F, F, NA}},
    // Signed ends: -32768 is the smallest, 32767 the largest.
    {CDM_TYPE_SHORT, -32768, 32767, {F, F, H, F, F, H, H, F, F, NA, F, F, NA}},
    // Unsigned ends: 0xFFFF is the largest.
    {CDM_TYPE_WORD, 0xFFFF, 1, /**/ {F, F, H, H, H, F, F, F, F, NA, F, F, NA}},
    {CDM_TYPE_WORD, 0, 0xFFFF, /**/ {F, F, H, F, F, H, H, F, F, NA, F, F, NA}},
    {CDM_TYPE_OFFSET, -2147483648LL, 2147483647, {F, F, H, F, F, H, H, F, F, NA, F, F, NA}},
    {CDM_TYPE_OFFSET, -5, -5, /* */ {H, H, F, F, H, F, H, H, H, NA, H, H, NA}},
    {CDM_TYPE_DWORD, 0xFFFFFFFFLL, 0x7FFFFFFF, {F, F, H, H, H, F, F, F, F, NA, F, F, NA}},
    {CDM_TYPE_DWORD, 0, 0xFFFFFFFFLL, {F, F, H, F, F, H, H, F, F, NA, F, F, NA}},
    // Booleans compare only for equality, by truth.
    {CDM_TYPE_LONG, 1, 5, /*   */ {H, H, F, NA, NA, NA, NA, H, H, NA, H, H, NA}},
    {CDM_TYPE_LONG, 1, 0, /*   */ {F, F, H, NA, NA, NA, NA, F, F, NA, F, F, NA}},
};

// SHORT and WORD fill the 16-bit w member, and the other types the 32-bit dw, so each comparison
// reads its own width.
CdmValue cell(WORD type, long long v) {
    CdmValue c{};
    if (type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD)
        c.w = (WORD)v;
    else
        c.dw = (DWORD)v;
    return c;
}

TEST(CompareDevmodeValue, EveryCodeAgainstEveryNumericType) {
    for (const Num& n : kNumbers) {
        // WORD and DWORD compare unsigned (0xFFFF > 1, 0xFFFFFFFF > 0x7FFFFFFF); SHORT and OFFSET
        // compare signed. LONG compares by truth, so 1 equals 5.
        CdmValue l = cell(n.type, n.listed), c = cell(n.type, n.current);
        for (WORD code = 0; code <= 12; ++code)
            EXPECT_EQ(cnstUtil_CompareDevmodeValue(code, n.type, &l, n.type, &c), n.expect[code])
                << "type " << n.type << " listed " << n.listed << " current " << n.current
                << " code " << code;
        // Code 255 lies outside 0..12 and gives NOT_APPLICABLE for every type.
        EXPECT_EQ(cnstUtil_CompareDevmodeValue(255, n.type, &l, n.type, &c), NA);
    }
}

TEST(CompareDevmodeValue, TextsCompareExactlyAndOnlyForEquality) {
    // The comparison is exact and case-sensitive: "arial" differs from "Arial", and a prefix is
    // not equal. Ordering codes do not apply to texts.
    const std::u16string arial = u"Arial", arial2 = u"Arial", black = u"Arial Black",
                         lower = u"arial";
    struct Case {
        const std::u16string* listed;
        const std::u16string* current;
        WORD expect[13];
    } cases[] = {
        {&arial, &arial2, {H, H, F, NA, NA, NA, NA, H, H, NA, H, H, NA}},
        {&arial, &black, {F, F, H, NA, NA, NA, NA, F, F, NA, F, F, NA}},
        {&black, &arial, {F, F, H, NA, NA, NA, NA, F, F, NA, F, F, NA}},
        {&arial, &lower, {F, F, H, NA, NA, NA, NA, F, F, NA, F, F, NA}},
    };
    for (const Case& k : cases)
        for (WORD code = 0; code <= 12; ++code)
            EXPECT_EQ(cnstUtil_CompareDevmodeValue(code, CDM_TYPE_STRING, k.listed->c_str(),
                                                   CDM_TYPE_STRING, k.current->c_str()),
                      k.expect[code])
                << "code " << code;
}

TEST(CompareDevmodeValue, ValuesThatCannotBeComparedSayWhy) {
    float f = 1.5f;
    CdmValue one = cell(CDM_TYPE_SHORT, 1), word = cell(CDM_TYPE_WORD, 1), odd{};
    // Puts the float's bits into the cell, under type 30.
    std::memcpy(&odd, &f, 4);
    // Types 30 and 7 cannot be compared; SHORT and WORD differ in type even with equal values; a
    // null on either side, with any code, counts as missing.
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(0, 30, &odd, 30, &odd), CNST_CMP_NOT_COMPARABLE);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(0, 7, &one, 7, &one), CNST_CMP_NOT_COMPARABLE);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(0, CDM_TYPE_SHORT, &one, CDM_TYPE_WORD, &word),
              CNST_CMP_TYPES_DIFFER);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(0, CDM_TYPE_STRING, u"1", CDM_TYPE_SHORT, &one),
              CNST_CMP_TYPES_DIFFER);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(0, CDM_TYPE_SHORT, nullptr, CDM_TYPE_SHORT, &one),
              CNST_CMP_MISSING);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(3, CDM_TYPE_SHORT, &one, CDM_TYPE_SHORT, nullptr),
              CNST_CMP_MISSING);
}

// cnstUtil_ItemValue returns the value only when length reaches the size of the type: a DWORD
// needs 4 bytes, so length 2 gives null, and a WORD given length 1 does too.
TEST(CompareDevmodeValue, ItemValuesShorterThanTheirTypeCountAsMissing) {
    WORD two = 2;
    DWORD four = 4;
    DddITEM item{};
    item.type = CDM_TYPE_DWORD;
    item.length = 2;
    item.value = &two;
    EXPECT_EQ(cnstUtil_ItemValue(&item), nullptr);
    item.length = 4;
    item.value = &four;
    EXPECT_EQ(cnstUtil_ItemValue(&item), &four);
    item.type = CDM_TYPE_WORD;
    item.length = 1;
    EXPECT_EQ(cnstUtil_ItemValue(&item), nullptr);
    item.length = 0;
    EXPECT_EQ(cnstUtil_ItemValue(&item), nullptr) << "length 0: no value";
}

} // namespace
