// Integer scaling with a 64-bit product, as drivers use it for unit changes.
#include "standin_muldiv.h"

#include "win/winddi.h"

QOVA_API INT EngMulDiv(INT a, INT b, INT c) {
    return standin::mulDiv(a, b, c);
}
