// The resource library's picture generator: draws its bitmaps, icons and
// cursors and writes them as RT_BITMAP DIBs,
// RT_ICON / RT_GROUP_ICON and RT_CURSOR / RT_GROUP_CURSOR resources into a
// header that the resource table includes. Magenta (0xFF00FF) is the colour
// the pictures leave transparent.
#include "res_image.h"
#include "res_layout.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace respic;

struct Out {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back((uint8_t)v); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

// BITMAPINFOHEADER for a bottom-up DIB.
void header(Out& o, int w, int h, int bits, uint32_t colours, uint32_t imageSize) {
    o.u32(40);
    o.u32((uint32_t)w);
    o.u32((uint32_t)h);
    o.u16(1);
    o.u16((unsigned)bits);
    o.u32(0); // BI_RGB
    o.u32(imageSize);
    o.u32(2835);
    o.u32(2835);
    o.u32(colours);
    o.u32(0);
}

size_t stride(int w, int bits) {
    return (size_t)(((w * bits + 31) / 32) * 4);
}

void rgbRows(Out& o, const Image& im) {
    for (int y = im.h - 1; y >= 0; --y) {
        size_t start = o.b.size();
        for (int x = 0; x < im.w; ++x) {
            const Rgb& c = im.px[(size_t)(y * im.w + x)];
            o.u8(c.b);
            o.u8(c.g);
            o.u8(c.r);
        }
        while (o.b.size() - start < stride(im.w, 24))
            o.u8(0);
    }
}

// The 1-bit AND mask of an icon or cursor: 1 where the picture is magenta.
void maskRows(Out& o, const Image& im) {
    for (int y = im.h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride(im.w, 1), 0);
        for (int x = 0; x < im.w; ++x) {
            const Rgb& c = im.px[(size_t)(y * im.w + x)];
            if (c.r == 255 && c.g == 0 && c.b == 255)
                row[(size_t)(x / 8)] |= (uint8_t)(0x80 >> (x % 8));
        }
        o.b.insert(o.b.end(), row.begin(), row.end());
    }
}

std::vector<uint8_t> dib24(const Image& im) {
    Out o;
    header(o, im.w, im.h, 24, 0, (uint32_t)(stride(im.w, 24) * (size_t)im.h));
    rgbRows(o, im);
    return o.b;
}

