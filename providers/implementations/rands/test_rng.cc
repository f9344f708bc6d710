// "TEST-RAND": a deterministic generator for tests. It hands out exactly
// the entropy and nonce it was given, so that a generator chained under it
// reproduces a published known answer, or, with "generate" set, a fixed
// xorshift stream.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/rands/drbg_local.h"
#include "providers/implementations/rands/rands.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Any non-zero value; the same for every instance and every instantiate.
constexpr uint32_t kSeedStart = 221953166u;

// Works in one of two modes. With generate at 0, output is copied from the stored entropy and
// nonce; otherwise bytes come from the xorshift state in seed. Tests load the values through
// parameters before or during instantiate.
struct TestRng {
  void *provctx;
  unsigned int generate;
  int state;
  // Upper limit for requests. It starts at 0, so any request for a positive strength fails until
  // the parameter has been set.
  unsigned int strength;
  size_t max_request;
  // Both buffers are owned copies, replaced by take_octets and released in test_rng_free.
  unsigned char *entropy, *nonce;
  // entropy_pos counts the bytes already handed out by generate and never exceeds entropy_len,
  // which keeps the subtraction in generate from wrapping.
  size_t entropy_len, entropy_pos, nonce_len;
  // Null until locking is enabled, and the lock functions then do nothing.
  CRYPTO_RWLOCK *lock;
  uint32_t seed;
};

// A 32-bit xorshift step that returns the low byte of the new state. From state 1 the shifts give
// 0x2001, 0x2001 and then 0x42021, so the byte is 0x21. State 0 would map to itself for ever,
// which is why the start value must not be zero.
unsigned char xorshift_byte(TestRng *t) {
  uint32_t x = t->seed;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  t->seed = x;
  return static_cast<unsigned char>(x & 0xff);
}

// The parent arguments are ignored, since all output comes from test parameters or the xorshift
// state.
void *test_rng_new(void *provctx, void *, const KRVN_DISPATCH *) {
  auto *t = static_cast<TestRng *>(KRVN_zalloc(sizeof(TestRng)));
  if (t == nullptr) return nullptr;
  t->max_request = KRVN_DRBG_MAX_LENGTH;
  t->provctx = provctx;
  return t;
}

void test_rng_free(void *vt) {
  auto *t = static_cast<TestRng *>(vt);
  if (t == nullptr) return;
  KRVN_free(t->entropy);
  KRVN_free(t->nonce);
  CRYPTO_THREAD_lock_free(t->lock);
  KRVN_free(t);
}

// An octet string copied into a fresh allocation that replaces *dst.
int take_octets(const KRVN_PARAM *p, unsigned char **dst, size_t *len) {
  // A null pointer with a maximum of 0 asks the getter to allocate the copy itself.
  void *copy = nullptr;
  size_t n = 0;
  if (!KRVN_PARAM_get_octet_string(p, &copy, 0, &n)) return 0;
  // The old buffer is dropped only after the copy has succeeded, so a failed read leaves the
  // previous value in place.
  KRVN_free(*dst);
  *dst = static_cast<unsigned char *>(copy);
  *len = n;
  return 1;
}

// Parameters are applied one by one, so a failure part-way leaves the earlier ones in force.
int test_rng_set_ctx_params(void *vt, const KRVN_PARAM params[]) {
  auto *t = static_cast<TestRng *>(vt);
  if (params == nullptr || params->key == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_RAND_PARAM_STRENGTH);
  if (p != nullptr && !KRVN_PARAM_get_uint(p, &t->strength)) return 0;
  p = KRVN_PARAM_locate_const(params, KRVN_RAND_PARAM_TEST_ENTROPY);
  if (p != nullptr) {
    if (!take_octets(p, &t->entropy, &t->entropy_len)) return 0;
    // New entropy is read from its beginning, whatever was consumed from the old buffer.
    t->entropy_pos = 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_RAND_PARAM_TEST_NONCE);
  if (p != nullptr && !take_octets(p, &t->nonce, &t->nonce_len)) return 0;
  p = KRVN_PARAM_locate_const(params, KRVN_RAND_PARAM_MAX_REQUEST);
  if (p != nullptr && !KRVN_PARAM_get_size_t(p, &t->max_request)) return 0;
  p = KRVN_PARAM_locate_const(params, KRVN_RAND_PARAM_GENERATE);
  if (p != nullptr && !KRVN_PARAM_get_uint(p, &t->generate)) return 0;
  return 1;
}

int test_rng_instantiate(void *vt, unsigned int strength, int, const unsigned char *, size_t,
                         const KRVN_PARAM params[]) {
  auto *t = static_cast<TestRng *>(vt);
  // Parameters are applied before the comparison, so a strength given in this same call counts: a
  // new instance with 256 in params can be instantiated at 256.
  if (!test_rng_set_ctx_params(t, params) || strength > t->strength) return 0;
  // Restarting here makes every instantiation produce the same stream.
  t->seed = kSeedStart;
  t->state = KRVN_DRBG_READY;
  t->entropy_pos = 0;
  return 1;
}

// The stored entropy and nonce are kept, so a later instantiate replays them from the start.
int test_rng_uninstantiate(void *vt) {
  auto *t = static_cast<TestRng *>(vt);
  t->state = KRVN_DRBG_UNINITIALISED;
  t->entropy_pos = 0;
  return 1;
}

