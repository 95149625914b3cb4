// The state of one selectable item: the built-in rules, the rules of the
// device data, and the steps that tie them together.
#include "cnst_internal.h"

#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include <cstring>
#include <initializer_list>

namespace {

// A built-in rule: the settings first..last are dimmed out while `related`
// holds `dimWhen` (with `wholeOnly`, only the setting as a whole). A rule
// without a related setting never dims.
struct HardRule {
    DDMID first;
    DDMID last;
    DDMID related;
    DWORD dimWhen;
    bool wholeOnly;
};

// Ids in a group of per-object adjustments after its first.
constexpr DDMID kGroupRest = 3;

// First match wins: the dimming part of the adjustments comes before the
// range that holds it.
constexpr HardRule kHardRules[] = {
    {DDMID_ADJUST_OBJECT_CHOICE, DDMID_ADJUST_OBJECT_CHOICE, DDMID_ADJUST_EACH_OBJECT, 0, true},
    {DDMID_CHROMA_FIRST, DDMID_CHROMA_FIRST + kGroupRest, DDMID_RENDER_MODE, 1, false},
    {DDMID_BRIGHTNESS_FIRST, DDMID_CONTRAST_FIRST + kGroupRest, 0, 0, false},
    {DDMID_ADJUST_EACH_OBJECT, DDMID_ADJUST_EACH_OBJECT, 0, 0, false},
    {DDMID_WM_TEXT, DDMID_WM_TEXT, DDMID_WM_SELECT, 0, false},
    {DDMID_WM_FACE_NAME, DDMID_WM_FACE_NAME, DDMID_WM_SELECT, 0, false},
    {DDMID_RED_FIRST, DDMID_BLUE_FIRST + kGroupRest, DDMID_RENDER_MODE, 1, false},
};

// The settings the built-in rules read; every one must be readable.
constexpr DDMID kHardInputs[] = {DDMID_RENDER_MODE, DDMID_GRAY_NO_MATCHING,
                                 DDMID_ADJUST_EACH_OBJECT, DDMID_DOC_TYPE, DDMID_WM_SELECT};

// The value of the document type that only the 9x family can use.
constexpr DWORD kDocTypeNeeds9x = 3;

const HardRule* hardRuleOf(DDMID ddmid) {
    for (const HardRule& r : kHardRules)
        if (ddmid >= r.first && ddmid <= r.last) return &r;
    return nullptr;
}

bool listed(const WORD* zeroEnded, WORD value) {
    for (const WORD* p = zeroEnded; *p; ++p)
        if (*p == value) return true;
    return false;
}

// Takes over a state's contents, leaving it empty.
void moveConstInfo(ConstInfo* to, ConstInfo* from) {
    std::memcpy(static_cast<void*>(to), from, sizeof *to);
    std::memset(static_cast<void*>(from), 0, sizeof *from);
}

} // namespace

WORD const_HardUpdateConstData(DddHandle* handle, VrmDevmode* devmode,
                               PrinterDataBlock* printerData, DDMID ddmid, const void* value,
                               ConstInfo* info, CnstChangedList* related) {
    if (!handle || !devmode || !printerData || !info) return CNST_ERROR;
    const HardRule* rule = hardRuleOf(ddmid);
    if (!rule) return CNST_DONE;
    DWORD inputs[sizeof kHardInputs / sizeof kHardInputs[0]] = {};
    for (size_t i = 0; i < sizeof kHardInputs / sizeof kHardInputs[0]; ++i) {
        CnstSetting s;
        if (cnstReadSetting(kHardInputs[i], devmode, printerData, &s) != DDM_OK ||
            !cnstNumber(s.type, s.value(), &inputs[i]))
            return CNST_ERROR;
    }
    if (rule->related == 0) return CNST_DONE;
    DWORD current = 0;
    for (size_t i = 0; i < sizeof kHardInputs / sizeof kHardInputs[0]; ++i)
        if (kHardInputs[i] == rule->related) current = inputs[i];
    // The rule's setting is looked at whether or not it dims, so that a
    // change of it brings the item up again.
    if (WORD st = cnstUtil_AddWordArray(rule->related, &info->related)) return cnstFromList(st);
    if (current != rule->dimWhen || (rule->wholeOnly && value)) return CNST_DONE;
    info->action = cnstUtil_UpdateAction(info->action, CNST_ACT_DIMOUT);
    if (related) {
        if (WORD st = cnstUtil_AddWordArray(rule->related, related)) return cnstFromList(st);
    }
    return CNST_DONE;
}

