// Choosing a value: the dispatch by setting, the device-data action of the
// item's state with its messages, the range test and the built-in setting.
#include "cnst_msg_internal.h"

#include "common/cnst_check.h"
#include "common/cnst_msg.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

namespace {

// Code of the inch value of the binding shift unit setting, compared with what ddm_GetNumber
// returns for that setting.
constexpr WORD kUnitInch = 1; // DDMID_BINDING_SHIFT_UNIT
constexpr float kPerInch = 1.0f / 254.0f;

// Settings decided by the range test alone: the ids listed here, plus two closed spans of ids,
// each running from one first id to three past another first id.
bool rangeOnly(DDMID id) {
    switch (id) {
    case DDMID_FRONT_BINDING_SHIFT:
    case DDMID_BACK_BINDING_SHIFT:
    case DDMID_LAYOUT_COLUMNS:
    case DDMID_LAYOUT_ROWS:
    case DDMID_WM_SIZE:
    case DDMID_WM_ANGLE:
    case DDMID_WM_X:
    case DDMID_WM_Y:
    case DDMID_SHEETS_PER_BOOKLET:
    case DDMID_CREEP_WIDTH:
        return true;
    default:
        return (id >= DDMID_BRIGHTNESS_FIRST && id <= DDMID_CONTRAST_FIRST + 3) ||
               (id >= DDMID_RED_FIRST && id <= DDMID_BLUE_FIRST + 3);
    }
}

// Watermark settings whose out-of-range value is refused without showing the range message.
bool withoutRangeMessage(DDMID id) {
    return id == DDMID_WM_SIZE || id == DDMID_WM_ANGLE || id == DDMID_WM_X || id == DDMID_WM_Y;
}

// Tenths of a millimetre as hundredths of an inch.
LONG toInch(LONG tenths) {
    // Multiplies by 100 before dividing by 254 and rounds half up. For example, 254 tenths (25.4
    // mm) gives 25400 / 254 + 0.5, so 100 hundredths, or one inch.
    return LONG(float(tenths * 100) * kPerInch + 0.5);
}

// An item's value as a signed 16-bit number.
WORD limitOf(DddHandle* handle, const DddOption* option, WORD index, LONG* out) {
    CnstRecord rec;
    WORD category = 0;
    // Reads the option's item at the given index from the main and linked data. A reader out of
    // memory becomes CNST_NOMEMORY, and any other reader failure becomes CNST_ERROR.
    WORD st = ddd_GetItemDataByIndexX(1, 0, handle->main, handle->linked, option, index, &category,
                                      rec.out());
    if (st != DDD_OK) return st == DDD_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
    const auto* it = rec.as<DddOptionItem>();
    DWORD v = 0;
    // An item whose value is too short for its type, or is not numeric, fails here. The SHORT cast
    // below then sign-extends, so a stored 0xFFFF becomes -1.
    if (!cnstNumber(it->type, cnstTypedValue(it->type, it->length, it->value), &v))
        return CNST_ERROR;
    *out = SHORT(v);
    // The range test passes any other return straight back as a failure, so success has to be
    // CNST_DONE.
    return CNST_DONE;
}

// Maps a nonzero status from the changed list: 2 means out of memory, and any other failure is an
// error.
WORD fromList(WORD status) {
    return status == 2 ? CNST_NOMEMORY : CNST_ERROR;
}

// Stores the value and reports the setting changed.
WORD store(DDMID ddmid, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type,
           const void* value, CnstChangedList* changed) {
    // The id is added to the changed list only after the value was stored, so a failed store
    // records nothing.
    if (!cnstStoreValue(ddmid, devmode, printerData, type, value)) return CNST_ERROR;
    if (WORD ls = cnstUtil_AddWordArray(ddmid, changed)) return fromList(ls);
    return CNST_CHANGED;
}

} // namespace

BOOL cnstUtil_IsDevmodeUpdated(const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                               DDMID ddmid, WORD type, const void* value) {
    // A missing value, or a setting that can't be read, counts as an update, so the caller goes on
    // to check it.
    if (!value) return TRUE;
    CnstSetting current;
    if (cnstReadSetting(ddmid, devmode, printerData, &current) != DDM_OK) return TRUE;
    CnstValueBuffer buffer;
    // Numbers are copied at their type's width into a zeroed buffer before the comparison.
    const void* given = cnstWidenValue(type, value, &buffer);
    // Comparison code 0 is a plain equality test, so only an equal value of the same type reports
    // no update.
    return cnstUtil_CompareDevmodeValue(0, type, given, current.type, current.value()) !=
           CNST_CMP_HOLDS;
}

