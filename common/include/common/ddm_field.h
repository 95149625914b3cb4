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

// ddm_SetValue as a BOOL. A size of 0xFFFFFFFF is taken from the type and, for
// a string, from the text's own length.
BOOL cdm_SetValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD size,
                  WORD type, const void* value);
