// Image output on a bare device record: the image bytes of every source
// format and placement against a rendering built pixel by pixel, palettes
// and sizes on the wire, mask images, the image link, colour detection,
// resolution reduction and the ways an image fails.
#include "xl_engine_objects.h"
#include "xl_pdev_record.h"

#include "gdi/blit.h"
#include "gdi/brush.h"
#include "gdi/colour_detect.h"
#include "gdi/ddi.h"
#include "gdi/image.h"
#include "gdi/imagelink.h"

#include "win/bitmap_formats.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/dtf_presets.h"

#include "standin/win32k.h"
#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace xlt;
using Bytes = std::vector<uint8_t>;

// A pixel value of the bitmap's own form that differs from its neighbours.
ULONG pixelOf(ULONG bpp, LONG x, LONG y) {
    // Multiplies a mix of x and y by a fixed odd constant, so neighbouring pixels get values that
    // differ in most bits and any mistake in a shift, a flip or a start offset shows up in the
    // compared bytes.
    const ULONG v = 0x9E3779B9u * (ULONG)(x * 31 + y * 17 + 5);
    // At 32 bpp the whole product is the pixel; below that the low 7 bits are dropped and the next
    // bpp bits kept, so a 4-bpp pixel is bits 7 to 10 of the product.
    return bpp >= 32 ? v : (v >> 7) & ((1u << bpp) - 1);
}

// Returns the first op with the tag, or null when the stream has none; callers that expect the op
// dereference it directly.
const xld::Op* find(const std::vector<xld::Op>& ops, BYTE tag) {
    for (const xld::Op& op : ops)
        if (op.tag == tag) return &op;
    return nullptr;
}

// Op names in stream order, so a test can compare the whole sequence of ops at once.
std::vector<std::string> tagsOf(const std::vector<xld::Op>& ops) {
    std::vector<std::string> n;
    for (const xld::Op& op : ops)
        n.push_back(op.name());
    return n;
}

// The rows of the image as the placement rules put the source on the page:
// output row r, pixel c of a width x height area at (sx, sy).
Bytes reference(ULONG bpp, LONG sx, LONG sy, LONG w, LONG h, const ImageInfo& info,
                const std::function<ULONG(ULONG)>& device) {
    const bool rot = info.rotate != 0;
    // A turned image swaps the two sides: the 13 x 5 area of the first test goes out as 5 columns
    // of 13 rows.
    const LONG cols = rot ? h : w, rows = rot ? w : h;
    // Indexed sources keep their depth and stay palette indices; every direct source is expected
    // as 24-bit colour produced by `device`.
    const ULONG outBpp = bpp <= 8 ? bpp : 24;
    // Rows are rounded up to whole bytes with no further padding, which matches the
    // PadBytesMultiple of 1 checked later: 13 pixels take 2 bytes at 1 bpp, 7 at 4 bpp and 39 at
    // 24 bpp.
    const size_t rowBytes = ((size_t)cols * outBpp + 7) / 8;
    // Zero-filled because packed pixels are ORed into the bytes below.
    Bytes out(rowBytes * rows, 0);
    for (LONG r = 0; r < rows; ++r)
        for (LONG c = 0; c < cols; ++c) {
            LONG x, y;
            if (rot) {
                // Turned: row r is the device column D.left + r, pixel c the
                // device row D.bottom - c.
                x = info.flipX ? w - 1 - r : r;
                // When turned, flipY decides whether the output pixels walk the source column from
                // its bottom row up (no flip) or from its top row down.
                y = info.flipY ? c : h - 1 - c;
            } else {
                // Unturned, flipX reverses the pixels within a row and flipY reverses the order of
                // the rows.
                x = info.flipX ? w - 1 - c : c;
                y = info.flipY ? h - 1 - r : r;
            }
            // The area starts at (sx, sy) inside the bitmap, so a source offset is tested along
            // with the placement.
            const ULONG v = pixelOf(bpp, sx + x, sy + y);
            uint8_t* row = out.data() + rowBytes * r;
            // Direct pixels go out as three bytes, lowest byte of the translated colour first.
            if (outBpp == 24) {
                const ULONG d = device(v);
                row[3 * c] = (uint8_t)d;
                row[3 * c + 1] = (uint8_t)(d >> 8);
                row[3 * c + 2] = (uint8_t)(d >> 16);
            } else {
                // Indexed pixels are packed from the most significant bit down: at 4 bpp pixel 1
                // lands at bit 4 and is shifted by 8 - 4 - 4 = 0 into the low nibble, and at 1 bpp
                // pixel 0 is shifted by 7 into the top bit.
                const size_t bit = (size_t)c * bpp;
                row[bit / 8] |= (uint8_t)(v << (8 - bpp - bit % 8));
            }
        }
    return out;
}

// The placement SetImageInfo works out, and the size it writes through its size argument.
struct Placed {
    ImageInfo info{};
    SIZEL size{};
};

// The placement of a w x h source drawn 1:1 at (100, 200), with the flips
// given by the corner order of the destination.
Placed place(Record& r, LONG w, LONG h, bool flipX, bool flipY, bool rotate) {
    Placed p;
    p.info.rotate = rotate;
    const RECTL src{0, 0, w, h};
    // Swapping a pair of corners asks for a flip: with flipX and w = 13 the destination runs from
    // x = 113 back to x = 100.
    const RECTL dst{flipX ? 100 + w : 100, flipY ? 200 + h : 200, flipX ? 100 : 100 + w,
                    flipY ? 200 : 200 + h};
    // No clip is passed here, unlike the reduction tests below.
    SetImageInfo(r, &src, &dst, &p.size, nullptr, &p.info);
    return p;
}

// A translation table built from a list of colours, kept as a list so the expected palette bytes
// can be rebuilt from it.
struct Palette {
    std::vector<ULONG> entries;
    Xlate make() const { return Xlate::table(entries); }
};

Palette paletteOf(ULONG bpp) {
    Palette p;
    // Each of the 1 << bpp entries is a different multiple of 0x123456 kept to 24 bits: entry 0 is
    // 0x123456 and entry 1 is 0x2468AC.
    for (ULONG i = 0; i < (1u << bpp); ++i)
        p.entries.push_back((0x00123456u * (i + 1)) & 0xFFFFFF);
    return p;
}

} // namespace

