// The page-layout picture's bitmaps, for a control of 210 x 127 pixels. A
// sheet is 56 x 76 pixels upright (portrait) and 76 x 56 lying (landscape);
// the overlays drawn over a sheet (numbers, dividing lines, reading-order
// arrows) have its size, and everything else is placed around the two
// sheets the picture shows: upright the back one at (66, 43) and the front
// one at (35, 24) of the control, lying at (52, 59) and (25, 34).
#include "res_layout.h"

namespace respic {
namespace {

constexpr Rgb kTint{200, 228, 255}, kTintFrame{0, 96, 192}, kSlip{255, 236, 150},
    kCopy{236, 236, 236}, kLine{64, 64, 64}, kArrow{208, 32, 32};

constexpr int kSheetW = 56, kSheetH = 76, kFold = 5;

// The N-up numbers of keys 4-11: eight bitmaps per table from here.
constexpr unsigned kNupTurned = 4700;
// The back sheet's numbers: of the N-up tables (twelve keys each), of the
// repeated pages and of the booklets (four keys each).
constexpr unsigned kNupBack = 4800, kRenshaBack = 4920, kBookBack = 4940;

int SheetW(bool landscape) {
    return landscape ? kSheetH : kSheetW;
}
int SheetH(bool landscape) {
    return landscape ? kSheetW : kSheetH;
}

void SheetAt(Image& im, int x, int y, bool landscape, bool transparency) {
    int w = SheetW(landscape), h = SheetH(landscape);
    im.fill(x, y, w, h, transparency ? kTint : kWhite);
    im.frame(x, y, w, h, transparency ? kTintFrame : kBlack);
    // A folded corner tells a sheet from a frame; it stays clear of the
    // numerals of the top right cell.
    im.line(x + w - kFold, y, x + w - 1, y + kFold - 1, transparency ? kTintFrame : kBlack);
}

Image Sheet(bool landscape, bool transparency) {
    Image im(SheetW(landscape), SheetH(landscape), kMagenta);
    SheetAt(im, 0, 0, landscape, transparency);
    return im;
}

// The cells of an n-up sheet: columns x rows.
struct Grid {
    int cols, rows;
};

// Reading orders: rows or columns first, left to right or right to left
// (the custom layout's orders 0-3), or rows from the last cell back.
enum Order { kRowsLtr, kColsLtr, kRowsRtl, kColsRtl, kBackwards };

// The cell of the k-th page (0-based) in reading order.
void Cell(const Grid& g, Order order, int k, int* col, int* row) {
    if (order == kBackwards) {
        k = g.cols * g.rows - 1 - k;
        order = kRowsLtr;
    }
    bool rowsFirst = order == kRowsLtr || order == kRowsRtl;
    int c = rowsFirst ? k % g.cols : k / g.rows, r = rowsFirst ? k / g.cols : k % g.rows;
    if (order == kRowsRtl || order == kColsRtl) c = g.cols - 1 - c;
    *col = c;
    *row = r;
}

int Digits(unsigned n) {
    return (int)std::to_string(n).size();
}

// How the pages lie on the sheet: upright, or (with a layout orientation)
// turned a quarter to the left or to the right.
enum Turn { kUpright, kLeft, kRight };

// A number on a white box, turned as the pages lie.
Image NumeralBox(unsigned n, int scale, Turn turn) {
    Image box(Digits(n) * 4 * scale - scale + 4, 5 * scale + 4, kWhite);
    box.number(2, 2, n, scale, kBlack);
    if (turn != kUpright) box = box.turned(turn == kRight);
    return box;
}

// The same centred at (cx, cy).
void Numeral(Image& im, int cx, int cy, unsigned n, int scale, Turn turn) {
    Image box = NumeralBox(n, scale, turn);
    im.draw(box, cx - box.w / 2, cy - box.h / 2);
}

// The part of the back sheet the front sheet covers: the back sheet's
// numbers there would show at most as stubs beside the front sheet's edge.
struct Covered {
    int right, bottom; // from the back sheet's top left corner
};
Covered FrontOver(bool landscape) {
    return landscape ? Covered{25 + kSheetH - 52, 34 + kSheetW - 59}
                     : Covered{35 + kSheetW - 66, 24 + kSheetH - 43};
}

// Page numbers over a sheet of `w` x `h`: every cell numbered in reading
// order, or every cell showing 1 for repeated pages; on the back sheet only
// the numbers wholly in view. The bitmap may cover a part of the sheet
// only: `bw` x `bh` at (ix, iy) of it.
struct Inset {
    int ix, iy, bw, bh;
};
Image Numbers(int w, int h, Grid g, Order order, bool repeat, bool rotated, Turn turn = kUpright,
              bool back = false, Inset in = {0, 0, 0, 0}) {
    if (!in.bw) in = {0, 0, w, h};
    Image im(in.bw, in.bh, kMagenta);
    int cells = g.cols * g.rows;
    int scale = cells <= 4 ? 2 : 1;
    Covered front = FrontOver(w > h);
    for (int k = 0; k < cells; ++k) {
        int c, r;
        Cell(g, order, k, &c, &r);
        Image box = NumeralBox(repeat ? 1u : (unsigned)(k + 1), scale, turn);
        int x = (2 * c + 1) * w / (2 * g.cols) - box.w / 2,
            y = (2 * r + 1) * h / (2 * g.rows) - box.h / 2;
        // Rotated, the sheet's picture turns round its middle.
        if (rotated) {
            box.rotate180();
            x = w - x - box.w;
            y = h - y - box.h;
        }
        if (back && x < front.right && y < front.bottom) continue;
        im.draw(box, x - in.ix, y - in.iy);
    }
    return im;
}

// Dashed dividing lines of a sheet into its cells.
Image Lines(bool landscape, Grid g) {
    int w = SheetW(landscape), h = SheetH(landscape);
    Image im(w, h, kMagenta);
    for (int c = 1; c < g.cols; ++c)
        im.line(c * w / g.cols, 2, c * w / g.cols, h - 3, kLine, 2);
    for (int r = 1; r < g.rows; ++r)
        im.line(2, r * h / g.rows, w - 3, r * h / g.rows, kLine, 2);
    return im;
}

// The cells of the n-up codes on a portrait (S = 0) or landscape sheet.
Grid NupGrid(int pages, bool landscape) {
    switch (pages) {
    case 2:
        return landscape ? Grid{2, 1} : Grid{1, 2};
    case 4:
        return {2, 2};
    case 8:
        return landscape ? Grid{4, 2} : Grid{2, 4};
    case 16:
        return {4, 4};
    default:
        return landscape ? Grid{8, 4} : Grid{4, 8};
    }
}

// The reading order as an arrow through the cells' centres, over the whole
// sheet; a dot marks the first cell and a head the last. A schematic arrow
// (a grid standing for any) keeps `inset` pixels clear of the sheet's
// edges, and so of the numerals in its corners.
Image Arrow(bool landscape, Grid g, Order order, int inset = 0) {
    int w = SheetW(landscape) - 2 * inset, h = SheetH(landscape) - 2 * inset;
    Image im(w + 2 * inset, h + 2 * inset, kMagenta);
    int cells = g.cols * g.rows, px = 0, py = 0, lx = 0, ly = 0;
    for (int k = 0; k < cells; ++k) {
        int c, r;
        Cell(g, order, k, &c, &r);
        int x = inset + (2 * c + 1) * w / (2 * g.cols), y = inset + (2 * r + 1) * h / (2 * g.rows);
        if (k)
            im.line(px, py, x, y, kArrow);
        else
            im.fill(x - 1, y - 1, 3, 3, kArrow);
        lx = px;
        ly = py;
        px = x;
        py = y;
    }
    // The head: two strokes back from the end, across the last step.
    int dx = px - lx, dy = py - ly, n = std::max(std::abs(dx), std::abs(dy));
    if (n) {
        int ux = dx * 4 / n, uy = dy * 4 / n;
        im.line(px, py, px - ux - uy / 2, py - uy + ux / 2, kArrow);
        im.line(px, py, px - ux + uy / 2, py - uy - ux / 2, kArrow);
    }
    return im;
}

Image Interleave(bool landscape, bool copy, bool rotated) {
    int w = SheetW(landscape), h = SheetH(landscape);
    Image im(w + 6, h + 6, kMagenta);
    im.fill(6, 6, w, h, copy ? kCopy : kSlip);
    im.frame(6, 6, w, h, kDark);
    if (copy)
        for (int y = h - 8; y < h + 4; y += 3)
            im.line(10, y, w, y, kDark);
    if (rotated) im.rotate180();
    return im;
}

// Collated sets: two piles of three small sheets, side by side (upright)
// or one above the other (lying), for the right of the picture beside the
// sheets. Each pile reads 1, 2, 3 from its top sheet (3, 2, 1 for bins that
// stack face up): the top sheet's number large, those below in the corner
// that shows. With interleaving a slip lies under each sheet; with copy
// sheets the middle sheet is the paper copy of the first.
constexpr int kPileStep = 7;

void Pile(Image& im, int px, int py, bool landscape, bool transparency, int kind, bool reversed) {
    int w = landscape ? 28 : 20, h = landscape ? 20 : 28;
    for (int i = 2; i >= 0; --i) {
        int x = px + kPileStep * i, y = py + kPileStep * i;
        bool copy = kind == 2 && i == 1;
        unsigned n = copy ? 1u : kind == 2 && i == 2 ? 2u : reversed ? 3u - i : i + 1u;
        if (kind == 1) {
            im.fill(x + 3, y + 3, w, h, kSlip);
            im.frame(x + 3, y + 3, w, h, kDark);
        }
        bool tint = transparency && !copy;
        im.fill(x, y, w, h, copy ? kCopy : tint ? kTint : kWhite);
        im.frame(x, y, w, h, tint ? kTintFrame : copy ? kDark : kBlack);
        if (i == 0)
            im.number(x + w / 2 - 3, y + h / 2 - 5, n, 2, kBlack);
        else
            im.number(x + w - 4, y + h - 6, n, 1, kBlack);
    }
}

Image Collated(bool landscape, bool transparency, int kind, bool reversed) {
    int pw = (landscape ? 28 : 20) + 2 * kPileStep, ph = (landscape ? 20 : 28) + 2 * kPileStep;
    Image im(landscape ? pw : 2 * pw + 4, landscape ? 2 * ph + 4 : ph, kMagenta);
    Pile(im, 0, 0, landscape, transparency, kind, reversed);
    Pile(im, landscape ? 0 : pw + 4, landscape ? ph + 4 : 0, landscape, transparency, kind,
         reversed);
    return im;
}

// A binding edge: a dark bar with rings along it.
Image Edge(int w, int h) {
    Image im(w, h, kMagenta);
    bool vertical = h > w;
    int thick = vertical ? w : h, length = vertical ? h : w;
    int band = thick / 2;
    if (vertical)
        im.fill(thick - band, 0, band, length, kDark);
    else
        im.fill(0, thick - band, length, band, kDark);
    for (int p = 6; p < length - 4; p += 10) {
        if (vertical)
            im.frame(thick - band - 3, p, band + 2, 4, kBlack);
        else
            im.frame(p, thick - band - 3, 4, band + 2, kBlack);
    }
    return im;
}

Image ColourBadge(bool booklet) {
    Image im(24, 24, kMagenta);
    im.fill(1, 1, 12, 12, kRed);
    im.fill(11, 6, 12, 12, kGreen);
    im.fill(5, 11, 12, 12, kBlue);
    if (booklet) im.frame(0, 0, 24, 24, kBlack);
    return im;
}

// A watermark: a band of grey lettering across the sheet from its lower
// left to its upper right, open in the middle where a page number stands;
// on a booklet one band on each page.
void Band(Image& im, int x, int y, int w, int h) {
    int x0 = x + 4, y0 = y + h - 6, x1 = x + w - 6, y1 = y + 4;
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)), cx = x + w / 2, cy = y + h / 2;
    for (int i = 0; i <= n; ++i) {
        int px = x0 + (x1 - x0) * i / n, py = y0 + (y1 - y0) * i / n;
        if (std::abs(px - cx) < 10 && std::abs(py - cy) < 10) continue;
        im.set(px, py - 2, kGray);
        im.set(px, py + 2, kGray);
        if (i >= 2 && i <= n - 2 && i % 5 == 2) im.fill(px - 1, py - 1, 2, 3, kGray);
    }
}

