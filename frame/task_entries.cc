/*
 * Registers the calling task with an opener and ends that registration, in two layers. The
 * frame_task functions work on whatever data base is already installed; the entries in frame::task
 * install the opener's base first. The variable-argument cleanups ignore their extra arguments.
 */
#include "frame/task_entries.h"

#include <cstdarg>

#include "frame/slot_entry.h"
#include "include/korvane/init.h"

extern "C" {

int frame_task_init(Interface *self, const TagItem *tags) { return rt_task_register(self, tags); }

int frame_task_init_tags(Interface *self, ...) {
  va_list ap;
  va_start(ap, self);
  int result = rt_task_register_va(self, ap);
  va_end(ap);
  return result;
}

int frame_task_cleanup(Interface *) {
  // The task's toolkit state (its error queue first) goes while its record
  // still serves the handlers.
  if (rt_current_task_record() != nullptr) KORVANE_thread_stop();
  // Runs for an unregistered task too, and the result is 0 either way.
  rt_task_unregister();
  return 0;
}

int frame_task_cleanup_tags(Interface *self, ...) { return frame_task_cleanup(self); }

}  // extern "C"

namespace frame::task {

int init_entry(Interface *self, const TagItem *tags) {
  krvn::data::Scope scope(slot::env_of(self));
  return frame_task_init(self, tags);
}

int init_tags_entry(Interface *self, ...) {
  krvn::data::Scope scope(slot::env_of(self));
  va_list ap;
  va_start(ap, self);
  // Goes straight to the runtime, since a va_list cannot be passed on to frame_task_init_tags.
  int result = rt_task_register_va(self, ap);
  va_end(ap);
  return result;
}

int cleanup_entry(Interface *self) {
  krvn::data::Scope scope(slot::env_of(self));
  return frame_task_cleanup(self);
}

int cleanup_tags_entry(Interface *self, ...) {
  krvn::data::Scope scope(slot::env_of(self));
  return frame_task_cleanup(self);
}

}  // namespace frame::task
