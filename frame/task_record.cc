/*
 * Frees a task record, its buffer first; null does nothing.
 */
#include "frame/task_record.h"

#include "frame/frame_base.h"

extern "C" void frame_task_record_release(struct task_record *record) {
  if (record == nullptr) return;
  frame_rt_free(record->env_buffer);
  frame_rt_free(record);
}
