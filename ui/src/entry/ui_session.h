// The session record of one property sheet: the UiLParam that every page
// reaches through its dialog user data, its UiData state block and the three
// DevPrt save slots, with the installed TrueType faces that the face-list
// file and the font substitution dialog take.
#pragma once

#include "watermark/ui_watermark.h"

#include "common/cmn_user.h"
#include "common/devmode.h"

#include "win/compstui.h"
#include "win/types.h"

struct DddHandle;
struct DocTypeFileW;
// Records of the dialogs and pictures that keep state in the session; each
// is defined by the piece that owns it.
struct DefineInfo; // one user-defined paper size of the user paper dialog
struct LccSample;  // the colour-balance sample picture
struct StampNode;  // one entry of the watermark stamp list
struct UsdmEntry;  // one saved user setting

// One installed TrueType face: its full name, a copy of the session's own,
// and, in the substitution dialog, the printer font that stands for it.
struct UiFontNode {
    UiFontNode* next;
    WCHAR* name;
    DWORD printerFont; // 0: not substituted; n: name slot n (1-based); 0 from the enumeration
};

// Characters of a printer-font name slot, with its terminator.
constexpr int UI_PRINTER_FONT_CHARS = 33;

// The faces found by one enumeration, in the order found, each name once.
struct UiFontInfo {
    HDC hdc;             // the desktop's DC while enumerating
    WORD count;          // faces in the list
    UiFontNode* head;    // first face
    WCHAR* ttSubstTable; // TrueType substitution table of the dialog
    BYTE* buffer;        // the names laid out for the file
    BOOL success;        // cleared when memory ran out
    // Bytes the names take in the file, 2 x (length + 1) each. 32 bits, so a
    // machine with many fonts still gets its list.
    DWORD totalBytes;
    // The substitution dialog's printer fonts: the device data's font
    // records in order, one terminated slot of UI_PRINTER_FONT_CHARS each.
    WORD printerFontCount;
    WCHAR* printerFontNames;
};

// A stored stamp: its id (1..20) and the watermark record.
#pragma pack(push, 1)
struct RegStampData {
    WORD id;
    WMInfoFile wm;
};
#pragma pack(pop)
static_assert(sizeof(RegStampData) == 304, "the stamp record is 304 bytes");

// One entry of the stamp list: the record size, the node's own copy of the
// record (a global block of its own) and the links.
struct StampNode {
    DWORD size; // sizeof(RegStampData)
    RegStampData* record;
    StampNode* prev;
    StampNode* next;
};

// The watermark stamps of the sheet, in text order (at most 20).
struct StampList {
    StampNode* head;
    StampNode* tail;
};

// The saved user settings of the sheet (at most 20).
struct UsdmList {
    UsdmEntry* head;
    UsdmEntry* tail;
    UsdmEntry* current; // the entry the page shows
    WORD count;
};

constexpr int UI_HELP_FILE_CHARS = (int)UI_HELP_PATH_CHARS;
constexpr int UI_PORT_NAME_CHARS = 256;
constexpr int UI_CONST_MSG_SLOTS = 2;

// Zero-filled when made; a zeroed block is a valid empty state (the face-list
// writer takes one at process start in place of a session's).
struct UiData {
    HANDLE printer;   // the caller's printer handle
    BOOL monitorPage; // the document-monitor page is shown
    DddHandle* ddd;   // opened when the sheet starts, closed with the session
    BOOL applied;     // set by the first Apply of the session
    PFNCOMPROPSHEET pfnComPropSheet;
    HANDLE hComPropSheet;
    HANDLE* pageHandles;   // the common library's handle of each page, in page order
    WORD pageCount;        // entries of pageHandles
    BOOL frameworkStarted; // ui_Init ran for this session
    BOOL permission;       // the user may change settings
    UiFontInfo* fontInfo;
    DefineInfo* userPaperSizes; // only while the user paper dialog is open
    LccSample* colourSample;
    // The picture controls' window procedure before subclassing, and the
    // painting procedure installed in them.
    WNDPROC pictureProcs[2];
    WCHAR helpFile[UI_HELP_FILE_CHARS];  // cached help-file path, empty until built
    WCHAR* constMsg[UI_CONST_MSG_SLOTS]; // texts waiting to be shown; only the first is filled
    // User-paper name arrays, one entry per user size (cdmGetMaxDefineNum).
    WCHAR** paperNames[2];
    DocTypeFileW* docTypes; // the model's document-type presets, null when none
    int docTypeCount;
    BOOL oneGraphicsKind;
    BOOL noShowAllPreset;
    BOOL presetListRebuild; // the graphics page must refill its preset list
    StampList stamps;
    // The watermark preview control's own window procedure and the one
    // installed in it.
    WNDPROC wmPreviewProcs[2];
    BOOL deviceSheet;     // 1 for the device sheet
    SHORT outputBinCount; // items of the output-bin list at page initialisation
    UsdmList userSettings;
    WCHAR portName[UI_PORT_NAME_CHARS];
};

constexpr int UI_SAVE_SLOTS = 3;

// A save slot: pointers to its two copies, which follow in the same block.
struct DevPrt {
    VrmDevmode* devmode;
    PrinterDataBlock* printerData;
};

// One per sheet session, zero-filled global memory; the lParam of every page.
// The printer name follows the record in the same block.
struct UiLParam {
    UiData* uiData;
    VrmDevmode* devmode;           // the working DEVMODE every control reads and writes
    PrinterDataBlock* printerData; // the working printer data
    HWND parent;                   // the page that opened the current child dialog or sheet
    DevPrt* slots[UI_SAVE_SLOTS];
    SHORT level;        // dialog nesting level, the save slot in use (0: the sheet)
    WCHAR* printerName; // pPrinterName of PRINTER_INFO_2, right after the record
};

// The bytes of one save slot: its pointers and both copies.
DWORD uiAllocDevPrtSize();
// A new zero-filled slot (global memory) whose pointers address its copies;
// null when memory runs out. Freed with GlobalFree.
DevPrt* uiAllocDevPrt();
// Copies a DEVMODE and printer data into a slot. FALSE when any pointer,
// the slot's own included, is null.
BOOL uiMemcpyDevPrtData(DevPrt* slot, const VrmDevmode* devmode,
                        const PrinterDataBlock* printerData);

// A new session over the printer: the job DEVMODE with `in` merged (null:
// none), the printer data with the user-defined sizes of the spooler's forms,
// the document-type presets of the driver directory, the working copies and
// the three save slots (a slot that cannot be had stays null). The device
// data is closed again: the sheet opens it when it starts. Null when the
// printer's settings cannot be read or merged or memory runs out; nothing is
// left allocated then.
UiLParam* FillUiLParam(HANDLE printer, const DEVMODEW* in);
// Releases the session with everything it holds; null is ignored.
void destroyUiLParam(UiLParam* session);
