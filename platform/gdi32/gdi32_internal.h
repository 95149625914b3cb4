// What the pieces of the GDI stand-in share: the handle table of GDI
// objects, the objects themselves, the state of a DC and its record.
#pragma once

#include "standin/gdi32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

enum class Kind { Dc, Pen, Brush, Palette, Bitmap, Region, Font };

struct Object {
    virtual ~Object() = default;
    Kind kind;
    HGDIOBJ handle = nullptr;
    bool stock = false;
    explicit Object(Kind k) : kind(k) {}
};

// Registers a new object and gives it its handle. Handles are never reused,
// so a stale one finds nothing.
HGDIOBJ add(std::shared_ptr<Object> object);
// The live object of that kind behind a handle, or null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<Object> find(HGDIOBJ handle);
template <class T> std::shared_ptr<T> get(HGDIOBJ handle, Kind kind) {
    std::shared_ptr<Object> o = find(handle);
    if (!o || o->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(o);
}
// Takes the handle out of the table; an object still selected somewhere
// keeps its handle until the last selection lets it go.
void remove(HGDIOBJ handle);
// Drops the handles of deleted objects that nothing holds any longer. A
// function that lets selections go declares one first, so that it runs
// after the function's own references are gone.
struct Sweep {
    ~Sweep();
};

// A device-independent copy of a bitmap: rows top row first, each padded to
// 32 bits. `table` holds the colour table as given (RGBQUADs, or WORD
// indexes into the DC's palette with DIB_PAL_COLORS); a monochrome bitmap
// made with CreateBitmap has none and takes the DC's colours when used.
struct Dib {
    LONG width = 0, height = 0;
    WORD bitCount = 0;
    DWORD compression = BI_RGB;
    UINT usage = DIB_RGB_COLORS;
    std::vector<BYTE> table;
    std::vector<BYTE> bits;
    bool bottomUp = false; // a DIB section's rows as the application laid them out
    // Rows that stay in an application's buffer for the length of one call
    // (a printer's blit reads them in place); `bits` is then empty.
    const BYTE* view = nullptr;
    const BYTE* rows() const { return view ? view : bits.data(); }
    static size_t stride(LONG width, WORD bitCount) {
        return ((size_t)width * bitCount + 31) / 32 * 4;
    }
};

// A packed DIB read as its header describes it; false with error 87 for a
// header that claims what cannot be.
bool readPackedDib(const void* packed, UINT usage, Dib& out);
// The header and colour table of a DIB whose rows lie elsewhere: `out`
// without bits, and the height as the header gives it (positive: bottom up).
bool readDibInfo(const void* info, UINT usage, Dib& out, LONG& signedHeight);
// Bytes of the header, masks and colour table of a DIB read with readDibInfo.
size_t dibHeaderBytes(const Dib& d, const void* info);

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    bool extended = false; // made by ExtCreatePen
    DWORD style = PS_SOLID;
    DWORD width = 0;
    LOGBRUSH brush{};                   // lbHatch of a pattern is not kept
    std::shared_ptr<const Dib> pattern; // BS_PATTERN, BS_DIBPATTERNPT
    std::vector<DWORD> dashes;          // PS_USERSTYLE
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    ULONG hatch = 0;
    std::shared_ptr<const Dib> pattern;
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    Dib dib;
    bool section = false; // made by CreateDIBSection: its bits are the caller's
    // Where it came from, for tests: a module's resource, or the rectangle
    // of another bitmap that the last blit into it read.
    HMODULE module = nullptr;
    std::u16string resource; // "#12" for a number
    HGDIOBJ cutFrom = nullptr;
    RECT cut{0, 0, 0, 0};
};

