// Processor tests that let the spool side choose the MMX conversion.
#include "qovadlut.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

QOVA_API BOOL IsSupportCPUID(void) {
#if defined(__x86_64__) || defined(__i386__)
    // The processor has CPUID when software can toggle the ID flag (bit 21).
    // The stack pushes stay clear of the red zone the compiler may be using.
    unsigned long before, after;
    __asm__ volatile(
#if defined(__x86_64__)
        "sub $128, %%rsp\n\t"
#endif
        "pushf\n\t"
        "pop %0\n\t"
        "mov %0, %1\n\t"
        "xor %2, %1\n\t"
        "push %1\n\t"
        "popf\n\t"
        "pushf\n\t"
        "pop %1\n\t"
        "push %0\n\t"
        "popf\n\t"
#if defined(__x86_64__)
        "add $128, %%rsp\n\t"
#endif
        : "=&r"(before), "=&r"(after)
        : "ri"(1ul << 21)
        : "cc", "memory");
    return ((before ^ after) & (1ul << 21)) ? TRUE : FALSE;
#else
    return FALSE;
#endif
}

QOVA_API BOOL IsSupportMMX(void) {
#if defined(__x86_64__) || defined(__i386__)
    if (!IsSupportCPUID()) return FALSE;
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return FALSE;
    return (edx & (1u << 23)) ? TRUE : FALSE;
#else
    return FALSE;
#endif
}
