// The property-page framework: the control tables every page and child
// dialog is described by, the common bodies of their dialog procedures, the
// dispatch of each message to the rows, the read-back of settings and
// selectable lists when a page becomes active, labels and permission
// dimming.
//
// The tables are constant. What the framework learns at run time (a row's
// current binding; a binding's value, type, size, list and selected item)
// lives in one process-wide block beside them, keyed by the row and the
// binding, so that rows bound to one binding array share its state. The
// block serves one sheet at a time and is cleared by ui_Init.
#pragma once

#include "entry/ui_session.h"

#include "common/cdm_select.h"
#include "common/ddmid.h"

#include "win/propsheet.h"
#include "win/user32.h"

#include <concepts>
#include <type_traits>

// ---- Private page messages ----

constexpr UINT UIM_REFRESH =
    WM_USER + 1500; // wParam: id of the changing edit or 0; lParam: changed list
constexpr UINT UIM_PAGE_END = WM_USER + 1501;       // the session ends; sent with no UiMsgInfo
constexpr UINT UIM_RESET = WM_USER + 1503;          // rows go back to the saved values
constexpr UINT UIM_SHOW_CONST_MSG = WM_USER + 1504; // posted: show the pending constraint message
static_assert(UIM_REFRESH == 2524 && UIM_PAGE_END == 2525 && UIM_RESET == 2527 &&
              UIM_SHOW_CONST_MSG == 2528);

// ---- Control types ----

enum UiControlType : int {
    UI_CTL_PICTURE = 0, // picture or custom: the row names its handler
    UI_CTL_COMBO = 1,
    UI_CTL_LIST = 2,
    UI_CTL_STATIC_PICTURE = 3, // the row names its handler
    UI_CTL_EDIT = 4,
    UI_CTL_RADIO = 5,
    UI_CTL_BUTTON = 6,
    UI_CTL_CHECK = 7,
    UI_CTL_SCROLL = 8,
    UI_CTL_SPIN = 9,
    UI_CTL_STATIC_TEXT = 10,
    UI_CTL_HELP_TEXT = 11,
};

// ---- Dialog numbers ----

constexpr int UI_DLG_NONE = -1; // a dialog without a control table
constexpr int UI_DLG_PAPER = 0;
constexpr int UI_DLG_GRAPHICS = 1;
constexpr int UI_DLG_WATERMARK = 2;
constexpr int UI_DLG_FONT = 3;
constexpr int UI_DLG_INIT = 4;
constexpr int UI_DLG_OPTION = 5;
constexpr int UI_DLG_MONITOR = 6;
constexpr int UI_DLG_USER_SETTING = 7;
constexpr int UI_DLG_US_NEW = 8;
constexpr int UI_DLG_US_CHANGE = 9;
constexpr int UI_DLG_VERSION = 10;
constexpr int UI_DLG_BD_VERSION = 11;
constexpr int UI_DLG_OHP = 12;
constexpr int UI_DLG_COLOR = 13;
constexpr int UI_DLG_DETAIL = 14;
constexpr int UI_DLG_MARGIN = 15;
constexpr int UI_DLG_EXTRA_LAYOUT = 16;
constexpr int UI_DLG_MSI_ORIENT = 17;
constexpr int UI_DLG_DEBUG = 18; // the debug-switch dialog: no row of the directory
constexpr int UI_DIALOG_COUNT = 18;
constexpr int UI_TAB_PAGE_COUNT = 8; // dialog numbers 0..7 are tab pages

// Sheet kinds (page-list masks).
constexpr int UI_SHEET_DEVICE = 1;
constexpr int UI_SHEET_DOCUMENT = 2;

// Refresh-mask bits of a binding.
constexpr DWORD UI_REFRESH_ON_ACTIVE = 1; // read again when a page becomes active
constexpr DWORD UI_REFRESH_ON_CHANGE = 2; // read again after a change
constexpr DWORD UI_REFRESH_ALL = 3;

// Modes of uiGetAllConstraintsUpdate: the refresh-mask bit it serves.
constexpr WORD UI_CONST_ACTIVE = 1; // every item of every list
constexpr WORD UI_CONST_CHANGE = 2; // the selected item only

