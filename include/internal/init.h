// Thread-stop handlers: callbacks a module registers for the calling task,
// run when the task stops using the toolkit or when the library context
// given as their argument goes away.
#ifndef QUORIX_INTERNAL_INIT_H
#define QUORIX_INTERNAL_INIT_H

#include "include/korvane/init.h"
#include "include/korvane/types.h"

extern "C" {

typedef void (*KRVN_thread_stop_handler_fn)(void *arg);

// `index` names the registering owner for krvn_init_thread_deregister;
// `arg` is null or a library context.
int krvn_init_thread_start(const void *index, void *arg, KRVN_thread_stop_handler_fn handfn);
int krvn_init_thread_deregister(void *index);
void krvn_ctx_thread_stop(KRVN_LIB_CTX *ctx);
// Drops every task's handlers for ctx without running them: for a context
// that goes away while other tasks still hold handlers for it.
void krvn_ctx_thread_forget(KRVN_LIB_CTX *ctx);
int krvn_init_thread(void);
void krvn_cleanup_thread(void);
// 1 once the opener's clean-up has begun: no stage runs after it.
int krvn_init_stopped(void);

// The indicator-callback store of a library context.
void *krvn_indicator_cb_new(KRVN_LIB_CTX *ctx);
void krvn_indicator_cb_free(void *store);
void *krvn_self_test_cb_new(KRVN_LIB_CTX *ctx);
void krvn_self_test_cb_free(void *store);
}

#endif
