/*
 * Converts a wide string to multibyte one character at a time, counting a surrogate pair as one.
 * It stops before any character that would not fit with the terminator, so the output is never cut
 * mid-character. With outSize 0 it only counts the bytes.
 */
#include "common/cmn_wc2mb.h"

#include "common/cmn_platform.h"

int copyWideCharStr2MultiByteStr(UINT codePage, const WCHAR* text, char* out, int outSize) {
    if (outSize < 0 || (outSize > 0 && !out)) return 0;
    if (outSize > 0) out[0] = 0;
    if (!text) return 0;
    int used = 0;
    for (size_t i = 0; text[i];) {
        // A surrogate pair is one character.
        const int units =
            (text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                ? 2
                : 1;
        char tmp[8];
        const int b = cmn_WcToMb(codePage, text + i, units, tmp, (int)sizeof tmp);
        if (b <= 0) break;
        if (outSize > 0) {
            if (used + b > outSize - 1) break;
            for (int j = 0; j < b; j++)
                out[used + j] = tmp[j];
            out[used + b] = 0;
        }
        used += b;
        i += (size_t)units;
    }
    return used;
}
