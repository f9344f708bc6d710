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
// The ladder loop's IFMA form is asked for: set at capability set-up when
// the environment has QUORIX_X86_IFMA=on, and taken only together with
// KRVN_X86_IFMA (and KRVN_X86_ADX). No CI machine runs that form, so it is
// never chosen by default.
#define KRVN_X86_IFMA_LOOP 0x4u
KRVN_GLOBAL_EXTERN(uint32_t, KORVANE_x86cap);
#endif

extern "C" {
// Sets this opener's capability words from the processor, and with them the
// host's path record (include/internal/x86_64/x86_path.h).
void krvn_cpuid_setup(void);
#if defined(__x86_64__)
// The x86-64 word as given, and the path record it chooses: for tests and
// benchmarks that run the forms of a processor with fewer instructions.
void krvn_cpuid_set_x86(uint32_t caps);
#endif
uint32_t KORVANE_rdtsc(void);
int KORVANE_issetugid(void);
}

#endif
