// Read-copy-update, emulated: readers and writers all take one mutex, and
// the callbacks deferred by writers run at the next synchronize, inside that
// mutex. A callback must not take the same lock again.
#ifndef QUORIX_INTERNAL_RCU_H
#define QUORIX_INTERNAL_RCU_H

#include "include/korvane/types.h"

extern "C" {

typedef struct krvn_rcu_lock_st CRYPTO_RCU_LOCK;
typedef void (*krvn_rcu_cb_fn)(void *data);

CRYPTO_RCU_LOCK *krvn_rcu_lock_new(int num_writers, KRVN_LIB_CTX *ctx);
void krvn_rcu_lock_free(CRYPTO_RCU_LOCK *lock);
void krvn_rcu_read_lock(CRYPTO_RCU_LOCK *lock);
void krvn_rcu_write_lock(CRYPTO_RCU_LOCK *lock);
void krvn_rcu_read_unlock(CRYPTO_RCU_LOCK *lock);
void krvn_rcu_write_unlock(CRYPTO_RCU_LOCK *lock);
int krvn_rcu_call(CRYPTO_RCU_LOCK *lock, krvn_rcu_cb_fn cb, void *data);
void krvn_synchronize_rcu(CRYPTO_RCU_LOCK *lock);
void *krvn_rcu_uptr_deref(void **p);
void krvn_rcu_assign_uptr(void **p, void **v);
}

#endif
