// What the toolkit has of the system: the one header through which it
// reaches the runtime layer. The per-opener globals, memory from the
// opener's pool, the task's error number, files, the environment, clocks and
// pauses, seed material, locks, the processor's description, the message
// requesters, the task's socket library in its BSD form, and calls through
// foreign function pointers. The toolkit calls no system interface directly.
#ifndef QUORIX_RUNTIME_RUNTIME_H
#define QUORIX_RUNTIME_RUNTIME_H

#include "runtime/bridge.h"
#include "runtime/cpu.h"
#include "runtime/dos_files.h"
#include "runtime/entropy.h"
#include "runtime/environment.h"
#include "runtime/files.h"
#include "runtime/locks.h"
#include "runtime/memory.h"
#include "runtime/per_opener.h"
#include "runtime/requester.h"
#include "runtime/sockets.h"
#include "runtime/task_errno.h"
#include "runtime/time.h"
// The x86-64 test host's own processor query, for its host-only forms.
#if defined(__x86_64__)
#include "runtime/x86_64/host_cpu.h"
#endif

#endif
