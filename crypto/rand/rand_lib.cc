// The random front end: each library context's generator chain (a seed
// source, a primary fed by it, and a public and a private generator per
// task fed by the primary), made lazily from the configured types, and the
// byte calls that draw from it.
#include <cstring>
#include <initializer_list>

#include "crypto/rand/rand_local.h"
#include "include/internal/evp_rand.h"
#include "include/internal/init.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/property.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/init.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"

namespace {

// Keeps one RAND_GLOBAL per library context and serves random bytes from the generators it holds.
// A byte call goes through draw to the task's public or private generator; task_generator makes
// that on first use with the shared primary as parent, and RAND_get0_primary in turn makes the
// primary and its seed source. The lock guards the primary, the seed pointer and the configured
// strings, while the task generators sit in thread-local slots and need no lock to find. Types
// must be chosen before the objects they describe exist, or the setters refuse them.
constexpr const char kDefaultRng[] = "CTR-DRBG";
constexpr const char kDefaultCipher[] = "AES-256-CTR";
constexpr const char kDefaultSeed[] = "SEED-SRC";
// The seed source never comes from a validated module: it is the
// platform's own.
constexpr const char kNoFips[] = "-fips";

// The generators reseed by count or by age. The primary has the lower count, 256 against 65536, as
// its requests come from the task generators below it rather than from each byte call; the task
// generators have the shorter interval, 420 seconds against 3600.
constexpr unsigned int kPrimaryReseedRequests = 256;
constexpr time_t kPrimaryReseedSeconds = 3600;
constexpr unsigned int kTaskReseedRequests = 65536;
constexpr time_t kTaskReseedSeconds = 420;

// The configured strings one generator is made from, copied under the lock
// so that a concurrent change cannot free them while they are used.
struct RngConfig {
  char *name = nullptr;
  char *cipher = nullptr;
  char *digest = nullptr;
  char *propq = nullptr;
  // False when the lock or a copy failed. A null string with ok still true means the setting is
  // not configured, so callers must test ok before they fall back to a default.
  bool ok = true;

  RngConfig(const RngConfig &) = delete;
  RngConfig &operator=(const RngConfig &) = delete;
  explicit RngConfig(RAND_GLOBAL *dgbl) {
    if (CRYPTO_THREAD_read_lock(dgbl->lock) == 0) {
      ok = false;
      return;
    }
    ok = copy(&name, dgbl->rng_name) && copy(&cipher, dgbl->rng_cipher) && copy(&digest, dgbl->rng_digest) &&
         copy(&propq, dgbl->rng_propq);
    CRYPTO_THREAD_unlock(dgbl->lock);
  }
  // Also runs after a partial copy; members not reached are still null.
  ~RngConfig() {
    KRVN_free(name);
    KRVN_free(cipher);
    KRVN_free(digest);
    KRVN_free(propq);
  }
  // An unset source counts as success and leaves the target null, which keeps "not configured"
  // apart from "out of memory".
  static bool copy(char **to, const char *from) {
    if (from == nullptr) return true;
    return (*to = KRVN_strdup(from)) != nullptr;
  }
};

// The strings the seed source is made from. They are copied with RngConfig::copy and follow the
// same rule: null with ok true means unset.
struct SeedConfig {
  char *name = nullptr;
  char *propq = nullptr;
  bool ok = true;

