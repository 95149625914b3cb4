// Integer scaling with a 64-bit product, the same rule as the engine's.
#include "standin_muldiv.h"

#include "win/kernel32.h"

QOVA_API int MulDiv(int a, int b, int c) {
    return standin::mulDiv(a, b, c);
}
