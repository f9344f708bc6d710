// The calling task's error number, as the C runtime keeps it per task.
#ifndef QUORIX_RUNTIME_TASK_ERRNO_H
#define QUORIX_RUNTIME_TASK_ERRNO_H

#include <cstdint>

extern "C" {
// An unregistered task has none: setting does nothing and reading gives -1.
void frame_set_errno(int32_t value);
int32_t frame_get_errno(void);
}

#endif
