// Entropy and nonces for providers, behind the core's seeding upcalls: the
// context's seed source when it has one, the platform entropy source and
// the task's nonce data otherwise.
#include "crypto/rand/rand_local.h"
#include "include/internal/evp_rand.h"
#include "include/internal/rand_pool.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

// The seed source when it can hand out seeds itself.
EVP_RAND_CTX *seeding_source(KRVN_LIB_CTX *libctx) {
  // This lookup makes no seed source, so a context that has none yet gives null and the callers
  // take the platform route.
  EVP_RAND_CTX *seed = krvn_rand_get0_seed_noncreating(libctx);
  return seed != nullptr && evp_rand_can_seed(seed) ? seed : nullptr;
}

}  // namespace

extern "C" {

// Gathers entropy in a temporary pool and hands its buffer to the caller, who returns it through
// krvn_rand_cleanup_entropy. A result of 0 means failure, and *pout is untouched if the pool
// cannot be made or acquires nothing.
size_t krvn_rand_get_entropy(KRVN_LIB_CTX *, unsigned char **pout, int entropy, size_t min_len, size_t max_len) {
  RAND_POOL *pool = krvn_rand_pool_new(entropy, 1, min_len, max_len);
  if (pool == nullptr) {
    ERR_raise(ERR_LIB_RAND, ERR_R_RAND_LIB);
    return 0;
  }
  size_t ret = 0;
  if (krvn_pool_acquire_entropy(pool) > 0) {
    // The length is read before the detach, which takes the buffer out of the pool so that the
    // free below does not take it along.
    ret = krvn_rand_pool_length(pool);
    *pout = krvn_rand_pool_detach(pool);
  }
  krvn_rand_pool_free(pool);
  return ret;
}

size_t krvn_rand_get_user_entropy(KRVN_LIB_CTX *libctx, unsigned char **pout, int entropy, size_t min_len,
                                  size_t max_len) {
  if (EVP_RAND_CTX *seed = seeding_source(libctx))
    return evp_rand_get_seed(seed, pout, entropy, min_len, max_len, 0, nullptr, 0);
  return krvn_rand_get_entropy(libctx, pout, entropy, min_len, max_len);
}

void krvn_rand_cleanup_entropy(KRVN_LIB_CTX *, unsigned char *buf, size_t len) {
  KRVN_secure_clear_free(buf, static_cast<uint32_t>(len));
}

// Follows the same choice as krvn_rand_get_user_entropy: a seed source that can hand out seeds
// clears its own buffer, otherwise the platform cleanup does.
void krvn_rand_cleanup_user_entropy(KRVN_LIB_CTX *libctx, unsigned char *buf, size_t len) {
  if (EVP_RAND_CTX *seed = seeding_source(libctx)) {
    evp_rand_clear_seed(seed, buf, len);
    return;
  }
  krvn_rand_cleanup_entropy(libctx, buf, len);
}

// Builds the nonce from the platform's data followed by the salt, if there is one. Both are added
// with an entropy count of 0, and the pool asks for none, since a nonce has to be distinct rather
// than unpredictable.
size_t krvn_rand_get_nonce(KRVN_LIB_CTX *, unsigned char **pout, size_t min_len, size_t max_len, const void *salt,
                           size_t salt_len) {
  RAND_POOL *pool = krvn_rand_pool_new(0, 0, min_len, max_len);
  if (pool == nullptr) {
    ERR_raise(ERR_LIB_RAND, ERR_R_RAND_LIB);
    return 0;
  }
  size_t ret = 0;
  if (krvn_pool_add_nonce_data(pool) != 0 &&
      (salt == nullptr || krvn_rand_pool_add(pool, static_cast<const unsigned char *>(salt), salt_len, 0) != 0)) {
    ret = krvn_rand_pool_length(pool);
    *pout = krvn_rand_pool_detach(pool);
  }
  krvn_rand_pool_free(pool);
  return ret;
}

// With a seed source the nonce is exactly min_len generated bytes, the salt serving as additional
// input; max_len matters only on the fallback route. Unlike entropy, this needs no
// evp_rand_can_seed test because it uses the ordinary generate call.
size_t krvn_rand_get_user_nonce(KRVN_LIB_CTX *libctx, unsigned char **pout, size_t min_len, size_t max_len,
                                const void *salt, size_t salt_len) {
  EVP_RAND_CTX *seed = krvn_rand_get0_seed_noncreating(libctx);
  if (seed == nullptr) return krvn_rand_get_nonce(libctx, pout, min_len, max_len, salt, salt_len);
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(min_len));
  if (buf == nullptr) return 0;
  if (EVP_RAND_generate(seed, buf, min_len, 0, 0, static_cast<const unsigned char *>(salt), salt_len) == 0) {
    KRVN_clear_free(buf, static_cast<uint32_t>(min_len));
    return 0;
  }
  *pout = buf;
  return min_len;
}

void krvn_rand_cleanup_nonce(KRVN_LIB_CTX *, unsigned char *buf, size_t len) {
  KRVN_clear_free(buf, static_cast<uint32_t>(len));
}

// No look at the seed source is needed, as both routes of krvn_rand_get_user_nonce end in the same
// kind of release.
void krvn_rand_cleanup_user_nonce(KRVN_LIB_CTX *libctx, unsigned char *buf, size_t len) {
  krvn_rand_cleanup_nonce(libctx, buf, len);
}

}  // extern "C"