TEST(Images, EveryFormatAndPlacementGivesTheBytesOfTheSource) {
    // One source format: the depth, and for a direct depth which translation, if any, the image is
    // drawn through.
    struct Form {
        ULONG bpp;
        ULONG xlate; // STANDIN_XLATE_* for direct sources, 0 none
    };
    // A direct form with xlate 0 is drawn with no XLATEOBJ at all, so its raw pixel values are
    // expected as the colours.
    const Form forms[] = {{1, 0},
                          {4, 0},
                          {8, 0},
                          {16, STANDIN_XLATE_565},
                          {24, 0},
                          {24, STANDIN_XLATE_BYTESWAP},
                          {32, STANDIN_XLATE_IDENTITY},
                          {32, STANDIN_XLATE_BYTESWAP}};
    // The bitmap is larger than the drawn 13 x 5 area, so the area can start at (3, 2) and still
    // lie inside it.
    const LONG bmW = 23, bmH = 9;
    for (const Form& f : forms)
        for (bool topDown : {false, true})
            for (int flips = 0; flips < 4; ++flips)
                for (bool rotate : {false, true}) {
                    if (rotate && f.bpp <= 8) continue; // indexed images are never turned
                    const bool fx = flips & 1, fy = flips & 2;
                    // An odd width from a point inside a byte.
                    const LONG sx = 3, sy = 2, w = 13, h = 5;
                    SCOPED_TRACE(testing::Message()
                                 << f.bpp << " bpp xlate " << f.xlate
                                 << (topDown ? " top-down" : "") << (fx ? " flip x" : "")
                                 << (fy ? " flip y" : "") << (rotate ? " turned" : ""));
                    // The top-down flag changes only how the rows are stored in memory, so every
                    // orientation must produce the same reference bytes.
                    Bitmap bm(bmf::formatOf(f.bpp), bmW, bmH, topDown,
                              [&](LONG x, LONG y) { return pixelOf(f.bpp, x, y); });
                    // The palette is used only for indexed depths; direct depths build a 1-bit one
                    // that is not passed on.
                    const Palette pal = paletteOf(f.bpp <= 8 ? f.bpp : 1);
                    Xlate xl = f.bpp <= 8 ? pal.make()
                               : f.xlate  ? Xlate(Standin_XlateCreate(f.xlate))
                                          : Xlate(Standin_XlateCreate(STANDIN_XLATE_IDENTITY));
                    // Indexed sources and direct sources with a translation pass the XLATEOBJ; for
                    // the untranslated 24-bit form it is null.
                    XLATEOBJ* xo = f.bpp <= 8 || f.xlate ? xl.xo : nullptr;
                    Record r;
                    Placed p = place(r, w, h, fx, fy, rotate);
                    Stream s(r);
                    POINTL at{sx, sy};
                    ASSERT_TRUE(DrawImage(r, bm.so, nullptr, w, h, &at, nullptr, &p.info.dstRect,
                                          xo, 0xCC, &p.info, nullptr));
                    const auto ops = s.ops();
                    // An unturned image is exactly these five ops; a turned one is wrapped in two
                    // SetPageRotation ops.
                    std::vector<std::string> want = {"SetCursor", "SetColorSpace", "BeginImage",
                                                     "ReadImage", "EndImage"};
                    if (rotate) {
                        want.insert(want.begin(), "SetPageRotation");
                        want.push_back("SetPageRotation");
                    }
                    ASSERT_EQ(tagsOf(ops), want);
                    if (rotate) {
                        // The page is turned by 90 before the image and by 270 after it, which
                        // brings it back to where it was.
                        EXPECT_EQ(attr(ops.front(), XLA_PageAngle), Values{90});
                        EXPECT_EQ(attr(ops.back(), XLA_PageAngle), Values{270});
                    }
                    const xld::Op& cursor = ops[rotate ? 1 : 0];
                    // Turned, the cursor sits in the rotated page's coordinates: with h = 5 it is
                    // (-205, 100), the negated bottom edge followed by the left edge.
                    EXPECT_EQ(attr(cursor, XLA_Point),
                              rotate ? (Values{-(200.0 + h), 100}) : (Values{100, 200}));
                    const xld::Op* cs = find(ops, XLO_SetColorSpace);
                    const xld::Op* bi = find(ops, XLO_BeginImage);
                    // The sent width and height swap for a turned image, and the same values must
                    // come back through ImageInfo.
                    const LONG sentW = rotate ? h : w, sentH = rotate ? w : h;
                    EXPECT_EQ(attr(*bi, XLA_SourceWidth), Values{(double)sentW});
                    EXPECT_EQ(attr(*bi, XLA_SourceHeight), Values{(double)sentH});
                    EXPECT_EQ(attr(*bi, XLA_DestinationSize),
                              (Values{(double)sentW, (double)sentH}));
                    EXPECT_EQ(p.info.sentWidth, sentW);
                    EXPECT_EQ(p.info.sentHeight, sentH);
                    // The colour-depth value is 0 for 1 bpp, 1 for 4 bpp, and 2 for 8 bpp as well
                    // as for every direct depth, since those go out as 8 bits per component.
                    const double depth = f.bpp == 1 ? 0 : f.bpp == 4 ? 1 : 2;
                    EXPECT_EQ(attr(*bi, XLA_ColorDepth), Values{depth});
                    // Indexed images are sent with a palette mapping (1); direct images with none
                    // (0).
                    EXPECT_EQ(attr(*bi, XLA_ColorMapping), Values{f.bpp <= 8 ? 1.0 : 0.0});
                    if (f.bpp <= 8) {
                        Values palette;
                        // The expected palette is the table's entries, three bytes each, in table
                        // order.
                        for (ULONG e : pal.entries)
                            palette = concat(palette, bytesOf(e));
                        EXPECT_EQ(attr(*cs, XLA_PaletteData), palette);
                    } else {
                        EXPECT_EQ(cs->find(XLA_PaletteData), nullptr);
                    }
                    const xld::Op* ri = find(ops, XLO_ReadImage);
                    // The whole image is read in one block of all its rows, without padding or
                    // compression.
                    EXPECT_EQ(attr(*ri, XLA_BlockHeight), Values{(double)sentH});
                    EXPECT_EQ(attr(*ri, XLA_PadBytesMultiple), Values{1});
                    EXPECT_EQ(attr(*ri, XLA_CompressMode), Values{0});
                    auto device = [&](ULONG v) {
                        // The translation result is cut to 24 bits, the same as the untranslated
                        // value.
                        return xo ? XLATEOBJ_iXlate(xo, v) & 0xFFFFFF : v & 0xFFFFFF;
                    };
                    EXPECT_EQ(ri->data, reference(f.bpp, sx, sy, w, h, p.info, device));
                }
}

TEST(Images, IndexedPalettesAlwaysHoldTheEntriesTheDepthNeeds) {
    // A table shorter than the depth: the missing entries go out black.
    Bitmap bm(BMF_4BPP, 4, 1, false, [](LONG x, LONG) { return (ULONG)x; });
    // A 4-bpp image needs 16 entries, that is 48 palette bytes, and the table supplies only three
    // of them.
    Xlate xl = Xlate::table({kRed, kBlue, kTeal});
    Record r;
    Placed p = place(r, 4, 1, false, false, false);
    Stream s(r);
    POINTL at{0, 0};
    ASSERT_TRUE(DrawImage(r, bm.so, nullptr, 4, 1, &at, nullptr, &p.info.dstRect, xl.xo, 0xCC,
                          &p.info, nullptr));
    const Values palette = attr(*find(s.ops(), XLO_SetColorSpace), XLA_PaletteData);
    ASSERT_EQ(palette.size(), 48u);
    EXPECT_EQ(Values(palette.begin(), palette.begin() + 9),
              concat(concat(bytesOf(kRed), bytesOf(kBlue)), bytesOf(kTeal)));
    // The 48 - 9 = 39 bytes after the three supplied entries must all be zero.
    EXPECT_EQ(Values(palette.begin() + 9, palette.end()), Values(39, 0.0));
}