int test_rng_generate(void *vt, unsigned char *out, size_t outlen, unsigned int strength, int,
                      const unsigned char *, size_t) {
  auto *t = static_cast<TestRng *>(vt);
  if (strength > t->strength) return 0;
  if (t->generate) {
    for (size_t i = 0; i < outlen; ++i) out[i] = xorshift_byte(t);
    return 1;
  }
  // Never gives a short answer: with 48 bytes stored and 32 already used, another request for 32
  // fails and leaves the position alone.
  if (t->entropy_len - t->entropy_pos < outlen) return 0;
  std::memcpy(out, t->entropy + t->entropy_pos, outlen);
  t->entropy_pos += outlen;
  return 1;
}

// Accepts and ignores everything, so a reseed does not disturb the expected output sequence.
int test_rng_reseed(void *, int, const unsigned char *, size_t, const unsigned char *, size_t) { return 1; }

// A null out asks only for the length. Unlike entropy, the stored nonce is not consumed, so each
// call returns the same bytes.
size_t test_rng_nonce(void *vt, unsigned char *out, unsigned int strength, size_t min_noncelen, size_t) {
  auto *t = static_cast<TestRng *>(vt);
  if (strength > t->strength) return 0;
  if (t->generate) {
    // A length query draws no bytes, so it does not shift the xorshift stream for the call that
    // follows.
    if (out != nullptr)
      for (size_t i = 0; i < min_noncelen; ++i) out[i] = xorshift_byte(t);
    return min_noncelen;
  }
  if (t->nonce == nullptr) return 0;
  if (out != nullptr) std::memcpy(out, t->nonce, t->nonce_len);
  return t->nonce_len;
}

int test_rng_enable_locking(void *vt) {
  auto *t = static_cast<TestRng *>(vt);
  // A repeated call keeps the existing lock; replacing it could pull it away from a thread that
  // holds it.
  if (t == nullptr || t->lock != nullptr) return 1;
  t->lock = CRYPTO_THREAD_lock_new();
  if (t->lock == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_CREATE_LOCK);
    return 0;
  }
  return 1;
}

int test_rng_lock(void *vt) {
  auto *t = static_cast<TestRng *>(vt);
  // Running without a lock counts as success, so callers need not know whether locking was
  // enabled.
  if (t == nullptr || t->lock == nullptr) return 1;
  return CRYPTO_THREAD_write_lock(t->lock);
}

void test_rng_unlock(void *vt) {
  auto *t = static_cast<TestRng *>(vt);
  if (t != nullptr && t->lock != nullptr) CRYPTO_THREAD_unlock(t->lock);
}

// Reports state and settings only; the stored entropy and nonce cannot be read back through
// parameters.
int test_rng_get_ctx_params(void *vt, KRVN_PARAM params[]) {
  auto *t = static_cast<TestRng *>(vt);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STATE);
  if (p != nullptr && !KRVN_PARAM_set_int(p, t->state)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STRENGTH);
  if (p != nullptr && !KRVN_PARAM_set_uint(p, t->strength)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_MAX_REQUEST);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, t->max_request)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_GENERATE);
  if (p != nullptr && !KRVN_PARAM_set_uint(p, t->generate)) return 0;
  return 1;
}

const KRVN_PARAM *test_rng_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_RAND_PARAM_STATE, KRVN_PARAM_INTEGER, sizeof(int)),
      param_descr(KRVN_RAND_PARAM_STRENGTH, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_descr(KRVN_RAND_PARAM_MAX_REQUEST, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_descr(KRVN_RAND_PARAM_GENERATE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_end()};
  return known;
}

const KRVN_PARAM *test_rng_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_RAND_PARAM_TEST_ENTROPY, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_RAND_PARAM_TEST_NONCE, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_RAND_PARAM_STRENGTH, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_descr(KRVN_RAND_PARAM_MAX_REQUEST, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_descr(KRVN_RAND_PARAM_GENERATE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_end()};
  return known;
}

int test_rng_verify_zeroization(void *) { return 1; }

// The stored entropy itself, read-only: the caller has no clear seed to
// call and leaves the buffer alone.
size_t test_rng_get_seed(void *vt, unsigned char **pout, int, size_t, size_t max_len, int, const unsigned char *,
                         size_t) {
  auto *t = static_cast<TestRng *>(vt);
  *pout = t->entropy;
  // Caps the length at max_len, so 48 stored bytes with a maximum of 32 give 32. entropy_pos is
  // neither used nor moved, so every call starts at the first byte.
  return t->entropy_len > max_len ? max_len : t->entropy_len;
}

}  // namespace

// Includes a nonce entry, which lets tests fix a child's nonce as well as its entropy.
extern "C" const KRVN_DISPATCH krvn_test_rng_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, test_rng_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, test_rng_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_INSTANTIATE, test_rng_instantiate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNINSTANTIATE, test_rng_uninstantiate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, test_rng_generate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_RESEED, test_rng_reseed),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NONCE, test_rng_nonce),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_ENABLE_LOCKING, test_rng_enable_locking),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_LOCK, test_rng_lock),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNLOCK, test_rng_unlock),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GETTABLE_CTX_PARAMS, test_rng_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_SETTABLE_CTX_PARAMS, test_rng_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_CTX_PARAMS, test_rng_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_SET_CTX_PARAMS, test_rng_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_VERIFY_ZEROIZATION, test_rng_verify_zeroization),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_SEED, test_rng_get_seed),
    KRVN_DISPATCH_END,
};
