// The constraint engine, evaluation core: the state of a selectable item
// (ConstInfo), the tests of conditions and constraints, the built-in rules,
// and the writing of solutions into the DEVMODE or printer data. Settings are
// read and written only through the field model, the device data only
// through its readers. User-mode build only; the renderer never links it.
//
// A value is given as a pointer to the value with its type code, as
// cdmSetValueData gives it: to the number (16 or 32 bits as the type says),
// to the terminated text itself for strings.
#pragma once

#include "common/cddd.h"
#include "common/ddd_records.h"
#include "common/devmode.h"

// ---- Results ----

// const_UpdateConstDataX and the list walks.
constexpr WORD CNST_DONE = 0;
constexpr WORD CNST_ERROR = 1;
constexpr WORD CNST_NOMEMORY = 2;
constexpr WORD CNST_UNCHANGED = 6; // nothing the item looks at changed
// Solutions and the value checks.
constexpr WORD CNST_NOCHANGE = 3;
constexpr WORD CNST_CHANGED = 4;
constexpr WORD CNST_DIMMED = 5;

// The tests (condition, size, tray size, constraint, dim-out): 1 holds,
// 0 does not hold, 2 error, 3 out of memory.
constexpr WORD CNST_NO = 0;
constexpr WORD CNST_YES = 1;
constexpr WORD CNST_TEST_ERROR = 2;
constexpr WORD CNST_TEST_NOMEMORY = 3;

// Actions (low byte of a constraint's action word) and flags (high byte).
constexpr WORD CNST_ACT_NONE = 0;
constexpr WORD CNST_ACT_DIMOUT = 1;
constexpr WORD CNST_ACT_FORBIDDEN = 2;
constexpr WORD CNST_ACT_WARNING = 3;
constexpr WORD CNST_ACT_CHANGE = 4;
constexpr WORD CNST_ACT_MARGIN = 5;
constexpr WORD CNST_FLAG_NOT_DEVMODE = 0x0100; // ignored by the whole-DEVMODE check (mode 2)
constexpr WORD CNST_FLAG_NOT_CURRENT = 0x0200; // ignored for current values (mode 1)

// Modes: 0 candidate items, 1 current values, 2 the whole-DEVMODE check.
constexpr WORD CNST_MODE_CANDIDATE = 0;
constexpr WORD CNST_MODE_CURRENT = 1;
constexpr WORD CNST_MODE_DEVMODE = 2;
// Passes over a record's constraint lists.
constexpr WORD CNST_PASS_DEVICE = 0;   // category 7
constexpr WORD CNST_PASS_DOCUMENT = 1; // category 8

// Comparison codes of ITEMs and conditions.
constexpr BYTE CNST_CMP_SIZE = 9; // the user paper lies outside a size range
// Comparison results.
constexpr WORD CNST_CMP_HOLDS = 9;
constexpr WORD CNST_CMP_FAILS = 10;
constexpr WORD CNST_CMP_MISSING = 6;         // a value is missing
constexpr WORD CNST_CMP_TYPES_DIFFER = 7;    // the two types differ
constexpr WORD CNST_CMP_NOT_COMPARABLE = 8;  // float or an unknown type
constexpr WORD CNST_CMP_NOT_APPLICABLE = 11; // the code does not apply to the type, or is above 11

// Connectors of conditions.
constexpr BYTE CNST_CONNECT_OR = 2;
constexpr BYTE CNST_CONNECT_END = 3;
constexpr BYTE CNST_CONNECT_END2 = 4;

// Bits of the size-test result byte: the setting whose paper or tray failed.
constexpr BYTE CNST_SIZE_PAPER = 0x01; // paper size (8); read by the messages only
constexpr BYTE CNST_SIZE_OUTPUT_PAPER = 0x02;
constexpr BYTE CNST_SIZE_DEFAULT_SOURCE = 0x04; // input tray 13
constexpr BYTE CNST_SIZE_INPUT_TRAY = 0x08;     // input tray 264
constexpr BYTE CNST_SIZE_SLIP_FEEDER = 0x10;    // input tray 274
constexpr BYTE CNST_SIZE_BIN_OUTSIDE = 0x20;    // output bin 265, code 10
constexpr BYTE CNST_SIZE_BIN_INSIDE = 0x40;     // output bin 265, code 11

// ---- Word lists ----

// Inline capacities.
constexpr WORD CNST_CHANGED_INLINE = 5;
constexpr WORD CNST_CONST_INLINE = 8;
constexpr WORD CNST_RELATED_INLINE = 20;
constexpr WORD CNST_GROW_STEP = 5;

// A list of u16 values: N inline entries, then a block of its own that grows
// by 5 entries at a time. Zero-filled it is an empty list.
template <WORD N> struct CnstWordArray {
    WORD count;
    WORD capacity; // entries the storage holds; 0 in a zero-filled list (N)
    WORD* grown;   // null while the entries fit inline
    WORD inlineWords[N];

    WORD* words() { return grown ? grown : inlineWords; }
    const WORD* words() const { return grown ? grown : inlineWords; }
};
using CnstChangedList = CnstWordArray<CNST_CHANGED_INLINE>;

