// The DEVMODE's paper against the spooler's forms database. A paper found
// there is written as dmPaperSize = its 1-based position in the enumeration,
// dmPaperWidth and dmPaperLength = its size in tenths of a millimetre and
// dmFormName = its name.
#pragma once

#include "common/cdm_value.h"
#include "common/devmode.h"

#include "win/spooltypes.h"

struct DddHandle;

// Search methods.
constexpr WORD CDM_FORMSEARCH_NAME = 1;     // the form named exactly like the key
constexpr WORD CDM_FORMSEARCH_SIZE = 2;     // the forms of the key's size, with a tie-break
constexpr WORD CDM_FORMSEARCH_POSITION = 4; // the form at the key's position

// What is searched for; a position of 0 or less and a null or empty name
// count as not given.
struct CdmFormKey {
    SHORT position;
    SHORT width; // tenths of a millimetre
    SHORT length;
    const WCHAR* name;
};

// The form found; `name` is a moveable copy (cdmFormSearchFree).
struct CdmFormResult {
    SHORT position;
    SHORT width;
    SHORT length;
    WCHAR* name;
};

// 1 found, 0 not. The list is the level-1 enumeration through XlEnumForms.
// By size, among several forms of that size the first that holds wins: the
// key's name, the key's position, the name of the device-data paper of that
// size, the name of user-defined size 1..5, the first in database order.
// A form whose name or size does not fit the DEVMODE's fields is never found.
BOOL cdmFormSearch(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                   HANDLE printer, WORD method, const CdmFormKey* key, CdmFormResult* result);
// Among `count` candidates (0-based indices into `forms`), the one named like
// the key (method 1) or at the key's position (method 4).
BOOL cdmFormSearchFromPaperInfo(const FORM_INFO_1W* forms, const WORD* candidates, WORD count,
                                WORD method, const CdmFormKey* key, CdmFormResult* result);
void cdmFormSearchFree(CdmFormResult* result);

// cdmCheckPaperSize_NT with the value as the search mask; 1 always.
BOOL cdmCheckPaperSize(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                       HANDLE printer, const CdmValue* value, WORD type);
// Finds the DEVMODE's paper in the database by the methods the mask enables
// (DM_PAPERSIZE: position, DM_FORMNAME: name, DM_PAPERLENGTH or
// DM_PAPERWIDTH: size, when both are non-zero), tried in the order position,
// name, size, and writes the form found; a user-defined size's form found
// together with a width and length inside the range of the model's
// user-defined paper keeps that width and length. Nothing found: a size
// search keeps the DEVMODE as a custom size when that range admits it (or
// the model has no user-defined paper); otherwise the paper fields take
// their defaults. FALSE when a field cannot be read or written.
BOOL cdmCheckPaperSize_NT(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                          HANDLE printer, DWORD mask);
// dmFormName from dmPaperSize (a user-defined size's display name, else the
// device-data paper with that id), then position and size from that name.
BOOL cdmConvertPaperSize_NT(DddHandle* handle, HANDLE printer, VrmDevmode* devmode,
                            PrinterDataBlock* printerData);
