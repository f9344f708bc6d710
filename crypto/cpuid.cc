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
// The instructions alone are not enough: unless the system saves the SSE,
// AVX and the three AVX-512 state components (XCR0 bits 1, 2, 5, 6, 7) on a
// switch, the registers would be lost between tasks.
bool os_saves_avx512() {
  unsigned int a = 1, b, c = 0, d;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
  if ((c & (1u << 27)) == 0) return false;  // OSXSAVE: xgetbv is usable
  unsigned int lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  const unsigned int state = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
  return (lo & state) == state;
}

uint32_t host_x86_caps() {
  unsigned int a = 0, b, c = 0, d;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
  if (a < 7) return 0;
  a = 7;
  c = 0;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
  // Leaf 7: EBX bit 8 is BMI2, bit 19 ADX.
  uint32_t caps = (b & (1u << 8)) != 0 && (b & (1u << 19)) != 0 ? KRVN_X86_ADX : 0u;
  // Bit 16 AVX512F, bit 21 AVX512IFMA, bit 31 AVX512VL.
  const unsigned int avx512 = (1u << 16) | (1u << 21) | (1u << 31);
  if ((b & avx512) == avx512 && os_saves_avx512()) caps |= KRVN_X86_IFMA;
  return caps;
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
