#include "runtime/task_record.h"

#include "runtime/library_base.h"
#include "runtime/shared_state.h"
#include "runtime/timer.h"

extern "C" void rt_task_record_release(struct task_record *record) {
  if (record == nullptr) return;
  rt_timer_close(record);
  // Only an interface the library obtained itself from the task's socket
  // base is the library's to drop; one the program named stays the program's.
  if (record->socket_base != nullptr && record->socket_iface != nullptr)
    IExec->DropInterface(IExec, record->socket_iface);
  record->socket_iface = nullptr;
  record->socket_base = nullptr;
  rt_free(record->env_buffer);
  rt_free(record);
}
