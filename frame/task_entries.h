// Ending a task's registration, with the toolkit's part of it, and the
// entries of slots 5 to 8.
#ifndef QUORIX_FRAME_TASK_ENTRIES_H
#define QUORIX_FRAME_TASK_ENTRIES_H

#include "runtime/task_registry.h"

extern "C" {
// Ends the calling task's registration with this opener; 0 (also when the
// task was not registered).
int frame_task_cleanup(struct Interface *self);
int frame_task_cleanup_tags(struct Interface *self, ...);
}

namespace frame::task {
// The interface first, the opener's data base installed for the call.
int init_entry(struct Interface *self, const struct TagItem *tags);
int init_tags_entry(struct Interface *self, ...);
int cleanup_entry(struct Interface *self);
int cleanup_tags_entry(struct Interface *self, ...);
}  // namespace frame::task

#endif
