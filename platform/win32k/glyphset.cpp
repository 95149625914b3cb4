// Glyph sets of code pages: the Unicode characters that single bytes of a
// code page stand for, each with its byte as the glyph handle.
#include "win/kernel32.h"
#include "win/winddi_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr ULONG kPoolTag = 0x73796c47; // "Glys"

} // namespace

QOVA_API FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    if (nCodePage < 0 || nFirstChar < 0 || cChars <= 0 || nFirstChar > 256 - cChars) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UINT cp = (UINT)nCodePage; // 0 is CP_ACP, the system ANSI code page
    // A byte belongs to the set when it stands for one character that the
    // code page writes back as that byte: lead bytes, holes and characters
    // the code page shares between bytes stay out, so every handle prints
    // the character it is listed under.
    std::vector<std::pair<WCHAR, BYTE>> map;
    for (INT b = nFirstChar; b < nFirstChar + cChars; ++b) {
        char in = (char)b;
        WCHAR w;
        if (MultiByteToWideChar(cp, 0, &in, 1, &w, 1) != 1) continue;
        char back[4];
        BOOL usedDefault = FALSE;
        if (WideCharToMultiByte(cp, 0, &w, 1, back, sizeof back, nullptr, &usedDefault) != 1 ||
            usedDefault || (BYTE)back[0] != (BYTE)b)
            continue;
        map.emplace_back(w, (BYTE)b);
    }
    if (map.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::sort(map.begin(), map.end());
    ULONG runs = 0;
    for (size_t i = 0; i < map.size(); ++i)
        if (i == 0 || map[i].first != map[i - 1].first + 1) ++runs;
    size_t head = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
    size_t bytes = head + map.size() * sizeof(HGLYPH);
    auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, (ULONG)bytes, kPoolTag));
    if (!gs) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
    gs->cjThis = (ULONG)head;
    gs->flAccel = GS_8BIT_HANDLES;
    gs->cGlyphsSupported = (ULONG)map.size();
    gs->cRuns = runs;
    WCRUN* run = nullptr;
    for (size_t i = 0; i < map.size(); ++i) {
        if (i == 0 || map[i].first != map[i - 1].first + 1) {
            run = run ? run + 1 : gs->awcrun;
            run->wcLow = map[i].first;
            run->phg = handles + i;
        }
        ++run->cGlyphs;
        handles[i] = map[i].second;
    }
    return gs;
}
