// The selectable-value cache. A list is a tree of moveable blocks: the
// header, its name, the item array, each item's name and text. Locking a
// list locks every block once and stores the pointers; unlocking clears them,
// so a pointer in the tree is set exactly while its block is locked.
#include "common/cdm_select.h"

#include "common/cddd.h"
#include "common/cmn_format.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/movemem.h"
#include "common/textconv.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The error box of a setting whose default is constrained twice in a row.
constexpr UINT kDefaultSetErrorText = 5505;
const WCHAR kDefaultSetErrorCaption[] = u"Default Set Err";

// How building a list ended: a list, no list for this setting, or out of
// memory (which the constraint check reports as a failure).
enum class Built { Ok, None, NoMemory };

// A new moveable copy of `chars` characters of a text; the handle owns it.
const WCHAR* copyText(const WCHAR* text, size_t chars, HGLOBAL* handle) {
    *handle = nullptr;
    // Keeps (chars + 1) * sizeof(WCHAR) below 0x7FFFFFFF so it fits the DWORD size.
    if (chars >= 0x7FFFFFFF / sizeof(WCHAR)) return nullptr;
    auto* block = static_cast<WCHAR*>(cMoveMemAlloc(DWORD((chars + 1) * sizeof(WCHAR))));
    if (!block) return nullptr;
    if (chars) std::memcpy(block, text, chars * sizeof(WCHAR));
    // Terminates the copy even when the source is not terminated at chars, as with resource
    // strings.
    block[chars] = 0;
    *handle = cMoveGetHandle(block);
    return block;
}

const WCHAR* copyText(const WCHAR* text, HGLOBAL* handle) {
    return copyText(text, cmn_WcsLen(text), handle);
}

void freeBlock(HGLOBAL* handle) {
    // Clears the handle so the slot reads as empty afterwards.
    cMoveMemHandleFree(*handle);
    *handle = nullptr;
}

void freeState(ConstInfo** info) {
    ConstInfo* p = *info;
    *info = nullptr;
    if (p) const_FreeConstData(p);
}

bool hasValue(const CdmSelectItem& item) {
    // Type 0 marks an empty slot: storeValue sets the type only after the value is stored, and
    // freeItem zeroes the whole item.
    return item.type != 0;
}

// The items a header can be asked about: the array must be reached and hold
// them.
WORD reachable(const CdmSelectInfo* h) {
    // No items while the array is unlocked (items is null); otherwise the smaller of count and
    // capacity, so a count larger than the array never indexes past it.
    if (!h || !h->items) return 0;
    return h->count < h->capacity ? h->count : h->capacity;
}

CdmSelectItem* itemAt(const CdmSelectInfo* h, WORD index) {
    if (index >= reachable(h)) return nullptr;
    CdmSelectItem* item = &h->items[index];
    // Empty slots inside the range also give null.
    return hasValue(*item) ? item : nullptr;
}

bool itemsCarryStates(WORD method) {
    // Range-step and text settings keep only the header's state; every other method gives each
    // valued item its own.
    return method != CDM_SEL_RANGESTEP && method != CDM_SEL_TEXT;
}

void freeItem(CdmSelectItem* item) {
    // Frees the state, name and text, then zeroes the item so it reads as empty.
    freeState(&item->constInfo);
    freeBlock(&item->nameHandle);
    freeBlock(&item->valueHandle);
    *item = CdmSelectItem{};
}

// Frees the items of a header, reaching an unlocked array for the purpose;
// FALSE when it could not be reached (the array goes all the same).
BOOL freeItems(CdmSelectInfo* h) {
    BOOL ok = TRUE;
    CdmSelectItem* items = h->items;
    // An unlocked array is locked only to reach its items; its handle is freed next whether or not
    // that lock worked.
    if (!items && h->itemsHandle) {
        items = static_cast<CdmSelectItem*>(cMoveMemLock(h->itemsHandle));
        if (!items) ok = FALSE;
    }
    if (items)
        for (WORD i = 0; i < h->capacity; ++i)
            freeItem(&items[i]);
    freeBlock(&h->itemsHandle);
    h->items = nullptr;
    // Count and capacity are zeroed so the header can take new items through fillItems.
    h->count = 0;
    h->capacity = 0;
    return ok;
}