// An 8-bit DIB whose colour table holds `colours` entries (biClrUsed set).
std::vector<uint8_t> dib8(int w, int h, const std::vector<Rgb>& table,
                          const std::vector<uint8_t>& index) {
    Out o;
    header(o, w, h, 8, (uint32_t)table.size(), (uint32_t)(stride(w, 8) * (size_t)h));
    for (const Rgb& c : table) {
        o.u8(c.b);
        o.u8(c.g);
        o.u8(c.r);
        o.u8(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            o.u8(index[(size_t)(y * w + x)]);
        for (size_t p = (size_t)w; p < stride(w, 8); ++p)
            o.u8(0);
    }
    return o.b;
}

// An icon or cursor image: the header's height counts both bitmaps. Magenta
// pixels are masked and black in the colour bitmap.
std::vector<uint8_t> iconImage(Image im) {
    Image colour = im;
    for (Rgb& c : colour.px)
        if (c.r == 255 && c.g == 0 && c.b == 255) c = kBlack;
    Out o;
    uint32_t size = (uint32_t)((stride(im.w, 24) + stride(im.w, 1)) * (size_t)im.h);
    header(o, im.w, im.h * 2, 24, 0, size);
    rgbRows(o, colour);
    maskRows(o, im);
    return o.b;
}

struct Writer {
    std::ostringstream arrays, entries;
    void add(const std::string& type, unsigned id, const std::vector<uint8_t>& b) {
        std::string name = "kPic" + type + std::to_string(id);
        arrays << "alignas(8) constexpr BYTE " << name << "[] = {";
        for (size_t i = 0; i < b.size(); ++i) {
            if (i % 24 == 0) arrays << "\n   ";
            arrays << " " << (unsigned)b[i] << ",";
        }
        arrays << "\n};\n";
        unsigned typeId = type == "Cursor"        ? 1
                          : type == "Bitmap"      ? 2
                          : type == "Icon"        ? 3
                          : type == "GroupCursor" ? 12
                                                  : 14;
        entries << "    {QOVA_RES_ID(" << typeId << "), QOVA_RES_ID(" << id << "), " << name
                << ", sizeof " << name << "}, \\\n";
    }
    unsigned nextImage = 30000; // image ids of the icons and cursors
    void icon(unsigned id, const Image& im) {
        std::vector<uint8_t> image = iconImage(im);
        unsigned imageId = nextImage++;
        add("Icon", imageId, image);
        Out g; // GRPICONDIR with one entry
        g.u16(0);
        g.u16(1);
        g.u16(1);
        g.u8((unsigned)im.w);
        g.u8((unsigned)im.h);
        g.u8(0);
        g.u8(0);
        g.u16(1);
        g.u16(24);
        g.u32((uint32_t)image.size());
        g.u16(imageId);
        add("GroupIcon", id, g.b);
    }
    void cursor(unsigned id, const Image& im, unsigned hotX, unsigned hotY) {
        Out c;
        c.u16(hotX);
        c.u16(hotY);
        std::vector<uint8_t> image = iconImage(im);
        c.b.insert(c.b.end(), image.begin(), image.end());
        unsigned imageId = nextImage++;
        add("Cursor", imageId, c.b);
        Out g; // the cursor directory: width, height of both bitmaps, planes, bits
        g.u16(0);
        g.u16(2);
        g.u16(1);
        g.u16((unsigned)im.w);
        g.u16((unsigned)im.h * 2);
        g.u16(1);
        g.u16(24);
        g.u32((uint32_t)c.b.size());
        g.u16(imageId);
        add("GroupCursor", id, g.b);
    }
};

// ---- Drawing steps of the pictures below ----

constexpr Rgb kShade{200, 200, 200}, kLight{224, 224, 224}, kBack{226, 232, 242},
    kTintSheet{200, 228, 255}, kTintEdge{0, 96, 192}, kDarkGreen{0, 112, 48};

// A filled circle of radius `r` round (cx, cy).
void disc(Image& im, int cx, int cy, int r, Rgb c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r + r) im.set(cx + x, cy + y, c);
}

// The picture mirrored left to right.
Image mirrored(const Image& im) {
    Image out(im.w, im.h, kMagenta);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x)
            out.set(im.w - 1 - x, y, im.px[(size_t)(y * im.w + x)]);
    return out;
}

// Lines of text between x0 and x1 from y0 on, every `step` pixels while
// above y1; every third line shorter, its ragged end on the right, or on
// the left for a page printed upside down.
void textLines(Image& im, int x0, int x1, int y0, int y1, int step, Rgb c, bool upsideDown) {
    for (int y = y0, k = 0; y < y1; y += step, ++k) {
        int len = k % 3 == 2 ? (x1 - x0) * 2 / 3 : x1 - x0;
        im.fill(upsideDown ? x1 - len : x0, y, len, 1, c);
    }
}

// An arrow of single pixels from (x0, y) to (x1, y), its head at x1.
void hArrow(Image& im, int x0, int x1, int y, Rgb c) {
    im.line(x0, y, x1, y, c);
    int back = x1 > x0 ? -3 : 3;
    im.line(x1, y, x1 + back, y - 3, c);
    im.line(x1, y, x1 + back, y + 3, c);
}

// ---- Icons of list lines ----
// A list line draws its icon at its top left at the icon size (32 x 32) and
// its text from 16 or 19 pixels in, on lines 15 or 16 high: these icons
// keep to the top left 15 x 15 and leave the rest transparent.

// An option of the printer, installed (a ticked green box) or not (an
// empty one).
Image optionIcon(bool installed) {
    Image im(32, 32, kMagenta);
    im.fill(2, 1, 13, 13, installed ? kGreen : kWhite);
    im.frame(2, 1, 13, 13, installed ? kDarkGreen : kDark);
    if (installed)
        for (int t = 0; t < 2; ++t) {
            im.line(5, 7 + t, 7, 9 + t, kWhite);
            im.line(7, 9 + t, 11, 4 + t, kWhite);
        }
    return im;
}