  SeedConfig(const SeedConfig &) = delete;
  SeedConfig &operator=(const SeedConfig &) = delete;
  // Read by the maker of the primary, which holds the lock already.
  explicit SeedConfig(RAND_GLOBAL *dgbl) {
    ok = RngConfig::copy(&name, dgbl->seed_name) && RngConfig::copy(&propq, dgbl->seed_propq);
  }
  ~SeedConfig() {
    KRVN_free(name);
    KRVN_free(propq);
  }
};

// Parsed property lists and their text, freed however the merge ends.
struct MergedQuery {
  KRVN_PROPERTY_LIST *configured = nullptr;
  KRVN_PROPERTY_LIST *no_fips = nullptr;
  KRVN_PROPERTY_LIST *merged = nullptr;
  char *text = nullptr;
  MergedQuery() = default;
  MergedQuery(const MergedQuery &) = delete;
  MergedQuery &operator=(const MergedQuery &) = delete;
  ~MergedQuery() {
    KRVN_free(text);
    krvn_property_free(merged);
    krvn_property_free(no_fips);
    krvn_property_free(configured);
  }
};

// Makes and instantiates the seed source, or returns null with nothing left allocated. A
// configured name is fetched with its query as it stands; the default type gets "-fips", alone or
// merged ahead of the configured query. It has no parent, being the root of the chain.
EVP_RAND_CTX *rand_new_seed(KRVN_LIB_CTX *libctx) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(libctx);
  if (dgbl == nullptr) return nullptr;
  SeedConfig cfg(dgbl);
  if (!cfg.ok) return nullptr;

