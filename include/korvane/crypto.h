/* The toolkit core: locks, run-once flags, thread-local keys and atomics;
 * memory allocation and the secure-heap interface; wiping and constant-time
 * comparison. Other core services add their sections below. */
#ifndef KORVANE_CRYPTO_H
#define KORVANE_CRYPTO_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- threads ---- */

/* A lock; read and write locking are the same exclusive obtain. */
typedef void CRYPTO_RWLOCK;
/* 0 until its initialiser has run, then 1. */
typedef uint32_t CRYPTO_ONCE;
#define CRYPTO_ONCE_STATIC_INIT 0
/* A thread-local key: one value per task. */
typedef struct crypto_thread_local_st *CRYPTO_THREAD_LOCAL;
/* A task's identity. */
typedef void *CRYPTO_THREAD_ID;

CRYPTO_RWLOCK *CRYPTO_THREAD_lock_new(void);
int CRYPTO_THREAD_read_lock(CRYPTO_RWLOCK *lock);
int CRYPTO_THREAD_write_lock(CRYPTO_RWLOCK *lock);
int CRYPTO_THREAD_unlock(CRYPTO_RWLOCK *lock);
void CRYPTO_THREAD_lock_free(CRYPTO_RWLOCK *lock);

int CRYPTO_THREAD_run_once(CRYPTO_ONCE *once, void (*init)(void));

int CRYPTO_THREAD_init_local(CRYPTO_THREAD_LOCAL *key, void (*cleanup)(void *));
void *CRYPTO_THREAD_get_local(CRYPTO_THREAD_LOCAL *key);
int CRYPTO_THREAD_set_local(CRYPTO_THREAD_LOCAL *key, void *val);
int CRYPTO_THREAD_cleanup_local(CRYPTO_THREAD_LOCAL *key);

CRYPTO_THREAD_ID CRYPTO_THREAD_get_current_id(void);
int CRYPTO_THREAD_compare_id(CRYPTO_THREAD_ID a, CRYPTO_THREAD_ID b);

/* Each takes the lock that guards the variable: 1 when done, 0 (and the
 * variable untouched) for a null lock. */
int CRYPTO_atomic_add(int32_t *val, int32_t amount, int32_t *ret, CRYPTO_RWLOCK *lock);
int CRYPTO_atomic_add64(uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock);
int CRYPTO_atomic_and(uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock);
int CRYPTO_atomic_or(uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock);
int CRYPTO_atomic_load(uint64_t *val, uint64_t *ret, CRYPTO_RWLOCK *lock);
int CRYPTO_atomic_store(uint64_t *dst, uint64_t val, CRYPTO_RWLOCK *lock);
int CRYPTO_atomic_load_int(int32_t *val, int32_t *ret, CRYPTO_RWLOCK *lock);

/* No thread pool on this platform. */
uint32_t KRVN_get_thread_support_flags(void);
int KRVN_set_max_threads(KRVN_LIB_CTX *ctx, uint64_t max_threads);
uint64_t KRVN_get_max_threads(KRVN_LIB_CTX *ctx);

/* ---- memory ---- */

/* Sizes are 32-bit; file and line only describe a failure on the error queue. */
typedef void *(*CRYPTO_malloc_fn)(uint32_t num, const char *file, int line);
typedef void *(*CRYPTO_realloc_fn)(void *addr, uint32_t num, const char *file, int line);
typedef void (*CRYPTO_free_fn)(void *addr, const char *file, int line);

void *CRYPTO_malloc(uint32_t num, const char *file, int line);
void *CRYPTO_zalloc(uint32_t num, const char *file, int line);
void *CRYPTO_realloc(void *addr, uint32_t num, const char *file, int line);
void *CRYPTO_clear_realloc(void *addr, uint32_t old_num, uint32_t num, const char *file, int line);
void CRYPTO_free(void *addr, const char *file, int line);
void CRYPTO_clear_free(void *addr, uint32_t num, const char *file, int line);
void *CRYPTO_aligned_alloc(uint32_t num, uint32_t alignment, void **freeptr, const char *file,
                           int line);
int CRYPTO_set_mem_functions(CRYPTO_malloc_fn malloc_fn, CRYPTO_realloc_fn realloc_fn,
                             CRYPTO_free_fn free_fn);
void CRYPTO_get_mem_functions(CRYPTO_malloc_fn *malloc_fn, CRYPTO_realloc_fn *realloc_fn,
                              CRYPTO_free_fn *free_fn);

/* This build has no secure heap: the secure forms are the ordinary ones. */
int CRYPTO_secure_malloc_init(uint32_t size, uint32_t minsize);
int CRYPTO_secure_malloc_done(void);
int CRYPTO_secure_malloc_initialized(void);
void *CRYPTO_secure_malloc(uint32_t num, const char *file, int line);
void *CRYPTO_secure_zalloc(uint32_t num, const char *file, int line);
void CRYPTO_secure_free(void *ptr, const char *file, int line);
void CRYPTO_secure_clear_free(void *ptr, uint32_t num, const char *file, int line);
int CRYPTO_secure_allocated(const void *ptr);
uint32_t CRYPTO_secure_used(void);
uint32_t CRYPTO_secure_actual_size(void *ptr);

/* The forms modules use: a failure is recorded against the module's file. */
#ifndef KRVN_FILE
#define KRVN_FILE __FILE__
#endif
#define KRVN_malloc(num) CRYPTO_malloc((num), KRVN_FILE, __LINE__)
#define KRVN_zalloc(num) CRYPTO_zalloc((num), KRVN_FILE, __LINE__)
#define KRVN_realloc(addr, num) CRYPTO_realloc((addr), (num), KRVN_FILE, __LINE__)
#define KRVN_clear_realloc(addr, old_num, num) \
  CRYPTO_clear_realloc((addr), (old_num), (num), KRVN_FILE, __LINE__)
#define KRVN_free(addr) CRYPTO_free((addr), KRVN_FILE, __LINE__)
#define KRVN_clear_free(addr, num) CRYPTO_clear_free((addr), (num), KRVN_FILE, __LINE__)
#define KRVN_secure_malloc(num) CRYPTO_secure_malloc((num), KRVN_FILE, __LINE__)
#define KRVN_secure_zalloc(num) CRYPTO_secure_zalloc((num), KRVN_FILE, __LINE__)
#define KRVN_secure_free(addr) CRYPTO_secure_free((addr), KRVN_FILE, __LINE__)
#define KRVN_secure_clear_free(addr, num) CRYPTO_secure_clear_free((addr), (num), KRVN_FILE, __LINE__)

/* ---- wiping and comparing secrets ---- */

void KORVANE_cleanse(void *ptr, size_t len);
/* 0 when equal, 1 otherwise, in time that does not depend on where they differ. */
int CRYPTO_memcmp(const void *a, const void *b, size_t len);

#ifdef __cplusplus
}
#endif

#endif
