/*
 * Builds the seed files for the PNG and JPEG fuzz targets. Each spec becomes a small picture whose
 * pixels come from qsample::sampleColour through at(), encoded by libpng in writePng or by libjpeg
 * in writeJpeg in the layout the spec names. pngSeeds and jpegSeeds encode their fixed spec tables
 * in order, and jpegSeeds then adds eight copies carrying an Exif APP1 block. fixPngChecksums
 * works apart from the writers: it walks a buffer's chunks in place and rewrites the CRC of each
 * complete chunk, so mutated bytes still pass libpng's checksum test.
 */
#include "fuzz_pictures.h"

#include "exif_block.h"
#include "sample_pictures.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace qfp {
namespace {

// The sample picture's colour at (x, y) with an alpha that fades from left
// to right.
struct Pixel {
    uint8_t r, g, b, a;
    // Integer weights that sum to 1000, so white (255, 255, 255) gives exactly 255 and the result
    // always fits in a byte.
    uint8_t luma() const { return (uint8_t)((r * 299 + g * 587 + b * 114) / 1000); }
};

Pixel at(int x, int y, int w, int h) {
    uint8_t rgb[3];
    qsample::sampleColour(x, y, w, h, rgb);
    // Alpha rises from 0 at column 0 to 255 at column w - 1; with w = 9 and x = 4 it is 4 * 255 /
    // 8 = 127. A one-pixel-wide picture is opaque, which avoids dividing by zero.
    return {rgb[0], rgb[1], rgb[2], (uint8_t)(w > 1 ? x * 255 / (w - 1) : 255)};
}

// What a PNG seed holds besides its pixels.
enum Extra : unsigned {
    kNone = 0,
    kTrns = 1,        // a transparency chunk (palette alphas or a colour key)
    kGamma = 2,       // gAMA and cHRM
    kSrgb = 4,        // sRGB
    kText = 8,        // tEXt, zTXt, tIME, pHYs
    kBackground = 16, // bKGD and sBIT
    kIcc = 32,        // iCCP
};

struct PngSpec {
    int width, height, colorType, depth;
    bool interlaced;
    // A bitwise or of Extra flags.
    unsigned extra;
};

// libpng's write callback appends each block to the Bytes passed to png_set_write_fn. flush has
// nothing to do because the output is held in memory.
void append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void flush(png_structp) {}

// A tiny gray ICC profile as iCCP carries it (libpng checks only its header
// and length when writing).
Bytes grayProfile() {
    // 132 bytes: a 128-byte header followed by a tag count of zero. Only the size, version, class,
    // colour space, connection space, signature and illuminant are filled in.
    Bytes p(132, 0);
    auto be32 = [&](size_t o, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[o + (size_t)i] = (uint8_t)(v >> (24 - 8 * i));
    };
    be32(0, (uint32_t)p.size());
    be32(8, 0x02100000);
    std::memcpy(&p[12], "mntr", 4);
    std::memcpy(&p[16], "GRAY", 4);
    std::memcpy(&p[20], "XYZ ", 4);
    std::memcpy(&p[36], "acsp", 4);
    be32(68, 0x0000F6D6); // the D50 white point
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    return p;
}

Bytes writePng(const PngSpec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to this point. A seed that cannot be written aborts the run
    // rather than leaving a seed out.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "libpng could not write a seed\n");
        std::abort();
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, (png_uint_32)s.width, (png_uint_32)s.height, s.depth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The number of values a sample can take, capped at 8 bits: depth 4 gives 16 and depth 16
    // gives 256. It sizes the palette and sets the gray values of tRNS and bKGD.
    const int levels = 1 << std::min(s.depth, 8);
    png_color palette[256];
    png_byte alphas[256];
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < levels; ++i) {
            // Entries spread evenly over 0 to 255; with levels = 4, v is 0, 85, 170 and 255.
            // Alphas fall from 255 to 128 as v grows.
            const int v = levels > 1 ? i * 255 / (levels - 1) : 0;
            palette[i] = {(png_byte)v, (png_byte)(255 - v), (png_byte)((v * 7) & 255)};
            alphas[i] = (png_byte)(255 - v / 2);
        }
        png_set_PLTE(png, info, palette, levels);
    }
    if (s.extra & kTrns) {
        png_color_16 key{};
        key.gray = (png_uint_16)(levels - 1);
        key.red = key.green = key.blue = s.depth == 16 ? 0xFFFF : 0xFF;
        // For a palette, tRNS gives alphas to the first half of the entries plus one (16 entries
        // give 9). Other colour types get a colour key of gray levels - 1, or full white for the
        // depth.
        png_set_tRNS(png, info, s.colorType == PNG_COLOR_TYPE_PALETTE ? alphas : nullptr,
                     s.colorType == PNG_COLOR_TYPE_PALETTE ? levels / 2 + 1 : 0, &key);
    }
    if (s.extra & kGamma) {
        png_set_gAMA(png, info, 1 / 2.2);
        png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
    }
    if (s.extra & kSrgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (s.extra & kIcc) {
        const Bytes profile = grayProfile();
        png_set_iCCP(png, info, "gray", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     (png_uint_32)profile.size());
    }
    if (s.extra & kText) {
        png_text text[2] = {};
        text[0].compression = PNG_TEXT_COMPRESSION_NONE;
        text[0].key = const_cast<char*>("Title");
        text[0].text = const_cast<char*>("seed");
        text[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        text[1].key = const_cast<char*>("Comment");
        text[1].text = const_cast<char*>("a picture of four quarters");
        png_set_text(png, info, text, 2);
        png_time t{2024, 5, 6, 7, 8, 9};
        png_set_tIME(png, info, &t);
        png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    }
    if (s.extra & kBackground) {
        png_color_16 bg{};
        // Index 1 exists in every palette because levels is at least 2. The gray background is
        // levels / 2.
        bg.index = 1;
        bg.gray = (png_uint_16)(levels / 2);
        bg.red = bg.green = bg.blue = (png_uint_16)(s.depth == 16 ? 0x8000 : 0x80);
        png_set_bKGD(png, info, &bg);
        png_color_8 bits{};
        // For a palette, sBIT describes its 8-bit entries and not the index depth.
        const png_byte d = (png_byte)(s.colorType == PNG_COLOR_TYPE_PALETTE ? 8 : s.depth);
        bits.red = bits.green = bits.blue = bits.gray = bits.alpha = d;
        png_set_sBIT(png, info, &bits);
    }
    png_write_info(png, info);
    // Set after png_write_info, so libpng byte-swaps the 16-bit samples as it writes them, and the
    // rows can be filled low byte first.
    if (s.depth == 16) png_set_swap(png); // the rows below are little-endian
    const int channels = png_get_channels(png, info);
    // Row size rounded up to whole bytes: 13 pixels of gray at 1 bit give 2 bytes.
    const size_t rowBytes = ((size_t)s.width * channels * s.depth + 7) / 8;
    std::vector<Bytes> rows((size_t)s.height, Bytes(rowBytes, 0));
    for (int y = 0; y < s.height; ++y) {
        Bytes& row = rows[(size_t)y];
        size_t bit = 0;
        // Stores one 8-bit sample at the running bit position. At 16 bits it repeats the byte
        // (eight * 257 turns 0xAB into 0xABAB). Below 8 bits it keeps the top bits and packs them
        // from the most significant end, so at depth 2 the first sample takes bits 7 and 6. The |=
        // relies on the rows starting at zero.
        auto put = [&](unsigned eight) {
            if (s.depth == 16) {
                const unsigned v = eight * 257;
                row[bit / 8] = (uint8_t)v;
                row[bit / 8 + 1] = (uint8_t)(v >> 8);
            } else if (s.depth == 8) {
                row[bit / 8] = (uint8_t)eight;
            } else {
                const unsigned v = eight >> (8 - s.depth);
                row[bit / 8] |= (uint8_t)(v << (8 - s.depth - bit % 8));
            }
            bit += (size_t)s.depth;
        };
        for (int x = 0; x < s.width; ++x) {
            const Pixel p = at(x, y, s.width, s.height);
            switch (s.colorType) {
            case PNG_COLOR_TYPE_GRAY:
            // A palette index takes the luma scaled to the depth, just as gray does, so it picks
            // one of the evenly spread entries.
            case PNG_COLOR_TYPE_PALETTE:
                put(p.luma());
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                put(p.luma());
                put(p.a);
                break;
            case PNG_COLOR_TYPE_RGB:
                put(p.r), put(p.g), put(p.b);
                break;
            // RGBA is the only colour type left.
            default:
                put(p.r), put(p.g), put(p.b), put(p.a);
                break;
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows)
        pointers.push_back(r.data());
    // png_write_image runs the Adam7 passes itself, so whole rows are passed in even for
    // interlaced seeds.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegSpec {
    int width, height;
    J_COLOR_SPACE space;  // what is stored: gray, YCbCr, RGB, CMYK or YCCK
    int hSample, vSample; // of the first component
    bool progressive, optimize, arith;
    int restartRows;
};

Bytes writeJpeg(const JpegSpec& s) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates `mem` and grows it as needed; the result is copied out and then
    // released with std::free.
    jpeg_mem_dest(&c, &mem, &size);
    const bool gray = s.space == JCS_GRAYSCALE;
    const bool inks = s.space == JCS_CMYK || s.space == JCS_YCCK;
    c.image_width = (JDIMENSION)s.width;
    c.image_height = (JDIMENSION)s.height;
    // The input is always gray, CMYK or RGB. jpeg_set_defaults must follow in_color_space, and
    // jpeg_set_colorspace then picks what is stored, so YCbCr and YCCK come from libjpeg
    // converting RGB and CMYK input.
    c.input_components = gray ? 1 : inks ? 4 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, s.space);
    jpeg_set_quality(&c, 85, TRUE);
    // Only the first component's sampling changes, for example 2x2 for 4:2:0 YCbCr; the other
    // components keep what jpeg_set_colorspace gave them.
    c.comp_info[0].h_samp_factor = s.hSample;
    c.comp_info[0].v_samp_factor = s.vSample;
    c.optimize_coding = s.optimize;
    c.arith_code = s.arith;
    c.restart_in_rows = s.restartRows;
    if (s.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // A COM marker, written after jpeg_start_compress and before the first scanline.
    jpeg_write_marker(&c, JPEG_COM, (const JOCTET*)"seed", 4);
    Bytes row((size_t)s.width * (size_t)c.input_components);
    while (c.next_scanline < c.image_height) {
        const int y = (int)c.next_scanline;
        for (int x = 0; x < s.width; ++x) {
            const Pixel p = at(x, y, s.width, s.height);
            uint8_t* o = &row[(size_t)x * (size_t)c.input_components];
            if (gray) {
                o[0] = p.luma();
            } else if (inks) {
                // K is 255 minus the brightest channel, and each ink is the channel's complement
                // less half of K. It cannot drop below zero because no channel exceeds the
                // brightest. For (200, 100, 50), K = 55 gives inks 28, 128 and 178, and the fourth
                // sample is 255 - 55 = 200.
                const uint8_t k = (uint8_t)(255 - std::max({p.r, p.g, p.b}));
                o[0] = (uint8_t)(255 - p.r - k / 2), o[1] = (uint8_t)(255 - p.g - k / 2);
                o[2] = (uint8_t)(255 - p.b - k / 2), o[3] = (uint8_t)(255 - k);
            } else {
                o[0] = p.r, o[1] = p.g, o[2] = p.b;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + size);
    std::free(mem);
    jpeg_destroy_compress(&c);
    return out;
}

// Reads a big-endian 32-bit value, the byte order of PNG chunk lengths.
uint32_t be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

} // namespace

std::vector<Bytes> pngSeeds() {
    const int gray = PNG_COLOR_TYPE_GRAY, grayA = PNG_COLOR_TYPE_GRAY_ALPHA,
              pal = PNG_COLOR_TYPE_PALETTE, rgb = PNG_COLOR_TYPE_RGB,
              rgba = PNG_COLOR_TYPE_RGB_ALPHA;
    // Each PNG colour type at each depth it allows: gray at 1 to 16 bits, palettes at 1 to 8, and
    // the others at 8 and 16, mixed with Adam7 and the Extra chunks.
    const PngSpec specs[] = {
        {13, 7, gray, 1, false, kNone},
        {11, 6, gray, 2, true, kText},
        {9, 9, gray, 4, false, kTrns | kBackground},
        {12, 9, gray, 8, false, kGamma},
        {10, 5, gray, 16, false, kNone},
        {9, 8, gray, 16, true, kSrgb | kIcc},
        {8, 6, grayA, 8, false, kBackground},
        {7, 7, grayA, 16, true, kNone},
        {15, 4, pal, 1, false, kTrns},
        {10, 6, pal, 2, false, kNone},
        {9, 7, pal, 4, true, kTrns | kBackground},
        {12, 8, pal, 8, false, kTrns | kText},
        {12, 9, rgb, 8, false, kNone},
        {11, 10, rgb, 8, true, kTrns | kSrgb},
        {6, 5, rgb, 16, false, kGamma | kBackground},
        {9, 11, rgb, 16, true, kTrns},
        {10, 8, rgba, 8, false, kText},
        {8, 9, rgba, 8, true, kGamma},
        {7, 6, rgba, 16, false, kBackground},
        {9, 7, rgba, 16, true, kSrgb},
    };
    std::vector<Bytes> out;
    for (const PngSpec& s : specs)
        out.push_back(writePng(s));
    return out;
}

std::vector<Bytes> jpegSeeds() {
    const JpegSpec specs[] = {
        {16, 16, JCS_YCbCr, 2, 2, false, false, false, 0},
        {17, 9, JCS_YCbCr, 1, 1, false, true, false, 0},
        {19, 13, JCS_YCbCr, 2, 1, false, false, false, 1},
        {16, 12, JCS_YCbCr, 2, 2, true, false, false, 0},
        {13, 11, JCS_YCbCr, 1, 1, true, false, false, 0},
        {12, 9, JCS_GRAYSCALE, 1, 1, false, false, false, 0},
        {15, 10, JCS_GRAYSCALE, 1, 1, true, false, false, 0},
        {11, 8, JCS_CMYK, 1, 1, false, false, false, 0},
        {10, 10, JCS_YCCK, 2, 2, false, false, false, 0},
        {9, 9, JCS_CMYK, 1, 1, true, false, false, 0},
        {12, 8, JCS_RGB, 1, 1, false, false, false, 0},
        {14, 10, JCS_YCbCr, 2, 2, false, false, true, 0},
        {10, 7, JCS_GRAYSCALE, 1, 1, true, false, true, 2},
    };
    std::vector<Bytes> out;
    for (const JpegSpec& s : specs)
        out.push_back(writeJpeg(s));
    // Each orientation on a colour and a gray picture, in both byte orders.
    const Bytes colour = writeJpeg(specs[0]), grayPicture = writeJpeg(specs[5]);
    // Odd orientations go on the colour picture and even ones on the gray, and orientations 5 to 8
    // are big-endian, so each pairing of picture and byte order appears twice.
    for (uint16_t orientation = 1; orientation <= 8; ++orientation)
        out.push_back(qt::withApp1(orientation % 2 ? colour : grayPicture,
                                   qt::exifBlock(orientation, orientation > 4)));
    return out;
}

void fixPngChecksums(uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Bytes that do not open with the PNG signature are left unchanged.
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The walk stops at
    // the first chunk whose stated length runs past the end, leaving that chunk and everything
    // after it unchanged.
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = be32(data + at);
        // Written as size - at - 12, which the loop condition keeps from going negative, so a huge
        // length cannot overflow a sum.
        if (length > size - at - 12) break;
        // The CRC covers the type and the data but not the length: an IEND chunk of length 0
        // hashes only its 4 type bytes.
        const uint32_t crc = (uint32_t)crc32(crc32(0, nullptr, 0), data + at + 4, (uInt)length + 4);
        uint8_t* out = data + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            out[i] = (uint8_t)(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

} // namespace qfp
