#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iconv.h>
#include <string>

namespace {
// Restores 1252 in its destructor, which runs even when an ASSERT returns early, because tests
// without the guard expect CP_ACP to mean 1252.
struct CodePage {
    explicit CodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~CodePage() { Standin_SetAnsiCodePage(1252); }
};
} // namespace

TEST(CodePages, SizeQueryThenConversionWithTerminator) {
    const char* text = "Caf\xE9"; // 1252
    // With length -1 the input is read up to its NUL and the NUL is counted; a null destination
    // with size 0 only asks for the count.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    ASSERT_EQ(n, 5); // four characters and the NUL
    WCHAR out[5];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out, 5), 5);
    EXPECT_EQ(std::u16string(out), u"Caf\u00E9");
    char back[8];
    // The wide text converts back to the same bytes, again counting the terminator: four bytes
    // plus the NUL give 5.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, out, -1, back, sizeof back, nullptr, nullptr), 5);
    EXPECT_STREQ(back, text);
}

TEST(CodePages, TooSmallDestinationFails) {
    WCHAR out[3];
    // Clearing the error first shows that this call set it.
    SetLastError(0);
    // "abcd" with its NUL needs 5 units, more than the 3 given, so the result is 0.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, out, 3), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

// ASCII is itself in the code pages that hold it, UTF-8 and double-byte
// ones alike, counted the same way as other text.
TEST(CodePages, AsciiConvertsToItselfInEveryCodePage) {
    for (UINT cp : {(UINT)CP_UTF8, 1252u, 20127u, 28591u, 1250u, 1255u, 932u, 936u}) {
        SCOPED_TRACE(cp);
        WCHAR wide[8] = {};
        // The literal holds T, a, b, a tab, a tilde and a space; six units plus the NUL give 7.
        EXPECT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, "Tab	~ ", -1, nullptr, 0), 7);
        ASSERT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, "Tab	~ ", -1, wide, 8), 7);
        EXPECT_EQ(std::u16string(wide), u"Tab	~ ");
        char bytes[8] = {};
        // Starting at TRUE proves the call writes FALSE when no default character was needed.
        BOOL used = TRUE;
        // With an explicit length of 3 no terminator is read or counted, so the count is 3.
        EXPECT_EQ(WideCharToMultiByte(cp, 0, wide, 3, nullptr, 0, nullptr, &used), 3);
        ASSERT_EQ(WideCharToMultiByte(cp, 0, wide, -1, bytes, 8, nullptr, &used), 7);
        EXPECT_FALSE(used);
        EXPECT_STREQ(bytes, "Tab	~ ");
        // What fits is filled before the call fails.
        char small[3] = {};
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, wide, -1, small, 3, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
        // No room is left for the NUL, so the three bytes are compared by length.
        EXPECT_EQ(std::string(small, 3), "Tab");
    }
}

// Long ASCII runs are told from text with one character above 0x7F at any
// place, in a whole stretch or in the tail.
TEST(CodePages, OneNonAsciiCharacterAnywhereInALongTextConverts) {
    // Each pass moves the single byte above 0x7F to position at, from the first of the 21 bytes to
    // the last.
    for (size_t at = 0; at < 21; ++at) {
        SCOPED_TRACE(at);
        std::string bytes(21, 'a');
        bytes[at] = '\xE9'; // 1252
        WCHAR wide[21];
        // Explicit lengths of 21 mean no terminator, so every count is 21.
        ASSERT_EQ(MultiByteToWideChar(1252, 0, bytes.data(), 21, wide, 21), 21);
        std::u16string expect(21, u'a');
        expect[at] = u'\u00E9';
        EXPECT_EQ(std::u16string(wide, 21), expect);
        char back[21];
        ASSERT_EQ(WideCharToMultiByte(1252, 0, wide, 21, back, 21, nullptr, nullptr), 21);
        EXPECT_EQ(std::string(back, 21), bytes);
        // A unit above 0xFF is caught in its high byte.
        wide[at] = u'\u0100';
        // Starting at FALSE proves the unmappable unit set the flag; the count stays 21 because it
        // becomes one default byte.
        BOOL used = FALSE;
        ASSERT_EQ(WideCharToMultiByte(1252, 0, wide, 21, back, 21, nullptr, &used), 21);
        EXPECT_TRUE(used);
    }
}

