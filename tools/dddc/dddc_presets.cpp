/*
 * Turns a model's "documentTypes" list into preset file images. buildPresets takes the file-name
 * prefix from the display name of option 333, then builds each preset with fileImage. fileImage
 * copies a base block, applies the named settings through applySettings, fills a DocTypeFileA
 * record, stamps a CRC at bytes 6 and 7 and XOR-chains the bytes from 6 on. The block of the first
 * preset is the base for every later one, so the order of the list matters. Each error is thrown
 * as Fail, a std::runtime_error whose message carries the JSON path of the offending entry.
 */
#include "dddc_presets.h"

#include "common/dtf_presets.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dddc {
namespace {

using json = nlohmann::json;

// Deriving from std::runtime_error lets callers of buildPresets catch the type its header
// documents.
struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int kOptionDocType = 333;
constexpr size_t kMostPresets = 99; // two digits in the file name

// The words of the block a preset may set, by their DEVMODE offsets.
struct Word {
    const char* name;
    size_t at;
};
// Offsets are DEVMODE offsets. putWord subtracts DTF_BLOCK_OFFSET to place them in the block.
constexpr Word kWords[] = {
    {"printQuality", 1098},
    {"resolution", 1100},
    {"gloss", 1102},
    {"colorCorrect", 1104},
    {"ropProtect", 1106},
    {"lossy", 1108},
    {"photoEnhance", 1110},
    {"icmMode", 1112},
    {"yellow", 1116},
    {"magenta", 1118},
    {"cyan", 1120},
    {"black", 1122},
    {"imagingMode", 1124},
    {"qci", 1126},
    {"smoothing", 1128},
    {"tonerSave", 1130},
    {"unscaledImageDpi", 1368},
    {"scaledImageDpi", 1370},
    {"filter", 1374},
    {"setting1114", 1114},
    {"userFlag", 1324},
    {"flags", 1372},
};
// Runs of words, given as lists.
struct Words {
    const char* name;
    size_t at, count;
};
constexpr Words kWordLists[] = {{"tonerSaveLevels", 1132, 4}, {"resolutionSettings", 1364, 2}};
// Sixteen special colours of eight bytes each, starting at 1196. applySettings writes only byte 7
// of each entry, the object mask.
constexpr size_t kSpecialColors = 1196, kSpecialColorCount = 16, kSpecialColorBytes = 8;
// The fields of an object record, by their offsets in it.
constexpr Word kObjectWords[] = {{"screen", 0}, {"ucr", 2},   {"ptrc", 4},    {"atrc", 6},
                                 {"dlut", 8},   {"gtrc", 10}, {"grayCms", 16}};
// The start of each object record, as a DEVMODE offset. kObjectWords offsets are added to it, and
// "dmax" is a four-byte field at +12.
constexpr Word kObjects[] = {{"text", 1140}, {"graphic", 1158}, {"image", 1176}};

// Rejects floats, strings and booleans, and any value outside lo..hi inclusive. For a word field,
// 70000 gives "<path>: 70000 is outside 0..65535".
long number(const json& v, long lo, long hi, const std::string& where) {
    if (!v.is_number_integer()) throw Fail(where + ": must be a whole number");
    long n = v.get<long>();
    if (n < lo || n > hi)
        throw Fail(where + ": " + std::to_string(n) + " is outside " + std::to_string(lo) + ".." +
                   std::to_string(hi));
    return n;
}

// v has already passed number(0, 0xFFFF), so the cast to WORD drops nothing. For example, gloss at
// 1102 lands at block index 1102 - DTF_BLOCK_OFFSET.
void putWord(BYTE* block, size_t devmodeAt, long v) {
    const WORD w = (WORD)v;
    std::memcpy(block + devmodeAt - DTF_BLOCK_OFFSET, &w, 2);
}

// Plain ASCII only: the file holds ANSI text of the system code page.
void putText(char* field, size_t room, const json& e, const char* key, bool required,
             const std::string& where) {
    if (!e.contains(key)) {
        if (required) throw Fail(where + ": needs \"" + key + "\"");
        return;
    }
    if (!e[key].is_string()) throw Fail(where + "." + key + ": must be a text");
    const std::string s = e[key].get<std::string>();
    // At least one byte must stay free so the zeroed record keeps a terminator. With room 32, at
    // most 31 characters fit.
    if (s.size() >= room)
        throw Fail(where + "." + key + ": longer than " + std::to_string(room - 1) + " characters");
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) throw Fail(where + "." + key + ": plain ASCII text only");
    std::memcpy(field, s.data(), s.size());
}

