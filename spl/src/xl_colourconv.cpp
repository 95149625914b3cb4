// Converting one colour array of the current object: black-only, flat gray,
// host gray, per-object adjustment, gray images and the output tables.
#include "spl/xl_colour.h"
#include "spl/xl_icc.h"
#include "spl/xlcom.h"

#include <cstring>

namespace {

// Devmode word read into the cached settings as the gray method, which is handed to
// XLCC_ColorToGray and ColorToBlanceGray.
constexpr DWORD DM_GRAY_METHOD = 1156;

// Render mode in which DDMID_NO_AUTO_GRAY can switch off the flat-gray and gray-image checks; in
// any other mode those checks always run.
constexpr WORD RENDER_AUTO = 0;

// Swaps the first and third byte of each 3-byte pixel in place, turning BGR into RGB; n counts
// pixels, so data must hold n * 3 bytes.
void swapToRgb(BYTE* data, DWORD n) {
    for (DWORD i = 0; i < n; ++i) {
        BYTE* p = data + (size_t)i * 3;
        BYTE b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
}

// Reads every conversion field once and caches it in ctx->cc.settings; later calls return the
// cache unchanged until XLCC_SettingsChanged clears read, so a devmode write the conversion
// depends on must be followed by that call.
const XlConvSettings& settings(XlComContext* ctx) {
    XlConvSettings& s = ctx->cc.settings;
    if (s.read) return s;
    s.renderMode = XlCom_GetWORD(ctx, DDMID_RENDER_MODE);
    s.grayMethod = XlCom_GetDevmodeWord(ctx, DM_GRAY_METHOD);
    s.grayNoMatching = XlCom_GetWORD(ctx, DDMID_GRAY_NO_MATCHING);
    s.iccMatching = XlCom_GetWORD(ctx, DDMID_ICC_MATCHING);
    s.noAutoGray = DDMS_GetBool(ctx, DDMID_NO_AUTO_GRAY);
    s.textBlack = XlCom_GetBOOL(ctx, DDMID_TEXT_BLACK);
    s.graphicsBlack = XlCom_GetBOOL(ctx, DDMID_GRAPHICS_BLACK);
    s.textFlatGray = XlCom_GetBOOL(ctx, DDMID_TEXT_FLAT_GRAY);
    s.graphicsFlatGray = XlCom_GetBOOL(ctx, DDMID_GRAPHICS_FLAT_GRAY);
    s.adjustObjects = XlCom_GetBOOL(ctx, DDMID_ADJUST_OBJECTS);
    s.outputTables = DDMS_GetBool(ctx, EXTRA_DLUT_RGB);
    s.read = TRUE;
    return s;
}

} // namespace

void XLCC_SettingsChanged(XlComContext* ctx) {
    ctx->cc.settings.read = FALSE;
}

// Index into lcc, lccGray and XLCC_ADJUST_BIT; every type other than text or image, including
// unknown ones, counts as graphic.
int XLCC_ObjectIndex(BYTE objectType) {
    switch (objectType) {
    case XL_OBJ_TEXT:
        return XLCC_TEXT;
    case XL_OBJ_IMAGE:
        return XLCC_IMAGE;
    default:
        return XLCC_GRAPHIC;
    }
}

// TRUE only when each pixel has three equal bytes; it stops at the first pixel that differs, and n
// of zero gives TRUE.
BOOL FullGrayJudgment(const BYTE* data, DWORD n) {
    for (DWORD i = 0; i < n; ++i) {
        const BYTE* p = data + (size_t)i * 3;
        if (p[0] != p[1] || p[1] != p[2]) return FALSE;
    }
    return TRUE;
}

BOOL CheckGrayFormat(const BYTE* data, DWORD n) {
    return FullGrayJudgment(data, n);
}

// Keeps the first byte of each pixel, one byte per pixel in dst; this is only lossless once
// CheckGrayFormat has shown all three bytes are equal.
void MakeGrayFormat(const BYTE* data, BYTE* dst, DWORD n) {
    for (DWORD i = 0; i < n; ++i)
        dst[i] = data[(size_t)i * 3];
}

// Converts width x height BGR pixels in place. *bytes first gets n * 3 and is lowered to n when
// the result is gray, e.g. 10 x 2 pixels give 60, or 20 if gray. It returns 0 only when the gray
// buffer cannot be allocated, after turning the data to RGB.
int XLCC_ColorConv(XlComContext* ctx, BYTE* data, WORD width, WORD height, DWORD* bytes) {
    const DWORD n = (DWORD)width * height;
    if (bytes) *bytes = n * 3;
    // Null data or an empty area succeeds with *bytes already set and the pixels untouched.
    if (!data || n == 0) return 1;
    XlColourState& cc = ctx->cc;
    const BYTE t = ctx->objectType;
    const int index = XLCC_ObjectIndex(t);
    const bool text = t == XL_OBJ_TEXT;
    const bool graphics = t == XL_OBJ_GRAPHICS;
    const bool image = t == XL_OBJ_IMAGE;
    const XlConvSettings& set = settings(ctx);
    const WORD mode = set.renderMode;
    const WORD method = set.grayMethod;
    // The gray checks of automatic colour can be switched off.
    const bool grayChecks = mode != RENDER_AUTO || !set.noAutoGray;

    // gray is non-null exactly when a gray result exists; the adjustment, image and output steps
    // below branch on it.
    BYTE* gray = nullptr;
    auto grayBuffer = [&]() -> BYTE* {
        gray = (BYTE*)HeapAlloc(ctx->heap, 0, n);
        return gray;
    };
    // Without a work buffer the colour goes on as it stands; turning it
    // round needs no memory, so it never leaves in the renderer's order.
    auto giveUp = [&]() {
        swapToRgb(data, n);
        return 0;
    };

    // Cleared only for images in gray mode when gray no-matching is 1, which skips both matching
    // and per-object adjustment.
    bool adjust = true;
    if (mode == XLCC_RENDER_GRAY && ((text && set.textBlack) || (graphics && set.graphicsBlack))) {
        if (!grayBuffer()) return giveUp();
        cil_ColorToBlack(data, data, width, height, 3);
        cil_ColorToFlatGray(data, gray, width, height);
    } else if (((text && set.textFlatGray) || (graphics && set.graphicsFlatGray)) && grayChecks &&
               FullGrayJudgment(data, n)) {
        if (!grayBuffer()) return giveUp();
        cil_ColorToFlatGray(data, gray, width, height);
    } else if (mode != XLCC_RENDER_GRAY || image) {
        if (mode == XLCC_RENDER_GRAY && set.grayNoMatching == 1) {
            adjust = false;
        } else if (set.iccMatching != 0 && cc.cst[XLCC_CST_COLOUR]) {
            cil_CST_Conv_sBGR(cc.cst[XLCC_CST_COLOUR], data, data, n);
        }
    } else {
        // Text and graphics in gray mode without the black or flat-gray options go through the
        // gray method.
        if (!grayBuffer()) return giveUp();
        XLCC_ColorToGray(method, text, data, gray, width, height);
    }

    // The adjustment matches the form of the result: lccGray for a gray buffer, lcc for colour.
    if (adjust && (set.adjustObjects & XLCC_ADJUST_BIT[index])) {
        if (gray)
            cil_LCC_Conv_sGray(cc.lccGray[index], gray, gray, n);
        else if (cc.lcc[index])
            cil_LCC_Conv_sBGR(cc.lcc[index], data, data, n);
    }

    if (image && !gray) {
        if (mode == XLCC_RENDER_GRAY) {
            if (!grayBuffer()) return giveUp();
            ColorToBlanceGray(method, data, gray, width, height);
        } else if (cc.grayImage && grayChecks && CheckGrayFormat(data, n)) {
            if (!grayBuffer()) return giveUp();
            MakeGrayFormat(data, gray, n);
        }
    }

    if (!gray) {
        swapToRgb(data, n);
        if (set.outputTables) RGBtoRGBHost(ctx, data, index, n);
        return 1;
    }
    // The gray bytes overwrite the start of data; the rest of the buffer is left as it was and
    // only the first n bytes count.
    std::memcpy(data, gray, n);
    HeapFree(ctx->heap, 0, gray);
    if (bytes) *bytes = n;
    return 1;
}

// Matches image rows in place with the image block. It returns 1 without touching anything when
// matching is off, when gray mode uses no matching, when there is no image block, or when the area
// is empty; it returns 0 for null pixels or a size that rows cannot divide.
int ColorConvImage_CST(XlComContext* ctx, WORD width, WORD height, BYTE* pixels, DWORD bytes) {
    const XlConvSettings& set = settings(ctx);
    if ((set.grayNoMatching == 1 && set.renderMode == XLCC_RENDER_GRAY) || set.iccMatching == 0 ||
        !ctx->cc.cst[XLCC_CST_IMAGE] || width == 0 || height == 0)
        return 1;
    // Rows may be padded; each holds width pixels at its start.
    const DWORD stride = bytes / height;
    // E.g. height 4 and bytes 1000 give stride 250; width 80 needs 240, so each row converts 80
    // pixels and skips 10 padding bytes.
    if (!pixels || (ULONGLONG)stride * height != bytes || stride < (ULONGLONG)width * 3) return 0;
    for (WORD row = 0; row < height; ++row) {
        BYTE* p = pixels + (size_t)stride * row;
        cil_CST_Conv_sBGR(ctx->cc.cst[XLCC_CST_IMAGE], p, p, width);
    }
    return 1;
}
