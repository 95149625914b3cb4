/*
 * Reads the picture orientation from an APP1 block. It checks the six-byte Exif header, then the
 * TIFF header after it, which gives the byte order and the offset of the first directory. It then
 * scans that directory's twelve-byte entries for tag 0x0112. Any read past the block's end, any
 * bad header, and any entry of the wrong type, count or range gives upright.
 */
#include "qp_jpeg_exif.h"

#include <cstring>

namespace qp {
namespace {

constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShort = 3;
constexpr size_t kEntry = 12;

// The TIFF structure behind the Exif header, in its byte order; every read
// is checked against its end.
struct Tiff {
    const uint8_t* p;
    size_t size;
    bool big;
    bool u16(size_t at, uint16_t& v) const {
        // Written as a subtraction so that an offset near SIZE_MAX cannot wrap past the check; at
        // == size fails too.
        if (at > size || size - at < 2) return false;
        v = big ? (uint16_t)(p[at] << 8 | p[at + 1]) : (uint16_t)(p[at + 1] << 8 | p[at]);
        return true;
    }
    bool u32(size_t at, uint32_t& v) const {
        uint16_t a = 0, b = 0;
        if (!u16(at, a) || !u16(at + 2, b)) return false;
        v = big ? (uint32_t)a << 16 | b : (uint32_t)b << 16 | a;
        return true;
    }
};

} // namespace

ExifOrientation exifOrientation(const uint8_t* data, size_t size) {
    constexpr ExifOrientation upright = ExifOrientation::kUpright;
    // The 8 bytes past the header are the TIFF header itself: the two order bytes, the magic 42
    // and the four-byte directory offset.
    if (!data || size < sizeof kExif + 8 || std::memcmp(data, kExif, sizeof kExif) != 0)
        return upright;
    Tiff t{data + sizeof kExif, size - sizeof kExif, false};
    if (t.p[0] == 'M' && t.p[1] == 'M')
        t.big = true;
    else if (t.p[0] != 'I' || t.p[1] != 'I')
        return upright;
    uint16_t magic = 0, count = 0;
    uint32_t ifd = 0;
    // Offsets count from the TIFF header, not from the APP1 data. An offset under 8 would point
    // back into that header.
    if (!t.u16(2, magic) || magic != 42 || !t.u32(4, ifd) || ifd < 8 || !t.u16(ifd, count))
        return upright;
    // The first directory, the picture's own; entries past the block's end
    // are not read.
    for (size_t i = 0, at = (size_t)ifd + 2; i < count; ++i, at += kEntry) {
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t n = 0;
        // A single SHORT sits in the first two bytes of the entry's value field, so reading 16
        // bits at +8 gives it in either byte order.
        if (!t.u16(at, tag) || !t.u16(at + 2, type) || !t.u32(at + 4, n) || !t.u16(at + 8, value))
            return upright;
        if (tag != kOrientationTag) continue;
        if (type != kShort || n != 1 || value < 1 || value > 8) return upright;
        return (ExifOrientation)value;
    }
    return upright;
}

} // namespace qp
