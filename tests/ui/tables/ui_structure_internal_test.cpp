// The control tables against the templates and the resource library they
// are compiled with. The resource lint (res/lint) checks the templates
// against res/expected_controls.csv; here the list is held to the tables:
// every control a row, a label, a dimming list, a help table or a handler of
// the framework names is in it for its template with a kind that fits the
// row, and every line a table is named on is the table's. Every resource the
// tables, the page lists and the pictures ask for is in the library.
#include "res_lint.h"
#include "pictures/ui_bmp.h"
#include "controls/ui_buttons_nest.h"
#include "support/ui_tables_support.h"

#include "ui/uires.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

// The transparency dialog's template with its second radio button left out.
#include "dialog_509_missing.h"

#include <map>
#include <set>

namespace {

using namespace tt;

std::vector<reslint::Expectation> expectedControls() {
    std::vector<std::string> problems;
    auto out = reslint::readExpectations(qt::sourceDir() + "/res/expected_controls.csv", problems);
    EXPECT_TRUE(problems.empty());
    return out;
}

// The kinds of the list a row of `row`'s type may be listed with. A list or
// combo box whose description draws pictures must be drawn by its owner,
// which the kinds "combo", "list" and "tlist" require.
std::set<std::string> kindsFor(const UiIdTbl& row) {
    bool list = row.type == UI_CTL_COMBO || row.type == UI_CTL_LIST;
    bool pictures = list && row.aux && ((const UiLbCbTbl*)row.aux)->picFlags != 0;
    switch (row.type) {
    case UI_CTL_COMBO:
        return pictures ? std::set<std::string>{"combo"} : std::set<std::string>{"combo", "ecombo"};
    case UI_CTL_LIST:
        return pictures ? std::set<std::string>{"list", "tlist"}
                        : std::set<std::string>{"list", "tlist", "plist"};
    case UI_CTL_EDIT:
        return {"edit", "roedit"};
    case UI_CTL_RADIO:
        return {"radio"};
    case UI_CTL_CHECK:
        return {"check"};
    case UI_CTL_BUTTON:
        return {"push", "odpush"};
    case UI_CTL_SCROLL:
        return {"scroll"};
    case UI_CTL_SPIN:
        return {"spin"};
    case UI_CTL_STATIC_TEXT:
        return {"static", "label"};
    case UI_CTL_HELP_TEXT:
        return {"help"};
    case UI_CTL_STATIC_PICTURE:
        return {"pic", "icon"};
    default: // a picture the row's own handler draws, an icon among them
        return {"own", "pic", "icon"};
    }
}

std::string kindsText(const std::set<std::string>& kinds) {
    std::string out;
    for (const std::string& k : kinds)
        out += (out.empty() ? "" : "/") + k;
    return out;
}

// What each template's list lines say: id to kind and the table named.
struct Listed {
    std::string kind, table;
};
std::map<int, std::map<int, Listed>> listedByTemplate() {
    std::map<int, std::map<int, Listed>> out;
    for (const auto& line : readSourceCsv("res/expected_controls.csv")) {
        if (line.size() < 4) continue;
        out[std::stoi(line[0])][std::stoi(line[1])] = {line[2], line[3]};
    }
    return out;
}

// Ids the framework's handlers ask for by number rather than through a row,
// by template: the controls the bypass-tray dialog dims at its start, the
// preset controls the paper and graphics pages dim without presets, and the
// OK (1092) and Cancel (1091) every child of the framework closes by.
std::map<int, std::set<int>> directIds() {
    std::map<int, std::set<int>> out = {
        {1802, {1844, 1803, 1804, 1091, 1090}},
        {101, {1075, 1079}},
        {505, {1079, 1075, 1801, 1224, 1084, 1090}},
    };
    for (const ButtonInfo* b : {&ButtonPprVersion, &ButtonPprBDVersion, &ButtonPprExtraLayout,
                                &ButtonPprOhpSheet, &ButtonPprMargin, &ButtonPprMsiOrient,
                                &ButtonUsNewSetting, &ButtonUsChangeSetting, &ButtonVerExtra}) {
        for (int i = 0; i < b->count; ++i)
            out[b->dialogs[i].templateId].insert({1092, 1091});
    }
    return out;
}

} // namespace

