// A ROP3 by its definition, for checking the stand-in's raster operations:
// bit (p << 2 | s << 1 | d) of the code is the result, taken bit by bit.
#pragma once

#include <cstdint>

namespace qt {

inline uint8_t ropByDefinition(uint8_t code, uint8_t p, uint8_t s, uint8_t d) {
    uint8_t r = 0;
    for (int b = 0; b < 8; ++b) {
        const int i = (p >> b & 1) << 2 | (s >> b & 1) << 1 | (d >> b & 1);
        r |= (uint8_t)((code >> i & 1) << b);
    }
    return r;
}

} // namespace qt
