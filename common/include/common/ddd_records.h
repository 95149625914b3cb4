// In-memory device-data records. Each is one zero-filled block that begins
// with its record id, category and file selector; strings and lists are
// owned pointers released with the record by ddd_Free.
#pragma once

#include "common/ddd_file.h"

struct DddRecordHead {
    WORD id;
    WORD category;
    WORD selector;
};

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

// A zero-filled record of a category 1..19 with the category stamped in; null
// for any other category or when memory runs out.
void* DALLOC_AllocData(WORD category);

// Releases a record with everything it owns and clears the caller's pointer.
// Category DDD_CAT_ANY takes the category from the record. 0 on success, 1
// when the record is not of the category given.
WORD ddd_Free(void** record, WORD category);
WORD DFREE_FreeFileInfo(DddFileInfo* record);
