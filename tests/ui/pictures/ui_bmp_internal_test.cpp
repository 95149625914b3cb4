// The preview pictures' drawing and bitmaps: layers composed over solid and
// tiled backgrounds, opaque drawing through a palette, palettes and device
// bitmaps from DIBs, and the check every DIB passes.
#include "pictures/ui_bmp.h"
#include "entry/ui_internal.h"

#include "test_support.h"

#include "standin/gdi32.h"
#include "win/kernel32.h"
#include "win/resources.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// COLORREF keeps red in its low byte, green in the next and blue in the third, so kRed sets only
// the low byte, kBlue only the third, and kGrey has 0x80 in all three channels; these are the
// values GetPixel must give back.
constexpr COLORREF kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000FF00, kGrey = 0x00808080;

// Loads the resource library into the shared ghInstance on first use and reuses it after that. A
// failed ASSERT_NE returns only from this helper, as gtest's fatal assertions do, so the caller
// goes on with a null ghInstance.
void loadResources() {
    if (!ghInstance)
        ghInstance = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares.so").c_str());
    ASSERT_NE(ghInstance, nullptr);
}

// A 32-bit bitmap filled with `fill`, with a magenta hole of `hole` pixels at
// its top-left corner.
HBITMAP makeLayer(int w, int h, COLORREF fill, int hole = 0) {
    // The 32-bit bitmap is made without bits, and every pixel is set below, so its first contents
    // never matter. The caller owns the handle returned and must delete it.
    HBITMAP b = CreateBitmap(w, h, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // SetPixel draws through a DC, so the bitmap is selected into a memory DC. The old object goes
    // back before DeleteDC, so the bitmap is no longer selected anywhere when it is returned.
    HGDIOBJ old = SelectObject(dc, b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(dc, x, y, x < hole && y < hole ? BMP_TRANSPARENT_COLOUR : fill);
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

// The pixels of a bitmap, row by row.
std::vector<COLORREF> pixels(HBITMAP b, int w, int h) {
    // Reads through a memory DC, as makeLayer writes. The result is indexed y * w + x, so pixel
    // (4, 2) of a 12-wide picture is element 28.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

// A snapshot of the GDI objects the gdi32 library counts as alive. Tests take one before a call
// and one after it, to show that the call leaves behind nothing it made.
STANDIN_GDI_LIVE live() {
    STANDIN_GDI_LIVE l{};
    Standin_GdiLiveObjects(&l);
    return l;
}
// EXPECT rather than ASSERT, so every count that differs is reported, not just the first one.
void expectSameLive(const STANDIN_GDI_LIVE& a, const STANDIN_GDI_LIVE& b) {
    EXPECT_EQ(a.dcs, b.dcs);
    EXPECT_EQ(a.bitmaps, b.bitmaps);
    EXPECT_EQ(a.brushes, b.brushes);
    EXPECT_EQ(a.palettes, b.palettes);
}

// An 8 x 4 DIB of `bits` bits a pixel with a colour table of `colours`
// entries (entry i = {blue i, green 2i, red 3i}); pixel values cycle through
// the table.
std::vector<BYTE> makeDib(WORD bits, DWORD colours, DWORD clrUsed, LONG w = 8, LONG h = 4) {
    // The block is a BITMAPINFOHEADER, then colours four-byte table entries (blue, green, red and
    // a reserved byte left at zero), then h rows stored bottom-up, as a positive height means.
    // clrUsed is set apart from colours so that a test can make the header disagree with the table
    // it carries. Only 8 and 24 bits get pixel values; other depths keep zero bytes.
    BITMAPINFOHEADER hd{};
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = bits;
    hd.biClrUsed = clrUsed;
    // Rows are padded to whole 32-bit words. At 8 bits, 8 pixels are 64 bits and (64 + 31) / 32 *
    // 4 = 8 bytes; at 24 bits, 192 bits give 24 bytes; at 1 bit, 8 bits round up to 4 bytes.
    size_t stride = ((size_t)w * bits + 31) / 32 * 4;
    std::vector<BYTE> d(sizeof hd + colours * 4 + stride * (size_t)h);
    std::memcpy(d.data(), &hd, sizeof hd);
    for (DWORD i = 0; i < colours; ++i) {
        BYTE* q = d.data() + sizeof hd + i * 4;
        // Entry i is blue i, green 2i and red 3i, each cut to a byte, so entry 255 has red 253
        // (765 mod 256).
        q[0] = (BYTE)i;
        q[1] = (BYTE)(2 * i);
        q[2] = (BYTE)(3 * i);
    }
    BYTE* rows = d.data() + sizeof hd + colours * 4;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = rows + (size_t)y * stride;
            // The index cycles through the table along each row and moves on by one for each row,
            // so row 1 starts with index 1.
            if (bits == 8) p[x] = (BYTE)((x + y) % colours);
            if (bits == 24) {
                // Bytes are stored blue, green, red, so every pixel reads back as RGB(200, x, 10).
                p[3 * x] = 10;          // blue
                p[3 * x + 1] = (BYTE)x; // green
                p[3 * x + 2] = 200;     // red
            }
        }
    return d;
}

// The three layers come from GPTR memory, which is zeroed, so the third layer's null bitmap ends
// the array. bmp_FreeBitmap must delete both bitmaps and free the array itself, leaving the counts
// as they were.
TEST(BmpFree, DeletesEveryBitmapUpToTheEndLayerAndTheArray) {
    STANDIN_GDI_LIVE before = live();
    auto* layers = (BmpLayer*)GlobalAlloc(GPTR, sizeof(BmpLayer) * 3);
    layers[0].bitmap = makeLayer(2, 2, kRed);
    layers[1].bitmap = makeLayer(2, 2, kRed);
    EXPECT_EQ(live().bitmaps, before.bitmaps + 2);
    bmp_FreeBitmap(layers);
    expectSameLive(before, live());
    // A null array must be accepted.
    bmp_FreeBitmap(nullptr);
}

TEST(BmpCompose, MagentaShowsTheBackgroundLaterLayersCoverEarlierOnes) {
    // The counts are taken before the layers are made, so the check at the end covers the layers,
    // the picture and anything the compose step makes for itself.
    STANDIN_GDI_LIVE before = live();
    // A 4 x 4 red layer at (1, 1) with a 2 x 2 magenta corner, then a 1 x 1
    // blue layer at (4, 4) over its last pixel.
    BmpLayer layers[] = {{makeLayer(4, 4, kRed, 2), 1, 1}, {makeLayer(1, 1, kBlue), 4, 4}, {}};
    // In picture coordinates the red layer covers 1 to 4 on both axes, and its magenta corner
    // covers (1..2, 1..2), so green must show there and all around the layer. The blue layer at
    // (4, 4) is drawn later and wins over the red pixel under it.
    HBITMAP picture = nullptr;
    // A solid background needs no module, so the instance may be null.
    ASSERT_EQ(bmp_ComposeLayers(nullptr, layers, 6, 6, kGreen, &picture), BMP_OK);
    std::vector<COLORREF> p = pixels(picture, 6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            COLORREF want = kGreen;
            // The hole is in layer coordinates, moved by the layer's (1, 1), so in the picture it
            // is x and y below 3.
            if (x >= 1 && x < 5 && y >= 1 && y < 5 && !(x < 3 && y < 3)) want = kRed;
            if (x == 4 && y == 4) want = kBlue;
            EXPECT_EQ(p[(size_t)(y * 6 + x)], want) << x << "," << y;
        }
    DeleteObject(picture);
    // The loop also visits the end layer, whose null bitmap is skipped. Composing does not take
    // over the layers: the test deletes them itself, and the counts still match.
    for (BmpLayer& l : layers)
        if (l.bitmap) DeleteObject(l.bitmap);
    expectSameLive(before, live());
}

// A layer stored at (0, 0) is placed at ((w - lw) / 2, (h - lh) / 2) with integer division. That
// gives (10 - 4) / 2 = 3 and (8 - 2) / 2 = 3, then (9 - 3) / 2 = 3, and (5 - 2) / 2 = 1, where the
// odd pixel goes to the right and below.
TEST(BmpCompose, LayerAtOriginIsCentred) {
    struct Case {
        int w, h, lw, lh, x0, y0;
    } cases[] = {{10, 8, 4, 2, 3, 3}, {9, 9, 3, 3, 3, 3}, {5, 5, 2, 2, 1, 1}};
    for (const Case& c : cases) {
        BmpLayer layers[] = {{makeLayer(c.lw, c.lh, kRed), 0, 0}, {}};
        HBITMAP picture = nullptr;
        ASSERT_EQ(bmp_ComposeLayers(nullptr, layers, c.w, c.h, kGrey, &picture), BMP_OK);
        std::vector<COLORREF> p = pixels(picture, c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                bool in = x >= c.x0 && x < c.x0 + c.lw && y >= c.y0 && y < c.y0 + c.lh;
                EXPECT_EQ(p[(size_t)(y * c.w + x)], in ? kRed : kGrey)
                    << c.w << ":" << x << "," << y;
            }
        DeleteObject(picture);
        DeleteObject(layers[0].bitmap);
    }
}

TEST(BmpCompose, MarkerBackgroundIsTheTileRepeated) {
    loadResources();
    HBITMAP tile = LoadBitmapW(ghInstance, MAKEINTRESOURCEW(BMP_TILE_BITMAP));
    ASSERT_NE(tile, nullptr);
    BITMAP ts{};
    ASSERT_EQ(GetObjectW(tile, sizeof ts, &ts), (int)sizeof ts);
    std::vector<COLORREF> t = pixels(tile, ts.bmWidth, ts.bmHeight);
    // The picture is two tiles and three pixels wide and two pixels taller than a tile, so the
    // tile must repeat and be cut off at the right and bottom edges.
    const int w = ts.bmWidth * 2 + 3, h = ts.bmHeight + 2;
    // A layer that is all magenta but one pixel: the tile shows around it.
    BmpLayer layers[] = {{makeLayer(3, 3, kBlue, 3), 1, 1}, {}};
    // With hole 3, the 3 x 3 layer is magenta in all nine pixels, so every pixel expected below is
    // the tile's.
    HBITMAP picture = nullptr;
    // Counting starts after the tile and the layer exist. The check after the picture is deleted
    // therefore shows that composing released every bitmap and brush it made for the tiled
    // background.
    STANDIN_GDI_LIVE before = live();
    ASSERT_EQ(bmp_ComposeLayers(ghInstance, layers, w, h, BMP_BACKGROUND_TILED, &picture), BMP_OK);
    std::vector<COLORREF> p = pixels(picture, w, h);
    std::set<COLORREF> seen;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The tile is anchored at the picture's top left, so pixel (x, y) shows tile pixel (x
            // mod width, y mod height).
            COLORREF want = t[(size_t)((y % ts.bmHeight) * ts.bmWidth + x % ts.bmWidth)];
            seen.insert(want);
            EXPECT_EQ(p[(size_t)(y * w + x)], want) << x << "," << y;
        }
    EXPECT_GT(seen.size(), 1u); // the tile is a pattern, not one colour
    DeleteObject(picture);
    EXPECT_EQ(live().bitmaps, before.bitmaps);
    EXPECT_EQ(live().brushes, before.brushes);
    DeleteObject(layers[0].bitmap);
    DeleteObject(tile);
}

TEST(BmpCompose, RefusesBadArgumentsAndUnmeasurableLayersWithoutLeaks) {
    loadResources();
    // The output starts as a non-null value, so the first case proves that a refusal clears it.
    HBITMAP picture = reinterpret_cast<HBITMAP>(1);
    BmpLayer none[] = {{}};
    EXPECT_EQ(bmp_ComposeLayers(nullptr, nullptr, 4, 4, kGrey, &picture), BMP_ERR_ARGUMENT);
    EXPECT_EQ(picture, nullptr);
    // A zero width is refused in the same way as a null layer array.
    EXPECT_EQ(bmp_ComposeLayers(nullptr, none, 0, 4, kGrey, &picture), BMP_ERR_ARGUMENT);
    EXPECT_EQ(bmp_ComposeLayers(nullptr, none, 4, 4, kGrey, nullptr), BMP_ERR_ARGUMENT);
    // The tile comes from the module: none given, none found.
    EXPECT_EQ(bmp_ComposeLayers(nullptr, none, 4, 4, BMP_BACKGROUND_TILED, &picture),
              BMP_ERR_RESOURCE);
    // Counted after the argument cases, so only the failed compose with one good layer and one
    // deleted layer is checked for leaks.
    STANDIN_GDI_LIVE before = live();
    HBITMAP good = makeLayer(2, 2, kRed);
    HBITMAP gone = makeLayer(2, 2, kRed);
    // GetObject fails on a deleted handle, so this layer cannot be measured. The call must return
    // BMP_ERR_GDI, clear the output and free what it had already made for the good layer.
    DeleteObject(gone); // a handle that no longer measures
    BmpLayer layers[] = {{good, 1, 1}, {gone, 1, 1}, {}};
    EXPECT_EQ(bmp_ComposeLayers(nullptr, layers, 4, 4, kGrey, &picture), BMP_ERR_GDI);
    EXPECT_EQ(picture, nullptr);
    DeleteObject(good);
    expectSameLive(before, live());
}

// A static control on a top-level window, for the drawing on a window.
struct Window {
    // A 12 x 8 child control with id 1217, placed at (10, 10) on a 200 x 100 host. The drawing
    // calls below take the control and that id.
    Window() {
        host = CreateWindowExW(0, u"Static", u"Host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
        control = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 12, 8, host,
                                  (HMENU)(INT_PTR)1217, nullptr, nullptr);
    }
    // Destroying the host also destroys its child control.
    ~Window() { DestroyWindow(host); }
    // The control's pixels as its DC shows them.
    std::vector<COLORREF> shown(int w, int h) {
        // Copies what the control's DC shows into a 32-bit memory bitmap with BitBlt, then reads
        // it with pixels(). The window DC is released and the copy deleted before the result is
        // returned.
        HDC dc = GetDC(control);
        HBITMAP copy = CreateBitmap(w, h, 1, 32, nullptr);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, copy);
        BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(control, dc);
        std::vector<COLORREF> p = pixels(copy, w, h);
        DeleteObject(copy);
        return p;
    }
    HWND host, control;
};

TEST(BmpDraw, TransparentPictureReachesTheControlAndOpaqueGoesThroughThePalette) {
    loadResources();
    Window win;
    ASSERT_NE(win.control, nullptr);
    BmpLayer layers[] = {{makeLayer(4, 4, kRed, 2), 0, 0}, {}};
    STANDIN_GDI_LIVE before = live();
    // The 4 x 4 layer at (0, 0) is centred in the 12 x 8 control at ((12 - 4) / 2, (8 - 4) / 2) =
    // (4, 2). Its magenta corner therefore covers (4..5, 2..3), and its red pixels reach (7, 5).
    ASSERT_EQ(bmp_DrawLayer(ghInstance, win.control, 1217, layers, nullptr, TRUE, kGreen), BMP_OK);
    // Drawing creates and deletes everything it uses; only the control's pixels change.
    expectSameLive(before, live());
    std::vector<COLORREF> p = win.shown(12, 8);
    // (0, 0) is outside the layer, so the background colour shows there.
    EXPECT_EQ(p[0], kGreen);
    EXPECT_EQ(p[(size_t)(2 * 12 + 4)], kGreen); // the magenta corner of the centred layer
    EXPECT_EQ(p[(size_t)(5 * 12 + 7)], kRed);

    // Opaque: magenta is drawn as it stands, nothing around the layer.
    std::vector<BYTE> dib = makeDib(8, 4, 4);
    // The 8-bit DIB here only serves as a source for a palette of four entries.
    HPALETTE palette = CreateDIBPalette((const BITMAPINFOHEADER*)dib.data());
    ASSERT_NE(palette, nullptr);
    before = live();
    // Drawn opaque, magenta is not keyed out and only the layer's rectangle is painted, so pixels
    // outside it keep the green of the first drawing.
    ASSERT_EQ(bmp_DrawLayer(ghInstance, win.control, 1217, layers, palette, FALSE, 0), BMP_OK);
    expectSameLive(before, live());
    p = win.shown(12, 8);
    EXPECT_EQ(p[0], kGreen);                                    // left from before
    EXPECT_EQ(p[(size_t)(2 * 12 + 4)], BMP_TRANSPARENT_COLOUR); // drawn, not see-through
    // The palette went back out of the control's DC.
    HDC dc = GetDC(win.control);
    // SelectPalette returns the palette it replaces. If bmp_DrawLayer had left its palette
    // selected in the control's DC, this return would be that palette.
    HPALETTE mine = CreateDIBPalette((const BITMAPINFOHEADER*)dib.data());
    EXPECT_NE(SelectPalette(dc, mine, FALSE), palette);
    ReleaseDC(win.control, dc);
    DeleteObject(mine);
    DeleteObject(palette);
    DeleteObject(layers[0].bitmap);

    // A missing instance, control or layer array is refused.
    EXPECT_EQ(bmp_DrawLayer(nullptr, win.control, 1217, layers, nullptr, TRUE, 0),
              BMP_ERR_ARGUMENT);
    EXPECT_EQ(bmp_DrawLayer(ghInstance, nullptr, 1217, layers, nullptr, TRUE, 0), BMP_ERR_ARGUMENT);
    EXPECT_EQ(bmp_DrawLayer(ghInstance, win.control, 1217, nullptr, nullptr, TRUE, 0),
              BMP_ERR_ARGUMENT);
}

TEST(BmpSendPaint, InvalidatesAnExistingControlOnly) {
    Window win;
    // The control is looked up on the host by its id. 1217 exists and 999 does not, and a null
    // host finds nothing; both failures give BMP_ERR_GDI.
    EXPECT_EQ(bmp_SendWmPaintMsg(win.host, 1217), BMP_OK);
    EXPECT_EQ(bmp_SendWmPaintMsg(win.host, 999), BMP_ERR_GDI);
    EXPECT_EQ(bmp_SendWmPaintMsg(nullptr, 1217), BMP_ERR_GDI);
}

TEST(BmpDib, CheckRefusesMalformedBlocks) {
    struct Case {
        const char* what;
        std::vector<BYTE> dib;
        size_t size; // 0: the block's own
        bool ok;
    };
    // Returns a copy of the block with `bytes` bytes at offset `at` replaced. The offsets are
    // BITMAPINFOHEADER fields: 0 biSize, 4 biWidth, 8 biHeight, 12 biPlanes and 14 biBitCount (two
    // bytes each), 16 biCompression and 32 biClrUsed.
    auto with = [](std::vector<BYTE> d, size_t at, DWORD v, int bytes = 4) {
        std::memcpy(d.data() + at, &v, (size_t)bytes);
        return d;
    };
    // good8 carries a four-entry table with biClrUsed 4; good24 has no table.
    std::vector<BYTE> good8 = makeDib(8, 4, 4), good24 = makeDib(24, 0, 0);
    // A 1-bit DIB with biClrUsed 0 takes the full table of 2 entries. The rejected blocks are:
    // biSize 39, a 30-byte block, 3 colours for 1 bit, a block one byte short of its rows,
    // biClrUsed 200 with only 4 entries present, 16 bits, biCompression 1 (BI_RLE8), two planes,
    // zero width, a negative (top-down) height, and a 24-bit width of 0x40000000 whose rows far
    // exceed any DWORD size.
    Case cases[] = {
        {"8 bits, 4 colours", good8, 0, true},
        {"24 bits, no table", good24, 0, true},
        {"1 bit, full table", makeDib(1, 2, 0), 0, true},
        {"short header", with(good8, 0, 39), 0, false},
        {"block shorter than a header", good8, 30, false},
        {"colours beyond the depth", with(makeDib(1, 3, 3), 32, 3), 0, false},
        {"rows beyond the block", good8, good8.size() - 1, false},
        {"table beyond the block", with(good8, 32, 200), 0, false},
        {"16 bits", with(good24, 14, 16, 2), 0, false},
        {"compressed", with(good8, 16, 1), 0, false},
        {"two planes", with(good8, 12, 2, 2), 0, false},
        {"zero width", with(good8, 4, 0), 0, false},
        {"top-down", with(good8, 8, (DWORD)-4), 0, false},
        {"huge width", with(good24, 4, 0x40000000), 0, false},
    };
    // A size of 0 in a case means the vector's own size. != FALSE turns any true BOOL into a bool
    // for the comparison.
    for (const Case& c : cases)
        EXPECT_EQ(bmp_CheckDib(c.dib.data(), (DWORD)(c.size ? c.size : c.dib.size())) != FALSE,
                  c.ok)
            << c.what;
    // A null block is refused whatever size is given.
    EXPECT_FALSE(bmp_CheckDib(nullptr, 100));
}

TEST(BmpPalette, BuiltFromTheColourTableRedAndBlueSwapped) {
    struct Case {
        WORD bits;
        DWORD table, clrUsed;
    } cases[] = {{8, 4, 4}, {8, 256, 0}, {4, 16, 0}, {1, 2, 0}};
    for (const Case& c : cases) {
        std::vector<BYTE> dib = makeDib(c.bits, c.table, c.clrUsed);
        HPALETTE palette = CreateDIBPalette((const BITMAPINFOHEADER*)dib.data());
        ASSERT_NE(palette, nullptr);
        PALETTEENTRY e[256] = {};
        // GetPaletteEntries returns the number of entries it copied, which must equal the table's
        // length.
        ASSERT_EQ(GetPaletteEntries(palette, 0, 256, e), c.table) << c.bits;
        for (DWORD i = 0; i < c.table; ++i) {
            // The table stores blue, green, red, while a palette entry holds red first. Both sides
            // cast 3i and 2i to BYTE, so large indexes compare after the same cut.
            EXPECT_EQ(e[i].peRed, (BYTE)(3 * i));
            EXPECT_EQ(e[i].peGreen, (BYTE)(2 * i));
            EXPECT_EQ(e[i].peBlue, (BYTE)i);
            EXPECT_EQ(e[i].peFlags, 0);
        }
        DeleteObject(palette);
    }
    std::vector<BYTE> plain = makeDib(24, 0, 0);
    // A 24-bit DIB has no table, so no palette is made.
    EXPECT_EQ(CreateDIBPalette((const BITMAPINFOHEADER*)plain.data()), nullptr);
}

TEST(BmpPalette, DibToDeviceBitmapRoundTrip) {
    Window win;
    for (WORD bits : {(WORD)8, (WORD)24}) {
        // The 24-bit DIB has no table, so its palette is null and the conversion must work without
        // one.
        std::vector<BYTE> dib = makeDib(bits, bits == 8 ? 4 : 0, bits == 8 ? 4 : 0);
        auto* h = (const BITMAPINFOHEADER*)dib.data();
        HPALETTE palette = CreateDIBPalette(h);
        // Counting after the palette is made isolates the conversion, which must add one bitmap
        // and leave no DC behind.
        STANDIN_GDI_LIVE before = live();
        HDC dc = GetDC(win.control);
        HBITMAP ddb = ConvertDIBToDDB(dc, h, palette);
        ReleaseDC(win.control, dc);
        ASSERT_NE(ddb, nullptr) << bits;
        EXPECT_EQ(live().bitmaps, before.bitmaps + 1);
        EXPECT_EQ(live().dcs, before.dcs);
        BITMAP size{};
        ASSERT_EQ(GetObjectW(ddb, sizeof size, &size), (int)sizeof size);
        EXPECT_EQ(size.bmWidth, 8);
        EXPECT_EQ(size.bmHeight, 4);
        std::vector<COLORREF> p = pixels(ddb, 8, 4);
        // Bottom-up rows: DIB row 0 is the bitmap's last row.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // A positive biHeight stores rows bottom-up, so bitmap row y comes from DIB row 3
                // - y. At 8 bits that row's index is (x + row) % 4, and its entry is RGB(3i, 2i,
                // i).
                int row = 3 - y;
                COLORREF want = bits == 8
                                    ? RGB(3 * ((x + row) % 4), 2 * ((x + row) % 4), (x + row) % 4)
                                    : RGB(200, x, 10);
                EXPECT_EQ(p[(size_t)(y * 8 + x)], want) << bits << ":" << x << "," << y;
            }
        DeleteObject(ddb);
        if (palette) DeleteObject(palette);
    }
}

