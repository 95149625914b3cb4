// The custom resources of the resource library: the default stamps
// ("RCWM"), the document-type name's font record ("UILOGFONT") and the
// settings list's line-height ratio ("UIASCENTPARAM"), in the layouts their
// readers take them in.
#pragma once

#include "win/types.h"

#include <cstddef>

namespace qres {

// One record of variable length in a fixed buffer; `size` is what the
// resource declares.
template <size_t N> struct Record {
    BYTE bytes[N] = {};
    DWORD size = 0;
    constexpr void u16(size_t at, unsigned v) {
        bytes[at] = (BYTE)v;
        bytes[at + 1] = (BYTE)(v >> 8);
    }
    constexpr void text(size_t at, const char* s) {
        for (size_t i = 0; s[i]; ++i)
            bytes[at + i] = (BYTE)s[i];
    }
};

constexpr size_t length(const char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// A default stamp: the id and the flags, frame, size (tenths of a point, as
// the watermark record holds it), style, colour and angle as 16-bit fields,
// then the face name and, after its NUL and one filler byte, the text (both
// ASCII, so the same in every code page).
struct StampFields {
    unsigned id, centre, corner, firstPage, transparent, frame, size, style, red, green, blue,
        angle;
    const char* face;
    const char* text;
};

constexpr size_t kStampMax = 24 + 32 + 2 + 64 + 1;

constexpr Record<kStampMax> stamp(const StampFields& f) {
    Record<kStampMax> r;
    const unsigned v[12] = {f.id,   f.centre, f.corner, f.firstPage, f.transparent, f.frame,
                            f.size, f.style,  f.red,    f.green,     f.blue,        f.angle};
    for (size_t i = 0; i < 12; ++i)
        r.u16(i * 2, v[i]);
    size_t face = length(f.face), text = length(f.text);
    r.text(24, f.face);
    // The face's NUL at 24 + face, the filler byte after it.
    r.text(24 + face + 2, f.text);
    r.size = (DWORD)(24 + face + 2 + text + 1);
    return r;
}

// The font record of 16-bit fields: height, width, escapement, orientation,
// weight, italic, underline, strike-out, character set, output precision,
// clip precision, quality, pitch and family, then the wide face name.
constexpr Record<26 + 64> logFont(unsigned weight, unsigned charSet, const char* face) {
    Record<26 + 64> r;
    r.u16(8, weight);
    r.u16(16, charSet);
    r.u16(24, 0x22); // variable pitch, a sans-serif family
    size_t n = length(face);
    for (size_t i = 0; i < n; ++i)
        r.u16(26 + 2 * i, (unsigned char)face[i]);
    r.size = (DWORD)(26 + 2 * n + 2);
    return r;
}

} // namespace qres
