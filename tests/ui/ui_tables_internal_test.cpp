// The control tables of the property pages: every compiled row against the
// expected rows, the rules every row keeps, and the resource library's
// templates against the rows.
#include "ui_buttons_nest.h"
#include "ui_frame_support.h"
#include "ui_tables.h"
#include "ui_tables_handlers.h"

#include "common/cdm_fields.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

std::vector<std::vector<std::string>> readCsv(const std::string& name) {
    std::ifstream in(qt::sourceDir() + "/tests/ui/fixtures/" + name);
    EXPECT_TRUE(in) << name;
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

std::string nameOf(const char* name) {
    return name ? name : "?";
}

std::string handlerName(UiRowHandler h) {
    return h ? nameOf(uiTableNameOf(h)) : "";
}

std::string recordName(const void* record) {
    return record ? nameOf(uiTableNameOf(record)) : "";
}

std::string joined(const UiIdTbl& row, bool masks) {
    std::string out;
    for (int i = 0; i < row.fieldCount; ++i) {
        if (i) out += ' ';
        out += std::to_string(masks ? (unsigned)row.fields[i].refreshMask
                                    : (unsigned)row.fields[i].ddmid);
    }
    return out;
}

// What a row says, as the expected-rows fixture writes it.
std::vector<std::string> cellsOf(int dialog, int n, const UiIdTbl& row) {
    return {std::to_string(dialog),          std::to_string(n),   std::to_string(row.controlId),
            std::to_string(row.type),        joined(row, false),  joined(row, true),
            handlerName(row.handler),        recordName(row.aux), std::to_string(row.labelControl),
            std::to_string(row.labelString), recordName(row.sub)};
}

struct Dialog {
    int number;
    std::string table;
    int templateId;
};

std::vector<Dialog> dialogs() {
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

std::vector<Row> allRows() {
    std::vector<Row> out;
    for (int d = 0; d < UI_DIALOG_COUNT; ++d) {
        const UiIdTbl* t = uiGetControlInfo(d);
        int count = uiGetControlInfoNum(d);
        for (int i = 0; i < count; ++i)
            out.push_back({d, i, &t[i], t, count});
    }
    return out;
}

std::string where(const Row& r) {
    return "dialog " + std::to_string(r.dialog) + " row " + std::to_string(r.n) + " (control " +
           std::to_string(r.row->controlId) + ")";
}

const UiIdTbl* rowOf(const Row& r, int control) {
    return uiSameIdTbl(r.table, r.count, control);
}

bool sameFields(const UiIdTbl& a, const UiIdTbl& b) {
    if (a.fieldCount != b.fieldCount) return false;
    for (int i = 0; i < a.fieldCount; ++i)
        if (a.fields[i].ddmid != b.fields[i].ddmid) return false;
    return true;
}

} // namespace

TEST(ControlTables, EveryRowIsTheExpectedRow) {
    auto expected = readCsv("control_rows.csv");
    ASSERT_FALSE(expected.empty());
    size_t next = 0;
    for (const Dialog& d : dialogs()) {
        SCOPED_TRACE(d.table);
        ASSERT_NE(uiGetControlInfo(d.number), nullptr);
        int rows = uiGetControlInfoNum(d.number);
        const UiIdTbl* table = uiGetControlInfo(d.number);
        for (int i = 0; i < rows; ++i, ++next) {
            ASSERT_LT(next, expected.size()) << "a row more than expected, row " << i;
            EXPECT_EQ(cellsOf(d.number, i, table[i]), expected[next]);
        }
    }
    EXPECT_EQ(next, expected.size()) << "rows expected that the tables do not hold";
}

TEST(ControlTables, DirectoryCountsAndHelpContexts) {
    auto expected = readCsv("control_dialogs.csv");
    ASSERT_EQ(expected.size(), (size_t)UI_DIALOG_COUNT);
    std::map<int, int> rowsOf;
    for (const auto& r : readCsv("control_rows.csv"))
        ++rowsOf[std::stoi(r[0])];
    for (const auto& d : expected) {
        int n = std::stoi(d[0]);
        SCOPED_TRACE(d[1]);
        EXPECT_EQ(uiGetControlInfoNum(n), std::stoi(d[3]));
        EXPECT_EQ(rowsOf[n], std::stoi(d[3]));
        EXPECT_EQ(uiGetControlInfoHelpContext(n), std::stoi(d[4]));
    }
    // Outside the directory: no table.
    for (int n : {-1, UI_DIALOG_COUNT, UI_DLG_DEBUG + 1}) {
        EXPECT_EQ(uiGetControlInfo(n), nullptr) << n;
        EXPECT_EQ(uiGetControlInfoNum(n), 0) << n;
    }
}

TEST(ControlTables, RegistryNamesEachThingOnce) {
    std::set<std::string> names;
    std::set<const void*> records;
    std::set<UiRowHandler> handlers;
    std::set<UiSubFuncProc> callbacks;
    for (size_t i = 0; i < uiHandlerNameCount; ++i) {
        EXPECT_TRUE(names.insert(uiHandlerNames[i].name).second) << uiHandlerNames[i].name;
        EXPECT_TRUE(handlers.insert(uiHandlerNames[i].handler).second) << uiHandlerNames[i].name;
    }
    for (size_t i = 0; i < uiCallbackNameCount; ++i) {
        EXPECT_TRUE(names.insert(uiCallbackNames[i].name).second) << uiCallbackNames[i].name;
        EXPECT_TRUE(callbacks.insert(uiCallbackNames[i].callback).second)
            << uiCallbackNames[i].name;
    }
    for (size_t i = 0; i < uiRecordNameCount; ++i) {
        EXPECT_TRUE(names.insert(uiRecordNames[i].name).second) << uiRecordNames[i].name;
        EXPECT_TRUE(records.insert(uiRecordNames[i].record).second) << uiRecordNames[i].name;
    }
    // What the rows reach beyond their own fields: the sub-functions, their
    // callbacks and user data, all by name.
    for (const Row& r : allRows()) {
        if (!r.row->sub || !r.row->sub->func) continue;
        const SubFunc* f = r.row->sub->func;
        EXPECT_NE(uiTableNameOf(f), nullptr) << where(r);
        EXPECT_NE(uiTableNameOf(f->callback), nullptr) << where(r);
        if (f->userData) {
            EXPECT_NE(uiTableNameOf(f->userData), nullptr) << where(r);
        }
    }
    EXPECT_EQ(uiTableNameOf((UiRowHandler) nullptr), nullptr);
    EXPECT_EQ(uiTableNameOf((const void*)&names), nullptr);
}

// The sub-tables as they were designed: administrator flag, sub-function,
// callback and user data.
TEST(ControlTables, SubTables) {
    struct Case {
        const SubIdTbl* sub;
        int admin;
        const char* func;
        const char* callback;
        const char* userData;
    };
    const Case cases[] = {
        {&SubIdTbl_Admin, 1, nullptr, nullptr, nullptr},
        {&SubIdTblVerOsName, 1, "SubFuncVerOsName", "uiStaticStringSetString", "uiStaticString_OS"},
        {&SubIdTblCnstOHP, 0, "SubFuncCnstOHP", "uiMarkerOHPCnst", nullptr},
        {&SubIdTblCnstMargin, 0, "SubFuncCnstMargin", "uiMarkerMarginCnst", nullptr},
        {&SubIdTblCnstNup, 0, "SubFuncCnstNup", "uiMarkerNupCnst", nullptr},
        {&SubIdTblCnstDocType, 0, "SubFuncCnstDocType", "uiColorDTFCnst", nullptr},
        {&SubIdTblInitConstSet, 0, "SubFuncInitConstSet", "uiConstSelectFuncID",
         "ConstSelectInitConstSet"},
        {&SubIdTblInitUserName, 0, "SubFuncInitUserName", "uiShowWindow", "ShowWindowUserName"},
        {&SubIdTblInitHostName, 0, "SubFuncInitHostName", "uiShowWindow", "ShowWindowHostName"},
        {&SubIdTblInitBannerTitle, 0, "SubFuncInitBannerTitle", "uiShowWindowBannerTitle",
         "ShowWindowBannerTitle"},
        {&SubIdTblClrtHVC, 0, "SubFuncClrtHVC", "uiHVCSelectFuncID", nullptr},
        {&SubIdTblInitMNup, 0, "SubFuncInitMNup", "uiShowWindowExLayout", "ExLayoutMNup"},
        {&SubIdTblInitRensha, 0, "SubFuncInitRensha", "uiShowWindowExLayout", "ExLayoutRensha"},
        {&SubIdTblInitPoster, 0, "SubFuncInitPoster", "uiShowWindowExLayout", "ExLayoutPoster"},
        {&SubIdTblInitBooklet, 0, "SubFuncInitBooklet", "uiShowWindowExLayout", "ExLayoutBooklet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(uiTableNameOf(c.sub)));
        EXPECT_EQ(c.sub->admin, c.admin);
        if (!c.func) {
            EXPECT_EQ(c.sub->func, nullptr);
            continue;
        }
        ASSERT_NE(c.sub->func, nullptr);
        EXPECT_EQ(nameOf(uiTableNameOf(c.sub->func)), c.func);
        EXPECT_EQ(c.sub->func->messageMask, 3);
        EXPECT_EQ(c.sub->func->notifyMask, 0);
        EXPECT_EQ(nameOf(uiTableNameOf(c.sub->func->callback)), c.callback);
        EXPECT_EQ(c.sub->func->userData ? nameOf(uiTableNameOf(c.sub->func->userData)) : "",
                  c.userData ? c.userData : "");
    }
    EXPECT_EQ(ExLayoutMNup.layout, 1);
    EXPECT_EQ(ExLayoutRensha.layout, 2);
    EXPECT_EQ(ExLayoutPoster.layout, 3);
    EXPECT_EQ(ExLayoutBooklet.layout, 4);
}

// The rules every row keeps, and the exceptions the tables were designed
// with, each by name.
TEST(ControlTables, StructuralRules) {
    const std::set<const void*> lists = {&LbCbNormalBitmap,  &LbCbNormalBitmapWMShade,
                                         &UiLbCbTblIntConst, &LbCbTblIntConstSet,
                                         &LbCbOptLst,        &UiLbCbTblUserSettingConst};
    const std::set<const void*> radios = {&UiRadioTblFnt,        &UiRadioTbleWMRound,
                                          &UiRadioTblClrEachObj, &UiRadioTblInsertSheetType,
                                          &UiRadioTblOrient,     &UiRadioTblExtraLayout,
                                          &UiRadioTblBookletDir, &UiRadioTblMgn,
                                          &UiRadioTblMsiOrient};
    const std::set<const void*> edits = {
        &EditTbl_Num_Unsigned, &EditTbl_Num_Signed,    &EditTbl_Num_Float,    &EditTbl_Num_Zoom,
        &EditTbl_Num_MNup,     &EditTbl_Num_FontSize,  &EditTbl_Num_Position, &EditTbl_Num_Angle,
        &EditTbl_DTComment,    &EditTbl_UsEditComment, &EditStrWMStrings,     &EditIntUserName,
        &EditIntHostName,      &EditIntBannerTitle};
    const std::set<const void*> spins = {&SpinTbl_Common, &SpinTbl_FontSize};
    const std::set<const void*> scrolls = {&ScrollTbl, &ScrollTblColor, &ScrollTblAngle};
    const std::set<const void*> helps = {&HelpStrIntHelp, &HelpStrMSIHelp};
    const std::set<const void*> pictures = {&uiStatBmpJvLogo, &uiStatBmpBrightdesk};
    const std::set<const void*> statics = {&uiStaticString_OS};
    const std::set<const void*> buttons = {
        &ButtonPprVersion, &ButtonPprExtraLayout, &ButtonPprHomePage,     &ButtonPprOhpSheet,
        &ButtonPprMargin,  &ButtonGrpColor,       &ButtonGrpProfile,      &ButtonGrpDetAll,
        &ButtonWMPreview,  &ButtonWMRegist,       &ButtonDefault,         &ButtonIntSubFont,
        &ButtonIntUserDef, &ButtonUsNewSetting,   &ButtonUsChangeSetting, &ButtonVerExtra};
    // Rows that need a record by their type and have none: the handlers take
    // them as "nothing to do".
    const std::set<std::pair<int, int>> withoutRecord = {
        {UI_DLG_USER_SETTING, 1406}, // the comment edit
        {UI_DLG_USER_SETTING, 1403}, // delete
        {UI_DLG_USER_SETTING, 1404}, // reaction
    };
    const VrmDevmode zeroDm{};
    const PrinterDataBlock zeroPd{};

    for (const Row& r : allRows()) {
        const UiIdTbl& row = *r.row;
        SCOPED_TRACE(where(r));
        ASSERT_GE(row.type, UI_CTL_PICTURE);
        ASSERT_LE(row.type, UI_CTL_HELP_TEXT);
        bool exempt = withoutRecord.count({r.dialog, row.controlId}) != 0;
        auto carries = [&](const std::set<const void*>& kind) {
            if (exempt)
                EXPECT_EQ(row.aux, nullptr);
            else
                EXPECT_TRUE(kind.count(row.aux)) << recordName(row.aux);
        };
        switch (row.type) {
        case UI_CTL_PICTURE:
        case UI_CTL_STATIC_PICTURE:
            if (row.controlId != -1) {
                EXPECT_NE(row.handler, nullptr);
            }
            if (row.aux) {
                EXPECT_TRUE(pictures.count(row.aux));
            }
            break;
        case UI_CTL_COMBO:
        case UI_CTL_LIST:
            carries(lists);
            break;
        case UI_CTL_EDIT:
            carries(edits);
            break;
        case UI_CTL_BUTTON:
            carries(buttons);
            break;
        case UI_CTL_SCROLL:
            carries(scrolls);
            break;
        case UI_CTL_STATIC_TEXT:
            if (row.aux) {
                EXPECT_TRUE(statics.count(row.aux));
            }
            break;
        case UI_CTL_CHECK:
            EXPECT_EQ(row.aux, nullptr);
            EXPECT_EQ(row.fieldCount, 1);
            break;
        case UI_CTL_SPIN: {
            carries(spins);
            // Its buddy: the first edit row of the table with the same array.
            const UiIdTbl* buddy = nullptr;
            for (int i = 0; i < r.count && !buddy; ++i)
                if (r.table[i].type == UI_CTL_EDIT && r.table[i].fields == row.fields)
                    buddy = &r.table[i];
            EXPECT_NE(buddy, nullptr) << "a spin without its edit";
            break;
        }
        case UI_CTL_RADIO: {
            carries(radios);
            const auto* group = (const UiRadioTbl*)row.aux;
            bool member = false;
            for (int i = 0; i < group->count; ++i) {
                if (group->ids[i] == row.controlId) member = true;
                const UiIdTbl* other = rowOf(r, group->ids[i]);
                ASSERT_NE(other, nullptr) << "group control " << group->ids[i] << " has no row";
                EXPECT_EQ(other->type, UI_CTL_RADIO);
                EXPECT_EQ(other->aux, row.aux);
                EXPECT_TRUE(sameFields(*other, row)) << group->ids[i];
            }
            EXPECT_TRUE(member) << "not in its group";
            break;
        }
        case UI_CTL_HELP_TEXT: {
            carries(helps);
            const auto* help = (const UiHelpStr*)row.aux;
            // The bypass-tray dialog's help text follows a control of the
            // transparency dialog: the one record that names no row of its table.
            if (row.aux != &HelpStrMSIHelp && help->control != -1) {
                EXPECT_NE(rowOf(r, help->control), nullptr) << help->control;
            }
            break;
        }
        }
        // Sub-function records name controls of the same table.
        if (row.sub && row.sub->func) {
            const SubFunc* f = row.sub->func;
            if (f->callback == uiShowWindow || f->callback == uiShowWindowBannerTitle) {
                const auto* show = (const UiShowWindowTbl*)f->userData;
                ASSERT_NE(show, nullptr);
                const UiIdTbl* list = rowOf(r, show->list);
                ASSERT_NE(list, nullptr) << show->list;
                bool bound = false;
                for (int i = 0; i < list->fieldCount; ++i)
                    bound = bound || list->fields[i].ddmid == show->ddmid;
                EXPECT_TRUE(bound) << "the list does not show " << show->ddmid;
            }
            if (f->callback == uiConstSelectFuncID) {
                const auto* sel = (const UiConstSelectTbl*)f->userData;
                ASSERT_NE(sel, nullptr);
                const UiIdTbl* list = rowOf(r, sel->list);
                ASSERT_NE(list, nullptr) << sel->list;
                EXPECT_TRUE(sameFields(*list, row));
            }
        }
        // Every field is one the field model stores; the fields a control
        // writes have their row in the field table, where their lists come from.
        bool writes = row.type == UI_CTL_COMBO || row.type == UI_CTL_LIST ||
                      row.type == UI_CTL_EDIT || row.type == UI_CTL_RADIO ||
                      row.type == UI_CTL_CHECK || row.type == UI_CTL_SCROLL ||
                      row.type == UI_CTL_SPIN;
        for (int i = 0; i < row.fieldCount; ++i) {
            DDMID id = row.fields[i].ddmid;
            WORD type = 0;
            DWORD size = 0;
            CdmValue value{};
            EXPECT_NE(ddm_GetValue(id, &zeroDm, &zeroPd, &type, &size, &value), DDM_ERR_ID) << id;
            if (writes) {
                EXPECT_NE(cdmSerchDmDataFuncTbl(id), nullptr) << id;
            }
        }
    }
}

namespace {

INT_PTR quietProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

struct Control {
    std::u16string cls;
    DWORD style = 0;
    int count = 0;
};

// The controls of a template, made headless inside a host as a page is.
std::map<int, Control> controlsOf(int templateId) {
    std::map<int, Control> out;
    HWND host = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr,
                                nullptr, nullptr);
    HWND d = CreateDialogParamW(ghInstance, MAKEINTRESOURCEW(templateId), host, quietProc, 0);
    EXPECT_NE(d, nullptr) << "template " << templateId;
    for (HWND c = d ? GetWindow(d, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
        Control& k = out[GetDlgCtrlID(c)];
        WCHAR cls[64] = {};
        GetClassNameW(c, cls, 64);
        k.cls = cls;
        k.style = (DWORD)GetWindowLongW(c, GWL_STYLE);
        ++k.count;
    }
    if (d) DestroyWindow(d);
    DestroyWindow(host);
    return out;
}

std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

bool sameClass(const std::u16string& a, const char16_t* b) {
    std::u16string x = a, y = b;
    auto lower = [](std::u16string& s) {
        for (auto& ch : s)
            if (ch >= u'A' && ch <= u'Z') ch = ch - u'A' + u'a';
    };
    lower(x);
    lower(y);
    return x == y;
}

// Whether a control fits the row type that drives it; list and combo boxes
// whose description draws pictures must be drawn by their owner.
bool fits(const UiIdTbl& row, const Control& c) {
    DWORD button = c.style & BS_TYPEMASK;
    auto pictures = [&] { return row.aux && ((const UiLbCbTbl*)row.aux)->picFlags != 0; };
    switch (row.type) {
    case UI_CTL_COMBO:
        return sameClass(c.cls, u"ComboBox") &&
               (!pictures() || (c.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)));
    case UI_CTL_LIST:
        return sameClass(c.cls, u"ListBox") &&
               (!pictures() || (c.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)));
    case UI_CTL_EDIT:
        return sameClass(c.cls, u"Edit");
    case UI_CTL_RADIO:
        return sameClass(c.cls, u"Button") &&
               (button == BS_AUTORADIOBUTTON || button == BS_RADIOBUTTON);
    case UI_CTL_CHECK:
        return sameClass(c.cls, u"Button") && (button == BS_AUTOCHECKBOX || button == BS_CHECKBOX);
    case UI_CTL_BUTTON:
        return sameClass(c.cls, u"Button") &&
               (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON || button == BS_OWNERDRAW);
    case UI_CTL_SCROLL:
        return sameClass(c.cls, u"ScrollBar");
    case UI_CTL_SPIN:
        return sameClass(c.cls, u"msctls_updown32");
    case UI_CTL_STATIC_TEXT:
    case UI_CTL_HELP_TEXT:
    case UI_CTL_STATIC_PICTURE:
        return sameClass(c.cls, u"Static");
    default: // a picture the row's own handler draws
        return true;
    }
}

} // namespace

