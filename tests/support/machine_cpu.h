// What the processor the tests run on really has, found without asking the
// exec stand-in: whether a vector instruction executes or traps.
#ifndef QUORIX_TESTS_SUPPORT_MACHINE_CPU_H
#define QUORIX_TESTS_SUPPORT_MACHINE_CPU_H

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace qtest {

#if defined(__powerpc__)
inline sigjmp_buf g_vector_probe;

inline void vector_probe_trap(int) { siglongjmp(g_vector_probe, 1); }
#endif

// True when one AltiVec instruction runs here, as on a 7450 and not on a
// G3 or the host; QUORIX_VECTOR_UNIT=none, which hides the unit from the
// toolkit, makes it false too.
inline bool machine_has_altivec() {
  const char *v = std::getenv("QUORIX_VECTOR_UNIT");
  if (v != nullptr && std::strcmp(v, "none") == 0) return false;
#if defined(__powerpc__)
  struct sigaction trap {}, old {};
  trap.sa_handler = vector_probe_trap;
  sigemptyset(&trap.sa_mask);
  sigaction(SIGILL, &trap, &old);
  volatile bool ran = false;
  if (sigsetjmp(g_vector_probe, 1) == 0) {
    asm volatile(".long 0x10000484" ::: "memory");  // vor v0,v0,v0
    ran = true;
  }
  sigaction(SIGILL, &old, nullptr);
  return ran;
#else
  return false;
#endif
}

}  // namespace qtest

#endif
