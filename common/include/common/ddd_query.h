// Questions asked of an opened device-data file pair: printer-information
// values, records by id and by position, the selectable items of a setting,
// the item that matches a setting's value, defaults, names, messages and
// pictures. Settings are named by DDMID; DDMIDtoCategory maps one to the
// device-data record that describes it.
//
// Every function checks its pointers (1 for a missing one, out pointers null,
// out counts and types 0) and leaves nothing allocated when it fails. Records
// handed out belong to the caller and go back with ddd_Free; strings, values
// and bitmaps handed out alone are blocks of the library's memory (cmn_Free).
//
// A setting's value is given as a pointer to the value: to the number for
// numeric types (read as the item's type needs: 16 or 32 bits), to the text
// itself for strings, as cdmSetValueData gives it.
#pragma once

#include "common/ddd_file.h"
#include "common/ddd_records.h"
#include "common/ddmid.h" // DDMID_PAPER, DDMID_TRAY, DDMID_BIN

// ---- Printer-information values (main file only) ----

WORD ddd_GetMaxCopies(DddFile* main);    // 0 on failure
BYTE ddd_GetPrinterColor(DddFile* main); // 0 on failure
WORD ddd_GetICMVersion(DddFile* main, BYTE* out);
// The 9 bytes of the prefix, terminated after them.
WORD ddd_GetCustomPaperPrefix(DddFile* main, char out[10]);
// The logo's bitmap (info header, colour table, bits), checked against its
// block; null with both sizes 0 on failure.
void* ddd_GetPrinterLogoBitmap(DddFile* main, DddFile* linked, WORD* width, WORD* height);
// Entries in a category's offset table; 0 on failure.
WORD ddd_GetNumOfData(DddFile* main, WORD category);

// ---- Records ----

WORD ddd_GetDataByIDX(WORD full, DddFile* main, DddFile* linked, WORD category, WORD id,
                      WORD itemIndex, void** out);
// The record at 1-based position `index` of the category's offset table.
WORD ddd_GetDataByIndexX(WORD full, DddFile* main, DddFile* linked, WORD category, WORD index,
                         void** out);
// Item `index` (1-based) of a fully read option record, or its default item.
WORD ddd_GetItemDataByIndexX(WORD full, WORD useDefault, DddFile* main, DddFile* linked,
                             const DddOption* option, WORD index, WORD* itemCategory, void** out);
// The record an option item refers to.
WORD ddma_GetRefDataX(WORD full, DddFile* main, DddFile* linked, const DddOptionItem* item,
                      WORD* category, void** out);
WORD ddd_GetImageFromImageCondition(DddFile* main, DddFile* linked, const DddImCondition* record,
                                    WORD* x, WORD* y, void** bitmap);
// The data block of binary item `id` (category 18) and its size; the block is
// the caller's (cmn_Free).
WORD ddd_GetBinaryData(DddFile* main, DddFile* linked, WORD id, void** data, DWORD* size);
// Binary items: the dither-pattern set of the halftoning (layout in gdi/dither.h).
constexpr WORD DDD_BIN_DITHER = 1000;
// Null text (status 0) when the message has none.
WORD ddd_GetMessage(DddFile* main, DddFile* linked, WORD id, WCHAR** out);

// Pointers into records; null for a record of another category.
const WCHAR* ddd_GetNameFromData(const void* record);
const DddPOINT* ddd_GetTrayLowerPaper(const void* tray);
const DddPOINT* ddd_GetTrayUpperPaper(const void* tray);
const DddPOINT* ddd_GetPaperLower(const void* paper);
const DddPOINT* ddd_GetPaperUpper(const void* paper);
const DddPOINT* ddd_GetImageableSizeLower(const void* paper);
const DddPOINT* ddd_GetImageableSizeUpper(const void* paper);
WORD ddd_GetMarginDefault(const void* paper, const DddPOINT** first, const DddPOINT** second);
// Face `index` (1-based) of the font's TrueType list.
WORD ddd_GetSubstFontName(const void* font, WORD index, const WCHAR** out);

// ---- Settings by DDMID ----

// The category and record id of a setting's device data. For the pseudo-ids
// the id is the WORD at `value` (0 without one). FALSE, category 0 and id =
// the DDMID for a setting without device data.
BOOL DDMIDtoCategory(WORD ddmid, const void* value, WORD* category, WORD* id);

// The record of a setting: for an option with a current value, the item
// whose value it is; for the file information, a new copy of the model name.
WORD ddma_GetDataX(WORD full, DddFile* main, DddFile* linked, WORD ddmid, const void* value,
                   WORD* category, void** out);
WORD ddma_GetItemDataByDEVMODE(WORD full, DddFile* main, DddFile* linked, const DddOption* option,
                               const void* value, WORD* category, void** out);
// Choice `index` (1-based) of a setting; 2 past the last one.
WORD ddma_GetItemDataX(WORD full, DddFile* main, DddFile* linked, WORD ddmid, WORD index,
                       WORD* category, void** out);
// Choice `index` as a display name and the value the setting takes for it.
WORD ddma_GetNameAndDEVMODE(DddFile* main, DddFile* linked, WORD ddmid, WORD index, WCHAR** name,
                            void** value, WORD* type);
WORD ddma_GetNameFromDDD(DddFile* main, DddFile* linked, WORD ddmid, const void* value,
                         WCHAR** name);
// The value of an option's default item (a DWORD 1 or 0 for Booleans); null
// with status 0 when that item has none.
WORD ddma_GetDefaultPDEV(DddFile* main, DddFile* linked, WORD ddmid, void** value, WORD* type);
