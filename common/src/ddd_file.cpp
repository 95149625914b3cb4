// The device-data file layer. Every movement of the cursor and every read is
// checked against the image, so that offsets, counts and lengths from the
// file can never lead a reader outside it.
#include "common/ddd_file.h"
#include "common/cmn_bytes.h"

#include "common/cmn_platform.h"

#include <cstring>

namespace {

// Fixed order of the category table's entries.
constexpr WORD kCategoryOrder[DDD_CATEGORY_ENTRIES] = {3,  4,  5,  6,  17, 7,  8,  9, 10,
                                                       11, 12, 13, 14, 15, 16, 18, 19};

} // namespace

// The position, not the category number, selects the entry in the file's category table. An
// unknown category gives -1.
int DFILE_CategoryPosition(WORD category) {
    for (int i = 0; i < (int)DDD_CATEGORY_ENTRIES; i++)
        if (kCategoryOrder[i] == category) return i;
    return -1;
}

// The mapped file is copied into a buffer owned by the DddFile and unmapped at once, so the image
// lives on without the file. On any failure the DddFile is left empty, with no image and size 0.
WORD DFILE_OpenFileX(WORD mode, const WCHAR* path, DddFile* file) {
    (void)mode; // always read-only with shared reading
    if (!file) return DDD_ERROR;
    file->image = nullptr;
    file->size = 0;
    file->cursor = 0;
    if (!path || !*path) return DDD_ERROR;
    HANDLE view = nullptr;
    void* base = nullptr;
    DWORD size = 0;
    if (!MAPFILE(path, &view, &base, &size)) return DDD_ERROR;
    auto* image = (BYTE*)cmn_AllocZero(size);
    if (!image) {
        UNMAPFILE(view, base);
        return DDD_NOMEMORY;
    }
    std::memcpy(image, base, size);
    UNMAPFILE(view, base);
    file->image = image;
    file->size = size;
    file->cursor = 0;
    return DDD_OK;
}

WORD DFILE_CloseFileX(DddFile* file) {
    if (!file) return DDD_ERROR;
    // All fields are reset, version included, so the DddFile reads as closed afterwards.
    cmn_Free(file->image);
    file->image = nullptr;
    file->size = 0;
    file->cursor = 0;
    file->version = 0;
    return DDD_OK;
}

DWORD DFILE_Remaining(const DddFile* file) {
    // With no image, or with a cursor past the end, nothing remains.
    if (!file || !file->image || file->cursor > file->size) return 0;
    return file->size - file->cursor;
}

WORD DFILE_Seek(DddFile* file, WORD mode, LONG offset) {
    if (!file || !file->image) return DDD_ERROR;
    // Mode 1 moves relative to the cursor. Any other mode reads the offset as an unsigned absolute
    // position. For example, with the cursor at 10, a relative -20 gives -10 and is rejected, and
    // the cursor stays where it was.
    int64_t target = mode == 1 ? (int64_t)file->cursor + offset : (int64_t)(uint32_t)offset;
    // Stopping exactly at the end of the image is allowed; going past it is not.
    if (target < 0 || target > (int64_t)file->size) return DDD_ERROR;
    file->cursor = (DWORD)target;
    return DDD_OK;
}

WORD DFILE_SeekBack(DddFile* file, DWORD n) {
    if (!file || !file->image || n > file->cursor) return DDD_ERROR;
    file->cursor -= n;
    return DDD_OK;
}

WORD DFILE_ReadFile(DddFile* file, void* destination, DWORD n) {
    if (!file || !file->image || !destination || n == 0) return DDD_ERROR;
    // The read is all or nothing: when fewer than n bytes remain, it fails without moving the
    // cursor.
    if (n > DFILE_Remaining(file)) return DDD_ERROR;
    std::memcpy(destination, file->image + file->cursor, n);
    file->cursor += n;
    return DDD_OK;
}

WORD DFILE_ReadByte(DddFile* file, BYTE* out) {
    return DFILE_ReadFile(file, out, 1);
}

WORD DFILE_ReadWord(DddFile* file, WORD* out) {
    BYTE b[2];
    WORD st = DFILE_ReadFile(file, b, 2);
    if (st == DDD_OK && out) *out = cmn_GetLE16(b);
    // A null out still consumes the bytes before the error is returned, so the cursor has moved.
    return out ? st : DDD_ERROR;
}