constexpr DDMID UI_NO_DDMID = 0xFFFF;

// ---- Records ----

struct UiIdTbl;

// What every handler is given about the dialog a message reached.
struct UiMsgInfo {
    HWND hDlg;
    BOOL permission; // the session's
    int dlgNo;
    // Tab pages: the sheet window; child dialogs and nested-sheet pages: the
    // page that opened them.
    HWND parent;
    VrmDevmode* devmode;
    PrinterDataBlock* printerData;
};

// A row's handler (the type's, or its own).
typedef int (*UiRowHandler)(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiIdTbl* row);
// A sub-function: 0 skips the row's handler for this message.
typedef int (*UiSubFuncProc)(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiIdTbl* row, const void* userData);

// The two kinds of number a table holds, each in a type of its own so that
// one cannot be written where the other belongs: a control id of a dialog
// template takes an int (a literal), a field id only a DDMID (a name of
// common/ddmid.h). Both read back as plain numbers.
template <class Value> struct UiTypedId {
    Value id;
    UiTypedId() = default;
    template <class T>
    requires std::same_as<T, Value>
    constexpr UiTypedId(T value) : id(value) {}
    constexpr operator Value() const { return id; }
};
using UiCtlId = UiTypedId<int>;
using UiDdmId = UiTypedId<DDMID>;
static_assert(std::is_convertible_v<int, UiCtlId> && std::is_convertible_v<DDMID, UiDdmId>);
static_assert(!std::is_convertible_v<DDMID, UiCtlId> && !std::is_convertible_v<int, UiDdmId>);
static_assert(!std::is_convertible_v<UiDdmId, UiCtlId> && !std::is_convertible_v<UiCtlId, UiDdmId>);

// One field a row shows.
struct DevSel {
    UiDdmId ddmid;     // UI_NO_DDMID: none
    DWORD refreshMask; // UI_REFRESH_* bits
};

// What a binding holds at run time (shared by every row bound to it).
struct DevSelRun {
    WORD type;              // value type of the field
    DWORD size;             // value size
    CdmValue value;         // a number, or a text inside the working block
    CdmSelectInfo* selInfo; // the locked selectable list, null without one
    int selItem;            // position of the value in an item list, -1 none
};

struct SubFunc {
    WORD messageMask; // UiMsgFlg bits
    WORD notifyMask;  // UiSubMsgFlg bits, 0: every notification
    UiSubFuncProc callback;
    const void* userData;
};

struct SubIdTbl {
    int admin; // 1: the row stays enabled without permission
    const SubFunc* func;
};

// One control of a dialog.
struct UiIdTbl {
    UiCtlId controlId; // -1: a row that only binds fields
    int fieldCount;
    const DevSel* fields;
    int type;             // UiControlType
    UiRowHandler handler; // null: the handler of the type
    const void* aux;      // type-specific description
    UiCtlId labelControl; // static showing the field's name, -1 none
    int labelString;      // string giving the label's mnemonic, -1 none
    const SubIdTbl* sub;
};

// Message and notification bits of the sub-function masks.
struct UiMsgBit {
    UINT message;
    WORD bit;
};
extern const UiMsgBit UiMsgFlg[2];    // UIM_REFRESH -> 1, WM_NOTIFY -> 2
extern const UiMsgBit UiSubMsgFlg[2]; // PSN_SETACTIVE -> 1, PSN_KILLACTIVE -> 2

// One entry of the page list.
struct UiTabSheet {
    int templateId;
    DLGPROC proc;
    int dlgNo;
    int title; // string id of the tab title, -1: the template's own
    int reserved;
    int kindMask; // UI_SHEET_* bits
};
constexpr int UI_TAB_SHEET_ROWS = 8;
extern const UiTabSheet uiTabSheet[UI_TAB_SHEET_ROWS];

// One dialog of the directory. Which printer its lists were loaded for is
// run-time state of the framework, kept apart (CheckMyIconName).
struct UiControlInfo {
    const UiIdTbl* table;
    WORD rows;
    WORD reserved;
    int helpContext; // WinHelp context of the dialog, 0 none
};

// {control id, help context} pairs ended by {0, 0}.
struct UiHelpPair {
    DWORD controlId;
    DWORD context;
};

