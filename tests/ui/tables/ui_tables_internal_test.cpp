// The control tables of the property pages: every compiled row against the
// expected rows and the rules every row keeps. The templates against the rows
// are ui_structure_internal_test's, the walk through both sheets
// ui_walk_internal_test's.
#include "controls/ui_buttons_nest.h"
#include "support/ui_frame_support.h"
#include "tables/ui_tables.h"
#include "support/ui_tables_support.h"
#include "tables/ui_tables_handlers.h"

#include "common/cdm_fields.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace tt;

// Constructing a std::string from a null pointer is undefined, so a pointer the name registry does
// not know comes out as "?" instead.
std::string nameOf(const char* name) {
    return name ? name : "?";
}

// A row with no handler gets an empty cell, and a handler missing from the registry gets "?", so
// the fixture can tell "none" from "unnamed".
std::string handlerName(UiRowHandler h) {
    return h ? nameOf(uiTableNameOf(h)) : "";
}

std::string recordName(const void* record) {
    return record ? nameOf(uiTableNameOf(record)) : "";
}

// Joins the row's field ids, or their refresh masks when `masks` is set, with single spaces. For
// example, fields with ddmids 8 and 264 give "8 264", and a row with no fields gives "".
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
    // The eleven cells follow the columns of control_rows.csv in order: dialog, row index,
    // control, type, field ids, refresh masks, handler, aux record, label control, label string
    // and sub-table. The test compares the whole vector, so a missing or extra column fails as
    // well.
    return {std::to_string(dialog),          std::to_string(n),   std::to_string(row.controlId),
            std::to_string(row.type),        joined(row, false),  joined(row, true),
            handlerName(row.handler),        recordName(row.aux), std::to_string(row.labelControl),
            std::to_string(row.labelString), recordName(row.sub)};
}

// Searches only the table the row belongs to, so a control with the same id in another dialog is
// never found; the result is null when the table lacks it.
const UiIdTbl* rowOf(const Row& r, int control) {
    return uiSameIdTbl(r.table, r.count, control);
}

// Compares ddmids only, not refresh masks. The counts are checked first so the loop never reads
// past the shorter array.
bool sameFields(const UiIdTbl& a, const UiIdTbl& b) {
    if (a.fieldCount != b.fieldCount) return false;
    for (int i = 0; i < a.fieldCount; ++i)
        if (a.fields[i].ddmid != b.fields[i].ddmid) return false;
    return true;
}

} // namespace

// `next` runs across all dialogs, so the fixture is one flat list in the directory's order. The
// ASSERT_LT stops before `expected` is indexed past its end, and the final check catches fixture
// lines left over after the last table.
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

// Columns 3 and 4 of control_dialogs.csv hold the row count and help context. The rows of
// control_rows.csv are also counted per dialog, so the two fixtures must agree with each other as
// well as with the tables.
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

// Names from all three registries go into one set, so a name used by a handler and a record alike
// fails. The pointers are checked for repeats only within their own kind.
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
        // Rows with no sub-table, or a sub-table with no function, reach nothing further and are
        // skipped.
        if (!r.row->sub || !r.row->sub->func) continue;
        const SubFunc* f = r.row->sub->func;
        EXPECT_NE(uiTableNameOf(f), nullptr) << where(r);
        EXPECT_NE(uiTableNameOf(f->callback), nullptr) << where(r);
        if (f->userData) {
            EXPECT_NE(uiTableNameOf(f->userData), nullptr) << where(r);
        }
    }
    // A null handler and the address of a local that no table holds must both be unknown to the
    // registry.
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
    // The admin flag is checked for every case. A case with no function name requires a null
    // function, and every case with one must have message mask 3 and notify mask 0.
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
        // A missing user data pointer and an expected name of nullptr both reduce to "", so "no
        // user data" compares equal on both sides.
        EXPECT_EQ(c.sub->func->userData ? nameOf(uiTableNameOf(c.sub->func->userData)) : "",
                  c.userData ? c.userData : "");
    }
    // Each extra-layout record carries its own layout number, 1 to 4, in the order the cases list
    // them.
    EXPECT_EQ(ExLayoutMNup.layout, 1);
    EXPECT_EQ(ExLayoutRensha.layout, 2);
    EXPECT_EQ(ExLayoutPoster.layout, 3);
    EXPECT_EQ(ExLayoutBooklet.layout, 4);
}

// The rules every row keeps, and the exceptions the tables were designed
// with, each by name.
TEST(ControlTables, StructuralRules) {
    // The records each row type may carry; `carries` below fails a row whose aux pointer is
    // outside its type's set.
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
    // Zero-filled working data is enough here, because the loop below asks only whether
    // ddm_GetValue knows the id, not what value it gives.
    const VrmDevmode zeroDm{};
    const PrinterDataBlock zeroPd{};

    for (const Row& r : allRows()) {
        const UiIdTbl& row = *r.row;
        SCOPED_TRACE(where(r));
        // The two bounds assume the control-type enum runs from UI_CTL_PICTURE to
        // UI_CTL_HELP_TEXT. The ASSERTs stop the row before a bad type reaches the switch.
        ASSERT_GE(row.type, UI_CTL_PICTURE);
        ASSERT_LE(row.type, UI_CTL_HELP_TEXT);
        // Rows on the exemption list must carry no record at all, rather than one from their
        // type's set.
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
            // A picture with control id -1 has no window to draw, so only the others need a
            // handler.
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
        // A check box carries no record and writes exactly one field.
        case UI_CTL_CHECK:
            EXPECT_EQ(row.aux, nullptr);
            EXPECT_EQ(row.fieldCount, 1);
            break;
        case UI_CTL_SPIN: {
            carries(spins);
            // Its buddy: the first edit row of the table with the same array.
            const UiIdTbl* buddy = nullptr;
            // The buddy is matched by the same `fields` pointer, meaning the very same array, not
            // merely equal contents. The first edit row in the table that matches is taken.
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
            // Every id in the group must have a radio row in this table that shares the group
            // record and the field ids. The row itself must be among those ids, which `member`
            // records.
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
                // A help control of -1 follows no control, so only other values must name a row of
                // this table.
                EXPECT_NE(rowOf(r, help->control), nullptr) << help->control;
            }
            break;
        }
        }
        // Sub-function records name controls of the same table.
        if (row.sub && row.sub->func) {
            const SubFunc* f = row.sub->func;
            // For both show-window callbacks, the user data names a list control of the same
            // table, and one of that list's fields must be the ddmid it shows.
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
            // The constant-select callback's list must write exactly the same field ids as the row
            // that triggers it.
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
        // Every field id must be known to the field model, i.e. not DDM_ERR_ID. The fields of
        // writing controls, as `writes` decides above, must also have a row in the field table.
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
