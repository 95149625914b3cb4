#include "qp_text.h"

#include "wide_text.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <deque>

namespace qp {
namespace {

bool highSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool lowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

std::u16string expandTabs(const std::u16string& line) {
    if (line.find(u'\t') == std::u16string::npos) return line;
    std::u16string out;
    unsigned column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'\t') {
            const unsigned spaces = kTabColumns - column % kTabColumns;
            out.append(spaces, u' ');
            column += spaces;
            continue;
        }
        out += line[i];
        // The second half of a pair is in the same column.
        if (!(lowSurrogate(line[i]) && i > 0 && highSurrogate(line[i - 1]))) ++column;
    }
    return out;
}

bool blank(char32_t c) {
    return c == u' ' || c == 0x3000;
}

// The line break opportunities of a line: before unit i when set.
std::vector<bool> breakOpportunities(const std::u16string& line) {
    std::vector<bool> at(line.size() + 1, false);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(line.data()),
                                   (int32_t)line.size(), &status);
    if (U_FAILURE(status) || !it) {
        // Without the rules: after blanks.
        for (size_t i = 1; i < line.size(); ++i)
            at[i] = blank(line[i - 1]) && !blank(line[i]);
        return at;
    }
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
        if (b > 0 && (size_t)b < line.size()) at[(size_t)b] = true;
    ubrk_close(it);
    return at;
}

// Wraps one source line onto `out`; true when it was wider than `width`.
template <typename Out>
bool wrapLine(const std::u16string& line, int width, const LineWidths& measure, Out&& out) {
    if (line.empty() || !measure) {
        out(std::u16string(line));
        return false;
    }
    const std::vector<int> widths = measure(line);
    long total = 0;
    for (int w : widths)
        total += w;
    if (total <= width) {
        out(std::u16string(line));
        return false;
    }
    const std::vector<bool> opportunity = breakOpportunities(line);
    size_t start = 0;
    while (start < line.size()) {
        long used = 0;
        size_t at = start, lastBreak = std::u16string::npos;
        while (at < line.size()) {
            size_t units = 1;
            const char32_t c = codePointAt(line, at, units);
            // A character with the marks after it (units of no width) is one.
            while (at + units < line.size() && widths[at + units] == 0 && !blank(line[at + units]))
                ++units;
            long w = 0;
            for (size_t k = 0; k < units; ++k)
                w += widths[at + k];
            if (at > start && used + w > width && !blank(c)) break;
            // Blanks that run past the margin are the break itself.
            if (blank(c) && used + w > width) {
                lastBreak = at;
                break;
            }
            used += w;
            at += units;
            if (at < line.size() && opportunity[at]) lastBreak = at;
        }
        if (at >= line.size()) {
            out(line.substr(start));
            return true;
        }
        size_t end = at;
        if (lastBreak != std::u16string::npos && lastBreak > start) end = lastBreak;
        // The blanks at the break are left out on both sides.
        size_t cut = end;
        while (cut > start && blank(line[cut - 1]))
            --cut;
        out(line.substr(start, cut - start));
        start = end;
        while (start < line.size() && blank(line[start]))
            ++start;
    }
    return true;
}

// A printed line or a form feed, with the file line it came from, how
// many of that file line's events went before it and whether a part of
// that file line was wrapped.
struct Event {
    bool feed = false;
    std::u16string text;
    uint64_t offset = 0, line = 1;
    size_t index = 0;
    bool rtl = false;
    bool wrapped = false;
};