// A switch of the engine, on (green, the knob right) or off (grey, left).
Image switchIcon(bool on) {
    Image im(32, 32, kMagenta);
    const Rgb track = on ? kGreen : Rgb{168, 168, 168};
    im.fill(4, 3, 10, 9, track);
    disc(im, 5, 7, 4, track);
    disc(im, 13, 7, 4, track);
    disc(im, on ? 13 : 5, 7, 3, kWhite);
    return im;
}

// A saved user setting: a card of settings with two sliders.
Image userSettingIcon() {
    Image im(32, 32, kMagenta);
    im.fill(1, 1, 13, 14, kWhite);
    im.frame(1, 1, 13, 14, kDark);
    im.fill(2, 2, 11, 3, kBlue);
    for (int row = 0; row < 2; ++row) {
        int y = 8 + row * 4;
        im.fill(3, y, 9, 1, kDark);
        im.fill(row ? 8 : 5, y - 1, 2, 3, kBlue);
    }
    return im;
}

// ---- State pictures of list lines (16 x 16 on the window colour) ----

// An item the settings forbid: a red disc with a white bar.
Image forbiddenState() {
    Image im(16, 16, kWhite);
    disc(im, 7, 8, 6, kRed);
    im.fill(3, 7, 9, 3, kWhite);
    return im;
}

// An item that changes other settings: a yellow warning triangle.
Image warningState() {
    Image im(16, 16, kWhite);
    for (int r = 0; r < 13; ++r) {
        int half = r / 2;
        im.fill(7 - half, 2 + r, 2 + 2 * half, 1, kYellow);
        im.set(7 - half, 2 + r, kBlack);
        im.set(8 + half, 2 + r, kBlack);
    }
    im.fill(1, 14, 14, 1, kBlack);
    im.fill(7, 6, 2, 4, kBlack);
    im.fill(7, 11, 2, 2, kBlack);
    return im;
}

// ---- The margin dialog's pictures ----

enum MarginEdge { kNoEdge, kLeftEdge, kRightEdge, kBottomEdge, kTopEdge };

// A sheet with its binding margin shaded at `edge`, with the binding's
// holes, and its text beside it; `back` the reverse of the sheet (tinted,
// its corner turned), `upsideDown` its page turned by 180 degrees (the
// heading at the bottom).
Image marginIcon(MarginEdge edge, bool back, bool upsideDown) {
    Image im(32, 32, kMagenta);
    const int x0 = 6, y0 = 3, w = 20, h = 26, band = 5;
    im.fill(x0, y0, w, h, back ? kBack : kWhite);
    im.frame(x0, y0, w, h, kBlack);
    int left = x0 + 3, right = x0 + w - 3, top = y0 + 3, bottom = y0 + h - 3;
    auto holes = [&](int x, int y, bool vertical) {
        for (int i = 0; i < (vertical ? 4 : 3); ++i)
            im.fill(vertical ? x : x + 2 + i * 6, vertical ? y + 3 + i * 6 : y, 2, 2, kDark);
    };
    switch (edge) {
    case kLeftEdge:
        im.fill(x0 + 1, y0 + 1, band, h - 2, kShade);
        holes(x0 + 2, y0 + 1, true);
        left += band;
        break;
    case kRightEdge:
        im.fill(x0 + w - 1 - band, y0 + 1, band, h - 2, kShade);
        holes(x0 + w - 4, y0 + 1, true);
        right -= band;
        break;
    case kBottomEdge:
        im.fill(x0 + 1, y0 + h - 1 - band, w - 2, band, kShade);
        holes(x0 + 1, y0 + h - 4, false);
        bottom -= band;
        break;
    case kTopEdge:
        im.fill(x0 + 1, y0 + 1, w - 2, band, kShade);
        holes(x0 + 1, y0 + 2, false);
        top += band;
        break;
    case kNoEdge:
        break;
    }
    // The heading, then the text.
    im.fill(left, upsideDown ? bottom - 2 : top, (right - left) * 2 / 3, 2, kBlack);
    if (upsideDown)
        textLines(im, left, right, top, bottom - 3, 3, kDark, true);
    else
        textLines(im, left, right, top + 4, bottom, 3, kDark, false);
    if (back) { // the turned corner, bottom right
        for (int i = 0; i < 6; ++i) {
            im.fill(x0 + w - 6 + i, y0 + h - 1 - i, 6 - i, 1 + i, kMagenta);
            im.fill(x0 + w - 6, y0 + h - 6 + i, i + 1, 1, kShade);
        }
        im.line(x0 + w - 6, y0 + h - 1, x0 + w - 1, y0 + h - 6, kBlack);
        im.fill(x0 + w - 6, y0 + h - 6, 1, 6, kBlack);
        im.fill(x0 + w - 6, y0 + h - 6, 6, 1, kBlack);
    }
    return im;
}

