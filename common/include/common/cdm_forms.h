// The spooler's forms database as the driver sees it. The five user-defined
// sizes are stored under the model's custom-paper prefix, so that the forms
// of different models never collide; these wrappers add the prefix when they
// hand such a name to the spooler and take it off again in what comes back.
// A foreign form that carries one of our unprefixed names is shown with a
// black star as its first character, so it is never taken for ours.
//
// Every wrapper takes the two device-data files last: the user-size names and
// the prefix come from them. In the kernel-mode build the engine's form
// services stand behind the same calls; adding and changing forms is user
// mode only.
#pragma once

#include "common/ddd_file.h"

#include "win/spooltypes.h"

constexpr WCHAR CDM_FORM_STAR = 0x2605;   // BLACK STAR
constexpr int CDM_PAPER_PREFIX_CHARS = 9; // ANSI characters of the prefix

// The model's custom-paper prefix widened to UTF-16 and terminated (`out`
// holds 10 characters). FALSE, with an empty text, when it cannot be read.
BOOL cdmGetCustomPaperPrefix(DddFile* main, DddFile* linked, WCHAR* out);

// TRUE when `name` is one of this driver's user-size form names: size 1's
// display name without its last character followed by exactly one of
// "12345".
BOOL cdmIsUserSizeFormName(DddFile* main, DddFile* linked, const WCHAR* name);

// As EnumFormsW; level-1 names come renamed as described above (the name
// pointers may point past the start of the strings in the buffer).
BOOL XlEnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                 LPDWORD returned, DddFile* main, DddFile* linked);
// As GetFormW; a user-size name is asked for with the prefix, which the name
// in the answer no longer carries.
BOOL XlGetForm(HANDLE printer, const WCHAR* name, DWORD level, LPBYTE buffer, DWORD bytes,
               LPDWORD needed, DddFile* main, DddFile* linked);
#ifndef QOVA_KERNEL_MODE
// As AddFormW and SetFormW, storing a user-size form under its prefixed name.
// Setting a user-size form that no longer exists adds it again.
BOOL XlAddForm(HANDLE printer, DWORD level, const FORM_INFO_1W* form, DddFile* main,
               DddFile* linked);
BOOL XlSetForm(HANDLE printer, const WCHAR* name, DWORD level, const FORM_INFO_1W* form,
               DddFile* main, DddFile* linked);
#endif

// Results of MyEnumForms and GetDatabaseFormNameByID.
constexpr WORD CDM_FORMS_OK = 1;
constexpr WORD CDM_FORMS_FEWER = 2;     // the database has fewer forms than asked for
constexpr WORD CDM_FORMS_FAILED = 3;    // the enumeration failed or found nothing
constexpr WORD CDM_FORMS_NOMEMORY = 10; // also bad arguments

// The level-1 list (renamed as by XlEnumForms) in a new block of the library's
// memory (cmn_Free), with its size and count. An empty database gives
// CDM_FORMS_OK with a null list and a count of 0.
WORD MyEnumForms(HANDLE printer, FORM_INFO_1W** list, DWORD* needed, DWORD* count, DddFile* main,
                 DddFile* linked);
// A new copy (cmn_Free) of the name of form number `paperId` (1-based
// position in the enumeration). Position 0 counts as past the end.
WORD GetDatabaseFormNameByID(HANDLE printer, WORD paperId, WCHAR** name, DddFile* main,
                             DddFile* linked);
// The same name, or null.
WCHAR* GetFormNameByID(HANDLE printer, WORD paperId, DddFile* main, DddFile* linked);
