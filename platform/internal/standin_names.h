// Caseless names, as Windows compares file names, registry keys and values,
// printers, forms and data types: each UTF-16 unit is replaced by its simple
// upper-case mapping (one unit for one unit, so lengths never change;
// surrogates stay as they are) and the results are compared unit by unit.
// Every stand-in library compares names through these, and only these.
#pragma once

#include <string>
#include <string_view>

namespace standin {

// The upper case of one UTF-16 unit.
char16_t upcase(char16_t c);
// A name with every unit upper-cased: the key under which it is filed.
std::u16string fold(std::u16string_view name);
bool equalNoCase(std::u16string_view a, std::u16string_view b);
// Orders names as a caseless volume lists them: by their folded units, and
// names that differ only in case by their units.
bool lessNoCase(std::u16string_view a, std::u16string_view b);
// Host file names are UTF-8 bytes; they compare as the UTF-16 names they
// spell. A name that is not valid UTF-8 equals only the same bytes.
bool equalNoCaseUtf8(std::string_view a, std::string_view b);

} // namespace standin
