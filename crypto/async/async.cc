// Asynchronous jobs. The job machinery keeps its per-task context and pool
// under two task-local keys, but this system cannot make a fibre: no job is
// ever created, so a start answers ASYNC_NO_JOBS and a pause outside a job
// does nothing.
#include <cstring>

#include "include/internal/async.h"
#include "include/internal/err.h"
#include "include/internal/init.h"
#include "include/korvane/async.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/stack.h"
#include "runtime/runtime.h"

// Keeps a context and a pool of idle jobs for each task, and drives jobs through ASYNC_start_job,
// which acts on the status of the current job. A start takes a job from the pool, copies the
// arguments into it and tries to switch to its fibre; release_job puts the job back for reuse. As
// fibre_make refuses, job_new gives null and pools stay empty, so the later states are reached
// only with a job handed in by the caller. The two keys must be set up by krvn_async_init before
// other functions use them.
struct async_job_st {
  int fibrectx;  // nothing to hold without fibres
  int (*func)(void *);
  void *funcargs;
  int ret;
  int status;
  ASYNC_WAIT_CTX *waitctx;
  KRVN_LIB_CTX *libctx;
};

namespace {

// Pausing is what a job sets on itself; paused is what the starter records once it has handed the
// job back. A running job found by a start is an error.
enum { kJobRunning, kJobPausing, kJobPaused, kJobStopping };

struct async_ctx {
  int dispatcher;  // nothing to hold without fibres
  ASYNC_JOB *currjob;
  // Nesting depth of ASYNC_block_pause; pausing does nothing while it is above zero.
  int blocked;
};

struct async_pool {
  KORVANE_STACK *jobs;
  // Counts the jobs made for this pool, idle or in use, so it can exceed the size of the stack. A
  // max_size of 0 means no limit.
  size_t curr_size;
  size_t max_size;
};

}  // namespace

KRVN_GLOBAL(static, CRYPTO_THREAD_LOCAL, ctxkey, nullptr);
KRVN_GLOBAL(static, CRYPTO_THREAD_LOCAL, poolkey, nullptr);

