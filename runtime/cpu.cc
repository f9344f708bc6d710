/*
 * Asks exec for the processor model and vector unit in one tagged query, and works out from exec's
 * version whether vector registers survive task switches.
 */
#include "runtime/cpu.h"

#include "runtime/shared_state.h"

static_assert(RT_CPU_MODEL_MPC7450 == CPUTYPE_MPC7450 && RT_CPU_MODEL_PPC440 == CPUTYPE_PPC440);
static_assert(RT_CPU_VECTOR_NONE == VECTORTYPE_NONE && RT_CPU_VECTOR_ALTIVEC == VECTORTYPE_ALTIVEC);

extern "C" void rt_cpu_query(struct rt_cpu_info *info) {
  ULONG model = 0;
  ULONG vector_unit = VECTORTYPE_NONE;
  TagItem query[] = {{GCIT_Model, reinterpret_cast<QX_WORD>(&model)},
                     {GCIT_VectorUnit, reinterpret_cast<QX_WORD>(&vector_unit)},
                     {TAG_END, 0}};
  if (IExec != nullptr) IExec->GetCPUInfo(IExec, query);
  info->model = model;
  info->vector_unit = vector_unit;
  // The revision counts only within version 51: 51.11 gives 0, while 51.12 and 52.1 give 1.
  info->vector_state_kept =
      SysBase != nullptr &&
      (SysBase->lib_Version > 51 || (SysBase->lib_Version == 51 && SysBase->lib_Revision > 11));
}
