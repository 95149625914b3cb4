// JPEG files with an Exif block, as cameras write them: an APP1 marker right
// after the start of the file holding the picture's orientation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qt {

// The APP1 data ("Exif\0\0", a TIFF header, one directory) with the
// orientation tag as given, in either byte order.
inline std::vector<uint8_t> exifBlock(uint16_t orientation, bool bigEndian = false,
                                      uint16_t type = 3, uint32_t count = 1) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](uint32_t v) {
        const uint8_t hi = (uint8_t)(v >> 8), lo = (uint8_t)v;
        b.insert(b.end(), {bigEndian ? hi : lo, bigEndian ? lo : hi});
    };
    auto u32 = [&](uint32_t v) {
        u16(bigEndian ? v >> 16 : v & 0xFFFF);
        u16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    b.insert(b.end(), {(uint8_t)(bigEndian ? 'M' : 'I'), (uint8_t)(bigEndian ? 'M' : 'I')});
    u16(42);
    u32(8);
    u16(2); // entries: a resolution unit, then the orientation
    u16(0x0128), u16(3), u32(1), u16(2), u16(0);
    u16(0x0112), u16(type), u32(count), u16(orientation), u16(0);
    u32(0); // no next directory
    return b;
}

// `jpeg` with `app1` as an APP1 marker after its start of image.
inline std::vector<uint8_t> withApp1(const std::vector<uint8_t>& jpeg,
                                     const std::vector<uint8_t>& app1) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    const size_t length = app1.size() + 2;
    out.insert(out.end(), {0xFF, 0xE1, (uint8_t)(length >> 8), (uint8_t)length});
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace qt
