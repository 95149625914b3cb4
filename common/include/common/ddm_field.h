// The numbered field model: every part of the system reads and writes job and
// printer settings by DDMID. 344 ids are stored fields of the DEVMODE or of
// the printer data; any other id is answered with DDM_ERR_ID.
#pragma once

#include "common/cdm_value.h"
#include "common/devmode.h"

// Statuses of ddm_GetValue and ddm_SetValue.
constexpr WORD DDM_OK = 0;
constexpr WORD DDM_ERR_ID = 1;       // not a stored field
constexpr WORD DDM_ERR_TYPE = 2;     // type differs from the field's (no conversions)
constexpr WORD DDM_ERR_LENGTH = 4;   // string longer than its field
constexpr WORD DDM_ERR_SIZE = 8;     // size differs from the field's width
constexpr WORD DDM_ERR_POINTER = 16; // a needed pointer is null, or size <= 0

// Number of stored fields.
constexpr int DDM_FIELD_COUNT = 344;

// Reads a field. A number goes into `value` in the field's width (4 bytes for
// 32-bit types, 2 for 16-bit types: the low half of a cell); a string as a
// pointer to the text inside the record, so `value` must then be a CdmValue.
// `size` is the field width, for strings the text length in bytes with its
// terminator, never more than the field holds.
// Printer-data ids need `printerData`, every other id needs `devmode`; the
// other record may be null.
WORD ddm_GetValue(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                  WORD* type, DWORD* size, void* value);

// Writes a field after checking the type, the size and the pointers; a refused
// write leaves the record as it was. For a string `value` points to a CdmValue
// that holds the text pointer; the rest of the field is zero-filled.
WORD ddm_SetValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type,
                  DWORD size, const void* value);

// ---- Typed reads of one setting ----
// The one reader family over ddm_GetValue: a number, a Boolean or a text of
// one setting, by DDMID, from a DEVMODE and printer-data pair (as
// ddm_GetValue, the record the id does not live in may be null). The readers
// each part of the system names are one-line wrappers over these. A setting
// that cannot be read (not a stored field, its record null, a number read as
// a text or a text as a number) reads as FALSE, 0 or null.

// A number widened to 32 bits as its type says (16-bit signed fields keep
// their sign, 16-bit unsigned ones do not); `width`, when given, receives
// the field's width, 2 or 4. Both are left alone on FALSE.
BOOL ddm_ReadNumber(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                    DWORD* value, DWORD* width = nullptr);
// The number; 0 when it cannot be read.
DWORD ddm_GetNumber(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData);
// The number of a field exactly `width` bytes wide; 0 for a field of another
// width.
DWORD ddm_GetNumberOfWidth(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                           DWORD width);
// TRUE when the number is not 0.
BOOL ddm_GetBool(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData);
// The text inside the record (UTF-16; the one ANSI field in bytes), `size`
// receiving its length in bytes with the terminator; null when it cannot be
// read.
const void* ddm_GetText(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                        DWORD* size = nullptr);

// ddm_SetValue as a BOOL. A size of 0xFFFFFFFF is taken from the type and, for
// a string, from the text's own length.
BOOL cdm_SetValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD size,
                  WORD type, const void* value);
