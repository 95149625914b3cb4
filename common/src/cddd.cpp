// The device-data handle layer: the parts both builds share. Opening from a
// printer is in um/ (spooler) and km/ (graphics engine).
#include "common/cddd.h"

#include "cddd_open.h"
#include "common/cmn_platform.h"
#include "common/ddd.h"
#include "common/ddd_query.h"
#include "common/movemem.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// A handle counts as usable only when it and both of its file records exist. A handle fresh from
// cdddAllocFinfo already passes, even before ddd_OpenFile has filled the records.
bool usable(const DddHandle* h) {
    return h && h->main && h->linked;
}

// Error out-parameters are optional throughout this layer; a null pointer simply drops the code.
void setError(WORD* error, WORD code) {
    if (error) *error = code;
}

// Releases what ddma_GetDataX handed out: a record, or the model name.
void releaseData(WORD category, void* data) {
    if (!data) return;
    if (category == DDD_CAT_FILEINFO)
        cmn_Free(data);
    else
        ddd_Free(&data, DDD_CAT_ANY);
}

// cMoveMemAlloc zero-fills, so copying only the n characters still leaves a terminator. For
// example, "A4" gives n = 2: 6 bytes are allocated, 4 copied, and the last 2 stay zero. The block
// comes back locked once and is released with cMoveMemFree. The result is null when memory runs
// out.
WCHAR* moveableCopy(const WCHAR* text) {
    size_t n = cmn_WcsLen(text);
    auto* out = (WCHAR*)cMoveMemAlloc((DWORD)((n + 1) * sizeof(WCHAR)));
    if (out) std::memcpy(out, text, n * sizeof(WCHAR));
    return out;
}

// A string default lives behind a small header that records how it was
// handed out, so that releasing it can tell it from anything else.
constexpr DWORD kStringDefaultTag = 0x53464444; // "DDFS"
// tag marks a live block and is cleared on release; type records the value type.
// cdddGetDefaultDataFree checks both before it frees anything.
struct StringDefaultHeader {
    DWORD tag;
    WORD type;
    WORD reserved;
};
// The text starts right after the header, so it stays on a WCHAR boundary. The header is found
// again by stepping sizeof(StringDefaultHeader) back from the string pointer.
static_assert(sizeof(StringDefaultHeader) == 8, "keeps the text aligned");

// A setting's value as the queries read it: numbers widened into `local`
// from their own width, so that an item of a wider type never reads past
// the caller's number; texts as they are. Null for an unknown type.
const void* valueForQuery(WORD type, const void* value, DWORD* local) {
    // The result may point at the caller's `local`, so it is valid only while that variable lives.
    // Four-byte types are copied as they are; SHORT and WORD values are widened through
    // cdmDmConvertDWORD.
    if (!value) return nullptr;
    switch (type) {
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
    case CDM_TYPE_DWORD:
    case 30:
        std::memcpy(local, value, 4);
        return local;
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        *local = cdmDmConvertDWORD(type, value);
        return local;
    case CDM_TYPE_STRING:
        return value;
    default:
        return nullptr;
    }
}

} // namespace

// Callers pass only non-zero statuses. DDD_NOTFOUND and DDD_NOMEMORY keep their meaning, and every
// other status becomes CDDD_ERR_FAILED. The code is returned as well as stored.
WORD cdddErrSet(WORD status, WORD* error) {
    WORD code = status == DDD_NOTFOUND   ? CDDD_ERR_NOTFOUND
                : status == DDD_NOMEMORY ? CDDD_ERR_NOMEMORY
                                         : CDDD_ERR_FAILED;
    setError(error, code);
    return code;
}

// ---- Opening and closing ----

DddHandle* cdddAllocFinfo() {
    // If either record fails to allocate, cddd_HandleFree releases whatever did allocate, because
    // cMoveMemFree ignores null. The selectors tell the main record from the linked one.
    auto* h = (DddHandle*)cMoveMemAlloc(sizeof(DddHandle));
    if (!h) return nullptr;
    h->main = (DddFile*)cMoveMemAlloc(sizeof(DddFile));
    h->linked = (DddFile*)cMoveMemAlloc(sizeof(DddFile));
    if (!h->main || !h->linked) {
        cddd_HandleFree(h);
        return nullptr;
    }
    h->main->selector = DDD_FILE_MAIN;
    h->linked->selector = DDD_FILE_LINKED;
    return h;
}

