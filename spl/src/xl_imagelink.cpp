// The image link of photo correction: the bands of one picture wait from
// startimagelink to endimagelink, the engine sees all of them before it
// decides, and every band is then corrected with the same curves and
// re-encoded in its place.
#include "spl/image_bands.h"
#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"
#include "spl/xlcom.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD MODE_FIRST = 1; // the modes the engine drives
constexpr WORD MODE_LAST = 6;
// The engine and its loader count an image's bytes in 32 bits: a larger
// image is never given to them and goes out uncorrected.
constexpr ULONGLONG ENGINE_MAX_BYTES = 0x7FFFFFFF;
// Work buffers of the engine's calls hold about one band of rows.
constexpr DWORD WORK_BYTES = XL_BAND_BYTES;
// The statistics sample every 4th and every 6th row from the first row of
// each call: pieces of a multiple of 12 rows sample the rows that the whole
// image in one call would.
constexpr DWORD SAMPLE_ROWS = 12;
constexpr DWORD FIRST_ROOM = 8;

void failJob(XlComContext* ctx) {
    ctx->alive.store(0);
}

bool fitsEngine(WORD width, WORD height) {
    return width != 0 && height != 0 && ULONGLONG(width) * height * 3 <= ENGINE_MAX_BYTES;
}

// The rows of one piece: a multiple of `step`, at least `step`, about
// WORK_BYTES of packed rows.
DWORD rowsPerPiece(WORD width, DWORD step) {
    const DWORD rows = std::max<DWORD>(WORK_BYTES / (DWORD(width) * 3), 1);
    return std::max<DWORD>(rows / step * step, step);
}

// The rows of the image are `stride` bytes apart, the engine takes them
// packed: true when the data holds them.
bool strideOf(WORD width, WORD height, DWORD bytes, DWORD* stride) {
    *stride = bytes / height;
    return *stride >= DWORD(width) * 3 && ULONGLONG(*stride) * height == bytes;
}

BYTE* workBlock(XlComContext* ctx, size_t bytes) {
    return (BYTE*)HeapAlloc(ctx->heap, 0, bytes);
}

// Rows [y, y + n) packed into `to`.
void packRows(BYTE* to, const BYTE* pixels, DWORD stride, DWORD y, DWORD n, size_t rowBytes) {
    for (DWORD i = 0; i < n; ++i)
        std::memcpy(to + rowBytes * i, pixels + size_t(stride) * (y + i), rowBytes);
}

// Operators held while a link is open, whether it holds anything or not.
bool linkOperator(BYTE tag) {
    switch (tag) {
    case XLO_SetCursor:
    case XLO_SetClipReplace:
    case XLO_SetClipRectangle:
    case XLO_SetClipToPage:
    case XLO_SetPageOrigin:
    case XLO_SetPageRotation:
    case XLO_SetPageScale:
    case XLO_SetClipMode:
    case XLO_CloseSubPath:
    case XLO_NewPath:
    case XLO_BezierPath:
    case XLO_LinePath:
        return true;
    default:
        return false;
    }
}

// The images re-encoded (corrected when `mayCorrect` and the engine so
// decides), the engine's picture ended and the link closed. The held list
// for output; null when it held nothing or the job failed.
XLData* endLink(XlComContext* ctx, bool mayCorrect) {
    XlImageLink& link = ctx->cc.link;
    if (mayCorrect && link.session && !link.statsLost && link.imageCount > 0 &&
        gpfnTPE_CreateParam_End32)
        link.correct = gpfnTPE_CreateParam_End32(ctx->cc.tpe) == 0;
    const int ok = OutputTPESpool(ctx);
    XLData* held = link.held;
    link.held = nullptr;
    link.imageCount = 0;
    link.open = FALSE;
    link.mode = 0;
    link.session = FALSE;
    link.statsLost = FALSE;
    link.correct = FALSE;
    if (!ok) {
        XLDataListFree(ctx, held);
        return nullptr;
    }
    return held;
}

} // namespace

