// User mode: the model's document-type presets in the driver directory, named
// after the display name of the document-type option.
#include "../cdm_preset_platform.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/dtf_presets.h"

namespace {
constexpr UINT kDirChars = 520;
} // namespace

// Makes the first preset found the devmode's default. failed is set only when the record array
// cannot be allocated; a missing or empty option name, no driver directory or no presets just give
// FALSE.
BOOL cmn_LoadDefaultPreset(DddHandle* ddd, VrmDevmode* devmode, bool* failed) {
    *failed = false;
    if (!ddd || !devmode) return FALSE;
    WCHAR* prefix = nullptr;
    if (ddma_GetNameFromDDD(ddd->main, ddd->linked, DDMID_DOC_TYPE, nullptr, &prefix) != DDD_OK ||
        !prefix)
        return FALSE;
    WCHAR dir[kDirChars];
    BOOL filled = FALSE;
    // The first call, with no array, counts the presets; the second fills them.
    int slots = prefix[0] && cmn_GetDriverDirectory(dir, kDirChars)
                    ? LoadDocTypeListV3(dir, prefix, nullptr, 0)
                    : 0;
    if (slots > 0) {
        auto* records =
            static_cast<DocTypeFileW*>(cmn_AllocZero(size_t(slots) * sizeof(DocTypeFileW)));
        if (!records) {
            *failed = true;
        } else {
            if (LoadDocTypeListV3(dir, prefix, records, slots) > 0) {
                SetDefaultDTF(devmode, &records[0]);
                filled = TRUE;
            }
            cmn_Free(records);
        }
    }
    // The option name is freed on every path once fetched.
    cmn_Free(prefix);
    return filled;
}
