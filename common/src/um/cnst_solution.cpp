// Merging the actions of applying constraints, and writing their solutions.
#include "cnst_internal.h"

#include "common/ddm_field.h"

#include <new>
#include <string_view>

namespace {

// When non-null, cnstUtil_ApplySolution appends every solution that really changed its setting;
// one log at a time, set through cnstSetSolvedLog.
std::vector<CnstSolved>* g_solvedLog = nullptr;

// Strength of an action; unknown actions are weaker than any.
int strength(WORD action) {
    switch (action) {
    case CNST_ACT_DIMOUT:
        return 5;
    case CNST_ACT_FORBIDDEN:
        return 4;
    case CNST_ACT_MARGIN:
        return 3;
    case CNST_ACT_WARNING:
        return 2;
    case CNST_ACT_CHANGE:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Ties keep current, so an unknown candidate never replaces anything. Example: current WARNING
// (2), candidate MARGIN (3) gives MARGIN.
WORD cnstUtil_UpdateAction(WORD current, WORD candidate) {
    return strength(candidate) > strength(current) ? candidate : current;
}

BOOL cnstUtil_SetDevmodeValue(VrmDevmode* devmode, PrinterDataBlock* printerData,
                              const DddITEM* item) {
    return item &&
           cnstStoreValue(item->ddmid, devmode, printerData, item->type, cnstUtil_ItemValue(item));
}

// Writes the solutions in order and stops at the first failure, leaving earlier writes in place;
// every written id goes into changed once.
WORD cnstUtil_ApplySolution(VrmDevmode* devmode, PrinterDataBlock* printerData,
                            const DddConstraint* constraint, CnstChangedList* changed) {
    if (!constraint || !changed) return CNST_ERROR;
    if (constraint->solutionCount == 0 || !constraint->solutions) return CNST_NOCHANGE;
    for (WORD i = 0; i < constraint->solutionCount; ++i) {
        const DddITEM& s = constraint->solutions[i];
        CnstSetting before, after;
        // Only when logging is the old value read; if it cannot be read, the value is still
        // written but not logged.
        bool told =
            g_solvedLog && cnstReadSetting(s.ddmid, devmode, printerData, &before) == DDM_OK;
        if (!cnstUtil_SetDevmodeValue(devmode, printerData, &s)) return CNST_ERROR;
        if (told && cnstReadSetting(s.ddmid, devmode, printerData, &after) == DDM_OK &&
            !cnstSameSetting(before, after)) {
            // push_back can throw; the exception becomes a status. A null message is logged as an
            // empty text.
            try {
                g_solvedLog->push_back(
                    {s.ddmid, constraint->message ? std::u16string(constraint->message) : u""});
            } catch (const std::bad_alloc&) {
                return CNST_NOMEMORY;
            }
        }
        WORD st = cnstUtil_AddWordArray(s.ddmid, changed);
        // Status 2 from the list means memory ran out; any other nonzero status is an error.
        if (st) return st == 2 ? CNST_NOMEMORY : CNST_ERROR;
    }
    return CNST_CHANGED;
}

void cnstSetSolvedLog(std::vector<CnstSolved>* log) {
    g_solvedLog = log;
}

bool cnstSameSetting(const CnstSetting& a, const CnstSetting& b) {
    // A text equals only a text with the same characters; a text and a number always differ.
    if (a.type == CDM_TYPE_STRING || b.type == CDM_TYPE_STRING)
        return a.type == b.type && std::u16string_view(a.text) == std::u16string_view(b.text);
    DWORD x = 0, y = 0;
    // Numbers are compared after conversion to DWORD; a value that cannot be converted is never
    // the same.
    return cnstNumber(a.type, a.value(), &x) && cnstNumber(b.type, b.value(), &y) && x == y;
}

BOOL cnstStoreValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type,
                    const void* value) {
    if (!value) return FALSE;
    // Short and word values are stored with size 2, long, offset and dword with size 4; a text
    // goes by pointer inside a CdmValue cell.
    switch (type) {
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        return ddm_SetValue(id, devmode, printerData, type, 2, value) == DDM_OK;
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
    case CDM_TYPE_DWORD:
        return ddm_SetValue(id, devmode, printerData, type, 4, value) == DDM_OK;
    case CDM_TYPE_STRING: {
        CdmValue cell{};
        cell.str = value;
        return ddm_SetValue(id, devmode, printerData, type, 4, &cell) == DDM_OK;
    }
    default:
        return FALSE;
    }
}

// The setting is read first to learn its stored type; text settings are refused, and the number is
// stored under that type.
BOOL cnstSetNumber(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD value) {
    CnstSetting s;
    if (cnstReadSetting(id, devmode, printerData, &s) != DDM_OK || s.type == CDM_TYPE_STRING)
        return FALSE;
    CdmValue cell{};
    cell.dw = value;
    return cnstStoreValue(id, devmode, printerData, s.type, cdmSetValueData(s.type, &cell));
}
