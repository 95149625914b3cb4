// Text inputs: lines, pages, tabs and wrapping as laid out, text that is not
// UTF-8, and a text printed through the job, its Text operators read back
// character by character.
#include "qovaprint_run.h"
#include "qp_text.h"
#include "wide_text.h"

#include "win/gdi32.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Widths that depend on the text around a unit, as shaping's do: a pair
// kerned (A before V), a ligature (an i after an f adds nothing), marks of
// no width, ideographs twice as wide. `measured` gets the length of every
// string measured.
qp::LineWidths kerningWidths(std::vector<size_t>& measured) {
    return [&measured](const std::u16string& s) {
        measured.push_back(s.size());
        std::vector<int> w(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const char16_t c = s[i];
            w[i] = c >= 0x4E00 && c < 0xA000 ? 4 : c == 0x0301 ? 0 : 2;
            if (c == u'A' && i + 1 < s.size() && s[i + 1] == u'V') w[i] = 1;
            if (c == u'i' && i > 0 && s[i - 1] == u'f') w[i] = 0;
        }
        return w;
    };
}

struct Laid {
    std::vector<std::vector<std::u16string>> lines;
    std::vector<std::vector<bool>> rtl;
    bool operator==(const Laid&) const = default;
};

// Paginates and reads every page, in the text's order or the other way.
Laid layOut(const std::string& text, int width, unsigned linesPerPage, const qp::LineWidths& widths,
            size_t piecesAbove, bool backwards = false) {
    std::istringstream in(text);
    qp::TextLayout layout(in, width, linesPerPage, widths);
    layout.measureInPiecesAbove(piecesAbove);
    std::string error;
    std::vector<qp::PageStart> starts;
    EXPECT_TRUE(layout.paginate(starts, error)) << error;
    Laid laid;
    laid.lines.resize(starts.size());
    laid.rtl.resize(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t i = backwards ? starts.size() - 1 - k : k;
        qp::TextPage p;
        EXPECT_TRUE(layout.page(starts[i], p, error)) << error;
        laid.lines[i] = p.lines;
        laid.rtl[i] = p.rightToLeft;
    }
    return laid;
}

std::string words(size_t bytes, const std::vector<std::string>& pool) {
    std::string s;
    for (size_t i = 0; s.size() < bytes; ++i)
        s += pool[(i * 7 + i / 3) % pool.size()] + " ";
    return s;
}

// A line of more than kPiecesAbove units is measured a piece at a time and
// laid out as if it were measured whole: pieces cut before letters, at
// break opportunities or (in a word longer than a piece) anywhere, with
// kerning and ligatures across the cuts, after a long run without letters,
// in ideographs, in a line of digits and signs without a letter, with marks,
// tabs, returns and form feeds in the line.
TEST(QovaprintText, ALongLineMeasuredInPiecesIsLaidOutAsMeasuredWhole) {
    const std::vector<std::string> pool = {
        "AVAST", "office", "fish", "e\xCC\x81t\xC3\xA9", "a", "quartz,", "judge-my-vow", "V", "AV"};
    std::string ideographs, fi = "x"; // an f at every odd unit
    for (int i = 0; i < 70000; ++i)
        ideographs += i % 97 ? "\xE4\xB8\xAD" : "\xE3\x80\x82";
    for (int i = 0; i < 40000; ++i)
        fi += "fi";
    // Lines of more than 100000 units each, one after a form feed, one
    // after a return.
    const std::string text = "short\n" + words(150000, pool) + "\t" + words(20000, pool) + "\f" +
                             std::string(70000, '7') + " " + words(40000, pool) + "\r" + fi +
                             words(30000, pool) + "\n" + ideographs + "\n" + words(110000, pool) +
                             "\n" + words(120000, {"12,345.67", "(89)", "-", "1", "\xE2\x82\xAC"}) +
                             "\nlast\n";
    for (int width : {37, 120}) {
        SCOPED_TRACE(width);
        std::vector<size_t> inPieces, whole;
        const Laid a =
            layOut(text, width, 50, kerningWidths(inPieces), qp::TextLayout::kPiecesAbove);
        const Laid b = layOut(text, width, 50, kerningWidths(whole), SIZE_MAX);
        EXPECT_EQ(a.lines.size(), b.lines.size());
        EXPECT_TRUE(a == b);
        // No line was measured whole: the longest piece is the one that
        // runs over the digits to the first letter after them.
        EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 150000u);
        EXPECT_LT(*std::max_element(inPieces.begin(), inPieces.end()), 75000u);
        // Read the other way, the pages are the same.
        EXPECT_TRUE(layOut(text, width, 50, kerningWidths(inPieces), qp::TextLayout::kPiecesAbove,
                           true) == b);
    }
}

