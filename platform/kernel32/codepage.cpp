// Code-page conversion over iconv, with the counting rules of the Windows
// calls: a source length of -1 includes the terminator, a destination size of
// 0 asks for the size, a destination that is too small fails with
// ERROR_INSUFFICIENT_BUFFER.
#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <atomic>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

namespace {

std::atomic<UINT> g_ansiCodePage{1252};

UINT resolve(UINT cp) {
    if (cp == CP_ACP || cp == CP_OEMCP) return g_ansiCodePage.load();
    return cp;
}

std::string iconvName(UINT cp) {
    if (cp == CP_UTF8) return "UTF-8";
    if (cp == 20127) return "ASCII";
    if (cp == 28591) return "ISO-8859-1";
    return "CP" + std::to_string(cp);
}

// One cached descriptor per thread, code page and direction; closed when
// the thread ends.
struct DescriptorCache {
    std::map<std::pair<UINT, bool>, iconv_t> open;
    ~DescriptorCache() {
        for (auto& [key, cd] : open)
            iconv_close(cd);
    }
};

iconv_t descriptor(UINT cp, bool toWide) {
    thread_local DescriptorCache cache;
    auto key = std::make_pair(cp, toWide);
    auto it = cache.open.find(key);
    if (it != cache.open.end()) {
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }
    std::string name = iconvName(cp);
    iconv_t cd =
        toWide ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
    if (cd != (iconv_t)-1) cache.open[key] = cd;
    return cd;
}

bool isDbcsPage(UINT cp) {
    return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361;
}

bool leadByte(UINT cp, BYTE b) {
    switch (cp) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    case 1361: // Johab: Hangul, then symbols and Hanja
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return false;
    }
}

// Windows maps a byte with no assigned character to a fixed replacement
// instead of failing: 1252's five holes become the C1 control of that value.
WCHAR replacementFor(UINT cp, BYTE b) {
    if (cp == 1252) return (WCHAR)b;
    if (cp == CP_UTF8) return u'\xFFFD';
    return isDbcsPage(cp) ? u'\x30FB' : u'?';
}

bool toWide(UINT cp, const BYTE* src, size_t n, std::u16string& out, bool strict) {
    iconv_t cd = descriptor(cp, true);
    if (cd == (iconv_t)-1) return false;
    out.clear();
    out.reserve(n);
    char16_t buf[256];
    char* in = (char*)src;
    size_t inLeft = n;
    // Some converters (1255, for one) hold a character back until they know
    // no combining mark follows; flushing hands it out.
    auto flush = [&] {
        char* o = (char*)buf;
        size_t outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, &o, &outLeft);
        out.append(buf, (sizeof buf - outLeft) / 2);
    };
    // Whole runs go through iconv at once, so characters of any length
    // (UTF-8 included) convert; a bad byte costs one replacement and no more.
    while (inLeft > 0) {
        char* o = (char*)buf;
        size_t outLeft = sizeof buf;
        size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buf, (sizeof buf - outLeft) / 2);
        if (rc != (size_t)-1 || errno == E2BIG) continue;
        // EILSEQ or a truncated sequence at the end: replace one byte. A lead
        // byte before a NUL is such a byte, so the NUL stays a terminator.
        flush();
        if (strict) return false;
        out.push_back(replacementFor(cp, (BYTE)*in));
        in++;
        inLeft--;
    }
    flush();
    return true;
}

bool fromWide(UINT cp, const WCHAR* src, size_t n, std::string& out, const char* defChar,
              BOOL* usedDefault) {
    iconv_t cd = descriptor(cp, false);
    if (cd == (iconv_t)-1) return false;
    out.clear();
    size_t i = 0;
    while (i < n) {
        size_t len = (src[i] >= 0xD800 && src[i] < 0xDC00 && i + 1 < n) ? 2 : 1;
        char buf[8];
        char* in = (char*)(src + i);
        size_t inLeft = len * 2;
        char* o = buf;
        size_t outLeft = sizeof buf;
        size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        if (rc == (size_t)-1 || inLeft != 0 || rc > 0) {
            // iconv reports a non-reversible conversion as a positive count.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.append(defChar && *defChar ? defChar : "?");
            if (usedDefault) *usedDefault = TRUE;
        } else {
            out.append(buf, sizeof buf - outLeft);
        }
        i += len;
    }
    return true;
}

// Code pages whose bytes below 0x80 are ASCII, each byte one character,
// and whose converters hold nothing back for such bytes.
bool asciiCompatible(UINT cp) {
    return cp == CP_UTF8 || cp == 1252 || cp == 20127 || cp == 28591;
}

template <typename Unit> bool allAscii(const Unit* s, size_t n) {
    // Eight bytes at a time: no unit at or above 0x80 has a bit of the mask clear.
    constexpr uint64_t kHigh = sizeof(Unit) == 1 ? 0x8080808080808080u : 0xFF80FF80FF80FF80u;
    constexpr size_t kStep = 8 / sizeof(Unit);
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & kHigh) return false;
    }
    for (; i < n; ++i)
        if ((unsigned)s[i] >= 0x80) return false;
    return true;
}

