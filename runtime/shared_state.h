// The few globals that all openers share: the system libraries the master's
// init routine opened. Everything else is per opener (per_opener.h).
#ifndef QUORIX_RUNTIME_SHARED_STATE_H
#define QUORIX_RUNTIME_SHARED_STATE_H

#include "platform/dos/dos.h"
#include "platform/exec/exec.h"

extern "C" {
extern struct ExecIFace *IExec;
extern struct Library *SysBase;
extern struct Library *DOSBase;
extern struct DOSIFace *IDOS;
}

#endif
