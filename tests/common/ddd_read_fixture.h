// Fixtures for the device-data reader suites: a model with a record of every
// category, compiled by the device-data compiler, and file pairs opened from
// it on disk or straight from memory.
#pragma once

#include "common/cmn_platform.h"
#include "common/ddd.h"
#include "common/ddd_read.h"
#include "dddc.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace fx {

using nlohmann::json;

// A bitmap file: 14-byte file header, 40-byte info header, colour table, rows.
inline std::vector<uint8_t> bmpFile(int width, int height, int bits) {
    // Bytes are appended little-endian: u16 writes the low byte first, and u32 writes its low 16
    // bits before its high 16 bits.
    std::vector<uint8_t> b;
    auto u16 = [&](unsigned v) {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Only depths of 8 bits or fewer get a colour table, with 2^bits entries of 4 bytes each;
    // deeper bitmaps get none.
    uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    // Each row is padded to a multiple of 4 bytes. For width 2 at 8 bits, (16 + 31) / 32 = 1, and
    // times 4 that gives 4 bytes per row.
    uint32_t stride = ((uint32_t)(width * bits + 31) / 32) * 4;
    // Pixel data starts after both headers and the table. At 8 bits that is 54 + 256 * 4 = 1078,
    // and with 3 rows of 4 bytes the total is 1090.
    uint32_t bitsOffset = 14 + 40 + colours * 4;
    uint32_t total = bitsOffset + stride * (uint32_t)height;
    u16(0x4D42);
    u32(total);
    u32(0);
    u32(bitsOffset);
    u32(40);
    u32((uint32_t)width);
    u32((uint32_t)height);
    u16(1);
    u16((unsigned)bits);
    u32(0);
    u32(stride * (uint32_t)height);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // Grey table: entry i holds byte i in each of its three low bytes, with the top byte zero.
    for (uint32_t i = 0; i < colours; i++)
        u32(i * 0x010101u);
    // The pixel bytes follow a fixed pattern, i times 7 truncated to a byte, so a shifted or
    // reordered copy does not compare equal.
    for (uint32_t i = 0; i < stride * (uint32_t)height; i++)
        b.push_back((uint8_t)(i * 7));
    return b;
}

// Two upper-case hex digits per byte, high nibble first, so byte 0xA1 gives "A1". An empty vector
// gives an empty string.
inline std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t c : bytes) {
        s.push_back(d[c >> 4]);
        s.push_back(d[c & 15]);
    }
    return s;
}

// One record of every category, some in the linked file.
inline json model() {
    // Entries marked "in": "linked" are the ones the reader tests expect to carry the linked-file
    // selector. All other entries are expected in the main file.
    json j = json::parse(R"({
 "codePage": 1252,
 "main": {"file": "TEST.DDD", "version": "TEST DATA:1.0.3", "model": "Test model"},
 "linked": {"file": "TESTL.DDD", "version": "TEST DATA:1.0.3", "model": "Test linked"},
 "sizes": [
  {"id": 1, "lower": [2100, 2970], "upper": [2100, 2970]},
  {"id": 2, "lower": [2016, 2886], "upper": [2017, 2887]},
  {"id": 3, "lower": [42, 43], "upper": [44, 45]},
  {"id": 4, "in": "linked", "lower": [900, 1000], "upper": [3000, 4000]},
  {"id": 5, "lower": [1, 2], "upper": [3, 4]}
 ],
 "papers": [
  {"id": 9, "name": "A4\nISO A4 210 x 297", "flag": 3, "size": 1, "imageable": 2, "margins": 3,
   "arg": 2, "arg2": 77},
  {"id": 262, "in": "linked", "name": "User 1", "size": 4, "imageable": 4, "margins": 5}
 ],
 "trays": [
  {"id": 1, "name": "Tray 1", "size": 4, "arg": 4, "ids": [262, 8]},
  {"id": 7, "in": "linked", "name": "Manual", "size": 1, "arg": 2}
 ],
 "bins": [{"id": 2, "name": "Face down", "size": 5, "arg": 3, "ids": [9]}],
 "deviceOptions": [
  {"id": 769, "name": "Duplex unit", "method": 1, "default": 2, "size": 3,
   "items": [{"name": "Not installed", "type": 1, "value": 0},
             {"name": "Installed", "type": 1, "value": 1, "deviceConstraints": [2]}],
   "deviceConstraints": [1, 3], "documentConstraints": [5]}
 ],
 "documentOptions": [
  {"id": 8, "name": "Paper size", "method": 2, "default": 1, "size": 5,
   "items": [{"name": "A4", "ref": [10, 9], "size": 1, "type": 6, "value": 9,
              "deviceConstraints": [1, 2], "documentConstraints": [5]},
             {"name": "User 1", "ref": [10, 262], "type": 6, "value": 262}]},
  {"id": 16, "name": "Title", "method": 6, "in": "linked",
   "items": [{"name": "Untitled", "type": 20, "value": "Doc", "in": "linked"},
             {"name": "Gamma", "type": 30, "value": 1.5},
             {"name": "Offset", "type": 10, "value": -2},
             {"name": "Sharp", "type": 1, "rawValue": "02", "length": 0}]}
 ],
 "deviceConstraints": [
  {"item": {"ddmid": 769, "type": 1, "value": 1, "cmp": 1, "u": 12}, "action": 2,
   "message": "No duplex with this paper",
   "conditions": [{"ddmid": 8, "type": 6, "value": 9, "cmp": 1, "connector": 2},
                  {"ddmid": 13, "type": 6, "value": 7, "cmp": 3, "connector": 3}],
   "solutions": [{"ddmid": 769, "type": 1, "value": 0}, {"ddmid": 8, "type": 6, "value": 262}]},
  {"item": {"ddmid": 8, "type": 6}, "action": 1},
  {"item": {"ddmid": 16, "type": 20, "value": "Doc"}, "action": 4, "message": "third",
   "in": "linked"}
 ],
 "documentConstraints": [
  {"id": 5, "item": {"ddmid": 16, "type": 20, "value": "Doc", "cmp": 2}, "action": 3,
   "message": "Title fixed", "solutions": [{"ddmid": 16, "type": 20, "value": "X"}]}
 ],
 "imageConditions": [
  {"id": 4, "conditions": [{"ddmid": 8, "type": 6, "value": 9, "connector": 3}],
   "image": {"x": 10, "y": 20, "id": 1}}
 ],
 "fonts": [
  {"id": 3, "name": "Courier", "second": "Courier Bold",
   "faces": ["Courier New", "Lucida Console"], "faces2": ["Fixed"],
   "xlName": "Courier       Bd", "v1": 600, "v2": 14, "skip": "0102", "metrics": "A1B2C3D4E5"}
 ],
 "images": [{"id": 1, "kind": 1, "width": 2, "height": 3, "skip": "00FF"}],
 "jcl": [
  {"id": 6, "value": 7, "conditions": [{"ddmid": 769, "type": 1, "value": 1, "connector": 4}],
   "text1": "@PJL SET DUPLEX=ON", "text2": ""}
 ],
 "vrm": [
  {"id": 2, "conditions": [{"ddmid": 8, "type": 6, "value": 9}], "v1": 1, "v2": 200,
   "data": "DEADBEEF"}
 ],
 "binaries": [{"id": 11, "skip": "FFFF00", "data": "00112233445566"}],
 "messages": [
  {"id": 3501, "text": "qovaspl.dll"},
  {"id": 2, "text": ""},
  {"id": 3, "in": "linked", "text": "Caf\u00e9 from the linked file"}
 ]
})");
    // The image carries a real 2 by 3, 8-bit bitmap as hex, so the Image case can compare what it
    // reads against bmpFile's bytes.
    j["images"][0]["bmp"] = hex(bmpFile(2, 3, 8));
    return j;
}

