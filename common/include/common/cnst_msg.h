// The constraint engine's messages: the names of settings and values as the
// user reads them, the lists of conflicting settings and of solutions, the
// message boxes, the conflict dialog (template 532) and the change texts of
// the whole-DEVMODE check. Every text comes from the string table of the
// resource library, the module of the owner window (GWLP_HINSTANCE); every
// format goes through the checked formatter (cmn_format.h), and a text that
// cannot be built falls back to its fixed text. User-mode build only.
//
// Values are given as the engine gives them (cnst_engine.h): a pointer to
// the number or to the terminated text, with the type code.
#pragma once

#include "common/cnst_engine.h"
#include "win/user32.h"

#include <string>
#include <vector>

// ---- Texts of the resource library ----

constexpr UINT IDS_CNST_RANGE_FALLBACK = 264;
constexpr UINT IDS_CNST_CAPTION = 265;
constexpr UINT IDS_CNST_CONFLICT_FALLBACK_SOLUTIONS = 270;
constexpr UINT IDS_CNST_SOLUTIONS_HEADING = 271;
constexpr UINT IDS_CNST_NO_SOLUTION = 272;
constexpr UINT IDS_CNST_MARGIN_FALLBACK = 276;
constexpr UINT IDS_CNST_DIMOUT_FALLBACK = 277;
constexpr UINT IDS_CNST_CONFLICT_FALLBACK = 278;
constexpr UINT IDS_CNST_CONFLICTS_HEADING = 279;
constexpr UINT IDS_CNST_UPDATED_HEADING = 280;
constexpr UINT IDS_CNST_SIZE_OPEN = 282;
constexpr UINT IDS_CNST_SIZE_CLOSE = 283;
constexpr UINT IDS_CNST_SIZE_RANGE = 284;
constexpr UINT IDS_CNST_DEFAULT_HEADING = 285;
constexpr UINT IDS_CNST_DEFAULT_FALLBACK = 286;
constexpr UINT IDS_CNST_UNKNOWN_SETTING = 287;
constexpr UINT IDS_CNST_UNKNOWN_VALUE = 288;
constexpr UINT IDS_CNST_CONFLICT_COLUMN_FIRST = 1819; // 1819, 1820
constexpr UINT IDS_CNST_SOLUTION_COLUMN_FIRST = 1821; // 1821, 1822, 1823
constexpr UINT IDS_CNST_SIZE_BY = 5010;               // between width and length
constexpr UINT IDS_CNST_POSTER_BODY = 5042;
constexpr UINT IDS_CNST_POSTER_TOO_BIG = 5043;
constexpr UINT IDS_CNST_POSTER_TOO_SMALL = 5044;
constexpr UINT IDS_CNST_POSTER_FALLBACK = 5045;             // flags 0
constexpr UINT IDS_CNST_POSTER_FALLBACK_NOHEAD_INFO = 5046; // flags 6
constexpr UINT IDS_CNST_POSTER_FALLBACK_BIG = 5047;         // flags 1
constexpr UINT IDS_CNST_POSTER_FALLBACK_ALL = 5048;         // flags 7
constexpr UINT IDS_CNST_POSTER_HEADING = 5055;              // setting, value
constexpr UINT IDS_CNST_RANGE = 5500;                       // setting, minimum, maximum
constexpr UINT IDS_CNST_MARGIN = 5501;   // setting, value, margin-shift value, solution lines
constexpr UINT IDS_CNST_DIMOUT = 5502;   // setting, conflict lines
constexpr UINT IDS_CNST_CONFLICT = 5503; // setting, value (conflicting settings listed)
constexpr UINT IDS_CNST_CONFLICT_UNLISTED = 5504; // setting, value (none listed)

// The conflict dialog and its controls.
constexpr UINT IDD_CNST_CONFLICT = 532;
constexpr int IDC_CNST_CONFLICT_LIST = 533;
constexpr int IDC_CNST_SOLUTION_LIST = 534;
constexpr int IDC_CNST_CLOSE = 5; // closes the dialog as Cancel does

// Its tables: rows of three cells (setting, new or chosen value, current value).
constexpr size_t CNST_TABLE_ROWS = 20;
constexpr size_t CNST_TABLE_CELL = 128; // characters, terminator included
struct CnstTableRow {
    WCHAR cell[3][CNST_TABLE_CELL];
};

