// The handle table of GDI objects, the stock objects, and selecting and
// deleting objects.
#include "gdi32_internal.h"

#include <cstring>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace gdi {
namespace {

// g_lock guards table() and pending(); every access to them shown here, including Sweep and
// Standin_GdiLiveObjects, holds it.
std::mutex g_lock;
std::unordered_map<HGDIOBJ, std::shared_ptr<Object>>& table() {
    // The map is reached through a pointer that is never deleted here, so no destructor runs on it
    // at program exit.
    static auto* t = new std::unordered_map<HGDIOBJ, std::shared_ptr<Object>>;
    return *t;
}
// Objects deleted while still selected somewhere.
std::vector<HGDIOBJ>& pending() {
    // This holds handles whose objects still had holders other than the table when deleted. Sweep
    // erases each one once the table holds the last reference.
    static auto* p = new std::vector<HGDIOBJ>;
    return *p;
}
// The counter is atomic, so add takes its serial before locking. Serials only grow, which keeps
// handles from repeating.
std::atomic<uintptr_t> g_serial{1};

// The stock objects, made once.
struct Stock {
    // The array is indexed by the stock-object constants. Indices with no object stay null, and
    // GetStockObject returns null for them.
    std::shared_ptr<Object> objects[DEFAULT_GUI_FONT + 1];
    Stock() {
        auto brush = [](COLORREF c, UINT style) {
            auto b = std::make_shared<Brush>();
            b->style = style;
            b->color = c;
            return b;
        };
        auto pen = [](COLORREF c, DWORD style) {
            auto p = std::make_shared<Pen>();
            p->style = style;
            p->brush = {BS_SOLID, c, 0};
            return p;
        };
        objects[WHITE_BRUSH] = brush(RGB(255, 255, 255), BS_SOLID);
        objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), BS_SOLID);
        objects[GRAY_BRUSH] = brush(RGB(128, 128, 128), BS_SOLID);
        objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), BS_SOLID);
        objects[BLACK_BRUSH] = brush(RGB(0, 0, 0), BS_SOLID);
        objects[NULL_BRUSH] = brush(0, BS_NULL);
        objects[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
        objects[BLACK_PEN] = pen(RGB(0, 0, 0), PS_SOLID);
        objects[NULL_PEN] = pen(0, PS_NULL);
        // The default palette: the twenty static colours of the system.
        static const BYTE colours[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        auto pal = std::make_shared<Palette>();
        for (auto& c : colours)
            pal->entries.push_back({c[0], c[1], c[2], 0});
        objects[DEFAULT_PALETTE] = pal;
        // The default font: the default size, no face asked for.
        objects[SYSTEM_FONT] = std::make_shared<Font>();
        objects[DEVICE_DEFAULT_FONT] = std::make_shared<Font>();
        // The user interface's font: 8 points on the screen, a normal weight.
        auto gui = std::make_shared<Font>();
        // A negative lfHeight gives the character height. At 96 pixels per inch, 8 points is 8 *
        // 96 / 72 ≈ 10.7, rounded to 11.
        gui->lf.lfHeight = -11;
        gui->lf.lfWeight = FW_NORMAL;
        gui->lf.lfCharSet = DEFAULT_CHARSET;
        objects[DEFAULT_GUI_FONT] = gui;
        // The stock flag makes DeleteObject a no-op for these objects and keeps them out of the
        // live counts. add gives each one its handle when stock() first builds them.
        for (auto& o : objects)
            if (o) {
                o->stock = true;
                add(o);
            }
    }
};
Stock& stock() {
    static auto* s = new Stock;
    return *s;
}

} // namespace

// The handle is the serial shifted left by four, ORed with the kind's value; for example, serial 3
// with kind value 2 gives 0x32. The handle is stored in the object before insertion, so a later
// find returns an object that already knows its handle.
HGDIOBJ add(std::shared_ptr<Object> object) {
    uintptr_t serial = g_serial++;
    auto h = reinterpret_cast<HGDIOBJ>(serial << 4 | (uintptr_t)object->kind);
    object->handle = h;
    std::lock_guard<std::mutex> g(g_lock);
    table()[h] = std::move(object);
    return h;
}

// The returned shared_ptr keeps the object alive for the caller, even if it is deleted meanwhile.
std::shared_ptr<Object> find(HGDIOBJ handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto it = table().find(handle);
    return it == table().end() ? nullptr : it->second;
}

