// The framework's tables: the page list, the directory of control tables,
// the handlers of the control types, the common buttons, the permission
// dimming lists and the help tables, with the run-time block beside them.
#include "frame/ui_frame_tables.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_state.h"
#include "frame/ui_frame_testing.h"
#include "tables/ui_tables.h"
#include "controls/ui_buttons_nest.h"
#include "controls/ui_controls.h"

#include "common/ddmid.h"

namespace {

// ---- Directory ----

#define UI_TABLE(table) table, (WORD)std::size(table), 0
// The directory, indexed by dialog number: UI_TABLE supplies each table with its row count from
// std::size, so a row's count always matches its array. The help context is the WinHelp context of
// the whole dialog, 0 for the two version dialogs. The lookups below stop at UI_DIALOG_COUNT and
// never reach the closing null row.
constexpr UiControlInfo kControlInfo[UI_DIALOG_COUNT + 1] = {
    {UI_TABLE(UiIdTblPaperOutput), 1100},     // 0 paper and output
    {UI_TABLE(UiIdTblGraphics), 2100},        // 1 graphics
    {UI_TABLE(UiIdTblWaterMark), 4100},       // 2 watermark
    {UI_TABLE(UiIdTblFont), 3100},            // 3 fonts
    {UI_TABLE(UiIdTblInit), 5100},            // 4 initial settings
    {UI_TABLE(UiIdTblOption), 6100},          // 5 installed options
    {UI_TABLE(UiIdTblBrightdesk), 8100},      // 6 document monitor
    {UI_TABLE(UiIdTblUserSetting), 7100},     // 7 user settings
    {UI_TABLE(UiIdTblUsNewSetting), 7200},    // 8 new setting
    {UI_TABLE(UiIdTblUsChangeSetting), 7300}, // 9 change setting
    {UI_TABLE(UiIdTblVersion), 0},            // 10 version
    {UI_TABLE(UiIdTblBDVersion), 0},          // 11 second version
    {UI_TABLE(UiIdTblOhpSheet), 1200},        // 12 transparency interleave
    {UI_TABLE(UiIdTblColor), 2200},           // 13 colour
    {UI_TABLE(UiIdTblDetAil), 2400},          // 14 graphics detail
    {UI_TABLE(UiIdTblMargin), 1500},          // 15 margin
    {UI_TABLE(UiIdTblExtraLayout), 1600},     // 16 extra layout
    {UI_TABLE(UiIdTblMsiOrient), 1400},       // 17 bypass-tray orientation
    {nullptr, 0, 0, 0},
};
#undef UI_TABLE

// ---- Help tables ----

constexpr UiHelpPair UiHelpPaperOutput[] = {
    {1184, 1101}, {1010, 1102}, {1031, 1103}, {1011, 1104}, {1029, 1105}, {1006, 1106},
    {1008, 1107}, {1007, 1108}, {1495, 1109}, {1009, 1110}, {1012, 1111}, {1013, 1112},
    {1015, 1113}, {1016, 1114}, {1017, 1115}, {1079, 1116}, {1000, 1117}, {1004, 1118},
    {1840, 1119}, {1001, 1120}, {1002, 1121}, {1090, 1122}, {0, 0}};
// Each help table pairs a control id with a context numbered upward from the dialog's own context:
// the graphics dialog has 2100, and its controls take 2101 to 2112. Control 1090 is the shared
// Default button of UiIdTblComButton, so most tables give it a context of their own.
constexpr UiHelpPair UiHelpGraphics[] = {{1079, 2101}, {1842, 2102}, {1800, 2103}, {1801, 2104},
                                         {1961, 2105}, {1825, 2106}, {1224, 2107}, {1086, 2108},
                                         {1087, 2109}, {1088, 2110}, {1089, 2111}, {1090, 2112},
                                         {0, 0}};
constexpr UiHelpPair UiHelpWaterMark[] = {
    {16101, 4101}, {16106, 4102}, {16103, 4103}, {16152, 4104}, {16153, 4105}, {16125, 4106},
    {16144, 4107}, {16155, 4108}, {16156, 4109}, {16157, 4110}, {16128, 4111}, {16130, 4112},
    {16131, 4113}, {16133, 4114}, {16108, 4115}, {16117, 4116}, {16158, 4117}, {16119, 4118},
    {16120, 4119}, {16122, 4120}, {16123, 4121}, {16112, 4122}, {16113, 4123}, {16111, 4124},
    {1090, 4125},  {0, 0}};
constexpr UiHelpPair UiHelpFont[] = {{1038, 3101}, {1036, 3102}, {1037, 3103}, {1314, 3104},
                                     {1068, 3105}, {1090, 3106}, {0, 0}};
constexpr UiHelpPair UiHelpInit[] = {{1032, 5101}, {1061, 5102}, {1343, 5103}, {1498, 5104},
                                     {1347, 5105}, {1064, 5106}, {1065, 5107}, {1346, 5108},
                                     {1090, 5109}, {0, 0}};
constexpr UiHelpPair UiHelpOption[] = {{1046, 6101}, {1090, 6102}, {0, 0}};
// A single pair, followed by the {0, 0} end that every table needs.
constexpr UiHelpPair UiHelpBrightdesk[] = {{1271, 8101}, {0, 0}};
constexpr UiHelpPair UiHelpUserSetting[] = {{1400, 7101}, {1401, 7102}, {1402, 7103}, {1403, 7104},
                                            {1404, 7105}, {1406, 7106}, {1407, 7107}, {0, 0}};
constexpr UiHelpPair UiHelpUsNewSetting[] = {{1410, 7201}, {1411, 7202}, {0, 0}};
constexpr UiHelpPair UiHelpUsChangeSetting[] = {{1412, 7301}, {1411, 7302}, {0, 0}};
constexpr UiHelpPair UiHelpOhpSheet[] = {
    {1210, 1201}, {1211, 1202}, {1651, 1203}, {1652, 1204}, {0, 0}};
constexpr UiHelpPair UiHelpColor[] = {
    {1311, 2201}, {1317, 2202}, {1098, 2203}, {1094, 2204}, {1099, 2205}, {1103, 2206},
    {1097, 2207}, {1101, 2208}, {1104, 2209}, {1095, 2210}, {1112, 2211}, {1116, 2212},
    {1117, 2213}, {1111, 2214}, {1115, 2215}, {1090, 2216}, {0, 0}};
constexpr UiHelpPair UiHelpDetAil[] = {{1823, 2401}, {1824, 2402}, {1826, 2403},
                                       {1828, 2404}, {1090, 2405}, {0, 0}};
constexpr UiHelpPair UiHelpMargin[] = {{1006, 1501}, {1201, 1502}, {1601, 1503},
                                       {1602, 1504}, {1204, 1505}, {1010, 1506},
                                       {1029, 1507}, {1206, 1508}, {0, 0}};
constexpr UiHelpPair UiHelpExtraLayout[] = {
    {5001, 1601}, {5002, 1602}, {5003, 1603}, {5004, 1604}, {5005, 1605}, {1359, 1606},
    {1360, 1607}, {1378, 1608}, {1379, 1609}, {1480, 1610}, {1361, 1611}, {1363, 1612},
    {5009, 1613}, {5010, 1614}, {5012, 1615}, {5013, 1616}, {5014, 1617}, {5016, 1618},
    {5017, 1619}, {5018, 1620}, {5019, 1621}, {5021, 1622}, {5022, 1623}, {1333, 1624},
    {1336, 1625}, {1337, 1626}, {1338, 1627}, {0, 0}};
constexpr UiHelpPair UiHelpMsiOrient[] = {{1804, 1401}, {1803, 1402}, {1496, 1403}, {0, 0}};

// Parallel to kControlInfo by dialog number. Entries 10 and 11, the version dialogs, are null,
// matching their help context of 0 in the directory.
constexpr const UiHelpPair* kHelpTables[UI_DIALOG_COUNT] = {
    UiHelpPaperOutput,  UiHelpGraphics,        UiHelpWaterMark,  UiHelpFont,
    UiHelpInit,         UiHelpOption,          UiHelpBrightdesk, UiHelpUserSetting,
    UiHelpUsNewSetting, UiHelpUsChangeSetting, nullptr,          nullptr,
    UiHelpOhpSheet,     UiHelpColor,           UiHelpDetAil,     UiHelpMargin,
    UiHelpExtraLayout,  UiHelpMsiOrient,
};

// ---- Permission dimming ----

constexpr int kDimGraphics[] = {1342, -1};
// The substitution label and text of the font page.
constexpr int kDimFont[] = {1314, 1068, -1};
constexpr int kDimInit[] = {1057, 1058, -1};
// As in the other dimming lists, -1 ends the control ids.
constexpr int kDimDetail[] = {1166, 1167, 1168, -1};
constexpr int kDimMargin[] = {1200, -1};
constexpr int kDimExtraLayout[] = {1335, 1339, -1};

// A directory installed by a test, in place of the built-in one.
const UiControlInfo* gInstalledInfo = nullptr;
// These are set only together by uiFrameInstallDirectory, and the count is 0 whenever no directory
// is installed.
const UiHelpPair* const* gInstalledHelp = nullptr;
int gInstalledCount = 0;

// An installed directory replaces the built-in one entirely, with its own bound. For example, a
// test directory of 3 rows gives null for n = 5, even though the built-in directory has a row 5. A
// negative n gives null in both cases.
const UiControlInfo* directoryRow(int n) {
    if (gInstalledInfo) return n >= 0 && n < gInstalledCount ? &gInstalledInfo[n] : nullptr;
    return n >= 0 && n < UI_DIALOG_COUNT ? &kControlInfo[n] : nullptr;
}

} // namespace

