// The record readers of the device data. Every field comes through the
// bounded file layer, every count and length is checked against what is left
// of the image before anything is allocated for it, and a reader that fails
// releases all it built.
#include "common/ddd_read.h"

#include "common/cmn_platform.h"
#include "common/textconv.h"

#include <cstring>
#include <initializer_list>

namespace {

// Runs the reads of a block and stops at the first failure: `st` keeps it.
#define TRY(expr)                                                                                  \
    do {                                                                                           \
        if ((st = (expr)) != DDD_OK) goto fail;                                                    \
    } while (0)

// A typed value of `stored` bytes (any type but 1). Values too short for
// their type are refused; a UTF-16 string always ends in a NUL within its
// length, added here when the file has none.
WORD readTypedValue(DddFile* file, BYTE type, WORD stored, void** value, WORD* length) {
    *value = nullptr;
    *length = 0;
    // A stored length of 0 means no value follows, so the outputs stay null and 0 and nothing is
    // read.
    if (stored == 0) return DDD_OK;
    // Minimum sizes by type: types 5 and 6 need at least 2 bytes, types 10, 11 and 30 need at
    // least 4, and type 20 must be an even count of bytes. Every other type accepts any nonzero
    // length.
    switch (type) {
    case 5:
    case 6:
        if (stored < 2) return DDD_ERROR;
        break;
    case 10:
    case 11:
    case 30:
        if (stored < 4) return DDD_ERROR;
        break;
    case 20:
        if (stored % 2) return DDD_ERROR;
        break;
    default:
        break;
    }
    // The length is checked against what is left of the image before the block is allocated, so a
    // huge stored length fails here and allocates nothing.
    if (stored > DFILE_Remaining(file)) return DDD_ERROR;
    // Two spare zero bytes, so that a string without its NUL gets one.
    auto* block = (BYTE*)cmn_AllocZero((size_t)stored + 2);
    if (!block) return DDD_NOMEMORY;
    WORD st = DFILE_ReadFile(file, block, stored);
    if (st) {
        cmn_Free(block);
        return st;
    }
    WORD len = stored;
    // Type 20 is held as UTF-16. If its last unit is not zero, the length grows by the two spare
    // zero bytes already in the block. For example, stored 6 for "ABC" without a NUL gives a
    // length of 8. If the last unit is already 0, the length stays 6.
    if (type == 20 && (block[stored - 2] | block[stored - 1]) != 0) {
        // This keeps the grown length inside a WORD. A stored length of 65534 or more with no NUL
        // is refused, and its block is freed.
        if (stored > 0xFFFF - 2) {
            cmn_Free(block);
            return DDD_ERROR;
        }
        len = (WORD)(stored + 2);
    }
    *value = block;
    *length = len;
    return DDD_OK;
}

// A Boolean value as it is held in memory: a 32-bit BOOL, length 4.
WORD makeBool(bool on, void** value, WORD* length) {
    // The block comes from the same allocator as typed values, so it is released the same way,
    // whatever its type.
    auto* b = (BOOL*)cmn_AllocZero(sizeof(BOOL));
    if (!b) return DDD_NOMEMORY;
    *b = on ? TRUE : FALSE;
    *value = b;
    *length = sizeof(BOOL);
    return DDD_OK;
}

// A u16 length, then a negative string of that length.
WORD readString(DddFile* file, DWORD* length, WCHAR** text) {
    WORD stored;
    // The u16 is widened into the caller's DWORD. DFILE_ReadNegativeString then takes it as the
    // stored byte count and replaces it with the converted size.
    WORD st = DFILE_ReadWord(file, &stored);
    if (st) return st;
    *length = stored;
    return DFILE_ReadNegativeString(file, length, text);
}

// A u16 length and that many bytes that nobody reads.
WORD skipBlock16(DddFile* file) {
    WORD n;
    WORD st = DFILE_ReadWord(file, &n);
    // The u16 is read before the seek, so the seek moves past exactly n bytes after the length
    // field.
    if (st == DDD_OK) st = DFILE_Seek(file, 1, n);
    return st;
}

// The list framing: a u32 byte length that covers at least the u16 count.
WORD readListLength(DddFile* file, DWORD* length) {
    WORD st = DFILE_ReadDword(file, length);
    if (st) return st;
    // A length under 2 could not hold the entry count. A length beyond the image would put the
    // list's end outside it, and LOCAL_ReadList computes that end from this value.
    if (*length < 2 || *length > DFILE_Remaining(file)) return DDD_ERROR;
    return DDD_OK;
}

// Moves past a whole list, count and entries included, without allocating. Summary reads use it to
// keep the cursor where a full read would leave it.
WORD skipList(DddFile* file) {
    DWORD length;
    WORD st = readListLength(file, &length);
    if (st == DDD_OK) st = DFILE_Seek(file, 1, (LONG)length);
    return st;
}

// A condition is an ITEM followed by a one-byte connector. Its kind is overwritten from ITEM to
// CONDITION. If the connector read fails, the value the ITEM owns is freed here, because
// LOCAL_ReadList frees only the entries it counted, and the failing entry is not one of them.
WORD readCondition(DddFile* file, DddCondition* out) {
    WORD st = DFILE_ReadITEM(file, &out->item);
    if (st) return st;
    out->item.kind = DDD_KIND_CONDITION;
    if ((st = DFILE_ReadByte(file, &out->connector))) {
        cmn_Free(out->item.value);
        out->item.value = nullptr;
    }
    return st;
}

// Sizes for one entry kind. entrySize sets the array stride. minFileSize caps how many entries a
// list's bytes could really hold.
struct KindInfo {
    size_t entrySize;  // in memory
    DWORD minFileSize; // smallest form in the file
};

// The smallest file forms follow from the readers. An ID is 2 bytes. An ITEM is 2+1+2+1+2 = 8
// bytes of header with no value. An ImStruct is 2+2+2 = 6. A condition is an ITEM plus a
// connector, 9. POINT has no entry here, so lists of points are refused.
bool kindInfo(WORD kind, KindInfo* info) {
    switch (kind) {
    case DDD_KIND_ID:
        *info = {sizeof(DddID), 2};
        return true;
    case DDD_KIND_ITEM:
        *info = {sizeof(DddITEM), 8};
        return true;
    case DDD_KIND_IMSTRUCT:
        *info = {sizeof(DddImStruct), 6};
        return true;
    case DDD_KIND_CONDITION:
        *info = {sizeof(DddCondition), 9};
        return true;
    default:
        return false;
    }
}

// ITEM and CONDITION entries own value blocks, so they go through the array freers. ID and
// ImStruct entries own nothing, so one free of the array is enough.
void freeList(WORD kind, void* array, WORD count) {
    if (kind == DDD_KIND_ITEM)
        DFREE_FreeItemArray((DddITEM*)array, count);
    else if (kind == DDD_KIND_CONDITION)
        DFREE_FreeConditionArray((DddCondition*)array, count);
    else
        cmn_Free(array);
}

// Allocates the record and reads its framing: the u32 (kept where the record
// carries it) and the id.
template <typename T>
WORD startRecord(DddFile* file, WORD category, T** rec, DWORD* lead = nullptr) {
    *rec = nullptr;
    // Checked before allocation, so a missing file or image allocates nothing.
    if (!file || !file->image) return DDD_ERROR;
    // finish and ddd_Free release the record by the category in its head, so the record must come
    // from DALLOC_AllocData with that category.
    auto* r = (T*)DALLOC_AllocData(category);
    if (!r) return DDD_NOMEMORY;
    // The record remembers which file it came from. DFILE_GetDataByIDX later overwrites this with
    // the selector it looked up.
    r->head.selector = file->selector;
    DWORD ignored;
    // Every record starts with a u32. Only the option record keeps it, and the others read it into
    // a throwaway.
    WORD st = DFILE_ReadDword(file, lead ? lead : &ignored);
    if (st == DDD_OK) st = DFILE_ReadWord(file, &r->head.id);
    if (st) {
        // If the framing fails, the fresh record is released here, and the caller's out pointer
        // stays null.
        ddd_Free((void**)&r, category);
        return st;
    }
    *rec = r;
    return DDD_OK;
}

// Hands a finished record out, or releases it and clears the out pointer.
template <typename T> WORD finish(WORD st, T* rec, T** out) {
    // On failure the partly built record is released by its own category. Each reader's fail label
    // reaches this both after an error and after a normal finish.
    if (st) {
        if (rec) ddd_Free((void**)&rec, rec->head.category);
        *out = nullptr;
        return st;
    }
    *out = rec;
    return DDD_OK;
}

bool categoryIn(WORD category, WORD a, WORD b) {
    return category == a || category == b;
}

} // namespace