TEST(CodePages, UnassignedBytesOf1252MapToTheirControlCharacters) {
    WCHAR out[2];
    // An explicit length of 1 excludes any terminator, so exactly one unit comes back.
    ASSERT_EQ(MultiByteToWideChar(1252, 0, "\x81", 1, out, 2), 1);
    EXPECT_EQ(out[0], u'\x0081');
}

TEST(CodePages, UnmappableCharactersUseTheDefaultCharacter) {
    BOOL used = FALSE;
    char out[4];
    // With a null default character the code page's own default is used, here '?', and the count
    // is still one byte.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u3042", 1, out, 4, nullptr, &used), 1);
    EXPECT_EQ(out[0], '?');
    EXPECT_TRUE(used);
}

TEST(CodePages, ShiftJisPairsAreOneCharacter) {
    CodePage sjis(932);
    // GetACP reports the page set by the guard, and IsDBCSLeadByte tests against it, while
    // IsDBCSLeadByteEx tests the page it is given: 0x82 leads in 932 but not in 1252.
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0x41));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
    const char text[] = "\x82\xA0"
                        "A"; // HIRAGANA A, then A
    WCHAR out[4];
    // Three bytes plus the NUL give 3 units: the lead and trail pair make one, 'A' another, the
    // NUL the third.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out, 4), 3);
    EXPECT_EQ(out[0], u'\u3042');
    EXPECT_EQ(out[1], u'A');
    char back[8];
    // One wide character becomes two bytes; with the NUL that is 3.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u3042", -1, back, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(back, "\x82\xA0");
}