WORD DFILE_ReadDword(DddFile* file, DWORD* out) {
    BYTE b[4];
    WORD st = DFILE_ReadFile(file, b, 4);
    if (st == DDD_OK && out) *out = cmn_GetLE32(b);
    return out ? st : DDD_ERROR;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits; the value saturates just above the largest number
// any field accepts, so a long run cannot overflow.
const char* readNumber(const char* p, DWORD* value) {
    // The returned pointer is at the first non-digit, and an empty run gives 0.
    DWORD v = 0;
    while (isDigit(*p)) {
        v = v * 10 + (DWORD)(*p - '0');
        if (v > 0x10000) v = 0x10000;
        p++;
    }
    *value = v;
    return p;
}

} // namespace

// The text after the first colon is major, any single separator character, minor, another
// separator, then build. "V:1.2.345" gives 1, 2 and 345, and "V:..5" gives 0, 0 and 5.
WORD DFILE_strToVersion(const char* text, WORD* major, WORD* minor, WORD* build) {
    if (!text || !major || !minor || !build) return DDD_ERROR;
    *major = *minor = *build = 0;
    const char* p = std::strchr(text, ':');
    if (!p) return DDD_ERROR;
    p++;
    if (!*p) return DDD_ERROR;
    DWORD ma, mi, bu;
    p = readNumber(p, &ma);
    if (!*p) return DDD_ERROR; // no first separator
    p++;
    p = readNumber(p, &mi);
    if (!*p) return DDD_ERROR; // ends before the second separator
    p++;
    if (!*p) return DDD_ERROR; // ends right after it
    readNumber(p, &bu);
    // A saturated build of 65536 fails this check, so overlong digit runs are rejected rather than
    // truncated.
    if (ma > 255 || mi > 255 || bu > 65535) return DDD_ERROR;
    *major = (WORD)ma;
    *minor = (WORD)mi;
    *build = (WORD)bu;
    return DDD_OK;
}

DWORD DFILE_PackVersion(WORD major, WORD minor, WORD build) {
    // For example, 1.2.345 packs to 0x01020159: major in the top byte, minor in the next, build in
    // the low 16 bits.
    return ((DWORD)(major & 0xFF) << 24) | ((DWORD)(minor & 0xFF) << 16) | build;
}

WORD DFILE_GotoPrinterInfo(DddFile* file, DWORD offset) {
    // This guards the unsigned sum against wrapping. The LONG cast is undone by the absolute seek,
    // which reads the offset as unsigned.
    if (offset > 0xFFFFFFFFu - DDD_PRINTERINFO) return DDD_ERROR;
    return DFILE_Seek(file, 0, (LONG)(DDD_PRINTERINFO + offset));
}

WORD DFILE_GotoCategoryOffset(DddFile* file) {
    WORD st = DFILE_GotoPrinterInfo(file, 0);
    if (st) return st;
    DWORD rel;
    // This dword is the category table's offset, relative to the position just after it.
    if ((st = DFILE_ReadDword(file, &rel))) return st;
    if (rel > DFILE_Remaining(file)) return DDD_ERROR;
    return DFILE_Seek(file, 1, (LONG)rel);
}

WORD DFILE_GotoDataOffsetTable(DddFile* file, WORD category, DWORD skip) {
    WORD st = DFILE_GotoCategoryOffset(file);
    if (st) return st;
    WORD ignored;
    if ((st = DFILE_Seek(file, 1, 4)) || (st = DFILE_ReadWord(file, &ignored))) return st;
    int pos = DFILE_CategoryPosition(category);
    if (pos < 0) return DDD_NOTFOUND;
    // The added 3 skips the start of the entry to reach the dword that holds the table's offset.
    if ((st = DFILE_Seek(file, 1, pos * (LONG)DDD_CATEGORY_ENTRY_LEN + 3))) return st;
    DWORD table;
    if ((st = DFILE_ReadDword(file, &table))) return st;
    // Both checks are made without forming a sum that could wrap, so table plus skip stays inside
    // the image.
    if (table > file->size || skip > file->size - table) return DDD_ERROR;
    return DFILE_Seek(file, 0, (LONG)(table + skip));
}

namespace {

// Reads an offset table's count and checks that its entries lie in the image.
WORD readEntryCount(DddFile* file, WORD* count) {
    WORD st = DFILE_ReadWord(file, count);
    if (st) return st;
    // The cursor stays just after the count, at the first entry.
    if ((DWORD)*count * DDD_OFFSET_ENTRY_LEN > DFILE_Remaining(file)) return DDD_ERROR;
    return DDD_OK;
}

} // namespace