struct UiControlFuncRow {
    int type;
    UiRowHandler handler;
};
extern const UiControlFuncRow uiControlFunc[];

// The text check of a text edit row.
struct EditStrInt {
    char low, high; // the allowed range, high 0: no character check
    char reserved[2];
    const char* allowed; // further allowed characters, or null
    int warning;         // string of the warning box, -1 none
    int reserved2;
};

// The description of an edit row (its aux record), shared by every row that
// uses it.
struct EditTbl {
    WORD flags; // UI_EDIT_* bits
    WORD places;
    WORD maxLength;
    WORD reserved;
    int busy;       // run time: the row commits its text
    int suppressed; // run time: the paired spin control changes the value
    const EditStrInt* textCheck;
    int reserved2;
};
constexpr WORD UI_EDIT_NUMBER = 0x0001;
constexpr WORD UI_EDIT_TRUNCATE = 0x0002;
constexpr WORD UI_EDIT_DECIMAL = 0x0010;
constexpr WORD UI_EDIT_TENFOLD = 0x0020;
constexpr WORD UI_EDIT_SIGNED = 0x0100;
constexpr WORD UI_EDIT_UNSIGNED = 0x0200;
constexpr WORD UI_EDIT_NO_BLANK = 0x1000;
// Live: the row commits on every change of its text, and the refresh its
// own change causes does not rewrite it.
constexpr WORD UI_EDIT_LIVE = 0x2000;

// Push-button descriptions (the aux record of a type-6 row).
struct DialogInfo {
    int templateId;
    DLGPROC proc;
    int dlgNo; // compared only with -1: the dialog has no control table
    int reserved[2];
};
enum UiButtonKind : int {
    UI_BTN_OWN = 0,
    UI_BTN_OK = 1,
    UI_BTN_CANCEL = 2,
    UI_BTN_DEFAULT = 3,
    UI_BTN_DIALOG = 4,
    UI_BTN_SHEET = 5,
    UI_BTN_DOCUMENT = 6,
    UI_BTN_HELP = 7,
};
struct ButtonInfo {
    int kind;
    const DialogInfo* dialogs; // kinds 4 and 5
    WORD count;                // kinds 4 and 5: dialogs; kind 6: string of the document
    int startTemplate;         // kind 5: page shown first; -1 otherwise
    int check;                 // 1: check the field below before opening
    int ddmid;
};
extern const ButtonInfo ButtonOk, ButtonCancel, ButtonDefault, ButtonHelp;

// The buttons every dialog shares, searched after its own rows.
constexpr int UI_COM_BUTTON_ROWS = 5;
extern const UiIdTbl UiIdTblComButton[UI_COM_BUTTON_ROWS];

// Controls disabled without permission, by dialog number; -1 ends a list.
extern const int* const lpuiAdminDimOut[19];

// The installed-option bindings of the option page.
constexpr int UI_OPTION_FIELDS = 32;
extern const DevSel DevSelOptList[UI_OPTION_FIELDS];

// ---- The directory ----

// The table and row count of dialog n; null and 0 for a number outside it
// or a dialog without rows.
const UiIdTbl* uiGetControlInfo(int n);
WORD uiGetControlInfoNum(int n);
int uiGetControlInfoHelpContext(int n);
// The help table of dialog n, null without one.
const UiHelpPair* uiGetHelpTable(int n);

// ---- Process-wide state ----

BOOL uiGetEndCopy();
void uiSetEndCopy(BOOL value);
// The run-time state of a binding and a row's current binding.
DevSelRun* uiDevSelRun(const DevSel* field);
int uiGetNowDevSelPos(const UiIdTbl* row);
// The kind of the open sheet (UI_SHEET_*), as ui_PropSheetInit stored it.
int uiGetKeepTabType();
// The custom colours of the colour chooser.
COLORREF* uiGetCustomColors();
// The common pictures (bitmaps 224 and 223, icons 252 and 253), null until
// loaded.
HBITMAP uiGetCommonBitmap(int i);
HICON uiGetCommonIcon(int i);

// ---- Accessors ----