TEST(CodePages, LeadByteBeforeTheTerminatorKeepsTheTerminator) {
    CodePage sjis(932);
    // Filled with 1 so that out[1] reads 0 only if the call wrote the terminator there.
    WCHAR out[4] = {1, 1, 1, 1};
    // The lone lead byte becomes one replacement; the NUL survives.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82", -1, out, 4), 2);
    EXPECT_NE(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(CodePages, Utf8CharactersOfAnyLengthConvert) {
    const char text[] = "caf\xC3\xA9 \xE3\x81\x82 \xF0\x9F\x98\x80"; // é, あ, an emoji
    WCHAR out[16];
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, 16);
    // Ten units: c, a, f, é, space, あ, space, the emoji as a surrogate pair, and the NUL.
    ASSERT_EQ(n, 10);
    EXPECT_EQ(std::u16string(out), u"caf\u00E9 \u3042 \U0001F600");
    // A broken sequence costs one replacement per bad byte, strict mode fails.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3", 2, out, 16), 2);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, out, 16), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

// UTF-8 that is well formed is decoded without the converter; what it gives
// must be what the converter gives, at every edge of the sequence lengths,
// and every malformed sequence must still fail strict conversion.
TEST(CodePages, Utf8DecodesAsTheConverterDoesAndRefusesWhatItRefuses) {
    // Converts with iconv; in.size()+1 units always suffice because no UTF-8 byte yields more than
    // one UTF-16 unit, four bytes giving at most a pair. The leftover byte count, halved, is
    // trimmed off the end.
    auto reference = [](const std::string& in) {
        iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
        std::u16string out(in.size() + 1, u'\0');
        char* src = const_cast<char*>(in.data());
        char* dst = reinterpret_cast<char*>(out.data());
        size_t inLeft = in.size(), outLeft = out.size() * 2;
        const size_t rc = iconv(cd, &src, &inLeft, &dst, &outLeft);
        iconv_close(cd);
        EXPECT_NE(rc, (size_t)-1) << "not valid UTF-8 for the reference";
        out.resize(out.size() - outLeft / 2);
        return out;
    };
    // Size query, then conversion with the explicit length, so no terminator is counted; returns 0
    // and leaves out empty when the input is refused.
    auto convert = [](const std::string& in, DWORD flags, std::u16string& out) {
        int n = MultiByteToWideChar(CP_UTF8, flags, in.data(), (int)in.size(), nullptr, 0);
        out.assign((size_t)std::max(n, 0), u'\0');
        if (n > 0) {
            EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, in.data(), (int)in.size(), out.data(), n),
                      n);
        }
        return n;
    };
    // Encodes a code point without checking it: 0x1F600 gives F0 9F 98 80, the bytes used below
    // for the split-pair case.
    auto utf8 = [](uint32_t c) {
        std::string s;
        if (c < 0x80) {
            s += (char)c;
        } else if (c < 0x800) {
            s += (char)(0xC0 | (c >> 6));
            s += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += (char)(0xE0 | (c >> 12));
            s += (char)(0x80 | ((c >> 6) & 0x3F));
            s += (char)(0x80 | (c & 0x3F));
        } else {
            s += (char)(0xF0 | (c >> 18));
            s += (char)(0x80 | ((c >> 12) & 0x3F));
            s += (char)(0x80 | ((c >> 6) & 0x3F));
            s += (char)(0x80 | (c & 0x3F));
        }
        return s;
    };
    std::string all;
    // Code points at each edge between one, two, three and four bytes and on both sides of the
    // surrogate range; each sits between 'a' and 'z' so a misread length would disturb a
    // neighbour, and all are joined into one text for the next check.
    for (uint32_t c : {0x80u, 0xFFu, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFEFFu, 0xFFFDu, 0xFFFEu,
                       0xFFFFu, 0x10000u, 0x1F600u, 0xFFFFFu, 0x100000u, 0x10FFFFu}) {
        SCOPED_TRACE(c);
        const std::string one = "a" + utf8(c) + "z";
        all += one;
        std::u16string got;
        ASSERT_GT(convert(one, MB_ERR_INVALID_CHARS, got), 0);
        EXPECT_EQ(got, reference(one));
    }
    // A byte-order mark first is a character like any other.
    for (const std::string& text : {all, utf8(0xFEFF) + all}) {
        std::u16string got;
        // Flags 0 here: the joined text must also convert in lenient mode and match the reference,
        // with or without the leading mark.
        ASSERT_GT(convert(text, 0, got), 0);
        EXPECT_EQ(got, reference(text));
    }
    // A destination too small takes the first units, half a pair among them.
    WCHAR two[3] = {u'x', u'x', u'x'};
    SetLastError(0);
    // 'a' plus the four-byte emoji needs three units; with room for two the call fails after
    // writing 'a' and the high surrogate 0xD83D, and two[2] keeps its 'x'.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, two, 2), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(two[0], u'a');
    EXPECT_EQ(two[1], (WCHAR)0xD83D);
    EXPECT_EQ(two[2], u'x');
    const char* const malformed[] = {
        "\xC0\xAF",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80", // overlong, surrogate
        "\xED\xBF\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80",
        "\xC3",
        "\xE3\x81",
        "\xF0\x9F\x98",
        "\xC3\x41",
        "\xE3\x41\x82",
        "\xF0\x9F\x41\x80",
    };
    // Each sequence is wrapped in ab and cd: strict conversion fails with
    // ERROR_NO_UNICODE_TRANSLATION, while lenient conversion succeeds, holds at least one U+FFFD
    // and keeps the leading ab.
    for (const char* bad : malformed) {
        const std::string text = std::string("ab") + bad + "cd";
        SCOPED_TRACE(testing::PrintToString(text));
        std::u16string got;
        SetLastError(0);
        EXPECT_EQ(convert(text, MB_ERR_INVALID_CHARS, got), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
        ASSERT_GT(convert(text, 0, got), 0);
        EXPECT_NE(got.find(u'\xFFFD'), std::u16string::npos);
        EXPECT_EQ(got.substr(0, 2), u"ab");
    }
}

TEST(CodePages, EveryFontCharsetCodePageConvertsBothWays) {
    // One character of each code page of the font charsets, from its bytes.
    struct Case {
        UINT cp;
        const char* bytes;
        char16_t wide;
    } cases[] = {
        {1252, "\x80", u'\u20AC'},     {932, "\x82\xA0", u'\u3042'}, {949, "\xB0\xA1", u'\uAC00'},
        {1361, "\x88\x61", u'\uAC00'}, {936, "\xB0\xA1", u'\u554A'}, {950, "\xA4\x40", u'\u4E00'},
        {1255, "\xE0", u'\u05D0'},     {1256, "\xC7", u'\u0627'},    {1253, "\xC1", u'\u0391'},
        {1254, "\xD0", u'\u011E'},     {1257, "\xC0", u'\u0104'},    {1250, "\x8A", u'\u0160'},
        {1251, "\xC0", u'\u0410'},     {874, "\xA1", u'\u0E01'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        // The byte count is 1 for the single-byte pages and 2 for the double-byte ones, and it
        // also decides the lead-byte expectation below.
        int n = (int)std::string(c.bytes).size();
        WCHAR w[2] = {};
        ASSERT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes, n, w, 2), 1);
        EXPECT_EQ(w[0], c.wide);
        char back[4] = {};
        BOOL used = TRUE;
        // Converting back must give the same n bytes without using the default character.
        ASSERT_EQ(WideCharToMultiByte(c.cp, 0, w, 1, back, 4, nullptr, &used), n);
        EXPECT_FALSE(used);
        EXPECT_EQ(std::string(back, (size_t)n), c.bytes);
        EXPECT_EQ(IsDBCSLeadByteEx(c.cp, (BYTE)c.bytes[0]), n == 2);
    }
}

