// The few globals that all openers share: the system libraries the master's
// init routine opened. Everything else is per opener (per_opener.h).
#ifndef QUORIX_FRAME_SHARED_STATE_H
#define QUORIX_FRAME_SHARED_STATE_H

#include <atomic>
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/exec/exec.h"

extern "C" {
extern struct ExecIFace *IExec;
extern struct Library *SysBase;
extern struct Library *DOSBase;
extern struct DOSIFace *IDOS;
}

namespace frame {
// Data base of the implicit opener (direct callers of the static archive).
extern std::atomic<uintptr_t> g_implicit_base;
// Its data copy, kept as a pointer: it lives as long as the process.
extern void *g_implicit_copy;
}  // namespace frame

#endif