// Well-formed UTF-8 decoded here rather than through iconv: the shortest
// form of each scalar value, no surrogates, nothing above U+10FFFF. The
// number of UTF-16 units, the first `room` of them written to `out` (none
// when it is null); -1 for anything else, which goes the converter's way,
// with its replacements.
ptrdiff_t wellFormedUtf8(const BYTE* s, size_t n, WCHAR* out, size_t room) {
    size_t i = 0, units = 0;
    auto put = [&](unsigned v) {
        if (out && units < room) out[units] = (WCHAR)v;
        ++units;
    };
    while (i < n) {
        const BYTE b = s[i];
        if (b < 0x80) {
            put(b);
            ++i;
            continue;
        }
        auto cont = [&](size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        if (b >= 0xC2 && b <= 0xDF) {
            if (!cont(1)) return -1;
            put(((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!cont(1) || !cont(2)) return -1;
            const BYTE b1 = s[i + 1];
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0)) return -1;
            put(((b & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu));
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3)) return -1;
            const BYTE b1 = s[i + 1];
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) return -1;
            const uint32_t c = ((uint32_t)(b & 0x07) << 18) | ((uint32_t)(b1 & 0x3F) << 12) |
                               ((uint32_t)(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += 4;
        } else {
            return -1;
        }
    }
    return (ptrdiff_t)units;
}

// Hands a converted text out by the counting rules; `put` writes `count`
// units of it to the destination.
template <typename Put> int handOut(size_t size, void* dst, int dstUnits, Put&& put) {
    if (dstUnits == 0) return (int)size;
    if (!dst) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size > (size_t)dstUnits) {
        // Windows fills what fits before failing; callers must not rely on it.
        put((size_t)dstUnits);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    put(size);
    return (int)size;
}

} // namespace

QOVA_API void Standin_SetAnsiCodePage(UINT codePage) {
    g_ansiCodePage.store(codePage ? codePage : 1252);
}

QOVA_API UINT GetACP(void) {
    return g_ansiCodePage.load();
}

QOVA_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) {
    return leadByte(resolve(codePage), b);
}
QOVA_API BOOL IsDBCSLeadByte(BYTE b) {
    return leadByte(g_ansiCodePage.load(), b);
}

QOVA_API int lstrlenW(LPCWSTR s) {
    if (!s) return 0;
    int n = 0;
    while (s[n])
        n++;
    return n;
}

QOVA_API int lstrlenA(LPCSTR s) {
    return s ? (int)std::strlen(s) : 0;
}

namespace {
// Letters of the basic Latin and Latin-1 ranges without their case, the
// comparison's first level.
WCHAR caseless(WCHAR c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return (WCHAR)(c + 32);
    return c;
}
int sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}
} // namespace

// The user locale's order as far as the system needs it: letters without
// their case first, then a small letter before its capital, then the code
// units; only identical texts compare equal. A null text sorts first.
QOVA_API int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return a == b ? 0 : a ? 1 : -1;
    size_t i = 0;
    for (; a[i] && b[i]; ++i)
        if (caseless(a[i]) != caseless(b[i]))
            return sign((int)caseless(a[i]) - (int)caseless(b[i]));
    if (a[i] || b[i]) return a[i] ? 1 : -1;
    for (i = 0; a[i]; ++i)
        if (a[i] != b[i]) return caseless(a[i]) != a[i] ? 1 : -1; // the capital sorts after
    return 0;
}

QOVA_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                                 int dstChars) {
    if (!src || dstChars < 0 || srcBytes < -1 || srcBytes == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = srcBytes == -1 ? std::strlen(src) + 1 : (size_t)srcBytes;
    const UINT cp = resolve(codePage);
    if (asciiCompatible(cp) && allAscii(src, n))
        return handOut(n, dst, dstChars, [&](size_t count) {
            for (size_t i = 0; i < count; ++i)
                dst[i] = (WCHAR)(unsigned char)src[i];
        });
    if (cp == CP_UTF8) {
        // Counted first, so a destination too small is filled as far as it goes.
        const ptrdiff_t units = wellFormedUtf8((const BYTE*)src, n, nullptr, 0);
        if (units >= 0)
            return handOut((size_t)units, dst, dstChars,
                           [&](size_t count) { wellFormedUtf8((const BYTE*)src, n, dst, count); });
    }
    std::u16string wide;
    if (!toWide(cp, (const BYTE*)src, n, wide, (flags & MB_ERR_INVALID_CHARS) != 0)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return handOut(wide.size(), dst, dstChars,
                   [&](size_t count) { std::memcpy(dst, wide.data(), count * 2); });
}

QOVA_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                                 int dstBytes, LPCSTR defaultChar, LPBOOL usedDefault) {
    (void)flags;
    if (usedDefault) *usedDefault = FALSE;
    if (!src || dstBytes < 0 || srcChars < -1 || srcChars == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = srcChars == -1 ? (size_t)lstrlenW(src) + 1 : (size_t)srcChars;
    const UINT cp = resolve(codePage);
    if (asciiCompatible(cp) && allAscii(src, n))
        return handOut(n, dst, dstBytes, [&](size_t count) {
            for (size_t i = 0; i < count; ++i)
                dst[i] = (char)src[i];
        });
    std::string mb;
    if (!fromWide(cp, src, n, mb, defaultChar, usedDefault)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return handOut(mb.size(), dst, dstBytes,
                   [&](size_t count) { std::memcpy(dst, mb.data(), count); });
}
