// Windows upper-cases names one UTF-16 unit at a time with the simple
// mappings of the Unicode data; ICU holds those mappings.
#include "standin_names.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <optional>

namespace standin {
namespace {

// UTF-8 to UTF-16; nothing for bytes that are not UTF-8.
std::optional<std::u16string> fromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t i = 0, n = (int32_t)s.size();
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return std::nullopt;
        if (U_IS_BMP(c)) {
            out.push_back((char16_t)c);
        } else {
            out.push_back((char16_t)U16_LEAD(c));
            out.push_back((char16_t)U16_TRAIL(c));
        }
    }
    return out;
}

} // namespace

char16_t upcase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? (char16_t)(c - 0x20) : c;
    if (U16_IS_SURROGATE(c)) return c;
    UChar32 u = u_toupper(c);
    // A unit whose upper case lies outside the BMP keeps its spelling, so that
    // one unit always stays one unit.
    return U_IS_BMP(u) ? (char16_t)u : c;
}

std::u16string fold(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out)
        c = upcase(c);
    return out;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upcase(a[i]) != upcase(b[i])) return false;
    return true;
}

bool lessNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = upcase(a[i]), y = upcase(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool equalNoCaseUtf8(std::string_view a, std::string_view b) {
    if (a == b) return true;
    auto x = fromUtf8(a), y = fromUtf8(b);
    return x && y && equalNoCase(*x, *y);
}

} // namespace standin
