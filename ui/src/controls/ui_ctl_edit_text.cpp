// The text side of the edit rows: lengths in ANSI bytes, cutting a text to
// a byte limit without splitting a double-byte character, and decimal
// numbers as scaled integers.
#include "controls/ui_controls.h"

#include "win/kernel32.h"

#include <cstdint>

namespace {

// The ANSI bytes of one character (a surrogate pair is one character).
size_t bytesOf(const WCHAR* c, int units) {
    char out[8];
    int n = WideCharToMultiByte(CP_ACP, 0, c, units, out, (int)sizeof out, nullptr, nullptr);
    return n > 0 ? (size_t)n : 1;
}

int unitsAt(const WCHAR* p) {
    return (p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) ? 2 : 1;
}

} // namespace

size_t uiEditAnsiLength(const WCHAR* text) {
    size_t bytes = 0;
    for (const WCHAR* p = text; p && *p;) {
        int units = unitsAt(p);
        bytes += bytesOf(p, units);
        p += units;
    }
    return bytes;
}

size_t uiEditCutToBytes(const WCHAR* text, size_t maxBytes) {
    size_t bytes = 0, kept = 0;
    for (const WCHAR* p = text; p && *p;) {
        int units = unitsAt(p);
        bytes += bytesOf(p, units);
        if (bytes > maxBytes) break;
        kept += (size_t)units;
        p += units;
    }
    return kept;
}

BOOL uiEditGetFloatData(const char* text, int places, BOOL signedRow, LONG* out) {
    if (!text || !out || places < 0 || places > 9) return FALSE;
    const char* p = text;
    bool negative = false;
    if (signedRow && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t value = 0;
    bool point = false, digits = false;
    int decimals = 0;
    for (; *p; ++p) {
        if (*p == '.') {
            if (point) return FALSE;
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') return FALSE;
        if (point && ++decimals > places) return FALSE;
        value = value * 10 + (*p - '0');
        digits = true;
        if (value > 0xFFFFFFFFll) return FALSE;
    }
    if (!digits) return FALSE;
    for (; decimals < places; ++decimals) {
        value *= 10;
        if (value > 0xFFFFFFFFll) return FALSE;
    }
    // The 32-bit range as cAtoDW reads it: up to 4294967295 unsigned, down
    // to -2147483648 signed.
    if (negative && value > 0x80000000ll) return FALSE;
    *out = negative ? (LONG)(-value) : (LONG)(uint32_t)value;
    return TRUE;
}
