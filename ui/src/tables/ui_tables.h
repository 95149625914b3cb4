// The control tables: one constant table a page or dialog, naming each of
// its controls, the fields it binds, its type or own handler and its aux
// record. The framework's directory points at them by dialog number.
//
// The control tables of the property pages and child dialogs, and the aux
// records their rows point at: list and radio descriptions, sub-tables with
// their sub-functions, help-text, static-text, edit, spin and scroll
// descriptions. The rows are in dispatch order; the directory of
// ui_frame_tables.cpp points at them. Everything here is constant: what a
// handler learns at run time is kept beside the tables (ui_frame_state.h).
#pragma once

#include "pictures/ui_bmp.h"
#include "frame/ui_frame.h"

#include <cstddef>
#include <iterator>

// ---- List descriptions (aux record of list and combo rows) ----

struct UiLbCbTbl {
    WORD kind;      // UI_LB_KIND_*
    WORD textFlags; // kind 2: UI_LB_TEXT_* bits
    WORD tabStop;   // dialog units, with both text flags
    WORD picFlags;  // UI_LB_PIC_* bits
};
constexpr WORD UI_LB_KIND_ITEMS = 1;      // the items of the row's current field
constexpr WORD UI_LB_KIND_FIELDS = 2;     // the row's fields, one line each
constexpr WORD UI_LB_TEXT_NAME = 0x0001;  // the field's display name
constexpr WORD UI_LB_TEXT_ITEM = 0x0002;  // the selected item's name
constexpr WORD UI_LB_PIC_ICON = 0x0002;   // on/off icon by the value; a selection toggles
constexpr WORD UI_LB_PIC_STATE = 0x0004;  // state bitmap by the constraint action
constexpr WORD UI_LB_PIC_COLOUR = 0x0008; // colour swatch of the item's value

extern const UiLbCbTbl LbCbNormalBitmap, LbCbNormalBitmapWMShade, UiLbCbTblIntConst,
    LbCbTblIntConstSet, LbCbOptLst, UiLbCbTblUserSettingConst;

// ---- Radio groups ----

// The group's control ids in item order; a row's position in its group is
// the index of its control id.
struct UiRadioTbl {
    int count;
    const UiCtlId* ids;
};
extern const UiRadioTbl UiRadioTblFnt, UiRadioTbleWMRound, UiRadioTblClrEachObj,
    UiRadioTblInsertSheetType, UiRadioTblOrient, UiRadioTblExtraLayout, UiRadioTblBookletDir,
    UiRadioTblMgn, UiRadioTblMsiOrient;

// ---- Help-text rows ----

// The control of the row whose selection the help text follows, -1 none.
struct UiHelpStr {
    UiCtlId control;
};
extern const UiHelpStr HelpStrIntHelp, HelpStrMSIHelp;

// ---- Sub-function user data ----

// The rows shown only for one field of a list: the list control whose
// current field decides, that field, and whether its value is compared with
// `value` (shown on equal for uiShowWindow, on different for
// uiShowWindowBannerTitle).
struct UiShowWindowTbl {
    UiCtlId list;
    UiDdmId ddmid;
    int compare;
    int value;
};
extern const UiShowWindowTbl ShowWindowUserName, ShowWindowHostName, ShowWindowBannerTitle;

// uiConstSelectFuncID: the list control whose current field the row follows.
struct UiConstSelectTbl {
    UiCtlId list;
    int reserved;
};
extern const UiConstSelectTbl ConstSelectInitConstSet;

// uiShowWindowExLayout: the layout kind (DDMID 341) the row belongs to.
struct UiExLayoutTbl {
    WORD layout;
};
extern const UiExLayoutTbl ExLayoutMNup, ExLayoutRensha, ExLayoutPoster, ExLayoutBooklet;

// ---- Sub-tables ----

extern const SubFunc SubFuncVerOsName, SubFuncCnstOHP, SubFuncCnstMargin, SubFuncCnstNup,
    SubFuncCnstDocType, SubFuncInitConstSet, SubFuncInitUserName, SubFuncInitHostName,
    SubFuncInitBannerTitle, SubFuncClrtHVC, SubFuncInitMNup, SubFuncInitRensha, SubFuncInitPoster,
    SubFuncInitBooklet;