BOOL freeContents(CdmSelectInfo* h) {
    // Leaves the header block itself to the caller.
    BOOL ok = freeItems(h);
    freeBlock(&h->nameHandle);
    h->name = nullptr;
    freeState(&h->constInfo);
    return ok;
}

// Frees a row's list, whether locked or not, and clears both slots.
BOOL freeList(CdmDmDataFuncRow* row) {
    BOOL ok = TRUE;
    if (row->listHandle) {
        auto* h = static_cast<CdmSelectInfo*>(row->list);
        // An unlocked list is locked so its contents can be reached; when that fails the header
        // handle is still freed and FALSE returned.
        if (!h) h = static_cast<CdmSelectInfo*>(cMoveMemLock(row->listHandle));
        if (h)
            ok = freeContents(h);
        else
            ok = FALSE;
        cMoveMemHandleFree(row->listHandle);
    }
    row->listHandle = nullptr;
    row->list = nullptr;
    return ok;
}

bool lockInto(HGLOBAL handle, const void** out) {
    // A null handle means an absent block: success, and the pointer stays as it is, null in an
    // unlocked tree.
    if (!handle) return true;
    *out = cMoveMemLock(handle);
    return *out != nullptr;
}

bool unlockFrom(HGLOBAL handle, const void** pointer) {
    if (!handle) return true;
    *pointer = nullptr;
    return cMoveMemUnLock(handle) != FALSE;
}

// Unlocks the first `names` item names and `values` item texts, the item
// array, the name and the header.
BOOL unlockTree(HGLOBAL handle, CdmSelectInfo* h, WORD names, WORD values) {
    // names and values let a partly locked tree be undone: only the first names item names and
    // values item texts are unlocked, matching how far lockTree got.
    BOOL ok = TRUE;
    if (h->items) {
        for (WORD i = 0; i < h->capacity; ++i) {
            CdmSelectItem& item = h->items[i];
            if (i < names && !unlockFrom(item.nameHandle, (const void**)&item.name)) ok = FALSE;
            if (i < values && !unlockFrom(item.valueHandle, &item.value.str)) ok = FALSE;
        }
        const void* items = h->items;
        if (!unlockFrom(h->itemsHandle, &items)) ok = FALSE;
        // Cleared even when unlocking the array fails.
        h->items = nullptr;
    }
    if (!unlockFrom(h->nameHandle, (const void**)&h->name)) ok = FALSE;
    // The header goes last, since the other handles and pointers live in it.
    if (!cMoveMemUnLock(handle)) ok = FALSE;
    return ok;
}

CdmSelectInfo* lockTree(HGLOBAL handle) {
    // Locks in order: header, name, item array, then each item's name and text. A failure at item
    // 2's text has locked its name, so 3 names and 2 texts are undone; at item 2's name, 2 of
    // each.
    auto* h = static_cast<CdmSelectInfo*>(cMoveMemLock(handle));
    if (!h) return nullptr;
    if (!lockInto(h->nameHandle, (const void**)&h->name)) {
        cMoveMemUnLock(handle);
        return nullptr;
    }
    const void* items = nullptr;
    if (!lockInto(h->itemsHandle, &items)) {
        // items is still null in the header here, so only the name and the header are unlocked.
        unlockTree(handle, h, 0, 0);
        return nullptr;
    }
    h->items = static_cast<CdmSelectItem*>(const_cast<void*>(items));
    // A list without an item array locks no items.
    for (WORD i = 0; h->items && i < h->capacity; ++i) {
        CdmSelectItem& item = h->items[i];
        if (!lockInto(item.nameHandle, (const void**)&item.name)) {
            unlockTree(handle, h, i, i);
            return nullptr;
        }
        if (!lockInto(item.valueHandle, &item.value.str)) {
            unlockTree(handle, h, WORD(i + 1), i);
            return nullptr;
        }
    }
    return h;
}