// The resource library's templates were written on their own: every control
// a row, a label, a dimming list, a help table or a common button names is
// in its template, once, with a class that fits.
TEST(ControlTables, TemplatesHoldTheRowsControls) {
    qt::PrinterFixture fx; // the system root the library is found in
    ft::loadResources();
    Standin_User32Reset();
    Standin_ResetResourceMisses();
    std::set<int> commonSeen;
    for (const Dialog& d : dialogs()) {
        SCOPED_TRACE(d.table + " in template " + std::to_string(d.templateId));
        auto controls = controlsOf(d.templateId);
        auto present = [&](int id, const char* what) {
            auto it = controls.find(id);
            if (it == controls.end()) {
                ADD_FAILURE() << what << " " << id << " is not in the template";
                return (const Control*)nullptr;
            }
            EXPECT_EQ(it->second.count, 1) << what << " " << id;
            return (const Control*)&it->second;
        };
        const UiIdTbl* rows = uiGetControlInfo(d.number);
        for (int i = 0; i < uiGetControlInfoNum(d.number); ++i) {
            const UiIdTbl& row = rows[i];
            const Control* c =
                row.controlId != -1 ? present(row.controlId, "row control") : nullptr;
            if (c) {
                EXPECT_TRUE(fits(row, *c))
                    << "row " << i << ": " << narrow(c->cls) << " for type " << row.type;
            }
            // A label is a static, or the check box that is its own label.
            c = row.labelControl != -1 ? present(row.labelControl, "label control") : nullptr;
            if (c) {
                EXPECT_TRUE(sameClass(c->cls, u"Static") || row.labelControl == row.controlId)
                    << row.labelControl << " is a " << narrow(c->cls);
            }
        }
        if (const int* dim = lpuiAdminDimOut[d.number])
            for (; *dim != -1; ++dim)
                present(*dim, "dimmed control");
        if (const UiHelpPair* help = uiGetHelpTable(d.number))
            for (; help->controlId; ++help)
                present((int)help->controlId, "help-table control");
        for (const UiIdTbl& b : UiIdTblComButton) {
            auto it = controls.find(b.controlId);
            if (it == controls.end()) continue;
            EXPECT_TRUE(fits(b, it->second)) << "common button " << b.controlId;
            commonSeen.insert(b.controlId);
        }
    }
    // Each common button is in some template; IDCANCEL is the Esc key of a
    // dialog, not a control.
    for (const UiIdTbl& b : UiIdTblComButton) {
        if (b.controlId != IDCANCEL) {
            EXPECT_TRUE(commonSeen.count(b.controlId)) << "common button " << b.controlId;
        }
    }
    EXPECT_EQ(Standin_ResourceMissCount(), 0u);
    Standin_User32Reset();
}

