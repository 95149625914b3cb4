// The graphics engine's floating-point object for kernel-mode drivers. Drivers
// never touch its inside; they go through the FLOATOBJ_ calls, which on this
// platform work on an IEEE single held in a small record so that a FLOATOBJ
// is never mixed up with a plain integer or float by accident.
#pragma once

#include "win/types.h"

struct FLOATOBJ {
    FLOAT f;
};
typedef FLOATOBJ* PFLOATOBJ;
// The engine's exchange type for single-precision values.
typedef FLOAT FLOATL;

// A value that is an IEEE single or an integer, as the record holding it says
// (line widths and styles: geometric lines use the single, cosmetic ones the
// integer).
union FLOAT_LONG {
    FLOATL e;
    LONG l;
};
typedef FLOAT_LONG* PFLOAT_LONG;
static_assert(sizeof(FLOAT_LONG) == 4, "FLOAT_LONG layout");

// A transform in the engine's floating-point form, laid out as XFORML.
struct FLOATOBJ_XFORM {
    FLOATOBJ eM11;
    FLOATOBJ eM12;
    FLOATOBJ eM21;
    FLOATOBJ eM22;
    FLOATOBJ eDx;
    FLOATOBJ eDy;
};
typedef FLOATOBJ_XFORM* PFLOATOBJ_XFORM;

inline void FLOATOBJ_SetFloat(PFLOATOBJ p, FLOATL f) {
    p->f = f;
}
inline void FLOATOBJ_SetLong(PFLOATOBJ p, LONG l) {
    p->f = (FLOAT)l;
}
inline FLOATL FLOATOBJ_GetFloat(const FLOATOBJ* p) {
    return p->f;
}
// Truncates toward zero, as the engine does.
inline LONG FLOATOBJ_GetLong(const FLOATOBJ* p) {
    return (LONG)p->f;
}

inline void FLOATOBJ_Add(PFLOATOBJ a, const FLOATOBJ* b) {
    a->f += b->f;
}
inline void FLOATOBJ_AddFloat(PFLOATOBJ a, FLOATL f) {
    a->f += f;
}
inline void FLOATOBJ_AddLong(PFLOATOBJ a, LONG l) {
    a->f += (FLOAT)l;
}
inline void FLOATOBJ_Sub(PFLOATOBJ a, const FLOATOBJ* b) {
    a->f -= b->f;
}
inline void FLOATOBJ_SubFloat(PFLOATOBJ a, FLOATL f) {
    a->f -= f;
}
inline void FLOATOBJ_SubLong(PFLOATOBJ a, LONG l) {
    a->f -= (FLOAT)l;
}
inline void FLOATOBJ_Mul(PFLOATOBJ a, const FLOATOBJ* b) {
    a->f *= b->f;
}
inline void FLOATOBJ_MulFloat(PFLOATOBJ a, FLOATL f) {
    a->f *= f;
}
inline void FLOATOBJ_MulLong(PFLOATOBJ a, LONG l) {
    a->f *= (FLOAT)l;
}
inline void FLOATOBJ_Div(PFLOATOBJ a, const FLOATOBJ* b) {
    a->f /= b->f;
}
inline void FLOATOBJ_DivFloat(PFLOATOBJ a, FLOATL f) {
    a->f /= f;
}
inline void FLOATOBJ_DivLong(PFLOATOBJ a, LONG l) {
    a->f /= (FLOAT)l;
}
inline void FLOATOBJ_Neg(PFLOATOBJ a) {
    a->f = -a->f;
}

inline BOOL FLOATOBJ_Equal(const FLOATOBJ* a, const FLOATOBJ* b) {
    return a->f == b->f;
}
inline BOOL FLOATOBJ_EqualLong(const FLOATOBJ* a, LONG l) {
    return a->f == (FLOAT)l;
}
inline BOOL FLOATOBJ_GreaterThan(const FLOATOBJ* a, const FLOATOBJ* b) {
    return a->f > b->f;
}
inline BOOL FLOATOBJ_GreaterThanLong(const FLOATOBJ* a, LONG l) {
    return a->f > (FLOAT)l;
}
inline BOOL FLOATOBJ_LessThan(const FLOATOBJ* a, const FLOATOBJ* b) {
    return a->f < b->f;
}
inline BOOL FLOATOBJ_LessThanLong(const FLOATOBJ* a, LONG l) {
    return a->f < (FLOAT)l;
}
