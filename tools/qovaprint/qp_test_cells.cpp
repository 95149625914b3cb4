// The drawing kinds of the test page, one cell each.
#include "qp_document.h"
#include "qp_test_canvas.h"

#include "wide_text.h"

#include <cstring>
#include <vector>

namespace qp {
namespace {

// Height in units of the band kept for a cell's caption. The drawings below start at cell.y +
// kCaption, so a 7 pt caption has 5.5 mm before the first drawing.
constexpr double kCaption = 55; // the caption's band on top of a cell

// The first failing call of a cell.
struct Calls {
    // Empty while every call has succeeded. It holds only the message of the first failure, so
    // later failures that follow from it do not overwrite it.
    std::string failed;
    // Returns `ok` unchanged, so a GDI call can be wrapped where it stands. Only the first false
    // is recorded, with `call` naming it.
    bool operator()(bool ok, const char* call) {
        if (!ok && failed.empty()) failed = gdiError(call);
        return ok;
    }
    // Passes the first failure to the caller's `error` and gives the cell's result. Calls after a
    // failure still run, so a cell draws as much as it can.
    bool done(std::string& error) const {
        if (failed.empty()) return true;
        error = failed;
        return false;
    }
};

// An object selected into the DC while this lives, then deleted.
class Use {
  public:
    // A null object is recorded as a failure and is not selected. old_ then stays null, and the
    // SelectObject check adds nothing, since only the first failure is kept. The Use owns the
    // object from here on.
    Use(HDC dc, HGDIOBJ object, Calls& calls) : dc_(dc), object_(object) {
        if (calls(object != nullptr, "creating a drawing object")) old_ = SelectObject(dc, object);
        calls(old_ != nullptr, "SelectObject");
    }
    // The old object is selected back before the deletion, because a GDI object must not be
    // deleted while it is selected into a DC. Several Use objects in one scope unwind in reverse
    // order, each putting back what it replaced.
    ~Use() {
        if (old_) SelectObject(dc_, old_);
        if (object_) DeleteObject(object_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

  private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_ = nullptr;
};

// Width is in device pixels. `style` carries the dash, end cap and join flags, which wide lines
// show only with a geometric pen. The brush is solid `colour`, with no dash array of its own.
HPEN geometricPen(DWORD style, int width, COLORREF colour) {
    const LOGBRUSH brush{BS_SOLID, colour, 0};
    return ExtCreatePen(PS_GEOMETRIC | style, (DWORD)width, &brush, 0, nullptr);
}

// Drawn at the cell's top-left corner with the DC's alignment. The bold 7 pt font is released as
// soon as the text is out.
void caption(const Canvas& c, const Cell& cell, const char* text, Calls& calls) {
    Use font(c.dc, testFont(c, u"DejaVu Sans", 7, FW_BOLD), calls);
    calls(testText(c, cell.x, cell.y, text), "TextOutW");
}

// A small label in the cell.
void label(const Canvas& c, double x, double y, const char* text, Calls& calls) {
    Use font(c.dc, testFont(c, u"DejaVu Sans", 5), calls);
    calls(testText(c, x, y, text), "TextOutW");
}

// Both ends are in units. && skips LineTo after a failed MoveToEx, and either failure makes the
// result false, which callers report as LineTo.
bool line(const Canvas& c, double x1, double y1, double x2, double y2) {
    return MoveToEx(c.dc, c.x(x1), c.y(y1), nullptr) && LineTo(c.dc, c.x(x2), c.y(y2));
}

// A packed DIB of 24-bit rows, bottom row first, padded to 4 bytes.
struct Dib {
    // The header comes first and the rows follow at once. A 24-bit BI_RGB DIB has no colour table,
    // which is why rows() and pixel() skip exactly sizeof(BITMAPINFOHEADER). The buffer is
    // zero-filled, so unset pixels are black.
    std::vector<uint8_t> bytes; // the header, then the rows
    int width = 0, height = 0;
    // A positive biHeight makes the rows bottom-up, which pixel() undoes.
    Dib(int w, int h) : width(w), height(h) {
        BITMAPINFOHEADER bih{};
        bih.biSize = sizeof bih;
        bih.biWidth = w;
        bih.biHeight = h;
        bih.biPlanes = 1;
        bih.biBitCount = 24;
        bih.biCompression = BI_RGB;
        bytes.assign(sizeof bih + stride() * (size_t)h, 0);
        std::memcpy(bytes.data(), &bih, sizeof bih);
    }
    // Each row's bytes are rounded up to a multiple of 4: width 8 gives 24, width 5 gives 15
    // rounded to 16, and width 256 gives 768.
    size_t stride() const { return ((size_t)width * 3 + 3) & ~(size_t)3; }
    // Row `y` counted from the top.
    uint8_t* pixel(int x, int y) {
        // Row y from the top lies at stored row height - 1 - y: with height 8, y = 0 is the last
        // row in memory. x and y must lie inside the picture.
        return bytes.data() + sizeof(BITMAPINFOHEADER) + stride() * (size_t)(height - 1 - y) +
               (size_t)x * 3;
    }
    void set(int x, int y, COLORREF c) {
        uint8_t* p = pixel(x, y);
        // DIB pixels are stored blue, green, red.
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
    const uint8_t* rows() const { return bytes.data() + sizeof(BITMAPINFOHEADER); }
};

} // namespace

HFONT testFont(const Canvas& c, const char16_t* face, double points, int weight, bool italic,
               bool underline, bool strikeOut, int escapement) {
    // A negative height asks GDI for a character (em) height rather than a cell height. Points at
    // the page's scale become pixels by dpiY / 72: 7 pt at 600 dpi with textScale 1 gives 58.3, so
    // -58. The height is never less than one pixel.
    const int height = -std::max(1, (int)std::lround(points * c.textScale * c.dpiY / 72.0));
    // Escapement and orientation are equal, so each glyph turns with the baseline.
    // OUT_TT_ONLY_PRECIS asks for TrueType faces only.
    return CreateFontW(height, 0, escapement, escapement, weight, italic, underline, strikeOut,
                       DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                       face);
}

bool testText(const Canvas& c, double x, double y, const std::string& utf8) {
    // UTF-8 becomes UTF-16 because TextOutW takes UTF-16 units. The count passed is in units, so a
    // surrogate pair counts as two.
    const std::u16string text = qinst::toWide(utf8);
    return TextOutW(c.dc, c.x(x), c.y(y), text.c_str(), (int)text.size());
}

bool drawLineWidths(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Lines of several widths", calls);
    // 0 is the one-pixel cosmetic pen; the others are geometric, in 0.1 mm.
    const struct {
        int width;
        const char* name;
    } widths[] = {{0, "hairline"}, {1, "0.1 mm"}, {3, "0.3 mm"},
                  {6, "0.6 mm"},   {10, "1 mm"},  {20, "2 mm"}};
    for (size_t i = 0; i < std::size(widths); ++i) {
        // Rows are 60 units (6 mm) apart, the first 30 below the caption band: i = 2 lies at
        // cell.y + 205.
        const double y = cell.y + kCaption + 30 + 60.0 * (double)i;
        // c.len turns tenths of a millimetre into pixels, at least one. Flat caps keep the line
        // exactly 260 units long. CreatePen with width 0 gives the cosmetic pen, one pixel wide at
        // any scale.
        HPEN pen = widths[i].width
                       ? geometricPen(PS_SOLID | PS_ENDCAP_FLAT, c.len(widths[i].width), 0)
                       : CreatePen(PS_SOLID, 0, 0);
        {
            // The inner scope puts the pen back and deletes it before the label selects its font.
            Use use(c.dc, pen, calls);
            calls(line(c, cell.x, y, cell.x + 260, y), "LineTo");
        }
        // 12 units above the line, so the label sits beside it rather than below.
        label(c, cell.x + 275, y - 12, widths[i].name, calls);
    }
    // A fan of coloured lines, one every 15 degrees, up and to the left.
    const double cx = cell.x + cell.w - 10, cy = cell.y + cell.h - 10, r = 200;
    // Seven lines at 90 to 180 degrees, from the cell's bottom-right corner inset by 10 units.
    for (int i = 0; i <= 6; ++i) {
        // The angle is in radians. The end point's y is negated because y grows down the page, so
        // 90 degrees points straight up and 180 straight left.
        const double a = (90.0 + 15.0 * i) * M_PI / 180.0;
        // Red rises by 40 and blue falls by 40 each step: i = 0 is RGB(0,110,240) and i = 6 is
        // RGB(240,110,0). Each pen is released at the end of its iteration.
        Use use(c.dc,
                geometricPen(PS_SOLID | PS_ENDCAP_ROUND, c.len(5), RGB(40 * i, 110, 240 - 40 * i)),
                calls);
        calls(line(c, cx, cy, cx + r * std::cos(a), cy - r * std::sin(a)), "LineTo");
    }
    return calls.done(error);
}

bool drawDashes(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Dashes", calls);
    const struct {
        int style;
        const char* name;
    } styles[] = {{PS_DASH, "dash"},
                  {PS_DOT, "dot"},
                  {PS_DASHDOT, "dash dot"},
                  {PS_DASHDOTDOT, "dash dot dot"}};
    double y = cell.y + kCaption + 30;
    for (const auto& s : styles) {
        {
            // CreatePen draws dashed styles only with cosmetic pens of width 0 or 1, hence width
            // 0.
            Use use(c.dc, CreatePen(s.style, 0, RGB(0, 0, 0)), calls);
            calls(line(c, cell.x, y, cell.x + 400, y), "LineTo");
        }
        label(c, cell.x + 415, y - 12, s.name, calls);
        // Rows are 55 units apart. The two geometric rows below carry on from the last y.
        y += 55;
    }
    const LOGBRUSH red{BS_SOLID, RGB(200, 0, 0), 0};
    {
        // Geometric dashes scale with the pen's width, unlike the cosmetic ones above, so the 0.8
        // mm line has longer dashes.
        Use use(c.dc,
                ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, (DWORD)c.len(8), &red, 0,
                             nullptr),
                calls);
        calls(line(c, cell.x, y, cell.x + 400, y), "LineTo");
    }
    label(c, cell.x + 415, y - 12, "0.8 mm dash", calls);
    // The wider pen below gets 60 units instead of 55.
    y += 60;
    // Dash and gap lengths alternate and are in pixels, so they go through c.len to follow the
    // page's scale: a 4 mm dash, a 1.5 mm gap, a 0.5 mm dash and a 1.5 mm gap, then repeated.
    const DWORD user[] = {(DWORD)c.len(40), (DWORD)c.len(15), (DWORD)c.len(5), (DWORD)c.len(15)};
    const LOGBRUSH blue{BS_SOLID, RGB(0, 60, 200), 0};
    {
        Use use(c.dc,
                ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, (DWORD)c.len(12), &blue,
                             (DWORD)std::size(user), user),
                calls);
        calls(line(c, cell.x, y, cell.x + 400, y), "LineTo");
    }
    label(c, cell.x + 415, y - 12, "own dashes", calls);
    return calls.done(error);
}

bool drawCapsAndJoins(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Caps and joins", calls);
    const struct {
        DWORD style;
        const char* name;
    } kinds[] = {{PS_ENDCAP_ROUND | PS_JOIN_ROUND, "round"},
                 {PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, "square, bevel"},
                 {PS_ENDCAP_FLAT | PS_JOIN_MITER, "flat, miter"}};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        // Three figures 190 units apart, each an inverted V whose apex is 50 units below the
        // caption band.
        const double x = cell.x + 40 + 190.0 * (double)i, top = cell.y + kCaption + 50;
        // The two legs meet at the apex, so the join style shows at the top and the cap style at
        // both feet.
        const POINT v[3] = {c.at(x, top + 250), c.at(x + 60, top), c.at(x + 120, top + 250)};
        {
            // 3.6 mm wide, so the caps and joins are large enough to compare.
            Use use(c.dc, geometricPen(PS_SOLID | kinds[i].style, c.len(36), RGB(120, 120, 120)),
                    calls);
            calls(Polyline(c.dc, v, 3), "Polyline");
        }
        {
            // The line the pen follows.
            Use use(c.dc, CreatePen(PS_SOLID, 0, RGB(255, 0, 0)), calls);
            // Drawn second with a one-pixel pen on the same points, so it shows over the wide
            // stroke how far the caps and joins reach past the path.
            calls(Polyline(c.dc, v, 3), "Polyline");
        }
        // Labels sit 40 units above the bottom of the cell, whatever the figure's height.
        label(c, x - 20, cell.y + cell.h - 40, kinds[i].name, calls);
    }
    return calls.done(error);
}

bool drawBeziers(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Bezier curves", calls);
    const double x = cell.x, y = cell.y + kCaption;
    // PolyBezier needs 3n+1 points. These seven make two cubic curves: s[0] to s[3] with controls
    // s[1] and s[2], then s[3] to s[6] with controls s[4] and s[5].
    const POINT s[7] = {c.at(x + 10, y + 300),  c.at(x + 60, y + 0),   c.at(x + 160, y + 360),
                        c.at(x + 200, y + 150), c.at(x + 230, y + 20), c.at(x + 300, y + 40),
                        c.at(x + 310, y + 300)};
    {
        Use use(c.dc, geometricPen(PS_SOLID | PS_ENDCAP_ROUND, c.len(8), RGB(0, 70, 200)), calls);
        calls(PolyBezier(c.dc, s, 7), "PolyBezier");
    }
    {
        // The control polygon.
        Use use(c.dc, CreatePen(PS_DOT, 0, RGB(120, 120, 120)), calls);
        // The same points as straight segments, so the controls can be seen against the curve.
        calls(Polyline(c.dc, s, 7), "Polyline");
    }
    // A closed figure of four curves, filled and stroked through a path.
    const double cx = x + 460, cy = y + 180;
    // Four curves of three points each, starting from the point MoveToEx sets. The last point
    // equals that start, so the outline meets itself.
    const POINT blob[12] = {
        c.at(cx + 90, cy - 130), c.at(cx + 140, cy - 20), c.at(cx + 120, cy + 20),
        c.at(cx + 100, cy + 60), c.at(cx + 60, cy + 170), c.at(cx, cy + 130),
        c.at(cx - 60, cy + 90),  c.at(cx - 170, cy + 60), c.at(cx - 110, cy),
        c.at(cx - 50, cy - 60),  c.at(cx - 60, cy - 160), c.at(cx, cy - 120)};
    // The pen and brush stay selected until the function returns, after done() has read the
    // result.
    Use pen(c.dc, geometricPen(PS_SOLID, c.len(5), RGB(120, 60, 0)), calls);
    Use brush(c.dc, CreateSolidBrush(RGB(255, 210, 60)), calls);
    // Between BeginPath and EndPath nothing is drawn; the figure is only recorded.
    // StrokeAndFillPath then fills it with the selected brush, strokes it with the selected pen
    // and uses up the path.
    calls(BeginPath(c.dc), "BeginPath");
    calls(MoveToEx(c.dc, c.x(cx), c.y(cy - 120), nullptr), "MoveToEx");
    calls(PolyBezierTo(c.dc, blob, 12), "PolyBezierTo");
    // Closing the figure joins its end to its start with the pen's join, rather than leaving two
    // caps at the seam.
    calls(CloseFigure(c.dc), "CloseFigure");
    calls(EndPath(c.dc), "EndPath");
    calls(StrokeAndFillPath(c.dc), "StrokeAndFillPath");
    return calls.done(error);
}

bool drawPolygons(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Polygons: alternate, winding", calls);
    Use pen(c.dc, geometricPen(PS_SOLID | PS_JOIN_MITER, c.len(4), RGB(0, 0, 0)), calls);
    Use brush(c.dc, CreateSolidBrush(RGB(60, 170, 90)), calls);
    // Both stars share this centre line and a radius of 115 units.
    const double cy = cell.y + kCaption + 170, r = 115;
    for (int mode : {ALTERNATE, WINDING}) {
        const double cx = cell.x + (mode == ALTERNATE ? 120 : 360);
        POINT star[5];
        for (int k = 0; k < 5; ++k) {
            // Stepping 144 degrees joins every second vertex of a pentagon, starting at the top
            // (-90): k = 1 lies at 54 degrees and k = 2 at 198. The crossing edges leave a
            // pentagon in the middle, which ALTERNATE leaves empty and WINDING fills.
            const double a = (-90.0 + 144.0 * k) * M_PI / 180.0;
            star[k] = c.at(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        // SetPolyFillMode returns the previous mode, or 0 on failure.
        calls(SetPolyFillMode(c.dc, mode) != 0, "SetPolyFillMode");
        calls(Polygon(c.dc, star, 5), "Polygon");
    }
    // A square with a square hole: two figures of one polygon.
    const double x = cell.x + 490, y = cell.y + kCaption + 110;
    // The outer ring is 100 by 120 units and the inner one 40 by 50. Both are traced in the same
    // turning direction, so under WINDING the inner one would be filled too.
    const POINT rings[8] = {c.at(x, y),           c.at(x + 100, y),     c.at(x + 100, y + 120),
                            c.at(x, y + 120),     c.at(x + 30, y + 35), c.at(x + 70, y + 35),
                            c.at(x + 70, y + 85), c.at(x + 30, y + 85)};
    // Points per figure: the first four make the outer ring, the next four the inner.
    const INT counts[2] = {4, 4};
    // ALTERNATE is set again because the loop left WINDING selected, and only ALTERNATE cuts the
    // hole here.
    calls(SetPolyFillMode(c.dc, ALTERNATE) != 0, "SetPolyFillMode");
    calls(PolyPolygon(c.dc, rings, counts, 2), "PolyPolygon");
    return calls.done(error);
}

bool drawShapes(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Rectangles, ellipses, arcs", calls);
    // Two rows, at 20 and 200 units below the caption band, each 150 units high.
    const double x = cell.x, top = cell.y + kCaption + 20, bottom = cell.y + kCaption + 200;
    Use pen(c.dc, geometricPen(PS_SOLID, c.len(5), RGB(0, 0, 0)), calls);
    {
        // The inner scope deletes the red brush before the pie's brush is selected. The black pen
        // stays for the whole cell.
        Use brush(c.dc, CreateSolidBrush(RGB(230, 80, 60)), calls);
        calls(Rectangle(c.dc, c.x(x + 10), c.y(top), c.x(x + 180), c.y(top + 150)), "Rectangle");
        // A 6 mm corner ellipse.
        calls(RoundRect(c.dc, c.x(x + 210), c.y(top), c.x(x + 380), c.y(top + 150), c.len(60),
                        c.len(60)),
              "RoundRect");
        calls(Ellipse(c.dc, c.x(x + 410), c.y(top), c.x(x + 590), c.y(top + 150)), "Ellipse");
    }
    {
        Use red(c.dc, geometricPen(PS_SOLID | PS_ENDCAP_ROUND, c.len(10), RGB(200, 0, 0)), calls);
        // Arc only strokes. It runs in the DC's arc direction, counterclockwise by default, from
        // the ray through the box's right middle to the ray through its bottom-left corner, taking
        // in the top and left of the ellipse.
        calls(Arc(c.dc, c.x(x + 10), c.y(bottom), c.x(x + 180), c.y(bottom + 150), c.x(x + 180),
                  c.y(bottom + 75), c.x(x + 10), c.y(bottom + 150)),
              "Arc");
    }
    Use brush(c.dc, CreateSolidBrush(RGB(90, 160, 230)), calls);
    // The rays pass through the box's top-right and bottom-right corners. Going counterclockwise
    // from top-right to bottom-right leaves a wedge open on the right, and the rest is filled with
    // the blue brush.
    calls(Pie(c.dc, c.x(x + 210), c.y(bottom), c.x(x + 380), c.y(bottom + 150), c.x(x + 380),
              c.y(bottom), c.x(x + 380), c.y(bottom + 150)),
          "Pie");
    // Both points are 40 units below the box's top, above its centre at 75, so the chord cuts off
    // the cap above that line, and the cap is filled.
    calls(Chord(c.dc, c.x(x + 410), c.y(bottom), c.x(x + 590), c.y(bottom + 150), c.x(x + 590),
                c.y(bottom + 40), c.x(x + 410), c.y(bottom + 40)),
          "Chord");
    return calls.done(error);
}

bool drawBrushes(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Solid, hatched and pattern brushes", calls);
    Use pen(c.dc, CreatePen(PS_SOLID, 0, RGB(0, 0, 0)), calls);
    // Each swatch owns its brush, which the Use deletes once the rectangle is drawn. Columns are
    // 98 units apart and rows 175; each swatch is 88 by 150.
    auto swatch = [&](HBRUSH b, int column, int row) {
        Use use(c.dc, b, calls);
        const double x = cell.x + 10 + 98.0 * column, y = cell.y + kCaption + 20 + 175.0 * row;
        calls(Rectangle(c.dc, c.x(x), c.y(y), c.x(x + 88), c.y(y + 150)), "Rectangle");
    };
    swatch(CreateSolidBrush(RGB(220, 40, 40)), 0, 0);
    swatch(CreateSolidBrush(RGB(40, 160, 60)), 1, 0);
    swatch(CreateSolidBrush(RGB(40, 80, 220)), 2, 0);
    swatch(CreateSolidBrush(RGB(128, 128, 128)), 3, 0);
    // A monochrome pattern takes the text colour for 0 and the background
    // for 1; rows are padded to 16 bits.
    const uint8_t heart[16] = {0xFF, 0, 0x93, 0, 0x01, 0, 0x01, 0,
                               0x83, 0, 0xC7, 0, 0xEF, 0, 0xFF, 0};
    // 8 by 8 at one bit per pixel. With rows padded to 16 bits, the table holds 2 bytes a row, 16
    // in all.
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, heart);
    calls(bits != nullptr, "CreateBitmap");
    // A monochrome pattern brush takes its colours from the DC when it paints. So they are set
    // before the swatch draws, and the old ones are put back after.
    const COLORREF text = SetTextColor(c.dc, RGB(200, 0, 60)),
                   back = SetBkColor(c.dc, RGB(255, 240, 200));
    swatch(CreatePatternBrush(bits), 4, 0);
    SetTextColor(c.dc, text);
    SetBkColor(c.dc, back);
    // Deleted only after the swatch has deleted the brush made from it. A null bitmap was already
    // recorded as a failure.
    if (bits) DeleteObject(bits);
    // A colour pattern as a packed DIB: a checker of two colours.
    Dib checker(8, 8);
    // The checker is made of 4 by 4 quadrants: x = 5, y = 1 gives 1 ^ 0 = 1, yellow; x = 5, y = 5
    // gives 1 ^ 1 = 0, the blue-green.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker.set(x, y, ((x / 4) ^ (y / 4)) ? RGB(250, 200, 0) : RGB(0, 120, 160));
    // CreateDIBPatternBrushPt reads the header and the rows from one block, which is how Dib lays
    // them out.
    swatch(CreateDIBPatternBrushPt(checker.bytes.data(), DIB_RGB_COLORS), 5, 0);
    const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                           HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
    // The second row of swatches. The hatch colour moves from RGB(0,0,200) at i = 0 to
    // RGB(0,200,50) at i = 5.
    for (int i = 0; i < 6; ++i)
        swatch(CreateHatchBrush(hatches[i], RGB(0, 40 * i, 200 - 30 * i)), i, 1);
    return calls.done(error);
}

bool drawRasterOps(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Raster operations", calls);
    // Four horizontal bands, 44 units high at 15, 80, 145 and 210 below y, plus a diagonal. Each
    // crosses all four bars, so every operation shows over four colours.
    const double x = cell.x + 10, y = cell.y + kCaption + 10, w = 580, h = 290;
    // Four bars to draw over.
    const COLORREF bars[4] = {RGB(230, 40, 40), RGB(40, 170, 60), RGB(40, 80, 230), RGB(0, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        HBRUSH b = CreateSolidBrush(bars[i]);
        Use use(c.dc, b, calls);
        // w / 4 = 145 units per bar. PATCOPY paints the selected brush and ignores what is already
        // there.
        calls(PatBlt(c.dc, c.x(x + w / 4 * i), c.y(y), c.len(w / 4), c.len(h), PATCOPY), "PatBlt");
    }
    const double band = 44;
    // DSTINVERT uses no brush: red RGB(230,40,40) becomes RGB(25,215,215), and black becomes
    // white.
    calls(PatBlt(c.dc, c.x(x), c.y(y + 15), c.len(w), c.len(band), DSTINVERT), "PatBlt");
    {
        Use b(c.dc, CreateSolidBrush(RGB(255, 255, 0)), calls);
        // PATINVERT xors the brush with the page: yellow over that red gives RGB(25,215,40).
        calls(PatBlt(c.dc, c.x(x), c.y(y + 80), c.len(w), c.len(band), PATINVERT), "PatBlt");
    }
    {
        // Mask pen: the colours are and-ed, as ink over ink.
        Use b(c.dc, CreateSolidBrush(RGB(0, 255, 255)), calls);
        // With no pen, only the interior is painted, so the band has no outline.
        Use p(c.dc, GetStockObject(NULL_PEN), calls);
        // The binary raster operation applies to the brush fill too: cyan and-ed with red
        // RGB(230,40,40) gives RGB(0,40,40), and black stays black. The old mode is put back so
        // later drawing copies again.
        const int old = SetROP2(c.dc, R2_MASKPEN);
        calls(Rectangle(c.dc, c.x(x), c.y(y + 145), c.x(x + w), c.y(y + 145 + band)), "Rectangle");
        SetROP2(c.dc, old);
    }
    {
        // A bitmap of a memory DC, stretched and xor-ed onto the page.
        HDC memory = CreateCompatibleDC(c.dc);
        // Made compatible with the page's DC rather than the memory DC. A memory DC starts with a
        // one-pixel monochrome bitmap, and a bitmap compatible with it would be monochrome.
        HBITMAP bitmap = CreateCompatibleBitmap(c.dc, 8, 2);
        calls(memory && bitmap, "CreateCompatibleDC");
        if (memory && bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH),
                   gray = (HBRUSH)GetStockObject(GRAY_BRUSH);
            // Eight one-pixel columns, gray on even i and white on odd. The stock brushes are put
            // back and never deleted.
            for (int i = 0; i < 8; ++i) {
                HGDIOBJ was = SelectObject(memory, i % 2 ? white : gray);
                calls(PatBlt(memory, i, 0, 1, 2, PATCOPY), "PatBlt");
                SelectObject(memory, was);
            }
            // The 8 by 2 bitmap is stretched across the whole band, each column about 72 units
            // wide, and xor-ed in: white columns invert what lies under them.
            calls(StretchBlt(c.dc, c.x(x), c.y(y + 210), c.len(w), c.len(band), memory, 0, 0, 8, 2,
                             SRCINVERT),
                  "StretchBlt");
            // The original bitmap is selected back before the bitmap and the DC are deleted.
            SelectObject(memory, old);
        }
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
    }
    {
        Use p(c.dc, geometricPen(PS_SOLID, c.len(14), RGB(255, 255, 255)), calls);
        // R2_XORPEN with a white pen inverts every colour it crosses, from the bottom-left corner
        // of the bars to the top-right one.
        const int old = SetROP2(c.dc, R2_XORPEN);
        calls(line(c, x, y + h, x + w, y), "LineTo");
        SetROP2(c.dc, old);
    }
    // The label names the operations in the order of the bands, top to bottom.
    label(c, x, y + h + 10, "DSTINVERT, PATINVERT, mask pen, SRCINVERT, xor pen", calls);
    return calls.done(error);
}

bool drawClipRegion(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "A complex clip region", calls);
    const double x = cell.x + 10, y = cell.y + kCaption + 10, w = 580, h = 345;
    // A ring, less a bar across it, and a triangle: several bands of
    // rectangles.
    HRGN ring = CreateEllipticRgn(c.x(x + 120), c.y(y), c.x(x + 460), c.y(y + h));
    // The inner ellipse's box lies 90 units inside the outer one at top and bottom, and 100 at the
    // sides.
    HRGN hole = CreateEllipticRgn(c.x(x + 220), c.y(y + 90), c.x(x + 360), c.y(y + h - 90));
    HRGN bar = CreateRectRgn(c.x(x), c.y(y + 150), c.x(x + w), c.y(y + 195));
    const POINT tri[3] = {c.at(x, y + h), c.at(x + 90, y + 10), c.at(x + 180, y + h)};
    HRGN triangle = CreatePolygonRgn(tri, 3, WINDING);
    calls(ring && hole && bar && triangle, "creating a region");
    if (ring && hole && bar && triangle) {
        // The ring minus the hole leaves an annulus. The xor with the bar removes the bar where it
        // crosses the annulus and adds it beyond. Or-ing the triangle adds it on the left. Each
        // result goes back into ring.
        calls(CombineRgn(ring, ring, hole, RGN_DIFF) != RGN_ERROR, "CombineRgn");
        calls(CombineRgn(ring, ring, bar, RGN_XOR) != RGN_ERROR, "CombineRgn");
        calls(CombineRgn(ring, ring, triangle, RGN_OR) != RGN_ERROR, "CombineRgn");
        // The DC clips to a copy of the region, so ring can still be deleted afterwards. The
        // result must be COMPLEXREGION, which the combination gives since it is not a single
        // rectangle.
        calls(SelectClipRgn(c.dc, ring) == COMPLEXREGION, "SelectClipRgn");
        // Stripes and text, cut by the clip.
        for (int i = 0; i < 24; ++i) {
            Use p(c.dc,
                  geometricPen(PS_SOLID | PS_ENDCAP_FLAT, c.len(14),
                               i % 2 ? RGB(250, 150, 0) : RGB(120, 0, 160)),
                  calls);
            // Stripes run at 45 degrees, 40 units apart. They start h to the left of x so the
            // first ones still cross the bottom-left of the area: at runs from x - 345 to x + 575.
            const double at = x - h + 40.0 * i;
            calls(line(c, at, y + h, at + h, y), "LineTo");
        }
        Use f(c.dc, testFont(c, u"DejaVu Sans", 28, FW_BOLD), calls);
        const COLORREF old = SetTextColor(c.dc, RGB(0, 0, 0));
        // Transparent, so only the glyphs are drawn and clipped, with no background box.
        const int mode = SetBkMode(c.dc, TRANSPARENT);
        calls(testText(c, x + 150, y + 110, "clipped"), "TextOutW");
        SetBkMode(c.dc, mode);
        SetTextColor(c.dc, old);
        // The clip is removed so the cells drawn after this one are not clipped. The font is still
        // selected here; its Use releases it afterwards.
        calls(SelectClipRgn(c.dc, nullptr) != ERROR, "SelectClipRgn");
    }
    // Every region that was made is deleted, including when some failed and nothing was drawn.
    for (HRGN r : {ring, hole, bar, triangle})
        if (r) DeleteObject(r);
    return calls.done(error);
}

bool drawGradient(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "An RGB picture", calls);
    // Red grows to the right and green downwards: blue at the top left, red
    // at the top right, cyan and yellow below.
    Dib dib(256, 128);
    // x runs 0 to 255, so red and blue fit a byte. Green is scaled over the height: y = 127 gives
    // 255 and y = 64 gives 128. set() counts rows from the top, so the picture is not upside down.
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x)
            dib.set(x, y, RGB(x, y * 255 / (dib.height - 1), 255 - x));
    const double x = cell.x + 20, y = cell.y + kCaption + 10;
    // 256 by 128 pixels go onto 560 by 280 units, keeping the 2:1 shape. StretchDIBits returns the
    // number of lines copied, and on failure 0 or GDI_ERROR, neither of which is above 0.
    calls(StretchDIBits(c.dc, c.x(x), c.y(y), c.len(560), c.len(280), 0, 0, dib.width, dib.height,
                        dib.rows(), dib.info(), DIB_RGB_COLORS, SRCCOPY) > 0,
          "StretchDIBits");
    label(c, x, y + 290, "blue top left, red top right, cyan and yellow below", calls);
    return calls.done(error);
}

