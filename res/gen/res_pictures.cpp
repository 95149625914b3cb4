// The resource library's picture generator: draws its bitmaps, icons and
// cursors (outlines, digits and swatches) and writes them as RT_BITMAP DIBs,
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

// A labelled picture: a frame and its id in digits.
Image labelled(int w, int h, unsigned id, Rgb back, Rgb ink) {
    Image im(w, h, back);
    im.frame(0, 0, w, h, ink);
    int scale = std::max(1, std::min((w - 4) / (4 * (int)std::to_string(id).size()), (h - 4) / 6));
    im.number(3, 3, id, scale, ink);
    return im;
}

// A 32 x 32 icon: a filled shape of `colour` on the transparent colour with
// its number, and a mark at the side it stands for (0 none, 1 left, 2 top,
// 3 right, 4 bottom).
Image iconPicture(unsigned id, Rgb colour, int side) {
    Image im(32, 32, kMagenta);
    im.fill(4, 2, 24, 28, kWhite);
    im.frame(4, 2, 24, 28, kBlack);
    if (side == 1) im.fill(5, 3, 4, 26, colour);
    if (side == 2) im.fill(5, 3, 22, 4, colour);
    if (side == 3) im.fill(23, 3, 4, 26, colour);
    if (side == 4) im.fill(5, 25, 22, 4, colour);
    im.number(8, 10, id % 1000, 1, colour);
    return im;
}

Image bypassTray(unsigned id, bool landscape, bool transparency) {
    Image im(100, 60, kMagenta);
    im.fill(10, 20, 80, 30, kGray);
    im.frame(10, 20, 80, 30, kBlack);
    Rgb sheet = transparency ? Rgb{200, 230, 255} : kWhite;
    int sw = landscape ? 50 : 30, sh = landscape ? 14 : 24;
    im.fill(50 - sw / 2, 4, sw, sh, sheet);
    im.frame(50 - sw / 2, 4, sw, sh, kBlack);
    im.number(14, 24, id, 2, kBlack);
    return im;
}

// A document-type sample of `series` (2000 the standard colours, 2100 full
// colour, 2200 gray) and picture number n: a sheet with a folded corner, its
// id at the top and a drawing by n - text, a bar chart, a photograph or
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
    im.number(3, 3, series + n, 1, kBlack);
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
    w.add("Bitmap", 222, dib24(labelled(120, 40, 222, kWhite, kBlue)));
    w.add("Bitmap", 223, dib24(labelled(16, 16, 2, kGray, kBlack)));
    w.add("Bitmap", 224, dib24(labelled(16, 16, 1, kGray, kBlack)));
    w.add("Bitmap", 225, dib24(labelled(32, 32, 225, kWhite, kDark)));
    {
        // A monitor with a sheet on it, on the transparent colour.
        Image im(96, 64, kMagenta);
        im.fill(8, 4, 80, 48, kDark);
        im.fill(12, 8, 72, 40, kWhite);
        im.fill(40, 52, 16, 6, kDark);
        im.fill(28, 58, 40, 4, kDark);
        im.fill(36, 12, 24, 32, kYellow);
        im.number(40, 20, 226, 1, kBlack);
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
    w.add("Bitmap", 3000, dib24(bypassTray(3000, false, false)));
    w.add("Bitmap", 3001, dib24(bypassTray(3001, true, false)));
    w.add("Bitmap", 3005, dib24(bypassTray(3005, true, true)));
    w.add("Bitmap", 3006, dib24(bypassTray(3006, false, true)));

    w.icon(126, iconPicture(126, kDark, 0));  // a switch off
    w.icon(127, iconPicture(127, kGreen, 0)); // a switch on
    w.icon(252, iconPicture(252, kBlue, 0));
    w.icon(253, iconPicture(253, kBlue, 0));
    w.icon(254, iconPicture(254, kYellow, 0));
    // Margin icons by side: none, left, top, right, bottom, for each control.
    const int sides[] = {0, 1, 2, 3, 4};
    for (unsigned i = 0; i < 5; ++i) {
        w.icon(358 + i, iconPicture(358 + i, kRed, sides[i]));
        w.icon(363 + i, iconPicture(363 + i, kRed, sides[i]));
    }
    for (unsigned id : {368u, 369u, 370u, 371u, 372u})
        w.icon(id, iconPicture(id, kRed, (int)((id - 368) % 5)));
    for (unsigned id = 640; id <= 647; ++id)
        w.icon(id, iconPicture(id, id % 2 ? kBlue : kGreen, id < 644 ? 1 : 3));
    for (unsigned id = 1831; id <= 1835; ++id)
        w.icon(id, iconPicture(id, kGreen, 0));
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