WORD DFILE_GotoDataOffsetByIndex(DddFile* file, WORD category, WORD index) {
    WORD st = DFILE_GotoDataOffsetTable(file, category, 4);
    if (st) return st;
    WORD count;
    if ((st = readEntryCount(file, &count))) return st;
    // Indexes are 1-based, so 0 is never found.
    if (index == 0 || index > count) return DDD_NOTFOUND;
    return DFILE_Seek(file, 1, (LONG)(index - 1) * (LONG)DDD_OFFSET_ENTRY_LEN);
}

WORD DFILE_GotoDataOffsetByID(DddFile* file, WORD category, WORD id) {
    // Device constraints are numbered by their position.
    if (category == DDD_CAT_DEVCONSTRAINT) return DFILE_GotoDataOffsetByIndex(file, category, id);
    WORD st = DFILE_GotoDataOffsetTable(file, category, 4);
    if (st) return st;
    WORD count;
    if ((st = readEntryCount(file, &count))) return st;
    // Each entry is read as a selector byte, an id word and an offset dword. The search is linear,
    // and the first entry with a matching id wins.
    for (WORD i = 0; i < count; i++) {
        WORD entryId;
        if ((st = DFILE_Seek(file, 1, 1)) || (st = DFILE_ReadWord(file, &entryId))) return st;
        // Going back 3 bytes returns to the entry's selector byte, which is where DFILE_GotoData
        // starts reading.
        if (entryId == id) return DFILE_SeekBack(file, 3);
        if ((st = DFILE_Seek(file, 1, 4))) return st;
    }
    return DDD_NOTFOUND;
}

DddFile* DFILE_FileOf(DddFile* main, DddFile* linked, WORD selector) {
    // Any selector other than DDD_FILE_MAIN means the linked file.
    return selector == DDD_FILE_MAIN ? main : linked;
}

WORD DFILE_GotoData(WORD mode, DddFile* main, DddFile* linked, WORD tableFile, WORD category,
                    WORD idOrIndex, WORD* selector) {
    if (!main || !linked || !selector) return DDD_ERROR;
    *selector = 0;
    DddFile* table = DFILE_FileOf(main, linked, tableFile);
    // Mode 0 looks the entry up by id, and any other mode by its 1-based index.
    WORD st = mode == 0 ? DFILE_GotoDataOffsetByID(table, category, idOrIndex)
                        : DFILE_GotoDataOffsetByIndex(table, category, idOrIndex);
    if (st) return st;
    BYTE sel;
    WORD id;
    DWORD offset;
    if ((st = DFILE_ReadByte(table, &sel)) || (st = DFILE_ReadWord(table, &id)) ||
        (st = DFILE_ReadDword(table, &offset)))
        return st;
    DddFile* target = DFILE_FileOf(main, linked, sel);
    // The offset must leave room at least for the record's length and id.
    if (!target->image || offset > target->size || target->size - offset < 6) return DDD_ERROR;
    if ((st = DFILE_Seek(target, 0, (LONG)offset))) return st;
    *selector = sel == DDD_FILE_MAIN ? DDD_FILE_MAIN : DDD_FILE_LINKED;
    return DDD_OK;
}

WORD DFILE_GotoDataByID(DddFile* main, DddFile* linked, WORD tableFile, WORD category, WORD id,
                        WORD itemIndex, WORD* selector) {
    if (!selector) return DDD_ERROR;
    WORD st = DFILE_GotoData(0, main, linked, tableFile, category, id, selector);
    // An item index of 0 leaves the cursor on the option record itself.
    if (st || itemIndex == 0) return st;
    if (category != DDD_CAT_DEVOPTION && category != DDD_CAT_DOCOPTION) return DDD_ERROR;
    DddFile* f = DFILE_FileOf(main, linked, *selector);
    WORD nameLen, count, itemId;
    // These steps walk the option's header to its item list: 6 bytes, the name length, the name, 9
    // more bytes, then the item count, followed by one id word per item.
    if ((st = DFILE_Seek(f, 1, 6)) || (st = DFILE_ReadWord(f, &nameLen)) ||
        (st = DFILE_Seek(f, 1, nameLen)) || (st = DFILE_Seek(f, 1, 9)) ||
        (st = DFILE_ReadWord(f, &count)))
        return st;
    if (count < itemIndex) return DDD_NOTFOUND;
    if ((st = DFILE_Seek(f, 1, (LONG)(itemIndex - 1) * 2)) || (st = DFILE_ReadWord(f, &itemId)))
        return st;
    WORD itemCategory = category == DDD_CAT_DEVOPTION ? DDD_CAT_DEVITEM : DDD_CAT_DOCITEM;
    // The item is looked up by id in the table of the file that holds the option.
    return DFILE_GotoData(0, main, linked, *selector, itemCategory, itemId, selector);
}
