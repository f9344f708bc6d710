// The capability word from exec's processor information, and the entries
// that have nothing to report on this platform.
#include "include/internal/cpuid.h"

#include "runtime/runtime.h"

KRVN_GLOBAL(, uint32_t, KORVANE_ppccap, 0);
#if defined(__x86_64__)
KRVN_GLOBAL(, uint32_t, KORVANE_x86cap, 0);
#endif

namespace {

#if defined(__x86_64__)
uint32_t host_x86_caps() {
  unsigned int a = 0, b, c = 0, d;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
  if (a < 7) return 0;
  a = 7;
  c = 0;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
  // Leaf 7: EBX bit 8 is BMI2, bit 19 ADX.
  return (b & (1u << 8)) != 0 && (b & (1u << 19)) != 0 ? KRVN_X86_ADX : 0u;
}
#endif

}  // namespace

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
#if defined(__x86_64__)
  KRVN_G(KORVANE_x86cap) = host_x86_caps();
#endif
}

uint32_t KORVANE_rdtsc(void) { return 0; }

int KORVANE_issetugid(void) { return 0; }

}  // extern "C"
