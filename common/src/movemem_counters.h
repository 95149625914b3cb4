// The two process-wide counters of moveable memory, shared by the user-mode
// and kernel-mode builds of the block functions.
#pragma once

#include <atomic>

namespace cmn_movemem {
extern std::atomic<long> allocated;
extern std::atomic<long> locked;
} // namespace cmn_movemem