const DevSel* uiGetPosDevSel(const UiIdTbl* row, int i);
const DevSel* uiGetPosDmData(const UiIdTbl* row, int i);
const DevSel* uiGetNowDmData(const UiIdTbl* row);
CdmSelectInfo* uiGetPosSelInfo(const UiIdTbl* row, int i);
CdmSelectInfo* uiGetNowSelInfo(const UiIdTbl* row);
const WCHAR* uiGetPosFuncName(const UiIdTbl* row, int i);
int uiGetSelDevPosNowSelItemPos(const UiIdTbl* row, int i);
int uiGetNowSelItemPos(const UiIdTbl* row);
void uiSetNowDevSelPos(const UiIdTbl* row, int i);
// The first item equal to the value (cdmCompare with `type`) among the
// first `count` items of a list; -1 none.
int uiSelectSearchSelPos(const CdmSelectInfo* info, const CdmValue* value, WORD type, int count);
// The row with that control id; null none.
const UiIdTbl* uiSameIdTbl(const UiIdTbl* rows, int count, int controlId);
// The function-constraint action of the row's current field (0 enabled, 1
// disabled) and the settings it looks at. FALSE when it cannot be read.
BOOL uiGetNowFuncConst(const UiIdTbl* row, WORD* action, const CnstRelatedList** related);
// Enables or disables the row's control by that action.
BOOL uiCheckFuncConst(HWND hDlg, const UiIdTbl* row, WORD* action);
// A list whose items are limits rather than values to pick: a range, a range
// with step or a text input.
inline bool uiIsRangeMethod(WORD method) {
    return method == CDM_SEL_RANGE || method == CDM_SEL_RANGESTEP || method == CDM_SEL_TEXT;
}
// Items 1 and 0 of a range list. FALSE otherwise.
BOOL uiGetSelItemMaxMin(DDMID id, CdmValue* max, CdmValue* min);
// Reads the field's value into its run-time state; a field without a DDMID
// succeeds without reading.
BOOL uiGetDmIdData(const DevSel* field, const VrmDevmode* devmode,
                   const PrinterDataBlock* printerData);
// A number field of the working data written in its own type and width.
BOOL uiWriteDmNumber(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD value);
WORD uiGetDmDataType(const DevSel* field);
CdmValue* uiGetDmDevData(const DevSel* field);
DDMID uiGetDmDdmId(const DevSel* field);
HINSTANCE uiGetDlgHInst(HWND hwnd);
HWND uiGetDlgHWnd(const UiMsgInfo* info);
int uiGetDlgNo(const UiMsgInfo* info);
BOOL uiGetDdmPrtData(const UiMsgInfo* info, VrmDevmode** devmode, PrinterDataBlock** printerData);
BOOL uiGetDdmPrtDataByHDlg(HWND hwnd, VrmDevmode** devmode, PrinterDataBlock** printerData);
UiLParam* uiTabGetUiLParamTblPtr(HWND hwnd);
UiData* uiGetHwndUiData(HWND hwnd);
DddHandle* uiGetFileInfo(HWND hwnd);
VrmDevmode* uiGetDevmodeData(const UiMsgInfo* info);
PrinterDataBlock* uiGetPrinterData(const UiMsgInfo* info);
// The save slot of the session's current level; null without one.
DevPrt* uiGetChildCancelBuf(const UiMsgInfo* info);
// The working data into a slot; the slot, or null on failure.
DevPrt* uiCopyOrgDevPrt(const UiMsgInfo* info, DevPrt* slot);
// A slot into the working data.
BOOL uiCopyCancelDevPrt(const UiMsgInfo* info, const DevPrt* slot);
void uiInitMsgInfo(HWND hwnd, HWND parent, int dlgNo, UiMsgInfo* info);
// Sends UIM_REFRESH with the row's control id to every row of the dialog.
BOOL uiWMCommentControl(const UiIdTbl* row, WORD* changed, UiMsgInfo* info);

// ---- Dispatch and page bodies ----

int uiAllControl(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
                 int count, int defaultResult);
// The row a message for one control goes to: the dialog's rows first, then
// the common buttons; null when none.
const UiIdTbl* uiFindControlRow(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiIdTbl* rows, int count);
int uiCallFunc(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
               const UiIdTbl* rows, int count);
INT_PTR uiDlgMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n);
INT_PTR uiDlgDialogMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n);
INT_PTR uiDlgTabMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n);

