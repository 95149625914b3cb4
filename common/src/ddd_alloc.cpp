// Allocation and release of device-data records.
#include "common/cmn_platform.h"
#include "common/ddd_records.h"

namespace {

size_t recordSize(WORD category) {
    switch (category) {
    case DDD_CAT_FILEINFO:
        return sizeof(DddFileInfo);
    default:
        return 0;
    }
}

} // namespace

void* DALLOC_AllocData(WORD category) {
    if (category < DDD_CAT_FILEINFO || category > DDD_CAT_MESSAGE) return nullptr;
    size_t size = recordSize(category);
    if (size == 0) size = sizeof(DddRecordHead);
    auto* head = (DddRecordHead*)cmn_AllocZero(size);
    if (head) head->category = category;
    return head;
}

WORD DFREE_FreeFileInfo(DddFileInfo* record) {
    if (!record || record->head.category != DDD_CAT_FILEINFO) return 0;
    cmn_Free(record->description);
    cmn_Free(record->modelName);
    cmn_Free(record->linkedName);
    cmn_Free(record);
    return 1;
}

WORD ddd_Free(void** record, WORD category) {
    if (!record || !*record) return DDD_ERROR;
    auto* head = (DddRecordHead*)*record;
    if (category == DDD_CAT_ANY) category = head->category;
    if (head->category != category) return DDD_ERROR;
    WORD freed;
    switch (category) {
    case DDD_CAT_FILEINFO:
        freed = DFREE_FreeFileInfo((DddFileInfo*)head);
        break;
    default:
        cmn_Free(head);
        freed = 1;
        break;
    }
    if (!freed) return DDD_ERROR;
    *record = nullptr;
    return DDD_OK;
}