TEST(Images, MaskImagesOfBlackAndWhiteSourcesWithBothFlips) {
    const LONG w = 11, h = 3, sx = 1, sy = 1;
    // A source pixel is white where (3x + y) is a multiple of 4, and black everywhere else.
    auto white = [](LONG x, LONG y) { return (x * 3 + y) % 4 == 0; };
    for (ULONG bpp : {1u, 4u, 8u, 24u})
        for (int flips = 0; flips < 4; ++flips) {
            const bool fx = flips & 1, fy = flips & 2;
            SCOPED_TRACE(testing::Message()
                         << bpp << " bpp" << (fx ? " flip x" : "") << (fy ? " flip y" : ""));
            // Indexed sources keep white at index 1 (1 bpp) or 5.
            const ULONG whiteIndex = bpp == 1 ? 1 : 5;
            Bitmap bm(bmf::formatOf(bpp), 16, 6, false, [&](LONG x, LONG y) {
                const bool wt = white(x, y);
                return bpp == 24 ? (wt ? kWhite : 0u) : wt ? whiteIndex : 0u;
            });
            // A 1-bpp source gets a two-entry table and the 4- and 8-bpp sources a 16-entry one;
            // the 8-bit pixels only ever use indexes 0 and 5, so 16 entries cover them.
            std::vector<ULONG> entries(bpp == 24 ? 0 : 1u << std::min(bpp, 4u), 0);
            // Only the white index maps to white; every other entry stays black.
            if (!entries.empty()) entries[whiteIndex] = kWhite;
            Xlate xl = bpp == 24 ? Xlate(Standin_XlateCreate(STANDIN_XLATE_IDENTITY))
                                 : Xlate::table(entries);
            Record r;
            Placed p = place(r, w, h, fx, fy, false);
            Stream s(r);
            POINTL at{sx, sy};
            ASSERT_TRUE(
                DrawImageMask(r, bm.so, w, h, &at, &p.info.dstRect, xl.xo, nullptr, 0xB8, &p.info));
            const auto ops = s.ops();
            ASSERT_EQ(tagsOf(ops),
                      (std::vector<std::string>{"SetCursor", "SetColorSpace", "BeginImage",
                                                "ReadImage", "EndImage"}));
            const xld::Op* cs = find(ops, XLO_SetColorSpace);
            // Whatever the source depth, a mask goes out as a 1-bit grey image whose palette maps
            // 0 to black and 1 to white.
            EXPECT_EQ(attr(*cs, XLA_ColorSpace), Values{1}); // grey
            EXPECT_EQ(attr(*cs, XLA_PaletteData), (Values{0, 255}));
            const xld::Op* bi = find(ops, XLO_BeginImage);
            EXPECT_EQ(attr(*bi, XLA_ColorDepth), Values{0});
            EXPECT_EQ(attr(*bi, XLA_SourceWidth), Values{(double)w});
            EXPECT_EQ(attr(*bi, XLA_DestinationSize), (Values{(double)w, (double)h}));
            // The 11 pixels of a row take 2 bytes, so the three rows need 6 bytes.
            Bytes want(2 * h, 0);
            for (LONG y = 0; y < h; ++y)
                for (LONG x = 0; x < w; ++x) {
                    // A flip is undone against the source area, so output pixel x of row y reads
                    // source pixel (sx + w - 1 - x) when flipped in x.
                    const LONG srcX = sx + (fx ? w - 1 - x : x), srcY = sy + (fy ? h - 1 - y : y);
                    // Each white pixel sets its bit, most significant bit first within each byte.
                    if (white(srcX, srcY)) want[2 * y + x / 8] |= (uint8_t)(0x80 >> (x % 8));
                }
            EXPECT_EQ(find(ops, XLO_ReadImage)->data, want);
        }
    // Asked to turn, a mask still goes out unturned at the source's size.
    Bitmap bm(BMF_1BPP, 8, 4, false, [](LONG x, LONG) { return (ULONG)(x & 1); });
    Xlate xl = Xlate::table({0, kWhite});
    Record r;
    // The placement asks for a turn, but the expectations below have no page rotation and the
    // source's unturned 8 x 4 size.
    Placed p = place(r, 8, 4, false, false, true);
    Stream s(r);
    POINTL at{0, 0};
    ASSERT_TRUE(DrawImageMask(r, bm.so, 8, 4, &at, &p.info.dstRect, xl.xo, nullptr, 0xB8, &p.info));
    const auto ops = s.ops();
    EXPECT_EQ(find(ops, XLO_SetPageRotation), nullptr);
    EXPECT_EQ(attr(*find(ops, XLO_BeginImage), XLA_SourceWidth), Values{8});
    EXPECT_EQ(attr(*find(ops, XLO_BeginImage), XLA_DestinationSize), (Values{8, 4}));
}

