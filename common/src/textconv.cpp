/*
 * Converts text between multibyte code pages and UTF-16 through cmn_MbToWc and cmn_WcToMb. The
 * narrow-to-wide copies go through convertWhole. It converts the whole input into a 512-character
 * stack buffer, or into a new block when the text is longer. The caller then copies the prefix
 * that fits into its own buffer and passes the buffer to release. The copies differ mainly in what
 * they return: characters or bytes, with or without the terminator, and the full length or only
 * what was written.
 */
#include "common/textconv.h"

#include "common/cmn_platform.h"

#include <cstring>

size_t cmn_WcsLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    if (!s) return 0;
    while (n < max && s[n])
        n++;
    return n;
}

namespace {

// The whole text as UTF-16: in `stack` when it fits (header fields and
// names always do), else in a new block the caller frees. Null for an empty
// text or when the conversion or the allocation fails.
constexpr int kStackChars = 512;

// need < 512 keeps room for the terminator: got is at most need, so buf[got] stays inside the
// stack buffer, and a longer text gets need + 1 characters on the heap.
WCHAR* convertWhole(UINT codePage, const char* text, int bytes, int* count, WCHAR* stack) {
    *count = 0;
    if (bytes <= 0) return nullptr;
    int need = cmn_MbToWc(codePage, text, bytes, nullptr, 0);
    if (need <= 0) return nullptr;
    WCHAR* buf =
        need < kStackChars ? stack : (WCHAR*)cmn_AllocZero(((size_t)need + 1) * sizeof(WCHAR));
    if (!buf) return nullptr;
    int got = cmn_MbToWc(codePage, text, bytes, buf, need);
    if (got <= 0) {
        if (buf != stack) cmn_Free(buf);
        return nullptr;
    }
    buf[got] = 0;
    *count = got;
    return buf;
}

void release(WCHAR* buf, const WCHAR* stack) {
    if (buf != stack) cmn_Free(buf);
}

} // namespace

// Returns the full converted length even when out is too small, so count >= n means the copy was
// cut; without a buffer it only asks for that length.
int CopyStr2WideChar(UINT codePage, WCHAR* out, const char* text, int n) {
    if (!text) {
        if (out && n > 0) out[0] = 0;
        return 0;
    }
    int len = (int)std::strlen(text);
    if (!out || n <= 0) return len ? cmn_MbToWc(codePage, text, len, nullptr, 0) : 0;
    WCHAR stack[kStackChars];
    int count = 0;
    WCHAR* wide = convertWhole(codePage, text, len, &count, stack);
    int take = count < n - 1 ? count : n - 1;
    if (take > 0) std::memcpy(out, wide, (size_t)take * sizeof(WCHAR));
    out[take] = 0;
    release(wide, stack);
    return count;
}

// n <= 0 means room for the whole text. The result counts the terminator, so 0 comes only from
// null arguments or a failed conversion.
int CopyStr2Unicode(WCHAR* out, const char* text, int n) {
    if (!out || !text) return 0;
    int len = (int)std::strlen(text);
    if (n <= 0) n = len + 1;
    WCHAR stack[kStackChars];
    int count = 0;
    WCHAR* wide = convertWhole(0, text, len, &count, stack);
    if (len > 0 && !wide) {
        out[0] = 0;
        return 0;
    }
    int take = count < n - 1 ? count : n - 1;
    if (take > 0) std::memcpy(out, wide, (size_t)take * sizeof(WCHAR));
    out[take] = 0;
    out[n - 1] = 0;
    release(wide, stack);
    return take + 1;
}

// For n = 4 and two ASCII characters followed by one that converts to two bytes, used reaches 2,
// then 2 + 2 exceeds 3, so out gets 2 bytes and a terminator and 3 is returned.
int CopyUnicode2Str(char* out, const WCHAR* text, int n) {
    if (!out || n <= 0) return 0;
    if (!text) {
        out[0] = 0;
        return 1;
    }
    size_t len = cmn_WcsLen(text);
    int used = 0;
    // Character by character, so that a two-byte character that no longer
    // fits is left out whole.
    for (size_t i = 0; i < len;) {
        int units = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < len) ? 2 : 1;
        char tmp[8];
        int b = cmn_WcToMb(0, text + i, units, tmp, (int)sizeof tmp);
        if (b <= 0) break;
        if (used + b > n - 1) break;
        std::memcpy(out + used, tmp, (size_t)b);
        used += b;
        i += (size_t)units;
    }
    out[used] = 0;
    return used + 1;
}

// Zero-fills the rest of out and returns the characters copied, without the terminator.
int CopyStringW(WCHAR* out, const WCHAR* text, int n) {
    if (!out || n <= 0) return 0;
    size_t len = text ? cmn_WcsLen(text, (size_t)n - 1) : 0;
    if (len) std::memcpy(out, text, len * sizeof(WCHAR));
    for (size_t i = len; i < (size_t)n; i++)
        out[i] = 0;
    return (int)len;
}

// Sizes are in bytes and no terminator is written; an odd outBytes rounds down to whole
// characters.
int MyMultiByteToUnicode(WCHAR* out, int outBytes, const char* in, int inBytes) {
    if (!out || outBytes < 2 || !in || inBytes <= 0) return 0;
    WCHAR stack[kStackChars];
    int count = 0;
    WCHAR* wide = convertWhole(0, in, inBytes, &count, stack);
    if (!wide) return 0;
    int take = count < outBytes / 2 ? count : outBytes / 2;
    std::memcpy(out, wide, (size_t)take * sizeof(WCHAR));
    release(wide, stack);
    return take * 2;
}

int MyUnicodeToMultiByte(char* out, int outBytes, const WCHAR* in, int inBytes) {
    if (!out || outBytes <= 0 || !in || inBytes < 2) return 0;
    int chars = inBytes / 2;
    int need = cmn_WcToMb(0, in, chars, nullptr, 0);
    if (need <= 0) return 0;
    auto* tmp = (char*)cmn_AllocZero((size_t)need);
    if (!tmp) return 0;
    int got = cmn_WcToMb(0, in, chars, tmp, need);
    int take = got < outBytes ? got : outBytes;
    if (take > 0) std::memcpy(out, tmp, (size_t)take);
    cmn_Free(tmp);
    return take > 0 ? take : 0;
}

// The caller frees the result with cmn_Free; an empty text gives a zeroed one-character block and
// a count of 0.
WCHAR* allocAndCopyMB2WC(UINT codePage, const char* text, int* count) {
    if (count) *count = 0;
    if (!text) return nullptr;
    int len = (int)std::strlen(text);
    int n = len ? cmn_MbToWc(codePage, text, len, nullptr, 0) : 0;
    if (len && n <= 0) return nullptr;
    auto* out = (WCHAR*)cmn_AllocZero(((size_t)n + 1) * sizeof(WCHAR));
    if (!out) return nullptr;
    if (n && cmn_MbToWc(codePage, text, len, out, n) != n) {
        cmn_Free(out);
        return nullptr;
    }
    if (count) *count = n;
    return out;
}
