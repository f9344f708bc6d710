// "SEED-SRC": the root of every generator chain. It keeps nothing but
// whether it is ready, and answers every request for seed material with a
// seed pool filled from the platform entropy source.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/rand_pool.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"

namespace {

// Serves seed material straight from the platform and stores no random bytes between calls.
// Instantiate and uninstantiate only flip the state flag, which generate and reseed require to be
// 1. Both generate and seed_get_seed build a temporary pool through filled_pool: generate copies
// its bytes to the caller, while seed_get_seed hands over the buffer itself. A buffer handed over
// that way must come back through seed_clear_seed with its length.
struct SeedSrc {
  void *provctx;
  int state;  // 0 uninitialised, 1 ready
};

// This and the next constant are the figures reported to callers by seed_src_get_ctx_params.
constexpr unsigned int kStrength = 1024;
constexpr size_t kMaxRequest = 128;

void *seed_src_new(void *provctx, void *parent, const KRVN_DISPATCH *) {
  // This generator ends the chain, so a parent is refused with an error instead of being ignored.
  KRVN_RAISE_RETURN_IF(parent != nullptr, ERR_LIB_PROV, PROV_R_SEED_SOURCES_MUST_NOT_HAVE_A_PARENT, nullptr);
  // Zeroed memory leaves state at 0, so a new source is not ready until it is instantiated.
  auto *s = static_cast<SeedSrc *>(KRVN_zalloc(sizeof(SeedSrc)));
  if (s == nullptr) return nullptr;
  s->provctx = provctx;
  return s;
}

void seed_src_free(void *vseed) { KRVN_free(vseed); }

// Strength, personalisation string and parameters are all ignored, as there is no internal state
// for them to influence.
int seed_src_instantiate(void *vseed, unsigned int, int, const unsigned char *, size_t, const KRVN_PARAM *) {
  static_cast<SeedSrc *>(vseed)->state = 1;
  return 1;
}

int seed_src_uninstantiate(void *vseed) {
  static_cast<SeedSrc *>(vseed)->state = 0;
  return 1;
}

// A secure pool with the goal and lengths given, filled from the platform;
// null (recorded) when it cannot be made.
RAND_POOL *filled_pool(unsigned int entropy, size_t min_len, size_t max_len, size_t *got) {
  RAND_POOL *pool = krvn_rand_pool_new(static_cast<int>(entropy), 1, min_len, max_len);
  // Covers only a pool that could not be created. A pool that gathered nothing is still returned,
  // with *got at 0, so callers have to check both.
  KRVN_RAISE_RETURN_IF(pool == nullptr, ERR_LIB_PROV, ERR_R_RAND_LIB, nullptr);
  *got = krvn_pool_acquire_entropy(pool);
  return pool;
}

int seed_src_generate(void *vseed, unsigned char *out, size_t outlen, unsigned int strength, int,
                      const unsigned char *, size_t) {
  KRVN_RAISE_RETURN_IF(static_cast<SeedSrc *>(vseed)->state != 1, ERR_LIB_PROV, PROV_R_NOT_INSTANTIATED, 0);
  size_t entropy = 0;
  // Strength is the entropy goal in bits. Minimum and maximum length are both outlen, so the pool
  // is sized to what out can hold: 32 bytes asked for means a 32-byte pool.
  RAND_POOL *pool = filled_pool(strength, outlen, outlen, &entropy);
  if (pool == nullptr) return 0;
  // With no entropy gathered, out stays untouched and the call returns 0.
  if (entropy > 0) std::memcpy(out, krvn_rand_pool_buffer(pool), krvn_rand_pool_length(pool));
  krvn_rand_pool_free(pool);
  return entropy > 0 ? 1 : 0;
}

// Each request already draws fresh platform entropy, so there is nothing to refresh; only the
// ready flag is checked.
int seed_src_reseed(void *vseed, int, const unsigned char *, size_t, const unsigned char *, size_t) {
  KRVN_RAISE_RETURN_IF(static_cast<SeedSrc *>(vseed)->state != 1, ERR_LIB_PROV, PROV_R_NOT_INSTANTIATED, 0);
  return 1;
}

// The seed source shares nothing between callers, so locking is a no-op.
int seed_src_enable_locking(void *) { return 1; }
int seed_src_lock(void *) { return 1; }
void seed_src_unlock(void *) {}

int seed_src_get_ctx_params(void *vseed, KRVN_PARAM *params) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STATE);
  if (p != nullptr && !KRVN_PARAM_set_int(p, static_cast<SeedSrc *>(vseed)->state)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STRENGTH);
  if (p != nullptr && !KRVN_PARAM_set_uint(p, kStrength)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_MAX_REQUEST);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, kMaxRequest)) return 0;
  return 1;
}