DddHandle* cdddOpenPath(const WCHAR* path, WORD* error) {
    if (!path) {
        setError(error, CDDD_ERR_FAILED);
        return nullptr;
    }
    DddHandle* h = cdddAllocFinfo();
    if (!h) {
        setError(error, CDDD_ERR_NOMEMORY);
        return nullptr;
    }
    // ddd_OpenFile fills both records; any non-zero status means failure.
    WORD st = ddd_OpenFile(path, 0, h->main, h->linked);
    if (st) {
        // A failed open leaves both records empty.
        cddd_HandleFree(h);
        cdddErrSet(st, error);
        return nullptr;
    }
    setError(error, CDDD_ERR_NONE);
    return h;
}

// Releases only the memory and closes no files. cddd_Close closes them first; this function alone
// fits handles whose open failed.
void cddd_HandleFree(DddHandle* handle) {
    if (!handle) return;
    cMoveMemFree(handle->main);
    cMoveMemFree(handle->linked);
    cMoveMemFree(handle);
}

// The handle is freed whatever ddd_CloseFile reports, so it must not be used again either way. The
// result is TRUE only for DDD_OK.
BOOL cddd_Close(DddHandle* handle) {
    if (!handle) return FALSE;
    WORD st = ddd_CloseFile(handle->main, handle->linked);
    cddd_HandleFree(handle);
    return st == DDD_OK;
}

// ---- Settings ----