// ---- Entries ----

WORD DFILE_ReadID(DddFile* file, DddID* out) {
    // The entry is first set to an ID kind with id 0, so a failed read still leaves a defined
    // entry.
    if (!out) return DDD_ERROR;
    *out = DddID{DDD_KIND_ID, 0};
    return DFILE_ReadWord(file, &out->id);
}

// x is read before y. A failure on y leaves y at 0.
WORD DFILE_ReadPOINT(DddFile* file, DddPOINT* out) {
    if (!out) return DDD_ERROR;
    *out = DddPOINT{DDD_KIND_POINT, 0, 0};
    WORD st = DFILE_ReadWord(file, &out->x);
    if (st == DDD_OK) st = DFILE_ReadWord(file, &out->y);
    return st;
}

// 6 bytes: x, y, then the id of the image, itself read as an ID entry.
WORD DFILE_ReadImStruct(DddFile* file, DddImStruct* out) {
    if (!out) return DDD_ERROR;
    *out = DddImStruct{DDD_KIND_IMSTRUCT, 0, 0, {DDD_KIND_ID, 0}};
    WORD st = DFILE_ReadWord(file, &out->x);
    if (st == DDD_OK) st = DFILE_ReadWord(file, &out->y);
    if (st == DDD_OK) st = DFILE_ReadID(file, &out->image);
    return st;
}