inline dddc::Output compile(const json& j) {
    dddc::Output out;
    std::string error;
    // EXPECT rather than ASSERT: a failed compile is reported with the compiler's error text, and
    // the partly filled output is still returned.
    EXPECT_TRUE(dddc::compile(j.dump(), out, error)) << error;
    return out;
}

// A file image handed to a DddFile as ddd_OpenFile would leave it.
inline void load(DddFile& f, const std::vector<uint8_t>& bytes, WORD selector) {
    // Resetting first drops any image pointer and size left from an earlier load. An empty input
    // therefore leaves only the selector set, with the image null and the size 0.
    f = DddFile{};
    f.selector = selector;
    if (bytes.empty()) return;
    // The bytes are copied into a block from cmn_AllocZero, so the DddFile owns the image rather
    // than the caller's vector, and the image can be passed to ddd_CloseFile.
    f.image = (BYTE*)cmn_AllocZero(bytes.size());
    std::memcpy(f.image, bytes.data(), bytes.size());
    f.size = (DWORD)bytes.size();
}

// A file pair held in memory, closed when it goes.
struct Pair {
    DddFile main{};
    DddFile linked{};
    Pair() = default;
    explicit Pair(const dddc::Output& out) { set(out.main, out.linked); }
    // Copying is deleted because two Pairs would then close the same two images.
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair() { ddd_CloseFile(&main, &linked); }
    void set(const std::vector<uint8_t>& m, const std::vector<uint8_t>& l) {
        // Any images the pair already holds are closed before the new ones are loaded.
        ddd_CloseFile(&main, &linked);
        load(main, m, DDD_FILE_MAIN);
        load(linked, l, DDD_FILE_LINKED);
    }
};

// Offset of the 7-byte offset-table entry of (category, id) in the main file.
inline uint32_t entryOffset(const dddc::Output& out, int category, int id) {
    // offsetTables[0] maps a category to its table's offset in the main file. The table holds a
    // little-endian u16 entry count at +4 and 7-byte entries from +6, each with its u16 id at +1.
    uint32_t table = out.offsetTables[0].at(category);
    const auto& m = out.main;
    unsigned count = m[table + 4] | (m[table + 5] << 8);
    for (unsigned i = 0; i < count; i++) {
        // For example, the third entry (i = 2) starts at table + 6 + 14 = table + 20.
        uint32_t e = table + 6 + i * 7;
        if ((m[e + 1] | (m[e + 2] << 8)) == id) return e;
    }
    // A missing id records a non-fatal failure and returns 0, so the calling test keeps running.
    ADD_FAILURE() << "no entry for " << category << "/" << id;
    return 0;
}

inline std::string text(const WCHAR* w) {
    // Null maps to "(null)", so a null pointer never compares equal to an expected empty string.
    return w ? qt::U8(w) : std::string("(null)");
}

} // namespace fx
