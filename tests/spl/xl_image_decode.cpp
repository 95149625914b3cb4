/*
 * Parses a stream of tagged values, attribute assignments and operators, and rebuilds an image's
 * rows from its bands. decodeImage makes one pass: each data tag loads `value`, the attribute tag
 * files it under an id in `attrs`, and each operator reads the attributes it needs and then clears
 * them. The operator that sets width and height fixes the row length and zeroes the seed row. Each
 * band operator then decodes its embedded data by compression mode into img.rows, using unpackBits
 * for run-length and YCC bands and libjpeg through jpegInto for JPEG bands. Bands must follow one
 * another without gaps, and img.error keeps the first failure's reason.
 */
#include "xl_image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include <jpeglib.h>

namespace xlt {

namespace {

// Bytes of the value after each data tag (arrays and embedded data aside).
int scalarSize(uint8_t tag) {
    // The -1 for unlisted tags lets decodeImage try the tag as an array, attribute or operator;
    // the array branch also uses this table to check that a length tag is 1, 2 or 4 bytes wide.
    switch (tag) {
    case 0xC0:
        return 1;
    case 0xC1:
    case 0xC3:
    case 0xD0:
        return 2;
    case 0xC2:
    case 0xC4:
    case 0xC5:
    case 0xD1:
    case 0xD3:
    case 0xE0:
        return 4;
    case 0xD5:
    case 0xE3:
        return 8;
    default:
        return -1;
    }
}

int elementSize(uint8_t arrayTag) {
    switch (arrayTag) {
    case 0xC8:
        return 1;
    case 0xC9:
    case 0xCB:
        return 2;
    default:
        return -1;
    }
}

// Reads n bytes little-endian from the top byte down, so {0x34, 0x12} with n 2 gives 0x1234; it
// has no bounds check, so callers check the length first and keep n at most 4.
uint32_t le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

// mgr comes first so the err pointer libjpeg passes to the handlers can be cast back to JpegError
// to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Decodes one JPEG band of rows x width R, G, B pixels into dst; false when
// it is no such band. Only plain data lives across the error jump.
bool jpegInto(const uint8_t* data, size_t size, uint16_t width, uint16_t rows, uint8_t* dst) {
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    // A corrupt band ends the decoding, not the test program.
    err.mgr.error_exit = [](j_common_ptr c) {
        longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    err.mgr.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&d);
    // A nonzero return means error_exit jumped here, and the decompressor is destroyed before
    // reporting false.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_mem_src(&d, const_cast<unsigned char*>(data), (unsigned long)size);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    // When the size or component count differs, no scanline is read and the decompression is
    // dropped without finishing.
    const bool fits =
        d.output_width == width && d.output_height == rows && d.output_components == 3;
    while (fits && d.output_scanline < d.output_height) {
        // Scanline r goes to byte r x width x 3, so dst must hold width x 3 x rows bytes.
        JSAMPROW r = dst + size_t(d.output_scanline) * width * 3;
        jpeg_read_scanlines(&d, &r, 1);
    }
    if (fits) jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return fits;
}

bool decodeJpeg(const uint8_t* data, size_t size, uint16_t width, uint16_t rows,
                std::vector<ImgBytes>& out) {
    // The band decodes into one buffer that is then cut into rows: width 1000 and 110 rows give
    // 330000 bytes and 110 rows of 3000.
    ImgBytes all(size_t(width) * 3 * rows);
    if (!jpegInto(data, size, width, rows, all.data())) return false;
    for (size_t r = 0; r < rows; ++r)
        out.emplace_back(all.begin() + long(r * width * 3),
                         all.begin() + long((r + 1) * width * 3));
    return true;
}

} // namespace

bool unpackBits(const uint8_t*& p, const uint8_t* end, size_t want, ImgBytes& out) {
    // stop counts from out's current size, so the decoded bytes are appended. A run can overshoot:
    // with want 3, a literal of 5 leaves out two bytes past stop, and the final check fails.
    const size_t stop = out.size() + want;
    while (out.size() < stop) {
        if (p >= end) return false;
        const int n = int8_t(*p++);
        if (n >= 0) {
            if (end - p < n + 1) return false;
            out.insert(out.end(), p, p + n + 1);
            p += n + 1;
        } else if (n != -128) {
            if (p >= end) return false;
            // Control -2 (0xFE) followed by 0x80 appends three 0x80 bytes; -128 consumes only
            // itself.
            out.insert(out.end(), size_t(1 - n), *p++);
        }
    }
    return out.size() == stop;
}

DecodedImage decodeImage(const ImgBytes& s) {
    DecodedImage img;
    std::map<uint8_t, ImgBytes> attrs; // the current operator's attributes
    ImgBytes value;
    // seed is the row that delta commands patch and the row later bands continue from.
    ImgBytes seed;
    size_t rowBytes = 0;
    size_t next = 0; // rows decoded so far
    // The first reason wins, and the partly filled image is returned with it.
    auto fail = [&](const std::string& why) {
        if (img.error.empty()) img.error = why;
        return img;
    };
    auto u8 = [&](uint8_t id, int dflt) -> int {
        auto it = attrs.find(id);
        return it == attrs.end() || it->second.size() != 1 ? dflt : it->second[0];
    };
    // The -1 return marks an attribute that is absent or not two bytes long.
    auto u16 = [&](uint8_t id) -> int {
        auto it = attrs.find(id);
        return it == attrs.end() || it->second.size() != 2 ? -1 : int(le(it->second.data(), 2));
    };
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t tag = s[i++];
        if (int n = scalarSize(tag); n > 0) {
            if (s.size() - i < size_t(n)) return fail("short value");
            value.assign(s.begin() + long(i), s.begin() + long(i) + n);
            i += size_t(n);
        } else if (int e = elementSize(tag); e > 0) {
            // After the array tag comes a scalar length tag and then count elements: 0xC8, 0xC1,
            // 0x06, 0x00 takes the next 6 bytes.
            if (i >= s.size()) return fail("short array");
            const int lw = scalarSize(s[i]);
            if (lw != 1 && lw != 2 && lw != 4) return fail("array length type");
            if (s.size() - i - 1 < size_t(lw)) return fail("short array length");
            const size_t count = le(&s[i + 1], lw);
            i += 1 + size_t(lw);
            if (s.size() - i < count * size_t(e)) return fail("short array");
            value.assign(s.begin() + long(i), s.begin() + long(i + count * size_t(e)));
            i += count * size_t(e);
        } else if (tag == 0xF8) {
            if (i >= s.size()) return fail("short attribute");
            // Assigning to the same id twice keeps the later value.
            attrs[s[i++]] = value;
        } else if (tag == 0xFA || tag == 0xFB) {
            // Band data is consumed inside the band branch, so meeting it here means it has no
            // band.
            return fail("embedded data without ReadImage");
        } else if (tag == 0x6A) {
            img.colorSpace = uint8_t(u8(0x03, 0));
            // Whether 0x02 is present is recorded separately from its value, which defaults to 0.
            img.hasPaletteDepth = attrs.count(0x02) != 0;
            img.paletteDepth = uint8_t(u8(0x02, 0));
            if (attrs.count(0x06)) img.palette = attrs[0x06];
            attrs.clear();
        } else if (tag == 0xB0) {
            img.colorMapping = uint8_t(u8(0x64, 0));
            img.colorDepth = uint8_t(u8(0x62, 0));
            img.width = uint16_t(u16(0x6C));
            img.height = uint16_t(u16(0x6B));
            // Depth 0 is 1 bit, 1 is 4 bits, anything else 8. There are three planes only for
            // mapping 0 in colour space 2, so width 1000 gives (24 x 1000 + 7) / 8 = 3000 bytes,
            // and indexed 4-bit width 7 gives 4.
            const int bits = img.colorDepth == 0 ? 1 : img.colorDepth == 1 ? 4 : 8;
            const int planes = img.colorMapping == 0 && img.colorSpace == 2 ? 3 : 1;
            rowBytes = (size_t(bits) * planes * img.width + 7) / 8;
            // The seed starts as zeros, so the first delta row patches an all-zero row.
            seed.assign(rowBytes, 0);
            img.rows.assign(img.height, ImgBytes());
            attrs.clear();
        } else if (tag == 0xB1) {
            ImageBand b;
            // Start line and block height are required; compression defaults to 0 and pad to 4.
            if (u16(0x6D) < 0 || u16(0x63) < 0) return fail("band without StartLine or height");
            b.startLine = uint16_t(u16(0x6D));
            b.blockHeight = uint16_t(u16(0x63));
            b.compressMode = uint8_t(u8(0x65, 0));
            b.padMultiple = uint8_t(u8(0x6E, 4));
            attrs.clear();
            ++img.readImages;
            if (i >= s.size() || (s[i] != 0xFA && s[i] != 0xFB)) return fail("no band data");
            // 0xFA carries a 4-byte length, 0xFB a 1-byte one.
            const int lw = s[i] == 0xFA ? 4 : 1;
            if (s.size() - i - 1 < size_t(lw)) return fail("short data length");
            b.size = le(&s[i + 1], lw);
            i += 1 + size_t(lw);
            if (s.size() - i < b.size) return fail("short band");
            const uint8_t* p = &s[i];
            const uint8_t* end = p + b.size;
            i += b.size;
            // The band is listed before its checks, so a rejected band still appears in img.bands.
            img.bands.push_back(b);
            // Each band must start where the previous one ended and fit within the height.
            if (b.startLine != next || size_t(b.startLine) + b.blockHeight > img.height)
                return fail("band out of order");
            if (b.padMultiple == 0) return fail("pad multiple 0");
            // Rows are rounded up to the pad multiple: rowBytes 21 with pad 4 gives a stride of
            // 24, and with pad 1 stays 21.
            const size_t stride = (rowBytes + b.padMultiple - 1) / b.padMultiple * b.padMultiple;
            std::vector<ImgBytes> rows;
            switch (b.compressMode) {
            case 0:
                // Raw data must be exactly stride x height bytes; the pad bytes of each row are
                // dropped.
                if (b.size != stride * b.blockHeight) return fail("raw band size");
                for (size_t r = 0; r < b.blockHeight; ++r)
                    rows.emplace_back(p + r * stride, p + r * stride + rowBytes);
                break;
            case 1: {
                ImgBytes all;
                // The run-length data must expand to exactly the padded band and be used up.
                if (!unpackBits(p, end, stride * b.blockHeight, all) || p != end)
                    return fail("run-length band");
                for (size_t r = 0; r < b.blockHeight; ++r)
                    rows.emplace_back(all.begin() + long(r * stride),
                                      all.begin() + long(r * stride + rowBytes));
                break;
            }
            case 3:
                // Each row is a 2-byte length and then commands. A command's top 3 bits are the
                // count minus 1, and its low 5 bits are the offset past the previous replacement;
                // offset 31 adds extension bytes while they are 255. So 0x45 replaces 3 bytes 5
                // on, and 31 then 255 and 10 gives 296.
                for (size_t r = 0; r < b.blockHeight; ++r) {
                    if (end - p < 2) return fail("delta row length");
                    const size_t len = le(p, 2);
                    p += 2;
                    if (size_t(end - p) < len) return fail("short delta row");
                    const uint8_t* q = p;
                    const uint8_t* qe = p + len;
                    p += len;
                    size_t at = 0;
                    while (q < qe) {
                        const uint8_t cmd = *q++;
                        const size_t count = (cmd >> 5) + 1;
                        size_t offset = cmd & 31;
                        if (offset == 31) {
                            uint8_t more;
                            do {
                                if (q >= qe) return fail("delta offset");
                                more = *q++;
                                offset += more;
                            } while (more == 255);
                        }
                        at += offset;
                        if (size_t(qe - q) < count || at + count > rowBytes)
                            return fail("delta replacement");
                        std::memcpy(&seed[at], q, count);
                        q += count;
                        at += count;
                    }
                    // Unpatched bytes carry over from the row before, so a zero-length row repeats
                    // the seed.
                    rows.push_back(seed);
                }
                if (p != end) return fail("delta band size");
                break;
            case 99: {
                ImgBytes all;
                // YCC rows are three planes of width bytes each, with no padding; stride and
                // rowBytes are not used.
                const size_t planes = size_t(img.width) * 3;
                if (!unpackBits(p, end, planes * b.blockHeight, all) || p != end)
                    return fail("YCC band");
                for (size_t r = 0; r < b.blockHeight; ++r)
                    rows.emplace_back(all.begin() + long(r * planes),
                                      all.begin() + long((r + 1) * planes));
                break;
            }
            case 2:
                if (!decodeJpeg(p, b.size, img.width, b.blockHeight, rows))
                    return fail("JPEG band");
                break;
            default:
                return fail("unknown compression");
            }
            // Decoded rows replace the empty placeholders from startLine on.
            for (size_t r = 0; r < rows.size(); ++r)
                img.rows[b.startLine + r] = rows[r];
            // The seed is the last row the printer decoded, whatever its form.
            if (b.compressMode == 0 || b.compressMode == 1 || b.compressMode == 3)
                seed = rows.back();
            next += b.blockHeight;
        } else {
            // Clearing here keeps attributes from carrying over to a later operator; any
            // unrecognised tag lands here too.
            attrs.clear(); // any other operator
        }
    }
    // An image whose bands stop short of its height fails; height 0 with no bands passes.
    if (next != img.height) return fail("rows missing");
    return img;
}

} // namespace xlt
