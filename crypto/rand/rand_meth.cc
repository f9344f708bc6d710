// Replaceable random methods: the record installed for this opener (an
// application's, an engine's or the built-in one that leads back into the
// generator chain) and the classic seeding and status calls over it.
#include "crypto/rand/rand_local.h"
#include "include/internal/rand_pool.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "include/korvane/rand.h"
#include "include/internal/lib_ctx.h"
#include "runtime/runtime.h"

// Reported as part of the front end.
#undef KRVN_FILE
// Routes the classic seeding, status and pseudo-random calls through one current method record.
// The record is chosen lazily: a lookup that finds none asks for a default engine and otherwise
// installs the built-in record. The built-in functions seed and query the primary generator and
// draw bytes from the public one, both taken from the null library context. Lookups and
// replacements first pass a run-once set-up that creates the locks; the clean-up drops the method,
// then the locks, after which lookups yield null.
#define KRVN_FILE "crypto/rand/rand_lib"

namespace {

// The bytes go in as additional input, with no entropy claimed for them, so the caller's estimate
// is ignored. A count of zero or less is refused before the cast, which would turn -1 into a huge
// length.
int drbg_add(const void *buf, int num, double) {
  EVP_RAND_CTX *primary = RAND_get0_primary(nullptr);
  if (primary == nullptr || num <= 0) return 0;
  return EVP_RAND_reseed(primary, 0, nullptr, 0, static_cast<const unsigned char *>(buf), static_cast<size_t>(num));
}

int drbg_seed(const void *buf, int num) { return drbg_add(buf, num, num); }

int drbg_status(void) {
  EVP_RAND_CTX *primary = RAND_get0_primary(nullptr);
  return primary != nullptr && EVP_RAND_get_state(primary) == EVP_RAND_STATE_READY ? 1 : 0;
}

int drbg_bytes(unsigned char *out, int count) {
  EVP_RAND_CTX *rand = RAND_get0_public(nullptr);
  if (rand == nullptr) return 0;
  return EVP_RAND_generate(rand, out, static_cast<size_t>(count), 0, 0, nullptr, 0);
}

}  // namespace

// The null slot is the clean-up hook, which krvn_rand_cleanup_int tests before calling. One
// function fills both byte slots, so pseudo-random requests draw from the same generator as
// ordinary ones.
KRVN_GLOBAL(static, RAND_METHOD, rand_meth, {drbg_seed, drbg_bytes, nullptr, drbg_add, drbg_bytes, drbg_status});
KRVN_GLOBAL(static, CRYPTO_ONCE, rand_init, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int, rand_init_result, 0);
// Cleared by the clean-up, whereas rand_init_result keeps the outcome of the set-up. The run-once
// routine does not run again, so this flag is what turns later calls away.
KRVN_GLOBAL(static, int, rand_inited, 0);
KRVN_GLOBAL(static, const RAND_METHOD *, default_rand_meth, nullptr);
// The engine reference owned by this layer; null when the method was set directly or is the
// built-in one.
KRVN_GLOBAL(static, ENGINE *, funct_ref, nullptr);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, rand_meth_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, rand_engine_lock, nullptr);

namespace {

void free_locks() {
  CRYPTO_THREAD_lock_free(KRVN_G(rand_engine_lock));
  CRYPTO_THREAD_lock_free(KRVN_G(rand_meth_lock));
  KRVN_G(rand_engine_lock) = nullptr;
  KRVN_G(rand_meth_lock) = nullptr;
}

// The base stage comes first: its clean-up is what ends this layer's
// state when the opener closes the library.
void do_rand_init() {
  KRVN_G(rand_init_result) = 0;
  if (KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr) == 0) return;
  // The chain stops at the first failure, and free_locks drops whatever was created. The result
  // stays 0, so a failed set-up is final and not retried.
  if ((KRVN_G(rand_engine_lock) = CRYPTO_THREAD_lock_new()) == nullptr ||
      (KRVN_G(rand_meth_lock) = CRYPTO_THREAD_lock_new()) == nullptr || krvn_rand_pool_init() == 0) {
    free_locks();
    return;
  }
  KRVN_G(rand_inited) = 1;
  KRVN_G(rand_init_result) = 1;
}

