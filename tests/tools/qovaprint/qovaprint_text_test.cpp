// Text inputs: lines, pages, tabs and wrapping as laid out, text that is not
// UTF-8, and a text printed through the job, its Text operators read back
// character by character.
#include "qovaprint_run.h"
#include "qp_text.h"

#include "win/gdi32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

using Pages = std::vector<std::vector<std::u16string>>;

// The pages as the job lays them out and reads them again, each from its
// start, in an order that is not the text's.
Pages laidOut(const std::string& text, int width, unsigned linesPerPage) {
    std::istringstream in(text);
    qp::TextLayout layout(in, width, linesPerPage, [](char32_t c) {
        return c == U'W' ? 2 : 1; // one wide letter
    });
    std::string error;
    std::vector<qp::PageStart> starts;
    EXPECT_TRUE(layout.paginate(starts, error)) << error;
    Pages pages(starts.size());
    for (size_t i = starts.size(); i-- > 0;) {
        qp::TextPage p;
        EXPECT_TRUE(layout.page(starts[i], p, error)) << error;
        pages[i] = p.lines;
    }
    return pages;
}

TEST(QovaprintText, LinesPagesTabsAndWrapping) {
    const std::u16string smiley = u"\U0001F600";
    struct Case {
        const char* what;
        std::string text;
        int width;
        Pages pages;
    } cases[] = {
        {"an empty text is one empty page", "", 10, {{}}},
        {"lines end at LF, CR LF and CR; a page holds three",
         "a\nb\r\nc\rd",
         10,
         {{u"a", u"b", u"c"}, {u"d"}}},
        {"a last line end starts no line", "a\nb\n", 10, {{u"a", u"b"}}},
        {"empty lines count", "a\n\n\nb", 10, {{u"a", u"", u""}, {u"b"}}},
        {"form feeds; one at the end starts no page",
         "one\f\fthree\f",
         10,
         {{u"one"}, {}, {u"three"}}},
        {"a form feed on a line of its own",
         "one\n\f\ntwo\r\n\f\r\nthree",
         10,
         {{u"one"}, {u"two"}, {u"three"}}},
        {"a form feed inside a line", "one\ftwo", 10, {{u"one"}, {u"two"}}},
        {"a byte-order mark is dropped", "\xEF\xBB\xBFhi", 10, {{u"hi"}}},
        {"tabs stop every eight columns",
         "a\tb\n\t\tc\n12345678\td",
         20,
         {{u"a       b", u"                c", u"12345678        d"}}},
        {"wrapped after the last blank that fits", "aaa bbb ccc", 8, {{u"aaa bbb", u"ccc"}}},
        {"blanks at a break are left out", "abcdef     gh", 6, {{u"abcdef", u"gh"}}},
        {"a word longer than a line is cut", "abcdefghijklmn", 6, {{u"abcdef", u"ghijkl", u"mn"}}},
        {"advances decide, not characters", "WWW WW", 5, {{u"WW", u"W", u"WW"}}},
        {"a character wider than the line still goes", "WWa", 1, {{u"W", u"W", u"a"}}},
        {"a pair of surrogates is one character",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         2,
         {{smiley + smiley, smiley}}},
        {"wrapped lines fill pages", "0123456789", 2, {{u"01", u"23", u"45"}, {u"67", u"89"}}},
        {"a page after a form feed in a wrapped line",
         "aaa bbb\fcc\ndd",
         4,
         {{u"aaa", u"bbb"}, {u"cc", u"dd"}}},
        {"pages of short lines after wrapped ones",
         "aaa bbb ccc ddd\ne\nf\ng\nh",
         4,
         {{u"aaa", u"bbb", u"ccc"}, {u"ddd", u"e", u"f"}, {u"g", u"h"}}},
        {"broken after a hyphen", "ab-cdefgh", 6, {{u"ab-", u"cdefgh"}}},
        {"between ideographs, never before a closing mark",
         "\xE4\xB8\xAD\xE6\x96\x87\xE3\x80\x82\xE5\xAD\x97",
         2,
         {{u"\u4E2D", u"\u6587\u3002", u"\u5B57"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(laidOut(c.text, c.width, 3), c.pages) << c.what;
}

// A line's direction is its source line's, which its wrapped parts keep: a
// Hebrew line's part that starts with Latin still runs right to left.
TEST(QovaprintText, WrappedPartsKeepTheirLinesDirection) {
    std::istringstream in("\xD7\x90\xD7\x91 abc\nabc \xD7\x90\n123");
    qp::TextLayout layout(in, 3, 10, [](char32_t) { return 1; });
    std::string error;
    std::vector<qp::PageStart> starts;
    ASSERT_TRUE(layout.paginate(starts, error)) << error;
    qp::TextPage page;
    ASSERT_TRUE(layout.page(starts[0], page, error)) << error;
    EXPECT_EQ(page.lines,
              (std::vector<std::u16string>{u"\u05D0\u05D1", u"abc", u"abc", u"\u05D0", u"123"}));
    EXPECT_EQ(page.rightToLeft, (std::vector<bool>{true, true, false, false, false}));
}

TEST(QovaprintText, BytesThatAreNotUtf8NameTheirLine) {
    for (const char* bad :
         {"\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF", "caf\xE9"}) {
        std::istringstream in(std::string("good\n\n") + bad + "\nmore");
        qp::TextLayout layout(in, 10, 3, nullptr);
        std::string error;
        EXPECT_FALSE(layout.check(error)) << testing::PrintToString(std::string(bad));
        EXPECT_EQ(error, "line 3 is not UTF-8 text");
    }
}

// The printer's printable area and the metrics of the main job's default
// font on it, as an application measures them.
struct Metrics {
    int width = 0, height = 0, advance = 0, lineHeight = 0, ascent = 0;
};
Metrics printerMetrics() {
    Metrics m;
    HDC dc = CreateDCW(nullptr, u"Qova XL", nullptr, nullptr);
    if (!dc) return m;
    HFONT font = CreateFontW(-(10 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72, 0, 0, 0, FW_NORMAL, 0,
                             0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Mono");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    INT advance = 0;
    if (GetTextMetricsW(dc, &tm) && GetCharWidth32W(dc, 'x', 'x', &advance)) {
        m.width = GetDeviceCaps(dc, HORZRES);
        m.height = GetDeviceCaps(dc, VERTRES);
        m.advance = advance;
        m.lineHeight = tm.tmHeight + tm.tmExternalLeading;
        m.ascent = tm.tmAscent;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return m;
}

// The text of each page as its Text operators carry it: the downloaded
// font's codes are given in the order characters first appear, so the
// expected lines tell which code is which character; a code that breaks the
// order fails the test. Each line's cursor is on its baseline at the left
// edge, a line height below the last.
std::vector<std::vector<std::u16string>> printedLines(const xld::Dump& d, const Pages& expected,
                                                      const Metrics& m) {
    std::map<double, char16_t> byCode;
    std::map<char16_t, double> byChar;
    std::vector<std::vector<std::u16string>> pages;
    size_t pageIndex = 0, lineIndex = 0;
    double x = -1, y = -1;
    for (const xld::Op& op : d.ops) {
        const std::string name = op.name();
        if (name == "BeginPage") {
            pages.emplace_back();
            if (pages.size() > 1) ++pageIndex;
            lineIndex = 0;
        }
        if (name == "BeginFontHeader") { // a font downloaded again numbers afresh
            byCode.clear();
            byChar.clear();
        }
        if (name == "SetCursor") {
            x = op.find(0x4C)->value.at(0);
            y = op.find(0x4C)->value.at(1);
        }
        if (name != "Text" || pages.empty()) continue;
        EXPECT_EQ(x, 0);
        // Empty lines have no Text: the cursor tells the line.
        const std::vector<std::u16string>* want =
            pageIndex < expected.size() ? &expected[pageIndex] : nullptr;
        while (want && lineIndex < want->size() && (*want)[lineIndex].empty())
            ++lineIndex;
        EXPECT_EQ(y, m.ascent + (double)m.lineHeight * (double)lineIndex)
            << pageIndex << " " << lineIndex;
        const std::u16string* line =
            want && lineIndex < want->size() ? &(*want)[lineIndex] : nullptr;
        std::u16string text;
        const std::vector<double>& codes = op.find(0xAB)->value.v;
        for (size_t i = 0; i < codes.size(); ++i) {
            const char16_t c = line && i < line->size() ? (*line)[i] : u'?';
            if (!byChar.count(c) && !byCode.count(codes[i])) {
                byChar[c] = codes[i];
                byCode[codes[i]] = c;
            }
            text += byCode.count(codes[i]) && byChar[byCode[codes[i]]] == codes[i]
                        ? byCode[codes[i]]
                        : u'?';
        }
        pages.back().push_back(text);
        ++lineIndex;
    }
    return pages;
}

TEST(QovaprintText, ATextPrintsItsLinesOnPages) {
    qt::QovaprintRun q;
    ASSERT_EQ(q.run({q.input("installs the printer")}).status, 0);
    const Metrics m = printerMetrics();
    ASSERT_GT(m.advance, 0);
    const int columns = m.width / m.advance, lines = m.height / m.lineHeight;
    ASSERT_GT(columns, 20);
    ASSERT_GT(lines, 5);

    // A tab, a line three times and a bit as long as a line, a form feed,
    // text beyond ASCII, and more lines than a page holds.
    std::string text = "Tab:\tend\n\n" + std::string(3 * columns + 5, 'x') + "\f" +
                       "Gr\xC3\xBC\xC3\x9F"
                       "e, \xC2\xA1ol\xC3\xA9! \xE2\x82\xAC\n";
    Pages want = {{u"Tab:    end", u""}, {u"Gr\u00FC\u00DFe, \u00A1ol\u00E9! \u20AC"}};
    for (int i = 0; i < 3; ++i)
        want[0].push_back(std::u16string((size_t)columns, u'x'));
    want[0].push_back(u"xxxxx");
    for (int i = 1; i <= lines; ++i) {
        const std::string n = "line " + std::to_string(i);
        text += n + "\n";
        if (want.back().size() == (size_t)lines) want.emplace_back();
        want.back().push_back(qt::W(n));
    }
    qt::Printed p = q.run({"--set", "EXTRA_NO_XL_COMMENT=1", q.input(text)});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.err.find("(3 pages on 3 sheets,"), std::string::npos) << p.err;
    xld::Dump d = q.job(xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    ASSERT_EQ(d.pages, 3u);
    Pages printed = printedLines(d, want, m);
    Pages nonEmpty = want;
    for (auto& page : nonEmpty)
        page.erase(std::remove(page.begin(), page.end(), u""), page.end());
    EXPECT_EQ(printed, nonEmpty);
}

TEST(QovaprintText, AFaceThatIsNotInstalledFailsTheJob) {
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--font", "No Such Face", q.input("text")});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("qovaprint: the font \"No Such Face\" is not installed"),
              std::string::npos)
        << p.err;
    EXPECT_FALSE(std::filesystem::exists(q.output()));
    // Another face and size print.
    p = q.run({"--font", "dejavu serif", "--font-size", "14.5", q.input("text")});
    EXPECT_EQ(p.status, 0) << p.err;
    bool serif = false;
    for (const xld::Op& op : q.job().ops)
        if (op.name() == "SetFont")
            serif = serif || op.find(0xA8)->value.text().rfind("DejaVu Serif", 0) == 0;
    EXPECT_TRUE(serif);
}

} // namespace
