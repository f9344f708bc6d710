#include "include/internal/safe_getenv.h"

#include "runtime/runtime.h"
#include "include/internal/cpuid.h"

extern "C" char *krvn_safe_getenv(const char *name) {
  // A program running with another user's rights must not be steered
  // through its environment; this platform has no such programs.
  if (KORVANE_issetugid() != 0) return nullptr;
  return rt_getenv(name);
}