// The list the lint checks the templates against holds every control the
// tables name, with a kind that fits the row, and nothing a table no longer
// names.
TEST(Structure, TheListedControlsAreTheTablesControls) {
    auto listed = listedByTemplate();
    ASSERT_GT(listed.size(), 20u);
    for (const Dialog& d : dialogs()) {
        SCOPED_TRACE(d.table + " in template " + std::to_string(d.templateId));
        const auto& lines = listed[d.templateId];
        std::set<int> named = directIds()[d.templateId];
        auto expect = [&](int id, const std::set<std::string>& kinds, const char* what) {
            named.insert(id);
            auto it = lines.find(id);
            if (it == lines.end()) {
                ADD_FAILURE() << what << " " << id << " is not listed";
                return;
            }
            EXPECT_TRUE(kinds.empty() || kinds.count(it->second.kind))
                << what << " " << id << " listed as " << it->second.kind << ", not "
                << kindsText(kinds);
        };
        const UiIdTbl* rows = uiGetControlInfo(d.number);
        for (int i = 0; i < uiGetControlInfoNum(d.number); ++i) {
            const UiIdTbl& row = rows[i];
            if (row.controlId != -1) expect(row.controlId, kindsFor(row), "row control");
            // A label is a static, or the check box that is its own label.
            if (row.labelControl != -1 && row.labelControl != row.controlId)
                expect(row.labelControl, {"label", "static"}, "label control");
        }
        if (const int* dim = lpuiAdminDimOut[d.number])
            for (; *dim != -1; ++dim)
                expect(*dim, {}, "dimmed control");
        if (const UiHelpPair* help = uiGetHelpTable(d.number))
            for (; help->controlId; ++help)
                expect((int)help->controlId, {}, "help-table control");
        // The buttons every dialog shares, where the template has them.
        for (const UiIdTbl& b : UiIdTblComButton) {
            if (lines.count(b.controlId)) expect(b.controlId, kindsFor(b), "common button");
        }
        for (const auto& [id, line] : lines) {
            if (line.table == d.table) {
                EXPECT_TRUE(named.count(id)) << "control " << id << " is listed for " << d.table
                                             << ", which does not name it";
            }
        }
    }
}

// Controls the handlers name by number are in the list, and so in the
// templates the lint checks.
TEST(Structure, TheControlsTheHandlersNameAreListed) {
    auto listed = listedByTemplate();
    for (const auto& [templateId, ids] : directIds()) {
        for (int id : ids) {
            EXPECT_TRUE(listed[templateId].count(id))
                << "control " << id << " of template " << templateId << " is not listed";
        }
    }
}

// The lint finds the template that lost a control the tables name: the
// transparency dialog without its second radio button.
TEST(Structure, ATemplateMissingATablesControlIsFound) {
    qt::PrinterFixture fx;
    ft::loadResources();
    Standin_User32Reset();
    std::vector<reslint::Expectation> ohp;
    for (const reslint::Expectation& e : expectedControls())
        if (e.dialog == 509) ohp.push_back(e);
    ASSERT_NE(uiSameIdTbl(UiIdTblOhpSheet, (int)std::size(UiIdTblOhpSheet), 1652), nullptr);
    std::string found;
    for (const std::string& f : reslint::checkTemplates(ghInstance, ohp))
        found += f + "\n";
    EXPECT_EQ(found, "");
    found.clear();
    for (const std::string& f : reslint::checkTemplate(kDialog509, 509, ohp))
        found += f + "\n";
    EXPECT_EQ(found, "template 509 control 1652: missing\n");
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
    Standin_User32Reset();
}

