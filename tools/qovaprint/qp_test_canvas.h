// The test page is drawn in units of 0.1 mm on a box 1900 units wide in
// the portrait shape, as high as its cells, faces and settings make it,
// wider and lower in a landscape one, which the canvas places on the
// printable area (made smaller when the area is), turning units into device
// pixels.
#pragma once

#include "win/gdi32.h"

#include <cmath>
#include <string>

namespace qp {

// Where a cell of the page lies, in units.
struct Cell {
    double x, y, w, h;
};

struct Canvas {
    HDC dc = nullptr;
    double scale = 1;      // pixels a unit
    double textScale = 1;  // how much smaller than named the page's text is
    int left = 0, top = 0; // the box's corner, pixels
    int dpiX = 0, dpiY = 0;

    int x(double v) const { return left + (int)std::lround(v * scale); }
    int y(double v) const { return top + (int)std::lround(v * scale); }
    POINT at(double px, double py) const { return POINT{x(px), y(py)}; }
    // A length, at least one pixel.
    int len(double v) const { return std::max(1, (int)std::lround(v * scale)); }
};

// A font of `points` on the page (smaller with the page), in tenths of a
// degree of `escapement`.
HFONT testFont(const Canvas& c, const char16_t* face, double points, int weight = 400,
               bool italic = false, bool underline = false, bool strikeOut = false,
               int escapement = 0);

// UTF-8 text at (x, y), units, with the DC's font and alignment. False when
// GDI fails.
bool testText(const Canvas& c, double x, double y, const std::string& utf8);

// The drawing of each kind, inside its cell, with a caption on top. False
// with a message when a GDI call fails.
bool drawLineWidths(const Canvas& c, const Cell& cell, std::string& error);
bool drawDashes(const Canvas& c, const Cell& cell, std::string& error);
bool drawCapsAndJoins(const Canvas& c, const Cell& cell, std::string& error);
bool drawBeziers(const Canvas& c, const Cell& cell, std::string& error);
bool drawPolygons(const Canvas& c, const Cell& cell, std::string& error);
bool drawShapes(const Canvas& c, const Cell& cell, std::string& error);
bool drawBrushes(const Canvas& c, const Cell& cell, std::string& error);
bool drawRasterOps(const Canvas& c, const Cell& cell, std::string& error);
bool drawClipRegion(const Canvas& c, const Cell& cell, std::string& error);
bool drawGradient(const Canvas& c, const Cell& cell, std::string& error);
bool drawGrayPicture(const Canvas& c, const Cell& cell, std::string& error);
bool drawTurnedText(const Canvas& c, const Cell& cell, std::string& error);
bool drawFaces(const Canvas& c, const Cell& cell, std::string& error);

} // namespace qp
