// Bitmaps, icons and cursors: loaded from a module's resources as GDI
// bitmaps (an icon as its 1-bit mask and its colours), the system's own
// icons and cursors drawn here, copies, and drawing through the masks.
#include "standin/kernel32.h"
#include "standin_bitmaps.h"
#include "user32_internal.h"
#include "win/gdi32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <cstring>
#include <map>
#include <mutex>

namespace u32 {
namespace {

// The system's size of icons and cursors.
constexpr int kIconSize = 32;
// The largest side of a picture read from a resource.
constexpr LONG kMaxSide = 4096;

// Every icon or cursor handle made by add() maps, in icons(), to an Icon record holding a 1-bit
// mask, a 32-bit colour bitmap, a size and a hot spot. loadFromModule reads a module's picture by
// picking an entry from its group resource and splitting that image into the two bitmaps with
// readImage; with a null module, an integer id is drawn instead by drawSystem from the
// systemPictures table. Shared loads go through sharedIcon, are cached in sharedIcons() by module,
// kind and name, and are left alone by destroy, while other loads, copies and scaled images are
// owned and freed when destroyed. Bitmap loads return plain GDI bitmaps vetted by checkDib,
// DrawIconEx lays down the mask with AND and the colours with XOR, and resetIcons drops the
// modules' shared pictures.
struct Icon {
    bool cursor = false;
    // Set only by sharedIcon; destroy returns TRUE for such a record without freeing it.
    bool shared = false;
    // A cursor's comes from its resource; an icon's is its centre, and copies scale it.
    POINT hot{0, 0};
    // The size in pixels of both bitmaps; a module image's height is its colour rows only.
    LONG width = 0, height = 0;
    HBITMAP mask = nullptr;   // 1 bit, 1 where transparent
    HBITMAP colour = nullptr; // 32 bits, black where transparent
};

// Guards icons(), sharedIcons() and g_next; no GDI work is done while it is held.
std::mutex g_lock;
// Handle to record; holding shared_ptrs lets iconOf return a record and release the lock before
// the caller uses it.
std::map<HICON, std::shared_ptr<Icon>>& icons() {
    static auto* m = new std::map<HICON, std::shared_ptr<Icon>>;
    return *m;
}
// Shared handles by module, type and name ("#12" for a number).
std::map<std::tuple<HMODULE, bool, std::u16string>, HICON>& sharedIcons() {
    static auto* m = new std::map<std::tuple<HMODULE, bool, std::u16string>, HICON>;
    return *m;
}
// Handle counter, advanced only inside add() under the lock.
uintptr_t g_next = 1;

// A string name is copied as it is; an integer id 12 becomes "#12", so the string name "#12" and
// the id 12 share one cache key.
std::u16string keyOf(LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) return name;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "#%u", (unsigned)(uintptr_t)name);
    return std::u16string(text, text + n);
}

HICON add(std::shared_ptr<Icon> icon) {
    std::lock_guard<std::mutex> g(g_lock);
    // Handles of their own range, never reused.
    auto h = reinterpret_cast<HICON>((uintptr_t)0x1C000000 + (g_next++ << 2));
    icons()[h] = std::move(icon);
    return h;
}

