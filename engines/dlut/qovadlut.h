// Exports of qovadlut: 24-bit pixels converted in place through a 17x17x17
// output table, with special colours that bypass it and an optional pre-table.
#pragma once

#include "win/types.h"

// Bytes of one table: 17^3 nodes of three little-endian u16 words.
#define DLUT_GRID 17
#define DLUT_NODES (DLUT_GRID * DLUT_GRID * DLUT_GRID)
#define DLUT_TABLE_BYTES (DLUT_NODES * 3 * 2)
// One special colour: input b0 b1 b2, output b0 b1 b2, spare, object mask.
#define DLUT_SPECIAL_BYTES 8
#define DLUT_MASK_TEXT 1
#define DLUT_MASK_GRAPHICS 2
#define DLUT_MASK_IMAGE 4
#define DLUT_OBJ_TEXT 0
#define DLUT_OBJ_GRAPHICS 1
#define DLUT_OBJ_IMAGE 2

QOVA_API void DLUTFunc(BYTE* pixels, DWORD count, const WORD* table, SHORT nSpecial,
                       const BYTE* special, const BYTE* preTable, SHORT objectType);
QOVA_API void DLUTFuncMMX(BYTE* pixels, DWORD count, const WORD* table, SHORT nSpecial,
                          const BYTE* special, const BYTE* preTable, SHORT objectType);
QOVA_API BOOL IsSupportCPUID(void);
QOVA_API BOOL IsSupportMMX(void);

// The exports as their callers bind them by name (DLUTFuncMMX has DLUTFunc's
// type).
typedef decltype(&DLUTFunc) PFN_DLUTFunc;
typedef decltype(&IsSupportCPUID) PFN_IsSupportCPUID;
typedef decltype(&IsSupportMMX) PFN_IsSupportMMX;