// The list of settings already listed: at most 19 ids, then 0.
constexpr size_t CNST_LISTED_MAX = 19;
struct CnstListedIds {
    WORD ids[CNST_LISTED_MAX + 1];
};

// Where a setting's texts come from: the resource library and the records.
struct CnstMsgContext {
    HINSTANCE instance;
    DddHandle* handle;
    const VrmDevmode* devmode;
    const PrinterDataBlock* printerData;
};

// Results of the boxes that ask.
constexpr WORD CNST_MSG_OK = 0;
constexpr WORD CNST_MSG_CANCEL = 1;
constexpr WORD CNST_MSG_DEFAULT_CANCEL = 8; // the confirmation after the Default button
constexpr WORD CNST_MSG_NOT_SHOWN = 2;      // the poster text could not be built

// Flags of the poster text.
constexpr WORD CNST_POSTER_TOO_BIG = 1; // else fewer tiles would do
constexpr WORD CNST_POSTER_NO_HEADING = 2;
constexpr WORD CNST_POSTER_INFO_ONLY = 4; // OK only

// ---- Building blocks ----

// A number in the unit 1, 10 (tenths) or 100 (hundredths), or a text (type
// 20, unit 1). The sign is printed apart, so -5 in tenths reads "-0.5"; with
// `integerOnly` only the quotient. FALSE for a type or unit it does not
// format (`out` then empty).
BOOL cnstUtil_ValueToString(BOOL integerOnly, std::u16string* out, WORD unit, WORD type,
                            const void* value);
// Appends `piece` to a growing text; FALSE when memory runs out.
BOOL cnstMsg_CheckAndCatString(std::u16string* text, const std::u16string& piece);
// Adds a setting to the list of those already listed: TRUE when it was not
// listed (also when the list is full and it could not be added), FALSE when
// it was.
BOOL cnstUtil_AddChangedID(CnstListedIds* listed, DDMID ddmid);

// The setting's name (value null) or the value's name: from the device
// data, cut at its first line feed; numbers for the numeric settings; a user
// paper by its name and size text; with `withSize` a tray that takes user
// sizes with its size range. 0, or 1 when the fallback text (287 for a
// setting, 288 for a value) was used. 2 when memory ran out.
WORD cnstMsg_MakeFunctionItemName(BOOL withSize, const CnstMsgContext* ctx, std::u16string* out,
                                  DDMID ddmid, WORD type, const void* value);
// "setting : value", or the setting's name alone without a value. FALSE when
// memory ran out.
BOOL cnstMsg_MakeConditionString(BOOL withSize, const CnstMsgContext* ctx, std::u16string* out,
                                 DDMID ddmid, WORD type, const void* value);
// The size text of user paper 262..266: "(", width, "x", length, "mm", ")"
// in whole millimetres.
BOOL cnstMsg_MakeUserDefPaperSizeString(const CnstMsgContext* ctx, WORD paper, std::u16string* out);
// The size range of a tray that takes user sizes; FALSE (out empty) for a
// tray that does not or that cannot be read.
BOOL cnstMsg_MakeInputBinSizeString(const CnstMsgContext* ctx, WORD tray, std::u16string* out);
// The conflict lines of an item ("\n\t" and a condition string each), the
// settings listed going into `listed`. FALSE when they cannot be built.
BOOL cnstMsg_MakeConstraintsItemString(BOOL withSize, const CnstMsgContext* ctx, DDMID ddmid,
                                       WORD type, const void* value, const ConstInfo* info,
                                       CnstListedIds* listed, std::u16string* out);
// The size lines of the item's size-test byte, skipping the setting being
// changed and those listed already.
BOOL cnstMsg_MakePaperTrayConstString(const CnstMsgContext* ctx, DDMID ddmid, const ConstInfo* info,
                                      CnstListedIds* listed, std::u16string* out);
// The solution lines: each solution of the item's constraints with the
// value it sets.
BOOL cnstMsg_MakeSolutionItemString(const CnstMsgContext* ctx, const ConstInfo* info,
                                    std::u16string* out);
// The conflict text of the forbidden message (without solutions) and of the
// dialog's fallback (with them). Never fails: the fixed text 278 or 270
// stands in for one that cannot be built.
void cnstMsg_MakeMujyunString(BOOL withSolutions, const CnstMsgContext* ctx, DDMID ddmid, WORD type,
                              const void* value, const ConstInfo* info, std::u16string* out);