// ---- A walk through both sheets ----

namespace {

// What a walk opened, and what it is opening: the button whose dialogs the
// modal script is about to see.
struct Walk {
    std::map<int, int> dialogOfTemplate;
    std::vector<const ButtonInfo*> opening;
    std::set<std::pair<int, int>> pressed; // dialog, button
    std::vector<int> shown;                // templates of the children that opened
    std::set<int> reached;                 // dialogs whose controls were there to press
    bool childOk = true;                   // OK, else Cancel, for every child
    std::function<void(HWND)> top;         // the top-level sheet, when the script opens it
};
Walk* gWalk = nullptr;

HWND currentPage(HWND sheet) {
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// Every button row of dialog `n` that opens a child dialog or a nested sheet,
// pressed as the framework presses it.
void pressOpeners(HWND window, HWND parent, int n) {
    gWalk->reached.insert(n);
    const UiIdTbl* rows = uiGetControlInfo(n);
    for (int i = 0; i < uiGetControlInfoNum(n); ++i) {
        const UiIdTbl& row = rows[i];
        const auto* button = (const ButtonInfo*)row.aux;
        if (row.type != UI_CTL_BUTTON || !button ||
            (button->kind != UI_BTN_DIALOG && button->kind != UI_BTN_SHEET))
            continue;
        UiMsgInfo info;
        uiInitMsgInfo(window, parent, n, &info);
        gWalk->opening.push_back(button);
        gWalk->pressed.insert({n, row.controlId});
        // A child whose procedure does not take its session yet opens nothing.
        BOOL opened = uiButtonMakeScreen(&info, &row);
        if (uiTabGetUiLParamTblPtr(window)) {
            EXPECT_TRUE(opened) << "dialog " << n << " button " << row.controlId;
        }
        gWalk->opening.pop_back();
    }
}

// The pages of a sheet in turn, each pressing its openers.
void walkPages(HWND sheet, const std::vector<int>& dialogs) {
    for (size_t i = 0; i < dialogs.size(); ++i) {
        ASSERT_TRUE(Standin_SheetSelect(sheet, (int)i)) << i;
        if (dialogs[i] != UI_DLG_NONE) pressOpeners(currentPage(sheet), sheet, dialogs[i]);
        // The bypass-tray orientation dialog has no button of its own: the
        // paper page opens it through the same path.
        if (dialogs[i] == UI_DLG_PAPER) {
            UiMsgInfo info;
            uiInitMsgInfo(currentPage(sheet), sheet, UI_DLG_PAPER, &info);
            gWalk->opening.push_back(&ButtonPprMsiOrient);
            EXPECT_TRUE(ShowMsiOrientDialog(&info));
            gWalk->opening.pop_back();
        }
    }
}

void walkScript(HWND window, const STANDIN_MODAL_INFO* info, void*) {
    if (!gWalk || info->kind == STANDIN_MODAL_MESSAGEBOX) return; // declined
    if (info->depth == 1) {
        if (gWalk->top) gWalk->top(window);
        return;
    }
    ASSERT_FALSE(gWalk->opening.empty());
    const ButtonInfo* button = gWalk->opening.back();
    if (info->kind == STANDIN_MODAL_SHEET) {
        gWalk->shown.push_back(button->startTemplate);
        std::vector<int> pages;
        for (int i = 0; i < button->count; ++i)
            pages.push_back(button->dialogs[i].dlgNo);
        walkPages(window, pages);
        Standin_SheetPress(window, gWalk->childOk ? PSBTN_OK : PSBTN_CANCEL);
        return;
    }
    const DialogInfo& d = button->dialogs[0];
    EXPECT_EQ(info->templateId, d.templateId);
    gWalk->shown.push_back(d.templateId);
    if (d.dlgNo != UI_DLG_NONE && d.dlgNo < UI_DIALOG_COUNT) pressOpeners(window, window, d.dlgNo);
    // A dialog whose procedure is not built yet does not take its session
    // and cannot close itself.
    if (!uiTabGetUiLParamTblPtr(window)) {
        EndDialog(window, IDCANCEL);
        return;
    }
    // The font substitution and user paper dialogs have OK and Cancel of
    // their own; the framework's children close by 1092 and 1091.
    int close = gWalk->childOk ? 1092 : 1091;
    if (d.templateId == 513) close = gWalk->childOk ? 1307 : 1308;
    if (d.templateId == 514) close = gWalk->childOk ? 1306 : 1305;
    if (HWND b = GetDlgItem(window, close))
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(close, BN_CLICKED), (LPARAM)b);
}

// The misses of both logs, one " type/name" or " dlgitem:text" each.
std::string missesText() {
    std::string out;
    for (size_t i = 0; i < Standin_ResourceMissCount(); ++i) {
        HMODULE m = nullptr;
        const WCHAR *type = nullptr, *name = nullptr;
        if (!Standin_ResourceMiss(i, &m, &type, &name)) continue;
        out += ' ';
        out += narrow(type ? type : u"?");
        out += '/';
        out += narrow(name ? name : u"?");
    }
    for (size_t i = 0; i < Standin_User32LogCount(nullptr); ++i) {
        const char* kind = nullptr;
        const WCHAR* text = nullptr;
        if (!Standin_User32LogEntry(i, &kind, &text) || std::string(kind) != "dlgitem") continue;
        out += " dlgitem:";
        out += narrow(text ? text : u"");
    }
    return out;
}

} // namespace

