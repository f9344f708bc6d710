// The thread layer's internal services: plain mutexes (one exec mutex each)
// for code that needs no more than exclusion, the lock of a table that
// lives until the toolkit ends, and the fork entries, which have nothing to
// do on this system.
#ifndef QUORIX_INTERNAL_THREADS_H
#define QUORIX_INTERNAL_THREADS_H

#include "include/korvane/crypto.h"

extern "C" {

typedef void CRYPTO_MUTEX;

CRYPTO_MUTEX *krvn_crypto_mutex_new(void);
void krvn_crypto_mutex_lock(CRYPTO_MUTEX *mutex);
int krvn_crypto_mutex_try_lock(CRYPTO_MUTEX *mutex);
void krvn_crypto_mutex_unlock(CRYPTO_MUTEX *mutex);
void krvn_crypto_mutex_free(CRYPTO_MUTEX **mutex);

// Puts a new lock in *lock and registers `end`, which frees it, to run when
// the toolkit ends. When `end` cannot be registered the lock is freed again
// and *lock is null: a lock that would outlive the toolkit is not handed out.
void krvn_lock_new_until_end(CRYPTO_RWLOCK **lock, void (*end)(void));

int krvn_init_fork_handlers(void);
int krvn_get_fork_id(void);
}

#endif
