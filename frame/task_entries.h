// The task calls of slots 5 to 8 under their interface names (a task's
// registration is the runtime's, rt_task_register; ending it also stops
// the toolkit's part), and their slot entries.
#ifndef QUORIX_FRAME_TASK_ENTRIES_H
#define QUORIX_FRAME_TASK_ENTRIES_H

#include "runtime/task_registry.h"

extern "C" {
// Registers the calling task with the opener whose interface `self` is, as
// rt_task_register; 0 on success, 1 on failure.
int frame_task_init(struct Interface *self, const struct TagItem *tags);
int frame_task_init_tags(struct Interface *self, ...);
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