void applySettings(BYTE* block, const json& settings, const std::string& where) {
    if (!settings.is_object()) throw Fail(where + ": must be an object");
    // A key may match several tables; done records whether any matched, and a key that matches
    // none throws at the end.
    for (const auto& [key, v] : settings.items()) {
        const std::string at = where + "." + key;
        bool done = false;
        for (const Word& w : kWords)
            if (key == w.name) {
                putWord(block, w.at, number(v, 0, 0xFFFF, at));
                done = true;
            }
        for (const Words& w : kWordLists) {
            if (key != w.name) continue;
            // The list length must equal the count exactly, so tonerSaveLevels needs exactly four
            // numbers.
            if (!v.is_array() || v.size() != w.count)
                throw Fail(at + ": a list of " + std::to_string(w.count) + " numbers");
            for (size_t i = 0; i < w.count; ++i)
                putWord(block, w.at + 2 * i, number(v[i], 0, 0xFFFF, at));
            done = true;
        }
        // The object mask of every special colour (1 text, 2 graphics, 4 image).
        if (key == "specialColorMasks") {
            const long mask = number(v, 0, 7, at);
            // One mask goes to all sixteen colours. For example, 5 marks each colour for text and
            // image.
            for (size_t i = 0; i < kSpecialColorCount; ++i)
                block[kSpecialColors - DTF_BLOCK_OFFSET + i * kSpecialColorBytes + 7] = (BYTE)mask;
            done = true;
        }
        for (const Word& o : kObjects) {
            if (key != o.name) continue;
            if (!v.is_object()) throw Fail(at + ": must be an object");
            for (const auto& [field, fv] : v.items()) {
                const std::string fat = at + "." + field;
                bool known = false;
                for (const Word& w : kObjectWords)
                    if (field == w.name) {
                        putWord(block, o.at + w.at, number(fv, 0, 0xFFFF, fat));
                        known = true;
                    }
                if (field == "dmax") {
                    const DWORD d = (DWORD)number(fv, 0, 0xFFFFFFFFL, fat);
                    std::memcpy(block + o.at + 12 - DTF_BLOCK_OFFSET, &d, 4);
                    known = true;
                }
                // A field that is neither an object word nor "dmax" is an error rather than being
                // ignored.
                if (!known) throw Fail(fat + ": no such setting of an object record");
            }
            done = true;
        }
        if (!done) throw Fail(at + ": no such document-type setting");
    }
}

// CRC-16 of the plain bytes 8..459: polynomial 0x1021, initial 0xFFFF, most
// significant bit first, complemented.
WORD presetCrc(const uint8_t* p, size_t n) {
    // Each byte enters the high half of the register, then eight shift steps apply the polynomial
    // whenever the top bit was set.
    WORD c = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= (WORD)(p[i] << 8);
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? (WORD)((c << 1) ^ 0x1021) : (WORD)(c << 1);
    }
    return (WORD)~c;
}

