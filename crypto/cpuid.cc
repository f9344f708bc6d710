// The capability word from exec's processor information, and the entries
// that have nothing to report on this platform.
#include "include/internal/cpuid.h"

#include <cstring>

#include "include/internal/safe_getenv.h"
#if defined(__x86_64__)
#include "include/internal/x86_64/x86_path.h"
#endif
#include "runtime/runtime.h"

KRVN_GLOBAL(, uint32_t, KORVANE_ppccap, 0);
#if defined(__x86_64__)
KRVN_GLOBAL(, uint32_t, KORVANE_x86cap, 0);
// Null, the portable forms, until the word is set.
KRVN_GLOBAL(, const krvn_x86_path *, KORVANE_x86path, nullptr);
#endif

namespace {

#if defined(__x86_64__)
// The ladder loop's IFMA form is taken only on request, since no CI machine
// has the instructions to test it.
uint32_t host_x86_caps() {
  rt_host_cpu_info host;
  rt_host_cpu_query(&host);
  uint32_t caps = host.mulx_adx != 0 ? KRVN_X86_ADX : 0u;
  if (host.avx512_ifma != 0) caps |= KRVN_X86_IFMA;
  const char *v = krvn_safe_getenv("QUORIX_X86_IFMA");
  if (v != nullptr && std::strcmp(v, "on") == 0) caps |= KRVN_X86_IFMA_LOOP;
  return caps;
}
#endif

}  // namespace

extern "C" {

void krvn_cpuid_setup(void) {
  rt_cpu_info cpu;
  rt_cpu_query(&cpu);

  uint32_t caps = 0;
  // The 440 core has no floating-point unit; types 5 and 7 also offer
  // 64-bit floating point.
  if (cpu.model != RT_CPU_MODEL_PPC440) caps |= KRVN_PPC_FPU;
  if (cpu.model == 5 || cpu.model == RT_CPU_MODEL_MPC7450) caps |= KRVN_PPC_FPU | KRVN_PPC_FPU64;
  // The vector unit is used only where exec keeps its registers; elsewhere
  // the word leaves it out and the portable code runs.
  if (cpu.vector_unit == RT_CPU_VECTOR_ALTIVEC && cpu.vector_state_kept) caps |= KRVN_PPC_ALTIVEC;
  KRVN_G(KORVANE_ppccap) = caps;
#if defined(__x86_64__)
  krvn_cpuid_set_x86(host_x86_caps());
#endif
}

#if defined(__x86_64__)
void krvn_cpuid_set_x86(uint32_t caps) {
  KRVN_G(KORVANE_x86cap) = caps;
  KRVN_G(KORVANE_x86path) = krvn_x86_path_for(caps);
}
#endif

uint32_t KORVANE_rdtsc(void) { return 0; }

int KORVANE_issetugid(void) { return 0; }

}  // extern "C"
