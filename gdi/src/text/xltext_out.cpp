// DrvTextOut: the clip, the opaque rectangle, the runs of the string and
// the underline and strike-out rectangles; and the drawing of one run with
// the font kind it is printed in.
#include "gdi/brush.h"
#include "gdi/escape.h"
#include "gdi/ddi.h"
#include "gdi/imagelink.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_path.h"
#include "gdi/xl_tags.h"
#include "gdi/xlfont_tt.h"
#include "gdi/xltext.h"

namespace {

// The object below a filled rectangle: solid fill, no outline, non-zero
// winding.
BOOL rectState(PXLPDEV pdev, POINTL* origin, BRUSHOBJ* brush, MIX mix) {
    PXLENC xl = &pdev->xl;
    return SetObjectColor(pdev, XL_OBJ_BRUSH, origin, brush, MixToRop4(mix)) &&
           xl_setcolorspace_simple(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB) == 0 &&
           xl_setpensource_null(xl) == 0 && XlSetFillMode(pdev, FP_WINDINGMODE);
}

BOOL rect(PXLPDEV pdev, const RECTL& r) {
    RECTL n;
    VRM_WinRect2DevRectLONG(&n, r.left, r.top, r.right, r.bottom, 0);
    return xl_rectangle(&pdev->xl, n.left, n.top, n.right, n.bottom) == 0;
}

} // namespace

