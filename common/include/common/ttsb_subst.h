// The TrueType substitution table: pairs of NUL-terminated UTF-16 strings
// {TrueType face name, printer font name}, ended by an empty string. It is
// kept as the chunked printer data "FontSubTable", else built from the
// model's font-substitution setting. Every table handed out is a new block
// of the library's memory, freed with ttsb_FreeTrueTypeSubstTable.
#pragma once

#include "common/ddmid.h" // DDMID_FONTSUBST
#include "win/types.h"

#include <cstddef>

struct DddHandle;
struct HDEV__;

// The printer's table: the stored one when it is well formed, else the
// model's default. In the kernel build the model is opened through the
// engine `device`; in user mode through `printer`. Null when neither can be
// had (callers take that as an empty table).
WCHAR* ttsb_CurrentTrueTypeSubstTable(HANDLE printer, DWORD reserved, HDEV__* device);
// The model's table: for each font of the substitution setting, one pair per
// TrueType face it stands for. Null on any failure.
WCHAR* ttsb_DefaultTrueTypeSubstTable(DddHandle* ddd);
// The printer font of the first pair whose face is exactly `face`; a
// pointer into the table, or null.
const WCHAR* ttsb_FindTrueTypeSubstTable(const WCHAR* table, const WCHAR* face);
// A new table of exactly the size needed: the face's font replaced by
// `font`, its pair removed when `font` is null, or {face, font} appended
// when the face is absent. A null table counts as empty. Null for a null or
// empty face, or when memory runs out.
WCHAR* ttsb_ModifyTrueTypeSubstTable(const WCHAR* table, const WCHAR* face, const WCHAR* font);
void ttsb_FreeTrueTypeSubstTable(WCHAR* table);

// Bytes of a well-formed table including its final empty string.
size_t ttsb_TableBytes(const WCHAR* table);
// Whether `bytes` of stored data are a table: an even length of at least 2,
// every string terminated inside it, and the last string the empty one
// that ends the pairs.
bool ttsb_IsWellFormed(const void* data, size_t bytes);

#ifndef QOVA_KERNEL_MODE
// Stores the table as "FontSubTable"; TRUE when stored. `flag` is not
// interpreted.
BOOL ttsb_SetTrueTypeSubstTable(HANDLE printer, DWORD flag, const WCHAR* table);
#endif
