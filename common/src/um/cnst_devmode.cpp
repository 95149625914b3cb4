// The whole-DEVMODE check: a paper the device has, then the constraints of
// the settings in a fixed order with their solutions applied, and the text
// that tells the user what changed.
#include "cnst_internal.h"

#include "common/cmn_platform.h"
#include "common/cnst_check.h"
#include "common/cnst_msg.h"
#include "common/cdm_forms.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

// The settings in the order their constraints are settled. The last four
// carry rules whose other side no setting before them names: the paper type
// sends transparencies to the face-up tray, the face-up tray takes no
// collated copies, pages per sheet exclude the fixed zoom and the poster,
// and a booklet needs the duplex unit. Each may change a setting after it,
// never one before it.
constexpr DDMID kCheckOrder[] = {
    769,
    770,
    771,
    772,
    773,
    774,
    775,
    776,
    777,
    778,
    779,
    780,
    781,
    782,
    783,
    784,
    785,
    786,
    787,
    788,
    789,
    790,
    791,
    792,
    793,
    794,
    795,
    796,
    797,
    798,
    801,
    800,
    1029,
    1030,
    1031,
    1032,
    DDMID_PAPER_SIZE,
    DDMID_DUPLEX,
    DDMID_DEFAULT_SOURCE,
    DDMID_ORIENTATION,
    DDMID_COPIES,
    DDMID_OUTPUT_PAPER,
    DDMID_INPUT_TRAY,
    DDMID_OFFSET_STACKING,
    DDMID_PRIVATE_MEDIA_TYPE,
    DDMID_OUTPUT_BIN,
    DDMID_NUP,
    DDMID_LAYOUT,
};

bool sameText(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

WORD fromStatus(WORD st) {
    return st == CNST_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
}

// The device's default paper, reported as changed.
WORD setDefaultPaper(DddHandle* handle, VrmDevmode* devmode, CnstChangedList* changed) {
    void* value = nullptr;
    WORD type = 0;
    WORD st = ddma_GetDefaultPDEV(handle->main, handle->linked, DDMID_PAPER_SIZE, &value, &type);
    if (st != DDD_OK || !value) {
        if (value) cmn_Free(value);
        return st == DDD_NOMEMORY ? CNST_NOMEMORY : CNST_ERROR;
    }
    DWORD paper = 0;
    BOOL ok =
        cnstNumber(type, value, &paper) && cnstSetNumber(DDMID_PAPER_SIZE, devmode, nullptr, paper);
    cmn_Free(value);
    if (!ok) return CNST_ERROR;
    if (WORD ls = cnstUtil_AddWordArray(DDMID_PAPER_SIZE, changed)) return cnstFromList(ls);
    return CNST_DONE;
}

// Whether the item names a paper record called `name`.
WORD itemPaperNamed(DddHandle* handle, const DddOptionItem* item, const WCHAR* name, bool* equal) {
    *equal = false;
    CnstRecord paper;
    WORD st =
        ddma_GetRefDataX(0, handle->main, handle->linked, item, paper.category(), paper.out());
    if (st == DDD_NOMEMORY) return CNST_NOMEMORY;
    if (st != DDD_OK || paper.cat() != DDD_CAT_PAPER) return CNST_DONE; // no paper: no match
    const WCHAR* own = ddd_GetNameFromData(paper.as<void>());
    *equal = own && sameText(own, name);
    return CNST_DONE;
}

// One setting's step: the record of its current value (of the option for
// the copies), its device constraints with the value, then its document
// constraints without. CNST_DONE also for a setting without a record.
WORD checkSetting(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID id,
                  const CnstSetting& current, CnstChangedList* changed) {
    WORD category = 0, recordId = 0;
    if (!DDMIDtoCategory(id, current.value(), &category, &recordId)) return CNST_DONE;
    CnstValueBuffer buffer;
    const void* key = nullptr;
    if (id != DDMID_COPIES) {
        key = cnstWidenValue(current.type, current.value(), &buffer);
        if (!key) return CNST_ERROR;
    }
    CnstRecord rec;
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, id, key, rec.category(), rec.out());
    if (st == DDD_NOTFOUND) return CNST_DONE; // a value the device data has no item for
    if (st != DDD_OK) return cnstFromReader(st);
    WORD c = rec.cat();
    if (c != DDD_CAT_DEVOPTION && c != DDD_CAT_DOCOPTION && c != DDD_CAT_DEVITEM &&
        c != DDD_CAT_DOCITEM)
        return CNST_DONE;
    WORD r = cnstUtil_CheckConstAcceptX(CNST_MODE_DEVMODE, FALSE, CNST_PASS_DEVICE, handle, devmode,
                                        printerData, id, current.type, current.value(), nullptr,
                                        rec.as<void>(), changed, nullptr);
    if (r != CNST_DONE) return r;
    return cnstUtil_CheckConstAcceptX(CNST_MODE_DEVMODE, FALSE, CNST_PASS_DOCUMENT, handle, devmode,
                                      printerData, id, 0, nullptr, nullptr, rec.as<void>(), changed,
                                      nullptr);
}

