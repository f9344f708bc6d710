// The capability word from exec's processor information, and the entries
// that have nothing to report on this platform.
#include "include/internal/cpuid.h"

#include "runtime/runtime.h"

KRVN_GLOBAL(, uint32_t, KORVANE_ppccap, 0);

extern "C" {

void krvn_cpuid_setup(void) {
  frame_rt_cpu_info cpu;
  frame_rt_cpu_query(&cpu);

  uint32_t caps = 0;
  // The 440 core has no floating-point unit; types 5 and 7 also offer
  // 64-bit floating point.
  if (cpu.model != FRAME_CPU_MODEL_PPC440) caps |= KRVN_PPC_FPU;
  if (cpu.model == 5 || cpu.model == FRAME_CPU_MODEL_MPC7450) caps |= KRVN_PPC_FPU | KRVN_PPC_FPU64;
  // The vector unit is used only where exec keeps its registers; elsewhere
  // the word leaves it out and the portable code runs.
  if (cpu.vector_unit == FRAME_CPU_VECTOR_ALTIVEC && cpu.vector_state_kept) caps |= KRVN_PPC_ALTIVEC;
  KRVN_G(KORVANE_ppccap) = caps;
}

uint32_t KORVANE_rdtsc(void) { return 0; }

int KORVANE_issetugid(void) { return 0; }

}  // extern "C"
