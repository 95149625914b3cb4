// Fuzz target of the device-data reader: a model pair from any bytes opened
// through ddd_OpenFile, then every record of one category read short, or
// read whole with the items of the options by index. The input is the
// reading (u8: the category counted from the first in the low seven bits,
// whole in the top one), the main file's length (u32), the main file, then
// the linked file; the record ids tried are those of the default model, so
// mutations of its compiled files hit records. One reading an input keeps
// an input to a few milliseconds under the sanitizers; the seeds name every
// reading.
#include "testkit/fuzz_driver.h"

#include "common/ddd.h"
#include "common/ddd_read.h"
#include "dddc.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& dir() {
    return fuzz::scratchDir();
}

std::string modelText() {
    std::ifstream in(std::string(QOVA_SOURCE_DIR_DEFAULT) + "/models/default.json");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool compile(const std::string& json, dddc::Output& out) {
    std::string error;
    if (dddc::compile(json, out, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// The default model, and the same with every other record in a linked file.
std::vector<dddc::Output> models() {
    std::vector<dddc::Output> v(1);
    if (!compile(modelText(), v[0])) std::abort();
    nlohmann::json j = nlohmann::json::parse(modelText());
    j["linked"] = {{"file", "QOVAXLL.DDD"}, {"version", j["main"]["version"]}, {"model", "Linked"}};
    for (auto& [key, list] : j.items()) {
        if (!list.is_array()) continue;
        for (size_t i = 1; i < list.size(); i += 2)
            if (list[i].is_object()) list[i]["in"] = "linked";
    }
    dddc::Output pair;
    if (compile(j.dump(), pair)) v.push_back(pair);
    return v;
}

// category -> the record ids of the models.
const std::map<int, std::set<int>>& ids() {
    static const std::map<int, std::set<int>> all = [] {
        std::map<int, std::set<int>> m;
        for (const dddc::Output& o : models())
            for (const auto& [key, where] : o.records)
                m[key.first].insert(key.second);
        return m;
    }();
    return all;
}

void write(const fs::path& p, const uint8_t* data, size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write((const char*)data, (std::streamsize)n);
}

} // namespace

constexpr WORD kCategories = DDD_CAT_MESSAGE - DDD_CAT_DEVOPTION + 1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const WORD category = (WORD)(DDD_CAT_DEVOPTION + (data[0] & 0x7F) % kCategories);
    const WORD full = data[0] >> 7;
    ++data;
    --size;
    uint32_t mainLen;
    std::memcpy(&mainLen, data, 4);
    data += 4;
    size -= 4;
    if (mainLen > size) mainLen = (uint32_t)size;
    // Both files under the names the models give; a mutated linked name
    // finds no file or another one of these.
    write(dir() / "QOVAXL.DDD", data, mainLen);
    write(dir() / "QOVAXLL.DDD", data + mainLen, size - mainLen);
    const std::u16string path = (dir() / "QOVAXL.DDD").u16string();
    DddFile main{}, linked{};
    if (ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked) != DDD_OK) return 0;
    DddFileInfo* info = nullptr;
    if (ddd_GetFileInfo(&main, &info) == DDD_OK) ddd_Free((void**)&info, DDD_CAT_ANY);
    if (auto it = ids().find(category); it != ids().end()) {
        for (int id : it->second) {
            void* rec = nullptr;
            if (DFILE_GetDataByIDX(full, &main, &linked, category, (WORD)id, 0, &rec) == DDD_OK)
                ddd_Free(&rec, DDD_CAT_ANY);
            if (rec) std::abort(); // a failed read hands nothing out
            if (!full || (category != DDD_CAT_DEVOPTION && category != DDD_CAT_DOCOPTION)) continue;
            for (WORD item = 1; item <= 3; ++item) {
                void* rec = nullptr;
                if (DFILE_GetDataByIDX(1, &main, &linked, category, (WORD)id, item, &rec) == DDD_OK)
                    ddd_Free(&rec, DDD_CAT_ANY);
                if (rec) std::abort();
            }
        }
    }
    ddd_CloseFile(&main, &linked);
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

std::vector<fuzz::Bytes> seeds() {
    std::vector<fuzz::Bytes> out;
    for (const dddc::Output& o : models())
        for (unsigned reading = 0; reading < 2u * kCategories; ++reading) {
            fuzz::Bytes b(5);
            b[0] = (uint8_t)(reading % kCategories | (reading / kCategories) << 7);
            uint32_t n = (uint32_t)o.main.size();
            std::memcpy(b.data() + 1, &n, 4);
            b.insert(b.end(), o.main.begin(), o.main.end());
            b.insert(b.end(), o.linked.begin(), o.linked.end());
            out.push_back(b);
        }
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
