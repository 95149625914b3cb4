// Counters of moveable memory; the blocks themselves are in um/ and km/.
#include "common/movemem.h"

#include "movemem_counters.h"

namespace cmn_movemem {
std::atomic<long> allocated{0};
std::atomic<long> locked{0};
} // namespace cmn_movemem

void cMoveMemGetCounters(long* allocated, long* locked) {
    if (allocated) *allocated = cmn_movemem::allocated.load();
    if (locked) *locked = cmn_movemem::locked.load();
}
