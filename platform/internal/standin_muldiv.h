// Integer scaling with a 64-bit product, the one rule behind both the
// engine's EngMulDiv and the base services' MulDiv: halves round away from
// zero; a zero divisor or a result that does not fit answers -1.
#pragma once

#include <climits>

namespace standin {

inline int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long p = (long long)a * b;
    long long d = c;
    long long q = p / d, r = p % d;
    // |2r| compared against |d| without overflow.
    long long ar = r < 0 ? -r : r, ad = d < 0 ? -d : d;
    if (ar >= ad - ar) q += ((p < 0) != (d < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return (int)q;
}

} // namespace standin
