/*
 * Holds the shared system pointers, null at start so rt_system_ready can test IDOS.
 */
#include "runtime/shared_state.h"

extern "C" {
struct ExecIFace *IExec = nullptr;
struct Library *SysBase = nullptr;
struct Library *DOSBase = nullptr;
struct DOSIFace *IDOS = nullptr;
}
