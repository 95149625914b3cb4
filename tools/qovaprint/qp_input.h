// The input: a plain text file whose pages are separated by form feeds.
#pragma once

#include <string>
#include <string_view>

namespace qp {

// Every form feed ends a page; one at the very end starts no empty page, and
// an empty text is one page.
unsigned pageCount(std::string_view text);

// False with a message when the file cannot be read.
bool readInput(const std::string& path, std::string& text, std::string& error);

} // namespace qp