// A use count of 1 means only the table holds the object, so it can go now. Otherwise a DC's state
// or some caller still refers to it, and the handle stays findable until a Sweep sees it free.
void remove(HGDIOBJ handle) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = table().find(handle);
    if (it == table().end()) return;
    if (it->second.use_count() == 1)
        table().erase(it);
    else
        pending().push_back(handle);
}

// Removal swaps the last entry into slot i and does not advance i, so the swapped-in entry is
// checked too. Handles already gone from the table are simply dropped.
Sweep::~Sweep() {
    std::lock_guard<std::mutex> g(g_lock);
    auto& p = pending();
    for (size_t i = 0; i < p.size();) {
        auto it = table().find(p[i]);
        if (it == table().end() || it->second.use_count() == 1) {
            if (it != table().end()) table().erase(it);
            p[i] = p.back();
            p.pop_back();
        } else {
            ++i;
        }
    }
}

// A fresh state gets the black pen, white brush, default palette and system font, all shared with
// the stock table. SelectObject relies on pen, brush and font never being null.
void defaultObjects(State& st) {
    Stock& s = stock();
    st.pen = std::static_pointer_cast<Pen>(s.objects[BLACK_PEN]);
    st.brush = std::static_pointer_cast<Brush>(s.objects[WHITE_BRUSH]);
    st.palette = std::static_pointer_cast<Palette>(s.objects[DEFAULT_PALETTE]);
    st.font = std::static_pointer_cast<Font>(s.objects[SYSTEM_FONT]);
}

} // namespace gdi

using namespace gdi;

// The result is zeroed first. The count then takes, by kind, every object that is neither stock
// nor deleted-but-pending.
QOVA_API void Standin_GdiLiveObjects(STANDIN_GDI_LIVE* out) {
    if (!out) return;
    *out = STANDIN_GDI_LIVE{};
    std::lock_guard<std::mutex> g(g_lock);
    const auto& p = pending();
    for (const auto& [h, o] : table()) {
        if (o->stock || std::find(p.begin(), p.end(), h) != p.end()) continue;
        switch (o->kind) {
        case Kind::Dc:
            ++out->dcs;
            break;
        case Kind::Bitmap:
            ++out->bitmaps;
            break;
        case Kind::Brush:
            ++out->brushes;
            break;
        case Kind::Pen:
            ++out->pens;
            break;
        case Kind::Font:
            ++out->fonts;
            break;
        case Kind::Region:
            ++out->regions;
            break;
        case Kind::Palette:
            ++out->palettes;
            break;
        }
    }
}

QOVA_API HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > DEFAULT_GUI_FONT || !stock().objects[index]) return nullptr;
    return stock().objects[index]->handle;
}

namespace {

// A null out asks only for the size. A buffer smaller than the record fails with 0, and otherwise
// exactly bytes are copied, not size.
int copyOut(const void* record, int bytes, int size, void* out) {
    if (!out) return bytes;
    if (size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, record, (size_t)bytes);
    return bytes;
}

} // namespace