// Unknown handles set ERROR_INVALID_CURSOR_HANDLE and give null; callers return FALSE or null
// straight away.
std::shared_ptr<Icon> iconOf(HICON h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = icons().find(h);
    if (it == icons().end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    return it->second;
}

// The keep mark that sharedIcon sets is cleared before each delete; nulling the fields makes a
// second call do nothing.
void freeIcon(Icon& icon) {
    for (HBITMAP b : {icon.mask, icon.colour})
        if (b) {
            Standin_GdiKeepBitmap(b, FALSE);
            DeleteObject(b);
        }
    icon.mask = icon.colour = nullptr;
}

// Memory DCs over two bitmaps for as long as the object lives.
struct Blitter {
    // Both DCs are made by the member initialisers before the constructor selects the bitmaps into
    // them.
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = nullptr, oldTo = nullptr;
    Blitter(HBITMAP source, HBITMAP target) {
        oldFrom = SelectObject(from, source);
        oldTo = SelectObject(to, target);
        SetStretchBltMode(to, COLORONCOLOR);
    }
    // The original objects go back in before the DCs are deleted, so neither bitmap is left
    // selected.
    ~Blitter() {
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
    }
};

// A copy of a bitmap at `w` x `h` (0: its own size), each pixel the one
// under its centre: a monochrome one stays monochrome, others become 32-bit
// bitmaps of the screen's format.
HBITMAP copyBitmap(HBITMAP source, int w, int h) {
    BITMAP bm{};
    // Fails for a handle that is not a bitmap.
    if (!GetObjectW(source, sizeof bm, &bm)) return nullptr;
    if (!w) w = bm.bmWidth;
    if (!h) h = bm.bmHeight;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only a 1-bit device bitmap stays monochrome; a 1-bit DIB section, having bmBits, is copied
    // to 32 bits.
    const bool mono = bm.bmBitsPixel == 1 && !bm.bmBits;
    HBITMAP out = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
    if (!out) return nullptr;
    Blitter b(source, out);
    if (!StretchBlt(b.to, 0, 0, w, h, b.from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY)) {
        DeleteObject(out);
        return nullptr;
    }
    return out;
}

// A resource's bytes, or null (the miss logged by FindResourceW).
const BYTE* resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD& size) {
    HRSRC r = FindResourceW(module, name, type);
    if (!r) return nullptr;
    HGLOBAL g = LoadResource(module, r);
    // size is written only when the resource is found; a failed lock sets
    // ERROR_RESOURCE_DATA_NOT_FOUND.
    size = SizeofResource(module, r);
    const BYTE* p = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
    if (!p) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return p;
}

// Returns false so a check can end with return badData(); pointer-returning callers pair it with
// nullptr by the comma operator.
bool badData() {
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

// A packed DIB of `size` bytes checked before a byte of it is used: the
// offset of its rows and the bytes of `rows` rows of it.
bool checkDib(const BYTE* p, DWORD size, LONG rows, size_t& bitsAt, size_t& rowBytes) {
    BITMAPINFOHEADER h;
    // The header is length-checked before it is read, and memcpy avoids reading it unaligned from
    // the resource.
    if (size < sizeof h) return badData();
    std::memcpy(&h, p, sizeof h);
    const WORD b = h.biBitCount;
    // Width may reach 4096 but height 8192, since an icon image's header counts its colour rows
    // and its mask rows together.
    if (h.biSize < 40 || h.biSize > size || h.biWidth <= 0 || h.biWidth > kMaxSide ||
        h.biHeight == 0 || std::abs((long)h.biHeight) > 2 * kMaxSide || h.biPlanes != 1 ||
        !(b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) ||
        !(h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (b == 16 || b == 32))) ||
        h.biClrUsed > 256)
        return badData();
    // Palette entries: biClrUsed if set, else 2 to the bit count up to 8 bits (256 for 8), else
    // none.
    const size_t colours = h.biClrUsed ? h.biClrUsed : b <= 8 ? size_t(1) << b : 0;
    // With a 40-byte header, BI_BITFIELDS adds three 4-byte masks: an 8-bit image with biClrUsed 0
    // has rows at 40 + 1024 = 1064.
    bitsAt = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == 40 ? 12 : 0) + colours * 4;
    // Each row is padded to 32 bits: 10 pixels at 24 bits is (240 + 31) / 32 * 4 = 32 bytes, times
    // `rows`.
    rowBytes = ((size_t)h.biWidth * b + 31) / 32 * 4 * (size_t)rows;
    // Written as size - bitsAt after checking bitsAt <= size, so no sum can overflow.
    return bitsAt <= size && rowBytes <= size - bitsAt ? true : badData();
}

// The caller must hand the DC back with ReleaseDC.
HDC screen() {
    return GetDC(nullptr);
}

