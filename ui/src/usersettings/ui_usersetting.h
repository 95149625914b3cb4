// Saved user settings: named copies of the document settings kept per
// printer model, and the page that lists, saves and applies them.
//
// Saved user settings: up to 20 named copies of the document DEVMODE per
// printer model, kept in the registry, with the page that saves, renames,
// deletes and applies them and shows what an entry holds as a tree.
#pragma once

#include "frame/ui_frame.h"

#include "common/devmode.h"

constexpr int US_MAX_ENTRIES = 20;
constexpr int US_NAME_CHARS = 32;     // without the terminator
constexpr int US_COMMENT_CHARS = 256; // without the terminator
constexpr int US_COMMENT_LIMIT = 255; // what the comment edits take

// Controls of the page and its two dialogs.
constexpr int US_IDC_LIST = 1400;
constexpr int US_IDC_NEW = 1401;
constexpr int US_IDC_CHANGE = 1402;
constexpr int US_IDC_DELETE = 1403;
constexpr int US_IDC_APPLY = 1404;
constexpr int US_IDC_COMMENT = 1406;
constexpr int US_IDC_TREE = 1407;
constexpr int US_IDC_NEW_NAME = 1410;
constexpr int US_IDC_DLG_COMMENT = 1411;
constexpr int US_IDC_CHANGE_NAME = 1412;
constexpr int US_IDC_OK = 1092;

// One saved setting, zeroed when made.
struct UsdmEntry {
    WCHAR name[US_NAME_CHARS + 1];
    WCHAR comment[US_COMMENT_CHARS + 1];
    DWORD readOnly; // 1 for the driver's defaults
    VrmDevmode devmode;
    PrinterDataBlock printerData; // the default entry's only; never stored
    // Bytes the stored "DevMode" held (sizeof(VrmDevmode) for entries made
    // here); an entry of another size is shown but never applied.
    DWORD devmodeBytes;
    UsdmEntry* next;
    UsdmEntry* prev;
};

// ---- The list ----

// Appends a copy of `entry` at the tail and makes it current. Null when 20
// entries exist or memory runs out.
UsdmEntry* AddList(UsdmList* list, const UsdmEntry* entry);
// Removes the entry at a 0-based position: its neighbours are linked, the
// next entry becomes current (the previous one when it was the last).
BOOL UsDeleteUserSetDevMode(UsdmList* list, int position);
// The entry at a 0-based position, null past the end.
UsdmEntry* UsGetUserSetDevMode(const UsdmList* list, int position);
// The 0-based position of an entry of the list, -1 when it is not one.
int UsGetUserSetPosition(const UsdmList* list, const UsdmEntry* entry);
// Frees every entry; the list is empty afterwards.
void UsDeleteAllUserSetDevMode(UsdmList* list);
// The first entry whose name compares equal (lstrcmpW), null none.
UsdmEntry* UsCheckSameName(const UsdmList* list, const WCHAR* name);
// Appends the read-only entry of the driver's defaults for the printer: name
// string 530, no comment. FALSE when the defaults cannot be had or the list
// is full.
BOOL CreateDefaultUsdmList(UsdmList* list, HANDLE printer, DddHandle* ddd);
// TRUE when the entry may be applied: its DEVMODE is whole, one of this
// driver's and of the current DEVMODE's model.
BOOL UsIsUsableEntry(const UsdmEntry* entry, DddHandle* ddd, const VrmDevmode* current);

// ---- The registry ----
// Under HKEY_LOCAL_MACHINE "<string 5016>\<model>\UserSetting\1.0.1.0", the
// model name being the current DEVMODE's; one subkey per entry, "flag01" to
// "flag20" in list order.

// The key path for the DEVMODE's model into `out` (`capacity` characters).
// FALSE when the model name is not terminated within its field, is empty or
// holds a backslash, when string 5016 is missing, or when it does not fit.
BOOL UsRegKeyPath(const VrmDevmode* devmode, WCHAR* out, size_t capacity);
// Frees the list and loads it: at most 20 subkeys in the registry's order,
// the first current. A missing key gives an empty list. FALSE when a subkey
// cannot be opened or an entry cannot be added (what was loaded stays).
BOOL RegLoadUsdmList(UsdmList* list, const VrmDevmode* devmode);
// Writes the list as flag01..flagN in list order. FALSE at the first write
// that fails (what was written before stays written).
BOOL RegSaveUsdmList(const UsdmList* list, const VrmDevmode* devmode);
// Deletes every subkey but flag01..flag`keep`; a delete that fails stops and
// answers FALSE.
BOOL RegDeleteUserSetList(const VrmDevmode* devmode, int keep);

// One sheet's change of the stored list.
enum UsChangeKind : int {
    US_CHANGE_NONE,   // only the defaults' entry, when nothing is stored
    US_CHANGE_PUT,    // `entry` stored under its name, over one of that name
    US_CHANGE_RENAME, // the entry named `oldName` takes `entry`'s name and comment
    US_CHANGE_DELETE, // the entry `entry` is removed
};
struct UsChange {
    UsChangeKind kind;
    const UsdmEntry* entry;
    const WCHAR* oldName;
};
enum UsMergeResult : int {
    US_MERGE_SAVED,      // stored (or nothing had to be)
    US_MERGE_FULL,       // a new entry and 20 are stored
    US_MERGE_NAME_USED,  // a rename to the name of another stored entry
    US_MERGE_NAME_FIXED, // a new entry of the read-only entry's name
    US_MERGE_FAILED,     // the store could not be read, locked or written
};
// Re-reads the stored list, applies `change` to it (the defaults' entry
// first when the store holds none) and writes it as flag01..flagN, all under
// the lock the sheets of every process share, so that what other sheets
// stored meanwhile is kept. `list` becomes the list that is stored (what
// was loaded, when the write fails).
UsMergeResult RegMergeUsdmList(UsdmList* list, const VrmDevmode* devmode, const UsChange& change,
                               HANDLE printer, DddHandle* ddd);

