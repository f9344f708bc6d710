// The per-task record that the master's registry keeps for every task that
// registered through an opener's interface.
#ifndef QUORIX_RUNTIME_TASK_RECORD_H
#define QUORIX_RUNTIME_TASK_RECORD_H

#include <cstdint>

#include "platform/exec/exec.h"

extern "C" {

struct task_record {
  struct Library *lib_base;
  struct Interface *main_iface;
  struct Task *task;
  int32_t own_errno;
  int32_t *errno_ptr;
  // The toolkit's own error number for this task (`rt_set_toolkit_errno`).
  int32_t toolkit_errno;
  int socket_setup_done;
  char *env_buffer;
  struct Library *socket_base;
  struct Interface *socket_iface;
  struct Interface **socket_iface_ptr;
  struct Interface *timer_iface;
  APTR entropy_request;
  APTR clock_request;
  APTR timer_port;
  uint32_t opener_number;
  // The last moment `rt_task_moment` gave this task (seconds, microseconds).
  uint32_t moment_seconds;
  uint32_t moment_microseconds;
};

// The task's socket interface as the record reaches it now: read through
// `socket_iface_ptr`, null when that address or the variable is null.
static inline struct Interface *rt_task_socket_iface(const struct task_record *record) {
  return record->socket_iface_ptr != nullptr ? *record->socket_iface_ptr : nullptr;
}

// Releases what a record holds and the record itself (pool memory of its
// opener); used by per-task clean-up and by the purge at an opener's last Close.
void rt_task_record_release(struct task_record *record);
}

#endif