// Stores a value into an empty item: a number in the cell, a text copied.
Built storeValue(CdmSelectItem* item, WORD type, const void* value) {
    // A null value leaves the item empty and reports no list item.
    if (!value) return Built::None;
    if (type == CDM_TYPE_STRING) {
        // A text gets its own moveable copy; any other type goes through cdmSetData into the value
        // cell.
        const WCHAR* text = copyText(static_cast<const WCHAR*>(value), &item->valueHandle);
        if (!text) return Built::NoMemory;
        item->value.str = text;
    } else {
        CdmValue cell{};
        if (!cdmSetData(type, &cell, value)) return Built::None;
        item->value = cell;
    }
    // The type is set last so a failed store leaves the item empty.
    item->type = type;
    return Built::Ok;
}

Built storeName(CdmSelectItem* item, const WCHAR* text, size_t chars) {
    // A missing name is not an error.
    if (!text) return Built::Ok;
    item->name = copyText(text, chars, &item->nameHandle);
    return item->name ? Built::Ok : Built::NoMemory;
}

Built fromCallback(CdmSelectItem* item, DddHandle* handle, CdmFieldFunc func, DDMID id, WORD n,
                   HINSTANCE resources) {
    CdmFuncRequest req{};
    // The callback gets the zero-based index.
    req.index = n;
    Built st = Built::None;
    if (func(handle, CDM_REQ_LISTITEM, id, &req)) {
        // For a text the request carries a pointer; other types are read from the request's value
        // cell.
        const void* value = req.type == CDM_TYPE_STRING ? req.value.str : &req.value;
        st = storeValue(item, req.type, value);
        if (st == Built::Ok && req.name) {
            st = storeName(item, req.name, cmn_WcsLen(req.name));
        } else if (st == Built::Ok && req.nameId) {
            // A resource string need not be terminated where it lies.
            const WCHAR* text = nullptr;
            // With a buffer size of 0 LoadStringW returns a read-only pointer to the resource text
            // and its length, which storeName copies and terminates.
            int chars = LoadStringW(resources, req.nameId, (LPWSTR)&text, 0);
            if (chars > 0 && text) st = storeName(item, text, size_t(chars));
        }
    }
    // The request is freed on every path, after its data was copied.
    cdmRequestFree(&req);
    // A failed item is emptied so no partial name or text remains.
    if (st != Built::Ok) freeItem(item);
    return st;
}

Built fromDevice(CdmSelectItem* item, DddHandle* handle, DDMID id, WORD n) {
    void* value = nullptr;
    WCHAR* name = nullptr;
    WORD type = 0, err = 0;
    // The device data counts items from 1. Only out of memory is passed on as such; any other
    // failure leaves this item empty.
    if (!cdddGetSelectItemData(handle, id, WORD(n + 1), &value, &name, &type, &err))
        return err == CDDD_ERR_NOMEMORY ? Built::NoMemory : Built::None;
    Built st = storeValue(item, type, value);
    if (st == Built::Ok && name) st = storeName(item, name, cmn_WcsLen(name));
    cdddSelectItemDataFree(value, name);
    if (st != Built::Ok) freeItem(item);
    return st;
}

// Fills the items of a locked header without items. An item that cannot be
// fetched stays empty; the list stands when its last item was fetched.
Built fillItems(CdmSelectInfo* h, DddHandle* handle, const CdmDmDataFuncRow* row,
                HINSTANCE resources) {
    // Refuses a header that already has an item array, a row with a descriptor but no callback, or
    // no handle. A count of 0 is a finished list without an array.
    if (h->itemsHandle || !handle) return Built::None;
    CdmFieldFunc func = row->desc ? row->desc->func : nullptr;
    if (row->desc && !func) return Built::None;
    if (h->count == 0) return Built::Ok;

    auto* items =
        static_cast<CdmSelectItem*>(cMoveMemAlloc(DWORD(h->count) * sizeof(CdmSelectItem)));
    if (!items) {
        // count is zeroed so the header claims no items.
        h->count = 0;
        return Built::NoMemory;
    }
    h->itemsHandle = cMoveGetHandle(items);
    h->items = items;
    // capacity records the slots allocated, which freeItems and unlockTree walk.
    h->capacity = h->count;
    Built last = Built::None;
    // A failed item stays empty and the loop goes on, except on out of memory. Only the last
    // item's result decides: with count 3, item 1 failing and item 2 fetched, the list stands with
    // item 1 empty; if item 2 fails, all items are freed.
    for (WORD n = 0; n < h->count; ++n) {
        last = func ? fromCallback(&items[n], handle, func, row->id, n, resources)
                    : fromDevice(&items[n], handle, row->id, n);
        if (last == Built::NoMemory) break;
    }
    if (last != Built::Ok) freeItems(h);
    return last;
}

