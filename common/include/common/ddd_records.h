// In-memory device-data records. Each is one zero-filled block that begins
// with its record id, category and file selector; strings, lists and data
// blocks are owned pointers, each its own block, released with the record by
// ddd_Free.
//
// Strings read from the file (negative strings) are UTF-16, terminated, and
// carry their byte length including the NUL (characters * 2 + 2); a length of
// 0 goes with a null pointer. Lists carry their entry count; a count of 0 goes
// with a null array.
#pragma once

#include "common/ddd_file.h"

struct DddRecordHead {
    WORD id;
    WORD category;
    WORD selector;
};

// ---- List elements and embedded entries; each starts with its kind code ----

struct DddID { // kind 515
    WORD kind;
    WORD id;
};

struct DddPOINT { // kind 519
    WORD kind;
    WORD x;
    WORD y;
};

struct DddImStruct { // kind 518
    WORD kind;
    WORD x;
    WORD y;
    DddID image; // image record (category 12)
};

// A setting and a value (kind 517). A value of type 1 is held as a 32-bit
// BOOL (length 4); a type-20 value always ends in a NUL within its length.
struct DddITEM {
    WORD kind;
    WORD reserved; // carried, not interpreted
    BYTE compare;
    WORD ddmid;
    BYTE type;
    WORD length; // bytes at value; 0: no value
    void* value;
};

// An ITEM followed by its connector (kind 521, stamped into item.kind).
struct DddCondition {
    DddITEM item;
    BYTE connector;
};

// ---- Records, one type per category (pairs share one) ----

// Category 1: the file header.
struct DddFileInfo {
    DddRecordHead head;
    WCHAR* description;
    WCHAR* modelName;
    WCHAR* linkedName;
    WORD major;
    WORD minor;
    WORD build;
};

// Category 2: the printer-information block.
struct DddPrinterInfo {
    DddRecordHead head;
    WORD logoId;
    WORD listCount;
    WORD* list;
    WORD maxCopies;
    BYTE color;
    DWORD fontCacheSize;
    BYTE icmVersion;
    char customPaperPrefix[10];
    char bannerFont[17];
};

// Categories 3 (device option) and 4 (document option).
struct DddOption {
    DddRecordHead head;
    DWORD nameLength;
    WCHAR* name;
    BYTE method;       // selection method: 1 on/off, 2 list, 3 range, 4 range with step, 6 text
    WORD defaultIndex; // 1-based position in items
    WORD sizeId;
    WORD itemCount; // full reads only
    DddID* items;
    WORD devConstraintCount;
    DddID* devConstraints;
    WORD docConstraintCount;
    DddID* docConstraints;
    DWORD lead; // the record's leading u32 (the compiler writes the record's length)
};

// Categories 5 (input tray) and 6 (output bin).
struct DddTray {
    DddRecordHead head;
    DWORD nameLength;
    WCHAR* name;
    WORD sizeId;
    WORD argument;  // PCL XL media source or destination
    DddPOINT lower; // smallest paper, from the size record
    DddPOINT upper; // largest paper
    WORD idCount;   // full reads only
    DddID* ids;
};

// Categories 7 (device constraint) and 8 (document constraint).
struct DddConstraint {
    DddRecordHead head;
    DddITEM item;
    WORD action;
    DWORD messageLength;
    WCHAR* message;
    WORD conditionCount;
    DddCondition* conditions;
    WORD solutionCount;
    DddITEM* solutions;
};

// Category 9.
struct DddImCondition {
    DddRecordHead head;
    WORD conditionCount;
    DddCondition* conditions;
    DddImStruct image;
};

// Category 10.
struct DddPaper {
    DddRecordHead head;
    DWORD nameLength;
    WCHAR* name; // the first of the stored names
    BYTE flag;   // carried, not interpreted
    WORD sizeId;
    WORD imageableId;
    WORD marginId;
    WORD portraitArgument; // PCL XL MediaSize, 81: no enumerated size
    WORD secondArgument;
    DddPOINT paperLower;
    DddPOINT paperUpper;
    DddPOINT marginFirst;
    DddPOINT marginSecond;
    DddPOINT imageableLower;
    DddPOINT imageableUpper;
};