int uiInitDialog(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiIdTbl* rows, int n, UiLParam* session, int count);
// kind 1 for tab pages, 2 for pages of nested sheets.
int uiNotify(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
             const UiIdTbl* rows, int count, int kind, HWND toolTip);
int uiSetActive(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                const UiIdTbl* rows, int count, int kind);
int uiKillActive(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiIdTbl* rows, int count);
// Fetches the lists of every binding while the dialog's lists are loaded for
// no printer and the dialog has its session.
void uiFetchUnloadedSelectInfo(HWND hDlg, int n, const UiIdTbl* rows, int count);
// A PSN_SETACTIVE pass over the rows, as the sheet would send it.
int uiSetActivePass(UiMsgInfo* info, const UiIdTbl* rows, int count);
int uiKillActivePass(UiMsgInfo* info, const UiIdTbl* rows, int count);

BOOL uiGetAllDmIdData(const UiIdTbl* rows, int count, const VrmDevmode* devmode,
                      const PrinterDataBlock* printerData);
void uiNowSelDevPosChange(const UiIdTbl* rows, int count);
BOOL uiGetAllConstraintsUpdate(HWND hDlg, const UiIdTbl* changedRow, const UiIdTbl* rows, int count,
                               WORD mode, const WORD* changed);
BOOL uiConstraintsUpdate(HWND hDlg, const DevSel* field, WORD mode, const WORD* changed);
BOOL uiConstReAlloc(UiMsgInfo* info);
void uiFuncNameSet(HWND hDlg, const UiIdTbl* rows, int count);
// The label text of a field name and a label string (the mnemonic's source),
// into `out` (256 characters). FALSE when it does not fit.
BOOL uiMakeLabel(const WCHAR* name, const WCHAR* labelString, WCHAR* out);

// The whole-DEVMODE check of the constraint engine over the dialog's
// session's working data: an answer 4 makes its text the pending
// message; otherwise the pending message is cleared, unless `keepPending`
// (activation), which also skips the check while a message is pending.
BOOL uiCheckSessionSettings(HWND hDlg, BOOL byFormName, BOOL keepPending);

// ---- Text utilities of the handlers ----

// The value as text: with 0 places as cdmDmConvertStr gives it; otherwise
// split by 10^places into whole and fraction ("-" before the magnitude of a
// negative value when `isSigned`), the fraction padded to `places` digits.
// The text is moveable memory (cMoveMemAlloc) the caller frees. FALSE for a
// string value with places, more than 9 places or no memory.
BOOL uiNumtoStr(WCHAR** text, int places, BOOL isSigned, WORD type, const void* value);
// Flags of uiIsStr.
constexpr WORD UI_ISSTR_DECIMAL = 0x0010;  // one "." and at most `places` digits after it
constexpr WORD UI_ISSTR_SIGN = 0x0101;     // both bits: a leading "+" or "-" is skipped
constexpr WORD UI_ISSTR_NO_BLANK = 0x1000; // a text of white space only is refused
constexpr WORD UI_ISSTR_EMPTY_OK = 0x2000; // the answer for an empty remainder
// Checks an ANSI text: every character (after the sign and the decimal
// point the flags allow) in `allowed`, or without a set between low and high.
BOOL uiIsStr(const char* text, char low, char high, const char* allowed, WORD flags, int places);
// The text in the OEM code page, in new moveable memory the caller frees.
BOOL uiWideCharToMultiByte(const WCHAR* text, char** ansi);
// Unlinks and frees the i-th node (from 0) of a stamp list with its record.
BOOL uiWMRemoveAtList(StampList* list, int i);
// Removes the first node up to n times.
BOOL uiWMRemoveAllList(StampList* list, int n);

// The pending constraint message.
void uiCheckConstMsg(HWND hDlg);
void uiDisplayConstMsg(HWND hDlg);
// Stores a message text (which the session then owns) as the pending one,
// freeing what was pending; null clears it.
void uiSetPendingConstMsg(UiData* data, WCHAR* text);

// 1 when the dialog's lists were not loaded for the session's printer (the
// marker then holds it), else 0.
int CheckMyIconName(UiMsgInfo* info);
void uiLoadCommonPic(HINSTANCE resources);

