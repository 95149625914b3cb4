// Whole-record helpers of the driver DEVMODE.
#include "common/devmode.h"

// The private part begins VRM_PUBLIC_SIZE bytes past the record's first byte; a null record gives
// null, not a bare offset.
BYTE* cdm_GetPrivateDataAddr(VrmDevmode* devmode) {
    return devmode ? reinterpret_cast<BYTE*>(devmode) + VRM_PUBLIC_SIZE : nullptr;
}

const BYTE* cdm_GetPrivateDataAddr(const VrmDevmode* devmode) {
    return devmode ? reinterpret_cast<const BYTE*>(devmode) + VRM_PUBLIC_SIZE : nullptr;
}

DWORD cdm_GetExtraSize() {
    return VRM_EXTRA_SIZE;
}

// A null record is ignored.
void SetDefaultDebugExtra(VrmDevmode* devmode) {
    if (!devmode) return;
    devmode->ExtraField = EXTRA_FIELD_DEFAULT;
    devmode->DebugField = DEBUG_FIELD_DEFAULT;
}
