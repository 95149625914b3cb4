// Queries of an opened device-data file pair, built on the record readers.
#include "common/ddd_query.h"
#include "common/cmn_bytes.h"

#include "common/cmn_platform.h"
#include "common/ddd.h"
#include "common/ddd_read.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// Each option category has a matching item category, as itemCategoryOf shows.
bool isOption(WORD category) {
    return category == DDD_CAT_DEVOPTION || category == DDD_CAT_DOCOPTION;
}
bool isItem(WORD category) {
    return category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM;
}
// Any category other than DDD_CAT_DEVOPTION maps to DDD_CAT_DOCITEM, so callers check isOption
// first.
WORD itemCategoryOf(WORD optionCategory) {
    return optionCategory == DDD_CAT_DEVOPTION ? DDD_CAT_DEVITEM : DDD_CAT_DOCITEM;
}
// Every record starts with a DddRecordHead, so its category can be read before the type is known.
// A null record gives 0, which no category test below accepts.
WORD categoryOf(const void* record) {
    return record ? ((const DddRecordHead*)record)->category : 0;
}

// Null-safe, and it frees a record of any category.
void release(void* record) {
    if (record) ddd_Free(&record, DDD_CAT_ANY);
}

// Seeks to a field of the printer-information block that lies behind its
// list of n u16: `at` is the field's offset in the block for n = 0.
WORD gotoBehindList(DddFile* main, DWORD at) {
    // Reads the list count n at printer-information offset 10. It then seeks relative to the
    // cursor past the n two-byte entries. For n = 3 and at = 12, the seek is 3*2 + 12 - 12 = 6,
    // landing at 18. Every shown caller passes at of 12 or more, so the seek never goes backwards.
    if (!main || !main->image) return DDD_ERROR;
    WORD n, st;
    if ((st = DFILE_GotoPrinterInfo(main, 10)) || (st = DFILE_ReadWord(main, &n))) return st;
    // The cursor is at +12, where the list begins.
    return DFILE_Seek(main, 1, (LONG)((DWORD)n * 2 + at - 12));
}

// The zero-filled block of n + 1 characters supplies the terminator. A null text gives null, so
// callers check the source before treating null as an allocation failure.
WCHAR* copyText(const WCHAR* text) {
    if (!text) return nullptr;
    size_t n = cmn_WcsLen(text);
    auto* out = (WCHAR*)cmn_AllocZero((n + 1) * sizeof(WCHAR));
    if (out) std::memcpy(out, text, n * sizeof(WCHAR));
    return out;
}

// Takes the bitmap block out of an image record that it releases.
WORD takeBitmap(DddImage* image, void** bitmap) {
    // The block must pass ddd_CheckBitmap. On success it is detached from the image, so releasing
    // the image leaves it to the caller.
    if (!image->bitmap || !ddd_CheckBitmap(image->bitmap, image->bitmapSize)) return DDD_ERROR;
    *bitmap = image->bitmap;
    image->bitmap = nullptr;
    image->bitmapSize = 0;
    return DDD_OK;
}

// The image is read in full. *keep receives the image whether or not the bitmap was taken, so the
// caller releases it in both cases. A failed read leaves *keep untouched.
WORD readImageBitmap(DddFile* main, DddFile* linked, WORD id, void** bitmap, DddImage** keep) {
    void* rec = nullptr;
    WORD st = DFILE_GetDataByIDX(1, main, linked, DDD_CAT_IMAGE, id, 0, &rec);
    if (st) return st;
    auto* image = (DddImage*)rec;
    st = takeBitmap(image, bitmap);
    *keep = image;
    return st;
}

