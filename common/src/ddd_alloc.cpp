// Allocation and release of device-data records.
#include "common/cmn_bytes.h"
#include "common/cmn_platform.h"
#include "common/ddd_records.h"

namespace {

// Categories that share a struct also share a size. Zero marks a category with no record type,
// which makes DALLOC_AllocData return nullptr.
size_t recordSize(WORD category) {
    switch (category) {
    case DDD_CAT_FILEINFO:
        return sizeof(DddFileInfo);
    case DDD_CAT_PRINTERINFO:
        return sizeof(DddPrinterInfo);
    case DDD_CAT_DEVOPTION:
    case DDD_CAT_DOCOPTION:
        return sizeof(DddOption);
    case DDD_CAT_TRAY:
    case DDD_CAT_BIN:
        return sizeof(DddTray);
    case DDD_CAT_DEVCONSTRAINT:
    case DDD_CAT_DOCCONSTRAINT:
        return sizeof(DddConstraint);
    case DDD_CAT_IMCONDITION:
        return sizeof(DddImCondition);
    case DDD_CAT_PAPER:
        return sizeof(DddPaper);
    case DDD_CAT_FONT:
        return sizeof(DddFont);
    case DDD_CAT_IMAGE:
        return sizeof(DddImage);
    case DDD_CAT_DEVITEM:
    case DDD_CAT_DOCITEM:
        return sizeof(DddOptionItem);
    case DDD_CAT_QJCL:
        return sizeof(DddQJCL);
    case DDD_CAT_VRM:
        return sizeof(DddVRM);
    case DDD_CAT_SIZE:
        return sizeof(DddSizeData);
    case DDD_CAT_BINARY:
        return sizeof(DddBinary);
    case DDD_CAT_MESSAGE:
        return sizeof(DddMessage);
    default:
        return 0;
    }
}

// A zero second category means only one category is accepted, so category 0 can never match as the
// second.
bool is(const void* record, WORD a, WORD b = 0) {
    if (!record) return false;
    WORD c = ((const DddRecordHead*)record)->category;
    return c == a || (b && c == b);
}

// Each of the count strings is freed before the array itself, so count must not exceed the array's
// length.
void freeStrings(WCHAR** strings, WORD count) {
    if (!strings) return;
    for (WORD i = 0; i < count; i++)
        cmn_Free(strings[i]);
    cmn_Free(strings);
}

} // namespace

// The category is stamped into the zeroed header so that ddd_Free can later pick the matching
// release. The result is nullptr for an unknown category or when allocation fails.
void* DALLOC_AllocData(WORD category) {
    size_t size = recordSize(category);
    if (size == 0) return nullptr;
    auto* head = (DddRecordHead*)cmn_AllocZero(size);
    if (head) head->category = category;
    return head;
}

void DFREE_FreeItemArray(DddITEM* items, WORD count) {
    if (!items) return;
    // Each element owns only its value buffer; the elements themselves lie inside the one array
    // block.
    for (WORD i = 0; i < count; i++)
        cmn_Free(items[i].value);
    cmn_Free(items);
}

void DFREE_FreeConditionArray(DddCondition* conditions, WORD count) {
    if (!conditions) return;
    // Each condition owns the value of its embedded item.
    for (WORD i = 0; i < count; i++)
        cmn_Free(conditions[i].item.value);
    cmn_Free(conditions);
}

WORD DFREE_FreeITEM(DddITEM* item) {
    // Items carry a kind instead of a category header, and only the item and condition kinds are
    // released. Any other pointer gives 0 and nothing is freed.
    if (!item || (item->kind != DDD_KIND_ITEM && item->kind != DDD_KIND_CONDITION)) return 0;
    cmn_Free(item->value);
    cmn_Free(item);
    return 1;
}