Image Watermark(bool landscape, bool booklet) {
    int w = SheetW(landscape) - 2, h = SheetH(landscape) - 2;
    Image im(w, h, kMagenta);
    if (!booklet)
        Band(im, 0, 0, w, h);
    else if (landscape)
        for (int half = 0; half < 2; ++half)
            Band(im, half * w / 2, 0, w / 2, h);
    else
        for (int half = 0; half < 2; ++half)
            Band(im, 0, half * h / 2, w, h / 2);
    return im;
}

// An open booklet where the two sheets go: the back sheet at (44, 21) and
// the front at (13, 2) from the layer's place, each folded in the middle;
// a division shows as a second booklet behind.
Image Booklet(bool landscape, bool division) {
    int bx = landscape ? 30 : 44, by = landscape ? 37 : 21, fx = landscape ? 3 : 13,
        fy = landscape ? 12 : 2;
    int w = SheetW(landscape), h = SheetH(landscape);
    Image im(bx + w + 5, by + h + 5, kMagenta);
    if (division) SheetAt(im, bx + 4, by + 4, landscape, false);
    for (auto [x, y] : {std::pair<int, int>{bx, by}, {fx, fy}}) {
        SheetAt(im, x, y, landscape, false);
        if (landscape)
            im.line(x + w / 2, y + 1, x + w / 2, y + h - 2, kLine, 2);
        else
            im.line(x + 1, y + h / 2, x + w - 2, y + h / 2, kLine, 2);
    }
    return im;
}

