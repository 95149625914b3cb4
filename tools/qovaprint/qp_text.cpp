#include "qp_text.h"

#include "wide_text.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace qp {

// The printed lines and form feeds of a file line (up to its "\n"): the
// lines its returns and form feeds end, tabs expanded, one after another in
// `text`, and its events in order, each line a range of `text`.
struct TextLayout::FileLine {
    uint64_t offset = 0, number = 1;
    uint64_t next = 0; // the offset of the file line after it
    bool last = false; // the text ends with it
    bool wrapped = false;
    std::u16string text;
    struct Item {
        size_t begin = 0, length = 0;
        bool feed = false, rtl = false;
    };
    std::vector<Item> items;
};

namespace {

using FileLine = TextLayout::FileLine;

bool highSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool lowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

char32_t codePointIn(const char16_t* s, size_t n, size_t at, size_t& units) {
    if (highSurrogate(s[at]) && at + 1 < n && lowSurrogate(s[at + 1])) {
        units = 2;
        return 0x10000 + (((char32_t)s[at] - 0xD800) << 10) + ((char32_t)s[at + 1] - 0xDC00);
    }
    units = 1;
    return s[at];
}

// Appends a line with its tabs expanded.
void appendExpanded(const char16_t* line, size_t n, std::u16string& out) {
    unsigned column = 0;
    for (size_t i = 0; i < n; ++i) {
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

// The widths and break opportunities of a line measured whole.
struct WholeMeasure {
    const std::vector<int>& widths;
    const std::vector<bool>& opportunity;
    int width(size_t i) const { return widths[i]; }
    bool breaks(size_t i) const { return opportunity[i]; }
    void from(size_t) {}
};

// Cuts a line of `n` units into parts no wider than `width`, each given to
// `out` as its first unit and length. `m` tells each unit's width and
// whether a line may break before it; it is asked of no unit before the
// part being cut (from).
template <typename Measure, typename Out>
void cutParts(const char16_t* line, size_t n, int width, Measure& m, Out&& out) {
    size_t start = 0;
    while (start < n) {
        m.from(start);
        long used = 0;
        size_t at = start, lastBreak = SIZE_MAX;
        while (at < n) {
            size_t units = 1;
            const char32_t c = codePointIn(line, n, at, units);
            // A character with the marks after it (units of no width) is one.
            while (at + units < n && m.width(at + units) == 0 && !blank(line[at + units]))
                ++units;
            long w = 0;
            for (size_t k = 0; k < units; ++k)
                w += m.width(at + k);
            if (at > start && used + w > width && !blank(c)) break;
            // Blanks that run past the margin are the break itself.
            if (blank(c) && used + w > width) {
                lastBreak = at;
                break;
            }
            used += w;
            at += units;
            if (at < n && m.breaks(at)) lastBreak = at;
        }
        if (at >= n) {
            out(start, n - start);
            return;
        }
        size_t end = at;
        if (lastBreak != SIZE_MAX && lastBreak > start) end = lastBreak;
        // The blanks at the break are left out on both sides.
        size_t cut = end;
        while (cut > start && blank(line[cut - 1]))
            --cut;
        out(start, cut - start);
        start = end;
        while (start < n && blank(line[start]))
            ++start;
    }
}

// No character of the line runs right to left or sets a direction: the
// line is one left to right run however it is cut.
bool leftToRightOnly(const char16_t* line, size_t n) {
    for (size_t i = 0; i < n;) {
        if (line[i] < 0x80) {
            ++i;
            continue;
        }
        size_t units = 1;
        const char32_t c = codePointIn(line, n, i, units);
        i += units;
        switch (u_charDirection((UChar32)c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_ARABIC_NUMBER:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE:
            return false;
        default:
            break;
        }
    }
    return true;
}

// A long line measured a piece at a time (see TextLayout). Each piece runs
// from a cut to the next cut and on for kOverlap units; the widths of the
// units after a cut, measured with the piece before it, are held until the
// piece after it is measured, and its first kCompared units must measure
// the same there. Where they do not, the piece starts at one of the next
// letters instead (up to kTries of them, within kRetried units).
class PieceMeasure {
  public:
    static constexpr size_t kOverlap = 1024, kCompared = 512, kRetried = 256, kTries = 8;

    PieceMeasure(const char16_t* line, size_t n, const LineWidths& measure)
        : line_(line), n_(n), measure_(measure) {
        UErrorCode status = U_ZERO_ERROR;
        it_ = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(line), (int32_t)n, &status);
        if (U_FAILURE(status) && it_) {
            ubrk_close(it_);
            it_ = nullptr;
        }
        if (it_) ubrk_first(it_);
        // A line without a letter of any script (digits, signs, blanks) is
        // of the common script wherever it is cut.
        for (size_t i = 0; i < n && common_;) {
            size_t units = 1;
            const char32_t c = codePointIn(line, n, i, units);
            i += units;
            if (c < 0x80) {
                common_ = !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
                continue;
            }
            UErrorCode status = U_ZERO_ERROR;
            const UScriptCode script = uscript_getScript((UChar32)c, &status);
            common_ =
                U_SUCCESS(status) && (script == USCRIPT_COMMON || script == USCRIPT_INHERITED);
        }
    }
    ~PieceMeasure() {
        if (it_) ubrk_close(it_);
    }
    PieceMeasure(const PieceMeasure&) = delete;
    PieceMeasure& operator=(const PieceMeasure&) = delete;

    int width(size_t i) {
        while (ok_ && i >= measured_)
            measureMore();
        return ok_ ? widths_[i - base_] : 0;
    }
    bool breaks(size_t i) {
        breaksTo(i + 1);
        return opportunity_[i - base_] != 0;
    }
    void from(size_t start) {
        // What is before the part being cut is not asked again.
        const size_t drop = std::min({start, measured_, known_}) - base_;
        if (drop < (1u << 16) || 2 * drop < opportunity_.size()) return;
        widths_.erase(widths_.begin(), widths_.begin() + (std::ptrdiff_t)drop);
        opportunity_.erase(opportunity_.begin(), opportunity_.begin() + (std::ptrdiff_t)drop);
        base_ += drop;
    }
    // Measures what is left: false when the pieces disagreed.
    bool finish(long& total) {
        while (ok_ && measured_ < n_)
            measureMore();
        total = total_;
        return ok_;
    }

  private:
    // The break opportunities up to `end`.
    void breaksTo(size_t end) {
        end = std::min(end, n_);
        while (known_ < end) {
            size_t next = n_;
            if (it_) {
                const int32_t b = ubrk_next(it_);
                if (b != UBRK_DONE && (size_t)b > known_) next = std::min((size_t)b, n_);
            }
            opportunity_.resize(next + 1 - base_, 0);
            if (it_) {
                if (next < n_) opportunity_[next - base_] = 1;
            } else {
                // Without the rules: after blanks.
                for (size_t i = std::max<size_t>(known_, 1); i <= next && i < n_; ++i)
                    opportunity_[i - base_] = blank(line_[i - 1]) && !blank(line_[i]);
            }
            known_ = it_ ? next : n_;
        }
    }

    // Where the shaping of the line starts afresh: a letter of a script,
    // which takes its own face and script whatever went before it; in a
    // line of the common script, any character that takes its own face
    // (not a mark or a control, which take the one before them).
    bool cutBefore(size_t at) const {
        if (at == 0 || at >= n_ || lowSurrogate(line_[at])) return false;
        size_t units = 1;
        const UChar32 c = (UChar32)codePointIn(line_, n_, at, units);
        const int8_t type = u_charType(c);
        if (common_)
            return type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK &&
                   type != U_COMBINING_SPACING_MARK && type != U_CONTROL_CHAR &&
                   !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
        if (type < U_UPPERCASE_LETTER || type > U_OTHER_LETTER) return false;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        return U_SUCCESS(status) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED &&
               script != USCRIPT_UNKNOWN &&
               !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }

    // The next cut at or after `from`: at a break opportunity within a
    // piece's length, else anywhere; n_ when there is none.
    size_t nextCut(size_t from) {
        const size_t near = std::min(n_, from + TextLayout::kMeasurePiece);
        breaksTo(near);
        for (size_t at = from; at < near; ++at)
            if (opportunity_[at - base_] && cutBefore(at)) return at;
        for (size_t at = from; at < n_; ++at)
            if (cutBefore(at)) return at;
        return n_;
    }

    // The next piece, from the last cut or, where the units after the cut
    // measure otherwise without the text before it, from one of the next
    // few letters.
    void measureMore() {
        const size_t cut = measured_;
        for (size_t start = cut, tries = 0; !measurePiece(start); ++tries) {
            do
                ++start;
            while (start <= cut + kRetried && !cutBefore(start));
            if (ahead_.empty() || tries == kTries || start > cut + kRetried) {
                ok_ = false;
                return;
            }
        }
    }

    // Measures a piece from `start`, no further than kRetried units past
    // the last cut: false when the units it shares with the piece before
    // measure otherwise.
    bool measurePiece(size_t start) {
        constexpr size_t kMeasurePiece = TextLayout::kMeasurePiece;
        size_t cut = n_;
        if (n_ - start > kMeasurePiece + kOverlap) {
            cut = nextCut(start + kMeasurePiece);
            if (n_ - cut <= kOverlap) cut = n_;
        }
        const size_t end = cut == n_ ? n_ : cut + kOverlap;
        piece_.assign(line_ + start, line_ + end);
        const std::vector<int> w = measure_(piece_);
        if (w.size() != piece_.size()) return false;
        const size_t skipped = start - measured_;
        for (size_t k = 0; k < kCompared && skipped + k < ahead_.size() && k < w.size(); ++k)
            if (w[k] != ahead_[skipped + k]) return false;
        // The units before the piece's start as the piece before measured
        // them.
        widths_.insert(widths_.end(), ahead_.begin(), ahead_.begin() + (std::ptrdiff_t)skipped);
        widths_.insert(widths_.end(), w.begin(), w.begin() + (std::ptrdiff_t)(cut - start));
        for (size_t k = measured_ - base_; k < widths_.size(); ++k)
            total_ += widths_[k];
        ahead_.assign(w.begin() + (std::ptrdiff_t)(cut - start), w.end());
        measured_ = cut;
        return true;
    }

    const char16_t* line_;
    size_t n_;
    const LineWidths& measure_;
    UBreakIterator* it_ = nullptr;
    bool common_ = true; // no letter of a script in the line
    bool ok_ = true;
    // Units from base_ on: the widths measured (up to measured_) and the
    // break opportunities known (up to known_).
    size_t base_ = 0, measured_ = 0, known_ = 0;
    std::vector<int> widths_;
    std::vector<uint8_t> opportunity_;
    std::vector<int> ahead_;
    std::u16string piece_;
    long total_ = 0;
};

// A printed line or a form feed: the file line it is in and its place there.
struct Event {
    std::shared_ptr<const FileLine> line;
    size_t index = 0;
    const FileLine::Item& item() const { return line->items[index]; }
};

// The file lines a walk that finds pages laid out last, for the pages it
// found to be drawn from without reading them again.
using RecentLines = TextLayout::RecentLines;
// At most this many UTF-16 units of them.
constexpr size_t kRecentUnits = 1 << 20;

// What a walk does with the file lines it reads.
struct WalkUse {
    bool layOut = true;                              // else only converted, as a check
    std::shared_ptr<const FileLine>* kept = nullptr; // the last one wrapped goes here
    RecentLines* recent = nullptr;                   // lines taken from here, or
    bool records = false;                            // put here, at most `most` of them
    size_t most = 0;
};

// The events of a text from the file line at a given offset on. A file line
// that is wrapped is kept, and taken from there when the walk starts at it;
// file lines another walk laid out of late are taken as they were.
class Walker {
  public:
    Walker(std::istream& in, const PageStart& from, int width, const LineWidths& widths,
           size_t piecesAbove, const void*& reader, const WalkUse& use)
        : in_(in), offset_(from.offset), line_(from.line), width_(width), widths_(widths),
          piecesAbove_(piecesAbove), reader_(reader), use_(use) {
        if (!widths) use_.kept = nullptr;
        if (use_.kept && *use_.kept && (*use_.kept)->offset == from.offset) take(*use_.kept);
    }
    ~Walker() {
        if (reader_ == this) reader_ = nullptr;
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // False at the end of the text or on an error.
    bool next(Event& e, std::string& error) {
        e.line.reset(); // the file line read before may be written over
        if (!ready(error)) return false;
        e.line = current_;
        e.index = at_++;
        return true;
    }
    // Passes over `count` events; false at the end of the text or on an
    // error.
    bool skip(size_t count, std::string& error) {
        while (count) {
            if (!ready(error)) return false;
            const size_t n = std::min(count, current_->items.size() - at_);
            at_ += n;
            count -= n;
        }
        return true;
    }

  private:
    // An event is at hand.
    bool ready(std::string& error) {
        while (!current_ || at_ == current_->items.size())
            if (done_ || (!takeRecent() && !readLine(error))) return false;
        return true;
    }

    void take(const std::shared_ptr<const FileLine>& f) {
        current_ = f;
        at_ = 0;
        offset_ = f->next;
        line_ = f->number + 1;
        done_ = f->last;
    }

    // The file line at offset_, when another walk laid it out of late.
    bool takeRecent() {
        if (!use_.recent || use_.records || use_.recent->lines.empty()) return false;
        const auto& r = use_.recent->lines;
        auto at = std::lower_bound(
            r.begin(), r.end(), offset_,
            [](const std::shared_ptr<const FileLine>& f, uint64_t o) { return f->offset < o; });
        if (at == r.end() || (*at)->offset != offset_) return false;
        take(*at);
        return true;
    }

    bool seek() {
        in_.clear();
        in_.seekg((std::streamoff)offset_);
        reader_ = this;
        return (bool)in_;
    }

    bool readLine(std::string& error) {
        // Another walk read the stream since, or none yet: on from this
        // one's line.
        if (reader_ != this && !seek()) {
            error = "cannot read the text";
            return false;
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
        const bool converted = widen(bytes, wide_);
        // The buffer of a long line is not kept for the short ones after it.
        if (raw_.capacity() > kKeptBuffer) std::string().swap(raw_);
        if (!converted) {
            error = "line " + std::to_string(number) + " is not UTF-8 text";
            return false;
        }
        // The file line read before is written over when no one holds it.
        std::shared_ptr<FileLine> f;
        if (current_ && current_.use_count() == 1 && current_->text.capacity() <= kKeptBuffer)
            f = std::const_pointer_cast<FileLine>(std::move(current_));
        else
            f = std::make_shared<FileLine>();
        current_.reset();
        at_ = 0;
        f->offset = start;
        f->number = number;
        f->next = offset_;
        f->last = !ended;
        f->wrapped = false;
        f->text.clear();
        f->items.clear();
        if (use_.layOut) lay(*f, ended);
        if (wide_.capacity() > kKeptBuffer) std::u16string().swap(wide_);
        if (use_.kept && f->wrapped) *use_.kept = f;
        if (use_.records && f->text.size() <= kKeptBuffer) {
            // In the order of the text: a walk started again begins afresh.
            RecentLines& r = *use_.recent;
            if (!r.lines.empty() && r.lines.back()->offset >= f->offset) r = RecentLines();
            r.lines.push_back(f);
            r.units += f->text.size();
            while (r.lines.size() > use_.most || r.units > kRecentUnits) {
                r.units -= r.lines.front()->text.size();
                r.lines.pop_front();
            }
        }
        current_ = std::move(f);
        return true;
    }

    // UTF-8 to UTF-16, refusing what is not UTF-8; ASCII as it stands.
    static bool widen(std::string_view bytes, std::u16string& wide) {
        size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            uint64_t v;
            std::memcpy(&v, bytes.data() + i, 8);
            if (v & 0x8080808080808080ull) break;
        }
        while (i < bytes.size() && !(bytes[i] & 0x80))
            ++i;
        if (i < bytes.size()) return qinst::toWideExact(bytes, wide);
        wide.resize(bytes.size());
        for (size_t k = 0; k < bytes.size(); ++k)
            wide[k] = (char16_t)bytes[k];
        return true;
    }

    // The lines of the file line in wide_ and its form feeds.
    void lay(FileLine& f, bool ended) {
        const size_t n = wide_.size();
        bool plain = true; // a line without returns and form feeds
        for (char16_t c : wide_)
            plain &= c != u'\r' && c != u'\f';
        if (plain) {
            endLine(f, 0, n);
            return;
        }
        size_t from = 0, end = n;
        bool afterFeed = false; // a form feed was the last thing on the line so far
        for (size_t i = 0; i < n; ++i) {
            const char16_t c = wide_[i];
            if (c == u'\r') {
                // "\r\n" ends the line once, at the "\n".
                if (i + 1 == n && ended) {
                    end = i;
                    continue;
                }
                endLine(f, from, i);
                from = i + 1;
            } else if (c == u'\f') {
                if (i > from) endLine(f, from, i);
                f.items.push_back({f.text.size(), 0, true, false});
                from = i + 1;
                afterFeed = true;
                continue;
            }
            afterFeed = false;
        }
        // A form feed on a line of its own starts the page, not a line; the
        // text's last line ends without a "\n".
        if (ended ? !afterFeed : end > from) endLine(f, from, end);
    }

    // One line of the file line, units [from, to) of wide_.
    void endLine(FileLine& f, size_t from, size_t to) {
        const size_t begin = f.text.size();
        const bool tabs =
            std::find(wide_.begin() + (std::ptrdiff_t)from, wide_.begin() + (std::ptrdiff_t)to,
                      u'\t') != wide_.begin() + (std::ptrdiff_t)to;
        if (begin == 0 && from == 0 && to == wide_.size() && !tabs)
            f.text.swap(wide_); // the whole file line as it stands
        else if (tabs)
            appendExpanded(wide_.data() + from, to - from, f.text);
        else
            f.text.append(wide_, from, to - from);
        const size_t n = f.text.size() - begin;
        const char16_t* line = f.text.data() + begin;
        const bool rtl =
            ubidi_getBaseDirection(reinterpret_cast<const UChar*>(line), (int32_t)n) == UBIDI_RTL;
        f.wrapped |= wrap(f, begin, n, rtl);
    }

    // Wraps a line of f.text onto f.items; true when it was wider than
    // the width.
    bool wrap(FileLine& f, size_t begin, size_t n, bool rtl) {
        auto emit = [&](size_t at, size_t length) {
            f.items.push_back({begin + at, length, false, rtl});
        };
        if (n == 0 || !widths_) {
            emit(0, n);
            return false;
        }
        const char16_t* line = f.text.data() + begin;
        const size_t items = f.items.size();
        if (n > piecesAbove_ && leftToRightOnly(line, n)) {
            PieceMeasure m(line, n, widths_);
            cutParts(line, n, width_, m, emit);
            long total = 0;
            if (m.finish(total)) {
                if (total > width_) return true;
                f.items.resize(items);
                emit(0, n);
                return false;
            }
            f.items.resize(items); // measured whole after all
        }
        const std::u16string* whole = &f.text;
        if (begin != 0 || n != f.text.size()) {
            line_text_.assign(line, n);
            whole = &line_text_;
        }
        const std::vector<int> widths = widths_(*whole);
        long total = 0;
        for (int w : widths)
            total += w;
        bool wrapped = false;
        if (total <= width_) {
            emit(0, n);
        } else {
            const std::vector<bool> opportunity = breakOpportunities(*whole);
            WholeMeasure m{widths, opportunity};
            cutParts(line, n, width_, m, emit);
            wrapped = true;
        }
        if (line_text_.capacity() > kKeptBuffer) std::u16string().swap(line_text_);
        return wrapped;
    }

    // Buffers above this many bytes or units are let go after their line.
    static constexpr size_t kKeptBuffer = 1 << 16;

    std::istream& in_;
    uint64_t offset_, line_;
    int width_;
    const LineWidths& widths_;
    size_t piecesAbove_;
    const void*& reader_;
    WalkUse use_;
    bool done_ = false;
    std::string raw_;
    std::u16string wide_, line_text_;
    std::shared_ptr<const FileLine> current_;
    size_t at_ = 0;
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
    WalkUse use;
    use.layOut = false;
    Walker w(in_, PageStart{}, width_, widths_, piecesAbove_, reader_, use);
    Event e;
    error.clear();
    while (w.next(e, error)) {
    }
    return error.empty();
}

struct TextLayout::Walk {
    Walk(std::istream& in, int width, const LineWidths& widths, size_t piecesAbove,
         const void*& reader, const WalkUse& use)
        : walker(in, PageStart{}, width, widths, piecesAbove, reader, use) {}
    Walker walker;
    size_t lines = 0;
    bool byFeed = false, ended = false;
};

TextLayout::~TextLayout() = default;

void TextLayout::beginPages(std::vector<PageStart>& pages) {
    pages.assign(1, PageStart{});
    pages.back().wraps = false;
    walk_.reset();
    // The lines of the pages found and not drawn yet are kept for them.
    WalkUse use;
    use.kept = &kept_;
    use.recent = &recent_;
    use.records = true;
    use.most = 2 * (size_t)linesPerPage_ + 8;
    recent_ = RecentLines();
    walk_ = std::make_unique<Walk>(in_, width_, widths_, piecesAbove_, reader_, use);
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
        const FileLine& f = *e.line;
        if (e.item().feed) {
            pages.push_back({f.offset, f.number, e.index + 1, f.wrapped});
            w.lines = 0;
            w.byFeed = true;
            continue;
        }
        if (w.lines == linesPerPage_) {
            pages.push_back({f.offset, f.number, e.index, f.wrapped});
            w.lines = 0;
            w.byFeed = false;
        }
        pages.back().wraps |= f.wrapped;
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
    static const LineWidths unmeasured;
    WalkUse use;
    use.kept = &kept_;
    use.recent = &recent_;
    Walker w(in_, start, width_, start.wraps ? widths_ : unmeasured, piecesAbove_, reader_, use);
    Event e;
    error.clear();
    // The strings of the page before keep their room.
    size_t lines = 0;
    if (w.skip(start.skip, error)) {
        while (w.next(e, error)) {
            const FileLine::Item& item = e.item();
            if (item.feed || lines == linesPerPage_) break;
            if (lines == out.lines.size()) out.lines.emplace_back();
            out.lines[lines].assign(e.line->text, item.begin, item.length);
            out.rightToLeft.resize(lines + 1);
            out.rightToLeft[lines] = item.rtl;
            ++lines;
        }
    }
    out.lines.resize(lines);
    out.rightToLeft.resize(lines);
    return error.empty();
}

} // namespace qp