namespace {

// A resource asked for: its type (RT_ number or custom name) and id.
struct Asked {
    const WCHAR* type;
    int id;
    std::string why;
};

const WCHAR* const kString = MAKEINTRESOURCEW(6); // RT_STRING, asked for with LoadStringW

// Every resource the tables, page lists, buttons and pictures name, and the
// ids the interface's own resource header gives.
std::vector<Asked> askedFor() {
    std::vector<Asked> out;
    auto string = [&](int id, std::string why) { out.push_back({kString, id, std::move(why)}); };
    for (const Row& r : allRows()) {
        if (r.row->labelString > 0) string(r.row->labelString, "label of " + where(r));
        const auto* button = (const ButtonInfo*)r.row->aux;
        if (r.row->type != UI_CTL_BUTTON || !button) continue;
        if (button->kind == UI_BTN_DIALOG || button->kind == UI_BTN_SHEET)
            for (int i = 0; i < button->count; ++i)
                out.push_back({RT_DIALOG, button->dialogs[i].templateId, "opened by " + where(r)});
        if (button->kind == UI_BTN_DOCUMENT) string(button->count, "address of " + where(r));
    }
    for (int kind : {UI_SHEET_DOCUMENT, UI_SHEET_DEVICE}) {
        int count = 0;
        PROPSHEETPAGEW* list = ui_PropSheetInit(kind, &count, TRUE);
        for (int i = 0; i < count; ++i) {
            std::string why = "page " + std::to_string(i) + " of sheet " + std::to_string(kind);
            out.push_back({RT_DIALOG, (int)(intptr_t)list[i].pszTemplate, why});
            if (list[i].pszTitle && IS_INTRESOURCE(list[i].pszTitle))
                string((int)(intptr_t)list[i].pszTitle, "title of " + why);
        }
        ui_PropSheetDelete(list);
    }
    out.push_back({RT_DIALOG, ButtonPprMsiOrient.dialogs[0].templateId, "bypass-tray dialog"});
    if (uiStaticString_OS.stringId) string(uiStaticString_OS.stringId, "static text");
    for (int id : {IDS_PROPSHEET_CAPTION,
                   IDS_NO_PROFILE,
                   IDS_PRINTER_PROFILE,
                   IDS_ICC_PATH_TOO_LONG,
                   IDS_ICC_NOT_FOUND,
                   IDS_ICC_NOT_FOUND_2,
                   IDS_ICC_DIALOG_TITLE,
                   IDS_ICC_UNUSABLE,
                   IDS_NO_SUBSTITUTION,
                   IDS_RANGE_FIRST,
                   IDS_WARNING_CAPTION,
                   IDS_RANGE_TO,
                   IDS_NO_LINES,
                   IDS_UNIT_INCH,
                   IDS_UNIT_MM,
                   IDS_SPLNAME_MISSING_USER,
                   IDS_SPLNAME_MISSING_USER_HINT,
                   IDS_SPLNAME_MISSING_ADMIN,
                   IDS_SPLNAME_MISSING_ADMIN_HINT,
                   IDS_DEFAULT_USER_SETTING,
                   IDS_SETTINGS_NOT_STORED,
                   IDS_US_ENTRY_UNUSABLE,
                   IDS_US_NOT_SAVED,
                   IDS_DEFAULT_SET_ERROR})
        string(id, "named by the resource header");
    for (int id = IDS_ADJUST_OBJECT_FIRST; id <= IDS_ADJUST_OBJECT_LAST; ++id)
        string(id, "adjustment object");
    for (int id = IDS_COLOR_GROUP_FIRST; id <= IDS_COLOR_GROUP_LAST; ++id)
        string(id, "colour group");
    for (int id : {IDB_LOGO, IDB_COMMON_1, IDB_COMMON_2, IDB_BRIGHTDESK, BMP_TILE_BITMAP,
                   BMP_LCC_BITMAP, uiStatBmpJvLogo.bitmapId, uiStatBmpBrightdesk.bitmapId})
        out.push_back({RT_BITMAP, id, "picture"});
    for (int i = 0; i < BMP_MSI_PICTURES; ++i)
        out.push_back({RT_BITMAP, MsiPrinter[i], "bypass tray picture"});
    for (int id : {IDI_COMMON_1, IDI_COMMON_2})
        out.push_back({RT_GROUP_ICON, id, "common icon"});
    for (int id : {IDC_CURSOR_ON_TEXT, IDC_CURSOR_DRAG_TEXT})
        out.push_back({RT_GROUP_CURSOR, id, "watermark cursor"});
    for (int id = IDR_STAMP_FIRST; id <= IDR_STAMP_LAST; ++id)
        out.push_back({RT_QOVA_STAMP, id, "default stamp"});
    return out;
}

// What `module` lacks of `asked`, one "type/id (why)" line each; the two
// named records after them.
std::string missing(HMODULE module, const std::vector<Asked>& asked) {
    std::string out;
    for (const Asked& a : asked) {
        bool there = false;
        if (a.type == kString) {
            const WCHAR* text = nullptr;
            there = LoadStringW(module, (UINT)a.id, (LPWSTR)&text, 0) > 0;
        } else {
            there = FindResourceW(module, MAKEINTRESOURCEW(a.id), a.type) != nullptr;
        }
        if (there) continue;
        std::string type =
            IS_INTRESOURCE(a.type) ? std::to_string((int)(intptr_t)a.type) : narrow(a.type);
        out += type + "/" + std::to_string(a.id) + " (" + a.why + ")\n";
    }
    if (!FindResourceW(module, IDR_QOVA_LOGFONT, RT_QOVA_LOGFONT)) out += "font record\n";
    if (!FindResourceW(module, IDR_QOVA_ASCENT, RT_QOVA_ASCENT)) out += "ascent record\n";
    return out;
}

} // namespace

// Every resource asked for is in the library; the sparse variant's gaps are
// found, each by its type, id and asker.
TEST(Structure, EveryResourceAskedForIsInTheLibrary) {
    qt::PrinterFixture fx;
    ft::loadResources();
    std::vector<Asked> asked = askedFor();
    ASSERT_GT(asked.size(), 100u); // the tables were read, not only the header
    EXPECT_EQ(missing(ghInstance, asked), "");
    HMODULE sparse = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares_sparse.so").c_str());
    ASSERT_NE(sparse, nullptr);
    std::string gaps;
    for (int id = IDR_STAMP_FIRST + 2; id <= IDR_STAMP_LAST; ++id)
        gaps += "RCWM/" + std::to_string(id) + " (default stamp)\n";
    EXPECT_EQ(missing(sparse, asked), "6/81 (named by the resource header)\n"
                                      "6/5018 (named by the resource header)\n"
                                      "2/374 (picture)\n" +
                                          gaps);
    FreeLibrary(sparse);
}