int xltext_SelectFont(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, FontKind* kind, WORD* devFont,
                      BOOL* glyphIndex) {
    // Every output is reset before any return, so an early exit leaves TrueType, no device font
    // and no glyph index; -1 means null arguments or a failed substitution.
    if (!pdev || !font || !kind || !devFont || !glyphIndex) return -1;
    *kind = XL_FONTKIND_TRUETYPE;
    *devFont = XL_NO_DEVFONT;
    *glyphIndex = FALSE;
    // A string flagged SO_GLYPHINDEX_TEXTOUT skips the device-font and substitution checks and
    // goes straight to the TrueType-or-bitmap choice.
    if (str && (str->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
        *glyphIndex = TRUE;
    } else if (font->flFontType & FO_TYPE_DEVICE) {
        // iFace counts registered device fonts from 1, so iFace 3 with five registered selects
        // device font 2; an out-of-range iFace keeps the TrueType defaults and skips the bitmap
        // choice.
        if (font->iFace >= 1 && font->iFace <= pdev->regDevFontCount) {
            *kind = XL_FONTKIND_DEVICE;
            *devFont = (WORD)(font->iFace - 1);
        }
        return 0;
    } else if (DDMS_GetShort(pdev, DDMID_TT_OPTION) == DMTT_SUBDEV) {
        WORD index = XL_NO_DEVFONT;
        if (xltext_SubstituteIFace(pdev, font, &index) != 0) return -1;
        // A miss falls through: the kind is TrueType only when the TrueType-as-bitmap setting is
        // not 1 and the font is FO_TYPE_TRUETYPE, else bitmap.
        if (index != XL_NO_DEVFONT) {
            *kind = XL_FONTKIND_DEVICE;
            *devFont = index;
            return 0;
        }
    }
    *kind = DDMS_GetUlong(pdev, DDMID_TT_AS_BITMAP) != 1 && (font->flFontType & FO_TYPE_TRUETYPE)
                ? XL_FONTKIND_TRUETYPE
                : XL_FONTKIND_BITMAP;
    return 0;
}

// The steps run in order: text colour, codes from the text, font kind, coverage check, font state,
// then the download of header and glyphs for non-device kinds, and finally the Show.
BOOL xltext_DrawGlyphs(PXLPDEV pdev, BRUSHOBJ* fore, ULONG count, GLYPHPOS* glyphs, FONTOBJ* font,
                       STROBJ* str, const WCHAR* text, MIX mix) {
    // An empty run succeeds before the pointers are checked.
    if (count == 0) return TRUE;
    if (!pdev || !text || !glyphs || !font) return FALSE;
    if (!xltext_SetStringColor(pdev, fore, XL_TARGET_BRUSH, mix)) return FALSE;
    XlSmallArray<WORD, 256> codes(count);
    // Nonzero from CreateXLText, like a failed allocation, ends the run.
    if (!codes.p || xltext_CreateXLText(pdev, count, text, codes.p)) return FALSE;

    FontKind kind = XL_FONTKIND_TRUETYPE;
    WORD devFont = XL_NO_DEVFONT;
    BOOL glyphIndex = FALSE;
    if (xltext_SelectFont(pdev, font, str, &kind, &devFont, &glyphIndex)) return FALSE;
    // A printer font standing in for a TrueType face must hold every code.
    if (kind == XL_FONTKIND_DEVICE && !(font->flFontType & FO_TYPE_DEVICE) &&
        xltext_ChangeUnicode(pdev, count, &kind, codes.p, devFont))
        return FALSE;

    FontGS gs{};
    TTTableInfo info{};
    BOOL symbol = FALSE;
    // CreateFontGS gets the kind by pointer, so the branch below tests the kind it leaves.
    if (xltext_CreateFontGS(pdev, font, str, &kind, devFont, &gs, &info, &symbol, count, codes.p))
        return FALSE;
    if (kind != XL_FONTKIND_DEVICE) {
        // Downloaded fonts are addressed by the low 16 bits of each glyph handle; device fonts
        // keep the character codes.
        for (ULONG i = 0; i < count; ++i)
            codes.p[i] = (WORD)(glyphs[i].hg & 0xFFFF);
        if (kind == XL_FONTKIND_TRUETYPE) {
            // Skipped for strings flagged SO_GLYPHINDEX_TEXTOUT.
            if (symbol && !glyphIndex &&
                xltext_ConvertSymbolGlyph(pdev, font, &info, count, text, codes.p))
                return FALSE;
            // CreateFontGS wrote the face's writing mode.
            if (gs.writingMode && xltext_ConvertVerticalText_mort(pdev, &info, count, codes.p))
                return FALSE;
        }
        if (xltext_SendFontHeader(pdev, font, str, count, kind, &gs, &info) ||
            xltext_SendChar(pdev, font, str, count, glyphs, kind, &gs, &info, codes.p, text))
            return FALSE;
    }
    return xltext_Show(pdev, font, str, count, glyphs, codes.p, &gs, text) == 0;
}

extern "C" BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                           RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin,
                           MIX mix) {
    // Only these argument failures set ERROR_INVALID_PARAMETER; later failures return FALSE
    // without setting an error.
    if (!so || !str || !font || !fore || !bValidatePDEV(so->dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* pdev = (PXLPDEV)so->dhpdev;
    if (xl_OutputFailed(&pdev->xl)) return FALSE;
    if (!pesc_FinishImage(pdev)) return FALSE;
    // Pending image output is finished and the clip sent before any drawing of this call.
    if (!SendMergeImage(pdev) || !bDoClipObj(pdev, clip, nullptr)) return FALSE;

    // The opaque box is filled with its own brush before the text, so the glyphs land on top of
    // it.
    if (opaque && (!rectState(pdev, origin, opaqueBrush, mix) || !rect(pdev, *opaque)))
        return FALSE;

    const WCHAR* text = str->pwszOrg;
    // With pgp present the whole string is one run; otherwise the engine hands out runs one at a
    // time.
    if (str->pgp) {
        if (!xltext_DrawGlyphs(pdev, fore, str->cGlyphs, str->pgp, font, str, text, mix))
            return FALSE;
    } else {
        STROBJ_vEnumStart(str);
        ULONG done = 0;
        BOOL more = TRUE;
        while (more) {
            ULONG n = 0;
            GLYPHPOS* run = nullptr;
            // The run returned is drawn even when bEnum reports that none follows.
            more = STROBJ_bEnum(str, &n, &run);
            // The text holds one unit per glyph of the string, no more.
            if (n > str->cGlyphs - done) return FALSE;
            if (!xltext_DrawGlyphs(pdev, fore, n, run, font, str, text ? text + done : nullptr,
                                   mix))
                return FALSE;
            done += n;
        }
    }

    if (extra) {
        if (!rectState(pdev, origin, fore, mix)) return FALSE;
        // The list of underline and strike-out boxes ends at a rectangle whose four sides are
        // zero; they use the text's brush.
        for (const RECTL* r = extra; r->left || r->top || r->right || r->bottom; ++r)
            if (!rect(pdev, *r)) return FALSE;
    }
    return TRUE;
}
