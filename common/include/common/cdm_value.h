// Typed values: a value type code and a cell that holds a number (16-bit
// types in its low half) or a pointer to a text. The same type codes are used
// by the device data.
#pragma once

#include "win/types.h"

#include <cstddef>

constexpr WORD CDM_TYPE_LONG = 1;    // 32-bit signed or Boolean
constexpr WORD CDM_TYPE_SHORT = 5;   // 16-bit signed
constexpr WORD CDM_TYPE_WORD = 6;    // 16-bit unsigned
constexpr WORD CDM_TYPE_OFFSET = 10; // 32-bit signed
constexpr WORD CDM_TYPE_DWORD = 11;  // 32-bit unsigned
constexpr WORD CDM_TYPE_STRING = 20; // NUL-terminated UTF-16 (one ANSI field)

// The cell. Only ever in memory, so it is as wide as a pointer.
union CdmValue {
    DWORD dw;
    LONG l;
    WORD w;
    SHORT s;
    const void* str;
};

// Stores a value into a cell: for numbers `value` points to the number (4
// bytes for types 1, 10, 11; 2 bytes for 5, 6), for strings it is the text
// itself. The rest of the cell is zeroed. FALSE for other types or null.
BOOL cdmSetData(WORD type, CdmValue* cell, const void* value);

// Where the value of a cell is: the cell for numbers, the text for strings.
// Null for null or for an unknown type.
const void* cdmSetValueData(WORD type, const CdmValue* cell);

// Numbers from a value pointer (the number itself; for strings the text):
// type 5 sign-extended, 6 zero-extended, 1/10/11 as they are; 0 for strings,
// unknown types and null.
UINT cdmDmConvertUINT(WORD type, const void* value);
DWORD cdmDmConvertDWORD(WORD type, const void* value);
WORD cdmDmConvertWORD(WORD type, const void* value);

// The value as decimal text (numbers as signed 32-bit after conversion, so a
// type-11 0xFFFFFFFF reads -1), a copy for strings. Returns `out`, or null for
// an unknown type, null pointers or when the text does not fit `capacity`
// characters with its terminator (then `out` holds an empty text).
WCHAR* cdmDmConvertStr(WORD type, const void* value, WCHAR* out, size_t capacity);

// The size a value of this type takes: 4 for 1, 10, 11; 2 for 5, 6; for a
// string the given size, or with 0xFFFFFFFF the text length in bytes with its
// terminator (0 for a null text). 0 for an unknown type.
DWORD cdmSetParamSize(const CdmValue* cell, WORD type, DWORD size);

// 0 equal, 1 a > b, -1 a < b, 2 bad type or null (a null text too).
int cdmCompare(WORD type, const CdmValue* a, const CdmValue* b);
int cdmCompareL(const CdmValue* a, const CdmValue* b);   // signed 32-bit
int cdmCompareUL(const CdmValue* a, const CdmValue* b);  // unsigned 32-bit
int cdmCompareS(const CdmValue* a, const CdmValue* b);   // signed 16-bit
int cdmCompareUS(const CdmValue* a, const CdmValue* b);  // unsigned 16-bit
int cdmCompareStr(const CdmValue* a, const CdmValue* b); // ordinal UTF-16

// Decimal ANSI text to a 32-bit value: an optional sign, then 1 to 10 digits
// and nothing else, at most "4294967295" (which gives -1) or "-2147483648".
// FALSE leaves `out` unchanged.
BOOL cAtoDW(const char* text, LONG* out);