// One tile of a poster strip: a sheet divided into n x n tiles, the first
// tile marked, crop marks at the inner corners.
Image PosterTile(bool landscape, int n, bool marks, bool transparency, bool rotated) {
    int w = landscape ? 68 : 48, h = landscape ? 48 : 68;
    Image im(w, h, kMagenta);
    im.fill(0, 0, w, h, transparency ? kTint : kWhite);
    im.frame(0, 0, w, h, transparency ? kTintFrame : kBlack);
    for (int i = 1; i < n; ++i) {
        im.line(i * w / n, 1, i * w / n, h - 2, kLine, 2);
        im.line(1, i * h / n, w - 2, i * h / n, kLine, 2);
    }
    im.number(3, 3, 1, 1, kBlack);
    if (marks)
        for (int i = 1; i < n; ++i)
            for (int j = 1; j < n; ++j) {
                int x = i * w / n, y = j * h / n;
                im.line(x - 4, y - 2, x - 2, y - 2, kBlack);
                im.line(x - 2, y - 4, x - 2, y - 2, kBlack);
                im.line(x + 2, y + 2, x + 4, y + 2, kBlack);
                im.line(x + 2, y + 2, x + 2, y + 4, kBlack);
            }
    if (rotated) im.rotate180();
    return im;
}