// Indexed by dialog number; a null slot means that dialog dims nothing. The pages with lists are
// graphics (1), fonts (3), initial settings (4), graphics detail (14), margin (15) and extra
// layout (16).
const int* const lpuiAdminDimOut[19] = {
    nullptr,    kDimGraphics, nullptr,         kDimFont, kDimInit, nullptr, nullptr,
    nullptr,    nullptr,      nullptr,         nullptr,  nullptr,  nullptr, nullptr,
    kDimDetail, kDimMargin,   kDimExtraLayout, nullptr,  nullptr,
};

// These are the bit values the SubFunc masks are built from, one bit for each message or
// notification.
const UiMsgBit UiMsgFlg[2] = {{UIM_REFRESH, 1}, {WM_NOTIFY, 2}};
const UiMsgBit UiSubMsgFlg[2] = {{PSN_SETACTIVE, 1}, {PSN_KILLACTIVE, 2}};

// The page list in tab order. dlgNo links each page to its directory row, kindMask gives the kinds
// of sheet that show it, and a title of -1 keeps the template's caption.
const UiTabSheet uiTabSheet[UI_TAB_SHEET_ROWS] = {
    {101, uiDlgPaperOutput, UI_DLG_PAPER, -1, 0, UI_SHEET_DOCUMENT},
    {505, uiDlgGraphics, UI_DLG_GRAPHICS, -1, 0, UI_SHEET_DOCUMENT},
    {33, uiDlgWaterMark, UI_DLG_WATERMARK, -1, 0, UI_SHEET_DOCUMENT},
    {502, uiDlgFont, UI_DLG_FONT, -1, 0, UI_SHEET_DOCUMENT},
    {501, uiDlgInit, UI_DLG_INIT, -1, 0, UI_SHEET_DEVICE},
    {503, uiDlgOption, UI_DLG_OPTION, -1, 0, UI_SHEET_DEVICE},
    {515, uiDlgBrightdesk, UI_DLG_MONITOR, -1, 0, UI_SHEET_DOCUMENT},
    {520, uiDlgUserSetting, UI_DLG_USER_SETTING, -1, 0, UI_SHEET_DOCUMENT},
};

