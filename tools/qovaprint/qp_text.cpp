#include "qp_text.h"

#include "wide_text.h"

#include <algorithm>

namespace qp {
namespace {

bool highSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool lowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// The code point at `at` and how many units it takes.
char32_t codePoint(const std::u16string& s, size_t at, size_t& units) {
    if (highSurrogate(s[at]) && at + 1 < s.size() && lowSurrogate(s[at + 1])) {
        units = 2;
        return 0x10000 + (((char32_t)s[at] - 0xD800) << 10) + ((char32_t)s[at + 1] - 0xDC00);
    }
    units = 1;
    return s[at];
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

// Builds the pages as the decoded lines come.
class SourceBuilder {
  public:
    explicit SourceBuilder(TextSource& source) : source_(source) { source_.pages.assign(1, {}); }

    // One line of the file without its "\n"; `ended` when a "\n" followed.
    void line(const std::u16string& wide, bool ended) {
        for (size_t i = 0; i < wide.size(); ++i) {
            const char16_t c = wide[i];
            if (c == u'\r') {
                // "\r\n" ends the line once, at the "\n".
                if (i + 1 == wide.size() && ended) continue;
                endLine();
            } else if (c == u'\f') {
                if (!current_.empty()) endLine();
                source_.pages.emplace_back();
                afterFeed_ = true;
                continue;
            } else {
                current_ += c;
            }
            afterFeed_ = false;
        }
        if (ended) {
            // A form feed on a line of its own starts the page, not a line.
            if (!afterFeed_) endLine();
            afterFeed_ = false;
        }
    }
    void finish() {
        if (!current_.empty()) endLine();
        // Nothing after the last form feed: no page for it.
        if (source_.pages.size() > 1 && source_.pages.back().empty()) source_.pages.pop_back();
    }

  private:
    void endLine() {
        source_.pages.back().push_back(expandTabs(current_));
        current_.clear();
    }

    TextSource& source_;
    std::u16string current_;
    bool afterFeed_ = false; // a form feed was the last thing on the line so far
};

bool blank(char32_t c) {
    return c == u' ' || c == 0x3000;
}

// Wraps one source line onto `out`.
void wrapLine(const std::u16string& line, int width, const Advance& advance,
              std::vector<std::u16string>& out) {
    if (line.empty()) {
        out.emplace_back();
        return;
    }
    size_t start = 0;
    while (start < line.size()) {
        int used = 0;
        size_t at = start, lastBreak = std::u16string::npos;
        while (at < line.size()) {
            size_t units = 1;
            const char32_t c = codePoint(line, at, units);
            const int w = advance(c);
            if (at > start && used + w > width && !blank(c)) break;
            // Blanks that run past the margin are the break itself.
            if (blank(c) && used + w > width) {
                lastBreak = at;
                break;
            }
            used += w;
            at += units;
            if (blank(c)) lastBreak = at;
        }
        if (at >= line.size()) {
            out.push_back(line.substr(start));
            return;
        }
        size_t end = at;
        if (lastBreak != std::u16string::npos && lastBreak > start) end = lastBreak;
        // The blanks at the break are left out on both sides.
        size_t cut = end;
        while (cut > start && blank(line[cut - 1]))
            --cut;
        out.push_back(line.substr(start, cut - start));
        start = end;
        while (start < line.size() && blank(line[start]))
            ++start;
    }
}

} // namespace

bool decodeText(std::string_view utf8, TextSource& source, std::string& error) {
    source = TextSource{};
    SourceBuilder builder(source);
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::u16string wide;
    size_t at = 0;
    for (size_t number = 1;; ++number) {
        const size_t nl = utf8.find('\n', at);
        const size_t end = nl == std::string_view::npos ? utf8.size() : nl;
        if (!qinst::toWideExact(utf8.substr(at, end - at), wide)) {
            error = "line " + std::to_string(number) + " is not UTF-8 text";
            return false;
        }
        builder.line(wide, nl != std::string_view::npos);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    builder.finish();
    return true;
}

std::vector<TextPage> layoutText(const TextSource& source, int width, unsigned linesPerPage,
                                 const Advance& advance) {
    linesPerPage = std::max(1u, linesPerPage);
    std::vector<TextPage> pages;
    std::vector<std::u16string> lines;
    for (const auto& sourcePage : source.pages) {
        lines.clear();
        for (const std::u16string& line : sourcePage)
            wrapLine(line, width, advance, lines);
        pages.emplace_back();
        for (std::u16string& line : lines) {
            if (pages.back().lines.size() == linesPerPage) pages.emplace_back();
            pages.back().lines.push_back(std::move(line));
        }
    }
    return pages;
}

} // namespace qp