// The strip: plain, crop marks, transparency, transparency with crop marks
// side by side; landscape strips then the same turned by 180 degrees.
Image PosterStrip(bool landscape, int n) {
    int w = landscape ? 68 : 48, h = landscape ? 48 : 68, variants = landscape ? 8 : 4;
    Image im(w * variants, h, kMagenta);
    for (int v = 0; v < variants; ++v)
        im.draw(PosterTile(landscape, n, v % 2 == 1, v % 4 >= 2, v >= 4), v * w, 0);
    return im;
}

// The custom layout's grids as the four lists index them:
// (rows - 1) x 6 + (columns - 1); lists 1, 2 on a landscape sheet.
unsigned ListId(int list, int index) {
    static const unsigned kBase[] = {5000, 5036, 5072, 5108};
    if (index == 0) return 1950;
    if (list == 2 && index == 7) return 4119;
    if (list == 2 && index == 35) return 4047;
    if (list == 3 && index == 7) return 4108;
    if (list == 3 && index == 35) return 4023;
    return kBase[list] + (unsigned)index;
}

// The counts the numeral bitmaps stand for, by their place after the
// variant's base id: the CharConv rows 1-17, then 16 and 32.
constexpr unsigned kCounts[] = {2,  3,  4,  5,  6,  8,  9,  10, 12, 15,
                                16, 18, 20, 24, 25, 30, 36, 16, 32};

// The numeral of a first or last cell: one or two digits centred on a
// white box of 7 x 5, small enough for a cell of a 6 x 6 grid or of 32
// pages (tables place it 2 pixels in from the sheet's side and 3 from its
// top or bottom).
Image CellNumeral(unsigned n, bool rotated) {
    Image im(7, 5, kWhite);
    im.number(Digits(n) == 1 ? 2 : 0, 0, n, 1, kBlack);
    if (rotated) im.rotate180();
    return im;
}

} // namespace

