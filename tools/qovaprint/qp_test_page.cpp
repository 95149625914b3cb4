/*
 * Lays out and draws a one-page printer test: a header of job facts, a grid of twelve drawing
 * cells, a band of faces and the driver's settings list. layout reads the printable area and
 * resolution and measures the widest setting. It then picks a TestPageShape by trying three, four
 * and six columns with the list under or beside the cells. It stores the scale and centring in
 * canvas_ and the header lines in facts_. drawPage must come after layout, since it draws from
 * canvas_, shape_, facts_ and settings_ in design units that canvas_ scales to pixels.
 */
#include "qp_test_page.h"

#include "wide_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace qp {
namespace {

// Pixels at a resolution to millimetres, one decimal: 4960 pixels at 600 dpi gives 4960 * 25.4 /
// 600 = 209.97, printed "210.0".
std::string millimetres(int pixels, int dpi) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", pixels * 25.4 / dpi);
    return text;
}

// The grid of drawing cells under the header, three a row.
using DrawCell = bool (*)(const Canvas&, const Cell&, std::string&);
// Cell i sits in column i % columns and row i / columns, so this order is the reading order.
constexpr DrawCell kCells[] = {drawLineWidths, drawDashes,   drawCapsAndJoins, drawBeziers,
                               drawPolygons,   drawShapes,   drawBrushes,      drawRasterOps,
                               drawClipRegion, drawGradient, drawGrayPicture,  drawTurnedText};
constexpr double kHeader = 330, kCellWidth = 600, kCellHeight = 420, kCellGap = 50;
constexpr double kFacesHeight = 330;
// Twelve cells make full rows at each count: 4 rows of 3, 3 rows of 4, 2 rows of 6.
constexpr unsigned kColumnChoices[] = {3, 4, 6}; // ways to set the cells in full rows
// The settings: a title, then rows down each column in turn, the columns as
// wide as the widest setting, so that every setting prints whole inside the
// page's box. The list goes under the faces, as wide as the cells, or in a
// panel beside the cells and the faces, whichever shows the page larger.
constexpr double kSettingsTitle = 40, kSettingsRow = 26, kSettingsGap = 20;
constexpr double kSettingsBottom = 30; // clear of the printable area's edge
// Shared by widestSetting and drawPage, so the list is laid out at the size it is drawn.
constexpr double kSettingsPoints = 6;
constexpr double kSettingsLeast = 300; // the narrowest column, units

// Ceiling division: 12 cells in 6 columns give (12 + 5) / 6 = 2 rows.
unsigned rowsOf(unsigned columns) {
    return (unsigned)(std::size(kCells) + columns - 1) / columns;
}
// Gaps only between columns: 3 columns are 3 * 650 - 50 = 1900 units.
double cellsWidth(unsigned columns) {
    return columns * (kCellWidth + kCellGap) - kCellGap;
}

// `widest`: the widest setting's text, units (a little more allowed, for the
// rounding of smaller sizes).
TestPageShape shapeOf(unsigned columns, bool beside, size_t settings, double widest) {
    // Example, 3 columns: cells = 4 * 420 + 330 = 2010. Beside, (2010 - 40 - 30) / 26 = 74 rows
    // fit, so 100 settings take 2 list columns. Under, 1900 / 300 gives 6 columns, widened to
    // 316.7 each.
    TestPageShape shape;
    shape.columns = columns;
    shape.beside = beside;
    shape.listWidth = std::max(kSettingsLeast, widest * 1.03 + kSettingsGap);
    const double cells = rowsOf(columns) * kCellHeight + kFacesHeight;
    shape.width = cellsWidth(columns);
    shape.height = kHeader + cells;
    // No settings leaves listColumns at 0 and adds no room for a list; the early return keeps the
    // division below from dividing by it.
    if (settings == 0) return shape;
    if (beside) {
        // At least one row, so a short cell area still yields a column count.
        const size_t fit = std::max<size_t>(
            1, (size_t)((cells - kSettingsTitle - kSettingsBottom) / kSettingsRow));
        shape.listColumns = (unsigned)((settings + fit - 1) / fit);
        shape.width += kCellGap + shape.listColumns * shape.listWidth;
    } else {
        shape.listColumns = std::max(1u, (unsigned)(shape.width / shape.listWidth));
        shape.listWidth = shape.width / shape.listColumns;
    }
    shape.listRows = (settings + shape.listColumns - 1) / shape.listColumns;
    if (!beside)
        shape.height += kSettingsTitle + (double)shape.listRows * kSettingsRow + kSettingsBottom;
    return shape;
}

// Pixels per unit: the tighter of the width and height fits, never above pixelsPerUnit, so the
// page is shrunk but never enlarged.
double fitScale(const TestPageShape& shape, double width, double height, double pixelsPerUnit) {
    return std::min({pixelsPerUnit, width / shape.width, height / shape.height});
}

