// A text input: UTF-8 read a line at a time from its file, cut into pages at
// form feeds, with tabs expanded, and laid out into printed pages by the
// font's advances. The text is never held whole: a first walk checks it and
// notes where each printed page starts, and a page is read again from there
// when it is drawn. A file line wrapped onto several lines is kept as laid
// out, so that the pages it runs over take their lines from it rather than
// reading and wrapping it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qp {

// Tab stops every this many characters.
constexpr unsigned kTabColumns = 8;

// The advance of a character (a code point) in device units.
using Advance = std::function<int(char32_t)>;
// The width each UTF-16 unit of a line adds in device units, as the line
// is shaped (a cluster's width on its first unit).
using LineWidths = std::function<std::vector<int>(const std::u16string&)>;

// The code point at `at` of a UTF-16 text and how many units it takes (a
// lone surrogate is one).
char32_t codePointAt(const std::u16string& s, size_t at, size_t& units);

// The line that names characters a job prints as the missing glyph of
// their face: "qovaprint: ", `lacking` (what lacks them), each character as
// U+XXXX, and what prints in their place.
std::string missingCharacters(const std::string& lacking, const std::set<char32_t>& chars);

struct TextPage {
    std::vector<std::u16string> lines;
    // Each line's source line starts right to left (its first strong
    // character), which its wrapped parts keep.
    std::vector<bool> rightToLeft;
};

// Where a printed page starts: the file's line (up to a "\n") its first
// line comes from, at byte `offset` with number `line`, and how many of the
// printed lines and form feeds made of that file line go before it.
// `wraps` is false when no file line the page reads was wrapped: the page
// is then read again without measuring its lines.
struct PageStart {
    uint64_t offset = 0;
    uint64_t line = 1;
    size_t skip = 0;
    bool wraps = true;
};

// Lines end at "\n", "\r\n" or a lone "\r"; a form feed ends the page (the
// rest of its line starts the next); a byte-order mark in front is dropped.
// Each line is wrapped to lines no wider than `width`: at the last line
// break opportunity of the Unicode line breaking rules that lets the line
// fit (after blanks, between ideographs, after hyphens), or else after the
// last character that fits (at least one a line); the blanks at a break are
// left out. A page holds
// `linesPerPage` lines (at least 1) and goes on onto further pages. A form
// feed at the very end starts no empty page, and an empty text is one
// empty page.
//
// A line longer than kPiecesAbove UTF-16 units, without characters that run
// right to left or set a direction, is measured in pieces of about
// kMeasurePiece units, each cut before a letter of a script (in a line
// without letters, before any character but a mark or a control) and measured
// with some of the text after it: the pieces overlap, and where the widths
// of an overlap are not those of the piece after it (the cut changed how
// the line shapes) the line is measured whole after all. So the widths are
// those of the line measured whole, without the shaper holding all of it.
class TextLayout {
  public:
    static constexpr size_t kPiecesAbove = 65536;
    static constexpr size_t kMeasurePiece = 32768;

    // Without an advance, lines are not wrapped (a check of the text only).
    TextLayout(std::istream& in, int width, unsigned linesPerPage, Advance advance);
    // Widths of shaped lines in place of advances of characters.
    TextLayout(std::istream& in, int width, unsigned linesPerPage, LineWidths widths);
    TextLayout(std::istream& in, int width, unsigned linesPerPage, std::nullptr_t)
        : TextLayout(in, width, linesPerPage, Advance()) {}

    // Walks the whole text: true when every line is UTF-8, else false with
    // a message naming the first line that is not, or a read error.
    bool check(std::string& error);
    // Walks the whole text: the start of every printed page. False as check.
    bool paginate(std::vector<PageStart>& pages, std::string& error);
    // The same walk a page at a time: beginPages starts it on `pages`, and
    // morePages walks on until `pages` holds more than `count` starts or
    // the text has ended (pagesEnded). A page's start is final once the
    // next one's is there or the text has ended.
    void beginPages(std::vector<PageStart>& pages);
    bool morePages(std::vector<PageStart>& pages, size_t count, std::string& error);
    bool pagesEnded() const;
    // The lines of the page that starts at `start`.
    bool page(const PageStart& start, TextPage& out, std::string& error);

    // Lines longer than `units` are measured in pieces (kPiecesAbove unless
    // set; SIZE_MAX measures every line whole). Set before the first walk.
    void measureInPiecesAbove(size_t units) { piecesAbove_ = units; }

    ~TextLayout();

    // A file line as laid out; the last one wrapped is kept.
    struct FileLine;
    // The file lines the page at a time walk laid out last, in the text's
    // order, with the UTF-16 units they hold.
    struct RecentLines {
        std::deque<std::shared_ptr<const FileLine>> lines;
        size_t units = 0;
    };

  private:
    struct Walk;
    std::istream& in_;
    int width_;
    unsigned linesPerPage_;
    LineWidths widths_;
    size_t piecesAbove_ = kPiecesAbove;
    std::shared_ptr<const FileLine> kept_;
    RecentLines recent_; // for the pages that walk found

    // The walk that read the stream last: another one seeks back to where
    // it is before it reads on.
    const void* reader_ = nullptr;
    std::unique_ptr<Walk> walk_; // the page at a time walk
};

} // namespace qp
