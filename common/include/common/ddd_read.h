// Reading device-data records: the entry readers, the list reader, one
// reader per category and the two entry points that locate and read a record.
//
// Every reader takes the file with its cursor at what it reads, moves the
// cursor past it, and on failure releases whatever it built: the out pointer
// is null and the status is the reader's (1 bad or truncated data, 2 not
// found, 4 out of memory). A full read (full != 0) reads a record with its
// lists and data blocks; a short read leaves the lists of options, option
// items and trays and the data blocks of fonts, images and binary items out.
#pragma once

#include "common/ddd_file.h"
#include "common/ddd_records.h"

// ---- Entries ----
WORD DFILE_ReadID(DddFile* file, DddID* out);
WORD DFILE_ReadPOINT(DddFile* file, DddPOINT* out);
WORD DFILE_ReadImStruct(DddFile* file, DddImStruct* out);
// On failure the ITEM owns nothing.
WORD DFILE_ReadITEM(DddFile* file, DddITEM* out);
// `length` holds the stored byte count L on entry; the L complemented bytes are
// read and converted from the ANSI code page. On return `length` is the UTF-16
// byte length with the NUL, and 0 (with a null text) when L was 0.
WORD DFILE_ReadNegativeString(DddFile* file, DWORD* length, WCHAR** text);
// The raw form: the L bytes complemented back, kept as bytes without a
// terminator (null for L = 0).
WORD DFILE_ReadNegativeXLFontName(DddFile* file, WORD length, BYTE** bytes);

// A list of entries of one kind (515, 517, 518 or 521); any other kind: 1.
// The entries are read within the list's stored byte length: a count larger
// than the entries that fit is cut to them, a smaller one leaves the rest
// unread; the cursor ends after the list either way.
WORD LOCAL_ReadList(WORD kind, DddFile* file, WORD* count, void** array);

// The `piece`-th of the names in a text separated by line feeds, as a new
// string with its byte length (with the NUL); null when there is no such
// piece or memory runs out.
WCHAR* LOCAL_GetPaperName(const WCHAR* names, WORD piece, DWORD* length);

// ---- Records; the file's cursor at the record's leading u32 ----
WORD LOCAL_GetOptionData(WORD full, DddFile* file, WORD category, DddOption** out);
WORD LOCAL_GetTrayData(WORD full, DddFile* file, WORD category, DddTray** out, WORD* sizeId);
WORD LOCAL_GetConstraintsData(WORD full, DddFile* file, WORD category, DddConstraint** out);
WORD LOCAL_GetImConditionData(WORD full, DddFile* file, WORD category, DddImCondition** out);
// sizeIds: paper size range, imageable size range, default margins.
WORD LOCAL_GetPaperData(WORD full, DddFile* file, WORD category, DddPaper** out, WORD sizeIds[3]);
WORD LOCAL_GetFontData(WORD full, DddFile* file, WORD category, DddFont** out);
WORD LOCAL_GetImageData(WORD full, DddFile* file, WORD category, DddImage** out);
WORD LOCAL_GetOptionItemData(WORD full, DddFile* file, WORD category, DddOptionItem** out);
WORD LOCAL_GetQJCLData(WORD full, DddFile* file, WORD category, DddQJCL** out);
WORD LOCAL_GetVRMData(WORD full, DddFile* file, WORD category, DddVRM** out);
WORD LOCAL_GetSizeData(WORD full, DddFile* file, WORD category, DddSizeData** out);
WORD LOCAL_GetBinaryData(WORD full, DddFile* file, WORD category, DddBinary** out);
WORD LOCAL_GetMessageData(WORD full, DddFile* file, WORD category, DddMessage** out);

// Reads size record `sizeId` (located through the main file's table) and
// copies its two POINTs out.
WORD LOCAL_setSizeData(DddFile* main, DddFile* linked, WORD sizeId, DddPOINT* lower,
                       DddPOINT* upper);

// Reads the record at `file`'s cursor with the reader of its category (3..19,
// else 1) and resolves the size references of trays and papers.
WORD DFILE_GetData(WORD full, DddFile* file, DddFile* main, DddFile* linked, WORD category,
                   void** out);
// Locates record `id` through the main file's table and reads it; with an item
// index (categories 3 and 4 only) the item at that position of the option's
// item list is read instead (category 13 or 14).
WORD DFILE_GetDataByIDX(WORD full, DddFile* main, DddFile* linked, WORD category, WORD id,
                        WORD itemIndex, void** out);