// The entry is zeroed first, so its value is null and its length 0 on every early return, and the
// list freers can always release it.
WORD DFILE_ReadITEM(DddFile* file, DddITEM* out) {
    if (!out) return DDD_ERROR;
    std::memset(out, 0, sizeof *out);
    out->kind = DDD_KIND_ITEM;
    WORD stored, st;
    // The fixed 8-byte header is read in file order. The first read that fails stops the chain,
    // because each assignment is tested as it happens.
    if ((st = DFILE_ReadWord(file, &out->reserved)) || (st = DFILE_ReadByte(file, &out->compare)) ||
        (st = DFILE_ReadWord(file, &out->ddmid)) || (st = DFILE_ReadByte(file, &out->type)) ||
        (st = DFILE_ReadWord(file, &stored)))
        return st;
    // A stored length of 0 is checked before the type, so even a type-1 item with length 0 reads
    // no value byte and keeps a null value.
    if (stored == 0) return DDD_OK; // no value follows
    if (out->type == 1) {
        // One byte, whatever the stored length.
        BYTE b;
        if ((st = DFILE_ReadByte(file, &b))) return st;
        // Any nonzero byte counts as TRUE here. The option item reader accepts only 1.
        return makeBool(b != 0, &out->value, &out->length);
    }
    return readTypedValue(file, out->type, stored, &out->value, &out->length);
}

WORD DFILE_ReadNegativeString(DddFile* file, DWORD* length, WCHAR** text) {
    // On entry, *length is the stored byte count. On success it becomes the size of the converted
    // UTF-16 text. On every failure it is left at 0 and the text at null.
    if (!length || !text) return DDD_ERROR;
    *text = nullptr;
    DWORD stored = *length;
    *length = 0;
    if (!file || !file->image) return DDD_ERROR;
    // An empty string reads nothing and reports a null text with length 0.
    if (stored == 0) return DDD_OK;
    if (stored > DFILE_Remaining(file)) return DDD_ERROR;
    // The extra zero byte ends the text for the conversion, even when the stored bytes contain no
    // NUL.
    auto* ansi = (char*)cmn_AllocZero((size_t)stored + 1);
    if (!ansi) return DDD_NOMEMORY;
    WORD st = DFILE_ReadFile(file, ansi, stored);
    if (st) {
        cmn_Free(ansi);
        return st;
    }
    // Each stored byte is the bitwise complement of the real one, so every byte is inverted before
    // conversion.
    for (DWORD i = 0; i < stored; i++)
        ansi[i] = (char)~ansi[i];
    int count = 0;
    // The inverted bytes are freed whether or not the conversion succeeds. A failed conversion is
    // reported as out of memory.
    WCHAR* w = allocAndCopyMB2WC(0, ansi, &count);
    cmn_Free(ansi);
    if (!w) return DDD_NOMEMORY;
    *text = w;
    *length = (DWORD)count * 2 + 2;
    return DDD_OK;
}

// Unlike DFILE_ReadNegativeString, the bytes are inverted but not converted and no terminator is
// added. The caller keeps the length it passed in.
WORD DFILE_ReadNegativeXLFontName(DddFile* file, WORD length, BYTE** bytes) {
    if (!bytes) return DDD_ERROR;
    *bytes = nullptr;
    if (!file || !file->image) return DDD_ERROR;
    // A length of 0 gives a null block and success without reading.
    if (length == 0) return DDD_OK;
    if (length > DFILE_Remaining(file)) return DDD_ERROR;
    auto* b = (BYTE*)cmn_AllocZero(length);
    if (!b) return DDD_NOMEMORY;
    WORD st = DFILE_ReadFile(file, b, length);
    if (st) {
        cmn_Free(b);
        return st;
    }
    for (WORD i = 0; i < length; i++)
        b[i] = (BYTE)~b[i];
    *bytes = b;
    return DDD_OK;
}

// ---- Lists ----

