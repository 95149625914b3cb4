// The checked formatter of resource texts and the numbers of the constraint
// messages.
#include "common/cmn_format.h"
#include "common/cnst_msg.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

std::optional<std::u16string> format(const std::u16string& f, std::vector<CmnFormatArg> args) {
    std::u16string out = u"left over";
    if (!order_sprintf_s(&out, f.data(), f.size(), args.data(), args.size())) {
        EXPECT_TRUE(out.empty());
        return std::nullopt;
    }
    return out;
}

TEST(CheckedFormat, FormatsWhatFitsItsArguments) {
    struct Case {
        std::u16string format;
        std::vector<CmnFormatArg> args;
        std::u16string expected;
    } cases[] = {
        {u"plain text", {}, u"plain text"},
        {u"%s and %s", {cmnTextArg(u"A"), cmnTextArg(u"B")}, u"A and B"},
        {u"%21@%s and %s", {cmnTextArg(u"A"), cmnTextArg(u"B")}, u"B and A"},
        {u"%312@%s/%s/%d", {cmnTextArg(u"a"), cmnNumberArg(7), cmnTextArg(u"c")}, u"c/a/7"},
        {u"%d %u %ld %lu",
         {cmnNumberArg(-5), cmnNumberArg(-1), cmnNumberArg(-2), cmnNumberArg(3)},
         u"-5 4294967295 -2 3"},
        {u"%x %X %04d|%-3d|%3s|%.2s",
         {cmnNumberArg(255), cmnNumberArg(255), cmnNumberArg(-7), cmnNumberArg(5),
          cmnTextArg(u"ab"), cmnTextArg(u"xyz")},
         u"ff FF -007|5  | ab|xy"},
        {u"100%% of %ls", {cmnTextArg(u"it")}, u"100% of it"},
        {u"%s", {cmnTextArg(nullptr)}, u""},
        // Not a reorder prefix: a 0 is no argument number, and without '@'
        // the digits are a width.
        {u"%10d", {cmnNumberArg(1)}, u"         1"},
    };
    for (const Case& c : cases) {
        auto out = format(c.format, c.args);
        ASSERT_TRUE(out.has_value()) << qt::U8(c.format);
        EXPECT_EQ(*out, c.expected);
    }
}

TEST(CheckedFormat, RefusesWhatDoesNotFit) {
    struct Case {
        const char16_t* format;
        std::vector<CmnFormatArg> args;
    } cases[] = {
        {u"%s %s %s", {cmnTextArg(u"a"), cmnTextArg(u"b")}},  // one placeholder too many
        {u"%s", {cmnTextArg(u"a"), cmnTextArg(u"b")}},        // one too few
        {u"plain", {cmnNumberArg(1)}},                        // none at all
        {u"%s", {cmnNumberArg(1)}},                           // a text where a number is passed
        {u"%d", {cmnTextArg(u"a")}},                          // and the other way
        {u"%13@%s %s", {cmnTextArg(u"a"), cmnTextArg(u"b")}}, // a digit past the arguments
        {u"%11@%s %s", {cmnTextArg(u"a"), cmnTextArg(u"b")}}, // one argument twice
        {u"%1@%s %s", {cmnTextArg(u"a"), cmnTextArg(u"b")}},  // a prefix too short
        {u"%12@%s", {cmnTextArg(u"a")}},                      // and too long
        {u"%21@%d %s", {cmnNumberArg(1), cmnTextArg(u"b")}},  // kinds after reordering
        {u"%c", {cmnNumberArg(65)}},                          // a directive not taken
        {u"%hs", {cmnTextArg(u"a")}},
        {u"%n", {cmnNumberArg(0)}},
        {u"%9999d", {cmnNumberArg(1)}}, // a width past three digits
        {u"ends with %", {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(format(c.format, c.args).has_value()) << qt::U8(c.format);
}

TEST(CheckedFormat, ReadsOnlyTheCharactersGiven) {
    // A format from a string table is not terminated: the count bounds it.
    const char16_t text[] = {u'%', u's', u'!', u'%', u'd'};
    CmnFormatArg a = cmnTextArg(u"x");
    std::u16string out;
    ASSERT_TRUE(order_sprintf_s(&out, text, 3, &a, 1));
    EXPECT_EQ(out, u"x!");
    EXPECT_FALSE(order_sprintf_s(&out, text, 5, &a, 1));
}

TEST(ValueToString, UnitsTypesAndSigns) {
    struct Case {
        BOOL integerOnly;
        WORD unit;
        WORD type;
        int64_t value;
        const char16_t* expected; // null: not formatted
    } cases[] = {
        {FALSE, 1, CDM_TYPE_SHORT, -1000, u"-1000"},
        {FALSE, 1, CDM_TYPE_WORD, 65535, u"65535"},
        {FALSE, 1, CDM_TYPE_OFFSET, -70000, u"-70000"},
        {FALSE, 1, CDM_TYPE_DWORD, 4294967295LL, u"4294967295"},
        {FALSE, 10, CDM_TYPE_SHORT, 105, u"10.5"},
        {FALSE, 10, CDM_TYPE_SHORT, -105, u"-10.5"},
        {FALSE, 10, CDM_TYPE_SHORT, -5, u"-0.5"}, // no quotient, the sign kept
        {FALSE, 100, CDM_TYPE_SHORT, 1205, u"12.05"},
        {FALSE, 100, CDM_TYPE_OFFSET, -7, u"-0.07"},
        {FALSE, 100, CDM_TYPE_DWORD, 100, u"1.00"},
        {TRUE, 10, CDM_TYPE_SHORT, 2979, u"297"},
        {TRUE, 10, CDM_TYPE_SHORT, -105, u"-10"},
        {TRUE, 10, CDM_TYPE_SHORT, -5, u"0"},
        {TRUE, 100, CDM_TYPE_WORD, 1299, u"12"},
        {FALSE, 1, CDM_TYPE_LONG, 1, nullptr}, // Booleans are not numbers to show
        {FALSE, 1, 30, 1, nullptr},
        {FALSE, 1000, CDM_TYPE_SHORT, 1, nullptr},
        {FALSE, 0, CDM_TYPE_SHORT, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The value in its own width, as a DEVMODE field holds it.
        alignas(8) unsigned char bytes[8] = {};
        if (c.type == CDM_TYPE_SHORT || c.type == CDM_TYPE_WORD) {
            uint16_t v = uint16_t(c.value);
            std::memcpy(bytes, &v, 2);
        } else {
            uint32_t v = uint32_t(c.value);
            std::memcpy(bytes, &v, 4);
        }
        std::u16string out = u"stale";
        BOOL ok = cnstUtil_ValueToString(c.integerOnly, &out, c.unit, c.type, bytes);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.value;
            EXPECT_TRUE(out.empty());
        } else {
            EXPECT_TRUE(ok) << c.value;
            EXPECT_EQ(out, std::u16string(c.expected)) << c.value << " unit " << c.unit;
        }
    }
    std::u16string out;
    EXPECT_TRUE(cnstUtil_ValueToString(FALSE, &out, 1, CDM_TYPE_STRING, u"Serif"));
    EXPECT_EQ(out, u"Serif");
    EXPECT_FALSE(cnstUtil_ValueToString(FALSE, &out, 10, CDM_TYPE_STRING, u"Serif"));
    EXPECT_FALSE(cnstUtil_ValueToString(FALSE, &out, 1, CDM_TYPE_SHORT, nullptr));
}

} // namespace
