// Whether a saved setting holds the settings in force: the fields a user
// sets through the pages, each compared at its own width. The DEVMODE's own
// field mask, the watermark's transparency, corner, frame, custom colour
// and list selection and the user's copy of the watermark do not count.
#include "usersettings/ui_usersetting.h"

#include "common/ddm_field.h"

#include <cstddef>
#include <cstring>

namespace {

struct IdRange {
    DDMID first, last;
};

constexpr IdRange kCompared[] = {
    {7, 10},    {12, 13},   {15, 17},   {259, 261}, {263, 274}, {276, 277}, {281, 292}, {294, 295},
    {308, 315}, {322, 322}, {324, 324}, {329, 329}, {332, 335}, {337, 337}, {341, 345}, {352, 354},
    {358, 365}, {369, 369}, {371, 371}, {384, 396}, {400, 400}, {416, 423}, {544, 544},
};

// The byte-mask words of dm 296..307 and the detail word of dm 512..543,
// each compared whole.
static_assert(offsetof(VrmDevmode, packedOptions) == 444);
static_assert(offsetof(VrmDevmode, optionFlags) == 1996);

} // namespace

BOOL UsSameField(DDMID id, const VrmDevmode* a, const VrmDevmode* b) {
    WORD typeA = 0, typeB = 0;
    DWORD sizeA = 0, sizeB = 0;
    CdmValue va{}, vb{};
    WORD ra = ddm_GetValue(id, a, nullptr, &typeA, &sizeA, &va);
    WORD rb = ddm_GetValue(id, b, nullptr, &typeB, &sizeB, &vb);
    if (ra != DDM_OK || rb != DDM_OK) return ra == rb;
    if (typeA != typeB || sizeA != sizeB) return false;
    if (typeA == CDM_TYPE_STRING) return std::memcmp(va.str, vb.str, sizeA) == 0;
    return sizeA == 2 ? va.w == vb.w : va.dw == vb.dw;
}

int UsComparePlwDevmode(const VrmDevmode* saved, const VrmDevmode* current, BOOL monitorPage) {
    if (!saved || !current) return 0;
    for (const IdRange& r : kCompared)
        for (DDMID id = r.first; id <= r.last; ++id)
            if (!UsSameField(id, saved, current)) return 0;
    if (std::memcmp(saved->packedOptions, current->packedOptions, sizeof saved->packedOptions) != 0)
        return 0;
    if (std::memcmp(&saved->optionFlags, &current->optionFlags, sizeof saved->optionFlags) != 0)
        return 0;
    if (monitorPage && !UsSameField(DDMID_JOB_DOC_MONITOR, saved, current)) return 0;
    return 1;
}
