// A text input: UTF-8 decoded into lines, cut into pages at form feeds, with
// tabs expanded, and laid out into printed pages by the font's advances.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

// Tab stops every this many characters.
constexpr unsigned kTabColumns = 8;

// The text's lines as the file holds them, a list for each stretch between
// form feeds. A form feed at the very end starts no empty page, and an empty
// text is one empty page.
struct TextSource {
    std::vector<std::vector<std::u16string>> pages;
};

// Lines end at "\n", "\r\n" or a lone "\r"; a form feed ends the page (the
// rest of its line starts the next); a byte-order mark in front is dropped.
// False with a message naming the first line that is not UTF-8.
bool decodeText(std::string_view utf8, TextSource& source, std::string& error);

struct TextPage {
    std::vector<std::u16string> lines;
};

// The advance of a character (a code point) in device units.
using Advance = std::function<int(char32_t)>;

// Each source line is wrapped to lines no wider than `width`: after the last
// blank that lets the line fit, or else after the last character that fits
// (at least one a line); the blanks at a break are left out. A page holds
// `linesPerPage` lines (at least 1) and goes on onto further pages.
std::vector<TextPage> layoutText(const TextSource& source, int width, unsigned linesPerPage,
                                 const Advance& advance);

} // namespace qp
