// Text conversions: bounded by their capacity, always terminated.
#include "test_support.h"

#include "common/cmn_platform.h"
#include "common/textconv.h"
#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct CodePage {
    explicit CodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~CodePage() { Standin_SetAnsiCodePage(1252); }
};
} // namespace

TEST(CopyStr2WideChar, CountsAndConvertsWithinTheCapacity) {
    // A null buffer with capacity 0 only counts characters. Under the default code page 1252 the
    // four bytes of "Caf\xE9" give four characters, and the last becomes U+00E9.
    EXPECT_EQ(CopyStr2WideChar(0, nullptr, "Caf\xE9", 0), 4);
    WCHAR out[8];
    // Filling with '#' lets the checks below tell written cells from untouched ones.
    for (WCHAR& c : out)
        c = u'#';
    EXPECT_EQ(CopyStr2WideChar(0, out, "Caf\xE9", 8), 4);
    EXPECT_EQ(std::u16string(out), u"Caf\u00E9");
    // Too small: capacity - 1 characters and a terminator, the full count back.
    for (WCHAR& c : out)
        c = u'#';
    // Eight source characters and capacity 4: three are copied, out[3] gets the terminator, and
    // the return is still the full count of 8.
    EXPECT_EQ(CopyStr2WideChar(0, out, "abcdefgh", 4), 8);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(out[4], u'#'); // nothing written past the capacity
    // An empty source returns 0 but still writes the terminator into out[0].
    EXPECT_EQ(CopyStr2WideChar(0, out, "", 4), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(CopyStr2WideChar, DoubleByteCharactersCountOnce) {
    CodePage sjis(932);
    const char text[] = "\x82\xA0\x82\xA2"
                        "A"; // two hiragana, one letter
    // Code page 0 follows the current ANSI page, so it counts the same as an explicit 932: two
    // double-byte pairs plus 'A' make 3.
    EXPECT_EQ(CopyStr2WideChar(0, nullptr, text, 0), 3);
    EXPECT_EQ(CopyStr2WideChar(932, nullptr, text, 0), 3);
    WCHAR out[3];
    // Capacity 3 holds the two hiragana and the terminator, so 'A' is dropped while the full count
    // of 3 is still returned.
    EXPECT_EQ(CopyStr2WideChar(0, out, text, 3), 3);
    EXPECT_EQ(std::u16string(out), u"\u3042\u3044");
    // A lead byte right before the NUL does not swallow it.
    WCHAR lone[4] = {u'#', u'#', u'#', u'#'};
    // The lone lead byte still counts as a character of its own (count 2), lone[2] takes the
    // terminator and lone[3] stays '#'.
    EXPECT_EQ(CopyStr2WideChar(0, lone, "A\x82", 4), 2);
    EXPECT_EQ(lone[0], u'A');
    EXPECT_EQ(lone[2], 0);
    EXPECT_EQ(lone[3], u'#');
}

TEST(CopyStr2Unicode, ForcesTheLastCharacterToNul) {
    WCHAR out[4];
    // Here the return is the capacity 4, not the text's length; out[3] is forced to NUL, so "abc"
    // remains.
    EXPECT_EQ(CopyStr2Unicode(out, "abcdef", 4), 4);
    EXPECT_EQ(std::u16string(out), u"abc");
    WCHAR roomy[16];
    EXPECT_EQ(CopyStr2Unicode(roomy, "ab", 0), 3); // n <= 0: the text's length + 1
    EXPECT_EQ(std::u16string(roomy), u"ab");
}

TEST(CopyUnicode2Str, NeverCutsACharacterInHalf) {
    char out[6];
    // Capacity 6 bytes gives five characters and a NUL, and the call returns 6, the bytes written
    // including the NUL.
    EXPECT_EQ(CopyUnicode2Str(out, u"abcdefgh", 6), 6);
    EXPECT_STREQ(out, "abcde");
    CodePage sjis(932);
    char two[4];
    // Two double-byte characters need 4 bytes and a NUL; only one fits.
    EXPECT_EQ(CopyUnicode2Str(two, u"\u3042\u3044", 4), 3);
    // Only the first hiragana's two bytes fit, so the return is 3: two bytes plus the NUL.
    EXPECT_STREQ(two, "\x82\xA0");
}

TEST(CopyStringW, ZeroFillsTheRestOfTheField) {
    WCHAR out[6];
    for (WCHAR& c : out)
        c = u'#';
    // The return is the two characters copied; every cell from index 2 up to the capacity is then
    // zeroed.
    EXPECT_EQ(CopyStringW(out, u"ab", 6), 2);
    for (int i = 2; i < 6; i++)
        EXPECT_EQ(out[i], 0);
    // A source longer than the field is cut to capacity - 1 = 5 characters plus the terminator,
    // and 5 is returned.
    EXPECT_EQ(CopyStringW(out, u"abcdefgh", 6), 5);
    EXPECT_EQ(std::u16string(out), u"abcde");
}

TEST(MyConversions, BoundedByByteSizes) {
    WCHAR w[3];
    // Both sizes are in bytes: 6 bytes hold three WCHARs, so all of "abc" fits and 6 is returned.
    EXPECT_EQ(MyMultiByteToUnicode(w, 6, "abcdef", 6), 6); // three characters fit
    EXPECT_EQ(w[2], u'c');
    char mb[4];
    // The source is 12 bytes, or six characters, but the target takes 4 bytes, so exactly four
    // characters come back and no terminator is checked.
    EXPECT_EQ(MyUnicodeToMultiByte(mb, 4, u"abcdef", 12), 4);
    EXPECT_EQ(std::string(mb, 4), "abcd");
    EXPECT_EQ(MyUnicodeToMultiByte(mb, 4, nullptr, 12), 0);
}

TEST(AllocAndCopy, CopiesWithTheCountAndFailsWithoutMemory) {
    int n = -1;
    // n starts at -1 so the test can see that the call writes the count.
    WCHAR* w = allocAndCopyMB2WC(0, "Model X", &n);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::u16string(w), u"Model X");
    cmn_Free(w);
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(allocAndCopyMB2WC(0, "Model X", &n), nullptr);
    Standin_FailGlobalAllocAfter(-1);
    // A failed copy also sets the count to 0.
    EXPECT_EQ(n, 0);
}