  EVP_RAND *rand;
  if (cfg.name != nullptr) {
    rand = EVP_RAND_fetch(libctx, cfg.name, cfg.propq);
  } else if (cfg.propq == nullptr || cfg.propq[0] == '\0') {
    rand = EVP_RAND_fetch(libctx, kDefaultSeed, kNoFips);
  } else {
    // "-fips" goes first so that it wins over a "fips" clause of the
    // configured query.
    MergedQuery q;
    if ((q.configured = krvn_parse_query(libctx, cfg.propq, 1)) == nullptr) {
      ERR_raise(ERR_LIB_RAND, RAND_R_INVALID_PROPERTY_QUERY);
      return nullptr;
    }
    if ((q.no_fips = krvn_parse_query(libctx, kNoFips, 1)) == nullptr ||
        (q.merged = krvn_property_merge(q.no_fips, q.configured)) == nullptr) {
      ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
    // The first call, without a buffer, only measures the text; the second writes it into a block
    // of that size.
    const size_t len = krvn_property_list_to_string(libctx, q.merged, nullptr, 0);
    if (len == 0) {
      ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
    if ((q.text = static_cast<char *>(KRVN_malloc(len))) == nullptr) {
      ERR_raise(ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
    if (krvn_property_list_to_string(libctx, q.merged, q.text, len) == 0) {
      ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
    rand = EVP_RAND_fetch(libctx, kDefaultSeed, q.text);
  }
  if (rand == nullptr) {
    ERR_raise(ERR_LIB_RAND, RAND_R_UNABLE_TO_FETCH_DRBG);
    return nullptr;
  }
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(rand, nullptr);
  // The context is what gets passed on, so the fetched reference is given up here, before the
  // test, and the failure path has nothing more to free.
  EVP_RAND_free(rand);
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_RAND, RAND_R_UNABLE_TO_CREATE_DRBG);
    return nullptr;
  }
  if (EVP_RAND_instantiate(ctx, 0, 0, nullptr, 0, nullptr) == 0) {
    ERR_raise(ERR_LIB_RAND, RAND_R_ERROR_INSTANTIATING_DRBG);
    EVP_RAND_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Makes a generator fed by parent, used both for the primary and for the task generators. A null
// parent is allowed: that is the primary of a context without a seed source. The caller owns the
// result; on null nothing is left behind.
EVP_RAND_CTX *rand_new_drbg(KRVN_LIB_CTX *libctx, EVP_RAND_CTX *parent, unsigned int reseed_requests,
                            time_t reseed_seconds) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(libctx);
  if (dgbl == nullptr) return nullptr;
  RngConfig cfg(dgbl);
  if (!cfg.ok) return nullptr;

  EVP_RAND *rand = EVP_RAND_fetch(libctx, cfg.name != nullptr ? cfg.name : kDefaultRng, cfg.propq);
  if (rand == nullptr) {
    ERR_raise(ERR_LIB_RAND, RAND_R_UNABLE_TO_FETCH_DRBG);
    return nullptr;
  }
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(rand, parent);
  EVP_RAND_free(rand);
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_RAND, RAND_R_UNABLE_TO_CREATE_DRBG);
    return nullptr;
  }

  // Cipher, digest, MAC and derivation function are passed only if the fetched type lists them as
  // settable, since a configured type need not use a block cipher, for instance.
  const KRVN_PARAM *settables = EVP_RAND_CTX_settable_params(ctx);
  // Room for the fullest case exactly: cipher, digest, properties, MAC, derivation function, the
  // two reseed limits and the end marker make 8. One more parameter needs a larger array.
  KRVN_PARAM params[8];
  KRVN_PARAM *p = params;
  // The parameters point at their values rather than holding them, so mac, use_df, the two limits
  // and the strings of cfg must live until the instantiate call returns.
  char mac[] = "HMAC";
  int use_df = 1;
  if (KRVN_PARAM_locate_const(settables, KRVN_DRBG_PARAM_CIPHER) != nullptr) {
    char *cipher = cfg.cipher != nullptr ? cfg.cipher : const_cast<char *>(kDefaultCipher);
    *p++ = KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_CIPHER, cipher, 0);
  }
  // Unlike the cipher, the digest has no default here; without a configured one the parameter is
  // left out.
  if (cfg.digest != nullptr && KRVN_PARAM_locate_const(settables, KRVN_DRBG_PARAM_DIGEST) != nullptr)
    *p++ = KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_DIGEST, cfg.digest, 0);
  if (cfg.propq != nullptr) *p++ = KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_PROPERTIES, cfg.propq, 0);
  if (KRVN_PARAM_locate_const(settables, KRVN_DRBG_PARAM_MAC) != nullptr)
    *p++ = KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_MAC, mac, 0);
  if (KRVN_PARAM_locate_const(settables, KRVN_DRBG_PARAM_USE_DF) != nullptr)
    *p++ = KRVN_PARAM_construct_int(KRVN_DRBG_PARAM_USE_DF, &use_df);
  *p++ = KRVN_PARAM_construct_uint(KRVN_DRBG_PARAM_RESEED_REQUESTS, &reseed_requests);
  *p++ = KRVN_PARAM_construct_time_t(KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL, &reseed_seconds);
  *p = KRVN_PARAM_construct_end();
  if (EVP_RAND_instantiate(ctx, 0, 0, nullptr, 0, params) == 0) {
    ERR_raise(ERR_LIB_RAND, RAND_R_ERROR_INSTANTIATING_DRBG);
    EVP_RAND_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// A task's stop handler: its generators of the context go with it.
void rand_delete_thread_state(void *arg) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(static_cast<KRVN_LIB_CTX *>(arg));
  if (dgbl == nullptr) return;
  for (CRYPTO_THREAD_LOCAL *key : {&dgbl->public_key, &dgbl->private_key}) {
    auto *rand = static_cast<EVP_RAND_CTX *>(CRYPTO_THREAD_get_local(key));
    // The slot is emptied before the free so that it never holds a pointer to a freed generator.
    CRYPTO_THREAD_set_local(key, nullptr);
    EVP_RAND_CTX_free(rand);
  }
}

