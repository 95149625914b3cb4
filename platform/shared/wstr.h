// Wide-string helpers shared by the stand-in libraries (header only, so that
// no library exports them): bounded lengths and Windows-style caseless names.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <string>

namespace standin {

// Upper case as the registry and the spooler compare names: ASCII, Latin-1,
// Greek, Cyrillic and the full-width Latin letters.
inline char16_t upcase(char16_t c) {
    if (c >= u'a' && c <= u'z') return (char16_t)(c - 0x20);
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (char16_t)(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return (char16_t)(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return (char16_t)(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return (char16_t)(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return (char16_t)(c - 0x20);
    return c;
}

inline std::u16string fold(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        c = upcase(c);
    return out;
}

inline bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upcase(a[i]) != upcase(b[i])) return false;
    return true;
}

// Length of a NUL-terminated string, scanning at most `max` characters;
// returns max + 1 when no terminator lies within them.
inline size_t boundedLength(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n <= max && s[n])
        ++n;
    return n;
}

inline std::u16string fromW(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}

} // namespace standin
