// Wide-string helpers shared by the stand-in libraries (header only, so that
// no library exports them): bounded lengths and copies. Caseless names are
// in standin_names.h.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <string>

namespace standin {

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