// ---- Equality ----

// 1 when the two DEVMODEs hold equal values in every field the saved
// settings compare (331 only with the document-monitor page flag), else 0.
int UsComparePlwDevmode(const VrmDevmode* saved, const VrmDevmode* current, BOOL monitorPage);
// Whether one field of two DEVMODEs reads alike: the same width and bytes (a
// text up to its terminator, within its field), or neither readable.
BOOL UsSameField(DDMID id, const VrmDevmode* a, const VrmDevmode* b);

// ---- Messages ----

enum UsMessageKind : int {
    US_MSG_DELETE = 0,     // confirm delete: Yes/No
    US_MSG_OVERWRITE = 1,  // a new setting's name exists: Yes/No/Cancel
    US_MSG_NAME_USED = 3,  // change: the name is another entry's
    US_MSG_APPLY = 4,      // confirm apply: Yes/No
    US_MSG_NAME_FIXED = 5, // new: the name is the read-only entry's
    US_MSG_FULL = 6,       // new: the list is full
    US_MSG_UNUSABLE = 7,   // apply: the entry cannot be used
    US_MSG_NOT_SAVED = 8,  // the registry refused the settings
};
// Shows message `kind` over `owner`, captioned with the model name of the
// DEVMODE, formatted with `name` where the kind takes one. The answer of the
// box, 0 when its text cannot be loaded.
int UsMessageBox(HWND owner, int kind, const VrmDevmode* devmode, const WCHAR* name);

// ---- The page ----

BOOL uiInitUserSetting(UiMsgInfo* info);
void UsUpdateItems(UiMsgInfo* info);
// The process-wide first-call flag of UsUpdateItems, cleared for tests.
void UsResetUpdateItemsFlag();

int uiUserSettingList(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row);
BOOL uiUserSettingListDrawItem(HWND hDlg, const DRAWITEMSTRUCT* item);
// The list's item height for a font ascent: a x ascent / b from the
// "UIASCENTPARAM" pair, at least half the icon height, which also stands in
// when the pair is missing, short or divides by zero.
UINT UsListItemHeight(HMODULE resources, int ascent);
int uiUserSettingDelete(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row);
int uiUserSettingReaction(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiIdTbl* row);
INT_PTR uiDlgUsNewSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgUsChangeSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The tree of an entry ----

// One row of the tree tables: a label string, a control id (0: none), the
// field shown, whether the row is a group and its rows, ended by a row whose
// label is 0 or less.
struct UsTreeRow {
    int label;
    int controlId;
    int ddmid;
    int hasChildren;
    const UsTreeRow* children;
};
extern const UsTreeRow UserTreeTop[];

// What the tree builders read: the entry's and the defaults' records, the
// device data, the document-type presets and the monitor-page flag.
struct UsTreeSource {
    const VrmDevmode* devmode;
    const PrinterDataBlock* printerData;
    const VrmDevmode* defaults;
    const PrinterDataBlock* defaultPrinterData;
    DddHandle* ddd;
    const DocTypeFileW* docTypes;
    int docTypeCount;
    BOOL monitorPage;
};

// Refills tree view 1407 of the page with the current entry (or, without
// one, the current DEVMODE) against the printer's defaults.
BOOL UpdateTreeView(UiMsgInfo* info);
// Inserts the rows under `parent`.
void UsUpdateTreeViewSub(HWND tree, HTREEITEM parent, const UsTreeRow* rows,
                         const UsTreeSource* source);
// The text of a row's item: a group's label, or the change marker and the
// value text of a leaf. FALSE with an empty text when the row has none.
BOOL CreateTreeViewItemString(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                              size_t capacity);
// The value text of a leaf row (no marker).
BOOL UsSearchUiString(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                      size_t capacity);
// "<label> : <choice>" of the rows with fixed choices.
BOOL UsSearchUiStringRadio(const UsTreeRow* row, DWORD value, WCHAR* out, size_t capacity);
// "<name> : <value>" of the other rows, by the row's kind.
BOOL UsTree_ViewName(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out, size_t capacity);
// The document-type row: the preset's name.
BOOL UsTree_ViewNameCFG(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                        size_t capacity);
// An installed-option row: On or Off by its bit of the printer data.
BOOL UsTree_ViewNameOPT(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                        size_t capacity);
// A detail row: On or Off by its bit of the DEVMODE's detail word.
BOOL UsTree_ViewNameDetail(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                           size_t capacity);
// The value of a row's field: the bit of an installed option or a detail
// switch, else the field as it is stored (a string as its first bytes are
// not a number: FALSE).
BOOL UsSearchUiStringValueOption(int ddmid, const VrmDevmode* devmode,
                                 const PrinterDataBlock* printerData, DWORD* value);
// The bit of the installed-options word for dm 769..798, 800 and 801; -1
// for any other id.
int UsConvJVDMOPTIONtoVRMOPTION(int ddmid);
// The bit of the detail word (DEVMODE byte 1996) for dm 512..543; -1 else.
int UsConvJVDMGDETAILtoVRMGDETAIL(int ddmid);
