// The thread layer's internal services: plain mutexes (one exec mutex each)
// for code that needs no more than exclusion, and the fork entries, which
// have nothing to do on this system.
#ifndef QUORIX_INTERNAL_THREADS_H
#define QUORIX_INTERNAL_THREADS_H

extern "C" {

typedef void CRYPTO_MUTEX;

CRYPTO_MUTEX *krvn_crypto_mutex_new(void);
void krvn_crypto_mutex_lock(CRYPTO_MUTEX *mutex);
int krvn_crypto_mutex_try_lock(CRYPTO_MUTEX *mutex);
void krvn_crypto_mutex_unlock(CRYPTO_MUTEX *mutex);
void krvn_crypto_mutex_free(CRYPTO_MUTEX **mutex);

int krvn_init_fork_handlers(void);
int krvn_get_fork_id(void);
}

#endif
