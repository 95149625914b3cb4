// The preview pictures' drawing: the layer list laid over a background in
// one off-screen bitmap, or copied as it stands through a palette, and the
// bitmaps of resources and of the device data made into device bitmaps.
#include "pictures/ui_bmp.h"

#include "win/kernel32.h"
#include "win/resources.h"
#include "win/user32.h"

#include <cstring>

// Walks the array until the end layer, whose null bitmap is not deleted, so the array must carry
// that end layer; the array goes back to global memory after its bitmaps.
void bmp_FreeBitmap(BmpLayer* layers) {
    if (!layers) return;
    for (BmpLayer* l = layers; l->bitmap; ++l)
        DeleteObject(l->bitmap);
    GlobalFree(layers);
}

BmpResult bmp_SendWmPaintMsg(HWND dialog, int controlId) {
    if (!dialog) return BMP_ERR_GDI;
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return BMP_ERR_GDI;
    // The repaint arrives later through the message queue; the result of InvalidateRect is not
    // checked, so BMP_OK means only that the dialog and the control were found.
    InvalidateRect(control, nullptr, FALSE);
    return BMP_OK;
}

namespace {

// Where a layer goes: (0, 0) centres it.
POINT LayerOrigin(const BmpLayer& layer, const BITMAP& size, LONG width, LONG height) {
    // Integer halves centre the layer: a 200 x 100 control and a 50 x 20 layer give (100 - 25, 50
    // - 10) = (75, 40). Any other position, even one with a single zero coordinate, is used as
    // given.
    if (layer.x == 0 && layer.y == 0)
        return {width / 2 - size.bmWidth / 2, height / 2 - size.bmHeight / 2};
    return {layer.x, layer.y};
}

// A memory DC and what was selected into it before, restored on release.
class MemoryDC {
  public:
    // A DC compatible with the screen; it may be null, which select and the destructor both check.
    MemoryDC() : dc_(CreateCompatibleDC(nullptr)) {}
    ~MemoryDC() {
        if (!dc_) return;
        if (old_) SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    bool select(HBITMAP bitmap) {
        if (!dc_ || !bitmap) return false;
        HGDIOBJ old = SelectObject(dc_, bitmap);
        if (!old) return false;
        // Only the object replaced by the first successful select is kept, so the destructor puts
        // back the DC's own bitmap even after several selects.
        if (!old_) old_ = old;
        return true;
    }
    HDC get() const { return dc_; }

  private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// A sentinel colour picks the tiled bitmap; any other value is a solid colour. `*result` is
// written only on failure, so the caller must start it at BMP_OK.
HBRUSH BackgroundBrush(HINSTANCE module, COLORREF background, BmpResult* result) {
    if (background != BMP_BACKGROUND_TILED) {
        HBRUSH brush = CreateSolidBrush(background);
        if (!brush) *result = BMP_ERR_GDI;
        return brush;
    }
    HBITMAP tile = LoadBitmapW(module, MAKEINTRESOURCEW(BMP_TILE_BITMAP));
    if (!tile) {
        *result = BMP_ERR_RESOURCE;
        return nullptr;
    }
    HBRUSH brush = CreatePatternBrush(tile);
    DeleteObject(tile); // the brush keeps its own copy
    if (!brush) *result = BMP_ERR_GDI;
    return brush;
}

// One layer over the picture: the mask holds 1 where the layer is magenta;
// layer XOR, mask AND, layer XOR leaves the picture there and the layer
// elsewhere.
bool ComposeLayer(HDC picture, const BmpLayer& layer, LONG width, LONG height) {
    BITMAP size{};
    // GetObjectW answers the bytes it wrote; any other count means the handle is not a bitmap.
    if (GetObjectW(layer.bitmap, sizeof size, &size) != (int)sizeof size) return false;
    if (size.bmWidth <= 0 || size.bmHeight <= 0) return false;
    POINT at = LayerOrigin(layer, size, width, height);
    HBITMAP mask = CreateBitmap(size.bmWidth, size.bmHeight, 1, 1, nullptr);
    if (!mask) return false;
    bool ok;
    {
        MemoryDC source, maskDC; // both deselect before the mask is deleted
        ok = source.select(layer.bitmap) && maskDC.select(mask);
        if (ok) {
            const int w = size.bmWidth, h = size.bmHeight;
            // Copying a colour bitmap to the one-bit mask turns pixels equal to the source's
            // background colour into 1 and all others into 0, so magenta becomes 1.
            SetBkColor(source.get(), BMP_TRANSPARENT_COLOUR);
            // The chain stops at the first failed blit. Where the mask is 1 (white, all bits set
            // by the caller's colours), P XOR L AND 1s XOR L gives P back. Where it is 0 (black),
            // the AND clears to 0 and the last XOR leaves L.
            ok = BitBlt(maskDC.get(), 0, 0, w, h, source.get(), 0, 0, SRCCOPY) &&
                 BitBlt(picture, at.x, at.y, w, h, source.get(), 0, 0, SRCINVERT) &&
                 BitBlt(picture, at.x, at.y, w, h, maskDC.get(), 0, 0, SRCAND) &&
                 BitBlt(picture, at.x, at.y, w, h, source.get(), 0, 0, SRCINVERT);
        }
    }
    DeleteObject(mask);
    return ok;
}

} // namespace

BmpResult bmp_ComposeLayers(HINSTANCE module, const BmpLayer* layers, int width, int height,
                            COLORREF background, HBITMAP* composed) {
    // The output is cleared before the other checks, so every later failure leaves it null.
    if (!composed) return BMP_ERR_ARGUMENT;
    *composed = nullptr;
    if (!layers || width <= 0 || height <= 0) return BMP_ERR_ARGUMENT;
    BmpResult result = BMP_OK;
    // One plane, 32 bits a pixel, uninitialised; the background fill covers every pixel before any
    // layer is laid.
    HBITMAP picture = CreateBitmap(width, height, 1, 32, nullptr);
    if (!picture) return BMP_ERR_GDI;
    {
        MemoryDC dc;
        // Each later step runs only while `result` is still BMP_OK, so the first failure is the
        // one reported.
        if (!dc.select(picture)) result = BMP_ERR_GDI;
        if (result == BMP_OK) {
            HBRUSH brush = BackgroundBrush(module, background, &result);
            if (brush) {
                RECT all{0, 0, width, height};
                if (!FillRect(dc.get(), &all, brush)) result = BMP_ERR_GDI;
                DeleteObject(brush);
            }
        }
        // The mask's 1 bits take the picture's background colour, its 0 bits
        // the text colour.
        if (result == BMP_OK) {
            // The SRCAND blit of the one-bit mask takes these colours: 1 bits become white and 0
            // bits black, as the XOR/AND/XOR trick needs.
            SetBkColor(dc.get(), BMP_WHITE);
            SetTextColor(dc.get(), 0);
        }
        // The first failing layer stops the loop; the layers already laid are thrown away with the
        // picture.
        for (const BmpLayer* l = layers; result == BMP_OK && l->bitmap; ++l)
            if (!ComposeLayer(dc.get(), *l, width, height)) result = BMP_ERR_GDI;
    }
    // The DC's scope has closed, so the picture is no longer selected when it is deleted.
    if (result != BMP_OK) {
        DeleteObject(picture);
        return result;
    }
    *composed = picture;
    return BMP_OK;
}

namespace {

// GetClientRect's rectangle starts at (0, 0), so right and bottom are the control's width and
// height. The composed picture is copied in one blit and always deleted here.
BmpResult DrawTransparent(HINSTANCE module, HDC target, const RECT& client, const BmpLayer* layers,
                          COLORREF background) {
    HBITMAP picture = nullptr;
    BmpResult r =
        bmp_ComposeLayers(module, layers, client.right, client.bottom, background, &picture);
    if (r != BMP_OK) return r;
    {
        MemoryDC dc;
        if (!dc.select(picture) ||
            !BitBlt(target, 0, 0, client.right, client.bottom, dc.get(), 0, 0, SRCCOPY))
            r = BMP_ERR_GDI;
    }
    DeleteObject(picture);
    return r;
}

// Each layer is blitted straight to the control, magenta pixels included, with no mask. The
// palette is selected and put back again for every layer.
BmpResult DrawOpaque(HDC target, const RECT& client, const BmpLayer* layers, HPALETTE palette) {
    for (const BmpLayer* l = layers; l->bitmap; ++l) {
        BITMAP size{};
        if (GetObjectW(l->bitmap, sizeof size, &size) != (int)sizeof size) return BMP_ERR_GDI;
        HPALETTE old = nullptr;
        if (palette) {
            // FALSE selects the palette as a foreground palette.
            old = SelectPalette(target, palette, FALSE);
            if (!old) return BMP_ERR_GDI;
            RealizePalette(target); // nothing to map on a device without a palette
        }
        POINT at = LayerOrigin(*l, size, client.right, client.bottom);
        bool ok;
        {
            MemoryDC source;
            ok = source.select(l->bitmap) && BitBlt(target, at.x, at.y, size.bmWidth, size.bmHeight,
                                                    source.get(), 0, 0, SRCCOPY);
        }
        // The old palette is put back before a failed blit is reported.
        if (palette) SelectPalette(target, old, FALSE);
        if (!ok) return BMP_ERR_GDI;
    }
    return BMP_OK;
}

} // namespace

BmpResult bmp_DrawLayer(HINSTANCE module, HWND control, int controlId, const BmpLayer* layers,
                        HPALETTE palette, BOOL transparent, COLORREF background) {
    // `controlId` is checked only for being nonzero.
    if (!module || !control || controlId == 0 || !layers) return BMP_ERR_ARGUMENT;
    HDC dc = GetDC(control);
    if (!dc) return BMP_ERR_GDI;
    RECT client{};
    // Starting at BMP_ERR_GDI reports a failed GetClientRect; the DC is released on every path
    // once GetDC succeeded.
    BmpResult r = BMP_ERR_GDI;
    if (GetClientRect(control, &client))
        r = transparent ? DrawTransparent(module, dc, client, layers, background)
                        : DrawOpaque(dc, client, layers, palette);
    ReleaseDC(control, dc);
    return r;
}

// ---- DIBs ----

BOOL bmp_CheckDib(const void* dib, DWORD size) {
    if (!dib || size < sizeof(BITMAPINFOHEADER)) return FALSE;
    BITMAPINFOHEADER h;
    // The header is copied into a local, so it can be read whatever the alignment of the buffer.
    std::memcpy(&h, dib, sizeof h);
    // A biSize above 40 admits the longer header versions; the colour table always starts biSize
    // bytes in.
    if (h.biSize < sizeof h || h.biSize > size) return FALSE;
    if (h.biPlanes != 1 || h.biCompression != 0) return FALSE;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
        return FALSE;
    // Heights below 1 are refused, so top-down DIBs with a negative height fail the check.
    if (h.biWidth < 1 || h.biWidth > BMP_DIB_MAX_SIDE || h.biHeight < 1 ||
        h.biHeight > BMP_DIB_MAX_SIDE)
        return FALSE;
    // The table may not exceed the depth, e.g. 16 entries at 4 bits.
    if (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) return FALSE;
    if (h.biBitCount == 24 && h.biClrUsed > 256) return FALSE;
    // Rows are padded to 4 bytes: width 10 at 4 bits gives (40 + 31) / 32 = 2 words, so 8 bytes.
    // The 64-bit arithmetic keeps 8192 x 24 x 8192 from overflowing.
    uint64_t stride = (((uint64_t)h.biWidth * h.biBitCount + 31) / 32) * 4;
    // For 16 colours and a height of 5 this is 40 + 64 + 40 = 144 bytes.
    uint64_t need = (uint64_t)h.biSize + (uint64_t)bmp_DibColours(&h) * sizeof(RGBQUAD) +
                    stride * (uint64_t)h.biHeight;
    return need <= size;
}

DWORD bmp_DibColours(const BITMAPINFOHEADER* dib) {
    if (dib->biClrUsed) return dib->biClrUsed;
    // A 24-bit DIB with biClrUsed 0 has no table and answers 0.
    return dib->biBitCount <= 8 ? 1u << dib->biBitCount : 0;
}

const void* bmp_DibBits(const BITMAPINFOHEADER* dib) {
    return (const BYTE*)dib + dib->biSize + bmp_DibColours(dib) * sizeof(RGBQUAD);
}

BmpResult LoadBitmapResource(HINSTANCE module, int bitmapId, HGLOBAL* handle,
                             const BITMAPINFOHEADER** dib) {
    // Both outputs are cleared before the module is checked, so a failure leaves them null.
    if (!handle || !dib) return BMP_ERR_ARGUMENT;
    *handle = nullptr;
    *dib = nullptr;
    if (!module) return BMP_ERR_ARGUMENT;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(bitmapId), RT_BITMAP);
    if (!found) return BMP_ERR_RESOURCE;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // The check uses the resource's byte size; on failure nothing is handed back.
    if (!data || !bmp_CheckDib(data, SizeofResource(module, found))) return BMP_ERR_RESOURCE;
    *handle = loaded;
    *dib = (const BITMAPINFOHEADER*)data;
    return BMP_OK;
}

void UnloadBitmapResource(HGLOBAL handle) {
    // Resource data stays mapped with its module: nothing is held per load.
    (void)handle;
}

HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* dib) {
    if (!dib) return nullptr;
    DWORD colours = bmp_DibColours(dib);
    // Zero means no table, so there is no palette; the 256 limit bounds palNumEntries.
    if (colours == 0 || colours > 256) return nullptr;
    // LOGPALETTE already holds one entry, so 16 colours need the record plus 15 more.
    size_t bytes = sizeof(LOGPALETTE) + (colours - 1) * sizeof(PALETTEENTRY);
    auto* logical = (LOGPALETTE*)GlobalAlloc(GPTR, bytes);
    if (!logical) return nullptr;
    logical->palVersion = 0x300;
    logical->palNumEntries = (WORD)colours;
    const BYTE* table = (const BYTE*)dib + dib->biSize;
    for (DWORD i = 0; i < colours; ++i) {
        const BYTE* q = table + i * sizeof(RGBQUAD); // blue, green, red, reserved
        logical->palPalEntry[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
    }
    HPALETTE palette = CreatePalette(logical);
    // The logical record has done its work once CreatePalette has built the palette from it.
    GlobalFree(logical);
    return palette;
}

HBITMAP ConvertDIBToDDB(HDC reference, const BITMAPINFOHEADER* dib, HPALETTE palette) {
    // The rows are found after the header and colour table of the checked DIB.
    return dib ? ConvertDIBToDDB(reference, dib, bmp_DibBits(dib), palette) : nullptr;
}

HBITMAP ConvertDIBToDDB(HDC reference, const BITMAPINFOHEADER* dib, const void* bits,
                        HPALETTE palette) {
    if (!reference || !dib || !bits) return nullptr;
    // The palette is realised in a memory DC of its own, and the new bitmap takes its format from
    // `reference`.
    MemoryDC dc;
    if (!dc.get()) return nullptr;
    HPALETTE old = nullptr;
    if (palette) {
        old = SelectPalette(dc.get(), palette, FALSE);
        // On this early return the memory DC's destructor still deletes it.
        if (!old) return nullptr;
        RealizePalette(dc.get());
    }
    HBITMAP bitmap =
        CreateDIBitmap(reference, dib, CBM_INIT, bits, (const BITMAPINFO*)dib, DIB_RGB_COLORS);
    if (palette) SelectPalette(dc.get(), old, FALSE);
    return bitmap;
}

BmpResult MakeDDBandPalette(HINSTANCE module, HWND control, int controlId, int bitmapId,
                            HPALETTE* palette, HBITMAP* bitmap) {
    if (!palette || !bitmap) return BMP_ERR_ARGUMENT;
    *palette = nullptr;
    *bitmap = nullptr;
    if (!module || !control || controlId == 0) return BMP_ERR_ARGUMENT;
    HGLOBAL handle = nullptr;
    const BITMAPINFOHEADER* dib = nullptr;
    BmpResult r = LoadBitmapResource(module, bitmapId, &handle, &dib);
    if (r != BMP_OK) return r;
    HPALETTE made = nullptr;
    // A palette is made only for a DIB with a colour table; a 24-bit one without a table keeps a
    // null palette.
    if (bmp_DibColours(dib)) {
        made = CreateDIBPalette(dib);
        if (!made) r = BMP_ERR_MEMORY;
    }
    HBITMAP ddb = nullptr;
    if (r == BMP_OK) {
        // The control's DC is needed only for the conversion and is released at once.
        HDC reference = GetDC(control);
        ddb = reference ? ConvertDIBToDDB(reference, dib, made) : nullptr;
        if (reference) ReleaseDC(control, reference);
        if (!ddb) r = BMP_ERR_GDI;
    }
    UnloadBitmapResource(handle);
    // On failure the palette is deleted and both outputs stay null; on success the caller owns
    // both objects.
    if (r != BMP_OK) {
        if (made) DeleteObject(made);
        return r;
    }
    *palette = made;
    *bitmap = ddb;
    return BMP_OK;
}