namespace {

// A fibre needs a context switch that this system does not offer.
bool fibre_make(int *) { return false; }
bool fibre_swap() { return false; }

async_ctx *task_ctx() { return static_cast<async_ctx *>(CRYPTO_THREAD_get_local(&KRVN_G(ctxkey))); }
async_pool *task_pool() { return static_cast<async_pool *>(CRYPTO_THREAD_get_local(&KRVN_G(poolkey))); }

// Reaches only the idle jobs, since one in use has been popped from the stack.
void free_pool(async_pool *pool) {
  if (pool == nullptr) return;
  while (auto *job = static_cast<ASYNC_JOB *>(KORVANE_sk_pop(pool->jobs))) {
    KRVN_free(job->funcargs);
    KRVN_free(job);
  }
  KORVANE_sk_free(pool->jobs);
  KRVN_free(pool);
}

// Both ctx_new and ASYNC_init_thread register this handler, and ASYNC_cleanup_thread calls it
// directly, so it may run more than once for a task. Each slot is emptied before its memory is
// freed, and a later run finds nothing left.
void delete_thread_state(void *) {
  if (async_pool *pool = task_pool()) {
    CRYPTO_THREAD_set_local(&KRVN_G(poolkey), nullptr);
    free_pool(pool);
  }
  async_ctx *ctx = task_ctx();
  CRYPTO_THREAD_set_local(&KRVN_G(ctxkey), nullptr);
  KRVN_free(ctx);
}

bool register_task_cleanup() { return krvn_init_thread_start(nullptr, nullptr, delete_thread_state) != 0; }

bool async_stage() { return KORVANE_init_crypto(KORVANE_INIT_ASYNC, nullptr) != 0; }

ASYNC_JOB *job_new() {
  auto *job = static_cast<ASYNC_JOB *>(KRVN_zalloc(sizeof(ASYNC_JOB)));
  if (job == nullptr) return nullptr;
  job->status = kJobRunning;
  if (!fibre_make(&job->fibrectx)) {
    KRVN_free(job);
    return nullptr;
  }
  return job;
}

async_ctx *ctx_new() {
  // Registering first means that no context is stored without a handler to free it.
  if (!register_task_cleanup()) return nullptr;
  auto *ctx = static_cast<async_ctx *>(KRVN_zalloc(sizeof(async_ctx)));
  if (ctx == nullptr) return nullptr;
  if (CRYPTO_THREAD_set_local(&KRVN_G(ctxkey), ctx) == 0) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

ASYNC_JOB *get_pool_job() {
  async_pool *pool = task_pool();
  if (pool == nullptr) {
    // A task that never set up a pool gets one on first use, without a limit and with no jobs made
    // ahead.
    if (ASYNC_init_thread(0, 0) == 0) return nullptr;
    if ((pool = task_pool()) == nullptr) return nullptr;
  }
  auto *job = static_cast<ASYNC_JOB *>(KORVANE_sk_pop(pool->jobs));
  if (job != nullptr) return job;
  // A new job is made only when none is idle. With max_size 2 and both jobs in use the answer is
  // null, which ASYNC_start_job reports as ASYNC_NO_JOBS.
  if (pool->max_size != 0 && pool->curr_size >= pool->max_size) return nullptr;
  if ((job = job_new()) != nullptr) ++pool->curr_size;
  return job;
}

void release_job(ASYNC_JOB *job) {
  async_pool *pool = task_pool();
  if (pool == nullptr) {
    ERR_raise(ERR_LIB_ASYNC, ERR_R_INTERNAL_ERROR);
    return;
  }
  // The argument copy belongs to one run. Clearing the pointer matters because a later start
  // without arguments leaves funcargs as it finds it.
  KRVN_free(job->funcargs);
  job->funcargs = nullptr;
  if (KORVANE_sk_push(pool->jobs, job) == 0) {
    // A job that cannot be put back is gone, so the count drops and leaves room for a replacement.
    KRVN_free(job);
    --pool->curr_size;
  }
}

// A switch to a job's fibre, which cannot succeed here.
int failed_switch(async_ctx *ctx, ASYNC_JOB **job) {
  ERR_raise(ERR_LIB_ASYNC, ASYNC_R_FAILED_TO_SWAP_CONTEXT);
  // The job returns to the pool, so both the context and the caller must let go of their pointers
  // to it.
  release_job(ctx->currjob);
  ctx->currjob = nullptr;
  *job = nullptr;
  return ASYNC_ERR;
}

}  // namespace

extern "C" {

int krvn_async_init(void) {
  if (CRYPTO_THREAD_init_local(&KRVN_G(ctxkey), nullptr) == 0) return 0;
  if (CRYPTO_THREAD_init_local(&KRVN_G(poolkey), nullptr) == 0) {
    // Undoes the first key, so a failed setup leaves neither behind.
    CRYPTO_THREAD_cleanup_local(&KRVN_G(ctxkey));
    return 0;
  }
  return 1;
}

void krvn_async_deinit(void) {
  CRYPTO_THREAD_cleanup_local(&KRVN_G(ctxkey));
  CRYPTO_THREAD_cleanup_local(&KRVN_G(poolkey));
}

int krvn_async_pool_info(size_t *curr_size, size_t *max_size) {
  const async_pool *pool = task_pool();
  // Without a pool the outputs are not written.
  if (pool == nullptr) return 0;
  *curr_size = pool->curr_size;
  *max_size = pool->max_size;
  return 1;
}

int ASYNC_is_capable(void) { return 0; }

int ASYNC_set_mem_functions(ASYNC_stack_alloc_fn, ASYNC_stack_free_fn) { return 0; }

void ASYNC_get_mem_functions(ASYNC_stack_alloc_fn *alloc_fn, ASYNC_stack_free_fn *free_fn) {
  if (alloc_fn != nullptr) *alloc_fn = nullptr;
  if (free_fn != nullptr) *free_fn = nullptr;
}

int ASYNC_init_thread(size_t max_size, size_t init_size) {
  // Checked before 0 is taken as "no limit", so a max_size of 0 goes only with an init_size of 0.
  KRVN_RAISE_RETURN_IF(init_size > max_size, ERR_LIB_ASYNC, ASYNC_R_INVALID_POOL_SIZE, 0);
  if (!async_stage() || !register_task_cleanup()) return 0;
  auto *pool = static_cast<async_pool *>(KRVN_zalloc(sizeof(async_pool)));
  if (pool == nullptr) return 0;
  pool->jobs = KORVANE_sk_new_reserve(nullptr, static_cast<int>(init_size));
  if (pool->jobs == nullptr) {
    ERR_raise(ERR_LIB_ASYNC, ERR_R_CRYPTO_LIB);
    KRVN_free(pool);
    return 0;
  }
  pool->max_size = max_size;
  while (init_size-- > 0) {
    ASYNC_JOB *job = job_new();
    // Making jobs ahead is best effort: the call still succeeds with fewer, and here the loop ends
    // on its first pass.
    if (job == nullptr) break;
    job->funcargs = nullptr;
    KORVANE_sk_push(pool->jobs, job);
    ++pool->curr_size;
  }
  // A second call replaces the task's pool instead of losing it.
  async_pool *old = task_pool();
  // The new pool is installed before the old one is freed, so a failure here leaves the task with
  // the pool it had.
  if (CRYPTO_THREAD_set_local(&KRVN_G(poolkey), pool) == 0) {
    ERR_raise(ERR_LIB_ASYNC, ASYNC_R_FAILED_TO_SET_POOL);
    free_pool(pool);
    return 0;
  }
  free_pool(old);
  return 1;
}

void ASYNC_cleanup_thread(void) {
  if (!async_stage()) return;
  delete_thread_state(nullptr);
}

int ASYNC_start_job(ASYNC_JOB **job, ASYNC_WAIT_CTX *wctx, int *ret, int (*func)(void *), void *args,
                    size_t size) {
  KRVN_RAISE_RETURN_IF(job == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, ASYNC_ERR);
  if (!async_stage()) return ASYNC_ERR;
  async_ctx *ctx = task_ctx();
  if (ctx == nullptr && (ctx = ctx_new()) == nullptr) return ASYNC_ERR;
  // A non-null *job asks to resume that job, so it becomes the current one and its status decides
  // what follows.
  if (*job != nullptr) ctx->currjob = *job;

  if (ASYNC_JOB *cur = ctx->currjob) {
    switch (cur->status) {
      case kJobStopping:
        // The job is finished: its result must be read before release_job, which may free it.
        if (ret != nullptr) *ret = cur->ret;
        cur->waitctx = nullptr;
        release_job(cur);
        ctx->currjob = nullptr;
        *job = nullptr;
        return ASYNC_FINISH;
      case kJobPausing:
        *job = cur;
        // The caller now holds the job in *job and passes it back to resume. Clearing currjob lets
        // the task start other jobs in the meantime.
        cur->status = kJobPaused;
        ctx->currjob = nullptr;
        return ASYNC_PAUSE;
      case kJobPaused: {
        if (*job == nullptr) return ASYNC_ERR;
        // A resumed job runs under the default library context it was started with; the previous
        // one is put back if the switch fails.
        KRVN_LIB_CTX *saved = KRVN_LIB_CTX_set0_default(cur->libctx);
        if (saved == nullptr) {
          ERR_raise(ERR_LIB_ASYNC, ERR_R_INTERNAL_ERROR);
          return ASYNC_ERR;
        }
        if (!fibre_swap()) {
          KRVN_LIB_CTX_set0_default(saved);
          return failed_switch(ctx, job);
        }
        return ASYNC_ERR;
      }
      default:
        ERR_raise(ERR_LIB_ASYNC, ERR_R_INTERNAL_ERROR);
        release_job(cur);
        ctx->currjob = nullptr;
        *job = nullptr;
        return ASYNC_ERR;
    }
  }

  if ((ctx->currjob = get_pool_job()) == nullptr) return ASYNC_NO_JOBS;
  if (args != nullptr) {
    // The job gets its own copy, so the caller's buffer need not outlive the call. The size
    // matters only when args is given.
    ctx->currjob->funcargs = KRVN_malloc(size);
    if (ctx->currjob->funcargs == nullptr) {
      release_job(ctx->currjob);
      ctx->currjob = nullptr;
      return ASYNC_ERR;
    }
    std::memcpy(ctx->currjob->funcargs, args, size);
  }
  ctx->currjob->func = func;
  ctx->currjob->waitctx = wctx;
  // Remembered for the paused case above, which reinstates it on resume.
  ctx->currjob->libctx = KRVN_LIB_CTX_get0_global_default();
  if (!fibre_swap()) return failed_switch(ctx, job);
  return ASYNC_ERR;
}

int ASYNC_pause_job(void) {
  async_ctx *ctx = task_ctx();
  // Outside a job, or while pausing is blocked, this succeeds at once and the calling code simply
  // carries on.
  if (ctx == nullptr || ctx->currjob == nullptr || ctx->blocked != 0) return 1;
  ctx->currjob->status = kJobPausing;
  if (!fibre_swap()) {
    ERR_raise(ERR_LIB_ASYNC, ASYNC_R_FAILED_TO_SWAP_CONTEXT);
    return 0;
  }
  return 1;
}

ASYNC_JOB *ASYNC_get_current_job(void) {
  if (!async_stage()) return nullptr;
  async_ctx *ctx = task_ctx();
  return ctx != nullptr ? ctx->currjob : nullptr;
}

ASYNC_WAIT_CTX *ASYNC_get_wait_ctx(ASYNC_JOB *job) { return job != nullptr ? job->waitctx : nullptr; }

void ASYNC_block_pause(void) {
  async_ctx *ctx = task_ctx();
  // Blocking counts only inside a job; elsewhere it changes nothing.
  if (ctx == nullptr || ctx->currjob == nullptr) return;
  ++ctx->blocked;
}

void ASYNC_unblock_pause(void) {
  async_ctx *ctx = task_ctx();
  if (ctx == nullptr || ctx->currjob == nullptr) return;
  // Two blocks need two unblocks before pausing works again, and a surplus unblock stops at zero.
  if (ctx->blocked > 0) --ctx->blocked;
}

}  // extern "C"