WORD cnstDDD_ApplySolution(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                           const ConstInfo* info, CnstChangedList* changed) {
    if (!handle || !info || !changed) return CNST_ERROR;
    // Device constraints run first, then document ones, each read by its id from the matching
    // constraint category.
    for (WORD pass : {CNST_PASS_DEVICE, CNST_PASS_DOCUMENT}) {
        const auto& ids = pass == CNST_PASS_DEVICE ? info->devIds : info->docIds;
        WORD category = pass == CNST_PASS_DEVICE ? DDD_CAT_DEVCONSTRAINT : DDD_CAT_DOCCONSTRAINT;
        for (WORD i = 0; i < ids.count; ++i) {
            CnstRecord rec;
            WORD st = ddd_GetDataByIDX(1, handle->main, handle->linked, category, ids.words()[i], 0,
                                       rec.out());
            // A reader failure returns at once; settings changed by earlier solutions are not
            // undone here.
            if (st != DDD_OK) return cnstFromReader(st);
            WORD r = cnstUtil_ApplySolution(devmode, printerData, rec.as<DddConstraint>(), changed);
            // Only an error or lack of memory stops the loop; any other result lets the next
            // constraint's solution run.
            if (r == CNST_ERROR || r == CNST_NOMEMORY) return r;
        }
    }
    return CNST_CHANGED;
}

WORD cnstDDD_CheckConstraintsCHANGE(HWND, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                    const void* value, CnstChangedList* changed,
                                    const ConstInfo* info) {
    if (!value) return CNST_ERROR; // stored by the caller: nothing to store it with
    // The chosen value is stored first, so the constraint solutions are applied on top of it. If
    // storing fails, no solution runs.
    WORD r = store(ddmid, devmode, printerData, type, value, changed);
    if (r != CNST_CHANGED) return r;
    r = cnstDDD_ApplySolution(handle, devmode, printerData, info, changed);
    // Any result other than changed or out of memory is reported as an error.
    return r == CNST_CHANGED ? CNST_CHANGED : r == CNST_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
}

WORD cnstDDD_CheckConstraintsDIMOUT(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                    const void* value, CnstChangedList*, const ConstInfo* info) {
    // The confirmation's answer is ignored: the value is never stored, and the caller always gets
    // CNST_DIMMED.
    cnstMsg_ConfirmDimout(owner, handle, devmode, printerData, ddmid, type, value, info);
    return CNST_DIMMED;
}

WORD cnstDDD_CheckConstraintsERROR(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                   PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                   const void* value, CnstChangedList*, const ConstInfo* info) {
    // Only shows the message; the value is refused whatever the user answers.
    cnstMsg_ConfirmKinshi(owner, handle, devmode, printerData, ddmid, type, value, info);
    return CNST_NOCHANGE;
}

WORD cnstDDD_CheckConstraintsWARNING(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                     PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                     const void* value, CnstChangedList* changed,
                                     const ConstInfo* info) {
    // Declining leaves every setting as it is. Accepting stores the value and applies the
    // solutions, as the CHANGE action does.
    if (cnstMsg_ConfirmWarning(owner, handle, devmode, printerData, ddmid, type, value, info) !=
        CNST_MSG_OK)
        return CNST_NOCHANGE;
    return cnstDDD_CheckConstraintsCHANGE(owner, handle, devmode, printerData, ddmid, type, value,
                                          changed, info);
}

WORD cnstDDD_CheckConstraintsMARGIN(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                    const void* value, CnstChangedList* changed,
                                    const ConstInfo* info) {
    // Same flow as the warning, with the margin confirmation deciding whether the value is taken.
    if (cnstMsg_ConfirmMargin(owner, handle, devmode, printerData, ddmid, type, value, info) !=
        CNST_MSG_OK)
        return CNST_NOCHANGE;
    return cnstDDD_CheckConstraintsCHANGE(owner, handle, devmode, printerData, ddmid, type, value,
                                          changed, info);
}

WORD const_DDDCheckConstraints(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                               PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                               const void* value, CnstChangedList* changed, const ConstInfo* info) {
    if (!handle || !devmode || !printerData || !changed || !info) return CNST_ERROR;
    using Handler = WORD (*)(HWND, DddHandle*, VrmDevmode*, PrinterDataBlock*, DDMID, WORD,
                             const void*, CnstChangedList*, const ConstInfo*);
    // Indexed by the action in info; slot 0 holds no handler.
    static constexpr Handler kHandlers[] = {
        nullptr,
        cnstDDD_CheckConstraintsDIMOUT,
        cnstDDD_CheckConstraintsERROR,
        cnstDDD_CheckConstraintsWARNING,
        cnstDDD_CheckConstraintsCHANGE,
        cnstDDD_CheckConstraintsMARGIN,
    };
    // With no action the value is taken without a message. With no value at all, only the id is
    // recorded as changed.
    if (info->action == CNST_ACT_NONE) {
        if (!value) {
            WORD ls = cnstUtil_AddWordArray(ddmid, changed);
            return ls ? fromList(ls) : CNST_CHANGED;
        }
        return store(ddmid, devmode, printerData, type, value, changed);
    }
    // An action at or past the table's end is refused rather than read out of bounds.
    if (info->action >= sizeof kHandlers / sizeof kHandlers[0]) return CNST_ERROR;
    return kHandlers[info->action](owner, handle, devmode, printerData, ddmid, type, value, changed,
                                   info);
}