// The handler for each control type, ended by {0, nullptr}. A row whose own handler is null is
// served by the entry for its type here.
const UiControlFuncRow uiControlFunc[] = {
    {UI_CTL_COMBO, uiComboBox},
    {UI_CTL_LIST, uiListBox},
    {UI_CTL_EDIT, uiEdit},
    {UI_CTL_RADIO, uiRadio},
    {UI_CTL_BUTTON, uiButton},
    {UI_CTL_CHECK, uiCheckBox},
    {UI_CTL_SCROLL, uiScroll},
    {UI_CTL_SPIN, uiSpin},
    {UI_CTL_STATIC_TEXT, uiStaticString},
    {UI_CTL_HELP_TEXT, uiHelpText},
    {0, nullptr},
};

const ButtonInfo ButtonOk = {UI_BTN_OK, nullptr, 0, -1, 0, 0};
const ButtonInfo ButtonCancel = {UI_BTN_CANCEL, nullptr, 0, -1, 0, 0};
const ButtonInfo ButtonDefault = {UI_BTN_DEFAULT, nullptr, 0, -1, 0, 0};
const ButtonInfo ButtonHelp = {UI_BTN_HELP, nullptr, 0, -1, 0, 0};

// These rows bind no fields. Both 1091 and IDCANCEL carry ButtonCancel, so either id cancels. The
// Default row (1090) is the only one without a sub-table.
const UiIdTbl UiIdTblComButton[UI_COM_BUTTON_ROWS] = {
    {1092, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonOk, -1, -1, &SubIdTbl_Admin},
    {1091, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonCancel, -1, -1, &SubIdTbl_Admin},
    {IDCANCEL, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonCancel, -1, -1, &SubIdTbl_Admin},
    {1090, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonDefault, -1, -1, nullptr},
    {1341, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonHelp, -1, -1, &SubIdTbl_Admin},
};