// An icon or cursor image (its header's height counts the colour rows and
// the mask's) as the icon's two bitmaps.
bool readImage(const BYTE* p, DWORD size, Icon& out) {
    BITMAPINFOHEADER h;
    if (size < sizeof h) return badData();
    std::memcpy(&h, p, sizeof h);
    // A header height of 64 gives 32 rows of colour, followed by 32 rows of mask.
    const LONG rows = std::abs((long)h.biHeight) / 2;
    size_t bitsAt, colourBytes;
    // checkDib is given the halved rows, so colourBytes covers only the colour half.
    if (rows <= 0 || !checkDib(p, size, rows, bitsAt, colourBytes)) return badData();
    // One bit a pixel, padded to 32 bits: a 32-pixel-wide, 32-row mask takes 4 * 32 = 128 bytes.
    const size_t maskBytes = ((size_t)h.biWidth + 31) / 32 * 4 * (size_t)rows;
    if (maskBytes > size - bitsAt - colourBytes) return badData();
    // The colour rows as a DIB of their own height.
    std::vector<BYTE> info(p, p + bitsAt);
    auto* head = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    // The sign is kept, so bottom-up and top-down images stay so.
    head->biHeight = h.biHeight > 0 ? rows : -rows;
    head->biSizeImage = 0;
    HDC s = screen();
    out.width = h.biWidth;
    out.height = rows;
    // Made compatible with the screen, and filled from the colour rows only.
    out.colour = CreateDIBitmap(s, head, CBM_INIT, p + bitsAt,
                                reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, s);
    // The mask: 1-bit rows, 1 where transparent.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[2];
    } mask{};
    // The mask's header keeps the image's width and row order: one plane, one bit, no compression.
    mask.h = {40, h.biWidth, h.biHeight > 0 ? rows : -rows, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // c[0] stays zero (black), so 0 bits are opaque and 1 bits white, transparent.
    mask.c[1] = {255, 255, 255, 0};
    out.mask = CreateBitmap(h.biWidth, rows, 1, 1, nullptr);
    // Any failure frees whatever was made; freeIcon skips null bitmaps.
    if (!out.colour || !out.mask ||
        !SetDIBits(nullptr, out.mask, 0, (UINT)rows, p + bitsAt + colourBytes,
                   reinterpret_cast<BITMAPINFO*>(&mask), DIB_RGB_COLORS)) {
        freeIcon(out);
        return false;
    }
    return true;
}

// A group's entry: its size and the image's id.
struct Entry {
    LONG width, height;
    WORD id;
};

// The module's icon or cursor nearest `cx` x `cy` (0: the group's first).
bool loadFromModule(HMODULE module, LPCWSTR name, bool cursor, int cx, int cy, Icon& out) {
    DWORD size = 0;
    const BYTE* g = resourceBytes(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, size);
    if (!g) return false;
    // Reads a little-endian WORD at a byte offset of the group.
    auto word = [&](size_t at) { return (WORD)(g[at] | g[at + 1] << 8); };
    // A group is a 6-byte header, with the entry count at offset 4, followed by 14-byte entries.
    if (size < 6) return badData();
    const size_t count = word(4);
    // The whole entry table must fit before any entry is read.
    if (count == 0 || size < 6 + 14 * count) return badData();
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + 14 * i;
        // A cursor entry has WORD width and height, the height halved as it counts the mask rows
        // too; an icon entry has byte sizes where 0 means 256. Both carry the image id at offset
        // 12.
        if (cursor)
            entries.push_back({(LONG)word(at), (LONG)word(at + 2) / 2, word(at + 12)});
        else
            entries.push_back(
                {g[at] ? (LONG)g[at] : 256, g[at + 1] ? (LONG)g[at + 1] : 256, word(at + 12)});
    }
    const Entry* pick = &entries[0];
    if (cx || cy) {
        // Sum of side differences, with a side of 0 not counted: for 16, 32 and 48 square entries
        // and cx = cy = 40, distances are 48, 16, 16, and the strict < keeps the 32x32 one.
        auto distance = [&](const Entry& e) {
            return std::abs(e.width - (cx ? cx : e.width)) +
                   std::abs(e.height - (cy ? cy : e.height));
        };
        for (const Entry& e : entries)
            if (distance(e) < distance(*pick)) pick = &e;
    }
    const BYTE* img =
        resourceBytes(module, MAKEINTRESOURCEW(pick->id), cursor ? RT_CURSOR : RT_ICON, size);
    // The chosen image is looked up by its id in the same module.
    if (!img) return false;
    out.cursor = cursor;
    if (cursor) {
        // A cursor's image begins with its hot spot.
        if (size < 4) return badData();
        // Two little-endian WORDs, x then y, before the image's header.
        out.hot = {img[0] | img[1] << 8, img[2] | img[3] << 8};
        img += 4;
        size -= 4;
    }
    if (!readImage(img, size, out)) return false;
    // A 32x32 icon gets hot spot (16, 16).
    if (!cursor) out.hot = {out.width / 2, out.height / 2};
    // Both bitmaps are tagged with the module and the group's name, not the image id.
    Standin_GdiSetBitmapResource(out.mask, module, name);
    Standin_GdiSetBitmapResource(out.colour, module, name);
    return true;
}