// Adds `value` unless the list holds it already. 0 done, 1 missing argument,
// 2 out of memory (the list stays as it was).
WORD cnstUtil_AddWordArray(WORD value, WORD inlineCapacity, WORD* inlineWords, WORD** grown,
                           WORD* count, WORD* capacity);
// Frees a grown block and empties the list.
void cnstUtil_FreeWordArray(WORD** grown, WORD* count, WORD* capacity);
// A new global-memory block with the `count` words and a 0 after them; null
// when count is 0 (status 0) or memory runs out (status 2).
WORD* cnstUtil_HandOutWords(const WORD* words, WORD count, WORD* status);

template <WORD N> WORD cnstUtil_AddWordArray(WORD value, CnstWordArray<N>* list) {
    if (!list) return 1;
    return cnstUtil_AddWordArray(value, N, list->inlineWords, &list->grown, &list->count,
                                 &list->capacity);
}
// Adds every value of `words`; stops at the first failure.
template <WORD N>
WORD cnstUtil_MergeWordArray(CnstWordArray<N>* list, const WORD* words, WORD count) {
    if (!list || (!words && count)) return 1;
    for (WORD i = 0; i < count; ++i)
        if (WORD st = cnstUtil_AddWordArray(words[i], list)) return st;
    return 0;
}
template <WORD M, WORD N>
WORD cnstUtil_MergeWordArray(CnstWordArray<M>* list, const CnstWordArray<N>* from) {
    if (!from) return 1;
    return cnstUtil_MergeWordArray(list, from->words(), from->count);
}
template <WORD N> void cnstUtil_FreeWordArray(CnstWordArray<N>* list) {
    if (list) cnstUtil_FreeWordArray(&list->grown, &list->count, &list->capacity);
}
// The list as a 0-terminated block of its own (the changed-setting list
// handed to callers), which the receiver frees; null when it is empty.
template <WORD N> WORD* cnstUtil_HandOutWordArray(const CnstWordArray<N>* list, WORD* status) {
    return cnstUtil_HandOutWords(list->words(), list->count, status);
}

// ---- Item state ----

struct ConstInfo {
    WORD action;                                // CNST_ACT_*
    BYTE sizeResult;                            // CNST_SIZE_* bits of the tray-size tests that held
    CnstWordArray<CNST_CONST_INLINE> devIds;    // device constraints that apply (positions)
    CnstWordArray<CNST_CONST_INLINE> docIds;    // document constraints that apply (ids)
    CnstWordArray<CNST_RELATED_INLINE> related; // settings the constraints look at
};

// A new zero-filled state (global memory); null when memory runs out.
ConstInfo* const_AllocConstData();
// Frees a state with its grown lists; TRUE.
BOOL const_FreeConstData(ConstInfo* info);
// Frees the grown lists and zeroes the state.
void cnstUtil_ClearConstInfo(ConstInfo* info);
// Replaces `to` by a copy of `from` with grown lists of its own. 0 done,
// 1 missing argument, 2 out of memory (`to` is then cleared).
WORD cnstUtil_CopyConstInfo(ConstInfo* to, const ConstInfo* from);

// ---- Comparison ----

// CNST_CMP_HOLDS or CNST_CMP_FAILS, or why the values cannot be compared.
// Codes 0, 1 (and 7, 8, 10, 11, whose tray test follows elsewhere): current
// equals listed; 2 differs; 3 listed > current; 4 listed >= current; 5 listed
// < current; 6 listed <= current. Types 5, 10 compare signed, 6, 11 unsigned,
// 1 (Boolean) and 20 (string) only by equality. Code 9 is a size test, no
// comparison of values.
WORD cnstUtil_CompareDevmodeValue(WORD code, WORD listedType, const void* listed, WORD currentType,
                                  const void* current);

// The value of an ITEM as a value pointer; null when it has none or fewer
// bytes than its type needs.
const void* cnstUtil_ItemValue(const DddITEM* item);

// ---- Sizes ----

// Width and length (printer data 1033.., 1038..) of user-defined paper 262..266.
// 0 done, 1 not a user paper or unreadable.
WORD cnstUtil_getUserPaperSize(const PrinterDataBlock* printerData, WORD paper, WORD* width,
                               WORD* length);
// Whether input tray (DDMID_TRAY) or output bin (DDMID_BIN) `id` takes
// user-defined sizes (its ID list holds 262), with its smallest and largest
// paper. CNST_DONE, CNST_ERROR or CNST_NOMEMORY.
WORD cnstUtil_getTrayAcceptableSize(DddHandle* handle, WORD kind, WORD id, BOOL* takesUserSizes,
                                    DddPOINT* lower, DddPOINT* upper);
// The user paper (output paper, or the paper size when that is 267; the new
// value where the setting is the one being changed) against size record
// `sizeId`: holds, with CNST_SIZE_OUTPUT_PAPER, when it lies outside.
WORD cnstUtil_SizeCheck(DddHandle* handle, const VrmDevmode* devmode,
                        const PrinterDataBlock* printerData, DDMID changing, WORD type,
                        const void* value, WORD sizeId, BYTE* result);