WORD DFREE_FreeFileInfo(DddFileInfo* record) {
    // Each release below follows one rule: 0 without touching memory when the header category does
    // not match, otherwise every owned buffer is freed, then the record, and the result is 1.
    if (!is(record, DDD_CAT_FILEINFO)) return 0;
    cmn_Free(record->description);
    cmn_Free(record->modelName);
    cmn_Free(record->linkedName);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreePrinterInfo(DddPrinterInfo* record) {
    if (!is(record, DDD_CAT_PRINTERINFO)) return 0;
    cmn_Free(record->list);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeOption(DddOption* record) {
    if (!is(record, DDD_CAT_DEVOPTION, DDD_CAT_DOCOPTION)) return 0;
    cmn_Free(record->name);
    cmn_Free(record->items);
    cmn_Free(record->devConstraints);
    cmn_Free(record->docConstraints);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeTray(DddTray* record) {
    if (!is(record, DDD_CAT_TRAY, DDD_CAT_BIN)) return 0;
    cmn_Free(record->name);
    cmn_Free(record->ids);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeConstraints(DddConstraint* record) {
    if (!is(record, DDD_CAT_DEVCONSTRAINT, DDD_CAT_DOCCONSTRAINT)) return 0;
    // A constraint owns its own item value, its message, and two arrays with separate counts:
    // conditions and solutions.
    cmn_Free(record->item.value);
    cmn_Free(record->message);
    DFREE_FreeConditionArray(record->conditions, record->conditionCount);
    DFREE_FreeItemArray(record->solutions, record->solutionCount);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeImCondition(DddImCondition* record) {
    if (!is(record, DDD_CAT_IMCONDITION)) return 0;
    DFREE_FreeConditionArray(record->conditions, record->conditionCount);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreePaper(DddPaper* record) {
    if (!is(record, DDD_CAT_PAPER)) return 0;
    cmn_Free(record->name);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeFont(DddFont* record) {
    if (!is(record, DDD_CAT_FONT)) return 0;
    cmn_Free(record->name);
    cmn_Free(record->second);
    cmn_Free(record->faceLengths);
    // The two face lists each have their own count. Their length tables are single blocks and are
    // freed directly.
    freeStrings(record->faces, record->faceCount);
    cmn_Free(record->face2Lengths);
    freeStrings(record->faces2, record->face2Count);
    cmn_Free(record->xlName);
    cmn_Free(record->metrics);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeImage(DddImage* record) {
    if (!is(record, DDD_CAT_IMAGE)) return 0;
    cmn_Free(record->bitmap);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeOptionItem(DddOptionItem* record) {
    if (!is(record, DDD_CAT_DEVITEM, DDD_CAT_DOCITEM)) return 0;
    cmn_Free(record->name);
    cmn_Free(record->devConstraints);
    cmn_Free(record->docConstraints);
    cmn_Free(record->value);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeQJCL(DddQJCL* record) {
    if (!is(record, DDD_CAT_QJCL)) return 0;
    DFREE_FreeConditionArray(record->conditions, record->conditionCount);
    cmn_Free(record->text1);
    cmn_Free(record->text2);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeVRM(DddVRM* record) {
    if (!is(record, DDD_CAT_VRM)) return 0;
    DFREE_FreeConditionArray(record->conditions, record->conditionCount);
    cmn_Free(record->data);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeSizeData(DddSizeData* record) {
    if (!is(record, DDD_CAT_SIZE)) return 0;
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeBinary(DddBinary* record) {
    if (!is(record, DDD_CAT_BINARY)) return 0;
    cmn_Free(record->data);
    cmn_Free(record);
    return 1;
}

WORD DFREE_FreeMessage(DddMessage* record) {
    if (!is(record, DDD_CAT_MESSAGE)) return 0;
    cmn_Free(record->text);
    cmn_Free(record);
    return 1;
}

WORD ddd_Free(void** record, WORD category) {
    // The caller passes the address of its pointer, which is cleared only on success, so a failed
    // call leaves the pointer as it was.
    if (!record || !*record) return DDD_ERROR;
    void* p = *record;
    WORD freed;
    // DDD_KIND_ITEM selects the headerless item path, which is checked before the header is read
    // because an item has no category field.
    if (category == DDD_KIND_ITEM) {
        freed = DFREE_FreeITEM((DddITEM*)p);
    } else {
        WORD own = ((DddRecordHead*)p)->category;
        // DDD_CAT_ANY trusts the record's own header. A specific category must match the header,
        // or nothing is freed.
        if (category == DDD_CAT_ANY) category = own;
        if (own != category) return DDD_ERROR;
        switch (category) {
        case DDD_CAT_FILEINFO:
            freed = DFREE_FreeFileInfo((DddFileInfo*)p);
            break;
        case DDD_CAT_PRINTERINFO:
            freed = DFREE_FreePrinterInfo((DddPrinterInfo*)p);
            break;
        case DDD_CAT_DEVOPTION:
        case DDD_CAT_DOCOPTION:
            freed = DFREE_FreeOption((DddOption*)p);
            break;
        case DDD_CAT_TRAY:
        case DDD_CAT_BIN:
            freed = DFREE_FreeTray((DddTray*)p);
            break;
        case DDD_CAT_DEVCONSTRAINT:
        case DDD_CAT_DOCCONSTRAINT:
            freed = DFREE_FreeConstraints((DddConstraint*)p);
            break;
        case DDD_CAT_IMCONDITION:
            freed = DFREE_FreeImCondition((DddImCondition*)p);
            break;
        case DDD_CAT_PAPER:
            freed = DFREE_FreePaper((DddPaper*)p);
            break;
        case DDD_CAT_FONT:
            freed = DFREE_FreeFont((DddFont*)p);
            break;
        case DDD_CAT_IMAGE:
            freed = DFREE_FreeImage((DddImage*)p);
            break;
        case DDD_CAT_DEVITEM:
        case DDD_CAT_DOCITEM:
            freed = DFREE_FreeOptionItem((DddOptionItem*)p);
            break;
        case DDD_CAT_QJCL:
            freed = DFREE_FreeQJCL((DddQJCL*)p);
            break;
        case DDD_CAT_VRM:
            freed = DFREE_FreeVRM((DddVRM*)p);
            break;
        case DDD_CAT_SIZE:
            freed = DFREE_FreeSizeData((DddSizeData*)p);
            break;
        case DDD_CAT_BINARY:
            freed = DFREE_FreeBinary((DddBinary*)p);
            break;
        case DDD_CAT_MESSAGE:
            freed = DFREE_FreeMessage((DddMessage*)p);
            break;
        // This is reached only when the requested and header categories agree but name no record
        // type, for example DDD_CAT_ANY on such a block.
        default:
            // Not a device-data record: a plain block.
            cmn_Free(p);
            freed = 1;
            break;
        }
    }
    if (!freed) return DDD_ERROR;
    *record = nullptr;
    return DDD_OK;
}

BOOL ddd_CheckBitmap(const void* bitmap, DWORD size) {
    // Only the 40-byte info header and its later extensions: every picture of
    // the device data is written with one.
    constexpr DWORD kInfoHeader = 40;
    if (!bitmap || size < kInfoHeader) return FALSE;
    auto* b = (const BYTE*)bitmap;
    // The fields are read little-endian at fixed offsets of the standard bitmap info header:
    // header size 0, width 4, height 8, planes 12, bit count 14, compression 16, colours used 32.
    DWORD infoSize = cmn_GetLE32(b);
    if (infoSize < kInfoHeader || infoSize > size) return FALSE;
    int64_t width = (LONG)cmn_GetLE32(b + 4);
    int64_t height = (LONG)cmn_GetLE32(b + 8);
    WORD planes = cmn_GetLE16(b + 12);
    WORD bits = cmn_GetLE16(b + 14);
    DWORD compression = cmn_GetLE32(b + 16);
    DWORD used = cmn_GetLE32(b + 32);
    // A negative height marks rows stored top-down, so only zero is rejected here, and the sign is
    // dropped further down.
    if (width <= 0 || height == 0 || planes != 1) return FALSE;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return FALSE;
    // Plain rows only; 16- and 32-bit rows may come with three colour masks.
    DWORD masks = 0;
    // Compression 3 is the bit-field form. Its three 4-byte masks follow a 40-byte header, while
    // longer headers already contain them.
    if (compression == 3 && (bits == 16 || bits == 32))
        masks = infoSize == kInfoHeader ? 12 : 0;
    else if (compression != 0)
        return FALSE;
    if (height < 0) height = -height;
    uint64_t colours = 0;
    if (bits <= 8) {
        // A zero colour count means a full palette: 8 bits per pixel gives 256 entries of 4 bytes.
        // A count above what the bit depth can index is rejected.
        colours = used ? used : (1u << bits);
        if (colours > (1u << bits)) return FALSE;
    } else {
        colours = used;
    }
    // Rows are padded to 4 bytes: a width of 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12
    // bytes.
    uint64_t stride = (((uint64_t)width * bits + 31) / 32) * 4;
    // The sum is taken in 64 bits so that large widths and heights cannot wrap. For example, a
    // 40-byte header with 3 by 2 pixels at 24 bits needs 40 + 24 = 64 bytes.
    uint64_t need = (uint64_t)infoSize + masks + colours * 4 + stride * (uint64_t)height;
    return need <= size ? TRUE : FALSE;
}
