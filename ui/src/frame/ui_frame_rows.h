// The row tables: the records every page and child dialog is described by
// (its rows, their bindings and sub-functions, the page list, the
// directory), what every handler is given about its dialog, and the
// run-time record of a binding.
#pragma once

#include "entry/ui_session.h"

#include "common/cdm_select.h"
#include "common/ddmid.h"

#include "win/user32.h"

#include <concepts>
#include <type_traits>

// Refresh-mask bits of a binding.
constexpr DWORD UI_REFRESH_ON_ACTIVE = 1; // read again when a page becomes active
constexpr DWORD UI_REFRESH_ON_CHANGE = 2; // read again after a change
constexpr DWORD UI_REFRESH_ALL = 3;

// Modes of uiGetAllConstraintsUpdate: the refresh-mask bit it serves.
constexpr WORD UI_CONST_ACTIVE = 1; // every item of every list
constexpr WORD UI_CONST_CHANGE = 2; // the selected item only

constexpr DDMID UI_NO_DDMID = 0xFFFF;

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

// One entry of the page list.
struct UiTabSheet {
    int templateId;
    DLGPROC proc;
    int dlgNo;
    int title; // string id of the tab title, -1: the template's own
    int reserved;
    int kindMask; // UI_SHEET_* bits
};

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