// A region as bands of rows, top to bottom, each with the spans of pixels it
// holds, left to right, as pairs [x0, x1). Bands do not touch others with
// the same spans, and none is empty.
struct Band {
    LONG top, bottom;
    std::vector<LONG> xs;
};
struct Rgn {
    std::vector<Band> bands;
    static Rgn rect(LONG left, LONG top, LONG right, LONG bottom);
    bool empty() const { return bands.empty(); }
    size_t rectCount() const;
    int complexity() const; // NULLREGION, SIMPLEREGION, COMPLEXREGION
    RECT box() const;       // all 0 when empty
    std::vector<RECT> rects() const;
};
Rgn combine(const Rgn& a, const Rgn& b, int mode);
// The region moved by (x, y); the caller keeps it within the coordinates.
Rgn moved(Rgn r, LONG x, LONG y);
// Pixels whose centres lie inside the figures (closed polygons in 28.4), on
// an edge those with the inside to their right or below.
Rgn polygon(const std::vector<std::vector<POINTFIX>>& figures, int fillMode);
Rgn ellipse(LONG left, LONG top, LONG right, LONG bottom);
// Rows from `top` down, each a list of [x0, x1) pairs in any order that may
// overlap, as a region.
Rgn spanRows(LONG top, std::vector<std::vector<LONG>> rows);

struct Region : Object {
    Region() : Object(Kind::Region) {}
    Rgn rgn;
};

// A logical font: what the application asked for; fonts.cpp maps it onto
// an installed face when a DC uses it.
struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTW lf{};
};
// The font of a DC realised for its device and size (fonts.cpp).
struct RealFont;

// A figure in device 28.4: its points with what each one is (the start,
// the end of a line, or one of a Bezier's three points), open or closed.
struct Figure {
    enum : BYTE { Start, Line, Curve };
    std::vector<POINTFIX> pts;
    std::vector<BYTE> kinds;
    bool closed = false;
    void start(POINTFIX p);
    void line(POINTFIX p);
    void curve(POINTFIX a, POINTFIX b, POINTFIX c);
};
// A path being built by the drawing calls. While the last figure is open
// and `joins` holds, lines drawn from the current position extend it.
struct Path {
    enum { None, Open, Closed } state = None;
    std::vector<Figure> figures;
    bool joins = false;
};

// Everything SaveDC saves.
struct State {
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Palette> palette;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int charExtra = 0;
    std::shared_ptr<Font> font; // null: the default font
    int breakExtra = 0, breakCount = 0;
    bool hasClip = false;
    Rgn clip; // device pixels, as selected (not yet cut to the surface)
    Path path;
    POINT current{0, 0}; // the current position, logical
    int arcDirection = AD_COUNTERCLOCKWISE;
    POINT brushOrg{0, 0};
    int stretchMode = BLACKONWHITE;
};

// What GetDeviceCaps answers, and the surface drawing is clipped to.
struct Caps {
    int version = 0, technology = DT_RASPRINTER;
    int horzSize = 0, vertSize = 0; // millimetres
    int horzRes = 0, vertRes = 0;
    int bitsPixel = 1, planes = 1, numColors = 2;
    int textCaps = 0;
    int aspectX = 0, aspectY = 0, aspectXY = 0;
    int logPixelsX = 0, logPixelsY = 0;
    int sizePalette = 0;
    int physWidth = 0, physHeight = 0, physOffsetX = 0, physOffsetY = 0;
    LONG surfaceWidth = 0, surfaceHeight = 0;
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    ~Dc() override;
    enum Type { Printer, Screen, Recording, Memory, Window } type = Printer;
    HWND window = nullptr; // a window DC's window (user32 made it)
    State st;
    std::vector<State> saved;
    bool inDoc = false, inPage = false;
    // A printer's.
    STANDIN_DDI_DRIVER* driver = nullptr;
    STANDIN_DDI_DC* host = nullptr;
    HANDLE printer = nullptr; // the handle the document events get
    HMODULE uiLibrary = nullptr;
    PFN_DrvDocumentEvent documentEvent = nullptr;
    // The fonts realised last, the most recent first, each kept while it
    // serves: text switching between a few fonts realises each once.
    std::vector<std::shared_ptr<RealFont>> realFonts;
    // A screen's, a recording DC's or a memory DC's.
    Caps fixedCaps;
    // A memory DC's selected bitmap, or the surface of a window DC's
    // top-level window.
    std::shared_ptr<Bitmap> bitmap;
    // A window DC's place on that surface (pixels of the surface): its
    // device origin, the rectangle it covers and the part of it that shows.
    POINT origin{0, 0};
    RECT area{0, 0, 0, 0};
    Rgn visible;
    // The record.
    bool recording = false;
    std::vector<STANDIN_GDI_RECORD> records;
    std::vector<unsigned long> recordSerials; // which call wrote each record
    unsigned long recordSerial = 0;
};