WORD LOCAL_ReadList(WORD kind, DddFile* file, WORD* count, void** array) {
    // Both outputs are cleared first, so every failure reports an empty list.
    if (!count || !array) return DDD_ERROR;
    *count = 0;
    *array = nullptr;
    KindInfo info;
    if (!kindInfo(kind, &info) || !file || !file->image) return DDD_ERROR;
    DWORD length;
    WORD n, st;
    // The end is computed after the u32 is read, so it is the position just past the list's bytes.
    // readListLength has already kept it inside the image.
    if ((st = readListLength(file, &length))) return st;
    const DWORD end = file->cursor + length;
    if ((st = DFILE_ReadWord(file, &n))) return st;

    // Entries are read inside the list's own bytes only: the image is cut to
    // them while they are read.
    DWORD fits = (length - 2) / info.minFileSize;
    // The claimed count is trusted only as far as the bytes allow. For example, an ITEM list of 22
    // bytes holds at most (22-2)/8 = 2 entries, so a count of 100 allocates only 2 slots.
    WORD cap = n < fits ? n : (WORD)fits;
    // With no room for any entry, the list is skipped and reported as empty with a null array.
    if (cap == 0) return DFILE_Seek(file, 0, (LONG)end);
    BYTE* entries = (BYTE*)cmn_AllocZero((size_t)cap * info.entrySize);
    if (!entries) return DDD_NOMEMORY;
    // The image is cut to the list's end so that no entry reader can read past it. The full size
    // must be restored before any return from here on.
    const DWORD wholeSize = file->size;
    file->size = end;
    WORD read = 0;
    // The loop also stops when the list's bytes run out before cap entries have been read. Such a
    // list is returned shorter, not refused.
    while (read < cap && DFILE_Remaining(file) > 0) {
        void* e = entries + (size_t)read * info.entrySize;
        switch (kind) {
        case DDD_KIND_ID:
            st = DFILE_ReadID(file, (DddID*)e);
            break;
        case DDD_KIND_ITEM:
            st = DFILE_ReadITEM(file, (DddITEM*)e);
            break;
        case DDD_KIND_IMSTRUCT:
            st = DFILE_ReadImStruct(file, (DddImStruct*)e);
            break;
        // kindInfo has already accepted the kind, so only CONDITION reaches the default branch.
        default:
            st = readCondition(file, (DddCondition*)e);
            break;
        }
        // A failing entry is not counted, so the cleanup below never frees its half-read value
        // twice.
        if (st) break;
        read++;
    }
    // The size is restored before the status is looked at, so both the success and failure paths
    // see the whole image again.
    file->size = wholeSize;
    if (st) {
        freeList(kind, entries, read);
        return st;
    }
    // Zero entries read is reported as a null array rather than an allocated empty one.
    if (read == 0) {
        cmn_Free(entries);
        entries = nullptr;
    }
    // The cursor is always moved to the list's end. Any bytes left over, such as entries beyond
    // cap, are skipped.
    if ((st = DFILE_Seek(file, 0, (LONG)end))) {
        freeList(kind, entries, read);
        return st;
    }
    *count = read;
    *array = entries;
    return DDD_OK;
}

// Returns a fresh copy of the piece-th newline-separated name, with its byte size including the
// terminator. For example, "A4\nLetter" with piece 1 gives "Letter" and a length of 14, and piece
// 0 gives "A4" and 6. It returns null when there are fewer pieces or the allocation fails.
WCHAR* LOCAL_GetPaperName(const WCHAR* names, WORD piece, DWORD* length) {
    if (length) *length = 0;
    if (!names) return nullptr;
    const WCHAR* start = names;
    for (WORD i = 0; i < piece; i++) {
        while (*start && *start != u'\n')
            start++;
        // The text ended before the wanted piece, so no copy is made and *length stays 0.
        if (!*start) return nullptr;
        start++;
    }
    size_t n = 0;
    while (start[n] && start[n] != u'\n')
        n++;
    auto* out = (WCHAR*)cmn_AllocZero((n + 1) * sizeof(WCHAR));
    if (!out) return nullptr;
    std::memcpy(out, start, n * sizeof(WCHAR));
    if (length) *length = (DWORD)n * 2 + 2;
    return out;
}

// ---- Records ----

WORD LOCAL_GetOptionData(WORD full, DddFile* file, WORD category, DddOption** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (!categoryIn(category, DDD_CAT_DEVOPTION, DDD_CAT_DOCOPTION)) return DDD_ERROR;
    DddOption* r;
    DWORD lead = 0;
    // The option record is the only one that keeps its leading u32.
    WORD st = startRecord(file, category, &r, &lead);
    if (st) return st;
    r->lead = lead;
    TRY(readString(file, &r->nameLength, &r->name));
    TRY(DFILE_ReadByte(file, &r->method));
    TRY(DFILE_ReadWord(file, &r->defaultIndex));
    TRY(DFILE_ReadWord(file, &r->sizeId));
    // A summary read skips the three ID lists, so the cursor ends where a full read would, and the
    // counts and arrays stay empty.
    if (full) {
        TRY(LOCAL_ReadList(DDD_KIND_ID, file, &r->itemCount, (void**)&r->items));
        TRY(LOCAL_ReadList(DDD_KIND_ID, file, &r->devConstraintCount, (void**)&r->devConstraints));
        TRY(LOCAL_ReadList(DDD_KIND_ID, file, &r->docConstraintCount, (void**)&r->docConstraints));
    } else {
        TRY(skipList(file));
        TRY(skipList(file));
        TRY(skipList(file));
    }
// The label is reached both after the last read and after a failed TRY. finish decides from st
// whether to hand the record out or release it.
fail:
    return finish(st, r, out);
}