// The calling task's public or private generator, made on first use. The
// first of the two a task makes registers the handler that frees both.
EVP_RAND_CTX *task_generator(KRVN_LIB_CTX *libctx, bool want_public) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(libctx);
  if (dgbl == nullptr) return nullptr;
  CRYPTO_THREAD_LOCAL *key = want_public ? &dgbl->public_key : &dgbl->private_key;
  CRYPTO_THREAD_LOCAL *other = want_public ? &dgbl->private_key : &dgbl->public_key;
  // The usual path ends here: the slot belongs to the calling task alone, so no lock is taken.
  if (auto *rand = static_cast<EVP_RAND_CTX *>(CRYPTO_THREAD_get_local(key))) return rand;
  EVP_RAND_CTX *primary = RAND_get0_primary(libctx);
  if (primary == nullptr) return nullptr;
  // The stop handler gets this pointer as its argument and finds the RAND_GLOBAL through it, so it
  // has to name the actual context even when the caller passed null for the default one.
  KRVN_LIB_CTX *concrete = krvn_lib_ctx_get_concrete(libctx);
  if (concrete == nullptr) return nullptr;
  // A filled other slot is taken as the sign that the handler is registered. Registering comes
  // before making the generator, so a refusal leaves nothing to free.
  if (CRYPTO_THREAD_get_local(other) == nullptr &&
      krvn_init_thread_start(nullptr, concrete, rand_delete_thread_state) == 0)
    return nullptr;
  EVP_RAND_CTX *rand = rand_new_drbg(concrete, primary, kTaskReseedRequests, kTaskReseedSeconds);
  CRYPTO_THREAD_set_local(key, rand);
  return rand;
}

// Puts a caller's generator into the calling task's slot; other tasks keep theirs. On success the
// slot takes ownership and the previous generator is freed. On failure the old one stays in place
// and rand remains the caller's.
int set0_generator(KRVN_LIB_CTX *libctx, bool want_public, EVP_RAND_CTX *rand) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(libctx);
  if (dgbl == nullptr) return 0;
  CRYPTO_THREAD_LOCAL *key = want_public ? &dgbl->public_key : &dgbl->private_key;
  auto *old = static_cast<EVP_RAND_CTX *>(CRYPTO_THREAD_get_local(key));
  const int r = CRYPTO_THREAD_set_local(key, rand);
  if (r > 0) EVP_RAND_CTX_free(old);
  return r;
}

// An installed record other than the built-in one takes the bytes away
// from the chain; otherwise the task's generator of the kind serves. The
// caller's name goes with the error it reports.
int draw(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength,
         EVP_RAND_CTX *(*generator)(KRVN_LIB_CTX *), const char *func) {
  const RAND_METHOD *meth = RAND_get_rand_method();
  if (meth != nullptr && meth != RAND_Korvane()) {
    // The error is put together by hand because func, the name of the public call, has to appear
    // in it; raising it the ordinary way would name draw.
    if (meth->bytes == nullptr) {
      ERR_new();
      ERR_set_debug(KRVN_FILE, __LINE__, func);
      ERR_set_error(ERR_LIB_RAND, RAND_R_FUNCTION_NOT_IMPLEMENTED, nullptr);
      return -1;
    }
    // An installed method takes an int length and no strength, so the requested strength plays no
    // part on this route.
    return krvn_call(meth->bytes, buf, static_cast<int>(num));
  }
  // Reached through a function pointer, so the public and private calls share all the code above
  // and differ only in the slot they draw from.
  EVP_RAND_CTX *rand = generator(ctx);
  if (rand == nullptr) return 0;
  return EVP_RAND_generate(rand, buf, num, strength, 0, nullptr, 0);
}

}  // namespace

namespace krvn::rand {

// Takes a copy before freeing the old string, so a failed allocation leaves the field as it was. A
// null value clears the field, which brings the built-in default back into use.
bool replace_string(char **field, const char *value) {
  char *copy = nullptr;
  if (value != nullptr && (copy = KRVN_strdup(value)) == nullptr) return false;
  KRVN_free(*field);
  *field = copy;
  return true;
}

}  // namespace krvn::rand

extern "C" {

RAND_GLOBAL *krvn_rand_get_global(KRVN_LIB_CTX *libctx) {
  return static_cast<RAND_GLOBAL *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_DRBG_INDEX));
}

