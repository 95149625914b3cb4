// Merging the actions of applying constraints, and writing their solutions.
#include "cnst_internal.h"

#include "common/ddm_field.h"

namespace {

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

WORD cnstUtil_UpdateAction(WORD current, WORD candidate) {
    return strength(candidate) > strength(current) ? candidate : current;
}

BOOL cnstUtil_SetDevmodeValue(VrmDevmode* devmode, PrinterDataBlock* printerData,
                              const DddITEM* item) {
    const void* value = cnstUtil_ItemValue(item);
    if (!value) return FALSE;
    DWORD size;
    switch (item->type) {
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
    case CDM_TYPE_DWORD:
        size = 4;
        break;
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        size = 2;
        break;
    case CDM_TYPE_STRING: {
        // The field model takes a text through a cell that points to it.
        CdmValue cell{};
        cell.str = value;
        return ddm_SetValue(item->ddmid, devmode, printerData, item->type, 4, &cell) == DDM_OK;
    }
    default:
        return FALSE;
    }
    return ddm_SetValue(item->ddmid, devmode, printerData, item->type, size, value) == DDM_OK;
}

WORD cnstUtil_ApplySolution(VrmDevmode* devmode, PrinterDataBlock* printerData,
                            const DddConstraint* constraint, CnstChangedList* changed) {
    if (!constraint || !changed) return CNST_ERROR;
    if (constraint->solutionCount == 0 || !constraint->solutions) return CNST_NOCHANGE;
    for (WORD i = 0; i < constraint->solutionCount; ++i) {
        const DddITEM& s = constraint->solutions[i];
        if (!cnstUtil_SetDevmodeValue(devmode, printerData, &s)) return CNST_ERROR;
        WORD st = cnstUtil_AddWordArray(s.ddmid, changed);
        if (st) return st == 2 ? CNST_NOMEMORY : CNST_ERROR;
    }
    return CNST_CHANGED;
}