// Category 11.
struct DddFont {
    DddRecordHead head;
    DWORD nameLength;
    WCHAR* name;
    DWORD secondLength;
    WCHAR* second;
    WORD faceCount; // TrueType faces this printer font substitutes
    DWORD* faceLengths;
    WCHAR** faces;
    WORD face2Count;
    DWORD* face2Lengths;
    WCHAR** faces2;
    WORD xlNameLength; // raw bytes, no terminator
    BYTE* xlName;
    WORD value1;
    WORD value2;
    DWORD metricsSize; // full reads only
    BYTE* metrics;
};

// Category 12.
struct DddImage {
    DddRecordHead head;
    BYTE kind;
    WORD width;
    WORD height;
    DWORD bitmapSize; // full reads only
    BYTE* bitmap;     // info header, colour table and bits (the file header dropped)
};

// Categories 13 (device item) and 14 (document item).
struct DddOptionItem {
    DddRecordHead head;
    DWORD nameLength;
    WCHAR* name;
    WORD refCategory;
    WORD refId;
    WORD sizeId;
    WORD devConstraintCount; // full reads only
    DddID* devConstraints;
    WORD docConstraintCount;
    DddID* docConstraints;
    BYTE type;
    WORD length; // 0: no value
    void* value;
};

// Category 15.
struct DddQJCL {
    DddRecordHead head;
    WORD value;
    WORD conditionCount;
    DddCondition* conditions;
    DWORD text1Length;
    WCHAR* text1;
    DWORD text2Length;
    WCHAR* text2;
};

// Category 16.
struct DddVRM {
    DddRecordHead head;
    WORD conditionCount;
    DddCondition* conditions;
    BYTE value1;
    BYTE value2;
    WORD dataLength;
    BYTE* data;
};

// Category 17.
struct DddSizeData {
    DddRecordHead head;
    DddPOINT lower;
    DddPOINT upper;
};

// Category 18.
struct DddBinary {
    DddRecordHead head;
    DWORD size; // full reads only
    BYTE* data;
};

// Category 19.
struct DddMessage {
    DddRecordHead head;
    DWORD textLength;
    WCHAR* text;
};

// A zero-filled record of a category 1..19 with the category stamped in; null
// for any other category or when memory runs out.
void* DALLOC_AllocData(WORD category);

// Releases a record with everything it owns and clears the caller's pointer.
// Category DDD_CAT_ANY takes the category from the record; DDD_KIND_ITEM
// releases a lone ITEM. 0 on success, 1 when the record is not of the
// category given.
WORD ddd_Free(void** record, WORD category);

// Each returns 1 when it released the record, 0 when the record is not of its
// category (then nothing is released).
WORD DFREE_FreeFileInfo(DddFileInfo* record);
WORD DFREE_FreePrinterInfo(DddPrinterInfo* record);
WORD DFREE_FreeOption(DddOption* record);
WORD DFREE_FreeTray(DddTray* record);
WORD DFREE_FreeConstraints(DddConstraint* record);
WORD DFREE_FreeImCondition(DddImCondition* record);
WORD DFREE_FreePaper(DddPaper* record);
WORD DFREE_FreeFont(DddFont* record);
WORD DFREE_FreeImage(DddImage* record);
WORD DFREE_FreeOptionItem(DddOptionItem* record);
WORD DFREE_FreeQJCL(DddQJCL* record);
WORD DFREE_FreeVRM(DddVRM* record);
WORD DFREE_FreeSizeData(DddSizeData* record);
WORD DFREE_FreeBinary(DddBinary* record);
WORD DFREE_FreeMessage(DddMessage* record);
WORD DFREE_FreeITEM(DddITEM* item);

// Releases what the entries of a list own, then the array itself.
void DFREE_FreeItemArray(DddITEM* items, WORD count);
void DFREE_FreeConditionArray(DddCondition* conditions, WORD count);

// Checks a bitmap block that a record hands out (info header, colour table,
// bits) against the block's size: the info header, width x height x depth and
// the colour table must all lie inside it. TRUE when it is safe to draw.
BOOL ddd_CheckBitmap(const void* bitmap, DWORD size);