TEST(Images, RowAssemblyShiftsAndMirrorsWithinTheRow) {
    // Mirrors of odd widths in each depth.
    struct Case {
        ULONG bpp, pixels;
        Bytes in, out;
    };
    // First case: the 11 bits 10110000 111 reversed are 11100001 101, so the row becomes
    // 0b11100001 followed by 0b101 in the top bits of the last byte.
    const Case cases[] = {
        {1, 11, {0b10110000, 0b11100000}, {0b11100001, 0b10100000}},
        {1, 8, {0b10000001}, {0b10000001}},
        {4, 3, {0x12, 0x30}, {0x32, 0x10}},
        {4, 4, {0x12, 0x34}, {0x43, 0x21}},
        {8, 3, {1, 2, 3}, {3, 2, 1}},
        {24, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bpp, " << c.pixels << " pixels");
        Bytes row = c.in;
        row.push_back(0); // the zeroed byte after the row
        // The row is mirrored in place, given its pixel count, its byte count and its depth.
        SetMirrorX(row.data(), c.pixels, (ULONG)c.in.size(), c.bpp);
        Bytes got(row.begin(), row.begin() + c.in.size());
        // Bits past the last pixel are not part of the row and may hold anything, so they are
        // masked off before comparing: 11 pixels at 1 bpp keep the top 3 bits, a mask of 0xE0.
        if ((c.pixels * c.bpp) % 8) got.back() &= (uint8_t)(0xFF << (8 - (c.pixels * c.bpp) % 8));
        EXPECT_EQ(got, c.out);
    }
    for (int i = 0; i < 256; ++i) {
        // Reversing a byte twice must give it back, and the top bit of a reversed byte must be the
        // bottom bit of the original.
        EXPECT_EQ(BitReverse[BitReverse[i]], i);
        EXPECT_EQ(BitReverse[i] >> 7, i & 1);
    }
    // ShiftLeft reads no byte past the last bit it copies.
    const uint8_t src[2] = {0b00011011, 0b10100000};
    uint8_t dst[2] = {};
    // The expectations fit 6 bits taken from bit 3 of src: 11011 from the first byte and 1 from
    // the second, which gives 110111 in the top bits of dst.
    ShiftLeft(src, dst, 6, 3);
    EXPECT_EQ(dst[0] & 0xFC, 0b11011100);
    // Five bits from bit 3 all lie in src[0], so this copy must not touch src[1].
    ShiftLeft(src, dst, 5, 3);
    EXPECT_EQ(dst[0] & 0xF8, 0b11011000);
}

TEST(Images, EmptyOversizedAndFailedImagesAnswerWithoutLeaking) {
    Bitmap bm(BMF_24BPP, 8, 8, false, [](LONG x, LONG y) { return (ULONG)(x * y); });
    POINTL at{0, 0};
    // Empty: nothing written, TRUE.
    {
        Record r;
        Placed p = place(r, 8, 8, false, false, false);
        // An output width of 0 makes the image empty, so the call writes nothing and still returns
        // TRUE.
        p.info.outWidth = 0;
        Stream s(r);
        EXPECT_TRUE(DrawImage(r, bm.so, nullptr, 8, 8, &at, nullptr, &p.info.dstRect, nullptr, 0xCC,
                              &p.info, nullptr));
        EXPECT_TRUE(s.ops().empty());
    }
    // A destination past the 16-bit fields: FALSE, nothing written.
    for (bool mask : {false, true}) {
        Record r;
        Placed p = place(r, 8, 8, false, false, false);
        // 70000 does not fit a 16-bit field, so the image is refused before any op is written, as
        // a plain image and as a mask.
        p.info.outWidth = 70000;
        p.info.dstRect.right = p.info.dstRect.left + 70000;
        Stream s(r);
        EXPECT_FALSE(mask ? DrawImageMask(r, bm.so, 8, 8, &at, &p.info.dstRect, nullptr, nullptr,
                                          0xB8, &p.info)
                          : DrawImage(r, bm.so, nullptr, 8, 8, &at, nullptr, &p.info.dstRect,
                                      nullptr, 0xCC, &p.info, nullptr));
        EXPECT_TRUE(s.ops().empty());
    }
    // Every allocation failing in turn: FALSE, nothing written, nothing kept;
    // for the image turned or not, the mask image and colour detection.
    enum Call { Image, Turned, Mask, Detect };
    for (Call call : {Image, Turned, Mask, Detect})
        for (long ok = 0; ok < 3; ++ok) {
            if (call == Detect && ok == 2) continue; // it takes two blocks
            SCOPED_TRACE(testing::Message() << "call " << call << ", allocation " << ok);
            Record r;
            Placed p = place(r, 8, 8, false, false, call == Turned);
            Xlate swap(Standin_XlateCreate(STANDIN_XLATE_BYTESWAP));
            Stream s(r);
            // The pool's live count from before the call must be reached again afterwards, so
            // every block allocated before the failure has to be freed.
            const long live = Standin_PoolLiveBlocks();
            Standin_FailPoolAllocAfter(ok);
            BOOL result;
            if (call == Mask)
                result = DrawImageMask(r, bm.so, 8, 8, &at, &p.info.dstRect, swap.xo, nullptr, 0xB8,
                                       &p.info);
            else if (call == Detect)
                result = IsColorImage(r, bm.so, 8, 8, &at, swap.xo, &p.info);
            else
                result = DrawImage(r, bm.so, nullptr, 8, 8, &at, nullptr, &p.info.dstRect, swap.xo,
                                   0xCC, &p.info, nullptr);
            // -1 lifts the limit again, so later allocations in the test succeed.
            Standin_FailPoolAllocAfter(-1);
            EXPECT_FALSE(result);
            EXPECT_EQ(Standin_PoolLiveBlocks(), live);
            EXPECT_TRUE(s.ops().empty());
        }
    // A failed write: FALSE, the block freed, and once turned the page is
    // set back (written into the failed stream's buffer or not at all).
    for (long failAt : {0L, 1L}) {
        Record r;
        Bitmap big(BMF_24BPP, 200, 30, false, [](LONG x, LONG y) { return (ULONG)(x + y); });
        Placed p = place(r, 200, 30, false, false, true);
        // failAt chooses which write to the sink fails, first or second, while the turned 200 x 30
        // image is being written.
        r.sink.failCall = failAt;
        const long live = Standin_PoolLiveBlocks();
        EXPECT_FALSE(DrawImage(r, big.so, nullptr, 200, 30, &at, nullptr, &p.info.dstRect, nullptr,
                               0xCC, &p.info, nullptr));
        EXPECT_EQ(Standin_PoolLiveBlocks(), live);
        // Once the page has been turned it must be turned back, even though the write failed.
        EXPECT_EQ(p.info.rotationWritten, 0u);
    }
}

TEST(Images, ColourDetectionByEntriesAndByPixels) {
    Record r;
    r->devmode.dm.dmSize = sizeof(DEVMODEW);
    struct Case {
        const char* name;
        ULONG format;
        LONG w, h;
        std::vector<ULONG> entries; // empty: a 24-bit source without translation
        std::function<ULONG(LONG, LONG)> pixel;
        bool colour;
    };
    const std::vector<Case> cases = {
        {"grey palette",
         BMF_8BPP,
         8,
         8,
         {kGrey, kDark, kWhite},
         [](LONG x, LONG) { return (ULONG)(x % 3); },
         false},
        {"colour palette", BMF_8BPP, 8, 8, {kRed, kBlue}, [](LONG, LONG) { return 0u; }, true},
        {"mixed palette, grey pixels",
         BMF_4BPP,
         8,
         8,
         {kGrey, kRed},
         [](LONG, LONG) { return 0u; },
         false},
        {"mixed palette, one colour pixel",
         BMF_4BPP,
         8,
         8,
         {kGrey, kRed},
         [](LONG x, LONG y) { return (ULONG)(x == 7 && y == 7); },
         true},
        {"palette larger than the image, grey pixels",
         BMF_1BPP,
         1,
         1,
         {kDark, kRed},
         [](LONG, LONG) { return 0u; },
         false},
        {"palette larger than the image, colour pixel",
         BMF_1BPP,
         1,
         1,
         {kDark, kRed},
         [](LONG, LONG) { return 1u; },
         true},
        {"index past the table", BMF_8BPP, 1, 1, {kGrey}, [](LONG, LONG) { return 200u; }, false},
        {"24-bit grey",
         BMF_24BPP,
         5,
         3,
         {},
         [](LONG x, LONG) { return 0x010101u * (ULONG)x; },
         false},
        {"24-bit, one colour pixel",
         BMF_24BPP,
         5,
         3,
         {},
         [](LONG x, LONG y) { return x == 4 && y == 2 ? 0x000102u : 0x404040u; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bm(c.format, c.w, c.h, false, c.pixel);
        Xlate xl = c.entries.empty() ? Xlate(Standin_XlateCreate(STANDIN_XLATE_IDENTITY))
                                     : Xlate::table(c.entries);
        POINTL at{0, 0};
        ImageInfo info{};
        // The 24-bit cases pass no translation, so their raw pixel values are judged.
        EXPECT_EQ(IsColorImage(r, bm.so, c.w, c.h, &at, c.entries.empty() ? nullptr : xl.xo,
                               &info) != FALSE,
                  c.colour);
    }
    // The widened grey test: near-greys of dark tones count as grey.
    const BYTE nearGrey[] = {100, 104, 106, 200, 205, 210};
    EXPECT_EQ(isColorBmpPixelOrder(&r->devmode, nearGrey, 1, 1), XL_PIXEL_COLOR);
    // DDMID values from 512 up map to bits of optionFlags, and this assignment turns on only the
    // DDMID_NO_AUTO_GRAY bit; with it the same near-grey bytes count as grey.
    r->devmode.optionFlags = 1u << (DDMID_NO_AUTO_GRAY - 512);
    EXPECT_EQ(isColorBmpPixelOrder(&r->devmode, nearGrey, 1, 1), XL_PIXEL_GRAY);
    // With the arguments 2 and 0 instead of 1 and 1, the same bytes come out as colour.
    EXPECT_EQ(isColorBmpPixelOrder(&r->devmode, nearGrey, 2, 0), XL_PIXEL_COLOR);
    // With no devmode the function answers -1 and does not decide either way.
    EXPECT_EQ(isColorBmpPixelOrder(nullptr, nearGrey, 1, 1), -1);
}

TEST(Images, AnAutomaticColourSheetIsFlushedBeforeTheColourImage) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour image" : "grey image");
        AutoColour a;
        Record& r = a.r;
        Bitmap bm(BMF_24BPP, 4, 4, false,
                  [&](LONG, LONG) { return colour ? (ULONG)kRed : (ULONG)kGrey; });
        Stream s(r, true);
        RECTL dst{10, 10, 14, 14};
        POINTL at{0, 0};
        SURFOBJ* surface = &r.surface;
        ASSERT_TRUE(DrvBitBlt(surface, bm.so, nullptr, nullptr, nullptr, &dst, &at, nullptr,
                              nullptr, nullptr, 0xCCCC));
        const auto ops = s.ops();
        const auto names = opNames(ops);
        // std::find gives the end when a name is missing, so a position equal to names.size()
        // means that op was never written.
        const size_t image = std::find(names.begin(), names.end(), "SetColorSpace") - names.begin();
        const size_t flush =
            std::find(names.begin(), names.end(), "endspooltmpbuf") - names.begin();
        ASSERT_LT(image, names.size());
        EXPECT_EQ(r->colorSeen, colour ? 1u : 0u);
        if (!colour) {
            // A grey image leaves no colour seen and writes no flush of the recorded sheet.
            EXPECT_EQ(flush, names.size());
            continue;
        }
        // The recorded sheet goes out behind "JVPC=03" before the image.
        ASSERT_LT(flush + flushNames().size(), image + 1);
        EXPECT_EQ(std::vector<std::string>(names.begin() + flush,
                                           names.begin() + flush + flushNames().size()),
                  flushNames());
        // The flush's fourth op carries the comment data JVPC=03.
        EXPECT_EQ(ops[flush + 3].find(XLA_CommentData)->value.text(), "JVPC=03");
    }
}

TEST(Images, BandsOfOnePictureAreLinkedUntilOtherDrawingOrAnotherBand) {
    Record r;
    ASSERT_TRUE(EnableMergeImage(r));
    // Linking needs the photo correction switched on; the second record below leaves it off and
    // never starts a link.
    DDMS_SetWord(r, DDMID_PHOTO_CORRECTION, 1);
    Bitmap band(BMF_24BPP, 16, 4, false, [](LONG x, LONG y) { return (ULONG)(x * y); });
    Bitmap other(BMF_32BPP, 16, 4, false, [](LONG x, LONG y) { return (ULONG)(x + y); });
    Xlate same(Standin_XlateCreate(STANDIN_XLATE_IDENTITY));
    Stream s(r);
    SURFOBJ* surface = &r.surface;
    auto stretch = [&](SURFOBJ* src, LONG top, LONG w, LONG h) {
        RECTL dst{100, top, 100 + w, top + h}, srcRect{0, 0, 16, 4};
        return DrvStretchBlt(surface, src, nullptr, nullptr, same.xo, nullptr, nullptr, &dst,
                             &srcRect, nullptr, 3);
    };
    auto copy = [&](LONG top) {
        RECTL dst{300, top, 316, top + 4};
        POINTL at{0, 0};
        return DrvCopyBits(surface, band.so, nullptr, same.xo, &dst, &at);
    };
    // Three equal bands, a band of another caller, one of another format,
    // one of another size, then a fill blit.
    ASSERT_TRUE(stretch(band.so, 0, 32, 8));
    ASSERT_TRUE(stretch(band.so, 8, 32, 8));
    ASSERT_TRUE(stretch(band.so, 16, 32, 8));
    ASSERT_TRUE(copy(24));
    ASSERT_TRUE(stretch(other.so, 28, 32, 8));
    ASSERT_TRUE(stretch(other.so, 36, 64, 16));
    RECTL fill{0, 0, 10, 10};
    // A fill with no source closes the last link before its Rectangle.
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &fill, nullptr, nullptr,
                          nullptr, nullptr, 0x0000));
    std::vector<std::string> seq;
    for (const std::string& n : s.names())
        if (n == "startimagelink" || n == "endimagelink" || n == "BeginImage" || n == "Rectangle")
            seq.push_back(n);
    const std::string S = "startimagelink", E = "endimagelink", I = "BeginImage";
    EXPECT_EQ(seq,
              (std::vector<std::string>{S, I, I, I, E, S, I, E, S, I, E, S, I, E, "Rectangle"}));
    DisableMergeImage(r);
    // Disabling the merge releases the link state, leaving the pointer null.
    EXPECT_EQ(r->imageLink, nullptr);
    // Without the photo correction no band is linked.
    Record q;
    ASSERT_TRUE(EnableMergeImage(q));
    Stream t(q);
    RECTL dst{100, 0, 132, 8}, srcRect{0, 0, 16, 4};
    ASSERT_TRUE(DrvStretchBlt(&q.surface, band.so, nullptr, nullptr, same.xo, nullptr, nullptr,
                              &dst, &srcRect, nullptr, 3));
    for (const std::string& n : t.names())
        EXPECT_NE(n, S);
    DisableMergeImage(q);
}

