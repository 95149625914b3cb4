// A user who ticks a box gets what the box says: every check box of both
// sheets ticked through qovaprops on the default model, the sheet ended by
// OK, and among the settings it reports changed one whose name or title
// shares a word with the box's text as the page shows it.
#include "qovaprops_run.h"
#include "res_lint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

// The text `list` printed for control `id`: its quoted text.
std::string listedText(const PropsRun& r, int id) {
    std::string line = r.line("control " + std::to_string(id) + " ");
    size_t open = line.find(" text \"");
    if (open == std::string::npos) return "";
    open += 7;
    size_t close = line.find('"', open);
    return line.substr(open, close - open);
}

bool sharesWord(const std::string& a, const std::string& b) {
    std::vector<std::string> wa = reslint::namingWords(a), wb = reslint::namingWords(b);
    return std::any_of(wa.begin(), wa.end(),
                       [&](const std::string& w) { return std::count(wb.begin(), wb.end(), w); });
}

struct Box {
    int id;
    std::vector<std::string> reach; // the actions that show it
    int closes;                     // the dialogs to close by OK after the click
};

// Every check box of the document sheet's pages and of the dialogs and
// nested sheet they open, with the way a user reaches it.
const std::vector<Box>& boxes() {
    static const std::vector<Box> list = {
        {1184, {}, 0},
        {1031, {}, 0},
        {1495, {}, 0},
        {1842, {"page", "Graphics"}, 0},
        {1825, {"page", "Graphics"}, 0},
        {16125, {"page", "Watermark"}, 0},
        {16144, {"page", "Watermark"}, 0},
        {16117, {"page", "Watermark"}, 0},
        {16158, {"page", "Watermark"}, 0},
        {1038, {"page", "Fonts"}, 0},
        {1823, {"page", "Graphics", "click", "1089", "page", "Details"}, 1},
        {1824, {"page", "Graphics", "click", "1089", "page", "Details"}, 1},
        {1826, {"page", "Graphics", "click", "1089", "page", "Details"}, 1},
        {1201, {"click", "1002"}, 1},
        // Interleaving asks for the bypass tray's feed first.
        {1211, {"click", "1001"}, 2},
        {1333, {"click", "1004"}, 1},
        {5010, {"click", "1004", "click", "5004"}, 1},
        {5014, {"click", "1004", "click", "5005"}, 1},
        {5018, {"click", "1004", "click", "5005"}, 1},
        {5019, {"click", "1004", "click", "5005"}, 1},
    };
    return list;
}

// The check boxes no click can test here, and why.
const std::map<int, std::string>& untested() {
    static const std::map<int, std::string> list = {
        {1801, "dimmed on a printer without document-type presets, as the default model is"},
        {1271, "on the document-monitor page, which the sheets show only with the monitor"},
        {1014, "names a user paper size; the dialog stores the forms, no setting"},
    };
    return list;
}

TEST(CheckBoxes, EachSetsTheSettingItNames) {
    QovapropsRun q;
    for (const Box& b : boxes()) {
        SCOPED_TRACE("check box " + std::to_string(b.id));
        std::vector<std::string> args = b.reach;
        for (const char* a : {"list", "click"})
            args.push_back(a);
        args.push_back(std::to_string(b.id));
        for (int i = 0; i <= b.closes; ++i)
            args.push_back("ok");
        PropsRun r = q.run(args, true);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string text = listedText(r, b.id);
        ASSERT_FALSE(text.empty()) << r.out;
        std::vector<std::string> changed = r.lines("changed ");
        bool named = std::any_of(changed.begin(), changed.end(), [&](const std::string& c) {
            std::string what = c.substr(8, c.find(':') - 8); // NAME[/TITLE]
            return sharesWord(text, what);
        });
        EXPECT_TRUE(named) << "\"" << text << "\" changed:\n" << r.out;
    }
}

// The boxes above and the untested ones are every check box of the
// templates of both sheets.
TEST(CheckBoxes, EveryCheckBoxOfTheSheetsIsTested) {
    std::vector<std::string> problems;
    std::set<int> listed, covered;
    for (const reslint::Expectation& e :
         reslint::readExpectations(qt::sourceDir() + "/res/expected_controls.csv", problems))
        if (e.kind == "check") listed.insert(e.id);
    EXPECT_TRUE(problems.empty());
    for (const Box& b : boxes())
        covered.insert(b.id);
    for (const auto& [id, why] : untested()) {
        EXPECT_FALSE(why.empty());
        covered.insert(id);
    }
    EXPECT_EQ(covered, listed);
}

} // namespace
