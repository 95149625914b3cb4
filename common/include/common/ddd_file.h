// Device-data files: the in-memory file record and the low-level file layer
// (cursor, bounded reads, category and offset tables, locating records).
#pragma once

#include "win/types.h"

// Status codes of the device-data reader.
constexpr WORD DDD_OK = 0;
constexpr WORD DDD_ERROR = 1;    // bad argument or failure
constexpr WORD DDD_NOTFOUND = 2; // no category entry, no such id, index beyond the count
constexpr WORD DDD_NOMEMORY = 4;
constexpr WORD DDD_BADVERSION = 8; // device-data version outside the accepted range

// Categories (DdmCategory).
constexpr WORD DDD_CAT_FILEINFO = 1;
constexpr WORD DDD_CAT_PRINTERINFO = 2;
constexpr WORD DDD_CAT_DEVOPTION = 3;
constexpr WORD DDD_CAT_DOCOPTION = 4;
constexpr WORD DDD_CAT_TRAY = 5;
constexpr WORD DDD_CAT_BIN = 6;
constexpr WORD DDD_CAT_DEVCONSTRAINT = 7;
constexpr WORD DDD_CAT_DOCCONSTRAINT = 8;
constexpr WORD DDD_CAT_IMCONDITION = 9;
constexpr WORD DDD_CAT_PAPER = 10;
constexpr WORD DDD_CAT_FONT = 11;
constexpr WORD DDD_CAT_IMAGE = 12;
constexpr WORD DDD_CAT_DEVITEM = 13;
constexpr WORD DDD_CAT_DOCITEM = 14;
constexpr WORD DDD_CAT_QJCL = 15;
constexpr WORD DDD_CAT_VRM = 16;
constexpr WORD DDD_CAT_SIZE = 17;
constexpr WORD DDD_CAT_BINARY = 18;
constexpr WORD DDD_CAT_MESSAGE = 19;
constexpr WORD DDD_CAT_ANY = 0xFFFF; // ddd_Free: take the category from the record

// Kinds of list elements and embedded entries.
constexpr WORD DDD_KIND_ID = 515;
constexpr WORD DDD_KIND_ITEM = 517;
constexpr WORD DDD_KIND_IMSTRUCT = 518;
constexpr WORD DDD_KIND_POINT = 519;
constexpr WORD DDD_KIND_CONDITION = 521;

// File selectors.
constexpr WORD DDD_FILE_LINKED = 1;
constexpr WORD DDD_FILE_MAIN = 2;

// Fixed layout of the file header.
constexpr DWORD DDD_HDR_DESCRIPTION = 0;
constexpr DWORD DDD_HDR_DESCRIPTION_LEN = 64;
constexpr DWORD DDD_HDR_VERSION = 64;
constexpr DWORD DDD_HDR_VERSION_LEN = 32;
constexpr DWORD DDD_HDR_MODEL = 96;
constexpr DWORD DDD_HDR_MODEL_LEN = 64;
constexpr DWORD DDD_HDR_LINKED = 160;
constexpr DWORD DDD_HDR_LINKED_LEN = 64;
constexpr DWORD DDD_PRINTERINFO = 224;
constexpr DWORD DDD_CATEGORY_ENTRIES = 17;
constexpr DWORD DDD_CATEGORY_ENTRY_LEN = 7;
constexpr DWORD DDD_OFFSET_ENTRY_LEN = 7;

// One opened device-data file, held whole in memory.
struct DddFile {
    BYTE* image;   // owned copy of the whole file; null: no file
    DWORD size;    // bytes in image
    DWORD cursor;  // read position
    WORD selector; // DDD_FILE_MAIN or DDD_FILE_LINKED
    DWORD version; // major << 24 | minor << 16 | build
};

// The position of a category in the category table; -1 when it has none.
int DFILE_CategoryPosition(WORD category);

WORD DFILE_OpenFileX(WORD mode, const WCHAR* path, DddFile* file);
WORD DFILE_CloseFileX(DddFile* file);
WORD DFILE_Seek(DddFile* file, WORD mode, LONG offset); // mode 1 relative, else absolute
WORD DFILE_SeekBack(DddFile* file, DWORD n);
WORD DFILE_ReadFile(DddFile* file, void* destination, DWORD n);
// Little-endian scalars through DFILE_ReadFile.
WORD DFILE_ReadByte(DddFile* file, BYTE* out);
WORD DFILE_ReadWord(DddFile* file, WORD* out);
WORD DFILE_ReadDword(DddFile* file, DWORD* out);
// Bytes left after the cursor.
DWORD DFILE_Remaining(const DddFile* file);

WORD DFILE_strToVersion(const char* text, WORD* major, WORD* minor, WORD* build);
DWORD DFILE_PackVersion(WORD major, WORD minor, WORD build);

WORD DFILE_GotoPrinterInfo(DddFile* file, DWORD offset);
WORD DFILE_GotoCategoryOffset(DddFile* file);
WORD DFILE_GotoDataOffsetTable(DddFile* file, WORD category, DWORD skip);
WORD DFILE_GotoDataOffsetByID(DddFile* file, WORD category, WORD id);
WORD DFILE_GotoDataOffsetByIndex(DddFile* file, WORD category, WORD index);
// mode 0 by id, 1 by index; tableFile names the file whose offset table is read.
WORD DFILE_GotoData(WORD mode, DddFile* main, DddFile* linked, WORD tableFile, WORD category,
                    WORD idOrIndex, WORD* selector);
WORD DFILE_GotoDataByID(DddFile* main, DddFile* linked, WORD tableFile, WORD category, WORD id,
                        WORD itemIndex, WORD* selector);
// The file record a selector names (2 main, anything else linked).
DddFile* DFILE_FileOf(DddFile* main, DddFile* linked, WORD selector);