// The poster text; FALSE when it cannot be built, the fixed text of the
// flags (0, 1, 6, 7) then in `out`, or `out` empty for other flags.
BOOL cnstMsg_MakePOSTERMessage(WORD flags, const CnstMsgContext* ctx, DDMID ddmid, WORD type,
                               const void* value, std::u16string* out);

// ---- Message boxes ----
// Each shows its text with caption 265 and answers as listed.

// The range message (5500, fallback 264); warning, OK.
void cnstMsg_ConfirmRangeOver(HWND owner, WORD unit, const WCHAR* name, WORD type,
                              const void* minimum, const void* maximum);
// The forbidden message; warning, OK.
void cnstMsg_ConfirmKinshi(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value, const ConstInfo* info);
// The conflict dialog: CNST_MSG_OK when the user pressed OK and solutions
// exist, else CNST_MSG_CANCEL (also while another conflict dialog is open:
// then nothing is shown).
WORD cnstMsg_ConfirmWarning(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                            const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                            const void* value, const ConstInfo* info);
// The margin confirmation (5501, fallback 276); information, OK and Cancel:
// CNST_MSG_OK or CNST_MSG_CANCEL.
WORD cnstMsg_ConfirmMargin(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value, const ConstInfo* info);
// The dim-out message (5502, fallback 277); warning, OK.
void cnstMsg_ConfirmDimout(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value, const ConstInfo* info);
// The poster message; information, OK only with CNST_POSTER_INFO_ONLY, else
// OK and Cancel: CNST_MSG_OK, CNST_MSG_CANCEL, or CNST_MSG_NOT_SHOWN when the
// text could not be built and the flags have no fixed text.
WORD cnstMsg_POSTERMessage(HWND owner, WORD flags, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value);
// The confirmation after the Default button: heading 285 and each changed
// setting with its value (fallback 286); information, OK and Cancel:
// CNST_MSG_OK or CNST_MSG_DEFAULT_CANCEL.
WORD cnstMsg_ShowChangeDevmodeConfirm(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                                      const PrinterDataBlock* printerData, const WORD* changed,
                                      WORD count);
// The change text of the whole-DEVMODE check: heading 280 and each changed
// setting with its current value, then, after a blank line, each of the
// model's sentences in `reasons` once, as a terminated text in a
// global-memory block the caller shows and frees; null when it cannot be
// built.
WCHAR* cnstMsg_ConfirmUpdatedDEVMODE(HINSTANCE instance, DddHandle* handle,
                                     const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                                     const WORD* changed, WORD count,
                                     const std::vector<std::u16string>* reasons = nullptr);

// ---- The conflict dialog ----

// Its procedure; the dialog is opened with a CnstConflictRequest as its
// parameter.
struct CnstConflictRequest {
    CnstMsgContext ctx;
    DDMID ddmid;
    WORD type;
    const void* value;
    const ConstInfo* info;
};
INT_PTR uiDlgConflict(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills the tables and the lists; FALSE when the tables cannot be had.
BOOL InitConflict(HWND dialog, const CnstConflictRequest* request);
// The lists' columns and rows from the tables.
void ShowList_ConflictItem(HWND dialog);
// The tables of a request: conflicts (first row the setting and the chosen
// value) and solutions (setting, new value, current value), at most 20 rows
// each, repeated solution rows removed. FALSE when a setting a row needs
// cannot be read; the rows made until then stay.
BOOL cnstMsgXL_MakeMujyunString(const CnstConflictRequest* request, CnstTableRow* conflicts,
                                WORD* conflictRows, CnstTableRow* solutions, WORD* solutionRows);
BOOL cnstMsgXL_MakeConstraintsItemString(const CnstConflictRequest* request, CnstListedIds* listed,
                                         CnstTableRow* rows, WORD* count);
BOOL cnstMsgXL_MakePaperTrayConstString(const CnstConflictRequest* request, CnstListedIds* listed,
                                        CnstTableRow* rows, WORD* count);
BOOL cnstMsgXL_MakeSolutionItemString(const CnstConflictRequest* request, CnstTableRow* rows,
                                      WORD* count);
// One row: the setting, the value's name and (with `current`) the name of
// the setting's current value, each cut to 127 characters.
BOOL cnstMsgXL_MakeConditionString(const CnstMsgContext* ctx, BOOL withSize, DDMID ddmid, WORD type,
                                   const void* value, BOOL current, CnstTableRow* row);
// Removes every row equal in all three cells to an earlier one.
void cnstMsgXL_MakeUniqueList(CnstTableRow* rows, WORD* count);
