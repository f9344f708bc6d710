// The error queue as the toolkit's own code reaches it: one reader behind
// every get and peek, the task's state record, and the shelf that keeps
// a task's queue aside while the toolkit works on another state.
#ifndef QUORIX_INTERNAL_ERR_STATE_H
#define QUORIX_INTERNAL_ERR_STATE_H

#include <cstdint>

#include "include/korvane/err.h"

extern "C" {

// Pop takes the oldest record, peek looks at the oldest, peek-last at the
// newest; every out-pointer may be null.
#define KRVN_ERR_MODE_POP 0
#define KRVN_ERR_MODE_PEEK 1
#define KRVN_ERR_MODE_PEEK_LAST 2
uint32_t krvn_err_get_error_values(int mode, const char **file, int *line, const char **func,
                                   const char **data, int *flags);

ERR_STATE *krvn_err_get_state(void);
// Makes every task look its state up again: an opener's clean-up ends
// them all.
void krvn_err_forget_states(void);
int krvn_err_shelve_state(void **saved);
void krvn_err_unshelve_state(void *saved);

// The thread-stop handler that takes the task's state out of its key and
// frees it.
void err_delete_thread_state(void *arg);

}  // extern "C"

#endif
