// The calling task's error number, as the C runtime keeps it per task.
#ifndef QUORIX_RUNTIME_TASK_ERRNO_H
#define QUORIX_RUNTIME_TASK_ERRNO_H

#include <cstdint>

extern "C" {
// An unregistered task has none: setting does nothing and reading gives -1.
void rt_set_errno(int32_t value);
int32_t rt_get_errno(void);
// The toolkit's own error number, beside the task's in the same record: what
// the toolkit's C-runtime style helpers last reported to this task, and the
// task's number as the error queue last saw it. Per task, because a caller
// reads it after a failing call of its own; no other task may change it in
// between. An unregistered task has none here either.
void rt_set_toolkit_errno(int32_t value);
int32_t rt_get_toolkit_errno(void);
// rt_set_toolkit_errno(rt_get_errno()) in one look-up of the task's record,
// for the error queue, which does it on every operation.
void rt_keep_task_errno(void);
}

#endif