// A caller's value is a number in host order; an item's value holds the
// file's little-endian bytes, except a Boolean, which the reader keeps as a
// host BOOL.
WORD hostWord(const void* p) {
    // memcpy reads the bytes without any alignment demand on p.
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}
DWORD hostDword(const void* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// An item's value against a setting's value, by the item's type. Types the
// device data does not define never match: their width is unknown, so the
// caller's value cannot be read safely.
bool valueEquals(const DddOptionItem* item, const void* value) {
    // Type 1 compares both sides in host order. Types 10 and 11 decode four little-endian bytes,
    // and types 5 and 6 decode two: item bytes 02 01 give 258 and match a caller WORD of 258 on
    // any host. An item shorter than its type's width never matches.
    if (!item->value || !value) return false;
    switch (item->type) {
    case 1:
        return item->length >= 4 && hostDword(item->value) == hostDword(value);
    case 10:
    case 11:
        return item->length >= 4 && cmn_GetLE32(item->value) == hostDword(value);
    case 5:
    case 6:
        return item->length >= 2 && cmn_GetLE16(item->value) == hostWord(value);
    // Compares as floats, so +0 matches -0 and a NaN never matches.
    case 30: {
        if (item->length < 4) return false;
        float a, b;
        std::memcpy(&a, item->value, 4);
        std::memcpy(&b, value, 4);
        return a == b;
    }
    // Equal when both strings reach a NUL at the same place within the item's length. The caller's
    // string is read only up to the first mismatch or NUL.
    case 20: {
        auto* a = (const WCHAR*)item->value;
        auto* b = (const WCHAR*)value;
        size_t n = item->length / 2; // the reader ends it with a NUL inside the length
        for (size_t i = 0; i < n; i++) {
            if (a[i] != b[i]) return false;
            if (a[i] == 0) return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Reads the option record of a setting in full.
WORD readOption(DddFile* main, DddFile* linked, WORD category, WORD id, DddOption** out) {
    // *out receives whatever the reader left, even on failure. On success the caller releases it.
    void* rec = nullptr;
    WORD st = DFILE_GetDataByIDX(1, main, linked, category, id, 0, &rec);
    *out = (DddOption*)rec;
    return st;
}

} // namespace

// ---- Printer-information values ----

WORD ddd_GetMaxCopies(DddFile* main) {
    // 0 stands for any failure, so it cannot be told from a stored 0.
    WORD v;
    if (gotoBehindList(main, 12) || DFILE_ReadWord(main, &v)) return 0;
    return v;
}

BYTE ddd_GetPrinterColor(DddFile* main) {
    BYTE v;
    // Reads the byte at offset 14 behind the list.
    if (gotoBehindList(main, 14) || DFILE_ReadByte(main, &v)) return 0;
    return v;
}

WORD ddd_GetICMVersion(DddFile* main, BYTE* out) {
    if (!out) return DDD_ERROR;
    *out = 0;
    // The byte sits at offset 19 behind the list. *out is 0 after any failure.
    WORD st = gotoBehindList(main, 19);
    if (st == DDD_OK) st = DFILE_ReadByte(main, out);
    if (st) *out = 0;
    return st;
}

WORD ddd_GetCustomPaperPrefix(DddFile* main, char out[10]) {
    if (!out) return DDD_ERROR;
    std::memset(out, 0, 10);
    WORD st = gotoBehindList(main, 34);
    // Nine bytes go into the ten-byte buffer, so out[9] stays 0 from the memset. After a failure
    // the whole buffer is zero again.
    if (st == DDD_OK) st = DFILE_ReadFile(main, out, 9);
    if (st) std::memset(out, 0, 10);
    return st;
}

void* ddd_GetPrinterLogoBitmap(DddFile* main, DddFile* linked, WORD* width, WORD* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!width || !height || !main || !linked) return nullptr;
    WORD logo;
    // The logo image id sits at printer-information offset 4. The size comes from the image
    // record, which is released either way. The caller owns the returned bitmap.
    if (DFILE_GotoPrinterInfo(main, 4) || DFILE_ReadWord(main, &logo)) return nullptr;
    void* bitmap = nullptr;
    DddImage* image = nullptr;
    WORD st = readImageBitmap(main, linked, logo, &bitmap, &image);
    if (st == DDD_OK) {
        *width = image->width;
        *height = image->height;
    }
    release(image);
    return st == DDD_OK ? bitmap : nullptr;
}

WORD ddd_GetNumOfData(DddFile* main, WORD category) {
    WORD count;
    // The count sits at offset 4 of the category's offset table.
    if (DFILE_GotoDataOffsetTable(main, category, 4) || DFILE_ReadWord(main, &count)) return 0;
    // A count whose entries do not fit the image counts nothing.
    if ((DWORD)count * DDD_OFFSET_ENTRY_LEN > DFILE_Remaining(main)) return 0;
    // Each entry takes DDD_OFFSET_ENTRY_LEN bytes. If the entries would run past the bytes left
    // after the cursor, the result is 0.
    return count;
}

// ---- Records ----

WORD ddd_GetDataByIDX(WORD full, DddFile* main, DddFile* linked, WORD category, WORD id,
                      WORD itemIndex, void** out) {
    return DFILE_GetDataByIDX(full, main, linked, category, id, itemIndex, out);
}

WORD ddd_GetDataByIndexX(WORD full, DddFile* main, DddFile* linked, WORD category, WORD index,
                         void** out) {
    // index is 1-based, so 0 is an error.
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (index == 0 || !main || !linked) return DDD_ERROR;
    WORD selector;
    // DFILE_GotoData finds the index-th entry and reports which of the two files holds it. The
    // record is read from that file, and its head is stamped with the selector so callers can tell
    // where it came from.
    WORD st = DFILE_GotoData(1, main, linked, DDD_FILE_MAIN, category, index, &selector);
    if (st) return st;
    void* rec;
    if ((st = DFILE_GetData(full, DFILE_FileOf(main, linked, selector), main, linked, category,
                            &rec)))
        return st;
    ((DddRecordHead*)rec)->selector = selector;
    *out = rec;
    return DDD_OK;
}

WORD ddd_GetItemDataByIndexX(WORD full, WORD useDefault, DddFile* main, DddFile* linked,
                             const DddOption* option, WORD index, WORD* itemCategory, void** out) {
    if (itemCategory) *itemCategory = 0;
    if (out) *out = nullptr;
    if (!itemCategory || !out || !option || !isOption(option->head.category)) return DDD_ERROR;
    // useDefault ignores index and takes the option's defaultIndex. Both are 1-based: 0 is an
    // error, and a position past itemCount is not found. A defaultIndex of 2 reads the item whose
    // id is items[1].id.
    WORD position = useDefault ? option->defaultIndex : index;
    if (position == 0) return DDD_ERROR;
    if (position > option->itemCount || !option->items) return DDD_NOTFOUND;
    WORD category = itemCategoryOf(option->head.category);
    WORD st =
        DFILE_GetDataByIDX(full, main, linked, category, option->items[position - 1].id, 0, out);
    if (st == DDD_OK) *itemCategory = category;
    return st;
}

WORD ddma_GetRefDataX(WORD full, DddFile* main, DddFile* linked, const DddOptionItem* item,
                      WORD* category, void** out) {
    if (category) *category = 0;
    if (out) *out = nullptr;
    if (!category || !out || !item || !isItem(item->head.category)) return DDD_ERROR;
    // Follows the item's reference to a record of any category. *category reports which one on
    // success.
    WORD st = DFILE_GetDataByIDX(full, main, linked, item->refCategory, item->refId, 0, out);
    if (st == DDD_OK) *category = item->refCategory;
    return st;
}

WORD ddd_GetImageFromImageCondition(DddFile* main, DddFile* linked, const DddImCondition* record,
                                    WORD* x, WORD* y, void** bitmap) {
    if (x) *x = 0;
    if (y) *y = 0;
    if (bitmap) *bitmap = nullptr;
    if (!x || !y || !bitmap || !record || record->head.category != DDD_CAT_IMCONDITION)
        return DDD_ERROR;
    DddImage* image = nullptr;
    // The image record is released whether or not its bitmap was taken. x and y are set only on
    // success.
    WORD st = readImageBitmap(main, linked, record->image.image.id, bitmap, &image);
    release(image);
    if (st) return st;
    *x = record->image.x;
    *y = record->image.y;
    return DDD_OK;
}

WORD ddd_GetBinaryData(DddFile* main, DddFile* linked, WORD id, void** data, DWORD* size) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!data || !size) return DDD_ERROR;
    void* rec = nullptr;
    WORD st = DFILE_GetDataByIDX(1, main, linked, DDD_CAT_BINARY, id, 0, &rec);
    if (st) return st;
    // The data block is detached before the record is released, so the caller owns data and its
    // size.
    auto* binary = (DddBinary*)rec;
    *data = binary->data;
    *size = binary->size;
    binary->data = nullptr;
    release(binary);
    return DDD_OK;
}

WORD ddd_GetMessage(DddFile* main, DddFile* linked, WORD id, WCHAR** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    void* rec = nullptr;
    // The message is read with full set to 0. Its text is detached, so the caller owns it.
    WORD st = DFILE_GetDataByIDX(0, main, linked, DDD_CAT_MESSAGE, id, 0, &rec);
    if (st) return st;
    auto* message = (DddMessage*)rec;
    *out = message->text;
    message->text = nullptr;
    release(message);
    return DDD_OK;
}

const WCHAR* ddd_GetNameFromData(const void* record) {
    // The returned name points into the record and lives only as long as it does. An unknown
    // category or a null record gives null.
    switch (categoryOf(record)) {
    case DDD_CAT_DEVOPTION:
    case DDD_CAT_DOCOPTION:
        return ((const DddOption*)record)->name;
    case DDD_CAT_TRAY:
    case DDD_CAT_BIN:
        return ((const DddTray*)record)->name;
    case DDD_CAT_PAPER:
        return ((const DddPaper*)record)->name;
    case DDD_CAT_FONT:
        return ((const DddFont*)record)->name;
    case DDD_CAT_DEVITEM:
    case DDD_CAT_DOCITEM:
        return ((const DddOptionItem*)record)->name;
    default:
        return nullptr;
    }
}

// The tray, bin and paper getters return pointers into the record, or null when the record's
// category does not match.
const DddPOINT* ddd_GetTrayLowerPaper(const void* tray) {
    WORD c = categoryOf(tray);
    return c == DDD_CAT_TRAY || c == DDD_CAT_BIN ? &((const DddTray*)tray)->lower : nullptr;
}
const DddPOINT* ddd_GetTrayUpperPaper(const void* tray) {
    WORD c = categoryOf(tray);
    return c == DDD_CAT_TRAY || c == DDD_CAT_BIN ? &((const DddTray*)tray)->upper : nullptr;
}
const DddPOINT* ddd_GetPaperLower(const void* paper) {
    return categoryOf(paper) == DDD_CAT_PAPER ? &((const DddPaper*)paper)->paperLower : nullptr;
}
const DddPOINT* ddd_GetPaperUpper(const void* paper) {
    return categoryOf(paper) == DDD_CAT_PAPER ? &((const DddPaper*)paper)->paperUpper : nullptr;
}
const DddPOINT* ddd_GetImageableSizeLower(const void* paper) {
    return categoryOf(paper) == DDD_CAT_PAPER ? &((const DddPaper*)paper)->imageableLower : nullptr;
}
const DddPOINT* ddd_GetImageableSizeUpper(const void* paper) {
    return categoryOf(paper) == DDD_CAT_PAPER ? &((const DddPaper*)paper)->imageableUpper : nullptr;
}

WORD ddd_GetMarginDefault(const void* paper, const DddPOINT** first, const DddPOINT** second) {
    if (first) *first = nullptr;
    if (second) *second = nullptr;
    // Both pointers point into the paper record.
    if (!first || !second || categoryOf(paper) != DDD_CAT_PAPER) return DDD_ERROR;
    *first = &((const DddPaper*)paper)->marginFirst;
    *second = &((const DddPaper*)paper)->marginSecond;
    return DDD_OK;
}

WORD ddd_GetSubstFontName(const void* font, WORD index, const WCHAR** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    // index is 1-based over the font's substitute faces. Past faceCount, or with no face list, the
    // result is not found.
    if (categoryOf(font) != DDD_CAT_FONT || index == 0) return DDD_ERROR;
    auto* f = (const DddFont*)font;
    if (index > f->faceCount || !f->faces) return DDD_NOTFOUND;
    *out = f->faces[index - 1];
    return DDD_OK;
}

// ---- Settings by DDMID ----

namespace {

// An inclusive range of ids.
struct Range {
    WORD first, last;
};

// Settings whose document option carries their own id.
constexpr Range kDocOptions[] = {
    {7, 8},           {11, 14},     {16, 16},     {18, 18},     {23, 23},     {259, 279},
    {294, 310},       {316, 326},   {328, 329},   {331, 335},   {337, 337},   {341, 345},
    {352, 356},       {359, 367},   {369, 371},   {373, 373},   {375, 383},   {396, 397},
    {400, 401},       {404, 405},   {416, 423},   {512, 544},   {1025, 1025}, {1028, 1032},
    {1051, 1051},     {1061, 1061}, {1063, 1063}, {1065, 1067}, {1069, 1070}, {1073, 1073},
    {0x8004, 0x800A},
};
// Groups of four colour adjustments that share the option of their last id.
constexpr Range kSharedGroups[] = {{281, 284}, {285, 288}, {289, 292},
                                   {384, 387}, {388, 391}, {392, 395}};
constexpr Range kDevOptions[] = {{769, 798}, {800, 801}};

// A linear scan that returns the first range holding id.
template <size_t N> const Range* find(const Range (&ranges)[N], WORD id) {
    for (const Range& r : ranges)
        if (id >= r.first && id <= r.last) return &r;
    return nullptr;
}

} // namespace

// Tests are tried in the order written. By default *id is ddmid itself. A shared-group id maps to
// the last id of its group, so 282 becomes 284. Paper, tray and bin read their id as a host WORD
// from value, or 0 without one. An unknown ddmid returns FALSE with category 0.
BOOL DDMIDtoCategory(WORD ddmid, const void* value, WORD* category, WORD* id) {
    if (!category || !id) return FALSE;
    *category = 0;
    *id = ddmid;
    const Range* r;
    if (ddmid == DDMID_DEVICE_NAME || ddmid == DDMID_MODEL_NAME) {
        *category = DDD_CAT_FILEINFO;
    } else if (find(kDocOptions, ddmid)) {
        *category = DDD_CAT_DOCOPTION;
    } else if ((r = find(kSharedGroups, ddmid))) {
        *category = DDD_CAT_DOCOPTION;
        *id = r->last;
    } else if (find(kDevOptions, ddmid)) {
        *category = DDD_CAT_DEVOPTION;
    } else if (ddmid == DDMID_PAPER || ddmid == DDMID_TRAY || ddmid == DDMID_BIN) {
        *category = ddmid == DDMID_PAPER  ? DDD_CAT_PAPER
                    : ddmid == DDMID_TRAY ? DDD_CAT_TRAY
                                          : DDD_CAT_BIN;
        *id = value ? hostWord(value) : 0;
    } else {
        return FALSE;
    }
    return TRUE;
}

WORD ddma_GetItemDataByDEVMODE(WORD full, DddFile* main, DddFile* linked, const DddOption* option,
                               const void* value, WORD* category, void** out) {
    if (category) *category = 0;
    if (out) *out = nullptr;
    if (!category || !out || !value || !option || !isOption(option->head.category))
        return DDD_ERROR;
    WORD itemCategory = itemCategoryOf(option->head.category);
    // A failed read of any item aborts the whole search with its status. Non-matching items are
    // released. The first match is handed to the caller, who releases it.
    for (WORD i = 0; option->items && i < option->itemCount; i++) {
        // The listed id is the item's position in its category's table.
        void* rec = nullptr;
        // Read by position through the index reader, not by record id.
        WORD st = ddd_GetDataByIndexX(full, main, linked, itemCategory, option->items[i].id, &rec);
        if (st) return st;
        if (valueEquals((const DddOptionItem*)rec, value)) {
            *out = rec;
            *category = itemCategory;
            return DDD_OK;
        }
        release(rec);
    }
    return DDD_NOTFOUND;
}

WORD ddma_GetDataX(WORD full, DddFile* main, DddFile* linked, WORD ddmid, const void* value,
                   WORD* category, void** out) {
    if (category) *category = 0;
    if (out) *out = nullptr;
    if (!category || !out || !main || !linked) return DDD_ERROR;
    WORD cat, id;
    if (!DDMIDtoCategory(ddmid, value, &cat, &id)) return DDD_ERROR;
    // Only the paper, tray and bin mapping gives id 0. A value holding 0 is not found; a missing
    // value is an error.
    if (id == 0) return value ? DDD_NOTFOUND : DDD_ERROR;

    if (cat == DDD_CAT_FILEINFO) {
        if (id != DDMID_DEVICE_NAME && id != DDMID_MODEL_NAME) return DDD_NOTFOUND;
        DddFileInfo* info = nullptr;
        WORD st = ddd_GetFileInfo(main, &info);
        if (st) return st;
        *out = info->modelName;
        info->modelName = nullptr;
        DFREE_FreeFileInfo(info);
        *category = DDD_CAT_FILEINFO;
        return DDD_OK;
    }

    // With a value, an option setting is answered by its matching item. Without one, it falls
    // through and the option record itself is read.
    if (isOption(cat) && value) {
        DddOption* option = nullptr;
        WORD st = readOption(main, linked, cat, id, &option);
        if (st) return st;
        st = ddma_GetItemDataByDEVMODE(full, main, linked, option, value, category, out);
        release(option);
        return st;
    }

    WORD st = DFILE_GetDataByIDX(full, main, linked, cat, id, 0, out);
    if (st == DDD_OK) *category = cat;
    return st;
}

WORD ddma_GetItemDataX(WORD full, DddFile* main, DddFile* linked, WORD ddmid, WORD index,
                       WORD* category, void** out) {
    if (category) *category = 0;
    if (out) *out = nullptr;
    if (!category || !out || !main || !linked || index == 0) return DDD_ERROR;
    WORD cat, id;
    // An unknown ddmid leaves category 0, which reaches the not-found return.
    DDMIDtoCategory(ddmid, nullptr, &cat, &id);
    if (isOption(cat)) {
        DddOption* option = nullptr;
        WORD st = readOption(main, linked, cat, id, &option);
        if (st) return st;
        st = ddd_GetItemDataByIndexX(full, 0, main, linked, option, index, category, out);
        release(option);
        return st;
    }
    if (cat == DDD_CAT_TRAY || cat == DDD_CAT_BIN || cat == DDD_CAT_PAPER) {
        WORD st = ddd_GetDataByIndexX(full, main, linked, cat, index, out);
        if (st == DDD_OK) *category = cat;
        return st;
    }
    return DDD_NOTFOUND;
}

WORD ddma_GetNameAndDEVMODE(DddFile* main, DddFile* linked, WORD ddmid, WORD index, WCHAR** name,
                            void** value, WORD* type) {
    if (name) *name = nullptr;
    if (value) *value = nullptr;
    if (type) *type = 0;
    if (!name || !value || !type) return DDD_ERROR;
    WORD cat, id;
    DDMIDtoCategory(ddmid, nullptr, &cat, &id);
    // Unlike ddma_GetItemDataX, a setting without items is reported as an error here, not as not
    // found.
    if (!isOption(cat) && cat != DDD_CAT_TRAY && cat != DDD_CAT_BIN && cat != DDD_CAT_PAPER)
        return DDD_ERROR;
    void* rec = nullptr;
    // cat is replaced by the returned record's category, so an option setting yields its item
    // category here.
    WORD st = ddma_GetItemDataX(0, main, linked, ddmid, index, &cat, &rec);
    if (st) return st;

    const WCHAR* recordName = ddd_GetNameFromData(rec);
    WCHAR* n = recordName ? copyText(recordName) : nullptr;
    void* v = nullptr;
    WORD t = 0;
    // A record without a name is not an error and gives a null *name. A failed copy of a name that
    // exists is one.
    bool ok = !recordName || n;
    if (ok && isItem(cat)) {
        auto* item = (const DddOptionItem*)rec;
        t = item->type;
        if (item->value) {
            // An item's value is copied with its stored length. An item without a value leaves
            // *value null and still reports its type.
            v = cmn_AllocZero(item->length);
            if (v)
                std::memcpy(v, item->value, item->length);
            else
                ok = false;
        }
    } else if (ok) {
        // Trays, bins and papers: the setting takes the record's id.
        t = 6;
        v = cmn_AllocZero(sizeof(WORD));
        if (v)
            std::memcpy(v, &((const DddRecordHead*)rec)->id, sizeof(WORD));
        else
            ok = false;
    }
    release(rec);
    // On failure nothing is handed out, and both copies are freed.
    if (!ok) {
        cmn_Free(n);
        cmn_Free(v);
        return DDD_NOMEMORY;
    }
    *name = n;
    *value = v;
    *type = t;
    return DDD_OK;
}

WORD ddma_GetNameFromDDD(DddFile* main, DddFile* linked, WORD ddmid, const void* value,
                         WCHAR** name) {
    if (!name) return DDD_ERROR;
    *name = nullptr;
    WORD cat;
    void* rec = nullptr;
    WORD st = ddma_GetDataX(0, main, linked, ddmid, value, &cat, &rec);
    // Every failure other than DDD_NOMEMORY, not-found included, becomes DDD_ERROR.
    if (st) return st == DDD_NOMEMORY ? DDD_NOMEMORY : DDD_ERROR;
    if (cat == DDD_CAT_FILEINFO) {
        // The model name, already a copy of its own.
        *name = (WCHAR*)rec;
        return DDD_OK;
    }
    const WCHAR* recordName = ddd_GetNameFromData(rec);
    WCHAR* copy = recordName ? copyText(recordName) : nullptr;
    release(rec);
    // A record without a name is an error.
    if (!recordName) return DDD_ERROR;
    if (!copy) return DDD_NOMEMORY;
    *name = copy;
    return DDD_OK;
}

WORD ddma_GetDefaultPDEV(DddFile* main, DddFile* linked, WORD ddmid, void** value, WORD* type) {
    if (value) *value = nullptr;
    if (type) *type = 0;
    if (!value || !type || !main || !linked) return DDD_ERROR;
    WORD cat, id;
    DDMIDtoCategory(ddmid, nullptr, &cat, &id);
    if (!isOption(cat)) return DDD_ERROR;
    if (id == 0) return DDD_NOTFOUND;
    DddOption* option = nullptr;
    WORD st = readOption(main, linked, cat, id, &option);
    if (st) return st;
    // defaultIndex is 1-based. 0, or a value past itemCount, is an error.
    if (option->defaultIndex == 0 || option->defaultIndex > option->itemCount || !option->items) {
        release(option);
        return DDD_ERROR;
    }
    // The item id is taken before the option is released.
    WORD itemId = option->items[option->defaultIndex - 1].id;
    WORD itemCategory = itemCategoryOf(cat);
    release(option);

    void* rec = nullptr;
    if ((st = DFILE_GetDataByIDX(0, main, linked, itemCategory, itemId, 0, &rec))) return st;
    auto* item = (DddOptionItem*)rec;
    WORD t = item->type;
    void* v = nullptr;
    if (item->value) {
        // A Boolean is held as a 32-bit 1 or 0 already; every other value is
        // its bytes as they were read.
        v = cmn_AllocZero(item->length);
        if (!v) {
            release(item);
            return DDD_NOMEMORY;
        }
        std::memcpy(v, item->value, item->length);
    }
    // The value copy is independent of the record, so releasing the item leaves *value valid for
    // the caller.
    release(item);
    *value = v;
    *type = t;
    return DDD_OK;
}