// The method, count and name of a new header.
Built fillHeader(CdmSelectInfo* h, DddHandle* handle, const CdmDmDataFuncRow* row) {
    // Rows with a descriptor ask its callback for the list's method, count and name; the others
    // read the data file's item information.
    if (row->desc) {
        if (!row->desc->func) return Built::None;
        CdmFuncRequest req{};
        Built st = Built::None;
        if (row->desc->func(handle, CDM_REQ_LISTINFO, row->id, &req)) {
            h->method = req.method;
            h->count = req.count;
            st = Built::Ok;
            if (req.name) {
                h->name = copyText(req.name, &h->nameHandle);
                // method and count stay set; the caller frees the header on this result.
                if (!h->name) st = Built::NoMemory;
            }
        }
        cdmRequestFree(&req);
        return st;
    }
    WORD method = 0, count = 0, err = 0;
    DWORD lead = 0;
    void* record = nullptr;
    if (!cdddGetSelectItemInfo(handle, row->id, &method, &count, &lead, &record, &err))
        return err == CDDD_ERR_NOMEMORY ? Built::NoMemory : Built::None;
    h->method = method;
    h->count = count;
    Built st = Built::Ok;
    if (const WCHAR* name = ddd_GetNameFromData(record)) {
        h->name = copyText(name, &h->nameHandle);
        if (!h->name) st = Built::NoMemory;
    }
    cdddSelectItemInfoFree(record);
    return st;
}

CdmSelectInfo* buildList(DddHandle* handle, CdmDmDataFuncRow* row, HINSTANCE resources,
                         Built* status) {
    *status = Built::None;
    // A null result with status None means the setting has no list; with NoMemory, memory ran out.
    if (!handle || (row->desc && !row->desc->func)) return nullptr;
    auto* h = static_cast<CdmSelectInfo*>(cMoveMemAlloc(sizeof(CdmSelectInfo)));
    if (!h) {
        *status = Built::NoMemory;
        return nullptr;
    }
    // The header is stored as the locked pointer before filling, so a new list is left locked.
    row->list = h;
    Built st = fillHeader(h, handle, row);
    if (st == Built::Ok) st = fillItems(h, handle, row, resources);
    if (st != Built::Ok) {
        // On failure the header and its contents go and the row is left without a list.
        freeContents(h);
        cMoveMemFree(h);
        row->list = nullptr;
        *status = st;
        return nullptr;
    }
    // listHandle is set only for a complete list; its presence marks a row as built.
    row->listHandle = cMoveGetHandle(h);
    *status = Built::Ok;
    return h;
}

BOOL allocStates(CdmSelectInfo* h) {
    // A header that already has a state counts as allocated and its items are not visited.
    if (h->constInfo) return TRUE;
    h->constInfo = const_AllocConstData();
    if (!h->constInfo) return FALSE;
    if (!itemsCarryStates(h->method)) return TRUE;
    // Needs the item array locked; empty items and items that already have a state are skipped.
    for (WORD i = 0; i < reachable(h); ++i) {
        CdmSelectItem& item = h->items[i];
        if (!hasValue(item) || item.constInfo) continue;
        item.constInfo = const_AllocConstData();
        // On failure the states of the earlier items and of the header are freed, so the list goes
        // back to having none.
        if (!item.constInfo) {
            for (WORD j = 0; j < i; ++j)
                freeState(&h->items[j].constInfo);
            freeState(&h->constInfo);
            return FALSE;
        }
    }
    return TRUE;
}

void freeStates(CdmSelectInfo* h) {
    // Only items reachable through a locked array are freed here.
    for (WORD i = 0; i < reachable(h); ++i)
        freeState(&h->items[i].constInfo);
    freeState(&h->constInfo);
}

