// The watermark editor: the record transfers between the DEVMODE and
// memory, the stamps registered per printer model (the sheet's stamp list,
// their registry key and the default stamps of the resource library) and the
// rows of the watermark page that choose, register and delete them.
#pragma once

#include "frame/ui_frame.h"
#include "entry/ui_session.h"
#include "tables/ui_tables_handlers.h"
#include "watermark/ui_watermark.h"

#include "ui/printer_ui.h"

#include "common/cddd.h"

#include "win/advapi32.h"

#include <cstddef>

static_assert(offsetof(RegStampData, wm) == 2, "the stamp record: the id, then the watermark");

// The fixed head of a default stamp of the resource library; the face name
// (ANSI, NUL-terminated) follows it, then one filler byte after the face's
// NUL, then the text (ANSI, NUL-terminated). Every flag counts as set when
// it is not 0; the colour is red + green x 256 + blue x 65536.
#pragma pack(push, 1)
struct RcwmRecord {
    WORD id;
    WORD centre;
    WORD corner;
    WORD firstPage;
    WORD transparent;
    WORD frame;
    WORD size;
    WORD style;
    WORD red;
    WORD green;
    WORD blue;
    SHORT angle;
};
#pragma pack(pop)
static_assert(sizeof(RcwmRecord) == 24 && offsetof(RcwmRecord, size) == 12 &&
                  offsetof(RcwmRecord, red) == 16 && offsetof(RcwmRecord, angle) == 22,
              "default stamp layout");

constexpr int WM_STAMP_MAX = 20;             // stamps of a printer model
constexpr WORD WM_STAMP_ID_CURRENT = 0xFFFF; // the id of a record read from the DEVMODE
constexpr int WM_TEXT_CHARS = 65;
constexpr int WM_FACE_CHARS = 64;
// List entries before the stamps: the driver's default watermark and the
// user's own.
constexpr int WM_SEL_DEFAULT = 0;
constexpr int WM_SEL_USER = 1;
constexpr int WM_SEL_FIRST_STAMP = 2;
constexpr int WM_SEL_LAST = WM_SEL_FIRST_STAMP + WM_STAMP_MAX;

// The page's controls that the editor's rows name.
constexpr int IDC_WM_PREVIEW = 16101;
constexpr int IDC_WM_LIST = 16103;
constexpr int IDC_WM_TEXT = 16106;
constexpr int IDC_WM_COMMENT = 16137;
constexpr int IDC_WM_REGIST = 16152;
constexpr int IDC_WM_DELETE = 16153;
constexpr int IDC_WM_DEFAULT = 1090;

// Strings of the editor in the resource library.
constexpr int IDS_WM_LIST_DEFAULT = 11916;
constexpr int IDS_WM_LIST_USER = 11917;
constexpr int IDS_WM_NO_STAMP_ID = 11918;
constexpr int IDS_WM_REG_ROOT_KEY = 5016;

// ---- Record transfers ----

// Which dm ids a transfer takes: the current watermark or the user's copy,
// and the twelve fields that the drawing reads or all fifteen.
enum WMRecordSet { WM_RECORD_CURRENT = 0, WM_RECORD_USER = 1 };
enum WMRecordFields { WM_FIELDS_DRAWN = 12, WM_FIELDS_ALL = 15 };

// One field of the record: its dm ids, value type and place.
struct WMField {
    DDMID current;
    DDMID user;
    WORD type;
    size_t offset;
    size_t size; // bytes; for texts the field's bytes
};
// The fifteen fields in record order, the twelve the drawing reads first.
extern const WMField kWMFields[WM_FIELDS_ALL];

// A whole record from the DEVMODE's dm ids, texts terminated within their
// fields. `out` is written only when every field was read.
BOOL uiWMReadRecord(const VrmDevmode* devmode, WMRecordSet set, WMRecordFields fields,
                    WMInfoFile* out);
// Writes the fields of `in` to the dm ids; the DEVMODE is changed only when
// every field could be written.
BOOL uiWMWriteRecord(VrmDevmode* devmode, WMRecordSet set, WMRecordFields fields,
                     const WMInfoFile* in);
// The fields of a table written; the DEVMODE is changed only when every
// one could be.
BOOL uiWMWriteFields(VrmDevmode* devmode, WMRecordSet set, const WMField* table, int fields,
                     const WMInfoFile* in);
// The device data's defaults of the fifteen current fields (a field
// without a default is 0 or empty); id WM_STAMP_ID_CURRENT.
BOOL uiWMReadDefaultRecord(DddHandle* ddd, RegStampData* out);

