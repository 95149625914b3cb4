// Kernel mode: no preset files; the built-in document-type block applies.
#include "../cdm_preset_platform.h"

BOOL cmn_LoadDefaultPreset(DddHandle*, VrmDevmode*, bool* failed) {
    if (failed) *failed = false;
    return FALSE;
}
