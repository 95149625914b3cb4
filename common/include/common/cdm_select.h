// The selectable-value cache: for every setting of the field table, the
// values a property page offers (an on/off pair, a list of named items, a
// range or a text field), each item with its constraint state. A list is
// built on first use, from the row's field callback or from the device data,
// and kept in the row's two list slots for the life of the process, in
// moveable memory that is locked only while a page works with it.
//
// The cache is keyed by DDMID, unguarded, and serves one property sheet at a
// time per process; every session start clears it (cdmAllSelConstFree, then
// cdmInitSelectItemInfo). User-mode build only.
#pragma once

#include "common/cdm_fields.h"
#include "common/cnst_engine.h"

// One selectable item. Every pointer is valid only while the list is locked;
// the handles own the blocks. An item whose type is 0 could not be fetched
// and has no value: the accessors answer null for it.
struct CdmSelectItem {
    HGLOBAL valueHandle; // the copied text of a string value, else null
    CdmValue value;      // a number, or the locked text
    WORD type;           // value type code
    HGLOBAL nameHandle;  // the copied display name, or null
    const WCHAR* name;   // the display name (the user interface may put its own)
    ConstInfo* constInfo;
};

// The header of a list (a moveable block of its own). Methods: CDM_SEL_*;
// on/off has two items (off, on), range with step and text input three
// (minimum, maximum, step; minimum, maximum length, text).
struct CdmSelectInfo {
    HGLOBAL nameHandle; // the list's display name, or null
    const WCHAR* name;
    WORD method;
    WORD count;
    HGLOBAL itemsHandle; // the item array, null for an empty list
    CdmSelectItem* items;
    WORD capacity;        // items the array holds; no index at or beyond it is read
    ConstInfo* constInfo; // the state of the setting as a whole
};

using CnstRelatedList = CnstWordArray<CNST_RELATED_INLINE>;

// Forgets every list without freeing it (a property sheet opens).
void cdmInitSelectItemInfo();

// The list of a setting, locked; built on first use. Null when the id has no
// row, the row has no list (a fixed default, a callback that offers none, a
// setting the device data does not describe), its last item cannot be
// fetched, or memory runs out; nothing is kept then and a later call tries
// again. Names a callback gives as resource strings come from `resources`.
CdmSelectInfo* cdmGetSelectItemInfo(DddHandle* handle, DDMID id, HINSTANCE resources);
// Fills the items of a locked header whose count is set and which has no
// items, from the row's callback or the device data. FALSE (the count then 0)
// when the last item cannot be fetched or memory runs out.
BOOL cdmGetSelectItemDataInit(CdmSelectInfo* header, DddHandle* handle, DDMID id,
                              HINSTANCE resources);

// Locks a built list (header, name, item array, every item's name and text)
// and gives its header; an already locked list is given as it is. A failed
// lock leaves nothing locked and gives null.
CdmSelectInfo* cdmSelectDataLock(DDMID id);
// Unlocks it again: TRUE when the list is unlocked afterwards, FALSE when none
// is built or an unlock failed.
BOOL cdmSelectDataUnLock(DDMID id);
// The locked list; null when none is built or it is unlocked.
CdmSelectInfo* cdmGetSelectInfo(DDMID id);

// Accessors of a locked header; 0 or null for a null header, an index not
// below the count, or an item without value.
WORD cdmGetSelMethod(const CdmSelectInfo* header);
WORD cdmGetSelectItemNum(const CdmSelectInfo* header);
CdmSelectItem* cdmGetSelectItem(const CdmSelectInfo* header);
CdmSelectItem* cdmGetSelectItemData(const CdmSelectInfo* header, WORD index);
CdmValue* cdmGetSelectItemDevData(const CdmSelectInfo* header, WORD index);
const WCHAR* cdmGetSelectItemName(const CdmSelectInfo* header, WORD index);
// Replaces the display-name pointer of an item with the caller's text, which
// the caller keeps; the copied name stays owned by the list. Gives `name`, or
// null when there is no such item.
const WCHAR* cdmSetSelectItemName(CdmSelectInfo* header, WORD index, const WCHAR* name);
ConstInfo* cdmGetSelectItemConst(const CdmSelectInfo* header, WORD index);

// The action of an item's state, or of the list's as a whole, and the
// settings it looks at (a pointer into the state, or pass null). FALSE when
// there is no such state.
BOOL cdmGetItemConstAction(const CdmSelectInfo* header, WORD index, WORD* action,
                           const CnstRelatedList** related);
BOOL cdmGetFuncConstAction(const CdmSelectInfo* header, WORD* action,
                           const CnstRelatedList** related);

// Allocates the states of a list that has none: the list's own and every
// item's (not for ranges with step and text input, whose items have none).
// A list that has its state keeps its states as they are. FALSE when no list
// is built or memory runs out (nothing allocated here is kept).
BOOL cdmConstDataAlloc(DDMID id);
// Frees every state of the list; FALSE when no list is built.
BOOL cdmConstDataFree(DDMID id);

// Results of cdmAllDataConstUpdate.
constexpr int CDM_CONST_PASSED = 1;   // every setting passes
constexpr int CDM_CONST_REPORTED = 2; // *lastId is constrained: default it and call again
constexpr int CDM_CONST_NOSTATE = 4;  // an item has no state: reallocate and call again
constexpr int CDM_CONST_FAILED = -1;

// Checks every setting's current value, in table order, against the
// constraints (after the Default button reset settings). A setting whose
// current value is constrained is reported once through `lastId`, with the
// settings that decided it (a 0-terminated block the caller frees) in
// `related`; reported a second time in a row it is shown as an error box and
// the answer is -1. The function keeps no state beyond `lastId`: its caller
// bounds its repeats (by the number of fields), since two settings whose
// defaults constrain each other, or a state that can never be allocated,
// would make it answer 2 or 4 for ever. Lists built here stay in the cache,
// unlocked; states allocated here are freed again; every other list is left
// locked or unlocked as it was found. A list without items, a range and a
// text input are not checked.
int cdmAllDataConstUpdate(HINSTANCE resources, DddHandle* handle, VrmDevmode* devmode,
                          PrinterDataBlock* printerData, WORD** related, HWND owner, WORD* lastId);

// Frees one list with its states and clears the row's slots; FALSE when the
// list could not be reached whole (what could be is freed).
BOOL cdmClearSelectItemInfo(DDMID id);
// Frees the items of a locked header (names, texts, states, the array) and
// sets its count to 0.
BOOL cdmClearSelectItemData(CdmSelectInfo* header);
// Frees every list and state of every row and clears their slots.
BOOL cdmAllSelConstFree();