// `text` (of `chars` characters) with `id` in place of its one number
// directive, through the checked formatter. A text that does not take
// exactly one number is shown as it stands with the id after it. Bounded by
// `capacity` and always terminated.
void formatWithId(const WCHAR* text, size_t chars, int id, WCHAR* out, size_t capacity) {
    // A zero capacity writes nothing, not even a terminator.
    if (!capacity) return;
    std::u16string message;
    CmnFormatArg arg = cmnNumberArg(id);
    if (!order_sprintf_s(&message, text, chars, &arg, 1)) {
        // Fallback: the text, a space and the id in decimal, so a text Error with id 12 shows
        // Error 12. Running out of memory leaves an empty message.
        try {
            message.assign(text ? text : u"", text ? chars : 0);
            if (!message.empty()) message.push_back(u' ');
            std::u16string digits;
            if (order_sprintf_s(&digits, u"%d", 2, &arg, 1)) message += digits;
        } catch (const std::bad_alloc&) {
            message.clear();
        }
    }
    // Cut to capacity - 1 characters so the terminator fits.
    size_t n = message.size() < capacity - 1 ? message.size() : capacity - 1;
    message.copy(out, n);
    out[n] = 0;
}

void showDefaultSetError(HINSTANCE resources, HWND owner, DDMID id) {
    const WCHAR* text = nullptr;
    // The resource text is read in place and may not be terminated, so its length travels with it;
    // a missing string gives an empty text.
    int chars = LoadStringW(resources, kDefaultSetErrorText, (LPWSTR)&text, 0);
    if (chars < 0 || !text) chars = 0;
    WCHAR message[512];
    formatWithId(text, size_t(chars), int(id), message, sizeof message / sizeof message[0]);
    MessageBoxW(owner, message, kDefaultSetErrorCaption, MB_OK | MB_ICONERROR);
}

// Whether an item's value is the current value.
bool sameValue(const CdmSelectItem& item, WORD type, const CdmValue& current) {
    // A text item can match only a text value and a number only a number; the comparison uses the
    // current value's type.
    if (!hasValue(item) || (item.type == CDM_TYPE_STRING) != (type == CDM_TYPE_STRING))
        return false;
    return cdmCompare(type, &item.value, &current) == 0;
}

// The check of one row: CDM_CONST_PASSED when it passes or has nothing to
// check, else the answer of the whole check.
int checkRow(HINSTANCE resources, DddHandle* handle, VrmDevmode* devmode,
             PrinterDataBlock* printerData, CdmDmDataFuncRow* row, WORD** related, HWND owner,
             WORD* lastId) {
    // built: the row has a list; locked: it was locked before this check. Both are noted so the
    // list can be left as found.
    bool built = row->listHandle != nullptr;
    bool locked = row->list != nullptr;
    CdmSelectInfo* h = nullptr;
    if (built) {
        h = cdmSelectDataLock(row->id);
        if (!h) return CDM_CONST_FAILED;
    } else {
        Built st = Built::None;
        h = buildList(handle, row, resources, &st);
        // Out of memory fails the whole check; a setting without a list passes.
        if (!h) return st == Built::NoMemory ? CDM_CONST_FAILED : CDM_CONST_PASSED;
    }
    // States present before the check belong to the caller and are kept.
    bool hadStates = h->constInfo != nullptr;

    int answer = CDM_CONST_PASSED;
    WORD type = 0;
    DWORD size = 0;
    CdmValue current{};
    if (!allocStates(h) ||
        ddm_GetValue(row->id, devmode, printerData, &type, &size, &current) != DDM_OK) {
        answer = CDM_CONST_FAILED;
    } else if (h->method == 0) {
        answer = CDM_CONST_FAILED;
    } else if (h->method == CDM_SEL_RANGE || h->method == CDM_SEL_RANGESTEP ||
               h->method == CDM_SEL_TEXT || reachable(h) == 0) {
        // Ranges, text input and a list without items: no item a value could
        // match.
    } else {
        // The first item equal to the current value; none means the devmode holds a value the list
        // does not offer, and the check fails.
        CdmSelectItem* match = nullptr;
        for (WORD i = 0; i < reachable(h) && !match; ++i)
            if (sameValue(h->items[i], type, current)) match = &h->items[i];
        if (!match) {
            answer = CDM_CONST_FAILED;
        } else if (!match->constInfo) {
            answer = CDM_CONST_NOSTATE;
        } else {
            WORD* decided = nullptr;
            // Updates the matched item's constraint state against the devmode and printer data;
            // decided receives a list the call allocates.
            WORD st = const_UpdateConstDataX(
                CNST_MODE_CURRENT, handle, devmode, printerData, nullptr, row->id, type,
                cdmSetValueData(type, &current), match->constInfo, &decided);
            if (st != CNST_DONE && st != CNST_UNCHANGED) {
                answer = CDM_CONST_FAILED;
            } else if (match->constInfo->action != CNST_ACT_NONE) {
                // The first constraint on a setting is reported and its id kept in lastId; the
                // same setting constrained again in a row shows the error box and fails, so a
                // default that keeps being constrained ends the loop.
                if (row->id != *lastId) {
                    *lastId = row->id;
                    answer = CDM_CONST_REPORTED;
                    // The decided list then belongs to the caller; otherwise it is released with
                    // GlobalFree below.
                    if (related) {
                        *related = decided;
                        decided = nullptr;
                    }
                } else {
                    showDefaultSetError(resources, owner, row->id);
                    answer = CDM_CONST_FAILED;
                }
            }
            if (decided) GlobalFree((HGLOBAL)decided);
        }
    }

    // Leave the list as it was found: states allocated here go, a list built
    // or unlocked before is unlocked again.
    if (!hadStates) freeStates(h);
    // This also unlocks a list just built here, as buildList leaves it locked.
    if (!locked) cdmSelectDataUnLock(row->id);
    return answer;
}

} // namespace