// `text` cut to `width` pixels in the DC's font, an ellipsis where it was cut.
std::u16string fitted(HDC dc, std::u16string text, int width) {
    // True only when measuring succeeds and the text is too wide; a failed measurement counts as
    // fitting.
    const auto wide = [&](const std::u16string& t) {
        SIZE size{};
        return GetTextExtentPoint32W(dc, t.c_str(), (int)t.size(), &size) && size.cx > width;
    };
    if (!wide(text)) return text;
    while (!text.empty()) {
        text.pop_back();
        // Dropping a high surrogate left alone by the pop keeps pairs whole.
        if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
        // Stops at the longest prefix that fits with the ellipsis; if none does, the text empties
        // and only the ellipsis is returned.
        if (!wide(text + u"\u2026")) break;
    }
    return text + u"\u2026";
}

} // namespace

TestPageShape testPageShape(double width, double height, double pixelsPerUnit, size_t settings,
                            double widest) {
    // A shape replaces the best only when its scale is larger by more than 1e-9. Ties keep the
    // earlier choice: under before beside, fewer columns before more.
    TestPageShape best = shapeOf(kColumnChoices[0], false, settings, widest);
    for (bool beside : {false, true})
        for (unsigned n : kColumnChoices) {
            const TestPageShape shape = shapeOf(n, beside, settings, widest);
            if (fitScale(shape, width, height, pixelsPerUnit) >
                fitScale(best, width, height, pixelsPerUnit) + 1e-9)
                best = shape;
        }
    return best;
}

unsigned testPageColumns(double width, double height, double pixelsPerUnit) {
    // With no settings the list adds no room, so only the column count matters.
    return testPageShape(width, height, pixelsPerUnit, 0, 0).columns;
}

bool TestPage::layout(HDC dc, const JobFacts& facts, std::string& error) {
    areaWidth_ = GetDeviceCaps(dc, HORZRES);
    areaHeight_ = GetDeviceCaps(dc, VERTRES);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // Refused here so that no later step divides by a zero resolution or lays out on an empty
    // area.
    if (areaWidth_ <= 0 || areaHeight_ <= 0 || dpiX <= 0 || dpiY <= 0) {
        error = "the printer gives no printable area";
        return false;
    }
    // The page as designed at the printer's resolution, smaller when the
    // printable area is, centred on it.
    const double natural = dpiX / 254.0;
    settings_ = facts.settings;
    canvas_.dc = dc;
    canvas_.dpiX = dpiX;
    canvas_.dpiY = dpiY;
    canvas_.textScale = 1;
    // natural is dpiX / 254 pixels per unit, so a unit is a tenth of a millimetre; dividing turns
    // the measured pixels into units.
    const double widest = widestSetting(canvas_) / natural;
    shape_ = testPageShape(areaWidth_, areaHeight_, natural, settings_.size(), widest);
    const double scale = fitScale(shape_, areaWidth_, areaHeight_, natural);
    canvas_.scale = scale;
    // 1 when the page prints at its natural size, below 1 when it is shrunk to fit.
    canvas_.textScale = scale / natural;
    // The spare pixels are split evenly: an area 4800 wide holding 1900 units at scale 2.36 leaves
    // (4800 - 4484) / 2 = 158 on the left.
    canvas_.left = (int)((areaWidth_ - shape_.width * scale) / 2);
    canvas_.top = (int)((areaHeight_ - shape_.height * scale) / 2);

    const VrmDevmode& dm = *facts.devmode;
    const int paperW = GetDeviceCaps(dc, PHYSICALWIDTH), paperH = GetDeviceCaps(dc, PHYSICALHEIGHT);
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    // One more than the 32 copied characters and zeroed, so the name is terminated even when the
    // form name fills its field.
    WCHAR form[33] = {};
    std::copy(dm.dm.dmFormName, dm.dm.dmFormName + 32, form);
    facts_ = {
        "Printer: " + qinst::toUtf8(facts.printer),
        "Resolution: " + std::to_string(dpiX) + " x " + std::to_string(dpiY) + " dpi",
        "Paper: " + qinst::toUtf8(form) + ", " + millimetres(paperW, dpiX) + " x " +
            millimetres(paperH, dpiY) + " mm, " +
            (dm.dm.dmOrientation == 2 ? "landscape" : "portrait") + "; printable " +
            millimetres(areaWidth_, dpiX) + " x " + millimetres(areaHeight_, dpiY) + " mm from " +
            millimetres(offX, dpiX) + " mm left and " + millimetres(offY, dpiY) + " mm top",
        "Copies: " + std::to_string(dm.dm.dmCopies) + ", " + colourFacts(dm) +
            ", scale: " + std::to_string(dm.dm.dmScale) + " %",
    };
    return true;
}