// ---- The system's icons and cursors -------------------------------------------

struct Shape {
    enum { Disc, Poly, Box } kind;
    COLORREF fill;
    std::vector<POINT> pts; // Disc and Box: two corners
};
// Found by id and kind together; 32512 is both an icon and a cursor.
struct SystemPicture {
    WORD id;
    bool cursor;
    POINT hot;
    std::vector<Shape> shapes;
};

// The table is built once, at the first call; the colours and the arrow are used only to build it.
const std::vector<SystemPicture>& systemPictures() {
    const COLORREF white = RGB(255, 255, 255), black = 0, red = RGB(208, 32, 32),
                   blue = RGB(0, 64, 192), yellow = RGB(240, 200, 0);
    // The arrow with its tip at (0, 0); three cursors use it, each with hot spot (0, 0).
    const std::vector<POINT> arrow{{0, 0}, {0, 22}, {6, 17}, {10, 26}, {13, 25}, {9, 16}, {16, 16}};
    static const std::vector<SystemPicture> pictures{
        {32512,
         false,
         {16, 16},
         {{Shape::Box, white, {{2, 4}, {30, 28}}}, {Shape::Box, blue, {{2, 4}, {30, 9}}}}},
        {32513,
         false,
         {16, 16},
         {{Shape::Disc, red, {{1, 1}, {31, 31}}},
          {Shape::Poly, white, {{9, 11}, {11, 9}, {23, 21}, {21, 23}}},
          {Shape::Poly, white, {{21, 9}, {23, 11}, {11, 23}, {9, 21}}}}},
        {32514,
         false,
         {16, 16},
         {{Shape::Disc, blue, {{1, 1}, {31, 31}}},
          {Shape::Box, white, {{11, 7}, {21, 11}}},
          {Shape::Box, white, {{17, 11}, {21, 17}}},
          {Shape::Box, white, {{14, 17}, {18, 20}}},
          {Shape::Box, white, {{14, 22}, {18, 26}}}}},
        {32515,
         false,
         {16, 16},
         {{Shape::Poly, yellow, {{16, 1}, {31, 30}, {1, 30}}},
          {Shape::Box, black, {{14, 9}, {18, 21}}},
          {Shape::Box, black, {{14, 23}, {18, 27}}}}},
        {32516,
         false,
         {16, 16},
         {{Shape::Disc, blue, {{1, 1}, {31, 31}}},
          {Shape::Box, white, {{14, 6}, {18, 10}}},
          {Shape::Box, white, {{14, 12}, {18, 26}}}}},
        {32517,
         false,
         {16, 16},
         {{Shape::Box, white, {{2, 4}, {30, 28}}}, {Shape::Box, blue, {{2, 4}, {30, 9}}}}},
        {32518,
         false,
         {16, 16},
         {{Shape::Poly, blue, {{16, 1}, {29, 6}, {27, 22}, {16, 31}, {5, 22}, {3, 6}}},
          {Shape::Poly, yellow, {{16, 1}, {29, 6}, {27, 22}, {16, 31}}}}},
        {32512, true, {0, 0}, {{Shape::Poly, black, arrow}}},
        {32513,
         true,
         {16, 16},
         {{Shape::Box, black, {{12, 4}, {20, 6}}},
          {Shape::Box, black, {{15, 6}, {17, 26}}},
          {Shape::Box, black, {{12, 26}, {20, 28}}}}},
        {32514,
         true,
         {16, 16},
         {{Shape::Poly, black, {{8, 2}, {24, 2}, {16, 16}, {24, 30}, {8, 30}, {16, 16}}}}},
        {32515,
         true,
         {16, 16},
         {{Shape::Box, black, {{15, 2}, {17, 31}}}, {Shape::Box, black, {{2, 15}, {31, 17}}}}},
        {32516,
         true,
         {16, 0},
         {{Shape::Poly,
           black,
           {{16, 0}, {26, 10}, {19, 10}, {19, 31}, {13, 31}, {13, 10}, {6, 10}}}}},
        {32642,
         true,
         {16, 16},
         {{Shape::Poly, black, {{4, 4}, {12, 4}, {28, 20}, {28, 28}, {20, 28}, {4, 12}}}}},
        {32643,
         true,
         {16, 16},
         {{Shape::Poly, black, {{28, 4}, {28, 12}, {12, 28}, {4, 28}, {4, 20}, {20, 4}}}}},
        {32644,
         true,
         {16, 16},
         {{Shape::Poly,
           black,
           {{1, 16},
            {8, 9},
            {8, 14},
            {24, 14},
            {24, 9},
            {31, 16},
            {24, 23},
            {24, 18},
            {8, 18},
            {8, 23}}}}},
        {32645,
         true,
         {16, 16},
         {{Shape::Poly,
           black,
           {{16, 1},
            {23, 8},
            {18, 8},
            {18, 24},
            {23, 24},
            {16, 31},
            {9, 24},
            {14, 24},
            {14, 8},
            {9, 8}}}}},
        {32646,
         true,
         {16, 16},
         {{Shape::Box, black, {{14, 2}, {18, 30}}}, {Shape::Box, black, {{2, 14}, {30, 18}}}}},
        {32648,
         true,
         {16, 16},
         {{Shape::Disc, red, {{2, 2}, {30, 30}}},
          {Shape::Disc, white, {{7, 7}, {25, 25}}},
          {Shape::Poly, red, {{8, 11}, {11, 8}, {24, 21}, {21, 24}}}}},
        {32649,
         true,
         {12, 0},
         {{Shape::Box, black, {{10, 0}, {15, 16}}}, {Shape::Box, black, {{6, 14}, {26, 30}}}}},
        {32650,
         true,
         {0, 0},
         {{Shape::Poly, black, arrow}, {Shape::Disc, blue, {{18, 18}, {30, 30}}}}},
        {32651,
         true,
         {0, 0},
         {{Shape::Poly, black, arrow}, {Shape::Box, blue, {{20, 4}, {28, 20}}}}},
    };
    return pictures;
}

