// Writes the Shift-JIS glyph set of the renderer as a C++ array: the image
// the renderer carries as a resource of its own (an FD_GLYPHSET in the
// engine's 32-bit layout, little-endian). Run at build time; a host whose
// code page 932 differs from the one the renderer relies on fails it.
//
//   qova_sjis_glyphset OUTPUT
#include "cp932_set.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Header {cjThis, flAccel, cGlyphsSupported, cRuns}, runs {wcLow, cGlyphs,
// phg}, then the handles.
constexpr size_t kHeader = 16, kRun = 8; // handles are 4 bytes each
constexpr size_t kImageSize = 63928, kRunsEnd = 33992;

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, (uint16_t)v);
    put16(b, (uint16_t)(v >> 16));
}

std::vector<uint8_t> image(const std::vector<cp932::Code>& set) {
    struct Run {
        char16_t low;
        uint16_t count;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < set.size(); ++i)
        if (i == 0 || set[i].unicode != set[i - 1].unicode + 1)
            runs.push_back({set[i].unicode, 1});
        else
            ++runs.back().count;
    std::vector<uint8_t> b;
    put32(b, (uint32_t)(kHeader + kRun * runs.size()));
    put32(b, 0);
    put32(b, (uint32_t)set.size());
    put32(b, (uint32_t)runs.size());
    // The stored run pointers mean nothing; the renderer rebuilds them.
    for (const Run& r : runs) {
        put16(b, r.low);
        put16(b, r.count);
        put32(b, 0);
    }
    for (const cp932::Code& c : set)
        put32(b, c.code);
    return b;
}

bool write(const std::string& path, const std::vector<uint8_t>& b) {
    const std::string temp = path + ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << "// Generated at build time from the host's code page 932; do not edit.\n"
          << "alignas(4) constexpr unsigned char kSjisGlyphSetImage[" << b.size() << "] = {\n";
        for (size_t i = 0; i < b.size(); ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", b[i]);
            f << hex << ((i % 16 == 15 || i + 1 == b.size()) ? "\n" : " ");
        }
        f << "};\n";
        if (!f.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<cp932::Code> set;
    std::string error;
    if (!cp932::glyphSetCharacters(set, error)) {
        std::fprintf(stderr, "Shift-JIS glyph set: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> b = image(set);
    if (b.size() != kImageSize || kHeader + kRun * cp932::runCount(set) != kRunsEnd) {
        std::fprintf(stderr, "Shift-JIS glyph set: an image of %zu bytes, not %zu\n", b.size(),
                     kImageSize);
        return 1;
    }
    if (!write(argv[1], b)) {
        std::fprintf(stderr, "Shift-JIS glyph set: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