TEST(Images, TheLinkIsClosedByAPathAndThePageEndAndAFailedEndFailsTheCall) {
    Record r;
    ASSERT_TRUE(EnableMergeImage(r));
    Bitmap band(BMF_24BPP, 8, 2, false, [](LONG x, LONG) { return (ULONG)x; });
    RECTL dst{0, 0, 8, 2};
    // A link closed by SendMergeImage, as paths and text call it.
    {
        Stream s(r);
        // CheckLinkImage answers 1 when the band joins a link or opens one, and sets open.
        EXPECT_EQ(CheckLinkImage(r, band.so, &dst, 0xCC, XL_LINK_BITBLT), 1u);
        EXPECT_EQ(r->imageLink->open, 1u);
        // SendMergeImage writes the link's end and marks the last caller as interrupted.
        EXPECT_TRUE(SendMergeImage(r));
        EXPECT_EQ(r->imageLink->open, 0u);
        EXPECT_EQ(r->imageLink->lastCaller, XL_LINK_INTERRUPTED);
        EXPECT_EQ(s.names(), (std::vector<std::string>{"startimagelink", "endimagelink"}));
        // The same band after an interruption starts a new link.
        EXPECT_EQ(CheckLinkImage(r, band.so, &dst, 0xCC, XL_LINK_BITBLT), 1u);
        EXPECT_EQ(r->imageLink->open, 1u);
        // Another ROP ends it and is no band.
        EXPECT_EQ(CheckLinkImage(r, band.so, &dst, 0x88, XL_LINK_BITBLT), 0u);
        EXPECT_EQ(r->imageLink->open, 0u);
    }
    // The page end closes an open link; a failed end fails it.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "writing");
        Record q;
        ASSERT_TRUE(EnableMergeImage(q));
        // With the page marked open and a logical page set, DrvSendPage goes on to end the page.
        q->xl.flStatus |= XLPDEV_PAGE_OPEN;
        q->logicalPage = 1;
        EXPECT_EQ(CheckLinkImage(q, band.so, &dst, 0xCC, XL_LINK_STRETCHBLT), 1u);
        // An output failure flag makes DrvSendPage return FALSE, but it must still leave the link
        // closed.
        if (fail) q->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
        const BOOL sent = DrvSendPage(&q.surface);
        EXPECT_EQ(sent != FALSE, !fail);
        EXPECT_EQ(q->imageLink->open, 0u);
        if (!fail) {
            // The link's own start and end are the first two ops written, before anything the page
            // end writes.
            xld::Dump d = xld::parse(q.bytes(), xld::Mode::Fragment);
            EXPECT_EQ(opNames(d.ops)[0], "startimagelink");
            EXPECT_EQ(opNames(d.ops)[1], "endimagelink");
        }
        DisableMergeImage(q);
    }
    DisableMergeImage(r);
}

