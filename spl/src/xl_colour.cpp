// The colour stage's dispatch and its handlers: the held SetColorSpace, its
// palette, brushes and pens, raster patterns and images.
#include "spl/xl_colour.h"
#include "spl/xl_image.h"
#include "spl/xl_rop.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"
#include "spl/xlcom.h"

#include "common/cmn_bytes.h"

#include <cstring>
#include <utility>

namespace {

constexpr BYTE COLORSPACE_GRAY = 1;
constexpr BYTE COLORSPACE_RGB = 2;
constexpr BYTE MAPPING_DIRECT = 0;
constexpr BYTE DEPTH_8BIT = 2;
constexpr BYTE COMPRESS_NONE = 0;
constexpr BYTE COMPRESS_JPEG = 2;
constexpr BYTE TXMODE_TRANSPARENT = 1;

// The value of attribute `id` when it has exactly the type and length
// asked for; anything else counts as not present.
XLData* typedValue(XLData* list, BYTE id, BYTE tag, DWORD length) {
    XLData* v = list ? SearchAttributeData(list, id) : nullptr;
    return v && v->tag == tag && v->valueLength == length ? v : nullptr;
}
XLData* ubyteValue(XLData* list, BYTE id) {
    return typedValue(list, id, XLT_UBYTE, 1);
}
bool uint16Of(const XLData* v, WORD* out) {
    if (!v) return false;
    *out = cmn_GetLE16(v->value);
    return true;
}

// The value token of attribute `id` among the attributes from `first` up to
// (not including) the operator token `op`, of whatever type; null when the
// attribute is missing there.
XLData* valueBefore(XLData* first, XLData* op, BYTE id) {
    for (XLData* t = first; t != op; t = t->next)
        if (t != first && t->tag == XLT_ATTR_UBYTE && t->rawSize == 2 && t->raw()[1] == id)
            return IsDataType(t->prev) ? t->prev : nullptr;
    return nullptr;
}
bool isUbyte(const XLData* v) {
    return v && v->tag == XLT_UBYTE && v->valueLength == 1;
}

void removeToken(XlComContext* ctx, XLData*& list, XLData* t) {
    if (t == list) list = t->next == t ? nullptr : t->next;
    XLDataFree(ctx, t);
}

// Shortens an array or embedded-data token to its first `length` value
// bytes: the length field keeps its width and the token its block.
void shrinkToken(XLData* t, DWORD length) {
    BYTE* raw = t->raw();
    DWORD at, width;
    if (IsEmbedData(t)) {
        at = 1;
        width = (DWORD)_XLParseTable[t->tag].size;
    } else {
        at = 2;
        width = (DWORD)_XLParseTable[raw[1]].size;
    }
    for (DWORD i = 0; i < width; ++i)
        raw[at + i] = (BYTE)(length >> (8 * i));
    t->rawSize = at + width + length;
    t->valueLength = length;
}

// n gray bytes at the start of `data` back to n R, G, B pixels.
void grayToRgb(BYTE* data, DWORD n) {
    for (DWORD i = n; i-- > 0;)
        std::memset(data + (size_t)i * 3, data[i], 3);
}

void hold(XlComContext* ctx, XLOperator* op) {
    ctx->cc.held = XLListAddTailList(ctx->cc.held, op->list);
    op->list = nullptr;
}

// The ObjectType attribute is the renderer's note to this stage: read it and
// take it out, wherever and however often it stands.
void takeObjectType(XlComContext* ctx, XLOperator* op) {
    while (XLData* id = SearchAttribute(op->list, XLA_ObjectType)) {
        XLData* value = id != op->list && IsDataType(id->prev) ? id->prev : nullptr;
        if (value && value->tag == XLT_UBYTE && value->valueLength == 1)
            ctx->objectType = value->value[0];
        if (value) removeToken(ctx, op->list, value);
        removeToken(ctx, op->list, id);
    }
}

// Index 1 of a transparent two-entry palette must be white, index 0 never.
void keepTransparentWhite(BYTE* palette, DWORD bytes) {
    if (bytes == 2) {
        if (palette[0] == 255) palette[0] = 254;
        palette[1] = 255;
    } else {
        if (palette[0] == 255 && palette[1] == 255 && palette[2] == 255)
            std::memset(palette, 254, 3);
        std::memset(palette + 3, 255, 3);
    }
}

void convertPalette(XlComContext* ctx, XLOperator* op) {
    XlColourState& cc = ctx->cc;
    XLData* space = ubyteValue(op->list, XLA_ColorSpace);
    XLData* palette = SearchAttributeData(op->list, XLA_PaletteData);
    if (!space || !palette || palette->tag != XLT_UBYTE_ARRAY) return;
    if (space->value[0] == COLORSPACE_GRAY) {
        // A gray palette is already gray; it only has to become RGB when
        // images go out in colour.
        if (!cc.grayImage && SetGrayPalette(ctx, &op->list)) space->value[0] = COLORSPACE_RGB;
        return;
    }
    const DWORD length = palette->valueLength;
    if (length == 0 || length % 3 != 0 || length / 3 > 0xFFFF) return;
    DWORD bytes = 0;
    if (!XLCC_ColorConv(ctx, palette->value, (WORD)(length / 3), 1, &bytes)) return;
    if (ctx->objectType == XL_OBJ_GRAPHICS && length == 6 &&
        (cc.paintTxMode == TXMODE_TRANSPARENT || cc.sourceTxMode == TXMODE_TRANSPARENT))
        keepTransparentWhite(palette->value, bytes);
    if (bytes < length) {
        shrinkToken(palette, bytes);
        space->value[0] = COLORSPACE_GRAY;
    }
}

// A brush or pen: its RGB colour converted, then joined behind the held
// SetColorSpace for the graphics-state filter.
int convertSource(XlComContext* ctx, XLOperator* op, BYTE opTag) {
    XlColourState& cc = ctx->cc;
    bool gray = false;
    if (XLData* rgb = typedValue(op->list, XLA_RGBColor, XLT_UBYTE_ARRAY, 3)) {
        BYTE px[3];
        std::memcpy(px, rgb->value, 3);
        DWORD bytes = 0;
        bool done = XLCC_ColorConv(ctx, px, 1, 1, &bytes) != 0;
        XLData* space = ubyteValue(cc.held, XLA_ColorSpace);
        if (done && bytes == 1 && space) {
            // RGBColor [b g r] becomes GrayLevel g in the token's own block.
            BYTE* raw = rgb->raw();
            raw[0] = XLT_UBYTE;
            raw[1] = px[0];
            rgb->tag = XLT_UBYTE;
            rgb->rawSize = 2;
            rgb->valueLength = 1;
            rgb->value = raw + 1;
            rgb->next->raw()[1] = XLA_GrayLevel;
            space->value[0] = COLORSPACE_GRAY;
            gray = true;
        } else if (done && bytes == 1) {
            std::memset(rgb->value, px[0], 3);
        } else {
            std::memcpy(rgb->value, px, 3);
        }
    }
    cc.grayImage = gray ? 1 : 0;
    op->list = XLListAddTailList(cc.held, op->list);
    cc.held = nullptr;
    op->tag2 = opTag;
    op->tag = XLO_SetColorSpace;
    return 1;
}

// The compression of every ReadImage of the held image must be one the
// stage knows: none, or JPEG passed through.
bool imageCompressionKnown(XLData* held) {
    XLData* first = held;
    XLData* t = held;
    do {
        if (t->tag == XLO_ReadImage) {
            XLData* mode = valueBefore(first, t, XLA_CompressMode);
            if (mode && (!isUbyte(mode) ||
                         (mode->value[0] != COMPRESS_NONE && mode->value[0] != COMPRESS_JPEG)))
                return false;
        }
        if (IsOperator(t) || IsEmbedData(t)) first = t->next;
        t = t->next;
    } while (t != held);
    return true;
}

} // namespace

