// Per-task registration: the record of every task that calls into the
// library, kept in the master's registry under the task and its opener, and
// the per-task services read through it (error number, socket interface).
#ifndef QUORIX_RUNTIME_TASK_REGISTRY_H
#define QUORIX_RUNTIME_TASK_REGISTRY_H

#include <cstdarg>
#include <cstdint>

#include "runtime/task_errno.h"
#include "runtime/task_record.h"
#include "platform/common/amiga_types.h"

extern "C" {

// Registers the calling task with the opener whose interface `self` is (a
// direct caller of the static archive passes its own or null). 0 on success,
// 1 on failure. A task registered again through the same opener gets a
// fresh record in place of the old one.
int rt_task_register(struct Interface *self, const struct TagItem *tags);
// The same with the tags as variable arguments: each tag a ULONG followed by
// its value as a QX_WORD, ended by TAG_END.
int rt_task_register_va(struct Interface *self, va_list tags);
// Takes the calling task's record with the current opener out of the
// registry and frees it; nothing when the task has none.
void rt_task_unregister(void);

// The calling task's record with the current opener, or null.
struct task_record *rt_current_task_record(void);
// Called, under the registry's mutex, by whatever adds a record to a
// registry or takes one out, or ends a registry: what tasks remember from
// earlier look-ups (a record, or that there was none) is looked up again.
void rt_task_registry_changed(void);
// The interface "main" through which the calling task reached this opener;
// null when it has no record.
struct Interface *rt_task_main_iface(void);
// The calling task's socket interface, set up on first use; null without one.
struct Interface *rt_get_socket_iface(void);
}

#endif