TEST(CodePages, JohabIsDoubleByteWithItsOwnLeadBytes) {
    // The two lists meet at the edges: 0x84 leads but 0x83 does not, 0xD3 but not 0xD4, 0xD8 but
    // not 0xD7, 0xDE but not 0xDF, 0xF9 but not 0xFA.
    for (int b : {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9})
        EXPECT_TRUE(IsDBCSLeadByteEx(1361, (BYTE)b)) << b;
    for (int b : {0x41, 0x83, 0xD4, 0xD7, 0xDF, 0xFA, 0xFF})
        EXPECT_FALSE(IsDBCSLeadByteEx(1361, (BYTE)b)) << b;
    // Two Hangul syllables and a letter: three characters from five bytes.
    WCHAR out[4];
    ASSERT_EQ(MultiByteToWideChar(1361, 0,
                                  "\x88\x61\x88\x62"
                                  "A",
                                  5, out, 4),
              3);
    EXPECT_EQ(out[0], u'\uAC00');
    EXPECT_EQ(out[1], u'\uAC01');
    EXPECT_EQ(out[2], u'A');
}

TEST(CodePages, LstrcmpWOrdersWithoutCaseFirstAndEqualsOnlyIdenticalTexts) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    // Case is weighed only after the letters: apple sorts before Banana though 'B' is below 'a' as
    // a code unit, yet texts differing only in case are unequal, lower case first. A null pointer
    // sorts before any text and two nulls are equal.
    const Case cases[] = {
        {u"Office", u"Office", 0}, {u"", u"", 0},        {u"apple", u"Banana", -1},
        {u"Banana", u"apple", 1},  {u"abc", u"ABC", -1}, {u"ABC", u"abc", 1},
        {u"ab", u"abc", -1},       {u"abc", u"ab", 1},   {u"\u00e9t\u00e9", u"\u00c9t\u00e9", -1},
        {u"a", nullptr, 1},        {nullptr, u"a", -1},  {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        int r = lstrcmpW(c.a, c.b);
        // Only the sign is compared; the lengths printed on failure identify the case.
        EXPECT_EQ(r < 0   ? -1
                  : r > 0 ? 1
                          : 0,
                  c.sign)
            << (c.a ? std::u16string(c.a).size() : 0) << " "
            << (c.b ? std::u16string(c.b).size() : 0);
    }
}