QOVA_API int GetObjectW(HGDIOBJ object, int size, void* out) {
    std::shared_ptr<Object> o = find(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind) {
    case Kind::Bitmap: {
        const Bitmap& b = static_cast<const Bitmap&>(*o);
        const Dib& d = b.dib;
        DIBSECTION ds{};
        ds.dsBm.bmWidth = d.width;
        ds.dsBm.bmHeight = d.height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = d.bitCount;
        // For a bitmap that is not a section, each row is rounded up to 16-bit words: width 3 at
        // 24 bits is 72 bits, and (72+15)/16*2 gives 10 bytes.
        ds.dsBm.bmWidthBytes = b.section ? (LONG)Dib::stride(d.width, d.bitCount)
                                         : (LONG)(((size_t)d.width * d.bitCount + 15) / 16 * 2);
        // ds was zero-initialised, so a plain bitmap reports bmBits as null.
        if (!b.section) return copyOut(&ds.dsBm, (int)sizeof(BITMAP), size, out);
        ds.dsBm.bmBits = const_cast<BYTE*>(d.bits.data());
        // A top-down DIB reports a negative height. The colour count is the table size over 4, one
        // RGBQUAD per entry, and is given only up to 8 bits per pixel.
        ds.dsBmih = {sizeof(BITMAPINFOHEADER),
                     d.width,
                     d.bottomUp ? d.height : -d.height,
                     1,
                     d.bitCount,
                     d.compression,
                     (DWORD)d.bits.size(),
                     0,
                     0,
                     d.bitCount <= 8 ? (DWORD)(d.table.size() / 4) : 0,
                     0};
        // With BI_BITFIELDS, the table's first 12 bytes are the three DWORD masks.
        if (d.compression == BI_BITFIELDS && d.table.size() >= 12)
            std::memcpy(ds.dsBitfields, d.table.data(), 12);
        // A caller asking for less than the section's record gets the bitmap.
        if (out && size < (int)sizeof(DIBSECTION))
            return copyOut(&ds.dsBm, (int)sizeof(BITMAP), size, out);
        return copyOut(&ds, (int)sizeof(DIBSECTION), size, out);
    }
    case Kind::Pen: {
        const Pen& p = static_cast<const Pen&>(*o);
        // Extended pens are also reported as a LOGPEN, and the width goes in the x member with y
        // at 0.
        LOGPEN lp{p.style, POINT{(LONG)p.width, 0}, p.brush.lbColor};
        return copyOut(&lp, (int)sizeof lp, size, out);
    }
    case Kind::Brush: {
        const Brush& b = static_cast<const Brush&>(*o);
        // lbHatch is filled only for hatched brushes; every other style reports 0.
        LOGBRUSH lb{b.style, b.color, b.style == BS_HATCHED ? (ULONG_PTR)b.hatch : 0};
        return copyOut(&lb, (int)sizeof lb, size, out);
    }
    case Kind::Font:
        return copyOut(&static_cast<const Font&>(*o).lf, (int)sizeof(LOGFONTW), size, out);
    // Regions, palettes and DCs have no record here and fail as an invalid handle.
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

QOVA_API DWORD GetObjectType(HGDIOBJ object) {
    std::shared_ptr<Object> o = find(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind) {
    case Kind::Dc:
        return OBJ_DC;
    case Kind::Pen:
        // Only pens made by ExtCreatePen carry extended.
        return static_cast<Pen&>(*o).extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Palette:
        return OBJ_PAL;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::Font:
        return OBJ_FONT;
    }
    return 0;
}

QOVA_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    // Declared first, Sweep is destroyed last, after dc and o are released, so their references do
    // not hold back objects pending deletion.
    Sweep sweep;
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    Call call(dc.get(), "SelectObject", "%s", hex(object).c_str());
    std::shared_ptr<Object> o = find(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return call(HGDIOBJ(nullptr));
    }
    State& st = dc->st;
    HGDIOBJ previous = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        previous = st.pen->handle;
        st.pen = std::static_pointer_cast<Pen>(o);
        break;
    case Kind::Brush:
        previous = st.brush->handle;
        st.brush = std::static_pointer_cast<Brush>(o);
        break;
    case Kind::Font:
        previous = st.font->handle;
        st.font = std::static_pointer_cast<Font>(o);
        break;
    case Kind::Region: {
        // As SelectClipRgn: a copy becomes the clip.
        st.clip = static_cast<Region&>(*o).rgn;
        st.hasClip = true;
        Rgn within;
        surfaceClip(*dc, within);
        return call(reinterpret_cast<HGDIOBJ>((intptr_t)within.complexity()));
    }
    case Kind::Bitmap:
        if (dc->type != Dc::Memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return call(HGDIOBJ(nullptr));
        }
        // A memory DC is expected to hold a bitmap here, since its handle is read without a null
        // check.
        previous = dc->bitmap->handle;
        dc->bitmap = std::static_pointer_cast<Bitmap>(o);
        break;
    default:
        // Palettes have SelectPalette; bitmaps need a memory DC.
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(HGDIOBJ(nullptr));
    }
    return call(previous);
}

QOVA_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    Call call(dc.get(), "GetCurrentObject", "%u", type);
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return call(dc->st.pen->handle);
    case OBJ_BRUSH:
        return call(dc->st.brush->handle);
    case OBJ_PAL:
        return call(dc->st.palette->handle);
    case OBJ_BITMAP:
        return call(dc->bitmap ? dc->bitmap->handle : HGDIOBJ(nullptr));
    case OBJ_FONT:
        return call(dc->st.font->handle);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(HGDIOBJ(nullptr));
    }
}

// DC handles are refused. Stock objects report TRUE and stay alive. Dropping this function's own
// reference before remove lets the use count show the remaining holders. For example, a brush
// selected in one DC has count 2 and goes to pending; once the DC selects another brush and a
// Sweep runs, the count is 1 and the brush is erased.
QOVA_API BOOL DeleteObject(HGDIOBJ object) {
    std::shared_ptr<Object> o = find(object);
    if (!o || o->kind == Kind::Dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    o.reset();
    remove(object);
    return TRUE;
}