WORD const_RangeCheckConstraints(WORD mode, HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                 PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                 const void* value, CnstChangedList* changed) {
    if (!handle || !handle->main || !handle->linked || !devmode || !printerData || !changed)
        return CNST_ERROR;
    // With no value there is nothing to test, and nothing is stored.
    if (!value) return CNST_NOCHANGE;
    CnstRecord option;
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, ddmid, nullptr, option.category(),
                            option.out());
    if (st != DDD_OK) return cnstFromReader(st);
    // Only an option record, of the document or the device, carries the limit items read below.
    if (option.cat() != DDD_CAT_DOCOPTION && option.cat() != DDD_CAT_DEVOPTION) return CNST_ERROR;
    const auto* o = option.as<DddOption>();
    if (!o->items || o->itemCount < 2) return CNST_ERROR;
    LONG minimum = 0, maximum = 0;
    if (WORD r = limitOf(handle, o, 1, &minimum)) return r;
    if (WORD r = limitOf(handle, o, 2, &maximum)) return r;

    bool shift = ddmid == DDMID_FRONT_BINDING_SHIFT || ddmid == DDMID_BACK_BINDING_SHIFT;
    // When the unit is inches, both limits are turned into hundredths of an inch to match the
    // value's unit.
    bool inch = shift && ddm_GetNumber(DDMID_BINDING_SHIFT_UNIT, devmode, printerData) == kUnitInch;
    if (inch) {
        minimum = toInch(minimum);
        maximum = toInch(maximum);
    }
    if (ddmid == DDMID_SCALE_PERCENT) {
        DWORD zoom = 0;
        if (!ddm_ReadNumber(DDMID_FIXED_ZOOM, devmode, printerData, &zoom)) return CNST_ERROR;
        // With no fixed zoom, the scale's lower limit drops to 0. A failed read of the zoom
        // setting is an error.
        if (zoom == 0) minimum = 0;
    }

    LONG v;
    DWORD raw = 0;
    if (!cnstNumber(type, value, &raw)) return CNST_ERROR;
    // An offset keeps all 32 bits; every other type is taken as a signed 16-bit number, so a raw
    // 0xFFF6 tests as -10.
    v = type == CDM_TYPE_OFFSET ? LONG(raw) : LONG(SHORT(raw));
    if (v >= minimum && v <= maximum) {
        // CNST_MODE_CURRENT only tests the value; any other mode stores it when it is in range.
        if (mode == CNST_MODE_CURRENT) return CNST_IN_RANGE;
        return store(ddmid, devmode, printerData, type, value, changed);
    }
    // Out of range, the value is never stored; only the watermark settings skip the message.
    if (!withoutRangeMessage(ddmid)) {
        // The unit passed to the message is 100 for the inch unit, 10 for binding shift and creep
        // width, and 1 otherwise.
        WORD unit = inch ? 100 : (shift || ddmid == DDMID_CREEP_WIDTH) ? 10 : 1;
        CnstMsgContext ctx{cnstInstanceOf(owner), handle, devmode, printerData};
        std::u16string name;
        // A failed name lookup falls back to a fixed text.
        if (cnstMsg_MakeFunctionItemName(FALSE, &ctx, &name, ddmid, 0, nullptr) != 0)
            name = u"This feature";
        cnstMsg_ConfirmRangeOver(owner, unit, name.c_str(), CDM_TYPE_OFFSET, &minimum, &maximum);
    }
    return CNST_NOCHANGE;
}

WORD const_HardCheckConstraints(DddHandle* handle, VrmDevmode* devmode,
                                PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                                const void* value, CnstChangedList* changed) {
    // Stores with no constraint or range test. Unlike the range test, a missing value is an error
    // here.
    if (!handle || !devmode || !printerData || !changed || !value) return CNST_ERROR;
    return store(ddmid, devmode, printerData, type, value, changed);
}