// The live DC behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<Dc> dcOf(HDC hdc);
inline HDC handleOf(const Dc& dc) {
    return reinterpret_cast<HDC>(dc.handle);
}
Caps caps(const Dc& dc);

// Printer DCs (printer.cpp): made on a printer, ended (an open document
// aborted, the DC's end announced to the user interface), and their driver,
// printer and user-interface library let go (again and again, harmlessly).
HDC createPrinterDC(LPCWSTR device, const DEVMODEW* devmode);
void endPrinterDC(Dc& dc);
void closePrinter(Dc& dc);
// The stock objects a new DC starts with.
void defaultObjects(State& st);
// The clip within the surface: false when the DC has no clip.
bool surfaceClip(const Dc& dc, Rgn& out);
// The clip as the engine hands it to a driver, cut further to `cut` when
// given: TRUE with null when nothing is left to draw.
BOOL clipObject(const Dc& dc, const Rgn* cut, CLIPOBJ** out);

// Exact arithmetic of coordinates: quotients rounded down, and results held
// to 32 bits.
inline __int128 floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}
inline LONG clampLong(__int128 v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (LONG)v;
}

// Coordinates (mapping.cpp).
POINTFIX toFix(const State& st, POINT p);
POINT toDevice(const State& st, POINT p);
POINT toLogical(const State& st, POINT p);

// A call on a DC, recorded when the DC records: the record and the state
// are taken when the call begins, the answer when it returns through
// `operator()`.
class Call {
  public:
    Call(Dc* dc, const char* name);
    Call(Dc* dc, const char* name, const char* format, ...) __attribute__((format(printf, 4, 5)));
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    template <class R> R operator()(R r) {
        if constexpr (std::is_pointer_v<R>)
            result_ = reinterpret_cast<INT_PTR>(r);
        else
            result_ = (INT_PTR)r;
        return r;
    }

  private:
    void begin();
    Dc* dc_;
    STANDIN_GDI_RECORD rec_{};
    INT_PTR result_ = 0;
    size_t index_ = 0;
    unsigned long serial_ = 0; // 0: not recorded
};
// Text of a handle for the record.
std::string hex(const void* p);

// The engine objects of one drawing call on a printer DC, made as the call
// needs them and freed when it ends (draw.cpp).
struct EngineCall {
    explicit EngineCall(Dc& dc) : dc(dc) {}
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
    Dc& dc;
    // The DC's clip; false when it leaves nothing to draw.
    bool clip(CLIPOBJ*& out);
    // A brush of the DC's device; null for BS_NULL or on failure.
    BRUSHOBJ* brush(UINT style, COLORREF color, ULONG hatch, std::shared_ptr<const Dib> pattern);
    // A bitmap over the bits of a DIB (kept alive by the call) and the
    // translation of its colours to the device's.
    bool bitmap(std::shared_ptr<const Dib> dib, SURFOBJ*& so, XLATEOBJ*& xlate);
    PATHOBJ* path(const std::vector<Figure>& figures, bool curves);
    XFORMOBJ* xform();
    std::vector<BRUSHOBJ*> brushes;
    std::vector<HSURF> surfaces;
    std::vector<XLATEOBJ*> xlates;
    std::vector<PATHOBJ*> paths;
    std::vector<std::shared_ptr<const Dib>> dibs;
    XFORMOBJ* xf = nullptr;
    CLIPOBJ* co = nullptr;
};
// The driver's graphics caps, 0 for a DC without a driver.
FLONG graphicsCaps(const Dc& dc);
// memoryBlit of an unstretched `dst` (device pixels) limited to `area`,
// which lies within the DC's clip and `dst`.
bool memoryBlitIn(Dc& dc, const Rgn& area, const RECTL& dst, const Dc* srcDc, const Dib* src,
                  const RECTL& srcRect, DWORD rop);
