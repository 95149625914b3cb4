// Writes document-type preset files as a preset tool would: the plain
// 460-byte record, its CRC and the byte chain, with knobs to break each part.
#pragma once

#include "common/dtf_presets.h"
#include "test_support.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dtfw {

struct Preset {
    std::string name = "Photo";
    std::string comment = "Photographs on glossy paper";
    uint32_t picture = 7;
    uint16_t showAll = 1;
    uint16_t graphicsKind = 2;
    uint16_t presetWord = 0x1234;
    std::vector<uint8_t> settings; // 228 bytes for DEVMODE 1098..1325 (pattern when empty)
    std::vector<uint8_t> values;   // 52 bytes for DEVMODE 1328..1379 (pattern when empty)
    std::string signature = "JVDT";
    uint16_t lengthWord = 460;
    bool breakCrc = false;
};

// CRC-16 bit by bit, independent of the library's table.
inline uint16_t crcBits(const uint8_t* p, size_t n) {
    uint16_t c = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= (uint16_t)(p[i] << 8);
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? (uint16_t)((c << 1) ^ 0x1021) : (uint16_t)(c << 1);
    }
    return (uint16_t)~c;
}

inline std::vector<uint8_t> plainImage(const Preset& p) {
    std::vector<uint8_t> b(460, 0);
    std::memcpy(b.data(), p.signature.data(), p.signature.size() < 4 ? p.signature.size() : 4);
    std::memcpy(&b[4], &p.lengthWord, 2);
    std::memcpy(&b[8], p.name.data(), p.name.size() < 33 ? p.name.size() : 33);
    std::memcpy(&b[41], p.comment.data(), p.comment.size() < 129 ? p.comment.size() : 129);
    std::memcpy(&b[170], &p.picture, 4);
    std::memcpy(&b[174], &p.showAll, 2);
    std::memcpy(&b[176], &p.graphicsKind, 2);
    std::memcpy(&b[178], &p.presetWord, 2);
    for (size_t i = 0; i < 228; ++i)
        b[180 + i] = p.settings.empty() ? (uint8_t)(i * 7 + 1) : p.settings[i];
    for (size_t i = 0; i < 52; ++i)
        b[408 + i] = p.values.empty() ? (uint8_t)(0xA0 + i) : p.values[i];
    uint16_t crc = crcBits(&b[8], 452);
    if (p.breakCrc) crc ^= 1;
    std::memcpy(&b[6], &crc, 2);
    return b;
}

// The stored form: bytes 6..459 chained from the seed.
inline std::vector<uint8_t> scramble(std::vector<uint8_t> b) {
    uint8_t prev = DTF_CHAIN_SEED;
    for (size_t i = 6; i < b.size() && i < 460; ++i) {
        b[i] = (uint8_t)(b[i] ^ prev);
        prev = b[i];
    }
    return b;
}

inline std::vector<uint8_t> fileImage(const Preset& p) {
    return scramble(plainImage(p));
}

inline void write(const std::string& path, const Preset& p) {
    qt::writeFile(path, fileImage(p));
}

} // namespace dtfw