// The same through the dialog window's session. 1 success, 0 failure.
BOOL uiWMGetWMInfo(HWND hDlg, WMInfoFile* out);
BOOL uiWMSetWMInfo(HWND hDlg, const WMInfoFile* in);
BOOL uiWMGetWMInfoFile(HWND hDlg, RegStampData* out); // the id becomes WM_STAMP_ID_CURRENT
BOOL uiWMSetWMInfoFile(HWND hDlg, const RegStampData* in);
BOOL uiWMGetWMUInfoFile(HWND hDlg, RegStampData* out);
BOOL uiWMSetWMUInfoFile(HWND hDlg, const RegStampData* in);
BOOL uiWMGetDefaultWMFile(HWND hDlg, RegStampData* out);

// 0 when the fifteen fields are equal (texts compared exactly, within their
// fields), non-zero otherwise; the ids are not compared.
int CompareWMInfoFile(const RegStampData* a, const RegStampData* b);

// The current watermark := the defaults (selection 0), the user's copy (1)
// or the stamp at list position selection - 2.
BOOL uiWMChangeWMInfoFile(HWND hDlg, const StampList* list, int selection);
// Selection 0: nothing; 1: the user's copy := the current watermark; 2 and
// up: the same when that stamp exists, else failure.
BOOL uiWMSaveWMInfoFile(HWND hDlg, const StampList* list, int selection);
// Selection 0: the current := the defaults; 1: := the user's copy; 2 and up:
// := the user's copy when its text is not empty, else the stamp.
BOOL uiWMLoadWMInfoFile(HWND hDlg, const StampList* list, int selection);
// The same for the selection dm 366 holds; loading first lowers a selection
// beyond the stamps to the last one and stores it.
BOOL uiWMSaveNowWMInfoFile(HWND hDlg, const StampList* list);
BOOL uiWMLoadNowWMInfoFile(HWND hDlg, const StampList* list);
// The selection dm 366 holds; -1 when it cannot be read.
int uiWMGetSelection(HWND hDlg);
BOOL uiWMSetSelection(HWND hDlg, int selection);

// ---- The stamp list ----

// The node at a 0-based position, null beyond the end.
StampNode* uiWMGetAtList(const StampList* list, int i);
// Entries, at most WM_STAMP_MAX.
int uiWMGetRegistStampNum(const StampList* list);
// TRUE when no entry has the id.
BOOL SearchRegIDSpace(const StampList* list, WORD id);
// The lowest id 1..20 no entry has, -1 when all are taken.
int uiWMGetRegIDSpace(const StampList* list);
// A copy of the record appended; FALSE when memory runs out.
BOOL uiWMAddTailList(StampList* list, const RegStampData* record);
// A copy of the record inserted before `before` (null: appended).
BOOL uiWMInsertBeforeList(StampList* list, StampNode* before, const RegStampData* record);
// A copy inserted in text order (ANSI bytes compared unsigned, a prefix
// first, equal texts after the ones there); its position, or -1.
int uiWMInsertListAndSort(StampList* list, const RegStampData* record);
// Removes the entry with that id; FALSE when none has it.
BOOL uiWMDeleteStampForList(StampList* list, WORD id);
// The list of the stamps stored for the DEVMODE's printer model: empty when
// their key cannot be opened. FALSE only when memory ran out (the list then
// holds what was read).
BOOL uiMakeStampList(const VrmDevmode* devmode, StampList* list);
// Replaces the stored stamps by the list: one value per entry under the next
// generation's names, then that generation's count, which puts it in force,
// then the old generation's values removed; a list stored already is not
// written again. The number of stamps stored, or
// -1 when the list could not be stored whole (the stored stamps are then the
// ones stored before: entries without an id of their own, a key that cannot
// be written, any failed write up to the count).
int uiRegistStampList(const VrmDevmode* devmode, const StampList* list);

// ---- The stamps in the registry ----