namespace {

// A record at 600 dpi whose document type asks for `unscaled` dpi for images
// drawn at their own size and `scaled` dpi for the others, with reduction on.
void reducing(Record& r, WORD unscaled, WORD scaled, bool fixedRate) {
    // Both axes are 600 dpi, so a source drawn at its own size has a density of 600 dpi.
    ASSERT_EQ(DDMS_SetShort(r, DDMID_X_RESOLUTION, 600), DDM_OK);
    ASSERT_EQ(DDMS_SetShort(r, DDMID_Y_RESOLUTION, 600), DDM_OK);
    DocTypeBlock* dt = dtf_Block(&r->devmode);
    dt->unscaledImageDpi = unscaled;
    dt->scaledImageDpi = scaled;
    // The reduction switch is on, the switch about complex clips is set, and fixedRate chooses
    // between the whole factor and the 8.8 factor.
    setSwitch(r, EXTRA_RESOLUTION_CONVERSION, true);
    setSwitch(r, EXTRA_NO_RESCONV_WITH_CLIPRGN, true);
    setSwitch(r, EXTRA_RESCONV_FIX_RATE, fixedRate);
}

// 3-byte pixels of a w x h image, row after row.
struct Rgb {
    LONG w = 0, h = 0;
    Bytes px;
    // Byte offset 3 * (y * w + x) of pixel (x, y), its three colour bytes in a row.
    const uint8_t* at(LONG x, LONG y) const { return px.data() + 3 * ((size_t)y * w + x); }
};

// Works on a copy and reverses the pixels of each row, keeping each pixel's three bytes together.
Rgb mirrored(Rgb img) {
    for (LONG y = 0; y < img.h; ++y)
        for (LONG x = 0; x < img.w / 2; ++x)
            for (int c = 0; c < 3; ++c)
                std::swap(img.px[3 * ((size_t)y * img.w + x) + c],
                          img.px[3 * ((size_t)y * img.w + img.w - 1 - x) + c]);
    return img;
}

// The average of f x f blocks: the top output row takes the rows the others
// leave, the right-hand column group the columns left over.
Rgb boxAverage(const Rgb& in, ULONG f) {
    // Output sides are rounded up: 13 x 11 with f = 3 gives 5 x 4.
    Rgb out{(LONG)((in.w + f - 1) / f), (LONG)((in.h + f - 1) / f), {}};
    // The leftover rows go to the top output row: 11 rows with f = 3 leave rest = 2, so output row
    // 0 averages rows 0 and 1 and the other rows take rows 2 to 4, 5 to 7 and 8 to 10.
    const LONG rest = in.h - (out.h - 1) * (LONG)f;
    for (LONG t = 0; t < out.h; ++t) {
        const LONG y0 = t == 0 ? 0 : rest + (t - 1) * (LONG)f, y1 = t == 0 ? rest : y0 + (LONG)f;
        for (LONG j = 0; j < out.w; ++j) {
            // The last column group is cut at the edge: with 13 columns and f = 3, group 4 covers
            // only column 12.
            const LONG x0 = j * (LONG)f, x1 = std::min(in.w, x0 + (LONG)f);
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (LONG y = y0; y < y1; ++y)
                    for (LONG x = x0; x < x1; ++x)
                        sum += in.at(x, y)[c];
                // The integer sum is divided by the true number of pixels in the block, truncating
                // toward zero.
                out.px.push_back((uint8_t)(sum / ((y1 - y0) * (x1 - x0))));
            }
        }
    }
    return out;
}

// Bilinear filtering by the 8.8 factor f, positions counted from the bottom
// row and the left column; a neighbour past the edge is the pixel itself.
Rgb bilinear(const Rgb& in, ULONG f) {
    // An output side is the input side * 256 / f, with at least 1: 13 with f = 341 gives 3328 /
    // 341 = 9.
    Rgb out{std::max<LONG>(1, in.w * 256 / (LONG)f), std::max<LONG>(1, in.h * 256 / (LONG)f), {}};
    for (LONG t = 0; t < out.h; ++t) {
        // p is the output row's position from the bottom in 8.8: with h = 11, f = 341 and t = 0, p
        // = 341 * 7 = 2387, so i0 = 9 and wy = 83.
        const ULONG p = f * (ULONG)(out.h - 1 - t), wy = p & 255;
        const LONG i0 = (LONG)(p >> 8), i1 = std::min(i0 + 1, in.h - 1);
        // Positions counted from the bottom are turned back into rows from the top: i0 = 9 of 11
        // rows is row 1, and i1 = 10 is row 0.
        const LONG r0 = in.h - 1 - i0, r1 = in.h - 1 - i1;
        for (LONG i = 0; i < out.w; ++i) {
            const ULONG q = f * (ULONG)i, wx = q & 255;
            // The right neighbour is clamped to the last column, so an image one pixel wide blends
            // each pixel with itself.
            const LONG x0 = (LONG)(q >> 8), x1 = std::min(x0 + 1, in.w - 1);
            for (int c = 0; c < 3; ++c) {
                const ULONG a = wy * in.at(x0, r1)[c] + (256 - wy) * in.at(x0, r0)[c];
                const ULONG b = wy * in.at(x1, r1)[c] + (256 - wy) * in.at(x1, r0)[c];
                // The product of the two 8-bit weights is 16 bits wide, so the sum of products is
                // shifted right by 16.
                out.px.push_back((uint8_t)((wx * b + (256 - wx) * a) >> 16));
            }
        }
    }
    return out;
}

} // namespace

