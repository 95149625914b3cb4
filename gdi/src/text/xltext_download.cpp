// Fonts downloaded for text: the cache decision for a run's font, its
// header and the glyphs the printer has not seen yet.
#include "gdi/xlfont_char.h"
#include "gdi/xlfont_header.h"

#include <algorithm>
#include <cstring>

namespace {

const BYTE* nameBytes(const FontGS* gs) {
    return reinterpret_cast<const BYTE*>(gs->fontName);
}
ULONG nameLength(const FontGS* gs) {
    return (ULONG)strnlen(gs->fontName, XLTEXT_NAME_MAX);
}

// The id a glyph of the run is cached under: the TrueType glyph id of an
// outline font, the engine's whole handle of a bitmap font.
ULONG glyphKey(FontKind kind, const GLYPHPOS& gp, WORD code) {
    return kind == XL_FONTKIND_TRUETYPE ? code : gp.hg;
}

// Glyphs of the run a font's table does not hold yet, each counted once.
ULONG newGlyphs(const XLFONTNODE* node, FontKind kind, ULONG count, const GLYPHPOS* glyphs,
                const WORD* codes, bool* failed) {
    XlPoolArray<ULONG> keys(count);
    if (!keys.p) {
        *failed = true;
        return 0;
    }
    for (ULONG i = 0; i < count; ++i)
        keys.p[i] = glyphKey(kind, glyphs[i], codes[i]);
    std::sort(keys.p, keys.p + count);
    const ULONG* end = std::unique(keys.p, keys.p + count);
    const ULONG* table = node->ownTableFlag ? node->ownTable : node->fixedTable;
    ULONG fresh = 0;
    for (const ULONG* k = keys.p; k != end; ++k)
        if (std::find(table, table + node->count, *k) == table + node->count) ++fresh;
    return fresh;
}

} // namespace

int xltext_SendFontHeader(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, FontKind kind,
                          const FontGS* gs, TTTableInfo* info) {
    (void)font;
    (void)str;
    if (!pdev || !gs || (kind != XL_FONTKIND_TRUETYPE && kind != XL_FONTKIND_BITMAP) ||
        (kind == XL_FONTKIND_TRUETYPE && !info))
        return -1;
    if (xlfont_CheckOverflow(pdev, gs->fontName, count)) {
        if (xlfont_DeleteFont(pdev, gs->fontName)) return -1;
        xlfont_InitXLCGS(&pdev->xl);
    }
    const BOOL own = count >= XLFONT_FIXED_GLYPHS;
    ULONG declared = XLFONT_FIXED_GLYPHS;
    if (own) {
        if (kind == XL_FONTKIND_TRUETYPE) {
            if (xltext_GetNumGlyphs(pdev, info)) return -1;
            declared = info->numGlyphs;
        } else {
            declared = count;
        }
    }
    BOOL downloaded = FALSE;
    if (xlfont_CheckAndAddFont(pdev, kind, own, declared, gs->fontName, &downloaded)) return -1;
    if (downloaded) return 0;
    return kind == XL_FONTKIND_TRUETYPE ? xltext_SendFontHeader_TT(pdev, (WORD)declared, gs, info)
                                        : xltext_SendFontHeader_BM(pdev, (WORD)declared, gs);
}

int xltext_SendChar(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, GLYPHPOS* glyphs,
                    FontKind kind, const FontGS* gs, TTTableInfo* info, WORD* codes,
                    const WCHAR* text) {
    (void)text;
    if (!pdev || !font || !gs || !glyphs || !codes ||
        (kind != XL_FONTKIND_TRUETYPE && kind != XL_FONTKIND_BITMAP) ||
        (kind == XL_FONTKIND_TRUETYPE && !info))
        return -1;
    XLFONTNODE* node = xlfont_FindFont(pdev, gs->fontName);
    if (!node) return -1;
    // A font with a table of its own that cannot take the run's new glyphs
    // goes out of the printer and comes back with codes from 0.
    if (node->ownTableFlag) {
        bool failed = false;
        const ULONG fresh = newGlyphs(node, kind, count, glyphs, codes, &failed);
        if (failed) return -1;
        if ((ULONGLONG)node->count + fresh > node->capacity) {
            if (xlfont_DeleteFont(pdev, gs->fontName)) return -1;
            xlfont_InitXLCGS(&pdev->xl);
            if (xltext_SendFontHeader(pdev, font, str, count, kind, gs, info)) return -1;
            node = xlfont_FindFont(pdev, gs->fontName);
            if (!node) return -1;
        }
    }

    BOOL begun = FALSE;
    for (ULONG i = 0; i < count; ++i) {
        WORD code = 0;
        BOOL sent = FALSE;
        const ULONG key = glyphKey(kind, glyphs[i], codes[i]);
        if (xlfont_NodeGlyphID(node, key, &code, &sent)) return -1;
        if (!sent) {
            if (!begun && xl_BeginChar(&pdev->xl, nameLength(gs), nameBytes(gs))) return -1;
            begun = TRUE;
            const int rc = kind == XL_FONTKIND_TRUETYPE
                               ? xltext_SendChar_TT(pdev, (WORD)key, code, gs, info)
                               : xltext_SendChar_BM(pdev, font, glyphs[i].hg, glyphs[i].pgdf,
                                                    glyphs[i].ptl.x, glyphs[i].ptl.y, code, gs);
            if (rc) {
                // The printer never got the glyph: its code is free again.
                --node->count;
                return -1;
            }
        }
        codes[i] = code;
    }
    return begun && xl_EndChar(&pdev->xl) ? -1 : 0;
}
