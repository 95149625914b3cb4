// A resource library whose error text for a constrained default is not the
// one ours ships: SELRES_TEXT gives it, so that the suites see how such a
// text is shown.
#include "win/resources.h"

namespace {

constexpr QOVA_STRING_RES kStrings[] = {
    {5505, SELRES_TEXT},
};

} // namespace

QOVA_DEFINE_STRINGS(kStrings);