// One of the system's pictures drawn into its two bitmaps: the shapes in
// their colours over black, the mask black under them and white elsewhere.
bool drawSystem(WORD id, bool cursor, Icon& out) {
    const SystemPicture* pic = nullptr;
    // A linear search; each id and kind appears at most once in the table.
    for (const SystemPicture& p : systemPictures())
        if (p.id == id && p.cursor == cursor) pic = &p;
    if (!pic) {
        // The miss is noted against a null module, as a group resource of that id.
        Standin_NoteResourceMiss(nullptr, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON,
                                 MAKEINTRESOURCEW(id));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    out.cursor = cursor;
    out.hot = pic->hot;
    out.width = out.height = kIconSize;
    out.mask = CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr);
    out.colour = CreateBitmap(kIconSize, kIconSize, 1, 32, nullptr);
    if (!out.mask || !out.colour) {
        freeIcon(out);
        return false;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // With the null pen only brush fills are drawn, so shapes have no outline.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Pass 0 draws into the mask, pass 1 into the colour bitmap, from the same shapes.
    for (int pass = 0; pass < 2; ++pass) {
        HGDIOBJ old = SelectObject(dc, pass ? out.colour : out.mask);
        // The mask starts white, all transparent; the colours start black, which the XOR in
        // DrawIconEx leaves unchanged.
        PatBlt(dc, 0, 0, kIconSize, kIconSize, pass ? BLACKNESS : WHITENESS);
        for (const Shape& s : pic->shapes) {
            // In the mask every shape is black, opaque, whatever its fill.
            HBRUSH b = CreateSolidBrush(pass ? s.fill : RGB(0, 0, 0));
            HGDIOBJ oldBrush = SelectObject(dc, b);
            const POINT* p = s.pts.data();
            // A Box's size comes from its corners: {2, 4} to {30, 28} fills 28 by 24 pixels.
            if (s.kind == Shape::Disc)
                Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            else if (s.kind == Shape::Box)
                PatBlt(dc, p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y, PATCOPY);
            else
                Polygon(dc, p, (int)s.pts.size());
            SelectObject(dc, oldBrush);
            DeleteObject(b);
        }
        // The bitmap is deselected before the next pass selects the other one.
        SelectObject(dc, old);
    }
    SelectObject(dc, pen);
    DeleteDC(dc);
    return true;
}

// The system has no picture of that name.
void systemMiss(LPCWSTR name, bool cursor) {
    Standin_NoteResourceMiss(nullptr, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, name);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
}

// A shared icon or cursor: the one made before for that picture, else one
// made now and kept for good.
HICON sharedIcon(HMODULE module, LPCWSTR name, bool cursor, int cx, int cy) {
    const auto key = std::make_tuple(module, cursor, keyOf(name));
    {
        // The lock is released before loading, since loading calls add(), which takes the
        // non-recursive lock itself.
        std::lock_guard<std::mutex> g(g_lock);
        auto it = sharedIcons().find(key);
        // cx and cy matter only at the first load of a key; later calls get that picture whatever
        // size they ask for.
        if (it != sharedIcons().end()) return it->second;
    }
    auto icon = std::make_shared<Icon>();
    const bool made =
        module ? loadFromModule(module, name, cursor, cx, cy, *icon)
               : IS_INTRESOURCE(name) && drawSystem((WORD)(uintptr_t)name, cursor, *icon);
    if (!made) {
        // Other failures already noted their error where they happened.
        if (!module && !IS_INTRESOURCE(name)) systemMiss(name, cursor);
        return nullptr;
    }
    icon->shared = true;
    // Both bitmaps are marked kept; freeIcon clears the mark before deleting.
    Standin_GdiKeepBitmap(icon->mask, TRUE);
    Standin_GdiKeepBitmap(icon->colour, TRUE);
    HICON h = add(icon);
    std::lock_guard<std::mutex> g(g_lock);
    sharedIcons()[key] = h;
    return h;
}

// An icon the caller owns: its bitmaps copied at `w` x `h`.
HICON copyIcon(const Icon& from, int w, int h) {
    // Copying the record copies the handles only; both are replaced below, so the source's bitmaps
    // are never freed here.
    auto icon = std::make_shared<Icon>(from);
    icon->shared = false;
    icon->width = w ? w : from.width;
    icon->height = h ? h : from.height;
    // Scaled with the size: hot spot (16, 16) of a 32x32 picture becomes (24, 24) at 48x48; max
    // keeps a zero width from dividing.
    icon->hot = {from.hot.x * icon->width / std::max<LONG>(1, from.width),
                 from.hot.y * icon->height / std::max<LONG>(1, from.height)};
    icon->mask = copyBitmap(from.mask, icon->width, icon->height);
    icon->colour = copyBitmap(from.colour, icon->width, icon->height);
    // Frees whichever of the copies was made.
    if (!icon->mask || !icon->colour) {
        freeIcon(*icon);
        return nullptr;
    }
    return add(icon);
}

HBITMAP loadBitmap(HMODULE module, LPCWSTR name, bool section) {
    DWORD size = 0;
    // A null module fails with a miss noted, whatever the name.
    if (!module) {
        // The system's own bitmaps are not drawn here.
        Standin_NoteResourceMiss(nullptr, RT_BITMAP, name);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const BYTE* p = resourceBytes(module, name, RT_BITMAP, size);
    if (!p) return nullptr;
    BITMAPINFOHEADER h;
    size_t bitsAt, rowBytes;
    if (size < sizeof h) return badData(), nullptr;
    std::memcpy(&h, p, sizeof h);
    // A plain bitmap's rows are its full header height.
    if (!checkDib(p, size, std::abs((long)h.biHeight), bitsAt, rowBytes)) return nullptr;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(p);
    HBITMAP b = nullptr;
    if (section) {
        void* bits = nullptr;
        b = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Exactly rowBytes bytes are copied, the amount checkDib found inside the resource.
        if (b) std::memcpy(bits, p + bitsAt, rowBytes);
    } else {
        HDC s = screen();
        // A device bitmap made compatible with the screen.
        b = CreateDIBitmap(s, &info->bmiHeader, CBM_INIT, p + bitsAt, info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, s);
    }
    if (b) Standin_GdiSetBitmapResource(b, module, name);
    return b;
}

BOOL destroy(HICON h) {
    std::shared_ptr<Icon> icon;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = icons().find(h);
        if (it == icons().end()) {
            SetLastError(ERROR_INVALID_CURSOR_HANDLE);
            return FALSE;
        }
        // Shared records stay in the map and keep their bitmaps; the call still succeeds.
        if (it->second->shared) return TRUE; // the system's; it stays
        icon = it->second;
        // Removed under the lock; the bitmaps are freed after it is released.
        icons().erase(it);
    }
    freeIcon(*icon);
    return TRUE;
}

} // namespace

