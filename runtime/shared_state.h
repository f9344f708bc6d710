// The few globals that all openers share: the system libraries the master's
// init routine opened. Everything else is per opener (per_opener.h).
#ifndef QUORIX_RUNTIME_SHARED_STATE_H
#define QUORIX_RUNTIME_SHARED_STATE_H

#include "platform/dos/dos.h"
#include "platform/exec/exec.h"
#include "runtime/per_opener.h"

extern "C" {
extern struct ExecIFace *IExec;
extern struct Library *SysBase;
extern struct Library *DOSBase;
extern struct DOSIFace *IDOS;
}

// A direct caller of the static archive gets its system libraries from the
// implicit opener, which is made when per-opener data is first reached; a
// call that goes to the system before any such data (opening a file, reading
// a variable) makes it here. Inside the library file Open has set them.
inline void rt_system_ready() {
  if (IDOS == nullptr) (void)krvn::data::current_base();
}

#endif
