// Direct callers of the static archive (tests, benchmarks) have no Open:
// their implicit opener takes the system libraries straight from the
// platform and starts its C-runtime layer on first use.
#include "frame/frame_base.h"
#include "frame/shared_state.h"
#include "frame/toolkit_hooks.h"
#include "platform/exec/exec.h"

extern "C" void frame_implicit_setup(void) {
  if (IExec == nullptr) {
    IExec = qx_exec_iface();
    SysBase = qx_exec_base();
  }
  if (IDOS == nullptr) {
    DOSBase = IExec->OpenLibrary(IExec, "dos.library", 52);
    if (DOSBase != nullptr)
      IDOS = reinterpret_cast<DOSIFace *>(IExec->GetInterface(IExec, DOSBase, "main", 1, nullptr));
  }
  frame_runtime_init();
  krvn_threads_init();
}
