// Models for the constraint-engine suites: a small printer with papers of
// its own, trays and bins with and without user sizes, and the settings the
// built-in rules read; tests add constraints to it and compile it. The
// DEVMODE and printer data start zeroed and the tests set what they need.
#pragma once

#include "ddd_read_fixture.h"

#include "common/cnst_engine.h"
#include "common/ddm_field.h"
#include "win/kernel32.h"
#include "standin/kernel32.h"

#include <memory>
#include <string>
#include <vector>

namespace cf {

using nlohmann::json;

// Document items are numbered in the order they appear (1-based), which is
// what an option's item list holds; the constraint lists name device
// constraints by their position and document constraints by id.
inline json baseModel() {
    return json::parse(R"({
 "codePage": 1252,
 "main": {"file": "CNST.DDD", "version": "CNST DATA:1.0.1", "model": "Constraint Model"},
 "sizes": [
  {"id": 1, "lower": [1000, 1480], "upper": [2970, 4200]},
  {"id": 2, "lower": [1000, 1000], "upper": [2000, 3000]},
  {"id": 3, "lower": [900, 1400], "upper": [2100, 2970]},
  {"id": 4, "lower": [1000, 1000], "upper": [3000, 4000]}
 ],
 "trays": [
  {"id": 1, "name": "Tray 1", "size": 3, "arg": 4},
  {"id": 4, "name": "Bypass", "size": 3, "arg": 3, "ids": [262]},
  {"id": 7, "name": "Auto", "size": 1, "arg": 1, "ids": [5, 262]}
 ],
 "bins": [
  {"id": 1, "name": "Face down", "size": 4, "arg": 1, "ids": [262]},
  {"id": 2, "name": "Face up", "size": 4, "arg": 2}
 ],
 "documentOptions": [
  {"id": 8, "name": "Paper", "size": 1, "items": [
    {"name": "A4", "type": 5, "value": 9},
    {"name": "Letter", "type": 5, "value": 1},
    {"name": "User 1", "type": 5, "value": 262, "size": 2}]},
  {"id": 16, "name": "Duplex", "items": [
    {"name": "Off", "type": 5, "value": 1},
    {"name": "Long", "type": 5, "value": 2},
    {"name": "Short", "type": 5, "value": 3}]},
  {"id": 7, "name": "Orientation", "items": [
    {"name": "Portrait", "type": 5, "value": 1},
    {"name": "Landscape", "type": 5, "value": 2}]},
  {"id": 275, "name": "Colour mode", "items": [
    {"name": "Auto", "type": 6, "value": 0},
    {"name": "Grey", "type": 6, "value": 1},
    {"name": "Colour", "type": 6, "value": 2}]},
  {"id": 333, "name": "QVXLDT", "items": [
    {"name": "Standard", "type": 6, "value": 0},
    {"name": "Legacy", "type": 6, "value": 3}]},
  {"id": 288, "name": "Adjust 2", "items": [
    {"name": "Less", "type": 5, "value": -1},
    {"name": "More", "type": 5, "value": 1}]},
  {"id": 278, "name": "Adjust object", "items": [
    {"name": "Text", "type": 6, "value": 0},
    {"name": "Image", "type": 6, "value": 1}]}
 ]
})");
}

inline json& option(json& model, int id) {
    for (auto& o : model["documentOptions"])
        if (o["id"] == id) return o;
    throw std::runtime_error("no option " + std::to_string(id));
}

// Item `index` (0-based) of option `id`.
inline json& item(json& model, int id, int index) {
    return option(model, id)["items"].at(index);
}

// A condition: setting, comparison code, value (type from the setting) and
// connector.
inline json cond(int ddmid, int cmp, long value, int connector, int type = 5) {
    return {
        {"ddmid", ddmid}, {"cmp", cmp}, {"type", type}, {"value", value}, {"connector", connector}};
}

// Adds a device constraint and returns its position (its id).
inline int addDeviceConstraint(json& model, const json& constraint) {
    model["deviceConstraints"].push_back(constraint);
    return (int)model["deviceConstraints"].size();
}

// A constraint about setting `ddmid` as a whole (an ITEM without value).
inline json constraint(int ddmid, int action, const json& conditions = json::array(),
                       const json& solutions = json::array()) {
    json c = {{"item", {{"ddmid", ddmid}, {"type", 5}}}, {"action", action}};
    if (!conditions.empty()) c["conditions"] = conditions;
    if (!solutions.empty()) c["solutions"] = solutions;
    return c;
}

// A compiled model opened in memory, a zeroed DEVMODE and printer data, and
// checks that nothing a test ran leaked.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { live = Standin_GlobalLiveBlocks(); }
    void TearDown() override {
        files.reset();
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << "global blocks leaked";
    }

    void load(const json& model) {
        files.reset();
        files = std::make_unique<fx::Pair>(fx::compile(model));
        handle = DddHandle{&files->main, &files->linked};
        dm = VrmDevmode{};
        pd = PrinterDataBlock{};
    }

    // Writes a number into a setting, in the field's own type and width.
    void set(DDMID id, long value) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        ASSERT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &cell), DDM_OK) << id;
        cell.dw = (DWORD)value;
        ASSERT_EQ(ddm_SetValue(id, &dm, &pd, type, size, &cell), DDM_OK) << id;
    }
    long get(DDMID id) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        EXPECT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &cell), DDM_OK) << id;
        if (type == CDM_TYPE_SHORT) return cell.s;
        if (type == CDM_TYPE_WORD) return cell.w;
        return cell.l;
    }
    void setUserPaper(int n, WORD width, WORD length) {
        set(DDMID(1032 + n), width);
        set(DDMID(1037 + n), length);
    }

    // The state of an item (value given, in the setting's type) or of the
    // setting as a whole.
    WORD state(WORD mode, DDMID id, const long* value, ConstInfo* info,
               const WORD* changed = nullptr, WORD** related = nullptr) {
        CdmValue cell{};
        WORD type = 0;
        if (value) {
            DWORD size = 0;
            CdmValue scratch{};
            EXPECT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &scratch), DDM_OK) << id;
            cell.dw = (DWORD)*value;
        }
        return const_UpdateConstDataX(mode, &handle, &dm, &pd, changed, id, type,
                                      value ? &cell : nullptr, info, related);
    }

    std::unique_ptr<fx::Pair> files;
    DddHandle handle{};
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    long live = 0;
};

// A state released when it goes.
struct Info {
    ConstInfo ci{};
    Info() = default;
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    ~Info() { cnstUtil_ClearConstInfo(&ci); }
};

inline std::vector<WORD> words(const WORD* w, WORD count) {
    return std::vector<WORD>(w, w + count);
}

template <WORD N> std::vector<WORD> words(const CnstWordArray<N>& a) {
    return words(a.words(), a.count);
}

// A handed-out, 0-terminated list, freed here.
inline std::vector<WORD> takeList(WORD* list) {
    std::vector<WORD> out;
    if (!list) return out;
    for (const WORD* p = list; *p; ++p)
        out.push_back(*p);
    GlobalFree((HGLOBAL)list);
    return out;
}

} // namespace cf