int SetTPEParam(XlComContext* ctx, WORD width, WORD height, const BYTE* pixels, DWORD bytes) {
    const XlImageLink& link = ctx->cc.link;
    if (!link.session || XlCom_GetWORD(ctx, DDMID_PHOTO_CORRECTION) == 0) return 1;
    if (!fitsEngine(width, height)) return 1; // it goes out uncorrected
    DWORD stride = 0;
    if (!pixels || !gpfnTPE_CreateParam32 || !strideOf(width, height, bytes, &stride)) return 0;
    const size_t rowBytes = size_t(width) * 3;
    if (stride == rowBytes) return gpfnTPE_CreateParam32(ctx->cc.tpe, pixels, width, height) == 0;
    const DWORD rows = std::min<DWORD>(rowsPerPiece(width, SAMPLE_ROWS), height);
    BYTE* pack = workBlock(ctx, rowBytes * rows);
    if (!pack) return 0;
    int ok = 1;
    for (DWORD y = 0; ok && y < height; y += rows) {
        const DWORD n = std::min<DWORD>(rows, height - y);
        packRows(pack, pixels, stride, y, n, rowBytes);
        ok = gpfnTPE_CreateParam32(ctx->cc.tpe, pack, width, WORD(n)) == 0;
    }
    XlCom_HeapFree(ctx, pack);
    return ok;
}

int ColorConvImage_TPE(XlComContext* ctx, WORD width, WORD height, BYTE* pixels, DWORD bytes) {
    if (!ctx->cc.link.correct || !fitsEngine(width, height) || !gpfnTPE_ColorConvert32) return 1;
    DWORD stride = 0;
    if (!pixels || !strideOf(width, height, bytes, &stride)) return 0;
    const size_t rowBytes = size_t(width) * 3;
    const bool packed = stride == rowBytes;
    const DWORD rows = std::min<DWORD>(rowsPerPiece(width, 1), height);
    BYTE* out = workBlock(ctx, rowBytes * rows);
    BYTE* pack = packed ? nullptr : workBlock(ctx, rowBytes * rows);
    int ok = out && (packed || pack);
    for (DWORD y = 0; ok && y < height; y += rows) {
        const DWORD n = std::min<DWORD>(rows, height - y);
        const BYTE* src = pixels + size_t(stride) * y;
        if (!packed) {
            packRows(pack, pixels, stride, y, n, rowBytes);
            src = pack;
        }
        ok = gpfnTPE_ColorConvert32(ctx->cc.tpe, src, out, width, WORD(n)) == 0;
        for (DWORD i = 0; ok && i < n; ++i)
            std::memcpy(pixels + size_t(stride) * (y + i), out + rowBytes * i, rowBytes);
    }
    XlCom_HeapFree(ctx, out);
    XlCom_HeapFree(ctx, pack);
    return ok;
}

int XLSpl_HoldLinkImage(XlComContext* ctx, WORD width, WORD height, const BYTE* pixels, DWORD bytes,
                        XLData* endImage) {
    XlImageLink& link = ctx->cc.link;
    if (link.imageCount == link.imageRoom) {
        const DWORD room = link.imageRoom ? link.imageRoom * 2 : FIRST_ROOM;
        const size_t size = sizeof(XlLinkImage) * room;
        void* grown = link.images ? HeapReAlloc(ctx->heap, 0, link.images, size)
                                  : HeapAlloc(ctx->heap, 0, size);
        if (!grown) {
            failJob(ctx);
            return 0;
        }
        link.images = static_cast<XlLinkImage*>(grown);
        link.imageRoom = room;
    }
    // Statistics over part of the picture would bend the whole of it.
    if (!SetTPEParam(ctx, width, height, pixels, bytes)) link.statsLost = TRUE;
    link.images[link.imageCount++] = XlLinkImage{ctx->cc.held, endImage};
    link.held = XLListAddTailList(link.held, ctx->cc.held);
    link.held = XLListAddTailList(link.held, endImage);
    ctx->cc.held = nullptr;
    return 1;
}