bool drawGrayPicture(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "A gray picture", calls);
    // 8 bits with a palette of 256 grays, top row first: rings about the
    // centre over a ramp from black on the left to white on the right.
    const int w = 256, h = 128;
    // The header followed by 256 RGBQUAD entries, the colour table an 8-bit DIB needs.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = w;
    // A negative height makes the rows top-down, so rows[0] is the top row.
    bih.biHeight = -h;
    bih.biPlanes = 1;
    bih.biBitCount = 8;
    bih.biCompression = BI_RGB;
    // Index i maps to gray i, so each pixel's byte is its gray level.
    bih.biClrUsed = 256;
    std::memcpy(info.data(), &bih, sizeof bih);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD q{(BYTE)i, (BYTE)i, (BYTE)i, 0};
        std::memcpy(info.data() + sizeof bih + i * sizeof q, &q, sizeof q);
    }
    // 256 bytes a row is already a multiple of 4, so the rows need no padding.
    std::vector<uint8_t> rows((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Inside a radius of 64 pixels, the cosine of d / 4 makes rings about 25 pixels apart,
            // white at the centre (d = 0 gives 255). Outside it, the gray equals the column, from
            // 0 on the left to 255 on the right.
            const double d = std::hypot(x - w / 2.0, y - h / 2.0);
            rows[(size_t)y * w + x] =
                d < h / 2.0 ? (uint8_t)(127.5 + 127.5 * std::cos(d / 4)) : (uint8_t)x;
        }
    const double x = cell.x + 20, y = cell.y + kCaption + 10;
    calls(StretchDIBits(c.dc, c.x(x), c.y(y), c.len(560), c.len(280), 0, 0, w, h, rows.data(),
                        reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                        SRCCOPY) > 0,
          "StretchDIBits");
    label(c, x, y + 290, "black on the left, white on the right", calls);
    return calls.done(error);
}