BOOL SetGrayPalette(XlComContext* ctx, XLData** list) {
    XLData* old = SearchAttributeData(*list, XLA_PaletteData);
    if (!old || old->tag != XLT_UBYTE_ARRAY || old->valueLength == 0) return FALSE;
    // Every entry g becomes (g, g, g); the length is written in full, in a
    // 32-bit field when it no longer fits 16 bits.
    const DWORD entries = old->valueLength;
    if (entries > (0x7FFFFFFFu - 6) / 3) return FALSE;
    const DWORD length = entries * 3;
    const bool wide = length > 0xFFFF;
    const DWORD size = (wide ? 6 : 4) + length;
    BYTE* raw = (BYTE*)HeapAlloc(ctx->heap, 0, size);
    if (!raw) return FALSE;
    size_t at = 0;
    raw[at++] = XLT_UBYTE_ARRAY;
    raw[at++] = wide ? XLT_UINT32 : XLT_UINT16;
    for (int i = 0; i < (wide ? 4 : 2); i++)
        raw[at++] = (BYTE)(length >> (8 * i));
    for (DWORD i = 0; i < entries; i++, at += 3)
        std::memset(&raw[at], old->value[i], 3);
    XLData* fresh = XLDataMake(ctx, raw, size);
    XlCom_HeapFree(ctx, raw);
    if (!fresh) return FALSE;
    XLListAddTail(old, fresh); // links it in just before the old value
    if (*list == old) *list = fresh;
    XLDataFree(ctx, old);
    return TRUE;
}

int XLCC_SetColorSpace(XlComContext* ctx, XLOperator* op) {
    takeObjectType(ctx, op);
    convertPalette(ctx, op);
    hold(ctx, op);
    return 2;
}

int XLCC_SetBrushSource(XlComContext* ctx, XLOperator* op) {
    return convertSource(ctx, op, XLO_SetBrushSource);
}