// Where a cut changes how the text after it measures (here the first unit
// of every string measured is wider), the pieces do not agree, and a line
// that runs right to left anywhere is one run only measured whole: both are
// measured whole and laid out as before.
TEST(QovaprintText, ALongLineThatCannotBeCutIsMeasuredWhole) {
    std::vector<size_t> measured;
    const qp::LineWidths firstWide = [&measured](const std::u16string& s) {
        measured.push_back(s.size());
        std::vector<int> w(s.size(), 2);
        if (!w.empty()) w[0] = 9;
        return w;
    };
    const std::string latin = words(100000, {"lorem", "ipsum", "dolor"});
    const std::string hebrew = words(50000, {"abc", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"});
    for (const std::string& line : {latin, hebrew}) {
        measured.clear();
        const Laid a = layOut(line, 61, 40, firstWide, qp::TextLayout::kPiecesAbove);
        std::u16string wide;
        ASSERT_TRUE(qinst::toWideExact(line, wide));
        EXPECT_NE(std::find(measured.begin(), measured.end(), wide.size()), measured.end());
        EXPECT_TRUE(a == layOut(line, 61, 40, firstWide, SIZE_MAX));
        ASSERT_GT(a.lines.size(), 1u);
        EXPECT_EQ(a.rtl[0][0], &line == &hebrew);
    }
}

// A line wrapped over many pages is laid out once for all of them, whether
// the pages are found first or as they are drawn: the units measured are a
// small multiple of the line's, not one line for each page.
TEST(QovaprintText, ALineOverManyPagesIsMeasuredOnce) {
    const std::string line = words(300000, {"sphinx", "of", "black", "quartz"});
    for (bool asDrawn : {false, true}) {
        SCOPED_TRACE(asDrawn);
        std::vector<size_t> measured;
        std::istringstream in(line + "\nafter\n");
        qp::TextLayout layout(in, 80, 20, kerningWidths(measured));
        std::string error;
        std::vector<qp::PageStart> starts;
        qp::TextPage page;
        size_t lines = 0;
        if (asDrawn) {
            layout.beginPages(starts);
            for (size_t i = 0; layout.morePages(starts, i + 1, error) && i < starts.size(); ++i) {
                ASSERT_TRUE(layout.page(starts[i], page, error)) << error;
                lines += page.lines.size();
            }
            ASSERT_TRUE(layout.pagesEnded());
        } else {
            ASSERT_TRUE(layout.paginate(starts, error)) << error;
            for (const qp::PageStart& start : starts) {
                ASSERT_TRUE(layout.page(start, page, error)) << error;
                lines += page.lines.size();
            }
        }
        EXPECT_TRUE(error.empty()) << error;
        ASSERT_GT(starts.size(), 100u);
        ASSERT_FALSE(page.lines.empty());
        EXPECT_EQ(page.lines.back(), u"after");
        EXPECT_EQ(lines, 20 * (starts.size() - 1) + page.lines.size());
        size_t units = 0;
        for (size_t n : measured)
            units += n;
        EXPECT_LT(units, 3 * line.size());
    }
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