extern const SubIdTbl SubIdTbl_Admin, SubIdTblVerOsName, SubIdTblCnstOHP, SubIdTblCnstMargin,
    SubIdTblCnstNup, SubIdTblCnstDocType, SubIdTblInitConstSet, SubIdTblInitUserName,
    SubIdTblInitHostName, SubIdTblInitBannerTitle, SubIdTblClrtHVC, SubIdTblInitMNup,
    SubIdTblInitRensha, SubIdTblInitPoster, SubIdTblInitBooklet;

// ---- Edit, spin, scroll and static-text descriptions ----

// Text checks of the text edits.
extern const EditStrInt StrCheckUserName, StrCheckHostName, StrCheckBannerTitle, StrCheckWMStrings;
extern const EditTbl EditTbl_Num_Unsigned, EditTbl_Num_Signed, EditTbl_Num_Float, EditTbl_Num_Zoom,
    EditTbl_Num_MNup, EditTbl_Num_FontSize, EditTbl_Num_Position, EditTbl_Num_Angle,
    EditTbl_DTComment, EditTbl_UsEditComment, EditStrWMStrings, EditIntUserName, EditIntHostName,
    EditIntBannerTitle;

struct SpinTbl {
    DWORD flags; // UI_SPIN_TENS
    DWORD busy;  // run time, kept beside the table by the spin rows
};
constexpr DWORD UI_SPIN_TENS = 0x20; // the position counts in tens of the stored value
extern const SpinTbl SpinTbl_Common, SpinTbl_FontSize;

struct ScrollTbl {
    DWORD orientation; // UI_SCROLL_HORIZONTAL, otherwise vertical
    DWORD pageStep;
};
constexpr DWORD UI_SCROLL_HORIZONTAL = 1;
// One of the descriptions is named as the record type: after it, the type is
// `struct ScrollTbl` or UiScrollTbl.
using UiScrollTbl = ScrollTbl;
extern const UiScrollTbl ScrollTbl, ScrollTblColor, ScrollTblAngle;

// A static text showing a fixed text: the text when set, else the string of
// the resource library when not 0.
struct StaticStringRec {
    const WCHAR* text;
    int stringId;
};
extern const StaticStringRec uiStaticString_OS;

// ---- Shared binding arrays ----

constexpr int UI_INIT_CONST_FIELDS = 12;
constexpr int UI_PIC_PAPER_LAYOUT_FIELDS = 9;
extern const DevSel DevSelInitConst[UI_INIT_CONST_FIELDS];
extern const DevSel DevSelPicPaperLayout[UI_PIC_PAPER_LAYOUT_FIELDS];
// DevSelOptList: ui_frame.h.

// ---- The tables ----

// A row's field count and binding array, or none.
#define UI_FIELDS(array) (int)std::size(array), array
#define UI_NO_FIELDS 0, nullptr

extern const UiIdTbl UiIdTblPaperOutput[27], UiIdTblGraphics[13], UiIdTblWaterMark[40],
    UiIdTblFont[3], UiIdTblInit[8], UiIdTblOption[3], UiIdTblBrightdesk[2], UiIdTblUserSetting[6],
    UiIdTblUsNewSetting[1], UiIdTblUsChangeSetting[2], UiIdTblVersion[5], UiIdTblBDVersion[5],
    UiIdTblOhpSheet[5], UiIdTblColor[28], UiIdTblDetAil[4], UiIdTblMargin[15],
    UiIdTblExtraLayout[40], UiIdTblMsiOrient[4];

// ---- Name registry ----

// What a row points at, by name, for the suites and diagnostics: every own
// handler, sub-function callback and record the tables use.
struct UiHandlerName {
    UiRowHandler handler;
    const char* name;
};
struct UiCallbackName {
    UiSubFuncProc callback;
    const char* name;
};
struct UiRecordName {
    const void* record;
    const char* name;
};
extern const UiHandlerName uiHandlerNames[];
extern const size_t uiHandlerNameCount;
extern const UiCallbackName uiCallbackNames[];
extern const size_t uiCallbackNameCount;
extern const UiRecordName uiRecordNames[];
extern const size_t uiRecordNameCount;

// The registered name, or null.
const char* uiTableNameOf(UiRowHandler handler);
const char* uiTableNameOf(UiSubFuncProc callback);
const char* uiTableNameOf(const void* record);