void resetIcons() {
    // The module's shared pictures go (a module may be loaded again at
    // another place); the system's stay.
    std::vector<std::shared_ptr<Icon>> gone;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto& shared = sharedIcons();
        for (auto it = shared.begin(); it != shared.end();) {
            // Only entries with a module are removed; each is taken out of both maps before its
            // bitmaps are freed outside the lock.
            if (std::get<0>(it->first)) {
                gone.push_back(icons()[it->second]);
                icons().erase(it->second);
                it = shared.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& icon : gone)
        if (icon) freeIcon(*icon);
}

} // namespace u32

using namespace u32;

QOVA_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    // Always a device bitmap, never a DIB section.
    return loadBitmap(reinterpret_cast<HMODULE>(instance), name, false);
}

QOVA_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Always shared, and asks for the 32x32 entry of a module's group.
    return sharedIcon(reinterpret_cast<HMODULE>(instance), name, false, kIconSize, kIconSize);
}

QOVA_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    return sharedIcon(reinterpret_cast<HMODULE>(instance), name, true, kIconSize, kIconSize);
}

QOVA_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy,
                           UINT flags) {
    auto module = reinterpret_cast<HMODULE>(instance);
    // Reading from files is refused before any other check.
    if (flags & LR_LOADFROMFILE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Sizes run from 0 to 4096; 0 leaves the choice to the loader.
    if (cx < 0 || cy < 0 || cx > kMaxSide || cy > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (type == IMAGE_BITMAP) return loadBitmap(module, name, (flags & LR_CREATEDIBSECTION) != 0);
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool cursor = type == IMAGE_CURSOR;
    // Without LR_DEFAULTSIZE, cx = cy = 0 takes a group's first entry at its own size.
    if (flags & LR_DEFAULTSIZE) {
        if (!cx) cx = kIconSize;
        if (!cy) cy = kIconSize;
    }
    // LR_SHARED ignores a size change after the first load of that picture.
    if (flags & LR_SHARED) return sharedIcon(module, name, cursor, cx, cy);
    Icon loaded;
    const bool made =
        module ? loadFromModule(module, name, cursor, cx, cy, loaded)
               : IS_INTRESOURCE(name) && drawSystem((WORD)(uintptr_t)name, cursor, loaded);
    if (!made) {
        if (!module && !IS_INTRESOURCE(name)) systemMiss(name, cursor);
        return nullptr;
    }
    // An exact or unasked-for size keeps the loaded bitmaps as they are; otherwise, for example cx
    // = 48 on a 32x32 image, a scaled copy is made and the loaded bitmaps are freed.
    if ((!cx || cx == loaded.width) && (!cy || cy == loaded.height))
        return add(std::make_shared<Icon>(loaded));
    HICON h = copyIcon(loaded, cx, cy);
    freeIcon(loaded);
    return h;
}

QOVA_API HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    if (cx < 0 || cy < 0 || cx > kMaxSide || cy > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (type == IMAGE_BITMAP) {
        auto source = reinterpret_cast<HBITMAP>(image);
        BITMAP bm{};
        if (!GetObjectW(source, sizeof bm, &bm)) return nullptr;
        // LR_COPYRETURNORG gives back the same handle when no side changes.
        if ((flags & LR_COPYRETURNORG) && (!cx || cx == bm.bmWidth) && (!cy || cy == bm.bmHeight))
            return image;
        HBITMAP copy = copyBitmap(source, cx, cy);
        // The original goes only once the copy exists.
        if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(source);
        return copy;
    }
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Icon> icon = iconOf(reinterpret_cast<HICON>(image));
    if (!icon) return nullptr;
    if ((flags & LR_COPYRETURNORG) && (!cx || cx == icon->width) && (!cy || cy == icon->height))
        return image;
    HICON copy = copyIcon(*icon, cx, cy);
    // destroy leaves a shared original in place.
    if (copy && (flags & LR_COPYDELETEORG)) destroy(reinterpret_cast<HICON>(image));
    return copy;
}

QOVA_API BOOL DestroyIcon(HICON icon) {
    return destroy(icon);
}

QOVA_API BOOL DestroyCursor(HCURSOR cursor) {
    return destroy(cursor);
}

// The handle is checked before info, so a bad handle gives ERROR_INVALID_CURSOR_HANDLE even with
// null info.
QOVA_API BOOL GetIconInfo(HICON h, ICONINFO* info) {
    std::shared_ptr<Icon> icon = iconOf(h);
    if (!icon) return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = ICONINFO{};
    info->fIcon = !icon->cursor;
    info->xHotspot = (DWORD)icon->hot.x;
    info->yHotspot = (DWORD)icon->hot.y;
    // Both bitmaps are new copies the caller must delete; on any failure both go and info is
    // zeroed.
    info->hbmMask = copyBitmap(icon->mask, 0, 0);
    info->hbmColor = copyBitmap(icon->colour, 0, 0);
    if (!info->hbmMask || !info->hbmColor) {
        if (info->hbmMask) DeleteObject(info->hbmMask);
        if (info->hbmColor) DeleteObject(info->hbmColor);
        *info = ICONINFO{};
        return FALSE;
    }
    return TRUE;
}

QOVA_API BOOL DrawIconEx(HDC hdc, int x, int y, HICON h, int cx, int cy, UINT step, HBRUSH brush,
                         UINT flags) {
    (void)step;
    std::shared_ptr<Icon> icon = iconOf(h);
    if (!icon) return FALSE;
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // cx if given, else 32 with DI_DEFAULTSIZE, else the icon's own width; the same for cy.
    const int w = cx ? cx : (flags & DI_DEFAULTSIZE) ? kIconSize : icon->width;
    const int ht = cy ? cy : (flags & DI_DEFAULTSIZE) ? kIconSize : icon->height;
    if (brush) {
        RECT r{x, y, x + w, y + ht};
        // The brush fills the whole target before the icon is drawn over it.
        if (!FillRect(hdc, &r, brush)) return FALSE;
    }
    // The mask's bits as black and white whatever the DC's colours are.
    const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0)),
                   back = SetBkColor(hdc, RGB(255, 255, 255));
    const int mode = SetStretchBltMode(hdc, COLORONCOLOR);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, icon->mask);
    BOOL ok = TRUE;
    // With DI_IMAGE too, AND blacks out the opaque pixels and leaves the transparent ones; alone,
    // the mask is copied as it is.
    if (flags & DI_MASK)
        ok = StretchBlt(hdc, x, y, w, ht, mem, 0, 0, icon->width, icon->height,
                        (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    if (ok && (flags & DI_IMAGE)) {
        SelectObject(mem, icon->colour);
        // XOR then puts colours on the blacked pixels and leaves the background where the colour
        // is black; alone, the colours are copied.
        ok = StretchBlt(hdc, x, y, w, ht, mem, 0, 0, icon->width, icon->height,
                        (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
    }
    // The mask goes back out of mem, and the DC's mode and colours are restored.
    SelectObject(mem, old);
    DeleteDC(mem);
    SetStretchBltMode(hdc, mode);
    SetTextColor(hdc, text);
    SetBkColor(hdc, back);
    return ok;
}

QOVA_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // DI_NORMAL draws mask and image, and DI_DEFAULTSIZE draws at 32x32.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// Counts only owned records, either the icons or the cursors; shared ones are never counted.
QOVA_API long Standin_User32LiveIcons(BOOL cursors) {
    std::lock_guard<std::mutex> g(g_lock);
    long n = 0;
    for (const auto& [h, icon] : icons())
        if (!icon->shared && icon->cursor == (cursors != FALSE)) ++n;
    return n;
}
