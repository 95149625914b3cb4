// The renderer's reader of the system TrueType face-list file. Any process
// that loads the user interface rewrites the file, so it is outside input:
// a list is taken only when the file is laid out exactly as it should be.
#include "gdi/devfont.h"
#include "gdi/xl_encoder.h"

#include "common/cmn_bytes.h"
#include "common/cmn_platform.h"
#include "common/ttsb_facelist.h"

#include "win/win32k.h"

#include <cstring>

namespace {

constexpr WCHAR kSystemDir[] = u"system32";
constexpr size_t kSystemDirUnits = sizeof kSystemDir / sizeof(WCHAR) - 1;
constexpr size_t kLeafUnits = sizeof TTSB_FACELIST_LEAF / sizeof(WCHAR) - 1;

WCHAR foldAscii(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? (WCHAR)(c - u'A' + u'a') : c;
}

// The first n units of a and b equal without regard to ASCII case; a
// terminator in either ends the comparison as a difference.
bool sameNoCase(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!a[i] || foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

// The name area as the writer lays it out: N even, at least one unit, and
// the last name followed by the empty one.
bool wellFormed(const BYTE* area, ULONGLONG n) {
    if (n < 2 || n % 2) return false;
    const auto unit = [&](ULONGLONG i) { return cmn_GetLE16(area + 2 * i); };
    const ULONGLONG units = n / 2;
    if (unit(units - 1) != 0) return false;
    return units == 1 || unit(units - 2) == 0;
}

} // namespace

WCHAR* GetSysTTFListFileName(HDEV hdev) {
    if (!hdev) return nullptr;
    const WCHAR* data = EngGetPrinterDataFileName(hdev);
    if (!data) return nullptr;
    size_t len = 0;
    while (data[len])
        ++len;
    // From the terminator back to the second character.
    size_t at = 0;
    for (size_t i = len; i >= 1; --i)
        if (sameNoCase(data + i, kSystemDir, kSystemDirUnits)) {
            at = i;
            break;
        }
    if (!at) return nullptr;
    const size_t keep = at + kSystemDirUnits;
    auto* path = (WCHAR*)EngAllocMem(FL_ZERO_MEMORY,
                                     (ULONG)((keep + kLeafUnits + 1) * sizeof(WCHAR)), XL_POOL_TAG);
    if (!path) return nullptr;
    std::memcpy(path, data, keep * sizeof(WCHAR));
    std::memcpy(path + keep, TTSB_FACELIST_LEAF, sizeof TTSB_FACELIST_LEAF);
    return path;
}

WCHAR* GetSystemTrueTypeFontList(HDEV hdev) {
    if (!hdev) return nullptr;
    WCHAR* path = GetSysTTFListFileName(hdev);
    if (!path) return nullptr;
    HANDLE view = nullptr;
    void* base = nullptr;
    DWORD size = 0;
    WCHAR* list = nullptr;
    if (MAPFILE(path, &view, &base, &size)) {
        const auto* bytes = (const BYTE*)base;
        if (size >= 4) {
            const ULONGLONG n =
                bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (ULONGLONG)bytes[3] << 24;
            if (n + 4 == size && wellFormed(bytes + 4, n)) {
                list = (WCHAR*)EngAllocMem(0, (ULONG)n, XL_POOL_TAG);
                if (list) std::memcpy(list, bytes + 4, (size_t)n);
            }
        }
        UNMAPFILE(view, base);
    }
    EngFreeMem(path);
    return list;
}
