// The processor capability word of one opener and the small entries whose
// answers depend on the platform.
#ifndef QUORIX_INTERNAL_CPUID_H
#define QUORIX_INTERNAL_CPUID_H

#include <cstdint>

#include "runtime/runtime.h"

// Bits of KORVANE_ppccap.
#define KRVN_PPC_FPU64 0x1u    // 64-bit floating point
#define KRVN_PPC_ALTIVEC 0x2u  // AltiVec vector unit usable
#define KRVN_PPC_FPU 0x8u      // floating-point unit

// 0 until krvn_cpuid_setup has run for this opener (plain code paths).
KRVN_GLOBAL_EXTERN(uint32_t, KORVANE_ppccap);

#if defined(__x86_64__)
// The x86-64 build host's own instructions that the big-number limb loops
// use there: mulx (BMI2) with adcx and adox (ADX). Not part of the target's
// capability word, which describes the machine the library stands in for.
#define KRVN_X86_ADX 0x1u
// AVX-512 F, VL and IFMA (52-bit multiply-add), with the operating system
// saving the vector state they need.
#define KRVN_X86_IFMA 0x2u
KRVN_GLOBAL_EXTERN(uint32_t, KORVANE_x86cap);
#endif

extern "C" {
void krvn_cpuid_setup(void);
uint32_t KORVANE_rdtsc(void);
int KORVANE_issetugid(void);
}

#endif