// The orientation's step runs with the other orientation in the DEVMODE;
// the value read is written back afterwards unless a solution of the step
// set the orientation itself.
WORD checkOrientation(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      const CnstSetting& current, CnstChangedList* changed) {
    DWORD read = 0;
    if (!cnstNumber(current.type, current.value(), &read)) return CNST_ERROR;
    if (!cnstSetNumber(DDMID_ORIENTATION, devmode, nullptr, read == 2 ? 1 : 2)) return CNST_ERROR;
    CnstScratchList step;
    WORD r = checkSetting(handle, devmode, printerData, DDMID_ORIENTATION, current, &step.list);
    bool solved = false;
    for (WORD i = 0; i < step.list.count; ++i)
        solved = solved || step.list.words()[i] == DDMID_ORIENTATION;
    if (!solved && !cnstSetNumber(DDMID_ORIENTATION, devmode, nullptr, read)) r = CNST_ERROR;
    if (WORD ls = cnstUtil_MergeWordArray(changed, &step.list)) {
        if (r == CNST_DONE) r = cnstFromList(ls);
    }
    return r;
}

} // namespace

WORD cnstDev_CheckPaperSize(BOOL byFormName, HANDLE printer, DddHandle* handle, VrmDevmode* devmode,
                            CnstChangedList* changed) {
    if (!handle || !handle->main || !handle->linked || !devmode || !changed) return CNST_ERROR;
    CnstSetting paper;
    DWORD id = 0;
    if (cnstReadSetting(DDMID_PAPER_SIZE, devmode, nullptr, &paper) != DDM_OK ||
        !cnstNumber(paper.type, paper.value(), &id))
        return CNST_ERROR;
    CnstRecord option;
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, DDMID_PAPER_SIZE, nullptr,
                            option.category(), option.out());
    if (st != DDD_OK) return cnstFromReader(st);
    if (option.cat() != DDD_CAT_DOCOPTION && option.cat() != DDD_CAT_DEVOPTION) return CNST_ERROR;
    const auto* o = option.as<DddOption>();

    // The form of the paper id names the device's paper; a paper id that is
    // itself one of the device's papers (its own and the user-defined sizes,
    // whose forms are not numbered by their ids) stands when no form name
    // matches.
    WCHAR* formName =
        byFormName ? GetFormNameByID(printer, WORD(id), handle->main, handle->linked) : nullptr;
    WORD result = CNST_DONE;
    bool found = false, listed = false;
    for (WORD i = 1; o->items && i <= o->itemCount && !found && result == CNST_DONE; ++i) {
        CnstRecord item;
        WORD category = 0;
        st = ddd_GetItemDataByIndexX(1, 0, handle->main, handle->linked, o, i, &category,
                                     item.out());
        if (st != DDD_OK) {
            result = cnstFromReader(st);
            break;
        }
        const auto* it = item.as<DddOptionItem>();
        const void* value = cnstTypedValue(it->type, it->length, it->value);
        DWORD itemPaper = 0;
        if (!cnstNumber(it->type, value, &itemPaper)) continue;
        listed = listed || itemPaper == id;
        if (formName) {
            result = itemPaperNamed(handle, it, formName, &found);
            // The form's paper under the device's id for it; not a change.
            if (found && itemPaper != id &&
                !cnstSetNumber(DDMID_PAPER_SIZE, devmode, nullptr, itemPaper))
                result = CNST_ERROR;
        } else {
            found = itemPaper == id;
        }
    }
    if (formName) cmn_Free(formName);
    if (result != CNST_DONE) return result;
    return found || listed ? CNST_DONE : setDefaultPaper(handle, devmode, changed);
}