bool drawTurnedText(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Text at several angles", calls);
    const double cx = cell.x + cell.w / 2, cy = cell.y + kCaption + 180;
    // The labels start at the edge of a circle round the centre, so that
    // they do not run over each other there.
    constexpr double kRadius = 40;
    // A null brush makes the ellipse an outline in the DC's current pen. The old brush is put
    // back, and the stock one is not deleted.
    HGDIOBJ hollow = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    calls(Ellipse(c.dc, c.x(cx - kRadius), c.y(cy - kRadius), c.x(cx + kRadius), c.y(cy + kRadius)),
          "Ellipse");
    SelectObject(c.dc, hollow);
    const COLORREF old = SetTextColor(c.dc, RGB(0, 60, 160));
    const int mode = SetBkMode(c.dc, TRANSPARENT);
    // Escapement is in tenths of a degree, so 90 degrees becomes 900.
    for (int degrees : {0, 30, 60, 90, 135, 180, 225, 270, 315}) {
        Use f(c.dc, testFont(c, u"DejaVu Sans", 8, FW_NORMAL, false, false, false, degrees * 10),
              calls);
        const double a = degrees * 3.14159265358979323846 / 180;
        // Each label starts on the circle at its own angle, with y negated because y grows
        // downwards. The 90-degree label starts 40 units above the centre and runs upwards.
        calls(testText(c, cx + kRadius * std::cos(a), cy - kRadius * std::sin(a),
                       std::to_string(degrees) + " degrees"),
              "TextOutW");
    }
    SetBkMode(c.dc, mode);
    SetTextColor(c.dc, old);
    return calls.done(error);
}