WORD const_CheckConstraints(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                            PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                            const void* value, WORD** changedOut, ConstInfo* info) {
    // Cleared first, so every failure leaves the caller without a list.
    if (changedOut) *changedOut = nullptr;
    if (!handle || !handle->main || !handle->linked || !devmode || !printerData || !info ||
        !changedOut)
        return CNST_ERROR;
    // A value equal to the current setting changes nothing and skips every check.
    if (value && !cnstUtil_IsDevmodeUpdated(devmode, printerData, ddmid, type, value))
        return CNST_NOCHANGE;

    // The current setting is saved for these ids before anything is stored; in this function only
    // the copies branch puts it back.
    bool needsCurrent = ddmid == DDMID_PAPER_SIZE || ddmid == DDMID_COPIES ||
                        ddmid == DDMID_OUTPUT_PAPER || ddmid == DDMID_SCALE_PERCENT ||
                        (ddmid == DDMID_POSTER_SIZE && value);
    CnstSetting previous;
    if (needsCurrent && cnstReadSetting(ddmid, devmode, printerData, &previous) != DDM_OK)
        return CNST_ERROR;

    // Changes are gathered in a local list and handed out only when the whole check succeeds.
    CnstScratchList changed;
    WORD r;
    if (ddmid == DDMID_COPIES) {
        // For copies, the range test stores the number first. The constraint data is then updated
        // for it, and the item's action runs.
        r = const_RangeCheckConstraints(CNST_MODE_CANDIDATE, owner, handle, devmode, printerData,
                                        ddmid, type, value, &changed.list);
        if (r == CNST_CHANGED) {
            r = const_UpdateConstDataX(CNST_MODE_CANDIDATE, handle, devmode, printerData, nullptr,
                                       ddmid, type, nullptr, info, nullptr);
            if (r == CNST_DONE)
                r = const_DDDCheckConstraints(owner, handle, devmode, printerData, ddmid, type,
                                              value, &changed.list, info);
            // The number stays only when the action took it.
            if (r != CNST_CHANGED &&
                !cnstStoreValue(ddmid, devmode, printerData, previous.type, previous.value()) &&
                r != CNST_NOMEMORY)
                r = CNST_ERROR;
        }
    } else if (rangeOnly(ddmid)) {
        // These settings need only their range; no constraint action runs.
        r = const_RangeCheckConstraints(CNST_MODE_CANDIDATE, owner, handle, devmode, printerData,
                                        ddmid, type, value, &changed.list);
    } else if (ddmid == DDMID_SCALE_PERCENT) {
        r = const_RangeCheckConstraints(CNST_MODE_CANDIDATE, owner, handle, devmode, printerData,
                                        ddmid, type, value, &changed.list);
        // After an in-range scale change, the poster setting is checked, and anything but
        // CNST_DONE turns the result into an error.
        if (r == CNST_CHANGED && cnst_HardCheckPOSTER(owner, handle, devmode, printerData, ddmid,
                                                      type, value) != CNST_DONE)
            r = CNST_ERROR;
    } else if (ddmid == DDMID_ADJUST_OBJECT_CHOICE) {
        // Stored directly, without range or constraint checks.
        r = const_HardCheckConstraints(handle, devmode, printerData, ddmid, type, value,
                                       &changed.list);
    } else {
        r = const_DDDCheckConstraints(owner, handle, devmode, printerData, ddmid, type, value,
                                      &changed.list, info);
        // Paper size, output paper, layout and a given poster size also need the poster check once
        // the action changed them.
        bool poster = ddmid == DDMID_PAPER_SIZE || ddmid == DDMID_OUTPUT_PAPER ||
                      ddmid == DDMID_LAYOUT || (ddmid == DDMID_POSTER_SIZE && value);
        if (r == CNST_CHANGED && poster &&
            cnst_HardCheckPOSTER(owner, handle, devmode, printerData, ddmid, type, value) !=
                CNST_DONE)
            r = CNST_ERROR;
    }
    // A dimmed result passes unchanged and hands out no list.
    if (r == CNST_DIMMED) return CNST_DIMMED;
    // Every other result is narrowed to out of memory, no change or error.
    if (r != CNST_CHANGED)
        return r == CNST_NOMEMORY ? CNST_NOMEMORY : r == CNST_NOCHANGE ? CNST_NOCHANGE : CNST_ERROR;
    // The gathered ids are handed out through changedOut; any nonzero status from that hand-out is
    // reported as out of memory.
    WORD st = 0;
    *changedOut = cnstUtil_HandOutWordArray(&changed.list, &st);
    if (st) return CNST_NOMEMORY;
    return CNST_CHANGED;
}

WORD const_ShowChengeDevmodeConfirm(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                                    PrinterDataBlock* printerData, WORD* changed, WORD count) {
    // Returns 1 without showing anything when an argument is missing or there are no changed ids.
    if (!owner || !handle || !devmode || !printerData || !changed || count == 0) return 1;
    return cnstMsg_ShowChangeDevmodeConfirm(owner, handle, devmode, printerData, changed, count);
}