BOOL cdddGetDefaultDataInfo(DddHandle* handle, WORD ddmid, CdmValue* cell, WORD* type,
                            WORD* error) {
    // The outputs are cleared before validation, so on any failure the caller sees a zero cell and
    // type 0.
    if (cell) std::memset(cell, 0, sizeof *cell);
    if (type) *type = 0;
    if (!usable(handle) || !cell || !type) {
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    void* value = nullptr;
    WORD t = 0;
    // The value handed back here is released with cmn_Free on every path below.
    WORD st = ddma_GetDefaultPDEV(handle->main, handle->linked, ddmid, &value, &t);
    if (st) {
        cdddErrSet(st, error);
        return FALSE;
    }
    if (!value) {
        // The default choice carries no value: there is no default.
        setError(error, CDDD_ERR_NOTFOUND);
        return FALSE;
    }
    // A string default is copied into a moveable block behind the header, with its terminator
    // coming from the zero fill. For example, "Letter" needs 8 + 7 × 2 = 22 bytes. cell->str
    // points past the header and must be released with cdddGetDefaultDataFree using
    // CDM_TYPE_STRING.
    if (t == CDM_TYPE_STRING) {
        size_t n = cmn_WcsLen((const WCHAR*)value);
        auto* block =
            (BYTE*)cMoveMemAlloc((DWORD)(sizeof(StringDefaultHeader) + (n + 1) * sizeof(WCHAR)));
        if (!block) {
            cmn_Free(value);
            setError(error, CDDD_ERR_NOMEMORY);
            return FALSE;
        }
        auto* head = (StringDefaultHeader*)block;
        head->tag = kStringDefaultTag;
        head->type = CDM_TYPE_STRING;
        std::memcpy(block + sizeof *head, value, n * sizeof(WCHAR));
        cell->str = block + sizeof *head;
    } else if (!cdmSetData(t, cell, value)) {
        cmn_Free(value);
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    cmn_Free(value);
    *type = t;
    setError(error, CDDD_ERR_NONE);
    return TRUE;
}

// Non-string types hold nothing to release. A null str returns TRUE, so calling again after a
// successful release does no harm. A pointer whose block is not moveable memory, or whose header
// does not match, returns FALSE without freeing. The tag is cleared before the free, so the header
// no longer passes the check.
BOOL cdddGetDefaultDataFree(CdmValue* cell, WORD type) {
    if (!cell) return FALSE;
    if (type != CDM_TYPE_STRING) return TRUE;
    if (!cell->str) return TRUE; // released already
    auto* block = (BYTE*)cell->str - sizeof(StringDefaultHeader);
    auto* head = (StringDefaultHeader*)block;
    if (!cMoveGetHandle(block) || head->tag != kStringDefaultTag || head->type != CDM_TYPE_STRING)
        return FALSE;
    head->tag = 0;
    cMoveMemFree(block);
    cell->str = nullptr;
    return TRUE;
}

// On success, *record is the option record itself, and the caller releases it with
// cdddSelectItemInfoFree. Only device and document options are accepted; any other category is
// released and the call fails.
BOOL cdddGetSelectItemInfo(DddHandle* handle, WORD ddmid, WORD* kind, WORD* count, DWORD* lead,
                           void** record, WORD* error) {
    if (kind) *kind = 0;
    if (count) *count = 0;
    if (lead) *lead = 0;
    if (record) *record = nullptr;
    if (!usable(handle) || !kind || !count || !lead || !record) {
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    WORD category = 0;
    void* rec = nullptr;
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, ddmid, nullptr, &category, &rec);
    if (st) {
        cdddErrSet(st, error);
        return FALSE;
    }
    if (category != DDD_CAT_DEVOPTION && category != DDD_CAT_DOCOPTION) {
        releaseData(category, rec);
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    auto* option = (DddOption*)rec;
    *kind = option->method;
    *count = option->itemCount;
    *lead = option->lead;
    *record = option;
    setError(error, CDDD_ERR_NONE);
    return TRUE;
}

// FALSE for null, or when ddd_Free reports anything but DDD_OK.
BOOL cdddSelectItemInfoFree(void* record) {
    return record && ddd_Free(&record, DDD_CAT_ANY) == DDD_OK;
}

// `index` picks one choice of the setting. Its name and value are handed out together and released
// together with cdddSelectItemDataFree.
BOOL cdddGetSelectItemData(DddHandle* handle, WORD ddmid, WORD index, void** value, WCHAR** name,
                           WORD* type, WORD* error) {
    if (value) *value = nullptr;
    if (name) *name = nullptr;
    if (type) *type = 0;
    if (!usable(handle) || !value || !name || !type) {
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    WORD st = ddma_GetNameAndDEVMODE(handle->main, handle->linked, ddmid, index, name, value, type);
    if (st) {
        cdddErrSet(st, error);
        return FALSE;
    }
    setError(error, CDDD_ERR_NONE);
    return TRUE;
}

// Both pointers go to cmn_Free either way; the result is TRUE only when both were non-null.
BOOL cdddSelectItemDataFree(void* value, WCHAR* name) {
    cmn_Free(value);
    cmn_Free(name);
    return value && name;
}

// Any failed lookup answers FALSE; a record that was found is released before returning.
BOOL cdddSearchItemData(DddHandle* handle, WORD ddmid, const void* value) {
    if (!usable(handle) || !value) return FALSE;
    WORD category = 0;
    void* rec = nullptr;
    if (ddma_GetDataX(0, handle->main, handle->linked, ddmid, value, &category, &rec)) return FALSE;
    // Only a choice counts: an option's item, or a paper, tray or bin.
    bool choice = category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM ||
                  category == DDD_CAT_PAPER || category == DDD_CAT_TRAY || category == DDD_CAT_BIN;
    releaseData(category, rec);
    return choice;
}

// ---- Printer information ----

WORD cdddGetMaxCopies(DddHandle* handle) {
    return usable(handle) ? ddd_GetMaxCopies(handle->main) : 0;
}

// A colour byte of 0 reads like an unusable handle (-1), 2 stays 2, and any other value becomes 1.
// For example, 3 gives 1.
SHORT cdddGetPrinterColor(DddHandle* handle) {
    if (!usable(handle)) return -1;
    BYTE color = ddd_GetPrinterColor(handle->main);
    if (color == 0) return -1;
    return color == 2 ? 2 : 1;
}

// -1 when the handle is unusable or ddd_GetICMVersion reports a non-zero status; otherwise the
// version byte, 0 to 255.
SHORT cdddGetICMVersion(DddHandle* handle) {
    BYTE version;
    if (!usable(handle) || ddd_GetICMVersion(handle->main, &version)) return -1;
    return version;
}

// The model name is copied into a moveable block before the file info is released, so the copy
// outlives it. It is released with cMoveMemFree.
WCHAR* cdddGetModelName(DddHandle* handle, WORD* error) {
    if (!usable(handle)) {
        setError(error, CDDD_ERR_FAILED);
        return nullptr;
    }
    DddFileInfo* info = nullptr;
    WORD st = ddd_GetFileInfo(handle->main, &info);
    if (st) {
        cdddErrSet(st, error);
        return nullptr;
    }
    WCHAR* name = moveableCopy(info->modelName);
    DFREE_FreeFileInfo(info);
    setError(error, name ? CDDD_ERR_NONE : CDDD_ERR_NOMEMORY);
    return name;
}

// ---- Papers ----

void* cdddGetPaperSizeInfo(DddHandle* handle, WORD ddmid, const void* value, const WORD* type,
                           WORD* error) {
    // A value that names a paper returns that record directly. An option item is followed through
    // its reference with ddma_GetRefDataX. The record handed out is released with
    // cdddGetPaperSizeInfoFree.
    if (!usable(handle) || !value || !type) {
        setError(error, CDDD_ERR_FAILED);
        return nullptr;
    }
    DWORD local = 0;
    const void* v = valueForQuery(*type, value, &local);
    if (!v) {
        setError(error, CDDD_ERR_FAILED);
        return nullptr;
    }
    WORD category = 0;
    void* rec = nullptr;
    WORD st = ddma_GetDataX(0, handle->main, handle->linked, ddmid, v, &category, &rec);
    if (st) {
        cdddErrSet(st, error);
        return nullptr;
    }
    if (category == DDD_CAT_PAPER) {
        setError(error, CDDD_ERR_NONE);
        return rec; // asked for by paper id
    }
    void* paper = nullptr;
    WORD refCategory = 0;
    // The preset status makes every category other than an option item fail below.
    st = DDD_ERROR;
    if (category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM)
        st = ddma_GetRefDataX(0, handle->main, handle->linked, (const DddOptionItem*)rec,
                              &refCategory, &paper);
    releaseData(category, rec);
    if (st) {
        cdddErrSet(st, error);
        return nullptr;
    }
    // A reference to anything other than a paper is released and counts as failure.
    if (refCategory != DDD_CAT_PAPER) {
        ddd_Free(&paper, DDD_CAT_ANY);
        setError(error, CDDD_ERR_FAILED);
        return nullptr;
    }
    setError(error, CDDD_ERR_NONE);
    return paper;
}

BOOL cdddGetPaperSizeInfoFree(void* paper) {
    return paper && ddd_Free(&paper, DDD_CAT_PAPER) == DDD_OK;
}

BOOL cdddGetPaperSize(DddHandle* handle, WORD ddmid, const void* value, WORD* width, WORD* length,
                      WORD* maxWidth, WORD* maxLength, const WORD* type, WORD* error) {
    // The lower corner gives width and length, the upper corner the maxima. Each output is
    // optional, and the paper record is released before returning.
    void* paper = cdddGetPaperSizeInfo(handle, ddmid, value, type, error);
    if (!paper) return FALSE;
    const DddPOINT* lower = ddd_GetPaperLower(paper);
    const DddPOINT* upper = ddd_GetPaperUpper(paper);
    if (width) *width = lower->x;
    if (length) *length = lower->y;
    if (maxWidth) *maxWidth = upper->x;
    if (maxLength) *maxLength = upper->y;
    cdddGetPaperSizeInfoFree(paper);
    return TRUE;
}

// The raw default value goes to the caller, who releases it with cdddGetDefaultPDEVFree. Its type
// is discarded. A default that carries no value reports CDDD_ERR_NOTFOUND.
BOOL cdddGetDefaultPDEV(DddHandle* handle, WORD ddmid, void** value, WORD* error) {
    if (value) *value = nullptr;
    if (!usable(handle) || !value) {
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    WORD type;
    WORD st = ddma_GetDefaultPDEV(handle->main, handle->linked, ddmid, value, &type);
    if (st) {
        cdddErrSet(st, error);
        return FALSE;
    }
    if (!*value) {
        setError(error, CDDD_ERR_NOTFOUND);
        return FALSE;
    }
    setError(error, CDDD_ERR_NONE);
    return TRUE;
}

BOOL cdddGetDefaultPDEVFree(void* value) {
    cmn_Free(value);
    return value != nullptr;
}

namespace {

// The paper record of a setting's default choice.
void* defaultPaper(DddHandle* handle, WORD ddmid, WORD* error) {
    // The default value is looked up as its own type, and the value is freed whether or not a
    // paper is found. The error comes from whichever step failed.
    if (!usable(handle)) {
        setError(error, CDDD_ERR_FAILED);
        return nullptr;
    }
    void* value = nullptr;
    WORD type = 0;
    WORD st = ddma_GetDefaultPDEV(handle->main, handle->linked, ddmid, &value, &type);
    if (st || !value) {
        if (st)
            cdddErrSet(st, error);
        else
            setError(error, CDDD_ERR_NOTFOUND);
        return nullptr;
    }
    void* paper = cdddGetPaperSizeInfo(handle, ddmid, value, &type, error);
    cmn_Free(value);
    return paper;
}

} // namespace

BOOL cdddGetDefaultPaperSize(DddHandle* handle, WORD ddmid, WORD* width, WORD* length,
                             WORD* error) {
    if (width) *width = 0;
    if (length) *length = 0;
    if (!width || !length) {
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    void* paper = defaultPaper(handle, ddmid, error);
    if (!paper) return FALSE;
    *width = ddd_GetPaperLower(paper)->x;
    *length = ddd_GetPaperLower(paper)->y;
    cdddGetPaperSizeInfoFree(paper);
    return TRUE;
}

// The error is CDDD_ERR_NOTFOUND when the paper has no name and CDDD_ERR_NOMEMORY when the copy
// fails.
WCHAR* cdddGetDefaultPaperName(DddHandle* handle, WORD ddmid, WORD* error) {
    void* paper = defaultPaper(handle, ddmid, error);
    if (!paper) return nullptr;
    const WCHAR* name = ddd_GetNameFromData(paper);
    WCHAR* copy = name ? moveableCopy(name) : nullptr;
    cdddGetPaperSizeInfoFree(paper);
    setError(error, copy ? CDDD_ERR_NONE : name ? CDDD_ERR_NOMEMORY : CDDD_ERR_NOTFOUND);
    return copy;
}

namespace {

// The size mode compares only the lower corner, as signed 16-bit numbers. The name mode compares
// exactly, so "A4" does not match "A4 ". A paper without a name never matches by name.
bool samePaper(WORD mode, const DddPaper* paper, const CdddPaperInfo* key) {
    switch (mode) {
    case CDDD_SAME_ID:
        return paper->head.id == key->paperId;
    case CDDD_SAME_SIZE:
        return (SHORT)paper->paperLower.x == (SHORT)key->width &&
               (SHORT)paper->paperLower.y == (SHORT)key->length;
    default: {
        if (!paper->name) return false;
        const WCHAR *a = paper->name, *b = key->name;
        while (*a && *a == *b) {
            a++;
            b++;
        }
        return *a == *b;
    }
    }
}

} // namespace

// Walks the choices from index 1 until ddma_GetItemDataX fails. That failure's status ends the
// search and becomes the error. The name mode needs a key name.
BOOL cdddSamePaper(DddHandle* handle, WORD ddmid, WORD mode, const CdddPaperInfo* key,
                   CdddPaperInfo* answer, WORD* error) {
    if (answer) std::memset(answer, 0, sizeof *answer);
    if (!usable(handle) || !key || !answer || mode < CDDD_SAME_ID || mode > CDDD_SAME_NAME ||
        (mode == CDDD_SAME_NAME && !key->name)) {
        setError(error, CDDD_ERR_FAILED);
        return FALSE;
    }
    for (WORD i = 1;; i++) {
        WORD category = 0;
        void* rec = nullptr;
        WORD st = ddma_GetItemDataX(0, handle->main, handle->linked, ddmid, i, &category, &rec);
        if (st) {
            cdddErrSet(st, error); // 2 once the choices are used up
            return FALSE;
        }
        void* paper = nullptr;
        // The paper record is taken over, and rec is cleared so it is not released twice.
        if (category == DDD_CAT_PAPER) {
            paper = rec;
            rec = nullptr;
        } else if (category == DDD_CAT_DEVITEM || category == DDD_CAT_DOCITEM) {
            auto* item = (const DddOptionItem*)rec;
            // A choice that stands for no record (such as "same as the paper
            // size") has no paper to compare.
            if (item->refId != 0 && item->refCategory == DDD_CAT_PAPER) {
                WORD refCategory;
                if (ddma_GetRefDataX(0, handle->main, handle->linked, item, &refCategory, &paper)) {
                    ddd_Free(&rec, DDD_CAT_ANY);
                    setError(error, CDDD_ERR_FAILED);
                    return FALSE;
                }
            }
        }
        if (rec) ddd_Free(&rec, DDD_CAT_ANY);
        if (!paper) continue;
        auto* p = (const DddPaper*)paper;
        if (samePaper(mode, p, key)) {
            WCHAR* name = p->name ? moveableCopy(p->name) : nullptr;
            if (p->name && !name) {
                ddd_Free(&paper, DDD_CAT_PAPER);
                setError(error, CDDD_ERR_NOMEMORY);
                return FALSE;
            }
            // answer->name is a moveable copy or null; it is released with cdddSamePaperFree.
            answer->paperId = p->head.id;
            answer->width = p->paperLower.x;
            answer->length = p->paperLower.y;
            answer->name = name;
            ddd_Free(&paper, DDD_CAT_PAPER);
            setError(error, CDDD_ERR_NONE);
            return TRUE;
        }
        ddd_Free(&paper, DDD_CAT_PAPER);
    }
}

// Only the name is released and cleared; the other fields keep their values.
void cdddSamePaperFree(CdddPaperInfo* answer) {
    if (!answer) return;
    cMoveMemFree(answer->name);
    answer->name = nullptr;
}
