// The capability word from exec's processor information, and the entries
// that have nothing to report on this platform.
#include "include/internal/cpuid.h"

#include "runtime/shared_state.h"
#include "platform/exec/exec.h"

KRVN_GLOBAL(, uint32_t, KORVANE_ppccap, 0);

namespace {

// The vector unit is used only under exec 51.12 or later; before that the
// word leaves it out and the portable code runs.
bool exec_keeps_vector_state() {
  if (SysBase == nullptr) return false;
  return SysBase->lib_Version > 51 || (SysBase->lib_Version == 51 && SysBase->lib_Revision > 11);
}

}  // namespace

extern "C" {

void krvn_cpuid_setup(void) {
  ULONG model = 0;
  ULONG vector_unit = VECTORTYPE_NONE;
  TagItem query[] = {{GCIT_Model, reinterpret_cast<QX_WORD>(&model)},
                     {GCIT_VectorUnit, reinterpret_cast<QX_WORD>(&vector_unit)},
                     {TAG_END, 0}};
  if (IExec != nullptr) IExec->GetCPUInfo(IExec, query);

  uint32_t caps = 0;
  // The 440 core has no floating-point unit; types 5 and 7 also offer
  // 64-bit floating point.
  if (model != CPUTYPE_PPC440) caps |= KRVN_PPC_FPU;
  if (model == 5 || model == CPUTYPE_MPC7450) caps |= KRVN_PPC_FPU | KRVN_PPC_FPU64;
  if (vector_unit == VECTORTYPE_ALTIVEC && exec_keeps_vector_state()) caps |= KRVN_PPC_ALTIVEC;
  KRVN_G(KORVANE_ppccap) = caps;
}

uint32_t KORVANE_rdtsc(void) { return 0; }

int KORVANE_issetugid(void) { return 0; }

}  // extern "C"