// Both sheets on the default model, with and without the monitor page: every
// page activated and left, every child dialog and nested sheet its buttons
// open, closed by OK and by Cancel. Nothing the rows name is missing from
// the resource library or from the templates.
TEST(ControlTables, WalkThroughBothSheets) {
    qt::PrinterFixture fx;
    ft::loadResources();
    Walk walk;
    for (const Dialog& d : dialogs())
        walk.dialogOfTemplate[d.templateId] = d.number;
    struct Case {
        int kind;
        BOOL monitor;
        bool childOk;
    } cases[] = {{UI_SHEET_DOCUMENT, FALSE, true},
                 {UI_SHEET_DOCUMENT, TRUE, false},
                 {UI_SHEET_DEVICE, FALSE, true},
                 {UI_SHEET_DEVICE, FALSE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("sheet " + std::to_string(c.kind) + (c.monitor ? " with monitor" : "") +
                     (c.childOk ? ", children OK" : ", children Cancel"));
        Standin_User32Reset();
        ui_Init();
        Standin_ResetResourceMisses();
        ft::Session s(fx, fx.printerName());
        int count = 0;
        PROPSHEETPAGEW* list = ui_PropSheetInit(c.kind, &count, c.monitor);
        std::vector<int> pages;
        for (int i = 0; i < count; ++i)
            pages.push_back(walk.dialogOfTemplate.at((int)(intptr_t)list[i].pszTemplate));
        ui_PropSheetDelete(list);
        walk.childOk = c.childOk;
        walk.shown.clear();
        gWalk = &walk;
        bool walked = false;
        ft::runSheet(
            s, c.kind,
            [&](HWND sheet) {
                Standin_SetModalScript(walkScript, nullptr);
                walkPages(sheet, pages);
                walked = true;
                Standin_SheetPress(sheet, PSBTN_CANCEL);
            },
            PSH_NOAPPLYNOW, c.monitor);
        gWalk = nullptr;
        EXPECT_TRUE(walked);
        EXPECT_FALSE(walk.shown.empty());
        EXPECT_EQ(Standin_ResourceMissCount() + Standin_User32LogCount("dlgitem"), 0u)
            << missesText();
        Standin_SetModalScript(nullptr, nullptr);
        Standin_User32Reset();
        ui_End();
    }
    // Every page and child dialog was there, and every button of the tables
    // that opens a child was pressed. The second version dialog is the version
    // button's choice with the document monitor, which its own handler makes.
    for (int n = 0; n < UI_DIALOG_COUNT; ++n) {
        if (n != UI_DLG_BD_VERSION) {
            EXPECT_TRUE(walk.reached.count(n)) << "dialog " << n;
        }
    }
    for (const Row& r : allRows()) {
        if (r.dialog == UI_DLG_BD_VERSION && !walk.reached.count(r.dialog)) continue;
        const auto* button = (const ButtonInfo*)r.row->aux;
        if (r.row->type == UI_CTL_BUTTON && button &&
            (button->kind == UI_BTN_DIALOG || button->kind == UI_BTN_SHEET)) {
            EXPECT_TRUE(walk.pressed.count({r.dialog, r.row->controlId})) << where(r);
        }
    }
}

// The same walk through the sheets the system's entry points start on the
// common property-sheet host, ending with OK (Apply) or Cancel.
TEST(ControlTables, WalkThroughTheEntryPointsSheets) {
    qt::PrinterFixture fx;
    ft::loadResources();
    Walk walk;
    for (const Dialog& d : dialogs())
        walk.dialogOfTemplate[d.templateId] = d.number;
    HANDLE printer = fx.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    DddHandle* ddd = cddd_Open(printer);
    ASSERT_NE(ddd, nullptr);
    ASSERT_TRUE(UpgradePrinterProperties(printer, ddd)); // an installed printer
    cddd_Close(ddd);
    std::u16string name = fx.printerName();
    for (bool device : {false, true}) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(device ? "device" : "document") + (ok ? ", OK" : ", Cancel"));
            Standin_User32Reset();
            Standin_ResetResourceMisses();
            int count = 0;
            PROPSHEETPAGEW* list =
                ui_PropSheetInit(device ? UI_SHEET_DEVICE : UI_SHEET_DOCUMENT, &count, FALSE);
            std::vector<int> pages;
            for (int i = 0; i < count; ++i)
                pages.push_back(walk.dialogOfTemplate.at((int)(intptr_t)list[i].pszTemplate));
            ui_PropSheetDelete(list);
            walk.childOk = ok;
            walk.shown.clear();
            bool walked = false;
            walk.top = [&](HWND sheet) {
                walkPages(sheet, pages);
                walked = true;
                Standin_SheetPress(sheet, ok ? PSBTN_OK : PSBTN_CANCEL);
            };
            gWalk = &walk;
            Standin_SetModalScript(walkScript, nullptr);
            DOCUMENTPROPERTYHEADER doc{sizeof doc, 0, printer, name.data(), nullptr, nullptr, 0, 0};
            DEVICEPROPERTYHEADER dev{sizeof dev, 0, printer, nullptr};
            DWORD result = 0;
            LONG r = device
                         ? CallCompstui(nullptr, DrvDevicePropertySheets, (LPARAM)&dev, &result)
                         : CallCompstui(nullptr, DrvDocumentPropertySheets, (LPARAM)&doc, &result);
            gWalk = nullptr;
            walk.top = nullptr;
            Standin_SetModalScript(nullptr, nullptr);
            EXPECT_EQ(r, ok ? CPSUI_OK : CPSUI_CANCEL);
            EXPECT_TRUE(walked);
            EXPECT_FALSE(walk.shown.empty());
            EXPECT_EQ(Standin_ResourceMissCount() + Standin_User32LogCount("dlgitem"), 0u)
                << missesText();
        }
    }
    Standin_User32Reset();
    ClosePrinter(printer);
}