// The pixels of `area` (device pixels, within the DC's clip) in a memory
// DC's bitmap blitted with a ROP3 of `brush` over them.
bool memoryFill(Dc& dc, const Rgn& area, DWORD rop, const Brush& brush);

// A binary mix (R2_ in the low byte, the background's in the next) as the
// ROP4 of a blit of the brush over the destination (draw.cpp); the ROP3 of
// a foreground mix alone, as memoryFill takes it.
ROP4 rop4OfMix(MIX mix);
DWORD rop3OfMix(int rop2);

// `rows` rows of `from` (from its row `fromRow`, top row 0) into `to` (from
// `toRow`), as wide as the narrower, each pixel in the colour it shows by
// the colour rules (bitmaps without colours take those of `st`).
void convertRows(const Dib& from, LONG fromRow, Dib& to, LONG toRow, LONG rows, const State& st);
// A copy of the bitmap in its own format at another size, each pixel the
// one under its centre; the caller bounds the size.
Dib scaledCopy(const Dib& d, LONG width, LONG height);
// The pixels of `area` (within the bitmap) as rows of red, green and blue
// bytes, by the colours `st` gives a bitmap without its own.
std::vector<BYTE> rgbRows(const Dib& d, const State& st, const RECT& area);

// The colour of a memory DC's pixel (device pixels); false outside the
// bitmap or the clip.
bool memoryPixel(const Dc& dc, LONG x, LONG y, COLORREF& colour);

// A DC that draws into a bitmap with the stand-in's rasteriser: a memory
// DC, or a window's DC placed on its top-level window's surface. Its device
// pixels lie at `origin` in the bitmap.
inline bool rasterDc(const Dc& dc) {
    return (dc.type == Dc::Memory || dc.type == Dc::Window) && dc.bitmap;
}

// The pixels of a raster DC that make its picture: a memory DC's whole
// bitmap, a window DC's rectangle of its surface.
RECT pictureArea(const Dc& dc);

// A drawing call's DC: a printer's inside a page, a memory DC's, or a
// recording DC's (which draws nothing); else false with the error set.
bool drawable(const Dc& dc);

// A blit into a memory DC's bitmap with any ROP3 (bitmap_rop.cpp): `dst` in
// its pixels (mirrored when its corners are exchanged), the source's
// rectangle in its rows (top row 0), stretched to `dst`; its colours are the
// source DC's (null: the target's); the pattern is `brush` (null: the DC's
// brush). False with the error set.
bool memoryBlit(Dc& dc, const RECTL& dst, const Dc* srcDc, const Dib* src, const RECTL& srcRect,
                DWORD rop, const Brush* brush = nullptr);

// Paths (path.cpp). Figures in device 28.4 go into the DC's open path (the
// drawing calls' and the glyph outlines of text alike); false with
// ERROR_CAN_NOT_COMPLETE when no path is open.
bool appendToPath(Dc& dc, std::vector<Figure> figures);
// Curves replaced by the lines that follow them within a quarter pixel.
Figure flattened(const Figure& f);
// The figures as closed polygons, curves flattened, for regions.
std::vector<std::vector<POINTFIX>> polygons(const std::vector<Figure>& figures);

} // namespace gdi
