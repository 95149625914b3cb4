// The texts beside the bound controls, held to the control tables and the
// default model: every check box, radio and label of the library says what
// its row's setting does in the model's words, and the texts the pages once
// had (small templates of tests/res/fixtures) are each found. The list the
// layout check places labels by is the tables' label rows.
#include "res_lint.h"
#include "support/ui_tables_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The fixture templates, written by res_gen.
#include "mislabelled.h"

#include <fstream>
#include <map>
#include <set>

namespace {

using namespace tt;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// The model's names of its settings, as the sheets list them (an item's
// name up to its help text's line feed).
std::map<int, reslint::SettingNames> modelNames() {
    std::ifstream in(qt::sourceDir() + "/models/default.json");
    nlohmann::json model = nlohmann::json::parse(in);
    std::map<int, reslint::SettingNames> out;
    for (const char* list : {"documentOptions", "deviceOptions"})
        for (const auto& o : model[list]) {
            reslint::SettingNames& n = out[o["id"].get<int>()];
            n.name = o["name"].get<std::string>();
            if (o.contains("items"))
                for (const auto& i : o["items"]) {
                    std::string name = i["name"].get<std::string>();
                    n.items.push_back(name.substr(0, name.rfind('\n')));
                }
        }
    return out;
}

int templateOf(int dialog) {
    for (const Dialog& d : dialogs())
        if (d.number == dialog) return d.templateId;
    return 0;
}

// Every row that binds a setting: a check box, radio or push button by its
// own text, a label row by its label's (a check box that is its own label
// once), any other by none (its setting is still one a text beside it may
// name).
std::vector<reslint::TextRow> textRows() {
    std::vector<reslint::TextRow> out;
    for (const Row& r : allRows()) {
        const UiIdTbl& row = *r.row;
        reslint::TextRow t;
        t.dialog = templateOf(r.dialog);
        t.control = row.controlId;
        for (int i = 0; i < row.fieldCount; ++i)
            if (row.fields[i].ddmid != UI_NO_DDMID) t.settings.push_back(row.fields[i].ddmid);
        if (t.settings.empty() || row.controlId == -1) continue;
        bool own =
            row.type == UI_CTL_CHECK || row.type == UI_CTL_RADIO || row.type == UI_CTL_BUTTON;
        if (row.type == UI_CTL_RADIO) {
            const auto* group = static_cast<const UiRadioTbl*>(row.aux);
            for (int k = 0; group && k < group->count; ++k)
                if (group->ids[k] == row.controlId) t.item = k;
        }
        bool label = row.labelControl != -1 && row.labelControl != row.controlId;
        if (own || !label) {
            t.text = own ? (int)row.controlId : 0;
            out.push_back(t);
        }
        if (label) {
            t.text = row.labelControl;
            t.item = -1;
            out.push_back(t);
        }
    }
    return out;
}

class Texts : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        Standin_User32Reset();
    }
    void TearDown() override {
        EXPECT_EQ(Standin_User32WindowCount(), 0u);
        Standin_User32Reset();
    }
    qt::PrinterFixture fx;
};

TEST_F(Texts, EveryTextOfTheLibraryNamesItsSetting) {
    const auto rows = textRows();
    const auto model = modelNames();
    ASSERT_GT(rows.size(), 60u);
    ASSERT_GT(model.size(), 90u);
    // Every template, table-driven or not: the labels of the others stand
    // beside a control too.
    for (int id : {33,  101, 408, 501, 502, 503, 504, 505, 506, 507, 508, 509,
                   510, 511, 513, 514, 515, 520, 521, 522, 531, 532, 1802})
        EXPECT_EQ(joined(reslint::checkTexts(ghInstance, id, rows, model,
                                             reslint::knownTextExceptions())),
                  "")
            << "template " << id;
}

// Each excepted text is a control the template must hold, and its reason
// is given.
TEST(TextsList, TheExceptionsAreListedControlsWithTheirReasons) {
    std::vector<std::string> problems;
    const auto listed =
        reslint::readExpectations(qt::sourceDir() + "/res/expected_controls.csv", problems);
    for (const reslint::TextException& x : reslint::knownTextExceptions()) {
        EXPECT_FALSE(x.reason.empty());
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [&](const reslint::Expectation& e) {
                                    return e.dialog == x.dialog && e.id == x.control;
                                }))
            << x.dialog << " " << x.control;
    }
}

// The texts the pages once had, each a mismatch the check names by its
// control; the texts of the same fixtures that were right pass.
TEST_F(Texts, TheTextsOnceWrongAreEachFound) {
    const auto rows = textRows();
    const auto model = modelNames();
    struct Case {
        int dialog;
        const BYTE* bytes;
        std::set<int> wrong; // the controls found
    } cases[] = {
        {505, kDialog505, {1842, 1825, 1084}},
        {504, kDialog504, {1823, 1824, 1826, 1166, 1167, 1168}},
        {502, kDialog502, {1038, 1036, 1037}},
        {101, kDialog101, {1031, 1495}},
        {508, kDialog508, {1201}},
        {408, kDialog408, {1336, 1337, 1338}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found =
            reslint::checkTexts(c.bytes, c.dialog, rows, model, reslint::knownTextExceptions());
        std::set<int> named;
        for (const std::string& f : found) {
            std::string prefix = "template " + std::to_string(c.dialog) + " control ";
            ASSERT_EQ(f.rfind(prefix, 0), 0u) << f;
            named.insert(std::stoi(f.substr(prefix.size())));
        }
        EXPECT_EQ(named, c.wrong) << "template " << c.dialog << ":\n" << joined(found);
    }
}

TEST_F(Texts, AFindingSaysWhatTheTextNamesInstead) {
    const auto found = reslint::checkTexts(kDialog502, 502, textRows(), modelNames(),
                                           reslint::knownTextExceptions());
    EXPECT_EQ(joined(found),
              "template 502 control 1038 \"Download TrueType fonts\": names \"TrueType Fonts\" "
              "better than its own \"TrueType as Bitmap\"\n"
              "template 502 control 1036 \"As outlines\": shares no word with \"Download as "
              "TrueType\"\n"
              "template 502 control 1037 \"As bitmaps\": shares no word with \"Substitute "
              "Printer Fonts\"\n");
}

// The labels the layout check places are the tables' label rows, each with
// the control it names.
TEST(TextsList, TheListedLabelsAreTheTablesLabelRows) {
    std::set<std::tuple<int, int, int>> rows, listed;
    for (const Row& r : allRows())
        if (r.row->labelControl != -1 && r.row->labelControl != r.row->controlId &&
            r.row->controlId != -1)
            rows.insert({templateOf(r.dialog), r.row->labelControl, r.row->controlId});
    std::vector<std::string> problems;
    for (const reslint::Expectation& e :
         reslint::readExpectations(qt::sourceDir() + "/res/expected_controls.csv", problems))
        if (e.labels) listed.insert({e.dialog, e.id, e.labels});
    EXPECT_TRUE(problems.empty()) << joined(problems);
    EXPECT_EQ(listed, rows);
}

TEST(TextsWords, NamingWordsLeaveSmallWordsMnemonicsAndPluralsOut) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"Reduce to Fit the &Margin:", {"reduce", "fit", "margin"}},
        {"Sheets per Sub-Booklet", {"sheet", "sub", "booklet"}},
        {"&X:", {"x"}},
        {"Rotate 180 Degrees", {"rotate", "180", "degree"}},
        {"Gloss", {"gloss"}}, // a double s is no plural
        {"Pages, pages", {"page"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reslint::namingWords(c.text), c.words) << c.text;
}

} // namespace
