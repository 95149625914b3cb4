#include "qp_test_page.h"

#include "wide_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace qp {
namespace {

std::string millimetres(int pixels, int dpi) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", pixels * 25.4 / dpi);
    return text;
}

// The grid of drawing cells under the header, three a row.
using DrawCell = bool (*)(const Canvas&, const Cell&, std::string&);
constexpr DrawCell kCells[] = {drawLineWidths, drawDashes,   drawCapsAndJoins, drawBeziers,
                               drawPolygons,   drawShapes,   drawBrushes,      drawRasterOps,
                               drawClipRegion, drawGradient, drawGrayPicture,  drawTurnedText};
constexpr double kHeader = 330, kCellWidth = 600, kCellHeight = 420, kCellGap = 50;
constexpr double kFacesHeight = 330, kSettingsHeight = 280;
constexpr unsigned kColumnChoices[] = {3, 4, 6}; // ways to set the cells in full rows

unsigned rowsOf(unsigned columns) {
    return (unsigned)(std::size(kCells) + columns - 1) / columns;
}
double boxWidth(unsigned columns) {
    return columns * (kCellWidth + kCellGap) - kCellGap;
}
double boxHeight(unsigned columns) {
    return kHeader + rowsOf(columns) * kCellHeight + kFacesHeight + kSettingsHeight;
}
double fitScale(unsigned columns, double width, double height, double pixelsPerUnit) {
    return std::min({pixelsPerUnit, width / boxWidth(columns), height / boxHeight(columns)});
}

} // namespace

unsigned testPageColumns(double width, double height, double pixelsPerUnit) {
    unsigned best = kColumnChoices[0];
    for (unsigned n : kColumnChoices)
        if (fitScale(n, width, height, pixelsPerUnit) >
            fitScale(best, width, height, pixelsPerUnit) + 1e-9)
            best = n;
    return best;
}

bool TestPage::layout(HDC dc, const JobFacts& facts, std::string& error) {
    areaWidth_ = GetDeviceCaps(dc, HORZRES);
    areaHeight_ = GetDeviceCaps(dc, VERTRES);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (areaWidth_ <= 0 || areaHeight_ <= 0 || dpiX <= 0 || dpiY <= 0) {
        error = "the printer gives no printable area";
        return false;
    }
    // The page as designed at the printer's resolution, smaller when the
    // printable area is, centred on it.
    const double natural = dpiX / 254.0;
    columns_ = testPageColumns(areaWidth_, areaHeight_, natural);
    boxWidth_ = boxWidth(columns_);
    boxHeight_ = boxHeight(columns_);
    const double scale = fitScale(columns_, areaWidth_, areaHeight_, natural);
    canvas_.scale = scale;
    canvas_.textScale = scale / natural;
    canvas_.dpiX = dpiX;
    canvas_.dpiY = dpiY;
    canvas_.left = (int)((areaWidth_ - boxWidth_ * scale) / 2);
    canvas_.top = (int)((areaHeight_ - boxHeight_ * scale) / 2);

    const VrmDevmode& dm = *facts.devmode;
    const int paperW = GetDeviceCaps(dc, PHYSICALWIDTH), paperH = GetDeviceCaps(dc, PHYSICALHEIGHT);
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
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
    settings_ = facts.settings;
    return true;
}

std::string colourFacts(const VrmDevmode& dm) {
    // dmColor alone says little: the colour mode decides how the job prints.
    static const char* const kModes[] = {"automatic", "gray scale", "colour"};
    const WORD mode = dm.colorMode;
    return std::string("colour: ") + (dm.dm.dmColor == 2 ? "colour" : "monochrome") +
           ", colour mode: " + (mode < std::size(kModes) ? kModes[mode] : std::to_string(mode));
}

bool TestPage::drawPage(HDC dc, unsigned, std::string& error) {
    Canvas& c = canvas_;
    c.dc = dc;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // The edge of the printable area, as far as the printer can print.
    HGDIOBJ hollow = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ black = SelectObject(dc, GetStockObject(BLACK_PEN));
    const bool framed = Rectangle(dc, 0, 0, areaWidth_, areaHeight_);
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
    for (size_t i = 0; i < std::size(kCells); ++i) {
        const Cell cell{(kCellWidth + kCellGap) * (double)(i % columns_),
                        kHeader + kCellHeight * (double)(i / columns_), kCellWidth,
                        kCellHeight - kCellGap};
        if (!kCells[i](c, cell, error)) return false;
    }
    const double facesTop = kHeader + rowsOf(columns_) * kCellHeight;
    const double settingsTop = facesTop + kFacesHeight;
    if (!drawFaces(c, Cell{0, facesTop, boxWidth_, kFacesHeight - kCellGap}, error)) return false;
    // The settings in three columns below.
    if (!write(u"DejaVu Sans", 7, FW_BOLD, 0, settingsTop, "The driver's settings")) return false;
    const size_t rows = (settings_.size() + 2) / 3;
    for (size_t i = 0; i < settings_.size(); ++i)
        if (!write(u"DejaVu Sans", 6, FW_NORMAL, boxWidth_ / 3 * (double)(i / rows),
                   settingsTop + 40 + 28.0 * (double)(i % rows), settings_[i]))
            return false;
    return true;
}

} // namespace qp
