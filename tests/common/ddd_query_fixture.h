// A model for the query and handle-layer suites: settings of every value
// type, defaults that are fine and defaults that are not, papers, trays and
// bins, pictures good and bad, binary items and messages, some of them in the
// linked file.
#pragma once

#include "ddd_read_fixture.h"

namespace qx {

using nlohmann::json;

// Document items are numbered in the order they appear below (1..20), device
// items likewise (1..3): the ids an option's item list holds.
inline json model() {
    // Records marked "in": "linked" are compiled into QUERYL.DDD and the rest into QUERY.DDD, so
    // lookups must search both files. The broken entries are deliberate, and the tests rely on
    // each of them. Option 259 has default 0, option 260 has default 5 but only two items, option
    // 261's item has no value, and option 263 is raw bytes with no name. Image condition 6 names
    // image 77, which does not exist. Message 2 is empty.
    json j = json::parse(R"({
 "codePage": 1252,
 "main": {"file": "QUERY.DDD", "version": "QUERY DATA:1.0.9", "model": "Query Model 9"},
 "linked": {"file": "QUERYL.DDD", "version": "QUERY DATA:1.0.9", "model": "Query linked"},
 "printer": {"logo": 1, "list": [5, 6, 7], "maxCopies": 250, "color": 3, "icmVersion": 4,
             "customPaperPrefix": "PrefixABC", "bannerFont": "Banner"},
 "sizes": [
  {"id": 1, "lower": [2100, 2970], "upper": [2100, 2970]},
  {"id": 2, "lower": [2016, 2886], "upper": [2016, 2886]},
  {"id": 3, "lower": [42, 43], "upper": [44, 45]},
  {"id": 4, "lower": [2159, 2794], "upper": [2159, 2794]},
  {"id": 5, "in": "linked", "lower": [900, 1480], "upper": [3302, 65000]},
  {"id": 6, "lower": [1000, 1480], "upper": [2970, 4200]}
 ],
 "papers": [
  {"id": 9, "name": "A4", "size": 1, "imageable": 2, "margins": 3, "arg": 2},
  {"id": 1, "name": "Letter", "size": 4, "imageable": 4, "margins": 3, "arg": 0},
  {"id": 262, "in": "linked", "name": "User size", "size": 5, "imageable": 5, "margins": 3}
 ],
 "trays": [
  {"id": 1, "name": "Tray 1", "size": 6, "arg": 4},
  {"id": 7, "in": "linked", "name": "Manual", "size": 5, "arg": 2, "ids": [262]}
 ],
 "bins": [{"id": 2, "name": "Face down", "size": 6, "arg": 3}],
 "deviceOptions": [
  {"id": 769, "name": "Duplex unit", "method": 1, "default": 2,
   "items": [{"name": "Not installed", "type": 1, "value": 0},
             {"name": "Installed", "type": 1, "value": 1}]},
  {"id": 770, "name": "Stapler", "method": 1, "default": 1,
   "items": [{"name": "Odd byte", "type": 1, "rawValue": "02"}]}
 ],
 "documentOptions": [
  {"id": 8, "name": "Paper size", "method": 2, "default": 1,
   "items": [{"name": "A4", "ref": [10, 9], "type": 6, "value": 9},
             {"name": "Letter", "ref": [10, 1], "type": 6, "value": 1},
             {"name": "User size", "ref": [10, 262], "type": 6, "value": 262}]},
  {"id": 7, "name": "Orientation", "method": 2, "default": 2,
   "items": [{"name": "Portrait", "type": 5, "value": 1},
             {"name": "Landscape", "type": 5, "value": 2}]},
  {"id": 284, "name": "Cyan balance", "method": 3, "default": 2,
   "items": [{"name": "Less", "type": 10, "value": -2},
             {"name": "Normal", "type": 10, "value": 0},
             {"name": "More", "type": 10, "value": 5}]},
  {"id": 16, "name": "Finish", "method": 2, "default": 2, "in": "linked",
   "items": [{"name": "Draft", "type": 20, "value": "Draft"},
             {"name": "Final", "type": 20, "value": "Final", "in": "linked"}]},
  {"id": 259, "name": "Gamma", "method": 2, "default": 0,
   "items": [{"name": "Soft", "type": 30, "value": 1.5},
             {"name": "Hard", "type": 30, "value": 2.25}]},
  {"id": 260, "name": "Beyond", "method": 2, "default": 5,
   "items": [{"name": "One", "type": 6, "value": 1}, {"name": "Two", "type": 6, "value": 2}]},
  {"id": 261, "name": "Output paper", "method": 2, "default": 1,
   "items": [{"name": "No value", "type": 6}]},
  {"id": 18, "name": "Large", "method": 2, "default": 1,
   "items": [{"name": "Big", "type": 11, "value": 4000000000}]},
  {"id": 12, "name": "Odd type", "method": 2, "default": 1,
   "items": [{"name": "Seven", "type": 7, "rawValue": "0100"}]},
  {"id": 264, "name": "Paper source list", "method": 2, "default": 2,
   "items": [{"name": "Same as paper", "type": 6, "value": 267},
             {"name": "Lost", "ref": [10, 99], "type": 6, "value": 99},
             {"name": "A4", "ref": [10, 9], "type": 6, "value": 9}]},
  {"id": 263, "raw": "0701 0000 02 0100 0000 04000000 0100 6300 02000000 0000 02000000 0000"}
 ],
 "fonts": [{"id": 3, "name": "Courier", "faces": ["Courier New", "Lucida Console"]}],
 "images": [{"id": 1, "kind": 1, "width": 2, "height": 3}, {"id": 2, "kind": 2}],
 "imageConditions": [
  {"id": 4, "image": {"x": 10, "y": 20, "id": 1}},
  {"id": 5, "image": {"x": 1, "y": 2, "id": 2}},
  {"id": 6, "image": {"x": 1, "y": 2, "id": 77}}
 ],
 "binaries": [{"id": 11, "data": "00112233"}, {"id": 12, "in": "linked"}],
 "messages": [
  {"id": 3501, "text": "libqovaspl.so"},
  {"id": 2, "text": ""},
  {"id": 3, "in": "linked", "text": "Caf\u00e9"}
 ]
})");
    // Image 1 is the logo and the picture of image condition 4. It is a whole 2x3 8-bit BMP file,
    // which the logo test compares byte for byte from offset 14 onward.
    j["images"][0]["bmp"] = fx::hex(fx::bmpFile(2, 3, 8));
    // A picture whose rows are cut off: its info header promises more.
    std::vector<uint8_t> cut = fx::bmpFile(4, 4, 24);
    // Even without a palette, a 4x4 24-bit file needs 14 + 40 + 4 * 12 = 102 bytes, with 12 bytes
    // per row. Keeping 80 bytes leaves the headers but cuts off the pixel rows.
    cut.resize(80);
    // Image condition 5 points at image 2, so reading its picture must fail with DDD_ERROR instead
    // of handing out short pixel data.
    j["images"][1]["bmp"] = fx::hex(cut);
    // Each call builds a fresh object, so a caller may edit the result without affecting other
    // callers.
    return j;
}

// Compact JSON text is the form dddc::compile takes.
inline std::string modelText() {
    return model().dump();
}

// Reads a 2-byte value from any address in a handed-out record or value. Using memcpy avoids an
// unaligned load, and the result is in host byte order.
inline WORD word(const void* p) {
    WORD w;
    std::memcpy(&w, p, 2);
    return w;
}
// Reads a 4-byte value the same way as word. In the binary-item test, the bytes 00 11 22 33 give
// 0x33221100 on a little-endian host.
inline DWORD dword(const void* p) {
    DWORD d;
    std::memcpy(&d, p, 4);
    return d;
}

} // namespace qx