// ---- The booklet pictures of the layout dialog ----

// The booklet closed, its spine at the left (left binding) or the right,
// an arrow the way its pages read.
Image bookletIcon(bool rightBinding) {
    Image im(32, 32, kMagenta);
    im.fill(7, 4, 19, 25, kWhite);
    im.frame(7, 4, 19, 25, kBlack);
    im.fill(7, 4, 3, 25, kDark); // the spine
    im.fill(13, 8, 10, 2, kBlack);
    textLines(im, 13, 23, 13, 26, 3, kDark, false);
    hArrow(im, 9, 25, 1, kRed);
    return rightBinding ? mirrored(im) : im;
}

// Its sheets folded into each other, seen from above with the fold at the
// binding side; with creep the print of the inner sheets moves towards the
// fold (the arrow), without it not.
Image creepIcon(bool creep, bool rightBinding) {
    Image im(32, 32, kMagenta);
    for (int i = 0; i < 3; ++i) {
        int fold = 5 + 3 * i, topY = 6 + 3 * i, bottomY = 26 - 3 * i;
        im.fill(fold, topY, 27 - fold, 1, kBlack);
        im.fill(fold, bottomY, 27 - fold, 1, kBlack);
        im.fill(fold, topY, 1, bottomY - topY + 1, kBlack);
        // The print on the sheet's outer leaves, shifted in with creep.
        int start = creep ? fold + 4 : 17;
        im.fill(start, topY - 1, 8, 1, kBlue);
        im.fill(start, bottomY + 1, 8, 1, kBlue);
    }
    if (creep) hArrow(im, 26, 16, 16, kRed);
    return rightBinding ? mirrored(im) : im;
}

// ---- The graphics page's photo-correction pictures ----

// A photograph of a hill under the sun, in the colours of a correction.
Image photoIcon(Rgb sky, Rgb sun, Rgb hill, Rgb farHill) {
    Image im(32, 32, kMagenta);
    im.fill(2, 5, 28, 22, kWhite);
    im.frame(2, 5, 28, 22, kDark);
    im.fill(4, 7, 24, 18, sky);
    disc(im, 22, 11, 3, sun);
    for (int x = 0; x < 24; ++x) {
        int far = 16 - (x < 8 ? x / 2 : x < 16 ? 4 - (x - 8) / 2 : 0);
        int near = 24 - (x < 12 ? x / 2 : (24 - x) / 2);
        im.fill(4 + x, far, 1, 25 - far, farHill);
        im.fill(4 + x, near, 1, 25 - near, hill);
    }
    return im;
}

// ---- The bypass tray's orientation ----

// The printer from above with its bypass tray open and a sheet on it, fed
// by its short or its long edge (the arrow); a transparency tinted.
Image bypassTray(bool longEdgeFirst, bool transparency) {
    Image im(100, 60, kMagenta);
    im.fill(6, 0, 88, 24, kGray); // the printer
    im.frame(6, 0, 88, 24, kBlack);
    im.fill(14, 4, 72, 4, kShade);
    im.fill(18, 21, 64, 3, kDark);   // the feed slot
    im.fill(16, 24, 68, 35, kLight); // the tray
    im.frame(16, 24, 68, 35, kDark);
    const int sw = longEdgeFirst ? 44 : 22, sh = 31, sx = 50 - sw / 2, sy = 26;
    im.fill(sx, sy, sw, sh, transparency ? kTintSheet : kWhite);
    im.frame(sx, sy, sw, sh, transparency ? kTintEdge : kBlack);
    // The way the sheet goes in: up into the slot.
    for (int t = 0; t < 2; ++t)
        im.line(49 + t, 48, 49 + t, 8, kRed);
    im.line(49, 8, 45, 12, kRed);
    im.line(50, 8, 54, 12, kRed);
    im.line(49, 9, 45, 13, kRed);
    im.line(50, 9, 54, 13, kRed);
    return im;
}

