/*
 * Gives the globals shared by all openers their storage; each starts null or zero.
 */
#include "frame/shared_state.h"

extern "C" {
struct ExecIFace *IExec = nullptr;
struct Library *SysBase = nullptr;
struct Library *DOSBase = nullptr;
struct DOSIFace *IDOS = nullptr;
}

namespace frame {
std::atomic<uintptr_t> g_implicit_base{0};
void *g_implicit_copy = nullptr;
}