TEST(BmpPalette, ResourceBitmapWithItsPalette) {
    loadResources();
    Window win;
    HGLOBAL handle = nullptr;
    const BITMAPINFOHEADER* dib = nullptr;
    // Resource 373 must be an 8-bit DIB; resource 226, used below, is a 24-bit one.
    ASSERT_EQ(LoadBitmapResource(ghInstance, 373, &handle, &dib), BMP_OK);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biBitCount, 8);
    // A resource that is not there fails with BMP_ERR_RESOURCE and clears the DIB pointer.
    EXPECT_EQ(LoadBitmapResource(ghInstance, 9999, &handle, &dib), BMP_ERR_RESOURCE);
    EXPECT_EQ(dib, nullptr);
    UnloadBitmapResource(handle);

    // Each success below hands the caller one bitmap and at most one palette, which the test
    // deletes. The failures at the end must leave nothing, so the counts come out equal.
    STANDIN_GDI_LIVE before = live();
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    // Success gives the caller one new palette and one new bitmap to delete.
    ASSERT_EQ(MakeDDBandPalette(ghInstance, win.control, 1282, 373, &palette, &bitmap), BMP_OK);
    EXPECT_NE(palette, nullptr);
    EXPECT_NE(bitmap, nullptr);
    EXPECT_EQ(live().palettes, before.palettes + 1);
    EXPECT_EQ(live().bitmaps, before.bitmaps + 1);
    DeleteObject(bitmap);
    DeleteObject(palette);
    // A 24-bit resource has no table and needs no palette.
    ASSERT_EQ(MakeDDBandPalette(ghInstance, win.control, 1282, 226, &palette, &bitmap), BMP_OK);
    EXPECT_EQ(palette, nullptr);
    DeleteObject(bitmap);
    EXPECT_EQ(MakeDDBandPalette(ghInstance, win.control, 1282, 9999, &palette, &bitmap),
              BMP_ERR_RESOURCE);
    // A null control is refused before anything is made.
    EXPECT_EQ(MakeDDBandPalette(ghInstance, nullptr, 1282, 373, &palette, &bitmap),
              BMP_ERR_ARGUMENT);
    expectSameLive(before, live());
}

} // namespace