// The stored file: the plain record with its CRC, bytes 6..459 chained. The
// settings apply over `base` (all zero for the first preset, which names
// them all; the first preset's block for the others).
std::vector<uint8_t> fileImage(const json& e, const BYTE* base, BYTE* block,
                               const std::string& where) {
    if (!e.is_object()) throw Fail(where + ": must be an object");
    // Starting from base lets a later preset inherit every word of the first. The caller also
    // reads the filled block back through this pointer.
    std::memcpy(block, base, DTF_BLOCK_SIZE);
    if (e.contains("settings")) applySettings(block, e["settings"], where + ".settings");

    DocTypeFileA f{};
    std::memcpy(f.signature, DTF_SIGNATURE, 4);
    f.length = DTF_FILE_SIZE;
    putText(f.name, sizeof f.name, e, "name", true, where);
    putText(f.comment, sizeof f.comment, e, "comment", false, where);
    // Each of the three small enumerations defaults to 1 when absent.
    f.picture =
        (DWORD)(e.contains("picture") ? number(e["picture"], 1, 16, where + ".picture") : 1);
    f.showAll = (WORD)(e.contains("showAll") ? number(e["showAll"], 1, 2, where + ".showAll") : 1);
    f.graphicsKind =
        (WORD)(e.contains("graphicsKind") ? number(e["graphicsKind"], 1, 3, where + ".graphicsKind")
                                          : 1);
    // The block is split over three record fields: its first word, the settings from byte 2, and
    // the values from byte 232.
    std::memcpy(&f.presetWord, block, 2);
    std::memcpy(f.settings, block + 2, sizeof f.settings);
    std::memcpy(f.values, block + 232, sizeof f.values);

    std::vector<uint8_t> image(DTF_FILE_SIZE);
    std::memcpy(image.data(), &f, DTF_FILE_SIZE);
    // The CRC is taken only after every field is set and over bytes 8 onward, so it excludes its
    // own slot. Storing it at 6 before chaining puts it inside the chain.
    const WORD crc = presetCrc(&image[8], DTF_FILE_SIZE - 8);
    std::memcpy(&image[6], &crc, 2);
    // Each output byte is the plain byte XOR the previous output byte, with the seed for byte 6.
    // Bytes before 6 stay plain.
    BYTE chain = DTF_CHAIN_SEED;
    for (size_t i = 6; i < DTF_FILE_SIZE; ++i)
        chain = image[i] = (uint8_t)(image[i] ^ chain);
    return image;
}

// The display name of the document-type option, which names the files.
std::string prefixOf(const json& model) {
    // The first option with id 333 wins. An option without "id" counts as 0, and a missing name
    // fails the check below.
    if (model.contains("documentOptions"))
        for (const json& o : model["documentOptions"])
            if (o.value("id", 0) == kOptionDocType) {
                const std::string name = o.value("name", std::string());
                bool plain = name.size() == (size_t)DTF_PREFIX_CHARS;
                for (unsigned char c : name)
                    plain = plain && std::isalnum(c);
                if (!plain)
                    throw Fail("documentTypes: option 333 must be named by six letters or digits");
                return name;
            }
    throw Fail("documentTypes: the model has no option 333 to name the files");
}

} // namespace

std::vector<PresetFile> buildPresets(const json& model) {
    std::vector<PresetFile> out;
    // Without "documentTypes", option 333 is not required and no files are produced.
    if (!model.contains("documentTypes")) return out;
    const std::string prefix = prefixOf(model);
    const json& presets = model["documentTypes"];
    if (!presets.is_array() || presets.empty() || presets.size() > kMostPresets)
        throw Fail("documentTypes: a list of 1 to 99 presets");
    // first starts all zero, so a setting the first preset leaves out is 0.
    BYTE first[DTF_BLOCK_SIZE] = {}, block[DTF_BLOCK_SIZE];
    for (size_t i = 0; i < presets.size(); ++i) {
        char name[32];
        // For example, prefix ABCDEF and index 0 give ABCDEF01.dtf.
        std::snprintf(name, sizeof name, "%s%02zu.dtf", prefix.c_str(), i + 1);
        out.push_back({name, fileImage(presets[i], first, block,
                                       "documentTypes[" + std::to_string(i) + "]")});
        // The base is captured only after the first preset is built, so later presets start from
        // it.
        if (i == 0) std::memcpy(first, block, DTF_BLOCK_SIZE);
    }
    return out;
}

} // namespace dddc
