// Direct callers of the static archive (tests, benchmarks) have no Open:
// their implicit opener takes the system libraries straight from the
// platform and starts its C-runtime layer on first use.
#include <atomic>
#include <cstdlib>

#include "runtime/library_base.h"
#include "runtime/shared_state.h"
#include "include/internal/toolkit_hooks.h"
#include "runtime/per_opener.h"
#include "platform/exec/exec.h"

extern "C" {
extern char __start_krvn_data[] __attribute__((visibility("hidden")));
}

namespace frame {
// The implicit opener's data copy (its base is krvn::data::g_implicit_base),
// kept as a pointer: it lives as long as the process.
void *g_implicit_copy = nullptr;
}  // namespace frame

namespace {

void implicit_setup() {
  if (IExec == nullptr) {
    IExec = qx_exec_iface();
    SysBase = qx_exec_base();
  }
  if (IDOS == nullptr) {
    DOSBase = IExec->OpenLibrary(IExec, "dos.library", 52);
    if (DOSBase != nullptr)
      IDOS = reinterpret_cast<DOSIFace *>(IExec->GetInterface(IExec, DOSBase, "main", 1, nullptr));
  }
  rt_runtime_init();
  krvn_threads_init();
}

}  // namespace

namespace krvn::data {

namespace {

// The first call of the process makes the implicit opener; kept apart so
// that every later call, one per global reached, is a load and a return.
[[gnu::noinline, gnu::cold]] uintptr_t make_implicit_base() {
  uintptr_t mine = new_copy();
  if (mine == 0) std::abort();  // nothing can run without its globals
  uintptr_t expected = 0;
  if (!g_implicit_base.compare_exchange_strong(expected, mine, std::memory_order_acq_rel)) {
    free_copy(mine);
    return expected;
  }
  frame::g_implicit_copy = reinterpret_cast<void *>(mine + reinterpret_cast<uintptr_t>(__start_krvn_data));
  Scope scope(mine);
  implicit_setup();
  return mine;
}

}  // namespace

uintptr_t implicit_base() {
  const uintptr_t b = g_implicit_base.load(std::memory_order_acquire);
  return b != 0 ? b : make_implicit_base();
}

}  // namespace krvn::data
