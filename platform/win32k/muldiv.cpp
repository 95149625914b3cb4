// Integer scaling with a 64-bit product, as drivers use it for unit changes.
#include "win/winddi.h"

#include <climits>

QOVA_API INT EngMulDiv(INT a, INT b, INT c) {
    if (c == 0) return -1;
    long long p = (long long)a * b;
    long long d = c;
    long long q = p / d, r = p % d;
    // Halves round away from zero; |2r| compared against |d| without overflow.
    long long ar = r < 0 ? -r : r, ad = d < 0 ? -d : d;
    if (ar >= ad - ar) q += ((p < 0) != (d < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return (INT)q;
}