// After the clean-up the locks are gone, and every call gives up.
bool rand_ready() {
  return CRYPTO_THREAD_run_once(&KRVN_G(rand_init), do_rand_init) != 0 && KRVN_G(rand_init_result) != 0 &&
         KRVN_G(rand_inited) != 0;
}

// Installs `meth` with the engine that supplied it (or none), releasing
// the engine kept before; the caller holds the method lock.
void install(const RAND_METHOD *meth, ENGINE *engine) {
  // Takes over the caller's reference to `engine`, so the caller must not finish it after this.
  ENGINE_finish(KRVN_G(funct_ref));
  KRVN_G(funct_ref) = engine;
  KRVN_G(default_rand_meth) = meth;
}

}  // namespace

extern "C" {

RAND_METHOD *RAND_Korvane(void) { return &KRVN_G(rand_meth); }

const RAND_METHOD *RAND_get_rand_method(void) {
  if (!rand_ready()) return nullptr;
  if (CRYPTO_THREAD_read_lock(KRVN_G(rand_meth_lock)) == 0) return nullptr;
  const RAND_METHOD *meth = KRVN_G(default_rand_meth);
  CRYPTO_THREAD_unlock(KRVN_G(rand_meth_lock));
  if (meth != nullptr) return meth;

  if (CRYPTO_THREAD_write_lock(KRVN_G(rand_meth_lock)) == 0) return nullptr;
  // The read lock was released before the write lock was taken, so another thread may have
  // installed a method in between; without this second test its choice would be overwritten.
  if (KRVN_G(default_rand_meth) == nullptr) {
    ENGINE *engine = ENGINE_get_default_RAND();
    const RAND_METHOD *from_engine = engine != nullptr ? ENGINE_get_RAND(engine) : nullptr;
    if (from_engine != nullptr) {
      install(from_engine, engine);
    } else {
      ENGINE_finish(engine);
      install(RAND_Korvane(), nullptr);
    }
  }
  meth = KRVN_G(default_rand_meth);
  CRYPTO_THREAD_unlock(KRVN_G(rand_meth_lock));
  return meth;
}

int RAND_set_rand_method(const RAND_METHOD *meth) {
  if (!rand_ready() || CRYPTO_THREAD_write_lock(KRVN_G(rand_meth_lock)) == 0) return 0;
  // A null method also releases any kept engine and returns to the undecided state, so the next
  // lookup chooses a default again.
  install(meth, nullptr);
  CRYPTO_THREAD_unlock(KRVN_G(rand_meth_lock));
  return 1;
}

int RAND_set_rand_engine(ENGINE *engine) {
  if (!rand_ready()) return 0;
  const RAND_METHOD *meth = nullptr;
  if (engine != nullptr) {
    // The new reference is taken before install drops the old one, so setting the engine already
    // in use does not let its count fall to zero. Each failure below gives this reference back.
    if (ENGINE_init(engine) == 0) return 0;
    if ((meth = ENGINE_get_RAND(engine)) == nullptr) {
      ENGINE_finish(engine);
      return 0;
    }
  }
  // Lock order is engine lock first, then method lock; code that needs both must keep to it.
  if (CRYPTO_THREAD_write_lock(KRVN_G(rand_engine_lock)) == 0) {
    ENGINE_finish(engine);
    return 0;
  }
  // A method lock that cannot be taken changes nothing, and says so.
  int ok = 0;
  if (CRYPTO_THREAD_write_lock(KRVN_G(rand_meth_lock)) != 0) {
    install(meth, engine);
    CRYPTO_THREAD_unlock(KRVN_G(rand_meth_lock));
    ok = 1;
  } else {
    ENGINE_finish(engine);
  }
  CRYPTO_THREAD_unlock(KRVN_G(rand_engine_lock));
  return ok;
}

void RAND_seed(const void *buf, int num) {
  const RAND_METHOD *meth = RAND_get_rand_method();
  if (meth != nullptr && meth->seed != nullptr) {
    krvn_call(meth->seed, buf, num);
    return;
  }
  EVP_RAND_CTX *primary = RAND_get0_primary(nullptr);
  if (primary != nullptr && num > 0)
    EVP_RAND_reseed(primary, 0, nullptr, 0, static_cast<const unsigned char *>(buf), static_cast<size_t>(num));
}

void RAND_add(const void *buf, int num, double randomness) {
  const RAND_METHOD *meth = RAND_get_rand_method();
  // Only the method's own hook sees the randomness estimate; the direct reseed below has no place
  // for it.
  if (meth != nullptr && meth->add != nullptr) {
    krvn_call(meth->add, buf, num, randomness);
    return;
  }
  EVP_RAND_CTX *primary = RAND_get0_primary(nullptr);
  if (primary != nullptr && num > 0)
    EVP_RAND_reseed(primary, 0, nullptr, 0, static_cast<const unsigned char *>(buf), static_cast<size_t>(num));
}

int RAND_status(void) {
  const RAND_METHOD *meth = RAND_get_rand_method();
  // A foreign record without a status hook counts as not ready. With the built-in record, or none
  // at all, the primary's state decides.
  if (meth != nullptr && meth != RAND_Korvane()) return meth->status != nullptr ? krvn_call(meth->status) : 0;
  EVP_RAND_CTX *primary = RAND_get0_primary(nullptr);
  return primary != nullptr && EVP_RAND_get_state(primary) == EVP_RAND_STATE_READY ? 1 : 0;
}

int RAND_poll(void) {
  const RAND_METHOD *meth = RAND_get_rand_method();
  if (meth == nullptr) return 0;
  if (meth == RAND_Korvane()) {
    static const char kSalt[] = "polling";
    RAND_seed(kSalt, sizeof kSalt);
    return 1;
  }
  RAND_POOL *pool = krvn_rand_pool_new(256, 1, 32, KRVN_RAND_POOL_MAX_LENGTH);
  if (pool == nullptr) return 0;
  int ret = 0;
  // The pool counts entropy in bits while the hook takes bytes, hence the factor: 256 bits are
  // passed as 32.0.
  if (krvn_pool_acquire_entropy(pool) != 0 && meth->add != nullptr &&
      krvn_call(meth->add, static_cast<const void *>(krvn_rand_pool_buffer(pool)),
                static_cast<int>(krvn_rand_pool_length(pool)),
                static_cast<double>(krvn_rand_pool_entropy(pool)) * 0.125) != 0)
    ret = 1;
  krvn_rand_pool_free(pool);
  return ret;
}

int RAND_pseudo_bytes(unsigned char *buf, int num) {
  const RAND_METHOD *meth = RAND_get_rand_method();
  // A method's own result is passed on as it is; -1 with an error raised reports that there is no
  // method or no hook.
  if (meth != nullptr && meth->pseudorand != nullptr) return krvn_call(meth->pseudorand, buf, num);
  ERR_raise(ERR_LIB_RAND, RAND_R_FUNCTION_NOT_IMPLEMENTED);
  return -1;
}

void RAND_keep_random_devices_open(int keep) {
  if (rand_ready()) krvn_rand_pool_keep_random_devices_open(keep);
}

void krvn_rand_cleanup_int(void) {
  if (KRVN_G(rand_inited) == 0) return;
  const RAND_METHOD *meth = KRVN_G(default_rand_meth);
  if (meth != nullptr && meth->cleanup != nullptr) krvn_call(meth->cleanup);
  // Needs the method lock and a set rand_inited, so it must come before free_locks and the
  // clearing of the flag. The hook above runs earlier still, while the engine that may have
  // supplied it is held.
  RAND_set_rand_method(nullptr);
  krvn_rand_pool_cleanup();
  free_locks();
  krvn_release_default_drbg_ctx();
  KRVN_G(rand_inited) = 0;
}

}  // extern "C"
