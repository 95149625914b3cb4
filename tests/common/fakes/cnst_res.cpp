// A resource library for the constraint messages whose texts show where each
// argument went: every format brackets its placeholders, the poster heading
// takes its arguments reordered. With CNSTRES_SPARSE the formats are left
// out or do not fit their arguments (the range format wants a number first),
// and the conflict dialog is missing, so the callers fall back to their
// fixed texts. The poster body is missing there too.
#include "win/resources.h"

#include "dialogs_full.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {264, u"[range fallback]"},
    {265, u"[caption]"},
    {270, u"[conflict fallback with solutions]"},
    {271, u"[solutions]"},
    {272, u"[no solution]"},
    {276, u"[margin fallback]"},
    {277, u"[dimout fallback]"},
    {278, u"[conflict fallback]"},
    {279, u"[conflicts]"},
#ifndef CNSTRES_SPARSE
    {280, u"[updated]"},
#endif
    {282, u"("},
    {283, u")"},
    {284, u"-"},
#ifndef CNSTRES_SPARSE
    {285, u"[default]"},
#endif
    {286, u"[default fallback]"},
    {287, u"[?setting]"},
    {288, u"[?value]"},
    {1819, u"Setting"},
    {1820, u"Value"},
    {1821, u"Setting"},
    {1822, u"Now"},
    {1823, u"New"},
    {5010, u"x"},
#ifndef CNSTRES_SPARSE
    {5042, u"[poster body]"},
#endif
    {5043, u"[too big]"},
    {5044, u"[too small]"},
    {5045, u"[poster 0]"},
    {5046, u"[poster 6]"},
    {5047, u"[poster 1]"},
    {5048, u"[poster 7]"},
#ifndef CNSTRES_SPARSE
    {5055, u"%21@[poster %s of %s]"},
    {5500, u"[range %s: %s..%s]"},
    {5501, u"[margin %s: %s needs %s;%s]"},
    {5502, u"[dimout %s;%s]"},
    {5503, u"[conflict %s: %s]"},
    {5504, u"[unlisted %s: %s]"},
#else
    {5500, u"[range %d: %s..%s]"},
#endif
};

#ifndef CNSTRES_SPARSE
constexpr QOVA_DATA_RES kData[] = {
    {QOVA_RES_ID(5), QOVA_RES_ID(532), kDialog532, sizeof kDialog532},
};
#else
constexpr QOVA_DATA_RES kData[] = {
    {QOVA_RES_ID(5), QOVA_RES_ID(531), kDialog531, sizeof kDialog531},
};
#endif

} // namespace

QOVA_DEFINE_RESOURCES(kStrings, kData);