const KRVN_PARAM *seed_src_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      {KRVN_RAND_PARAM_STATE, KRVN_PARAM_INTEGER, nullptr, sizeof(int), KRVN_PARAM_NOT_MODIFIED},
      {KRVN_RAND_PARAM_STRENGTH, KRVN_PARAM_UNSIGNED_INTEGER, nullptr, sizeof(unsigned int), KRVN_PARAM_NOT_MODIFIED},
      {KRVN_RAND_PARAM_MAX_REQUEST, KRVN_PARAM_UNSIGNED_INTEGER, nullptr, sizeof(size_t), KRVN_PARAM_NOT_MODIFIED},
      {nullptr, 0, nullptr, 0, 0}};
  return known;
}

// Nothing secret is stored in the record, so there is nothing to inspect.
int seed_src_verify_zeroization(void *) { return 1; }

size_t seed_get_seed(void *, unsigned char **seed, int entropy, size_t min_len, size_t max_len, int,
                     const unsigned char *adin, size_t adin_len) {
  size_t got = 0;
  RAND_POOL *pool = filled_pool(static_cast<unsigned int>(entropy), min_len, max_len, &got);
  if (pool == nullptr) return 0;
  size_t len = 0;
  if (got > 0) {
    // The loop below divides by this length, so it may only run when the pool has gathered
    // something. Additional input longer than the seed wraps round: with len 32, byte 32 is XORed
    // into p[0] again.
    len = krvn_rand_pool_length(pool);
    // Detaching passes ownership of the bytes to the caller, so freeing the pool further down does
    // not release them.
    unsigned char *p = krvn_rand_pool_detach(pool);
    // Children of one seed source pass their own address here, so no two
    // of them are seeded alike.
    for (size_t i = 0; i < adin_len; ++i) p[i % len] ^= adin[i];
    *seed = p;
  } else {
    // *seed is left unset on this path; the returned length of 0 is what tells the caller.
    ERR_raise(ERR_LIB_PROV, PROV_R_ENTROPY_SOURCE_STRENGTH_TOO_WEAK);
  }
  krvn_rand_pool_free(pool);
  return len;
}

// Wipes and frees a buffer detached from a secure pool, so len has to be the length seed_get_seed
// returned.
void seed_clear_seed(void *, unsigned char *seed, size_t len) { KRVN_secure_clear_free(seed, len); }

}  // namespace

// There is no nonce entry and no settable parameter here, so a child has to obtain its nonce some
// other way.
extern "C" const KRVN_DISPATCH krvn_seed_src_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, seed_src_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, seed_src_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_INSTANTIATE, seed_src_instantiate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNINSTANTIATE, seed_src_uninstantiate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, seed_src_generate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_RESEED, seed_src_reseed),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_ENABLE_LOCKING, seed_src_enable_locking),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_LOCK, seed_src_lock),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNLOCK, seed_src_unlock),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GETTABLE_CTX_PARAMS, seed_src_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_CTX_PARAMS, seed_src_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_VERIFY_ZEROIZATION, seed_src_verify_zeroization),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_SEED, seed_get_seed),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_CLEAR_SEED, seed_clear_seed),
    KRVN_DISPATCH_END,
};