// Sets up the per-context state with no generators in it; the zeroed block makes the primary, the
// seed and all the strings start out as null. Each failure undoes the earlier steps in reverse
// order.
void *krvn_rand_ctx_new(KRVN_LIB_CTX *) {
  auto *dgbl = static_cast<RAND_GLOBAL *>(KRVN_zalloc(sizeof(RAND_GLOBAL)));
  if (dgbl == nullptr) return nullptr;
  if (KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr) == 0) {
    KRVN_free(dgbl);
    return nullptr;
  }
  if ((dgbl->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    KRVN_free(dgbl);
    return nullptr;
  }
  if (CRYPTO_THREAD_init_local(&dgbl->private_key, nullptr) == 0) {
    CRYPTO_THREAD_lock_free(dgbl->lock);
    KRVN_free(dgbl);
    return nullptr;
  }
  if (CRYPTO_THREAD_init_local(&dgbl->public_key, nullptr) == 0) {
    CRYPTO_THREAD_cleanup_local(&dgbl->private_key);
    CRYPTO_THREAD_lock_free(dgbl->lock);
    KRVN_free(dgbl);
    return nullptr;
  }
  return dgbl;
}

// Frees what belongs to the context itself. The task generators are not reached from here;
// rand_delete_thread_state frees those task by task.
void krvn_rand_ctx_free(void *vdgbl) {
  auto *dgbl = static_cast<RAND_GLOBAL *>(vdgbl);
  if (dgbl == nullptr) return;
  CRYPTO_THREAD_lock_free(dgbl->lock);
  CRYPTO_THREAD_cleanup_local(&dgbl->private_key);
  CRYPTO_THREAD_cleanup_local(&dgbl->public_key);
  // The primary holds a reference on the seed source, so it goes first.
  EVP_RAND_CTX_free(dgbl->primary);
  EVP_RAND_CTX_free(dgbl->seed);
  for (char *s : {dgbl->rng_name, dgbl->rng_cipher, dgbl->rng_digest, dgbl->rng_propq, dgbl->seed_name,
                  dgbl->seed_propq})
    KRVN_free(s);
  KRVN_free(dgbl);
}

// Reports the seed source without making one, so null can simply mean that no primary has been
// asked for yet. The pointer is borrowed: the RAND_GLOBAL keeps ownership and the caller must not
// free it.
EVP_RAND_CTX *krvn_rand_get0_seed_noncreating(KRVN_LIB_CTX *libctx) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(libctx);
  if (dgbl == nullptr || CRYPTO_THREAD_read_lock(dgbl->lock) == 0) return nullptr;
  EVP_RAND_CTX *seed = dgbl->seed;
  CRYPTO_THREAD_unlock(dgbl->lock);
  return seed;
}

// Returns the shared primary, making it and the seed source on first use. The read lock covers the
// common case. The result is borrowed and lives as long as the context's RAND_GLOBAL.
EVP_RAND_CTX *RAND_get0_primary(KRVN_LIB_CTX *ctx) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(ctx);
  if (dgbl == nullptr || CRYPTO_THREAD_read_lock(dgbl->lock) == 0) return nullptr;
  EVP_RAND_CTX *ret = dgbl->primary;
  CRYPTO_THREAD_unlock(dgbl->lock);
  if (ret != nullptr) return ret;

  if (CRYPTO_THREAD_write_lock(dgbl->lock) == 0) return nullptr;
  // Looked at again because another task may have made the primary between the release of the read
  // lock and the grant of the write lock; without this a second one would overwrite the first.
  if ((ret = dgbl->primary) != nullptr) {
    CRYPTO_THREAD_unlock(dgbl->lock);
    return ret;
  }
  // A seed source left by an earlier attempt whose primary failed is used again.
  if (dgbl->seed == nullptr) {
    // Without a seed source the primary draws on the core's entropy
    // upcall instead; the failure is no error of the caller's.
    ERR_set_mark();
    dgbl->seed = rand_new_seed(ctx);
    ERR_pop_to_mark();
  }
  // A failure leaves the field null, so the next call tries again.
  ret = dgbl->primary = rand_new_drbg(ctx, dgbl->seed, kPrimaryReseedRequests, kPrimaryReseedSeconds);
  // Every task of the context shares the primary.
  if (ret != nullptr && EVP_RAND_enable_locking(ret) == 0) {
    // A primary that cannot lock must not be handed to several tasks, so it is dropped and the
    // field cleared while the write lock still keeps others from seeing it.
    ERR_raise(ERR_LIB_EVP, EVP_R_UNABLE_TO_ENABLE_LOCKING);
    EVP_RAND_CTX_free(ret);
    ret = dgbl->primary = nullptr;
  }
  CRYPTO_THREAD_unlock(dgbl->lock);
  return ret;
}