void cdmInitSelectItemInfo() {
    // Clears every row without freeing anything, so whatever the rows still held is dropped.
    for (CdmDmDataFuncRow& row : CdmDmDataFunc) {
        row.listHandle = nullptr;
        row.list = nullptr;
    }
}

CdmSelectInfo* cdmGetSelectItemInfo(DddHandle* handle, DDMID id, HINSTANCE resources) {
    CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row) return nullptr;
    // Returns the list locked: a locked one as is, an unlocked one locked, a missing one built.
    if (row->listHandle)
        return row->list ? static_cast<CdmSelectInfo*>(row->list) : cdmSelectDataLock(id);
    Built st = Built::None;
    return buildList(handle, row, resources, &st);
}

BOOL cdmGetSelectItemDataInit(CdmSelectInfo* header, DddHandle* handle, DDMID id,
                              HINSTANCE resources) {
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!header || !row) return FALSE;
    if (header->itemsHandle) return FALSE; // clear the old items first
    // On failure count is zeroed, so the header reports no items.
    if (fillItems(header, handle, row, resources) == Built::Ok) return TRUE;
    header->count = 0;
    return FALSE;
}

CdmSelectInfo* cdmSelectDataLock(DDMID id) {
    CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row || !row->listHandle) return nullptr;
    // Locking is not counted: a second lock returns the same pointer and one unlock undoes both.
    if (!row->list) row->list = lockTree(row->listHandle);
    return static_cast<CdmSelectInfo*>(row->list);
}

BOOL cdmSelectDataUnLock(DDMID id) {
    CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row || !row->listHandle) return FALSE;
    if (!row->list) return TRUE;
    auto* h = static_cast<CdmSelectInfo*>(row->list);
    // The pointer is cleared first; every item block up to capacity is unlocked.
    row->list = nullptr;
    return unlockTree(row->listHandle, h, h->capacity, h->capacity);
}

CdmSelectInfo* cdmGetSelectInfo(DDMID id) {
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row || !row->listHandle) return nullptr;
    // Null while the list is unlocked, since the pointer exists only while locked.
    return static_cast<CdmSelectInfo*>(row->list);
}

WORD cdmGetSelMethod(const CdmSelectInfo* header) {
    return header ? header->method : 0;
}

WORD cdmGetSelectItemNum(const CdmSelectInfo* header) {
    return header ? header->count : 0;
}

CdmSelectItem* cdmGetSelectItem(const CdmSelectInfo* header) {
    return header ? header->items : nullptr;
}

// These lookups need a locked list and give null for an index past count or capacity or for an
// empty item.
CdmSelectItem* cdmGetSelectItemData(const CdmSelectInfo* header, WORD index) {
    return itemAt(header, index);
}

CdmValue* cdmGetSelectItemDevData(const CdmSelectInfo* header, WORD index) {
    CdmSelectItem* item = itemAt(header, index);
    return item ? &item->value : nullptr;
}

