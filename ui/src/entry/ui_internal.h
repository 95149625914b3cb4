// The entry points: what the spooler, the loader and applications call in
// qovaui (start-up, printer events, document properties, device
// capabilities, the job check, the property sheets) and the session record a
// sheet is built on. Everything else of the library is reached from here.
//
// What the entry points of qovaui share: the process-wide state, the
// registration of the model's papers as spooler forms, the printer-data
// upgrade, the device-capability lists and the small wide formatter.
#pragma once

#include "common/devmode.h"
#include "ui/printer_ui.h"

#include "win/compstui.h"
#include "win/spooltypes.h"

#include "win/types.h"

#include <cstdarg>

struct DddHandle;
struct UiData;

// The resource library's module handle: set on process attach (null when it
// could not be loaded), freed on detach.
extern HINSTANCE ghInstance;
// qovaui's entry point, which the loader calls with DLL_PROCESS_ATTACH on the
// process's first load and DLL_PROCESS_DETACH when the last reference goes.
BOOL DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
// Set once the spool-side module name has been checked from document
// properties without a user interface.
extern BOOL bCheckedReg;

// ---- The system TrueType face-list file ----

struct LOGFONTW;
struct TEXTMETRICW;

// Rewrites the file from the faces enumerated into `data`'s font info (made
// afresh, freed again on the way out). FALSE, with the file empty, when the
// list could not be written; FALSE, with the file untouched, when it cannot
// be opened (another process holds it).
BOOL SetSystemTrueTypeFontList(UiData* data);
// "\\?\" + the system directory + "\Jvkprfnt.tmp", in a new zero-filled
// global block the caller frees; null when it cannot be made.
WCHAR* GetSysTTFListFileName();
// Creates the file afresh, opened for reading and writing without sharing.
// TRUE with the handle, FALSE with INVALID_HANDLE_VALUE.
BOOL OpenSysTTFListFile(HANDLE* file);
BOOL CloseSysTTFListFile(HANDLE file);
// Callbacks of EnumFontFamiliesW with the UiData as lParam: each TrueType
// family's faces are enumerated, each TrueType face's full name listed once.
// They answer 0, which stops the enumeration, once memory runs out.
int uiEnumFontFamilyProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam);
int uiEnumFontFaceProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam);
// Frees the font info of `data` with its faces, substitution table and
// buffer, and clears the pointer.
void uiFreeFontInfo(UiData* data);

// ---- Installation and upgrade ----

// Adds as spooler forms every paper of the device data numbered 256 or more
// and each user-defined size that has no form yet. FALSE when a form could
// not be added for any reason other than its name being in use.
BOOL AddPrinterForms(HANDLE printer, DddHandle* ddd);
// The size, in tenths of a millimetre, a user-defined size has before the
// user sets it: the defaults of the first size's width and length, else A4.
void uiUserPaperDefaultSize(DddHandle* ddd, LONG* width, LONG* length);
// Rewrites the stored PrinterDataBlock in the current version (building it
// from the device data when none is stored, migrating an older one), which
// also writes the spool-side module name again.
BOOL UpgradePrinterProperties(HANDLE printer, DddHandle* ddd);
// Stores the model's default TrueType substitution table.
BOOL UpgradeTrueTypeSubstTable(HANDLE printer, DddHandle* ddd);

// ---- Document properties ----

// The job DEVMODE of a printer: the model's defaults with the printer's
// stored settings and default DEVMODE merged, then `in` when given. The
// papers are registered as forms on the way. FALSE, with the records not to
// be used, when the device data cannot be read or a merge fails.
BOOL uiBuildJobDevmode(HANDLE printer, const DEVMODEW* in, VrmDevmode* devmode,
                       PrinterDataBlock* printerData);
// The same over device data already open and the printer's PRINTER_INFO_2
// (null fails).
BOOL uiMergeJobDevmode(HANDLE printer, DddHandle* ddd, const PRINTER_INFO_2W* info,
                       const DEVMODEW* in, VrmDevmode* devmode, PrinterDataBlock* printerData);
LONG PsDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                          DWORD mode);
LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* header);

// ---- Property sheets ----

struct UiLParam;

// Runs a sheet callback through the common property-sheet library
// ("compstui.dll"), loaded for the call: the library's answer, -1 when the
// library or its entry point is missing.
LONG CallCompstui(HWND hwnd, PFNPROPSHEETUI callback, LPARAM header, DWORD* result);
// The page callback of every page of the sheets: pages are always made.
UINT PrnPropSheetPageProc(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
// Stores the session's working printer data. FALSE when it cannot be stored.
BOOL ntif_updateDeviceProperty(UiLParam* session);

// ---- Device capabilities ----

struct W40cPaperInfo {
    WORD paperNumber; // 1-based position of the form of that name, 0 without one
    WCHAR name[CCHPAPERNAME];
    LONG width; // 0.1 mm
    LONG length;
};
struct W40cBinInfo {
    WORD binNumber;
    WCHAR name[CCHBINNAME];
};
struct W40cResInfo {
    WORD x;
    WORD y;
};

// Each list builder answers the number of records of its list, or -1 when
// the device data, the forms or the printer data cannot be read; with a
// buffer it fills at most `capacity` records.
int w40c_GetDDDPaperInfo(HANDLE printer, DddHandle* ddd, W40cPaperInfo* out, int capacity);
int w40c_GetDDDBinInfo(DddHandle* ddd, W40cBinInfo* out, int capacity);
int w40c_GetDDDResInfo(DddHandle* ddd, W40cResInfo* out, int capacity);

// ---- Job check ----

// A small wide formatter: "%!" inserts string <next argument> of `module`'s
// string table (at most 256 characters), "%X" "%x" "%u" "%d" a number, "%s"
// a string (a blank for null), "%c" a character; a '%' before anything else
// writes that character. At most capacity - 1 characters are written and
// always terminated (nothing at all with a capacity of 0); a null buffer only
// counts. `needed`, when given, receives the length of the whole text + 1.
// The result is the number of characters written.
DWORD DQPsprintf(HINSTANCE module, LPWSTR buffer, DWORD capacity, DWORD* needed,
                 const WCHAR* format, ...);
DWORD DQPvsprintf(HINSTANCE module, LPWSTR buffer, DWORD capacity, DWORD* needed,
                  const WCHAR* format, va_list args);

// ---- Defaults ----

// Every merge takes the public fields, our private part and the public check.
constexpr WORD UI_MERGE_ALL = 15;

// The size of a user-defined size whose model gives no default, 0.1 mm (A4).
constexpr LONG UI_USER_SIZE_FALLBACK_WIDTH = 2100;
constexpr LONG UI_USER_SIZE_FALLBACK_LENGTH = 2970;
// The model's default of a number setting. FALSE when it has none.
bool uiDefaultNumber(DddHandle* ddd, DDMID id, LONG* out);

// The model's default DEVMODE and PrinterDataBlock for the printer, built
// with the driver's name. FALSE when the driver cannot be read or the
// defaults cannot be built; the records must then not be used.
BOOL uiDefaultRecords(HANDLE printer, DddHandle* ddd, VrmDevmode* devmode,
                      PrinterDataBlock* printerData);