// The events of a text from the file line at a given offset on.
class Walker {
  public:
    Walker(std::istream& in, const PageStart& from, int width, const LineWidths& widths,
           const void*& reader)
        : in_(in), offset_(from.offset), line_(from.line), width_(width), widths_(widths),
          reader_(reader) {
        seek();
    }
    ~Walker() {
        if (reader_ == this) reader_ = nullptr;
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // False at the end of the text or on an error.
    bool next(Event& e, std::string& error) {
        while (pending_.empty()) {
            if (failed_) {
                error = "cannot read the text";
                return false;
            }
            if (done_ || !readLine(error)) return false;
        }
        e = std::move(pending_.front());
        pending_.pop_front();
        return true;
    }

  private:
    void seek() {
        in_.clear();
        in_.seekg((std::streamoff)offset_);
        if (!in_) failed_ = true;
        reader_ = this;
    }

    bool readLine(std::string& error) {
        // Another walk read the stream since: on from this one's line.
        if (reader_ != this) {
            seek();
            if (failed_) {
                error = "cannot read the text";
                return false;
            }
        }
        // A stream keeps what a read throws to itself unless asked: memory
        // that cannot be had goes on to the job as such.
        in_.exceptions(std::ios::badbit);
        try {
            std::getline(in_, raw_);
        } catch (const std::ios_base::failure&) {
        }
        in_.exceptions(std::ios::goodbit);
        if (in_.bad()) {
            error = "cannot read the text";
            return false;
        }
        if (in_.fail()) { // nothing left
            done_ = true;
            return false;
        }
        const bool ended = !in_.eof();
        const uint64_t start = offset_, number = line_;
        offset_ += raw_.size() + (ended ? 1 : 0);
        ++line_;
        if (!ended) done_ = true;
        std::string_view bytes = raw_;
        if (start == 0 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        if (!qinst::toWideExact(bytes, wide_)) {
            error = "line " + std::to_string(number) + " is not UTF-8 text";
            return false;
        }
        size_t index = 0;
        bool wrapped = false;
        auto emit = [&](bool feed, std::u16string text, bool rtl) {
            pending_.push_back({feed, std::move(text), start, number, index++, rtl, false});
        };
        auto endLine = [&]() {
            const std::u16string line = expandTabs(current_);
            const bool rtl = ubidi_getBaseDirection(reinterpret_cast<const UChar*>(line.data()),
                                                    (int32_t)line.size()) == UBIDI_RTL;
            wrapped |= wrapLine(line, width_, widths_,
                                [&](std::u16string&& l) { emit(false, std::move(l), rtl); });
            current_.clear();
        };
        bool afterFeed = false; // a form feed was the last thing on the line so far
        // A line without returns and form feeds is one line as it stands.
        bool plain = true;
        for (char16_t c : wide_)
            plain &= c != u'\r' && c != u'\f';
        if (plain) current_ += wide_;
        for (size_t i = 0; !plain && i < wide_.size(); ++i) {
            const char16_t c = wide_[i];
            if (c == u'\r') {
                // "\r\n" ends the line once, at the "\n".
                if (i + 1 == wide_.size() && ended) continue;
                endLine();
            } else if (c == u'\f') {
                if (!current_.empty()) endLine();
                emit(true, {}, false);
                afterFeed = true;
                continue;
            } else {
                current_ += c;
            }
            afterFeed = false;
        }
        // A form feed on a line of its own starts the page, not a line; the
        // text's last line ends without a "\n".
        if (ended ? !afterFeed : !current_.empty()) endLine();
        // Every event pending is this file line's.
        if (wrapped)
            for (Event& e : pending_)
                e.wrapped = true;
        return true;
    }

    std::istream& in_;
    uint64_t offset_, line_;
    int width_;
    const LineWidths& widths_;
    const void*& reader_;
    bool failed_ = false, done_ = false;
    std::string raw_;
    std::u16string wide_, current_;
    std::deque<Event> pending_;
};

} // namespace

std::string missingCharacters(const std::string& lacking, const std::set<char32_t>& chars) {
    std::string line = "qovaprint: " + lacking;
    for (char32_t c : chars) {
        char code[16];
        std::snprintf(code, sizeof code, " U+%04X", (unsigned)c);
        line += code;
    }
    return line + "; printed as missing glyphs\n";
}

char32_t codePointAt(const std::u16string& s, size_t at, size_t& units) {
    if (highSurrogate(s[at]) && at + 1 < s.size() && lowSurrogate(s[at + 1])) {
        units = 2;
        return 0x10000 + (((char32_t)s[at] - 0xD800) << 10) + ((char32_t)s[at + 1] - 0xDC00);
    }
    units = 1;
    return s[at];
}

TextLayout::TextLayout(std::istream& in, int width, unsigned linesPerPage, Advance advance)
    : in_(in), width_(width), linesPerPage_(std::max(1u, linesPerPage)) {
    if (advance)
        widths_ = [advance = std::move(advance)](const std::u16string& line) {
            std::vector<int> w(line.size(), 0);
            for (size_t i = 0; i < line.size();) {
                size_t units = 1;
                w[i] = advance(codePointAt(line, i, units));
                i += units;
            }
            return w;
        };
}

TextLayout::TextLayout(std::istream& in, int width, unsigned linesPerPage, LineWidths widths)
    : in_(in), width_(width), linesPerPage_(std::max(1u, linesPerPage)),
      widths_(std::move(widths)) {}

bool TextLayout::check(std::string& error) {
    Walker w(in_, PageStart{}, width_, widths_, reader_);
    Event e;
    error.clear();
    while (w.next(e, error)) {
    }
    return error.empty();
}

struct TextLayout::Walk {
    Walk(std::istream& in, int width, const LineWidths& widths, const void*& reader)
        : walker(in, PageStart{}, width, widths, reader) {}
    Walker walker;
    size_t lines = 0;
    bool byFeed = false, ended = false;
};

TextLayout::~TextLayout() = default;

void TextLayout::beginPages(std::vector<PageStart>& pages) {
    pages.assign(1, PageStart{});
    pages.back().wraps = false;
    walk_.reset();
    walk_ = std::make_unique<Walk>(in_, width_, widths_, reader_);
}

bool TextLayout::pagesEnded() const {
    return walk_ && walk_->ended;
}

bool TextLayout::morePages(std::vector<PageStart>& pages, size_t count, std::string& error) {
    error.clear();
    if (!walk_ || walk_->ended) return true;
    Walk& w = *walk_;
    Event e;
    // A page reads the file lines of its events and the one it starts in.
    while (pages.size() <= count) {
        if (!w.walker.next(e, error)) {
            if (!error.empty()) return false;
            w.ended = true;
            // Nothing after the last form feed: no page for it.
            if (pages.size() > 1 && w.byFeed && w.lines == 0) pages.pop_back();
            return true;
        }
        if (e.feed) {
            pages.push_back({e.offset, e.line, e.index + 1, e.wrapped});
            w.lines = 0;
            w.byFeed = true;
            continue;
        }
        if (w.lines == linesPerPage_) {
            pages.push_back({e.offset, e.line, e.index, e.wrapped});
            w.lines = 0;
            w.byFeed = false;
        }
        pages.back().wraps |= e.wrapped;
        ++w.lines;
    }
    return true;
}

bool TextLayout::paginate(std::vector<PageStart>& pages, std::string& error) {
    beginPages(pages);
    const bool ok = morePages(pages, SIZE_MAX, error);
    walk_.reset();
    return ok;
}

bool TextLayout::page(const PageStart& start, TextPage& out, std::string& error) {
    out.lines.clear();
    out.rightToLeft.clear();
    static const LineWidths unmeasured;
    Walker w(in_, start, width_, start.wraps ? widths_ : unmeasured, reader_);
    Event e;
    size_t skip = start.skip;
    error.clear();
    while (w.next(e, error)) {
        if (skip) {
            --skip;
            continue;
        }
        if (e.feed || out.lines.size() == linesPerPage_) return true;
        out.lines.push_back(std::move(e.text));
        out.rightToLeft.push_back(e.rtl);
    }
    return error.empty();
}

} // namespace qp