// The bypass-tray fit of the output paper: 2 only the normal feed fits, 3
// both feeds fit, 4 the size does not fit the bypass tray.
WORD uiCheckMsiOrient(HWND page, const VrmDevmode* devmode, const PrinterDataBlock* printerData);

// ---- The write path ----

// Answers of uiSetRightData.
constexpr int UI_SET_FAILED = -1;
constexpr int UI_SET_FOLLOW_UP_FAILED = 0; // the change stands, a follow-up write failed
constexpr int UI_SET_ACCEPTED = 1;
constexpr int UI_SET_REFUSED = 2;
constexpr int UI_SET_UNCHANGED = 3;

// The one way a control changes a setting: `value` (in `type`, as cdmSetData
// takes it) for the field, checked by the constraint engine with the page as
// the owner of its messages. 1: stored with every consequence and follow-up,
// `*changed` the settings that changed (0-terminated, global memory); 0: as
// 1, but a follow-up write failed; 2: refused, the working data as it was; 3:
// the value in force already; -1: failure, the working data as it was. The
// caller hands the list to uiUpdateDisplay on 1 and 0. Nothing a page holds
// (a binding's list, a constraint state) may be kept across the call: the
// bypass-tray orientation dialog it may open leaves and activates the page.
int uiSetRightData(UiMsgInfo* info, const DevSel* field, WORD type, const void* value,
                   WORD** changed);
// The refresh after a change: the sheet marked changed, every binding read
// again, the constraint states of the changed bindings recomputed, UIM_REFRESH
// to every row (wParam the changing row's id when it is a live edit), the
// labels; the list freed. FALSE when the fields or states cannot be had.
BOOL uiUpdateDisplay(const UiIdTbl* row, WORD* changed, UiMsgInfo* info);
// The bypass-tray orientation dialog over the page; FALSE when it cannot be
// opened.
BOOL ShowMsiOrientDialog(UiMsgInfo* info);

// ---- Session start and end, page list ----

void ui_Init();
void ui_End();
PROPSHEETPAGEW* ui_PropSheetInit(int kind, int* count, BOOL monitor);
void ui_PropSheetDelete(PROPSHEETPAGEW* pages);

// ---- Dialog procedures (forward to the bodies) ----

INT_PTR uiDlgPaperOutput(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgGraphics(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgWaterMark(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgFont(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgInit(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgOption(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgBrightdesk(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgUserSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgColor(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgDetail(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgOhpSheet(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgExtraLayout(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgMsiOrient(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgMargin(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// The watermark page's drag cursors (0: over a text, 1: dragging it),
// loaded while the page lives; null otherwise.
HCURSOR uiGetWMDragCursor(int i);

// ---- Handlers of the control types and the pieces built elsewhere ----

int uiComboBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiListBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiRadio(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiButton(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiCheckBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiScroll(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiSpin(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiStaticString(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiHelpText(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// Apply and Cancel (kind 1 tab page, 2 nested-sheet page).
int uiApply(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
            int count, int kind);
int uiReset(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
            int count, int kind);
// Help for dialog n through the driver's help file: PSN_HELP opens the
// contents on a tab page and the dialog's topic elsewhere, WM_HELP and
// WM_CONTEXTMENU the topic of a control from the dialog's help table. 0
// when nothing was opened (no table, no help file).
int uiHelp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int n);

// Page hooks: default stamps, the saved-settings list, change markers.
BOOL uiWMRegistDefaultStamp(UiMsgInfo* info);
BOOL uiInitUserSetting(UiMsgInfo* info);
void UsUpdateItems(UiMsgInfo* info);
int uiMarkerCreateOnDlg(HWND page, int dlgNo);
HWND uiMarkerHintCreateOnDlg(HWND page, int dlgNo);
BOOL uiMarkerDrawItem(HWND page, const DRAWITEMSTRUCT* item);
int uiMarkerJudge(HWND page, int buttonId);
BOOL uiMakerShowToolHintText(HWND page, int buttonId, NMTTDISPINFOW* request);
void uiMarkerDeleteAll();
// Repaints the change marker of a button.
void uiMarkerInvalidate(int buttonId);
