// Exec mutexes and the calling task, for the toolkit's locks and keys.
#ifndef QUORIX_RUNTIME_LOCKS_H
#define QUORIX_RUNTIME_LOCKS_H

extern "C" {
// A mutex its owner may obtain again (an exec mutex counts its owner's
// obtains); null when none can be made.
void *rt_mutex_new(void);
void rt_mutex_free(void *mutex);
void rt_mutex_obtain(void *mutex);
// 1 when obtained without waiting, else 0.
int rt_mutex_attempt(void *mutex);
void rt_mutex_release(void *mutex);
// The calling task, as a key: the same value for the task's whole life.
void *rt_current_task(void);
}

#endif
