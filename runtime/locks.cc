/*
 * Thin wrappers over exec's mutex and task calls that hand mutexes and tasks out as plain
 * pointers.
 */
#include "runtime/locks.h"

#include "runtime/shared_state.h"

extern "C" {

void *rt_mutex_new(void) {
  TagItem tags[] = {{ASOMUTEX_Recursive, 1}, {TAG_END, 0}};
  return IExec->AllocSysObject(IExec, ASOT_MUTEX, tags);
}

void rt_mutex_free(void *mutex) { IExec->FreeSysObject(IExec, ASOT_MUTEX, mutex); }

void rt_mutex_obtain(void *mutex) { IExec->MutexObtain(IExec, mutex); }

int rt_mutex_attempt(void *mutex) { return IExec->MutexAttempt(IExec, mutex) ? 1 : 0; }

// Each obtain, a successful attempt included, needs its own release before another task can take
// the mutex.
void rt_mutex_release(void *mutex) { IExec->MutexRelease(IExec, mutex); }

void *rt_current_task(void) { return IExec->FindTask(IExec, nullptr); }

}  // extern "C"