// *sizeId hands the tray's size id to DFILE_GetData, which fills lower and upper from that size
// record.
WORD LOCAL_GetTrayData(WORD full, DddFile* file, WORD category, DddTray** out, WORD* sizeId) {
    if (!out || !sizeId) return DDD_ERROR;
    *out = nullptr;
    *sizeId = 0;
    if (!categoryIn(category, DDD_CAT_TRAY, DDD_CAT_BIN)) return DDD_ERROR;
    DddTray* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    TRY(readString(file, &r->nameLength, &r->name));
    TRY(DFILE_ReadWord(file, &r->sizeId));
    TRY(DFILE_ReadWord(file, &r->argument));
    if (full)
        TRY(LOCAL_ReadList(DDD_KIND_ID, file, &r->idCount, (void**)&r->ids));
    else
        TRY(skipList(file));
    // Only the kinds of the two points are set here. Their coordinates come later from
    // LOCAL_setSizeData.
    r->lower.kind = r->upper.kind = DDD_KIND_POINT;
    *sizeId = r->sizeId;
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetConstraintsData(WORD full, DddFile* file, WORD category, DddConstraint** out) {
    (void)full; // constraints are always read whole
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (!categoryIn(category, DDD_CAT_DEVCONSTRAINT, DDD_CAT_DOCCONSTRAINT)) return DDD_ERROR;
    DddConstraint* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    // A constraint is an ITEM, an action word, a message, then a list of conditions and a list of
    // solution ITEMs. Lists are read even for summary reads.
    TRY(DFILE_ReadITEM(file, &r->item));
    TRY(DFILE_ReadWord(file, &r->action));
    TRY(readString(file, &r->messageLength, &r->message));
    TRY(LOCAL_ReadList(DDD_KIND_CONDITION, file, &r->conditionCount, (void**)&r->conditions));
    TRY(LOCAL_ReadList(DDD_KIND_ITEM, file, &r->solutionCount, (void**)&r->solutions));
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetImConditionData(WORD full, DddFile* file, WORD category, DddImCondition** out) {
    (void)full;
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_IMCONDITION) return DDD_ERROR;
    DddImCondition* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    // The conditions come before the image entry in the file.
    TRY(LOCAL_ReadList(DDD_KIND_CONDITION, file, &r->conditionCount, (void**)&r->conditions));
    TRY(DFILE_ReadImStruct(file, &r->image));
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetPaperData(WORD full, DddFile* file, WORD category, DddPaper** out, WORD sizeIds[3]) {
    (void)full;
    if (!out || !sizeIds) return DDD_ERROR;
    *out = nullptr;
    // The ids are zeroed before any check, so the caller never sees stale ids after a failure.
    sizeIds[0] = sizeIds[1] = sizeIds[2] = 0;
    if (category != DDD_CAT_PAPER) return DDD_ERROR;
    DddPaper* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    {
        DWORD allLength = 0;
        WCHAR* all = nullptr;
        // When the stored names are empty, all stays null and the paper keeps a null name, which
        // is not an error.
        TRY(readString(file, &allLength, &all));
        // Only the first of the stored names is the paper's name.
        if (all) {
            r->name = LOCAL_GetPaperName(all, 0, &r->nameLength);
            cmn_Free(all);
            // The names existed but the copy failed. The stored text is already freed, so only the
            // record remains to release.
            if (!r->name) TRY(DDD_NOMEMORY);
        }
    }
    TRY(DFILE_ReadByte(file, &r->flag));
    TRY(DFILE_ReadWord(file, &r->sizeId));
    TRY(DFILE_ReadWord(file, &r->imageableId));
    TRY(DFILE_ReadWord(file, &r->marginId));
    TRY(DFILE_ReadWord(file, &r->portraitArgument));
    TRY(DFILE_ReadWord(file, &r->secondArgument));
    // All six points get their kind now. Their coordinates come from three size records that
    // DFILE_GetData looks up.
    for (DddPOINT* p : {&r->paperLower, &r->paperUpper, &r->marginFirst, &r->marginSecond,
                        &r->imageableLower, &r->imageableUpper})
        p->kind = DDD_KIND_POINT;
    // The order is paper size, imageable area, then margins. DFILE_GetData relies on this order.
    sizeIds[0] = r->sizeId;
    sizeIds[1] = r->imageableId;
    sizeIds[2] = r->marginId;
fail:
    return finish(st, r, out);
}

namespace {

// u16 count n, n u16 lengths, then n negative strings.
WORD readNameList(DddFile* file, WORD* count, DWORD** lengths, WCHAR*** names) {
    WORD n, st;
    if ((st = DFILE_ReadWord(file, &n))) return st;
    // With n = 0 no arrays are made, and the count and both arrays are left untouched.
    if (n == 0) return DDD_OK;
    // Each name needs at least its 2-byte length field, so a count that could not fit is refused
    // before n entries are allocated.
    if ((DWORD)n * 2 > DFILE_Remaining(file)) return DDD_ERROR;
    *lengths = (DWORD*)cmn_AllocZero((size_t)n * sizeof(DWORD));
    *names = (WCHAR**)cmn_AllocZero((size_t)n * sizeof(WCHAR*));
    if (!*lengths || !*names) return DDD_NOMEMORY; // the record's release frees the other
    *count = n;
    // All lengths come first in the file, then all strings. Each length slot is replaced by the
    // converted size as its string is read.
    for (WORD i = 0; i < n; i++) {
        WORD stored;
        if ((st = DFILE_ReadWord(file, &stored))) return st;
        (*lengths)[i] = stored;
    }
    for (WORD i = 0; i < n; i++)
        if ((st = DFILE_ReadNegativeString(file, &(*lengths)[i], &(*names)[i]))) return st;
    return DDD_OK;
}

// A u32 size and that many bytes, as a new block.
WORD readBlock32(DddFile* file, DWORD* size, BYTE** data) {
    DWORD n;
    WORD st = DFILE_ReadDword(file, &n);
    if (st) return st;
    // The size is checked against the image before the zero test and before allocation. A size of
    // 0 leaves *size and *data untouched.
    if (n > DFILE_Remaining(file)) return DDD_ERROR;
    if (n == 0) return DDD_OK;
    auto* b = (BYTE*)cmn_AllocZero(n);
    if (!b) return DDD_NOMEMORY;
    if ((st = DFILE_ReadFile(file, b, n))) {
        cmn_Free(b);
        return st;
    }
    *size = n;
    *data = b;
    return DDD_OK;
}

} // namespace

WORD LOCAL_GetFontData(WORD full, DddFile* file, WORD category, DddFont** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_FONT) return DDD_ERROR;
    DddFont* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    TRY(readString(file, &r->nameLength, &r->name));
    TRY(readString(file, &r->secondLength, &r->second));
    TRY(readNameList(file, &r->faceCount, &r->faceLengths, &r->faces));
    TRY(readNameList(file, &r->face2Count, &r->face2Lengths, &r->faces2));
    // The font name length is kept in the record and is also the byte count that
    // DFILE_ReadNegativeXLFontName reads.
    TRY(DFILE_ReadWord(file, &r->xlNameLength));
    TRY(DFILE_ReadNegativeXLFontName(file, r->xlNameLength, &r->xlName));
    TRY(DFILE_ReadWord(file, &r->value1));
    TRY(DFILE_ReadWord(file, &r->value2));
    // A u16-framed block that the record does not keep is passed over in both full and summary
    // reads.
    TRY(skipBlock16(file));
    // The metrics block is read only in a full read. Summary reads leave the metrics null and
    // their size 0.
    if (full) TRY(readBlock32(file, &r->metricsSize, &r->metrics));
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetImageData(WORD full, DddFile* file, WORD category, DddImage** out) {
    // A bitmap file header, and at least an info header after it.
    constexpr DWORD kFileHeader = 14;
    constexpr DWORD kInfoHeader = 40;
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_IMAGE) return DDD_ERROR;
    DddImage* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    TRY(DFILE_ReadByte(file, &r->kind));
    TRY(DFILE_ReadWord(file, &r->width));
    TRY(DFILE_ReadWord(file, &r->height));
    TRY(skipBlock16(file));
    if (full) {
        DWORD size;
        // The kind is checked only in full reads. Summary reads accept any kind.
        if (r->kind != 1 && r->kind != 2) TRY(DDD_ERROR);
        TRY(DFILE_ReadDword(file, &size));
        if (size < kFileHeader + kInfoHeader || size > DFILE_Remaining(file)) TRY(DDD_ERROR);
        // The 14-byte file header is skipped, so the kept block starts at the info header. For
        // example, a size of 1078 keeps 1064 bytes.
        TRY(DFILE_Seek(file, 1, kFileHeader));
        r->bitmap = (BYTE*)cmn_AllocZero(size - kFileHeader);
        if (!r->bitmap) TRY(DDD_NOMEMORY);
        TRY(DFILE_ReadFile(file, r->bitmap, size - kFileHeader));
        // The size is recorded only after a successful read, so a failed read never leaves a size
        // beside a partial bitmap.
        r->bitmapSize = size - kFileHeader;
    }
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetOptionItemData(WORD full, DddFile* file, WORD category, DddOptionItem** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (!categoryIn(category, DDD_CAT_DEVITEM, DDD_CAT_DOCITEM)) return DDD_ERROR;
    DddOptionItem* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    WORD stored;
    TRY(readString(file, &r->nameLength, &r->name));
    TRY(DFILE_ReadWord(file, &r->refCategory));
    TRY(DFILE_ReadWord(file, &r->refId));
    TRY(DFILE_ReadWord(file, &r->sizeId));
    if (full) {
        TRY(LOCAL_ReadList(DDD_KIND_ID, file, &r->devConstraintCount, (void**)&r->devConstraints));
        TRY(LOCAL_ReadList(DDD_KIND_ID, file, &r->docConstraintCount, (void**)&r->docConstraints));
    } else {
        TRY(skipList(file));
        TRY(skipList(file));
    }
    // The value comes after the two lists, framed like an ITEM value: a type byte, then a u16
    // stored length.
    TRY(DFILE_ReadByte(file, &r->type));
    TRY(DFILE_ReadWord(file, &stored));
    if (r->type == 1) {
        // One byte even when the stored length is 0; only 1 is TRUE.
        BYTE b;
        TRY(DFILE_ReadByte(file, &b));
        TRY(makeBool(b == 1, &r->value, &r->length));
    } else {
        // Every type other than 1 goes through the same length checks and UTF-16 terminator rule
        // as ITEM values.
        TRY(readTypedValue(file, r->type, stored, &r->value, &r->length));
    }
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetQJCLData(WORD full, DddFile* file, WORD category, DddQJCL** out) {
    (void)full;
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_QJCL) return DDD_ERROR;
    DddQJCL* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    TRY(DFILE_ReadWord(file, &r->value));
    // The conditions come before the two strings in the file.
    TRY(LOCAL_ReadList(DDD_KIND_CONDITION, file, &r->conditionCount, (void**)&r->conditions));
    TRY(readString(file, &r->text1Length, &r->text1));
    TRY(readString(file, &r->text2Length, &r->text2));
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetVRMData(WORD full, DddFile* file, WORD category, DddVRM** out) {
    (void)full;
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_VRM) return DDD_ERROR;
    DddVRM* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    TRY(LOCAL_ReadList(DDD_KIND_CONDITION, file, &r->conditionCount, (void**)&r->conditions));
    TRY(DFILE_ReadByte(file, &r->value1));
    TRY(DFILE_ReadByte(file, &r->value2));
    TRY(DFILE_ReadWord(file, &r->dataLength));
    // A data length of 0 leaves data null. Any other length is checked against the image before
    // allocation.
    if (r->dataLength) {
        if (r->dataLength > DFILE_Remaining(file)) TRY(DDD_ERROR);
        r->data = (BYTE*)cmn_AllocZero(r->dataLength);
        if (!r->data) TRY(DDD_NOMEMORY);
        TRY(DFILE_ReadFile(file, r->data, r->dataLength));
    }
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetSizeData(WORD full, DddFile* file, WORD category, DddSizeData** out) {
    (void)full;
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_SIZE) return DDD_ERROR;
    DddSizeData* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    // Both corners are read with DFILE_ReadPOINT, so their kinds are set even when a read fails.
    TRY(DFILE_ReadPOINT(file, &r->lower));
    TRY(DFILE_ReadPOINT(file, &r->upper));
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetBinaryData(WORD full, DddFile* file, WORD category, DddBinary** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_BINARY) return DDD_ERROR;
    DddBinary* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    // The u16-framed block is always skipped. The u32-framed data is kept only in full reads.
    TRY(skipBlock16(file));
    if (full) TRY(readBlock32(file, &r->size, &r->data));
fail:
    return finish(st, r, out);
}

WORD LOCAL_GetMessageData(WORD full, DddFile* file, WORD category, DddMessage** out) {
    (void)full;
    if (!out) return DDD_ERROR;
    *out = nullptr;
    if (category != DDD_CAT_MESSAGE) return DDD_ERROR;
    DddMessage* r;
    WORD st = startRecord(file, category, &r);
    if (st) return st;
    TRY(readString(file, &r->textLength, &r->text));
fail:
    return finish(st, r, out);
}

// Looks up the size record by id among the main and linked files, reads it fully from the file
// that DFILE_FileOf gives for the selector, copies its two corners out and frees it. If the read
// fails, nothing is allocated and the points are left as they were.
WORD LOCAL_setSizeData(DddFile* main, DddFile* linked, WORD sizeId, DddPOINT* lower,
                       DddPOINT* upper) {
    if (!lower || !upper) return DDD_ERROR;
    WORD selector;
    WORD st = DFILE_GotoDataByID(main, linked, DDD_FILE_MAIN, DDD_CAT_SIZE, sizeId, 0, &selector);
    if (st) return st;
    DddSizeData* size;
    if ((st = LOCAL_GetSizeData(1, DFILE_FileOf(main, linked, selector), DDD_CAT_SIZE, &size)))
        return st;
    *lower = size->lower;
    *upper = size->upper;
    DFREE_FreeSizeData(size);
    return DDD_OK;
}

WORD DFILE_GetData(WORD full, DddFile* file, DddFile* main, DddFile* linked, WORD category,
                   void** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    // Both pointers are checked before any record is read.
    if (!file) return DDD_ERROR;
    WORD st;
    void* rec = nullptr;
    switch (category) {
    case DDD_CAT_DEVOPTION:
    case DDD_CAT_DOCOPTION:
        st = LOCAL_GetOptionData(full, file, category, (DddOption**)&rec);
        break;
    case DDD_CAT_TRAY:
    case DDD_CAT_BIN: {
        DddTray* tray;
        WORD sizeId;
        st = LOCAL_GetTrayData(full, file, category, &tray, &sizeId);
        // The size lookup runs only after the tray was read, and its failure releases the tray
        // too. On any failure rec stays null.
        if (st == DDD_OK) st = LOCAL_setSizeData(main, linked, sizeId, &tray->lower, &tray->upper);
        if (st && tray) DFREE_FreeTray(tray);
        if (st == DDD_OK) rec = tray;
        break;
    }
    case DDD_CAT_DEVCONSTRAINT:
    case DDD_CAT_DOCCONSTRAINT:
        st = LOCAL_GetConstraintsData(full, file, category, (DddConstraint**)&rec);
        break;
    case DDD_CAT_IMCONDITION:
        st = LOCAL_GetImConditionData(full, file, category, (DddImCondition**)&rec);
        break;
    case DDD_CAT_PAPER: {
        DddPaper* paper;
        WORD ids[3];
        st = LOCAL_GetPaperData(full, file, category, &paper, ids);
        // The three size lookups run in the order of ids the paper reader filled. The first one
        // that fails stops the rest and releases the paper.
        if (st == DDD_OK)
            st = LOCAL_setSizeData(main, linked, ids[0], &paper->paperLower, &paper->paperUpper);
        if (st == DDD_OK)
            st = LOCAL_setSizeData(main, linked, ids[1], &paper->imageableLower,
                                   &paper->imageableUpper);
        if (st == DDD_OK)
            st = LOCAL_setSizeData(main, linked, ids[2], &paper->marginFirst, &paper->marginSecond);
        if (st && paper) DFREE_FreePaper(paper);
        if (st == DDD_OK) rec = paper;
        break;
    }
    case DDD_CAT_FONT:
        st = LOCAL_GetFontData(full, file, category, (DddFont**)&rec);
        break;
    case DDD_CAT_IMAGE:
        st = LOCAL_GetImageData(full, file, category, (DddImage**)&rec);
        break;
    case DDD_CAT_DEVITEM:
    case DDD_CAT_DOCITEM:
        st = LOCAL_GetOptionItemData(full, file, category, (DddOptionItem**)&rec);
        break;
    case DDD_CAT_QJCL:
        st = LOCAL_GetQJCLData(full, file, category, (DddQJCL**)&rec);
        break;
    case DDD_CAT_VRM:
        st = LOCAL_GetVRMData(full, file, category, (DddVRM**)&rec);
        break;
    case DDD_CAT_SIZE:
        st = LOCAL_GetSizeData(full, file, category, (DddSizeData**)&rec);
        break;
    case DDD_CAT_BINARY:
        st = LOCAL_GetBinaryData(full, file, category, (DddBinary**)&rec);
        break;
    case DDD_CAT_MESSAGE:
        st = LOCAL_GetMessageData(full, file, category, (DddMessage**)&rec);
        break;
    // An unknown category returns before anything is read, and *out stays null.
    default:
        return DDD_ERROR;
    }
    if (st) return st;
    *out = rec;
    return DDD_OK;
}

WORD DFILE_GetDataByIDX(WORD full, DddFile* main, DddFile* linked, WORD category, WORD id,
                        WORD itemIndex, void** out) {
    if (!out) return DDD_ERROR;
    *out = nullptr;
    // Id 0 is refused, and both files must be given.
    if (id == 0 || !main || !linked) return DDD_ERROR;
    WORD selector;
    WORD st = DFILE_GotoDataByID(main, linked, DDD_FILE_MAIN, category, id, itemIndex, &selector);
    if (st) return st;
    WORD readCategory = category;
    // A nonzero itemIndex reads an item of the option instead of the option itself. DEVOPTION maps
    // to DEVITEM, and any other category maps to DOCITEM.
    if (itemIndex) readCategory = category == DDD_CAT_DEVOPTION ? DDD_CAT_DEVITEM : DDD_CAT_DOCITEM;
    void* rec;
    // The record is read from the file the selector names. The selector is then written into the
    // record's head, replacing the one startRecord copied from that file.
    if ((st = DFILE_GetData(full, DFILE_FileOf(main, linked, selector), main, linked, readCategory,
                            &rec)))
        return st;
    ((DddRecordHead*)rec)->selector = selector;
    *out = rec;
    return DDD_OK;
}

#undef TRY
