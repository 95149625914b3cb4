// Document-type preset files of a model: its list "documentTypes" becomes
// one 460-byte file per preset, named after the display name of the model's
// document-type option (six characters), the preset's two-digit number and
// ".dtf", which the installation puts into the driver directory. The first
// preset names every setting of the document-type block (a setting it leaves
// out is 0); each other starts from the first and changes those it names.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace dddc {

struct PresetFile {
    std::string name; // e.g. QVXLDT01.dtf
    std::vector<uint8_t> bytes;
};

// The preset files of a model description; none when it has no
// "documentTypes". Throws std::runtime_error naming the offending entry.
std::vector<PresetFile> buildPresets(const nlohmann::json& model);

} // namespace dddc