EVP_RAND_CTX *RAND_get0_public(KRVN_LIB_CTX *ctx) { return task_generator(ctx, true); }
EVP_RAND_CTX *RAND_get0_private(KRVN_LIB_CTX *ctx) { return task_generator(ctx, false); }

int RAND_set0_public(KRVN_LIB_CTX *ctx, EVP_RAND_CTX *rand) { return set0_generator(ctx, true, rand); }
int RAND_set0_private(KRVN_LIB_CTX *ctx, EVP_RAND_CTX *rand) { return set0_generator(ctx, false, rand); }

// The strings change under the lock: other tasks read them whenever they
// make a generator.
int RAND_set_DRBG_type(KRVN_LIB_CTX *ctx, const char *drbg, const char *propq, const char *cipher,
                       const char *digest) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(ctx);
  if (dgbl == nullptr || CRYPTO_THREAD_write_lock(dgbl->lock) == 0) return 0;
  int ok = 0;
  // Once the primary exists the types are fixed, so that task generators made later match the ones
  // already running.
  if (dgbl->primary != nullptr) {
    ERR_raise(ERR_LIB_RAND, RAND_R_ALREADY_INSTANTIATED);
  } else {
    // The chain stops at the first failed copy, and strings replaced before it keep their new
    // values. A null argument puts that setting back to its default.
    ok = krvn::rand::replace_string(&dgbl->rng_name, drbg) && krvn::rand::replace_string(&dgbl->rng_propq, propq) &&
         krvn::rand::replace_string(&dgbl->rng_cipher, cipher) &&
         krvn::rand::replace_string(&dgbl->rng_digest, digest);
  }
  CRYPTO_THREAD_unlock(dgbl->lock);
  return ok;
}

int RAND_set_seed_source_type(KRVN_LIB_CTX *ctx, const char *seed, const char *propq) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(ctx);
  if (dgbl == nullptr || CRYPTO_THREAD_write_lock(dgbl->lock) == 0) return 0;
  int ok = 0;
  // The test is on the seed source, not the primary, since these two strings are read only while
  // the seed source is being made.
  if (dgbl->seed != nullptr) {
    ERR_raise(ERR_LIB_RAND, RAND_R_ALREADY_INSTANTIATED);
  } else {
    ok = krvn::rand::replace_string(&dgbl->seed_name, seed) && krvn::rand::replace_string(&dgbl->seed_propq, propq);
  }
  CRYPTO_THREAD_unlock(dgbl->lock);
  return ok;
}

int RAND_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength) {
  return draw(ctx, buf, num, strength, RAND_get0_public, __func__);
}

int RAND_priv_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength) {
  return draw(ctx, buf, num, strength, RAND_get0_private, __func__);
}

int RAND_bytes(unsigned char *buf, int num) {
  // Refused before the cast, which would turn -1 into the largest size_t.
  if (num < 0) return 0;
  return RAND_bytes_ex(nullptr, buf, static_cast<size_t>(num), 0);
}

int RAND_priv_bytes(unsigned char *buf, int num) {
  if (num < 0) return 0;
  return RAND_priv_bytes_ex(nullptr, buf, static_cast<size_t>(num), 0);
}

}  // extern "C"
