// The interface "main" through which the calling task reached this opener.
#ifndef QUORIX_RUNTIME_TASK_IFACE_H
#define QUORIX_RUNTIME_TASK_IFACE_H

#include "platform/exec/exec.h"

extern "C" {
// Null when the task has no per-task record with the current opener.
struct Interface *rt_task_main_iface(void);
}

#endif
