// Wide to multi-byte text: the size query, the bounds and whole characters.
#include "common/cmn_wc2mb.h"
#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
struct CodePage {
    explicit CodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~CodePage() { Standin_SetAnsiCodePage(1252); }
};
} // namespace

TEST(CopyWideCharStr2MultiByteStr, SizeQueryAndRefusedArguments) {
    // Without a destination the call returns the byte count without the terminator: four
    // characters of one byte each give 4.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, u"Caf\u00E9", nullptr, 0), 4);
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, u"", nullptr, 0), 0);
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, nullptr, nullptr, 0), 0);
    char out[8] = "#######";
    // A negative size, or a null destination given a size, is refused with 0.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, u"abc", out, -1), 0);
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, u"abc", nullptr, 8), 0);
    EXPECT_STREQ(out, "#######"); // refused calls write nothing
}

TEST(CopyWideCharStr2MultiByteStr, StopsAtTheDestinationWithItsTerminator) {
    struct Case {
        const char16_t* text;
        int size;
        const char* expected;
    } cases[] = {
        {u"Caf\u00E9", 8, "Caf\xE9"},
        {u"abcdef", 4, "abc"},
        {u"abc", 4, "abc"},
        {u"abc", 1, ""},
        {u"", 4, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        int n = copyWideCharStr2MultiByteStr(0, c.text, out, c.size);
        EXPECT_EQ(n, (int)std::strlen(c.expected));
        EXPECT_STREQ(out, c.expected);
        // The byte at index size must keep its fill, so the terminator counts inside size:
        // "abcdef" with size 4 gives "abc" and the NUL.
        EXPECT_EQ(out[c.size], '#') << "written past the destination";
    }
}

TEST(CopyWideCharStr2MultiByteStr, DoubleByteCharactersAreNeverCut) {
    CodePage sjis(932);
    const char16_t* text = u"A\u3042\u3044"; // a letter and two hiragana
    // In code page 932 the letter takes one byte and each hiragana two, so 1 + 2 + 2 = 5.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, text, nullptr, 0), 5);
    char out[8];
    std::memset(out, '#', sizeof out);
    // Room for 4 bytes and the NUL: the second hiragana would need a fifth.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, text, out, 5), 3);
    EXPECT_STREQ(out, "A\x82\xA0");
    // Here code page 932 is passed itself and room for 6 takes all five bytes; the call before
    // passed 0 and followed the ANSI page set by sjis.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(932, text, out, 6), 5);
    EXPECT_STREQ(out, "A\x82\xA0\x82\xA2");
}