WORD cnstDev_CheckDDD(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      CnstChangedList* changed) {
    if (!handle || !handle->main || !handle->linked || !devmode || !printerData || !changed)
        return CNST_ERROR;
    for (DDMID id : kCheckOrder) {
        CnstSetting current;
        if (cnstReadSetting(id, devmode, printerData, &current) != DDM_OK) return CNST_ERROR;
        WORD r = id == DDMID_ORIENTATION
                     ? checkOrientation(handle, devmode, printerData, current, changed)
                     : checkSetting(handle, devmode, printerData, id, current, changed);
        if (r != CNST_DONE) return fromStatus(r);
    }
    return CNST_DONE;
}

const DDMID* cnstDev_CheckOrder(size_t* count) {
    if (count) *count = std::size(kCheckOrder);
    return kCheckOrder;
}

namespace {

// With `paper`, the paper step first.
WORD solve(bool paper, BOOL byFormName, HANDLE printer, DddHandle* handle, VrmDevmode* devmode,
           PrinterDataBlock* printerData, std::vector<CnstSolved>* solved) {
    if (!solved || !handle || !handle->main || !handle->linked || !devmode || !printerData)
        return CNST_ERROR;
    solved->clear();
    try {
        const VrmDevmode dmBefore = *devmode;
        const PrinterDataBlock pdBefore = *printerData;
        std::vector<CnstSolved> log;
        CnstScratchList changed;
        WORD r = paper ? cnstDev_CheckPaperSize(byFormName, printer, handle, devmode, &changed.list)
                       : WORD(CNST_DONE);
        cnstSetSolvedLog(&log);
        if (r == CNST_DONE) r = cnstDev_CheckDDD(handle, devmode, printerData, &changed.list);
        cnstSetSolvedLog(nullptr);
        if (r != CNST_DONE) return fromStatus(r);
        // A setting one rule changed and a later one set back is no change.
        for (WORD i = 0; i < changed.list.count; ++i) {
            DDMID id = changed.list.words()[i];
            CnstSetting was, now;
            if (cnstReadSetting(id, &dmBefore, &pdBefore, &was) != DDM_OK ||
                cnstReadSetting(id, devmode, printerData, &now) != DDM_OK)
                return CNST_ERROR;
            if (cnstSameSetting(was, now)) continue;
            CnstSolved s{id, u""};
            for (const CnstSolved& l : log)
                if (l.id == id) s.reason = l.reason;
            solved->push_back(std::move(s));
        }
    } catch (const std::bad_alloc&) {
        cnstSetSolvedLog(nullptr);
        solved->clear();
        return CNST_NOMEMORY;
    }
    return CNST_DONE;
}

} // namespace

WORD cnstDev_SolveDEVMODE(BOOL byFormName, HANDLE printer, DddHandle* handle, VrmDevmode* devmode,
                          PrinterDataBlock* printerData, std::vector<CnstSolved>* solved) {
    return solve(true, byFormName, printer, handle, devmode, printerData, solved);
}

WORD cnstDev_SolveDDD(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      std::vector<CnstSolved>* solved) {
    return solve(false, FALSE, nullptr, handle, devmode, printerData, solved);
}

WORD const_CheckAndSolveDEVMODE(BOOL byFormName, HINSTANCE resources, HANDLE printer,
                                DddHandle* handle, VrmDevmode* devmode,
                                PrinterDataBlock* printerData, WCHAR** text) {
    if (text) *text = nullptr;
    if (!text) return CNST_ERROR;
    std::vector<CnstSolved> solved;
    WORD r = cnstDev_SolveDEVMODE(byFormName, printer, handle, devmode, printerData, &solved);
    if (r != CNST_DONE) return fromStatus(r);
    if (solved.empty()) return CNST_NOCHANGE;
    try {
        std::vector<WORD> ids;
        std::vector<std::u16string> reasons;
        for (const CnstSolved& s : solved) {
            ids.push_back(s.id);
            reasons.push_back(s.reason);
        }
        *text = cnstMsg_ConfirmUpdatedDEVMODE(resources, handle, devmode, printerData, ids.data(),
                                              WORD(ids.size()), &reasons);
    } catch (const std::bad_alloc&) {
        return CNST_ERROR;
    }
    return *text ? CNST_CHANGED : CNST_ERROR;
}
