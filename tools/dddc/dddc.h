// The device-data compiler: a readable model description (JSON) becomes a
// device-data file pair that the reader accepts. Tests build every fixture
// with it; the default model is compiled by it at build time.
#pragma once

#include "dddc_presets.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dddc {

// Where a record landed: file selector (2 main, 1 linked) and byte offset.
struct Location {
    int selector = 2;
    uint32_t offset = 0;
    uint32_t length = 0; // whole record, its leading u32 included
};

struct Output {
    std::vector<uint8_t> main;
    std::vector<uint8_t> linked; // empty: no linked file
    std::string mainName;
    std::string linkedName;
    // (category, record id) -> where the record lies.
    std::map<std::pair<int, int>, Location> records;
    // category -> offset of its offset table, per file (index 0 main, 1 linked).
    std::map<int, uint32_t> offsetTables[2];
    uint32_t categoryTable[2] = {0, 0};
    // The document-type preset files the model lists, written beside the pair.
    std::vector<PresetFile> presets;
};

// Compiles a description given as JSON text. On failure returns false with a
// message naming the offending entry.
bool compile(const std::string& json, Output& out, std::string& error);
// A font record's metrics block (XFM) from its readable form, the "xfm"
// object of a font entry; "metrics" gives the same block as raw bytes.
bool buildXfm(const std::string& json, std::vector<uint8_t>& out, std::string& error);
bool compileFile(const std::string& path, Output& out, std::string& error);

// Writes the pair into a directory under the names the description gives,
// and the model's preset files beside it.
bool writeFiles(const Output& out, const std::string& dir, std::string& error);

// Deliberate damage for tests of the reader.
void patchBytes(std::vector<uint8_t>& image, uint32_t offset, const std::vector<uint8_t>& bytes);
void patchU16(std::vector<uint8_t>& image, uint32_t offset, uint16_t value);
void patchU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value);

// A readable summary of a compiled model (counts per category, names).
std::string summary(const Output& out, const std::string& json);

} // namespace dddc