// ---- The paper page's logo and the printer picture ----

// A printer with a sheet in its input and a printed one coming out.
void printerAt(Image& im, int x, int y) {
    im.fill(x + 6, y, 20, 8, kWhite); // the sheet going in
    im.frame(x + 6, y, 20, 8, kDark);
    im.fill(x, y + 6, 32, 14, kGray); // the body
    im.frame(x, y + 6, 32, 14, kBlack);
    im.fill(x + 4, y + 10, 24, 2, kDark);
    im.fill(x + 25, y + 15, 3, 2, kGreen);  // its lamp
    im.fill(x + 5, y + 18, 22, 10, kWhite); // the printed sheet
    im.frame(x + 5, y + 18, 22, 10, kDark);
    im.fill(x + 8, y + 21, 4, 4, kRed);
    im.fill(x + 13, y + 21, 4, 4, kGreen);
    im.fill(x + 18, y + 21, 4, 4, kBlue);
}

Image logo() {
    Image im(120, 40, kWhite);
    printerAt(im, 6, 6);
    // Pages fanned out to its right, each with its text.
    for (int i = 0; i < 3; ++i) {
        int x = 50 + i * 20, y = 3 + (2 - i) * 2;
        im.fill(x, y, 24, 32, kWhite);
        im.frame(x, y, 24, 32, kBlack);
        im.fill(x + 3, y + 3, 12, 2, i == 2 ? kBlue : kDark);
        textLines(im, x + 3, x + 21, y + 8, y + 30, 3, kDark, false);
    }
    return im;
}

