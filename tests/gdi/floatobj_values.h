// Engine floating-point values written and read as doubles in the suites.
#pragma once

#include "win/floatobj.h"

namespace xlt {

inline FLOATOBJ F(double v) {
    FLOATOBJ f;
    FLOATOBJ_SetFloat(&f, (FLOATL)v);
    return f;
}

inline double D(const FLOATOBJ& f) {
    return FLOATOBJ_GetFloat(&f);
}

} // namespace xlt