const WCHAR* cdmGetSelectItemName(const CdmSelectInfo* header, WORD index) {
    const CdmSelectItem* item = itemAt(header, index);
    return item ? item->name : nullptr;
}

const WCHAR* cdmSetSelectItemName(CdmSelectInfo* header, WORD index, const WCHAR* name) {
    CdmSelectItem* item = itemAt(header, index);
    if (!item) return nullptr;
    // Stores the pointer itself, not a copy; nameHandle keeps naming the old block, which is still
    // the one unlocked and freed with the item, and unlocking the list clears this pointer.
    item->name = name;
    return name;
}

ConstInfo* cdmGetSelectItemConst(const CdmSelectInfo* header, WORD index) {
    const CdmSelectItem* item = itemAt(header, index);
    return item ? item->constInfo : nullptr;
}

namespace {
BOOL stateAction(const ConstInfo* info, WORD* action, const CnstRelatedList** related) {
    // Both outputs are cleared first; related then points into the state and lasts as long as it
    // does.
    if (action) *action = 0;
    if (related) *related = nullptr;
    if (!info || !action) return FALSE;
    *action = info->action;
    if (related) *related = &info->related;
    return TRUE;
}
} // namespace

BOOL cdmGetItemConstAction(const CdmSelectInfo* header, WORD index, WORD* action,
                           const CnstRelatedList** related) {
    return stateAction(cdmGetSelectItemConst(header, index), action, related);
}

// The header's state, as opposed to an item's.
BOOL cdmGetFuncConstAction(const CdmSelectInfo* header, WORD* action,
                           const CnstRelatedList** related) {
    return stateAction(header ? header->constInfo : nullptr, action, related);
}

namespace {
// Runs `work` on a built list, locked for it when it was not; FALSE when no
// list is built or it cannot be locked.
template <class Work> BOOL onList(DDMID id, Work work) {
    CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row || !row->listHandle) return FALSE;
    // The list's lock state is restored afterwards; a failed unlock makes the result FALSE.
    bool locked = row->list != nullptr;
    CdmSelectInfo* h = cdmSelectDataLock(id);
    if (!h) return FALSE;
    BOOL ok = work(h);
    if (!locked && !cdmSelectDataUnLock(id)) ok = FALSE;
    return ok;
}
} // namespace

BOOL cdmConstDataAlloc(DDMID id) {
    // Allocates the header's and items' states on an existing list; it does not build one.
    return onList(id, allocStates);
}

BOOL cdmConstDataFree(DDMID id) {
    return onList(id, [](CdmSelectInfo* h) {
        freeStates(h);
        return TRUE;
    });
}

int cdmAllDataConstUpdate(HINSTANCE resources, DddHandle* handle, VrmDevmode* devmode,
                          PrinterDataBlock* printerData, WORD** related, HWND owner, WORD* lastId) {
    // Rows are checked in table order and the first answer other than CDM_CONST_PASSED ends the
    // check. lastId carries over between calls through the caller.
    if (related) *related = nullptr;
    if (!handle || !devmode || !lastId) return CDM_CONST_FAILED;
    for (CdmDmDataFuncRow& row : CdmDmDataFunc) {
        int answer =
            checkRow(resources, handle, devmode, printerData, &row, related, owner, lastId);
        if (answer != CDM_CONST_PASSED) return answer;
    }
    return CDM_CONST_PASSED;
}

BOOL cdmClearSelectItemInfo(DDMID id) {
    CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row) return FALSE;
    // Frees the list whether locked or not; FALSE for an unknown id or a list that could not be
    // reached.
    return freeList(row);
}

BOOL cdmClearSelectItemData(CdmSelectInfo* header) {
    // The header stays; its item array goes and count and capacity read 0, so
    // cdmGetSelectItemDataInit can fill it again.
    if (!header) return FALSE;
    return freeItems(header);
}

BOOL cdmAllSelConstFree() {
    BOOL ok = TRUE;
    // Goes on through every row after a failure; the result is FALSE if any row failed.
    for (CdmDmDataFuncRow& row : CdmDmDataFunc)
        if (!freeList(&row)) ok = FALSE;
    return ok;
}