WORD const_DDDUpdateConstData(WORD mode, DddHandle* handle, VrmDevmode* devmode,
                              PrinterDataBlock* printerData, const WORD* changed, DDMID ddmid,
                              WORD type, const void* value, const ConstInfo* previous,
                              ConstInfo* info, CnstChangedList* related) {
    if (!handle || !devmode || !printerData || !info) return CNST_ERROR;
    if (changed) {
        bool touched = listed(changed, ddmid);
        if (previous)
            for (WORD i = 0; !touched && i < previous->related.count; ++i)
                touched = listed(changed, previous->related.words()[i]);
        if (!touched) return CNST_UNCHANGED;
    }
    WORD category = 0, id = 0;
    if (!DDMIDtoCategory(ddmid, value, &category, &id)) return CNST_DONE; // no device data
    CnstValueBuffer buffer;
    const void* key = value ? cnstWidenValue(type, value, &buffer) : nullptr;
    if (value && !key) return CNST_ERROR;
    CnstRecord rec;
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, ddmid, key, rec.category(), rec.out());
    if (st == DDD_NOTFOUND) return CNST_DONE; // no record, or no item of that value
    if (st != DDD_OK) return cnstFromReader(st);
    WORD c = rec.cat();
    if (c != DDD_CAT_DEVOPTION && c != DDD_CAT_DOCOPTION && c != DDD_CAT_DEVITEM &&
        c != DDD_CAT_DOCITEM)
        return CNST_DONE;
    for (WORD pass : {CNST_PASS_DEVICE, CNST_PASS_DOCUMENT}) {
        WORD r = cnstUtil_CheckConstAcceptX(mode, TRUE, pass, handle, devmode, printerData, ddmid,
                                            type, value, info, rec.as<void>(), nullptr, related);
        if (r != CNST_DONE) return r;
    }
    return CNST_DONE;
}

WORD const_UpdateConstDataX(WORD mode, DddHandle* handle, VrmDevmode* devmode,
                            PrinterDataBlock* printerData, const WORD* changed, DDMID ddmid,
                            WORD type, const void* value, ConstInfo* info, WORD** related) {
    if (related) *related = nullptr;
    if (!handle || !handle->main || !handle->linked || !devmode || !printerData || !info)
        return CNST_ERROR;
    if (mode != CNST_MODE_CANDIDATE && mode != CNST_MODE_CURRENT) {
        cnstUtil_ClearConstInfo(info);
        return CNST_ERROR;
    }

    // An item of a setting that is dimmed as a whole shows the setting's
    // state, not a dimming of its own.
    if (mode == CNST_MODE_CURRENT && value) {
        ConstInfo whole{};
        WORD r = const_UpdateConstDataX(mode, handle, devmode, printerData, nullptr, ddmid, type,
                                        nullptr, &whole, nullptr);
        if (r != CNST_DONE) {
            cnstUtil_ClearConstInfo(&whole);
            cnstUtil_ClearConstInfo(info);
            return r == CNST_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
        }
        if (whole.action == CNST_ACT_DIMOUT) {
            cnstUtil_ClearConstInfo(info);
            moveConstInfo(info, &whole);
            info->action = CNST_ACT_NONE;
            return CNST_DONE;
        }
        cnstUtil_ClearConstInfo(&whole);
    }

    ConstInfo previous{};
    moveConstInfo(&previous, info);
    struct Release {
        ConstInfo* p;
        ~Release() { cnstUtil_ClearConstInfo(p); }
    } releasePrevious{&previous};
    auto fail = [&](WORD r) {
        cnstUtil_ClearConstInfo(info);
        return r == CNST_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
    };

    CnstScratchList collected, builtIn;
    if (ddmid == DDMID_DOC_TYPE && value) {
        DWORD v = 0;
        if (cnstNumber(type, value, &v) && v == kDocTypeNeeds9x) {
            WORD os = 0;
            if (osVer_GetOS(&os) != 0) return fail(CNST_ERROR);
            if (os != OSVER_WIN98_ME) {
                info->action = CNST_ACT_DIMOUT;
                return CNST_DONE;
            }
        }
    } else if (hardRuleOf(ddmid)) {
        WORD r = const_HardUpdateConstData(handle, devmode, printerData, ddmid, value, info,
                                           &builtIn.list);
        if (r != CNST_DONE) return fail(r);
    }

    WORD r = const_DDDUpdateConstData(mode, handle, devmode, printerData, changed, ddmid, type,
                                      value, &previous, info, &collected.list);
    if (r == CNST_UNCHANGED) {
        cnstUtil_ClearConstInfo(info);
        moveConstInfo(info, &previous);
        return CNST_UNCHANGED;
    }
    if (r != CNST_DONE) return fail(r);

    if (related && (collected.list.count || builtIn.list.count)) {
        WORD st = cnstUtil_MergeWordArray(&collected.list, &builtIn.list);
        if (!st) st = cnstUtil_AddWordArray(ddmid, &collected.list);
        if (!st) *related = cnstUtil_HandOutWordArray(&collected.list, &st);
        if (st) return fail(st == 2 ? CNST_NOMEMORY : CNST_ERROR);
    }
    return CNST_DONE;
}