int XLCC_SetPenSource(XlComContext* ctx, XLOperator* op) {
    return convertSource(ctx, op, XLO_SetPenSource);
}

int XLCC_ReadRastPattern(XlComContext* ctx, XLOperator* op) {
    XlColourState& cc = ctx->cc;
    XLData* list = op->list;
    XLData* mode = ubyteValue(list, XLA_CompressMode);
    if (!mode || mode->value[0] != COMPRESS_NONE) return 0;
    XLData* mapping = ubyteValue(cc.held, XLA_ColorMapping);
    XLData* depth = ubyteValue(cc.held, XLA_ColorDepth);
    if (mapping && mapping->value[0] == MAPPING_DIRECT && depth && depth->value[0] == DEPTH_8BIT) {
        // Direct colour rows are converted in place: they must be packed.
        XLData* pad = ubyteValue(list, XLA_PadBytesMultiple);
        if (!pad || pad->value[0] != 1) return 0;
        WORD width = 0, height = 0;
        XLData* data = SearchEmbedData(list);
        if (uint16Of(typedValue(cc.held, XLA_SourceWidth, XLT_UINT16, 2), &width) &&
            uint16Of(typedValue(list, XLA_BlockHeight, XLT_UINT16, 2), &height) && data &&
            (ULONGLONG)width * height * 3 == data->valueLength && data->valueLength > 0) {
            DWORD bytes = 0;
            if (XLCC_ColorConv(ctx, data->value, width, height, &bytes) &&
                bytes < data->valueLength) {
                if (XLData* space = ubyteValue(cc.held, XLA_ColorSpace)) {
                    shrinkToken(data, bytes);
                    space->value[0] = COLORSPACE_GRAY;
                } else {
                    grayToRgb(data->value, bytes);
                }
            }
        }
    }
    hold(ctx, op);
    return 2;
}

int XLCC_EndImage(XlComContext* ctx, XLOperator* op) {
    XlColourState& cc = ctx->cc;
    if (!cc.held) return 0;
    // A JPEG the renderer passed through goes on untouched.
    XLData* mode = ubyteValue(cc.held, XLA_CompressMode);
    if ((!mode || mode->value[0] != COMPRESS_JPEG) && !MakeXLImageData(ctx, op->list)) {
        op->list = nullptr; // taken by the image link, with its EndImage
        return 0;
    }
    op->list = XLListAddTailList(cc.held, op->list);
    cc.held = nullptr;
    op->tag = XLO_SetColorSpace;
    op->tag2 = XLO_EndImage;
    return 1;
}

namespace {

int convertOperator(XlComContext* ctx, XLOperator* op) {
    XlColourState& cc = ctx->cc;
    // The users of a held SetColorSpace.
    switch (op->tag) {
    case XLO_SetBrushSource:
        return cc.held ? XLCC_SetBrushSource(ctx, op) : 0;
    case XLO_SetPenSource:
        return cc.held ? XLCC_SetPenSource(ctx, op) : 0;
    case XLO_BeginImage:
    case XLO_ReadImage:
    case XLO_BeginRastPattern:
    case XLO_EndRastPattern:
        if (!cc.held) return 0;
        hold(ctx, op);
        return 2;
    case XLO_ReadRastPattern:
        return cc.held ? XLCC_ReadRastPattern(ctx, op) : 0;
    case XLO_EndImage:
        if (!cc.held) return 2;
        if (!imageCompressionKnown(cc.held)) return 0;
        if (!XLCC_EndImage(ctx, op)) return 2;
        return ctx->alive.load() ? 1 : 0;
    default:
        break;
    }
    // Nothing else may come between a SetColorSpace and its user.
    if (cc.held) return 0;
    switch (op->tag) {
    case XLO_BeginSession:
        return InitXLCC(ctx) ? 1 : 0;
    case XLO_EndSession:
        return ExitXLCC(ctx);
    case XLO_SetColorSpace:
        return XLCC_SetColorSpace(ctx, op);
    case XLO_SetROP: {
        XLData* rop = ubyteValue(op->list, XLA_ROP3);
        if (rop && !CheckUseBrush(rop->value[0])) cc.grayImage = 1;
        return 1;
    }
    case XLO_SetPaintTxMode:
    case XLO_SetSourceTxMode: {
        XLData* mode = ubyteValue(op->list, XLA_TxMode);
        if (mode)
            (op->tag == XLO_SetPaintTxMode ? cc.paintTxMode : cc.sourceTxMode) = mode->value[0];
        return 1;
    }
    case XLO_SetCursor:
        if (op->tag2 != XLO_EndImage) XLCC_SetCursor(ctx, op); // not a link's own output
        return 1;
    default:
        return 1;
    }
}

} // namespace

int XLColorConv(XlComContext* ctx, XLOperator* op) {
    const int r = convertOperator(ctx, op);
    // An open image link keeps what would go out now in its place.
    return r == 1 && XLSpl_LinkHolds(ctx, op) ? XLCC_SetStoreTPE(ctx, op) : r;
}
