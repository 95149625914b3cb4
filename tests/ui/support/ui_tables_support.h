// What the suites over the real control tables share: the dialogs of the
// directory as the fixture lists them, every row with its dialog, and short
// texts for messages.
#pragma once

#include "support/ui_frame_support.h"
#include "tables/ui_tables.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tt {

// A list of the source tree (a path from its root), split at commas,
// without its header line.
inline std::vector<std::vector<std::string>> readSourceCsv(const std::string& path) {
    std::ifstream in(qt::sourceDir() + "/" + path);
    EXPECT_TRUE(in) << path;
    std::vector<std::vector<std::string>> lines;
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ','))
            cells.push_back(cell);
        if (!line.empty() && line.back() == ',') cells.push_back("");
        lines.push_back(cells);
    }
    return lines;
}

// A fixture of tests/ui/fixtures.
inline std::vector<std::vector<std::string>> readCsv(const std::string& name) {
    return readSourceCsv("tests/ui/fixtures/" + name);
}

// A dialog of the directory: its number, its table's name and its template.
struct Dialog {
    int number;
    std::string table;
    int templateId;
};

inline std::vector<Dialog> dialogs() {
    std::vector<Dialog> out;
    for (const auto& d : readCsv("control_dialogs.csv"))
        out.push_back({std::stoi(d[0]), d[1], std::stoi(d[2])});
    return out;
}

// Every row of every table, with its dialog.
struct Row {
    int dialog;
    int n;
    const UiIdTbl* row;
    const UiIdTbl* table;
    int count;
};

inline std::vector<Row> allRows() {
    std::vector<Row> out;
    for (int d = 0; d < UI_DIALOG_COUNT; ++d) {
        const UiIdTbl* t = uiGetControlInfo(d);
        int count = uiGetControlInfoNum(d);
        for (int i = 0; i < count; ++i)
            out.push_back({d, i, &t[i], t, count});
    }
    return out;
}

inline std::string where(const Row& r) {
    return "dialog " + std::to_string(r.dialog) + " row " + std::to_string(r.n) + " (control " +
           std::to_string(r.row->controlId) + ")";
}

// Texts of the stand-in are ASCII in these suites.
inline std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

} // namespace tt