bool drawFaces(const Canvas& c, const Cell& cell, std::string& error) {
    Calls calls;
    caption(c, cell, "Faces, sizes and styles", calls);
    const struct {
        const char16_t* face;
        double points;
        int weight;
        bool italic, underline, strikeOut;
        const char* text;
    } lines[] = {
        {u"DejaVu Sans", 6, FW_NORMAL, false, false, false,
         "DejaVu Sans 6 pt: The quick brown fox jumps over the lazy dog. 0123456789"},
        {u"DejaVu Serif", 9, FW_NORMAL, true, false, false,
         "DejaVu Serif 9 pt italic: Gr\xC3\xB6\xC3\x9F"
         "e, caf\xC3\xA9, \xCE\x95\xCE\xBB\xCE\xBB"
         "\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, \xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB"
         "\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0, 20 \xE2\x82\xAC"},
        {u"DejaVu Sans Mono", 11, FW_BOLD, false, false, false,
         "DejaVu Sans Mono 11 pt bold: if (x < 10) return {0};"},
        {u"DejaVu Sans Condensed", 14, FW_BOLD, true, false, false,
         "DejaVu Sans Condensed 14 pt bold italic"},
        {u"DejaVu Serif", 16, FW_NORMAL, false, true, false, "Serif 16 pt underlined"},
    };
    // Transparent, so no line's background box covers the line above it.
    const int mode = SetBkMode(c.dc, TRANSPARENT);
    double y = cell.y + kCaption;
    for (const auto& l : lines) {
        Use f(c.dc, testFont(c, l.face, l.points, l.weight, l.italic, l.underline, l.strikeOut),
              calls);
        calls(testText(c, cell.x, y, l.text), "TextOutW");
        // Points become units of 0.1 mm at 254/72 units per point, with 25 % more for the gap
        // between lines: 6 pt gives a step of 26.5 units.
        y += l.points * 254 / 72 * 1.25;
    }
    {
        Use f(c.dc, testFont(c, u"DejaVu Serif", 16, FW_NORMAL, false, false, true), calls);
        // Subtracting the last step, that of the 16 pt line, puts this text on the same line as
        // the underlined one, 90 mm to its right.
        calls(testText(c, cell.x + 900, y - 16 * 254 / 72 * 1.25, "and struck out"), "TextOutW");
    }
    SetBkMode(c.dc, mode);
    return calls.done(error);
}

} // namespace qp