// The installed options in bit order, then bits 30 (801) and 31 (800).
const DevSel DevSelOptList[UI_OPTION_FIELDS] = {
#define UI_OPTION(bit)                                                                             \
    { DDMID(DDMID_INSTALLED_FIRST + (bit)), UI_REFRESH_ALL }
    UI_OPTION(0),
    UI_OPTION(1),
    UI_OPTION(2),
    UI_OPTION(3),
    UI_OPTION(4),
    UI_OPTION(5),
    UI_OPTION(6),
    UI_OPTION(7),
    UI_OPTION(8),
    UI_OPTION(9),
    UI_OPTION(10),
    UI_OPTION(11),
    UI_OPTION(12),
    UI_OPTION(13),
    UI_OPTION(14),
    UI_OPTION(15),
    UI_OPTION(16),
    UI_OPTION(17),
    UI_OPTION(18),
    UI_OPTION(19),
    UI_OPTION(20),
    UI_OPTION(21),
    UI_OPTION(22),
    UI_OPTION(23),
    UI_OPTION(24),
    UI_OPTION(25),
    UI_OPTION(26),
    UI_OPTION(27),
    UI_OPTION(28),
    UI_OPTION(29),
#undef UI_OPTION
    {DDMID_INSTALLED_BIT30, UI_REFRESH_ALL},
    {DDMID_INSTALLED_BIT31, UI_REFRESH_ALL},
};
// Bits 0 to 29 above must fill exactly the range DDMID_INSTALLED_FIRST..LAST. If that range
// changes length, compilation fails instead of the option bindings silently going out of step with
// it.
static_assert(DDMID_INSTALLED_LAST - DDMID_INSTALLED_FIRST + 1 == 30);

