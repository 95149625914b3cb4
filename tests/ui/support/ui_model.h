// Printer models for the user-interface suites: the default model, or a
// variant of it changed in place.
#pragma once

#include "test_support.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace qt {

inline nlohmann::json defaultModel() {
    std::ifstream in(sourceDir() + "/models/default.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

inline nlohmann::json& optionOf(nlohmann::json& model, int id) {
    for (auto& o : model["documentOptions"])
        if (o["id"] == id) return o;
    throw std::runtime_error("model has no option " + std::to_string(id));
}

// The default model with the setting `ddmid` dimmed as a whole while no
// duplex unit is installed, `message` its constraint's text.
inline std::string modelWithFieldDimmedWithoutDuplexUnit(int ddmid, const std::string& message) {
    nlohmann::json m = defaultModel();
    m["deviceConstraints"].push_back(
        {{"item", {{"ddmid", ddmid}, {"cmp", 0}, {"type", 5}}},
         {"action", 1},
         {"message", message},
         {"conditions",
          {{{"ddmid", 775}, {"cmp", 0}, {"type", 1}, {"value", 0}, {"connector", 3}}}},
         {"solutions", nlohmann::json::array()}});
    optionOf(m, ddmid)["deviceConstraints"] = {(int)m["deviceConstraints"].size()};
    return m.dump();
}

// The default model with a paper of the driver's own (number 300, 100 x 148
// mm, listed in the paper option) and a paper source numbered 258, which
// stands for no tray of its own.
inline std::string modelWithDriverPaper() {
    nlohmann::json m = defaultModel();
    m["sizes"].push_back({{"id", 19}, {"lower", {1000, 1480}}, {"upper", {1000, 1480}}});
    m["papers"].push_back({{"id", 300},
                           {"name", "Wide Card"},
                           {"size", 19},
                           {"imageable", 19},
                           {"margins", 1},
                           {"arg", 81}});
    optionOf(m, 8)["items"].push_back(
        {{"name", "Wide Card"}, {"type", 5}, {"value", 300}, {"ref", {10, 300}}});
    optionOf(m, 264)["items"].push_back({{"name", "Same as Paper"}, {"type", 6}, {"value", 258}});
    return m.dump();
}

// The setting the document-monitor page shows, on by default, added to a
// model.
inline void addMonitorPage(nlohmann::json& m) {
    m["documentOptions"].push_back({{"id", 1025},
                                    {"name", "Document Monitor"},
                                    {"method", 1},
                                    {"default", 2},
                                    {"items",
                                     {{{"name", "Off"}, {"type", 1}, {"value", 0}},
                                      {{"name", "On"}, {"type", 1}, {"value", 1}}}}});
}

// The default model with the setting the document-monitor page shows.
inline std::string modelWithMonitorPage() {
    nlohmann::json m = defaultModel();
    addMonitorPage(m);
    return m.dump();
}

namespace bad_papers {

enum Bad { None, WideMargins, LongName, CutShort };

// The default model with three driver papers of 100 x 148 mm; the middle one
// is bad in the way asked for.
inline std::string modelWithBadMiddlePaper(Bad bad) {
    nlohmann::json m = defaultModel();
    m["sizes"].push_back({{"id", 19}, {"lower", {1000, 1480}}, {"upper", {1000, 1480}}});
    // Margins of 60 mm at each side and 10 mm at the top and bottom.
    m["sizes"].push_back({{"id", 20}, {"lower", {600, 100}}, {"upper", {600, 100}}});
    auto paper = [&](int id, const std::string& name, int margins) {
        m["papers"].push_back({{"id", id},
                               {"name", name},
                               {"size", 19},
                               {"imageable", 19},
                               {"margins", margins},
                               {"arg", 81}});
    };
    paper(300, "First Card", 1);
    if (bad == WideMargins) paper(301, "Middle Card", 20);
    if (bad == LongName) paper(301, std::string(70, 'M'), 1);
    if (bad == CutShort) m["papers"].push_back({{"id", 301}, {"raw", "2D01"}});
    if (bad == None) paper(301, "Middle Card", 1);
    paper(302, "Last Card", 1);
    return m.dump();
}

} // namespace bad_papers

} // namespace qt