std::vector<std::pair<unsigned, Image>> layoutPictures() {
    std::vector<std::pair<unsigned, Image>> out;
    auto add = [&](unsigned id, Image im) { out.emplace_back(id, std::move(im)); };

    // Sheets and transparencies; interleaved and copy sheets by W.
    add(350, Sheet(false, false));
    add(351, Sheet(true, false));
    add(354, Sheet(false, true));
    add(355, Sheet(true, true));
    for (unsigned k = 0; k < 4; ++k) {
        add(360 + k, Interleave(k & 1, false, k & 2));
        add(364 + k, Interleave(k & 1, true, k & 2));
    }

    // Collated sets: paper, transparencies, transparencies with interleaves,
    // each reversed; transparencies with copy sheets upright and rotated.
    for (unsigned k = 0; k < 2; ++k) {
        bool land = k == 1;
        add(400 + k, Collated(land, false, 0, false));
        add(402 + k, Collated(land, true, 0, false));
        add(404 + k, Collated(land, true, 1, false));
        add(406 + k, Collated(land, false, 0, true));
        add(408 + k, Collated(land, true, 0, true));
        add(410 + k, Collated(land, true, 1, true));
        for (unsigned r = 0; r < 2; ++r) {
            Image cpy = Collated(land, true, 2, false), cpyR = Collated(land, true, 2, true);
            if (r) {
                cpy.rotate180();
                cpyR.rotate180();
            }
            add(412 + 2 * r + k, cpy);
            add(416 + 2 * r + k, cpyR);
        }
        add(4684 + k, Collated(land, false, 0, false));
        for (unsigned size = 0; size < 3; ++size) {
            add(6130 + 6 * size + k, Collated(land, false, 0, false));
            add(6132 + 6 * size + k, Collated(land, true, 0, false));
            add(6134 + 6 * size + k, Collated(land, true, 1, false));
        }
        add(6148 + k, Collated(land, false, 0, false));
    }

    // Binding edges: the long and the short edge of either sheet.
    add(314, Edge(16, 86));
    add(315, Edge(86, 16));
    add(316, Edge(20, 66));
    add(317, Edge(66, 20));

    for (unsigned k = 0; k < 2; ++k) {
        add(340 + k, ColourBadge(false));
        add(342 + k, ColourBadge(true));
        add(1700 + k, Watermark(k == 1, false));
        add(1702 + k, Watermark(k == 1, true));
        add(4680 + k, Booklet(k == 1, false));
        add(4682 + k, Booklet(k == 1, true));
    }

    // Dividing lines of 2, 4, 8, 16 and 32 pages.
    for (unsigned g = 0; g < 5; ++g)
        for (unsigned k = 0; k < 2; ++k)
            add(4001 + 2 * g + k, Lines(k == 1, NupGrid(2 << g, k == 1)));

    // Page numbers by key: sheet orientation (bit 0), rotation (bit 1).
    for (unsigned k = 0; k < 4; ++k) {
        bool land = k & 1, rot = k & 2;
        int w = SheetW(land), h = SheetH(land);
        add(4500 + k, Numbers(w, h, {1, 1}, kRowsLtr, false, rot));
        // The back sheet's number where the front sheet leaves it in view.
        Image back(w, h, kMagenta);
        Numeral(back, land ? 62 : 40, land ? 28 : 40, 1, 2, kUpright);
        if (rot) {
            Image turned(w, h, kMagenta);
            Numeral(turned, w - 1 - (land ? 62 : 40), h - 1 - (land ? 28 : 40), 1, 2, kUpright);
            turned.rotate180();
            back = turned;
        }
        add(4504 + k, back);
        static const Order kOrders[] = {kRowsLtr, kBackwards, kRowsLtr, kColsLtr, kRowsRtl,
                                        kColsRtl, kRowsLtr,   kColsLtr, kRowsRtl, kColsRtl};
        for (unsigned t = 0; t < 10; ++t) {
            int pages = t < 2 ? 2 : t < 6 ? 4 : 8;
            Grid g = NupGrid(pages, land);
            // With a layout orientation the pages lie across the sheet: keys
            // 4-7 turned to the left, 8-11 to the right.
            for (unsigned turn = 0; turn < 3; ++turn) {
                unsigned key = k + 4 * turn;
                Order o = kOrders[t];
                if (!(t == 0 && key == 1))
                    add(turn ? kNupTurned + 8 * t + key - 4 : 4510 + 10 * t + k,
                        Numbers(w, h, g, o, false, rot, (Turn)turn));
                add(kNupBack + 12 * t + key, Numbers(w, h, g, o, false, rot, (Turn)turn, true));
            }
        }
        for (unsigned r = 0; r < 5; ++r) {
            Grid g{(int)r + 2, (int)r + 2};
            add(4610 + 10 * r + k, Numbers(w, h, g, kRowsLtr, true, rot));
            add(kRenshaBack + 4 * r + k, Numbers(w, h, g, kRowsLtr, true, rot, kUpright, true));
        }
        // Booklet pages, the first on the right (lying) or at the bottom
        // (upright) for direction 1, else on the left or at the top.
        Grid halves = land ? Grid{2, 1} : Grid{1, 2};
        add(4660 + k, Numbers(w, h, halves, kBackwards, false, rot));
        add(kBookBack + k, Numbers(w, h, halves, kBackwards, false, rot, kUpright, true));
        add(4670 + k, Numbers(w, h, halves, kRowsLtr, false, rot));
        add(kBookBack + 4 + k, Numbers(w, h, halves, kRowsLtr, false, rot, kUpright, true));
    }
    // The 2-up numbers of a lying sheet drawn on a part of it: 58 x 34 at
    // (9, 11) of the back sheet and 50 x 46 at (13, 5) of the front one.
    add(323,
        Numbers(kSheetH, kSheetW, {2, 1}, kRowsLtr, false, false, kUpright, true, {9, 11, 58, 34}));
    add(353, Numbers(kSheetH, kSheetW, {2, 1}, kRowsLtr, false, false, kUpright, false,
                     {13, 5, 50, 46}));

    // Custom layouts: the grid of every columns x rows up to 6 x 6.
    for (int list = 0; list < 4; ++list)
        for (int index = list ? 1 : 0; index < 36; ++index)
            add(ListId(list, index), Lines(list < 2, {index % 6 + 1, index / 6 + 1}));

    // Numerals of the cells: 1 and the counts, per key variant (portrait,
    // landscape, each upright then rotated).
    static const unsigned kOne[] = {4176, 4151, 4183, 4194};
    for (unsigned v = 0; v < 4; ++v) {
        add(kOne[v], CellNumeral(1, v >= 2));
        for (unsigned i = 0; i < 19; ++i) {
            unsigned id = 4301 + 20 * v + i;
            if (id == 4305) id = 4170;
            add(id, CellNumeral(kCounts[i], v >= 2));
        }
    }

    // Reading-order arrows of 16 and 32 pages, per code 11-18 and key
    // (sheet bit, then layout orientation 1 and 2).
    static const Order kArrowOrders[] = {kRowsLtr, kColsLtr, kRowsRtl, kColsRtl};
    for (unsigned code = 11; code <= 18; ++code) {
        int pages = code <= 14 ? 16 : 32;
        Order order = kArrowOrders[(code - 11) % 4];
        unsigned base = code == 11 ? 4400 : 4412 + 12 * (code - 12);
        for (unsigned row = 0; row < 6; ++row) {
            bool land = row & 1;
            Image im = Arrow(land, NupGrid(pages, land), order);
            unsigned e0 = base + 2 * row, e1 = e0 + 1;
            if (code == 11 && row < 2) {
                e0 = row ? 4241 : 4181;
                e1 = row ? 4256 : 4232;
            }
            add(e0, im);
            add(e1, im); // 4232 is also the custom layout's upright order-0 arrow
        }
    }
    // The custom layout's arrows by order 0-3, upright and lying sheet, over
    // a grid of 4 x 4 whatever the columns and rows (the upright order-0
    // arrow is the 16 pages' one); one column, one row left to right and
    // right to left.
    static const unsigned kCustom[4][2] = {{4232, 4242}, {4179, 4243}, {4233, 4244}, {4180, 4245}};
    for (unsigned o = 0; o < 4; ++o)
        for (unsigned k = 0; k < 2; ++k)
            if (!(o == 0 && k == 0)) add(kCustom[o][k], Arrow(k == 1, {4, 4}, (Order)o, 5));
    for (unsigned k = 0; k < 2; ++k) {
        add(4260 + k, Arrow(k == 1, {1, 4}, kRowsLtr, 5));
        add(4262 + k, Arrow(k == 1, {4, 1}, kRowsLtr, 5));
        add(4264 + k, Arrow(k == 1, {4, 1}, kRowsRtl, 5));
    }

    // Poster strips of 2 x 2, 3 x 3 and 4 x 4 tiles.
    for (unsigned n = 2; n <= 4; ++n) {
        add(6100 + 10 * (n - 2), PosterStrip(false, (int)n));
        add(6101 + 10 * (n - 2), PosterStrip(true, (int)n));
    }
    return out;
}

} // namespace respic