// A document-type sample of `series` (2000 the standard colours, 2100 full
// colour, 2200 gray) and picture number n: a sheet with a folded corner, a
// heading at the top and a drawing by n - text, a bar chart, a photograph or
// text with a chart. An 8-bit DIB with a 16-entry colour table: the drawing
// uses the base colours and each series has its own table for them.
std::vector<uint8_t> docTypeSample(unsigned series, unsigned n) {
    const Rgb base[] = {kWhite,
                        kBlack,
                        kDark,
                        kGray,
                        kRed,
                        kGreen,
                        kBlue,
                        kYellow,
                        Rgb{128, 192, 240},
                        Rgb{0, 112, 48},
                        Rgb{232, 232, 232}};
    const int w = 32, h = 40;
    Image im(w, h, base[0]);
    im.fill(1, 1, w - 2, h - 2, kWhite);
    im.frame(1, 1, w - 2, h - 2, kBlack);
    for (int i = 0; i <= 6; ++i) { // the folded corner: cut above its diagonal
        im.fill(w - 8 + i + 1, 1 + i, 7 - i, 1, base[0]);
        im.fill(w - 7, 1 + i, i, 1, base[10]);
        im.set(w - 8 + i, 1 + i, kBlack);
    }
    im.fill(w - 8, 1, 1, 7, kBlack);
    im.fill(w - 8, 7, 7, 1, kBlack);
    im.fill(4, 4, 16, 2, kDark); // the heading
    auto text = [&](int y, int lines) {
        for (int i = 0; i < lines; ++i)
            im.fill(4, y + i * 3, i % 3 == 2 ? 16 : 24, 1, kDark);
    };
    auto chart = [&](int y, int cy) {
        im.fill(4, y, 1, cy, kBlack);
        im.fill(4, y + cy - 1, 24, 1, kBlack);
        const Rgb bars[] = {kRed, kGreen, kBlue, kYellow};
        for (int i = 0; i < 4; ++i) {
            int bh = 3 + (int)((n * 7 + (unsigned)i * 5) % (unsigned)(cy - 4));
            im.fill(7 + i * 5, y + cy - 1 - bh, 4, bh, bars[i]);
        }
    };
    switch ((n - 1) % 4) {
    case 0:
        text(12, 8);
        break;
    case 1:
        chart(12, 24);
        break;
    case 2:
        im.fill(4, 12, 24, 24, base[8]);
        im.fill(20, 14, 4, 6, kYellow); // the sun
        im.fill(19, 15, 6, 4, kYellow);
        for (int x = 0; x < 24; ++x) { // a hill
            int top = 28 - (x < 12 ? x / 3 : (24 - x) / 3);
            im.fill(4 + x, top, 1, 36 - top, base[9]);
        }
        break;
    default:
        text(12, 3);
        chart(21, 15);
        break;
    }
    std::vector<Rgb> table;
    for (const Rgb& c : base) {
        uint8_t grey = (uint8_t)((c.r * 30 + c.g * 59 + c.b * 11) / 100);
        if (series == 2200)
            table.push_back(Rgb{grey, grey, grey});
        else if (series == 2000) // softened towards white
            table.push_back(Rgb{(uint8_t)(c.r + (255 - c.r) / 3), (uint8_t)(c.g + (255 - c.g) / 3),
                                (uint8_t)(c.b + (255 - c.b) / 3)});
        else
            table.push_back(c);
    }
    while (table.size() < 16)
        table.push_back(kBlack);
    std::vector<uint8_t> index;
    for (const Rgb& p : im.px) {
        uint8_t k = 0;
        while (k < std::size(base) && !(base[k].r == p.r && base[k].g == p.g && base[k].b == p.b))
            ++k;
        index.push_back(k);
    }
    return dib8(w, h, table, index);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: res_pictures <out.h>\n";
        return 2;
    }
    Writer w;
    w.add("Bitmap", 222, dib24(logo()));
    w.add("Bitmap", 223, dib24(warningState()));
    w.add("Bitmap", 224, dib24(forbiddenState()));
    {
        Image printer(32, 32, kWhite);
        printerAt(printer, 0, 2);
        w.add("Bitmap", 225, dib24(printer));
    }
    {
        // A monitor with a sheet on it, on the transparent colour.
        Image im(96, 64, kMagenta);
        im.fill(8, 4, 80, 48, kDark);
        im.fill(12, 8, 72, 40, kWhite);
        im.fill(40, 52, 16, 6, kDark);
        im.fill(28, 58, 40, 4, kDark);
        im.fill(36, 12, 24, 32, kYellow);
        im.fill(39, 16, 12, 2, kBlack);
        for (int y = 21; y < 42; y += 3)
            im.fill(39, y, y % 9 == 3 ? 12 : 18, 1, kDark);
        w.add("Bitmap", 226, dib24(im));
    }
    {
        // The colour-balance sample: 128 swatches of an 8-bit palette.
        std::vector<Rgb> table;
        for (int i = 0; i < 128; ++i) {
            int hue = i % 32, shade = i / 32;
            uint8_t r = (uint8_t)(hue < 11 ? 255 - hue * 20 : hue < 22 ? 0 : (hue - 22) * 25);
            uint8_t g = (uint8_t)(hue < 11 ? hue * 23 : hue < 22 ? 255 - (hue - 11) * 23 : 0);
            uint8_t b = (uint8_t)(hue < 11   ? 0
                                  : hue < 22 ? (hue - 11) * 23
                                             : 255 - (hue - 22) * 25);
            int k = 4 - shade;
            table.push_back(Rgb{(uint8_t)(r * k / 4), (uint8_t)(g * k / 4), (uint8_t)(b * k / 4)});
        }
        const int sw = 64, sh = 32;
        std::vector<uint8_t> index((size_t)(sw * sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                index[(size_t)(y * sw + x)] = (uint8_t)((y / 8) * 32 + x / 2);
        w.add("Bitmap", 373, dib8(sw, sh, table, index));
    }
    {
        Image tile(8, 8, kGray); // the background tile
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 4 == 0) tile.set(x, y, kWhite);
        w.add("Bitmap", 374, dib24(tile));
    }
    for (const auto& [id, im] : layoutPictures())
        w.add("Bitmap", id, dib24(im));
    for (unsigned series : {2000u, 2100u, 2200u})
        for (unsigned n = 1; n <= 16; ++n)
            w.add("Bitmap", series + n, docTypeSample(series, n));
    // By paper type and feed: plain or transparency, short or long edge first.
    w.add("Bitmap", 3001, dib24(bypassTray(false, false)));
    w.add("Bitmap", 3000, dib24(bypassTray(true, false)));
    w.add("Bitmap", 3006, dib24(bypassTray(false, true)));
    w.add("Bitmap", 3005, dib24(bypassTray(true, true)));

    w.icon(126, switchIcon(false));
    w.icon(127, switchIcon(true));
    w.icon(252, optionIcon(false));
    w.icon(253, optionIcon(true));
    w.icon(254, userSettingIcon());
    // The margins by the edge the layout shifts from: the front of the
    // sheet (358-362: none, left, right, bottom, top), its back, where the
    // left and right edges change places (363-367), and its back with the
    // page turned (368-372: none, right, left, top, bottom).
    const MarginEdge front[] = {kNoEdge, kLeftEdge, kRightEdge, kBottomEdge, kTopEdge};
    const MarginEdge backs[] = {kNoEdge, kRightEdge, kLeftEdge, kBottomEdge, kTopEdge};
    const MarginEdge turned[] = {kNoEdge, kRightEdge, kLeftEdge, kTopEdge, kBottomEdge};
    for (unsigned i = 0; i < 5; ++i) {
        w.icon(358 + i, marginIcon(front[i], false, false));
        w.icon(363 + i, marginIcon(backs[i], true, false));
        w.icon(368 + i, marginIcon(turned[i], true, true));
    }
    // The booklet (640, 641, 646, 647 the binding; 642-645 the creep) by
    // creep on or off and left or right binding.
    w.icon(640, bookletIcon(false));
    w.icon(641, bookletIcon(false));
    w.icon(646, bookletIcon(true));
    w.icon(647, bookletIcon(true));
    w.icon(642, creepIcon(true, false));
    w.icon(643, creepIcon(true, true));
    w.icon(644, creepIcon(false, false));
    w.icon(645, creepIcon(false, true));
    // Photo correction: as taken, natural, vivid, high contrast, bright.
    w.icon(1831, photoIcon({128, 192, 240}, kYellow, {0, 144, 64}, {96, 168, 120}));
    w.icon(1832, photoIcon({168, 196, 216}, {232, 212, 128}, {88, 136, 88}, {140, 170, 150}));
    w.icon(1833, photoIcon({0, 144, 255}, {255, 224, 0}, {0, 200, 40}, {0, 160, 120}));
    w.icon(1834, photoIcon({24, 80, 184}, {255, 255, 96}, {0, 56, 16}, {0, 120, 64}));
    w.icon(1835, photoIcon({200, 232, 255}, {255, 248, 176}, {120, 216, 144}, {176, 224, 196}));
    {
        // Cursors: an arrow over the text, and a hand of four arrows while dragging.
        Image on(32, 32, kMagenta);
        for (int i = 0; i < 16; ++i)
            on.fill(0, i, i / 2 + 1, 1, kBlack);
        on.fill(2, 16, 2, 8, kBlack);
        w.cursor(11920, on, 0, 0);
        Image drag(32, 32, kMagenta);
        drag.fill(15, 2, 2, 28, kBlack);
        drag.fill(2, 15, 28, 2, kBlack);
        drag.fill(13, 2, 6, 2, kBlack);
        drag.fill(13, 28, 6, 2, kBlack);
        drag.fill(2, 13, 2, 6, kBlack);
        drag.fill(28, 13, 2, 6, kBlack);
        w.cursor(11921, drag, 16, 16);
    }

    std::string text = "// Written by res_pictures; do not edit.\n#pragma once\n\n" +
                       w.arrays.str() + "\n#define QOVA_RES_PICTURES \\\n" + w.entries.str() + "\n";
    std::ifstream old(argv[1]);
    std::stringstream had;
    had << old.rdbuf();
    if (had.str() == text) return 0;
    std::ofstream f(argv[1]);
    f << text;
    return f ? 0 : 1;
}