// The stamp key's path below HKEY_LOCAL_MACHINE, in a buffer of its own that
// the next call overwrites; null when the model name of the DEVMODE is not
// terminated within its field, is empty or holds a "\".
const WCHAR* uiWMRegistLocation(const VrmDevmode* devmode);
// A value name of the stamp list of a generation: the stamp value of id
// 1..20 ("RegStamp07", "RegStamp07.3"), or for id 0 the count ("RegStampNum",
// "RegStampNum.3").
constexpr int WM_STAMP_NAME_CHARS = 32;
void uiWMStampValueName(WORD id, DWORD generation, WCHAR out[WM_STAMP_NAME_CHARS]);
// The generation in force in an open stamp key: that of the highest count
// (REG_DWORD), 0 when the key holds no count.
DWORD uiWMStampGeneration(HKEY key);
// One stamp value, named by the record's id (1..20), of a generation.
BOOL uiWMRegistStamp(HKEY key, const RegStampData* record, DWORD generation = 0);
BOOL uiWMDeleteStampRegistKey(const VrmDevmode* devmode);
BOOL uiWMSetRegistStampNum(HKEY key, DWORD count, DWORD generation = 0);
// Writes the default stamps when the stamp key cannot be opened: each as the
// value of its own id, then their number.
BOOL uiWMWriteDefaultStamps(const VrmDevmode* devmode);
// Opens the stamp key; when the first stored stamp value of the generation
// in force is not one record the key is rebuilt from the default stamps.
// Null when it cannot be opened.
HKEY uiWMRegStampCheck(const VrmDevmode* devmode);
// The stored stamps one after the other, each a new block (GlobalAlloc) the
// caller frees, null at the end. The position is kept in a process-wide
// counter that FindFirst resets.
RegStampData* uiWMRegStampFindFirst(const VrmDevmode* devmode, HKEY* key);
RegStampData* uiWMRegStampFindNext(const VrmDevmode* devmode, HKEY* key);
// The page hook: the default stamps registered for the printer model.
BOOL uiWMRegistDefaultStamp(UiMsgInfo* info);
// Default stamp n (0..19) of the resource library. `missing` says whether
// the resource is absent; a resource too short or without both terminators
// is a failure with `missing` FALSE.
BOOL loadWMFile(int n, RegStampData* out, BOOL* missing);

// ---- The page's rows (their handlers are declared with the tables) ----

// A warning box of string `id` with caption 265; nothing for id -1 or when
// either string is missing.
void uiErrMsgWindow(HWND owner, int id);
int uiWMDispStringsCommand(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiIdTbl* row);

// ---- The page image, the preview and its dragging ----

constexpr int IDC_WM_FACE = 16128;
constexpr int IDC_WM_SIZE_EDIT = 16130;
constexpr int IDC_WM_SIZE_SPIN = 16131;
constexpr int IDC_WM_STYLE = 16133;
constexpr int IDC_WM_CENTRE = 16117;
constexpr int IDC_WM_X_EDIT = 16119;
constexpr int IDC_WM_Y_EDIT = 16122;

constexpr int IDS_WM_COMMENT = 11910;
constexpr int IDS_WM_FACE_REFUSED = 11911;
constexpr int IDS_WM_SIZE_REFUSED = 11912;
constexpr int IDS_WM_TEXT_REFUSED = 11913;
constexpr int IDS_WM_STYLE_REFUSED = 11914;
constexpr int IDS_WM_COMMENT_FIXED = 11915;

// What the preview keeps between messages: one page at a time per process.
struct WMPreviewState {
    RECT sRctWMPreviewCtl;   // the item rectangle of the last draw; all 0 before the first
    RECT sRclWMStringArea;   // the drawn text's bounds in the control's pixels
    SHORT scptCatchPoint[2]; // where the text was caught, from its centre
    BOOL bWmPreviewMouse;    // a press on the text is being dragged
    HCURSOR hCursorOnStr;    // over the text (loaded with the page)
    HCURSOR hCursorCatchStr; // while dragging it
};
WMPreviewState& uiWMPreviewState();

// The printable page of the DEVMODE's paper in printer pixels and its
// resolution. FALSE when the paper or a resolution cannot be had or the page
// has no size.
BOOL uiWMGetCurrentPrinterInfo(HWND hDlg, WMPaperInfo* out);
BOOL uiWMGetPaperInfo(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      WMPaperInfo* out);
// The page image in a control: centred in the control shrunk by 2 pixels on
// each side, the page's shape. FALSE (an empty image) for a page without size.
BOOL uiWMGetImagePaperSize(RECT* out, const RECT* control, LONG pageWidth, LONG pageHeight);
// 1 when the record's text fits the page's 50 inches (or the preview was never
// drawn), 0 otherwise or without printer information.
int CheckMeasureText(HWND hDlg, const WMInfoFile* wm, const RECT* preview);

BOOL uiWMPreviewDrawItem(HWND hDlg, const DRAWITEMSTRUCT* item);
// The window procedure installed in the preview control (an export of
// printer_ui.h): uiWMPreviewCtlProc.

// ---- The edit rows, the comment line and the face list ----

// The plain face of each TrueType family on the screen, each name once in
// the order found; rebuilt on each activation of the page.
BOOL uiMakeTTFontList(HWND hDlg);
int uiWMGetFaceCount();
void uiWMFreeTTFontList();