TEST(ImageReduction, FactorsAndSentSizesInBothModes) {
    struct Case {
        const char* name;
        LONG srcW, srcH, outW, outH;
        WORD unscaled, scaled;
        ULONG whole, fixed; // the two factors
        LONG wholeW, wholeH;
        ULONG fixedKept; // the factor once GetReduceSize has seen it
        LONG fixedW, fixedH;
    };
    const Case cases[] = {
        {"2400 drawn 1200 wide, target 300", 2400, 1600, 1200, 800, 600, 300, 4, 1024, 600, 400, 4,
         600, 400},
        {"stretched far: rate 0", 10, 10, 10000, 10000, 300, 300, 1, 1, 10, 10, 1, 10, 10},
        {"rate 400 on target 300", 300, 300, 450, 450, 600, 300, 2, 341, 150, 150, 341, 225, 225},
        {"equal sizes take the unscaled target", 100, 100, 100, 100, 200, 300, 3, 768, 34, 34, 3,
         34, 34},
        {"unequal sizes take the scaled target", 100, 100, 100, 99, 200, 300, 3, 517, 34, 34, 517,
         49, 49},
        {"target 0", 100, 100, 100, 100, 0, 300, 1, 1, 100, 100, 1, 100, 100},
        {"capped at 16", 10000, 10, 10, 10, 300, 300, 16, 4096, 625, 1, 16, 625, 1},
        {"at the target", 300, 300, 600, 600, 600, 300, 1, 1, 300, 300, 1, 300, 300},
        {"just above the target", 301, 301, 600, 600, 600, 300, 2, 1, 151, 151, 1, 301, 301},
        {"the least fraction", 302, 302, 600, 600, 600, 300, 2, 257, 151, 151, 257, 300, 300},
        {"the denser axis counts", 100, 200, 100, 100, 600, 300, 4, 1024, 25, 50, 4, 25, 50},
        {"at least one pixel", 3, 3, 1, 1, 600, 280, 7, 1645, 1, 1, 1645, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fixedRate : {false, true}) {
            Record r;
            reducing(r, c.unscaled, c.scaled, fixedRate);
            ImageInfo info{};
            const RECTL src{0, 0, c.srcW, c.srcH}, dst{0, 0, c.outW, c.outH};
            SetImageInfo(r, &src, &dst, nullptr, nullptr, &info);
            EXPECT_EQ(GetResolutionConvRate(r, &info), c.whole);
            EXPECT_EQ(GetResolutionConvRate2(r, &info), c.fixed);
            // The factor of the mode under test is stored before GetReduceSize reads it.
            info.reduction = (WORD)(fixedRate ? c.fixed : c.whole);
            // Only a factor kept in 8.8 is filtered bilinearly.
            const bool fraction = fixedRate && c.fixedKept > 256;
            EXPECT_EQ(GetReduceSize(r, &info), fraction ? 1u : 0u) << fixedRate;
            // A fixed factor that is a whole multiple of 256 comes back as the whole number (1024
            // as 4, 4096 as 16); one with a fraction stays in 8.8.
            EXPECT_EQ(info.reduction, fixedRate ? c.fixedKept : c.whole);
            EXPECT_EQ(info.sentWidth, fixedRate ? c.fixedW : c.wholeW);
            EXPECT_EQ(info.sentHeight, fixedRate ? c.fixedH : c.wholeH);
        }
    }
}