// A row that has a table but a row count of 0 gives null here. uiGetControlInfoNum gives 0 for it,
// so the two calls always agree.
const UiIdTbl* uiGetControlInfo(int n) {
    const UiControlInfo* row = directoryRow(n);
    return row && row->rows ? row->table : nullptr;
}

WORD uiGetControlInfoNum(int n) {
    const UiControlInfo* row = directoryRow(n);
    return row && row->table ? row->rows : 0;
}

// A number outside the directory gives 0, the same value as a dialog without help.
int uiGetControlInfoHelpContext(int n) {
    const UiControlInfo* row = directoryRow(n);
    return row ? row->helpContext : 0;
}

// The bound is always UI_DIALOG_COUNT, even while a test directory is installed. If a directory is
// installed without help tables, the built-in help tables still answer: for example, dialog 3 then
// gets UiHelpFont.
const UiHelpPair* uiGetHelpTable(int n) {
    if (n < 0 || n >= UI_DIALOG_COUNT) return nullptr;
    if (gInstalledInfo && gInstalledHelp) return n < gInstalledCount ? gInstalledHelp[n] : nullptr;
    return kHelpTables[n];
}

// A null directory also clears the help and the count, so directoryRow and uiGetHelpTable fall
// back to the built-in tables together.
void uiFrameInstallDirectory(const UiControlInfo* directory, const UiHelpPair* const* help,
                             int count) {
    gInstalledInfo = directory;
    gInstalledHelp = directory ? help : nullptr;
    gInstalledCount = directory ? count : 0;
}

// ---- Run-time block ----

UiFrameState& uiFrameState() {
    // Constructed and value-initialised on the first call, so every handle, flag and colour starts
    // at zero.
    static UiFrameState state{};
    return state;
}

// This clears only the bindings, the rows' positions, the loaded-for markers and the stored
// tool-tip handles. keepTabType, endCopy, the model tag, the common pictures and the custom
// colours are kept.
void uiFrameClearRunState() {
    UiFrameState& s = uiFrameState();
    s.fields.clear();
    s.current.clear();
    for (int i = 0; i < UI_DIALOG_COUNT; ++i) {
        s.loaded[i] = false;
        s.loadedFor[i].clear();
    }
    for (HWND& w : s.toolTip)
        w = nullptr;
}

// try_emplace value-initialises a new entry (type, size and value zero, selInfo null), and selItem
// is then set to -1 for "no item". An existing entry is returned unchanged. Nodes of an
// unordered_map do not move when the map grows, so the pointer stays valid until
// uiFrameClearRunState.
DevSelRun* uiDevSelRun(const DevSel* field) {
    if (!field) return nullptr;
    auto [it, added] = uiFrameState().fields.try_emplace(field);
    if (added) it->second.selItem = -1;
    return &it->second;
}

// find, not operator[], so asking about a row never records it. An unknown row and a null row both
// give -1.
int uiGetNowDevSelPos(const UiIdTbl* row) {
    if (!row) return -1;
    auto& current = uiFrameState().current;
    auto it = current.find(row);
    return it == current.end() ? -1 : it->second;
}

BOOL uiGetEndCopy() {
    return uiFrameState().endCopy;
}

void uiSetEndCopy(BOOL value) {
    uiFrameState().endCopy = value;
}

int uiGetKeepTabType() {
    return uiFrameState().keepTabType;
}

COLORREF* uiGetCustomColors() {
    return uiFrameState().customColors;
}

// Only indices 0 and 1 exist; any other index gives null, as does a picture not yet loaded.
HBITMAP uiGetCommonBitmap(int i) {
    return i >= 0 && i < 2 ? uiFrameState().commonBitmap[i] : nullptr;
}

HICON uiGetCommonIcon(int i) {
    return i >= 0 && i < 2 ? uiFrameState().commonIcon[i] : nullptr;
}