// The tray-size test of code 7, 8, 10 or 11 for the same user paper.
WORD cnstUtil_TraySizeCheck(DddHandle* handle, const VrmDevmode* devmode,
                            const PrinterDataBlock* printerData, WORD code, DDMID changing,
                            WORD type, const void* value, BYTE* result);

// ---- Conditions and constraints ----

// One condition; `record` is the option or item whose lists are walked.
WORD cnstUtil_CheckConstAcceptCondition(DddHandle* handle, const DddCondition* condition,
                                        const VrmDevmode* devmode,
                                        const PrinterDataBlock* printerData, DDMID changing,
                                        WORD type, const void* value, const void* record,
                                        BYTE* result);
// Whether a constraint applies in `mode` and `pass`. With `collect` the
// settings of every holding group (pass 0) or the ITEM's setting (pass 1) go
// into it; without, the first holding group decides.
WORD cnstUtil_CheckConstAccept(WORD mode, WORD pass, DddHandle* handle, VrmDevmode* devmode,
                               PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                               const void* value, const DddConstraint* constraint,
                               const void* record, CnstChangedList* collect, BYTE* result);
// Whether any of the settings is dimmed out as a whole (mode 0, no value).
WORD cnstUtil_isDimoutConditions(DddHandle* handle, VrmDevmode* devmode,
                                 PrinterDataBlock* printerData, const WORD* ddmids, WORD count);
// Walks the device (pass 0) or document (pass 1) constraint list of an option
// or item. Collecting: states and lists go into `info`, the settings of the
// conditions that held into `listOut`. Otherwise the solutions of every
// applying constraint are written and their settings added to `changed`.
// CNST_DONE, CNST_ERROR or CNST_NOMEMORY.
WORD cnstUtil_CheckConstAcceptX(WORD mode, BOOL collect, WORD pass, DddHandle* handle,
                                VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID ddmid,
                                WORD type, const void* value, ConstInfo* info, const void* record,
                                CnstChangedList* changed, CnstChangedList* listOut);

// ---- Actions and solutions ----

// The stronger of two actions: 1 dim out > 2 forbidden > 5 margin > 3 warning
// > 4 change > 0 none; an unknown action never replaces one.
WORD cnstUtil_UpdateAction(WORD current, WORD candidate);
// Writes one solution ITEM (size 4 for types 1, 10, 11, 20; 2 for 5, 6).
// TRUE when written; other types and ITEMs without a value are refused.
BOOL cnstUtil_SetDevmodeValue(VrmDevmode* devmode, PrinterDataBlock* printerData,
                              const DddITEM* item);
// Writes every solution in order and adds its setting to `changed`:
// CNST_CHANGED, CNST_NOCHANGE without solutions, CNST_ERROR when a write
// fails (the earlier ones stay), CNST_NOMEMORY.
WORD cnstUtil_ApplySolution(VrmDevmode* devmode, PrinterDataBlock* printerData,
                            const DddConstraint* constraint, CnstChangedList* changed);

// ---- Item state ----

// The built-in rules of 278, 281-292, 330, 358, 360 and 384-395. The rule's
// setting goes into the state's related list, and into `related` when the
// rule dims the item. CNST_DONE, CNST_ERROR or CNST_NOMEMORY.
WORD const_HardUpdateConstData(DddHandle* handle, VrmDevmode* devmode,
                               PrinterDataBlock* printerData, DDMID ddmid, const void* value,
                               ConstInfo* info, CnstChangedList* related);
// The device-data rules: both constraint lists of the setting's record.
// CNST_UNCHANGED when `changed` (0-terminated, or null) touches neither the
// setting nor the previous related list (`info` is then left alone).
WORD const_DDDUpdateConstData(WORD mode, DddHandle* handle, VrmDevmode* devmode,
                              PrinterDataBlock* printerData, const WORD* changed, DDMID ddmid,
                              WORD type, const void* value, const ConstInfo* previous,
                              ConstInfo* info, CnstChangedList* related);
// Recomputes the state of the item of `ddmid` whose value is `value`, or of
// the setting as a whole without a value, in mode 0 or 1. With `related` the
// caller receives the settings that decided it, the setting itself last, 0
// after them (a block the caller frees; null when nothing was collected).
WORD const_UpdateConstDataX(WORD mode, DddHandle* handle, VrmDevmode* devmode,
                            PrinterDataBlock* printerData, const WORD* changed, DDMID ddmid,
                            WORD type, const void* value, ConstInfo* info, WORD** related);

// ---- Platform ----

constexpr WORD OSVER_WIN95 = 1;
constexpr WORD OSVER_WIN98_ME = 2;
constexpr WORD OSVER_WIN9X_OTHER = 255;
constexpr WORD OSVER_NT4 = 257;
constexpr WORD OSVER_NT5 = 258;
constexpr WORD OSVER_NT_OTHER = 511;

// The platform code of the running system; 0, or 1 when the version cannot
// be read (or names no platform of either family).
WORD osVer_GetOS(WORD* code);