TEST(ImageReduction, OnlyDirectCopiesOutsideComplexClipsAndHalftoningAreReduced) {
    // A 24 x 8 source at 600 dpi against a target of 300: halved drawn at its
    // own size, quartered drawn at half its size.
    const RECTL box{0, 0, 40, 40};
    const RECTL parts[2] = {{0, 0, 20, 40}, {20, 10, 40, 30}};
    struct Case {
        const char* name;
        ULONG format;
        LONG outW, outH;
        bool convert, clipSwitch, halftone;
        BYTE rop;
        int clip; // 0 none, 1 rectangle, 2 region
        LONG sentW, sentH;
    };
    const Case cases[] = {
        {"reduced", BMF_24BPP, 24, 8, true, true, false, 0xCC, 0, 12, 4},
        {"drawn at half size", BMF_24BPP, 12, 4, true, true, false, 0xCC, 0, 6, 2},
        {"32 bpp", BMF_32BPP, 24, 8, true, true, false, 0xCC, 0, 12, 4},
        {"switched off", BMF_24BPP, 24, 8, false, true, false, 0xCC, 0, 24, 8},
        {"indexed source", BMF_8BPP, 24, 8, true, true, false, 0xCC, 0, 24, 8},
        {"halftoned", BMF_24BPP, 24, 8, true, true, true, 0xCC, 0, 24, 8},
        {"another ROP", BMF_24BPP, 24, 8, true, true, false, 0x88, 0, 24, 8},
        {"rectangular clip", BMF_24BPP, 24, 8, true, true, false, 0xCC, 1, 12, 4},
        {"complex clip", BMF_24BPP, 24, 8, true, true, false, 0xCC, 2, 24, 8},
        {"complex clip, switch off", BMF_24BPP, 24, 8, true, false, false, 0xCC, 2, 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bm(c.format, 24, 8, false, [](LONG x, LONG y) { return (ULONG)(x * 9 + y); });
        Xlate table = Xlate::table(std::vector<ULONG>(256, kGrey));
        Xlate same(Standin_XlateCreate(STANDIN_XLATE_IDENTITY));
        // The 8-bit source goes through an all-grey table, the 32-bit one through the identity,
        // and the 24-bit one through no translation.
        XLATEOBJ* xo = c.format == BMF_8BPP ? table.xo : c.format == BMF_32BPP ? same.xo : nullptr;
        CLIPOBJ* clip = c.clip == 1   ? Standin_ClipCreateRect(&box)
                        : c.clip == 2 ? Standin_ClipCreateRegion(parts, 2)
                                      : nullptr;
        Record r;
        reducing(r, 300, 300, true);
        setSwitch(r, EXTRA_RESOLUTION_CONVERSION, c.convert);
        setSwitch(r, EXTRA_NO_RESCONV_WITH_CLIPRGN, c.clipSwitch);
        ImageInfo info{};
        info.halftone = c.halftone;
        const RECTL src{0, 0, 24, 8}, dst{0, 0, c.outW, c.outH};
        SetImageInfo(r, &src, &dst, nullptr, clip, &info);
        Stream s(r);
        POINTL at{0, 0};
        ASSERT_TRUE(DrawImage(r, bm.so, nullptr, 24, 8, &at, nullptr, &info.dstRect, xo, c.rop,
                              &info, clip));
        const auto ops = s.ops();
        const xld::Op* bi = find(ops, XLO_BeginImage);
        ASSERT_NE(bi, nullptr);
        EXPECT_EQ(attr(*bi, XLA_SourceWidth), Values{(double)c.sentW});
        EXPECT_EQ(attr(*bi, XLA_SourceHeight), Values{(double)c.sentH});
        EXPECT_EQ(attr(*bi, XLA_DestinationSize), (Values{(double)c.outW, (double)c.outH}));
        // 24 / sentW is 2 for 12 pixels sent, 4 for 6 and 1 when nothing is reduced.
        EXPECT_EQ(info.reduction, 24 / c.sentW);
        EXPECT_EQ(attr(*find(ops, XLO_ReadImage), XLA_BlockHeight), Values{(double)c.sentH});
        // No padding: 3 bytes per direct pixel, 1 per 8-bit index.
        EXPECT_EQ(find(ops, XLO_ReadImage)->data.size(),
                  (size_t)c.sentW * c.sentH * (c.format == BMF_8BPP ? 1 : 3));
        if (clip) Standin_ClipDelete(clip);
    }
}

TEST(ImageReduction, ReducedImagesAreTheAverageOrTheBilinearFilterOfTheSource) {
    struct Mode {
        const char* name;
        WORD target; // of the unscaled image, at 600 dpi
        bool fixedRate;
        ULONG factor; // whole, or 8.8 with a fraction
        bool fraction;
    };
    const Mode modes[] = {
        {"factor 4", 150, false, 4, false},
        {"factor 4.0 of the fixed rate", 150, true, 4, false},
        {"factor 3 (one line left over)", 200, false, 3, false},
        {"factor 16 (the cap)", 37, false, 16, false},
        {"factor 1.33", 450, true, 341, true},
        {"factor 2.4", 250, true, 614, true},
    };
    struct Form {
        ULONG bpp, xlate;
    };
    const Form forms[] = {{24, 0}, {32, STANDIN_XLATE_BYTESWAP}, {16, STANDIN_XLATE_565}};
    // Neither side a multiple of any factor, and a single row or column whose
    // neighbours past the edge are its own pixels; from a point inside the
    // bitmap.
    const SIZEL sizes[] = {{13, 11}, {13, 1}, {1, 11}, {35, 20}};
    const LONG sx = 2, sy = 1;
    for (const Mode& m : modes)
        for (const Form& f : forms)
            for (int flips = 0; flips < 8; ++flips)
                for (const SIZEL& size : sizes) {
                    const bool fx = flips & 1, fy = flips & 2, rotate = flips & 4;
                    const LONG w = size.cx, h = size.cy;
                    SCOPED_TRACE(testing::Message()
                                 << m.name << ", " << f.bpp << " bpp, " << w << " x " << h
                                 << (fx ? " flip x" : "") << (fy ? " flip y" : "")
                                 << (rotate ? " turned" : ""));
                    // 37 x 21 leaves room for the largest area, 35 x 20, starting at (2, 1).
                    Bitmap bm(bmf::formatOf(f.bpp), 37, 21, false,
                              [&](LONG x, LONG y) { return pixelOf(f.bpp, x, y); });
                    Xlate xl(Standin_XlateCreate(f.xlate ? f.xlate : STANDIN_XLATE_IDENTITY));
                    XLATEOBJ* xo = f.xlate ? xl.xo : nullptr;
                    Record r;
                    reducing(r, m.target, 300, m.fixedRate);
                    Placed p = place(r, w, h, fx, fy, rotate);
                    Stream s(r);
                    POINTL at{sx, sy};
                    ASSERT_TRUE(DrawImage(r, bm.so, nullptr, w, h, &at, nullptr, &p.info.dstRect,
                                          xo, 0xCC, &p.info, nullptr));
                    // The unreduced image, read in its own order (before the
                    // mirror), reduced by the test and mirrored back.
                    auto device = [&](ULONG v) {
                        return xo ? XLATEOBJ_iXlate(xo, v) & 0xFFFFFF : v & 0xFFFFFF;
                    };
                    Rgb full{rotate ? h : w, rotate ? w : h,
                             reference(f.bpp, sx, sy, w, h, p.info, device)};
                    // The mirror runs along the output rows, which come from flipY once the image
                    // is turned.
                    const bool mirror = rotate ? fy : fx;
                    if (mirror) full = mirrored(full);
                    Rgb want = m.fraction ? bilinear(full, m.factor) : boxAverage(full, m.factor);
                    if (mirror) want = mirrored(want);

                    const auto ops = s.ops();
                    const xld::Op* bi = find(ops, XLO_BeginImage);
                    ASSERT_NE(bi, nullptr);
                    EXPECT_EQ(attr(*bi, XLA_SourceWidth), Values{(double)want.w});
                    EXPECT_EQ(attr(*bi, XLA_SourceHeight), Values{(double)want.h});
                    // Only the source shrinks; the destination size stays the size the image is
                    // drawn at.
                    EXPECT_EQ(attr(*bi, XLA_DestinationSize),
                              (Values{(double)p.info.outWidth, (double)p.info.outHeight}));
                    EXPECT_EQ(p.info.sentWidth, want.w);
                    EXPECT_EQ(p.info.sentHeight, want.h);
                    EXPECT_EQ(find(ops, XLO_ReadImage)->data, want.px);
                }
}

TEST(ImageReduction, AFailedReductionBufferFailsTheImageWithoutLeaking) {
    Bitmap bm(BMF_32BPP, 16, 16, false, [](LONG x, LONG y) { return (ULONG)(x * 7 + y); });
    Xlate swap(Standin_XlateCreate(STANDIN_XLATE_BYTESWAP));
    POINTL at{0, 0};
    // The image, the line, the colours, then the sums or the two lines.
    for (bool fraction : {false, true}) {
        // The average needs four blocks and the bilinear filter five, so ok runs one past the
        // count to include a run with no failure.
        const long blocks = fraction ? 5 : 4;
        for (long ok = 0; ok <= blocks; ++ok) {
            SCOPED_TRACE(testing::Message()
                         << (fraction ? "bilinear" : "average") << ", " << ok << " allocations");
            Record r;
            // A target of 300 reduces by the whole factor 2, and 450 by the fraction 341.
            reducing(r, fraction ? 450 : 300, 300, true);
            Placed p = place(r, 16, 16, false, false, false);
            Stream s(r);
            const long live = Standin_PoolLiveBlocks();
            Standin_FailPoolAllocAfter(ok);
            const BOOL drawn = DrawImage(r, bm.so, nullptr, 16, 16, &at, nullptr, &p.info.dstRect,
                                         swap.xo, 0xCC, &p.info, nullptr);
            Standin_FailPoolAllocAfter(-1);
            // Only the run in which every block is allocated draws the image.
            EXPECT_EQ(drawn != FALSE, ok == blocks);
            EXPECT_EQ(Standin_PoolLiveBlocks(), live);
            // A failed run writes nothing at all, so no part of the image reaches the stream
            // before its blocks are all allocated.
            EXPECT_EQ(s.ops().empty(), ok < blocks);
        }
    }
}
