// Derived fields. The document-type block has no DDMIDs, so its words are read
// at their fixed offsets, by copy: the block lies on a 2-byte boundary only.
#include "common/cdm_apply.h"

#include "common/ddm_field.h"

#include <cstring>

namespace {
WORD blockWord(const VrmDevmode* devmode, WORD at) {
    WORD v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(devmode) + at, sizeof v);
    return v;
}
} // namespace

BOOL cdmDtResotoPQReso(VrmDevmode* devmode, PrinterDataBlock* printerData) {
    if (!devmode) return FALSE;
    DWORD both = DWORD(blockWord(devmode, CDM_DT_RESOLUTION_AT)) * 65537u;
    return cdm_SetValue(14, devmode, printerData, 4, CDM_TYPE_DWORD, &both);
}

BOOL cdmIcmModeToIcmMethod(VrmDevmode* devmode, PrinterDataBlock* printerData) {
    if (!devmode) return FALSE;
    DWORD method =
        blockWord(devmode, CDM_DT_ICMMODE_AT) == 1 ? CDM_ICMMETHOD_SYSTEM : CDM_ICMMETHOD_NONE;
    return cdm_SetValue(22, devmode, printerData, 4, CDM_TYPE_DWORD, &method);
}