// dmColor 2 is colour; a colour mode past the three named ones is printed as its number.
std::string colourFacts(const VrmDevmode& dm) {
    // dmColor alone says little: the colour mode decides how the job prints.
    static const char* const kModes[] = {"automatic", "gray scale", "colour"};
    const WORD mode = dm.colorMode;
    return std::string("colour: ") + (dm.dm.dmColor == 2 ? "colour" : "monochrome") +
           ", colour mode: " + (mode < std::size(kModes) ? kModes[mode] : std::to_string(mode));
}

// Returns 0 when the font cannot be made or selected, and shapeOf then falls back to
// kSettingsLeast.
double TestPage::widestSetting(const Canvas& c) const {
    HFONT font = testFont(c, u"DejaVu Sans", kSettingsPoints, FW_NORMAL);
    HGDIOBJ old = font ? SelectObject(c.dc, font) : nullptr;
    LONG widest = 0;
    for (const std::string& line : settings_) {
        const std::u16string text = qinst::toWide(line);
        SIZE size{};
        if (old && GetTextExtentPoint32W(c.dc, text.c_str(), (int)text.size(), &size))
            widest = std::max(widest, size.cx);
    }
    if (old) SelectObject(c.dc, old);
    if (font) DeleteObject(font);
    return (double)widest;
}

// The canvas from layout is reused with this DC; the page index is unused because there is one
// page.
bool TestPage::drawPage(HDC dc, unsigned, std::string& error) {
    Canvas& c = canvas_;
    c.dc = dc;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // The edge of the printable area, as far as the printer can print.
    HGDIOBJ hollow = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ black = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Drawn in device pixels, not scaled, so it marks the printable area itself.
    const bool framed = Rectangle(dc, 0, 0, areaWidth_, areaHeight_);
    // The previous brush and pen go back before the result is checked, so the DC is restored on
    // failure too.
    SelectObject(dc, hollow);
    SelectObject(dc, black);
    if (!framed) {
        error = gdiError("Rectangle");
        return false;
    }
    auto write = [&](const char16_t* face, double points, int weight, double x, double y,
                     const std::string& text) {
        HFONT font = testFont(c, face, points, weight);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        const bool ok = old && testText(c, x, y, text);
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(font);
        if (!ok) error = gdiError("TextOutW");
        return ok;
    };
    if (!write(u"DejaVu Sans", 22, FW_BOLD, 0, 0, "Test page")) return false;
    for (size_t i = 0; i < facts_.size(); ++i)
        if (!write(u"DejaVu Sans", 8, FW_NORMAL, 0, 120 + 40.0 * (double)i, facts_[i]))
            return false;
    const unsigned columns = shape_.columns;
    for (size_t i = 0; i < std::size(kCells); ++i) {
        // Example, 3 columns, i = 7: x = 650, y = 330 + 2 * 420 = 1170; the height less the gap
        // leaves space below each cell.
        const Cell cell{(kCellWidth + kCellGap) * (double)(i % columns),
                        kHeader + kCellHeight * (double)(i / columns), kCellWidth,
                        kCellHeight - kCellGap};
        if (!kCells[i](c, cell, error)) return false;
    }
    const double facesTop = kHeader + rowsOf(columns) * kCellHeight;
    if (!drawFaces(c, Cell{0, facesTop, cellsWidth(columns), kFacesHeight - kCellGap}, error))
        return false;
    if (settings_.empty()) return true;
    // The settings, down each column in turn; one wider than the whole box
    // is cut to it.
    const double listLeft = shape_.beside ? cellsWidth(columns) + kCellGap : 0;
    const double listTop = shape_.beside ? kHeader : facesTop + kFacesHeight;
    if (!write(u"DejaVu Sans", 7, FW_BOLD, listLeft, listTop, "The driver's settings"))
        return false;
    HFONT font = testFont(c, u"DejaVu Sans", kSettingsPoints, FW_NORMAL);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    bool ok = old != nullptr;
    const size_t rows = shape_.listRows;
    for (size_t i = 0; ok && i < settings_.size(); ++i) {
        // Down each column first: with 74 rows, setting 80 is in column 1, row 6.
        const double x = listLeft + shape_.listWidth * (double)(i / rows),
                     y = listTop + kSettingsTitle + kSettingsRow * (double)(i % rows);
        const std::u16string text =
            fitted(dc, qinst::toWide(settings_[i]),
                   c.len(std::min(shape_.listWidth, shape_.width) - kSettingsGap));
        ok = TextOutW(dc, c.x(x), c.y(y), text.c_str(), (int)text.size());
    }
    // The error is set before the font is restored; the font is still released on failure.
    if (!ok) error = gdiError("TextOutW");
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    if (!ok) return false;
    return true;
}

} // namespace qp