int OutputTPESpool(XlComContext* ctx) {
    XlImageLink& link = ctx->cc.link;
    int ok = 1;
    for (DWORD i = 0; ok && i < link.imageCount; ++i) {
        const XlLinkImage im = link.images[i];
        // The image up to its EndImage, cut out as a list of its own while
        // its bands are made, then put back in its place.
        const bool head = link.held == im.first;
        XLData* before = im.first->prev;
        XLData* last = im.endImage->prev;
        before->next = im.endImage;
        im.endImage->prev = before;
        im.first->prev = last;
        last->next = im.first;
        XLData* image = im.first;
        ok = XLCC_ReEncodeLinkImage(ctx, &image, link.correct);
        XLListAddTailList(im.endImage, image); // just before its EndImage
        if (head) link.held = image;
    }
    if (link.mode >= MODE_FIRST && link.mode <= MODE_LAST && ctx->cc.tpe && gpfnTPE_DeleteParam32)
        gpfnTPE_DeleteParam32(ctx->cc.tpe);
    return ok;
}

void XLSpl_StartImageLink(XlComContext* ctx) {
    // Held images are never dropped: a link still open ends here.
    XLSpl_FlushImageLink(ctx);
    XlImageLink& link = ctx->cc.link;
    const WORD mode = XlCom_GetWORD(ctx, DDMID_PHOTO_CORRECTION);
    if (XlCom_GetWORD(ctx, DDMID_GRAY_NO_MATCHING) == 1 ||
        XlCom_GetWORD(ctx, DDMID_RENDER_MODE) == XLCC_RENDER_GRAY || mode == 0)
        return;
    link.open = TRUE;
    link.mode = mode;
    // Another mode holds the images and writes them uncorrected.
    if (mode >= MODE_FIRST && mode <= MODE_LAST && ctx->cc.tpe && gpfnTPE_CreateParam_Begin32)
        link.session = gpfnTPE_CreateParam_Begin32(ctx->cc.tpe, BYTE(mode)) == 0;
}

void XLSpl_EndImageLink(XlComContext* ctx, XLOperator* op) {
    if (!ctx->cc.link.open) return;
    XLData* held = endLink(ctx, true);
    if (!held) return;
    // The held operators replace the command, each group judged by the
    // graphics-state filter.
    FreeOperator(ctx, op->list);
    op->list = held;
    op->tag = XLO_SetCursor;
    op->tag2 = XLO_EndImage;
}

void XLSpl_FlushImageLink(XlComContext* ctx) {
    if (!ctx->cc.link.open) return;
    XLOperator op{endLink(ctx, false), XLO_SetCursor, XLO_EndImage};
    if (op.list) WriteOperator(ctx, &op);
}

BOOL XLSpl_LinkHolds(XlComContext* ctx, const XLOperator* op) {
    const XlImageLink& link = ctx->cc.link;
    if (!link.open || !op->list || op->tag == XLO_KMUMComm) return FALSE;
    if (op->tag == XLO_SetCursor && op->tag2 == XLO_EndImage) return FALSE; // a link's own output
    return linkOperator(op->tag) || link.held != nullptr;
}

int XLCC_SetStoreTPE(XlComContext* ctx, XLOperator* op) {
    XlImageLink& link = ctx->cc.link;
    link.held = XLListAddTailList(link.held, op->list);
    op->list = nullptr;
    return 2;
}

void XLSpl_FreeImageLink(XlComContext* ctx) {
    XlImageLink& link = ctx->cc.link;
    XLDataListFree(ctx, link.held);
    XlCom_HeapFree(ctx, link.images);
    link = XlImageLink{};
}
