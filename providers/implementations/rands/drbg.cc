// The deterministic generators' frame: chaining to a parent that supplies
// seed material, the reseed policy, and the instantiate, reseed and
// generate procedures every mechanism runs inside. Seeds and nonces are
// fetched, used and handed back at once; none is kept.
#include <cstring>

#include "include/internal/drbg_nonce.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "include/korvane/randerr.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/seeding.h"
#include "providers/implementations/rands/drbg_local.h"
#include "runtime/runtime.h"

namespace {

// Personalisation used when instantiate is given none: the text and its
// terminating zero.
constexpr char kDefaultPers[] = "Korvane NIST SP 800-90A DRBG";

// Moves a generator between three states: uninitialised, ready and error. Instantiate and reseed
// enter the error state before fetching seed material and leave it only on success, so an
// interrupted procedure is never mistaken for a usable one. Generate ties them together: it
// restarts an instance that is not ready, checks the limits, reseeds by count, age or a change in
// the parent, then calls the mechanism. A child's seed comes from its parent's own generate. The
// entry functions at the end add the instance lock, and NonceState holds the count that salts root
// nonces.
struct NonceState {
  CRYPTO_RWLOCK *lock;
  int32_t counter;
};

time_t now_seconds() { return static_cast<time_t>(rt_time(nullptr)); }

// The instance's address as 4 bytes of additional input or salt: enough to
// tell the instances of one context apart.
uint32_t address_word(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Steps a reseed counter while keeping 0 special: 0 stays 0, 5 becomes 6, and the largest unsigned
// value wraps to 1 instead of 0.
unsigned int next_counter(unsigned int counter) {
  if (counter == 0) return 0;
  return counter + 1 == 0 ? 1 : counter + 1;
}

// Succeeds without doing anything when there is no parent or the parent offers no lock function,
// so callers need not test for either.
int lock_parent(PROV_DRBG *drbg) {
  if (drbg->parent != nullptr && drbg->parent_lock != nullptr && !krvn_call(drbg->parent_lock, drbg->parent)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_PARENT_LOCKING_NOT_ENABLED);
    return 0;
  }
  return 1;
}

void unlock_parent(PROV_DRBG *drbg) {
  if (drbg->parent != nullptr && drbg->parent_unlock != nullptr) krvn_call(drbg->parent_unlock, drbg->parent);
}

// Asks the parent for its strength; the parameter points at str, so the parent's answer is written
// straight into the caller's variable. Takes and releases the parent lock itself, so the caller
// must not be holding it.
int get_parent_strength(PROV_DRBG *drbg, unsigned int *str) {
  if (drbg->parent_get_ctx_params == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_GET_PARENT_STRENGTH);
    return 0;
  }
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint(KRVN_RAND_PARAM_STRENGTH, str), KRVN_PARAM_construct_end()};
  if (!lock_parent(drbg)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_LOCK_PARENT);
    return 0;
  }
  int res = krvn_call(drbg->parent_get_ctx_params, drbg->parent, params);
  unlock_parent(drbg);
  if (!res) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_GET_PARENT_STRENGTH);
    return 0;
  }
  return 1;
}

// Reads the parent's reseed counter, which generate compares with the value recorded at the last
// reseed. A parent that cannot answer yields 0.
unsigned int get_parent_reseed_count(PROV_DRBG *drbg) {
  unsigned int r = 0;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint(KRVN_DRBG_PARAM_RESEED_COUNTER, &r), KRVN_PARAM_construct_end()};
  if (!lock_parent(drbg)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_LOCK_PARENT);
    // A value unlike the stored one, so that a reseed follows.
    r = drbg->reseed_counter - 2;
    return r == 0 ? ~0u : r;
  }
  if (drbg->parent_get_ctx_params == nullptr || !krvn_call(drbg->parent_get_ctx_params, drbg->parent, params)) r = 0;
  unlock_parent(drbg);
  return r;
}

// Fetches seed material, from the provider's entropy source for a chain root and otherwise from
// the parent. Returns the byte count, 0 on failure; callers check it against their own limits and
// hand the buffer back through cleanup_entropy.
size_t get_entropy(PROV_DRBG *drbg, unsigned char **pout, int entropy, size_t min_len, size_t max_len,
                   int prediction_resistance) {
  if (drbg->parent == nullptr)
    return krvn_prov_get_entropy(static_cast<PROV_CTX *>(drbg->provctx), pout, entropy, min_len, max_len);
  if (drbg->parent_get_seed == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_PARENT_CANNOT_SUPPLY_ENTROPY_SEED);
    return 0;
  }
  unsigned int parent_strength = 0;
  if (!get_parent_strength(drbg, &parent_strength)) return 0;
  // A child may not claim more strength than its source: a 256-bit child of a 128-bit parent is
  // refused here.
  if (parent_strength < drbg->strength) {
    ERR_raise(ERR_LIB_PROV, PROV_R_PARENT_STRENGTH_TOO_WEAK);
    return 0;
  }
  // Locked only now, since get_parent_strength has already taken and released the same lock.
  if (!lock_parent(drbg)) return 0;
  // The child's address goes along as additional input, so siblings asking the same parent send
  // different values.
  const uint32_t adin = address_word(drbg);
  size_t bytes = krvn_call(drbg->parent_get_seed, drbg->parent, pout, static_cast<int>(drbg->strength), min_len,
                           max_len, prediction_resistance, reinterpret_cast<const unsigned char *>(&adin),
                           sizeof(adin));
  unlock_parent(drbg);
  return bytes;
}

// Counterpart of get_entropy: the buffer must return to the side that supplied it, so the choice
// between provider and parent is the same in both.
void cleanup_entropy(PROV_DRBG *drbg, unsigned char *out, size_t outlen) {
  if (drbg->parent == nullptr) {
    krvn_prov_cleanup_entropy(static_cast<PROV_CTX *>(drbg->provctx), out, outlen);
  } else if (drbg->parent_clear_seed != nullptr) {
    if (!lock_parent(drbg)) return;
    krvn_call(drbg->parent_clear_seed, drbg->parent, out, outlen);
    unlock_parent(drbg);
  }
}

// A nonce for a chain root: the core's nonce upcall, salted with the
// instance's address and a per-context count so no two instances of one
// context get the same.
size_t root_nonce(PROV_DRBG *drbg, unsigned char **pout) {
  KRVN_LIB_CTX *libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(drbg->provctx));
  auto *ns = static_cast<NonceState *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_DRBG_NONCE_INDEX));
  if (ns == nullptr) return 0;
  // Two 4-byte fields, so the struct has no padding and all 8 bytes passed as salt are set.
  struct {
    uint32_t instance;
    int32_t count;
  } salt = {address_word(drbg), 0};
  // The result of the add lands in salt.count; the counter is shared by the roots of one library
  // context, hence the lock passed with it.
  if (!CRYPTO_atomic_add(&ns->counter, 1, &salt.count, ns->lock)) return 0;
  return krvn_prov_get_nonce(static_cast<PROV_CTX *>(drbg->provctx), pout, drbg->min_noncelen, drbg->max_noncelen,
                             &salt, sizeof(salt));
}

// Brings an instance that is not ready back: one in error is
// uninstantiated, one uninstantiated is instantiated afresh.
int restart(PROV_DRBG *drbg) {
  // The mechanism's uninstantiate is expected to leave the state uninitialised, which lets the
  // next test go on to instantiate in the same call.
  if (drbg->state == KRVN_DRBG_ERROR) krvn_call(drbg->uninstantiate, drbg);
  // The return value is ignored because the state tells the outcome. The null personalisation
  // selects the default text.
  if (drbg->state == KRVN_DRBG_UNINITIALISED)
    krvn_prov_drbg_instantiate(drbg, drbg->strength, 0, nullptr, 0);
  if (drbg->state == KRVN_DRBG_READY) return 1;
  ERR_raise(ERR_LIB_PROV, drbg->state == KRVN_DRBG_ERROR ? PROV_R_IN_ERROR_STATE : PROV_R_NOT_INSTANTIATED);
  return 0;
}

}  // namespace

extern "C" {

// Builds the per-context nonce counter, starting at 0 through the zero-filled allocation. A failed
// lock releases the record, so the caller gets a complete object or null.
void *krvn_drbg_nonce_state_new(KRVN_LIB_CTX *) {
  auto *ns = static_cast<NonceState *>(KRVN_zalloc(sizeof(NonceState)));
  if (ns == nullptr) return nullptr;
  ns->lock = CRYPTO_THREAD_lock_new();
  if (ns->lock == nullptr) {
    KRVN_free(ns);
    return nullptr;
  }
  return ns;
}

void krvn_drbg_nonce_state_free(void *vns) {
  auto *ns = static_cast<NonceState *>(vns);
  if (ns == nullptr) return;
  CRYPTO_THREAD_lock_free(ns->lock);
  KRVN_free(ns);
}

// A null lock means locking was never enabled; that counts as success, and krvn_drbg_unlock_self
// makes the same test, so the pair stays balanced.
int krvn_drbg_write_lock(PROV_DRBG *drbg) { return drbg->lock == nullptr || CRYPTO_THREAD_write_lock(drbg->lock); }
int krvn_drbg_read_lock(PROV_DRBG *drbg) { return drbg->lock == nullptr || CRYPTO_THREAD_read_lock(drbg->lock); }
void krvn_drbg_unlock_self(PROV_DRBG *drbg) {
  if (drbg->lock != nullptr) CRYPTO_THREAD_unlock(drbg->lock);
}

// Seeds an uninitialised instance and makes it ready. The caller holds the instance lock if there
// is one. The requested strength is only checked against the instance's own, which is what the
// seed is sized by. Failures before the state changes leave the instance as it was; later ones
// leave it in error.
int krvn_prov_drbg_instantiate(PROV_DRBG *drbg, unsigned int strength, int prediction_resistance,
                               const unsigned char *pers, size_t perslen) {
  if (strength > drbg->strength) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INSUFFICIENT_DRBG_STRENGTH);
    return 0;
  }
  int min_entropy = static_cast<int>(drbg->strength);
  size_t min_entropylen = drbg->min_entropylen;
  size_t max_entropylen = drbg->max_entropylen;
  if (pers == nullptr) {
    pers = reinterpret_cast<const unsigned char *>(kDefaultPers);
    // sizeof counts the terminating zero, so it is part of the personalisation.
    perslen = sizeof(kDefaultPers);
  }
  if (perslen > drbg->max_perslen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_PERSONALISATION_STRING_TOO_LONG);
    return 0;
  }
  if (drbg->state != KRVN_DRBG_UNINITIALISED) {
    ERR_raise(ERR_LIB_PROV, drbg->state == KRVN_DRBG_ERROR ? PROV_R_IN_ERROR_STATE : PROV_R_ALREADY_INSTANTIATED);
    return 0;
  }
  // Set before any seed is fetched, so each failure path below ends in error without having to say
  // so.
  drbg->state = KRVN_DRBG_ERROR;

  unsigned char *nonce = nullptr, *entropy = nullptr;
  size_t noncelen = 0, entropylen = 0;
  bool from_parent_nonce = false;
  bool nonce_ok = true;
  if (drbg->min_noncelen > 0) {
    // Three sources for the nonce: the parent's nonce function, a larger seed from a parent
    // without one, or the provider's nonce for a root.
    if (drbg->parent_nonce != nullptr) {
      from_parent_nonce = true;
      // Called with a null buffer, the parent only reports the length; the second call must
      // deliver exactly that many bytes.
      noncelen = krvn_call(drbg->parent_nonce, drbg->parent, static_cast<unsigned char *>(nullptr), drbg->strength,
                           drbg->min_noncelen, drbg->max_noncelen);
      if (noncelen > 0) nonce = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(noncelen)));
      nonce_ok = nonce != nullptr && krvn_call(drbg->parent_nonce, drbg->parent, nonce, drbg->strength,
                                               drbg->min_noncelen, drbg->max_noncelen) == noncelen;
    } else if (drbg->parent != nullptr) {
      // The parent's seed carries the nonce's share of entropy as well.
      min_entropy += static_cast<int>(drbg->strength / 2);
      min_entropylen += drbg->min_noncelen;
      max_entropylen += drbg->max_noncelen;
    } else {
      noncelen = root_nonce(drbg, &nonce);
      nonce_ok = noncelen >= drbg->min_noncelen && noncelen <= drbg->max_noncelen;
    }
    if (!nonce_ok) ERR_raise(ERR_LIB_PROV, PROV_R_ERROR_RETRIEVING_NONCE);
  }

  if (nonce_ok) {
    // The new count is prepared first but becomes reseed_counter only once the mechanism has
    // accepted the seed, so children see no change after a failure.
    drbg->reseed_next_counter = next_counter(drbg->reseed_counter);
    entropylen = get_entropy(drbg, &entropy, min_entropy, min_entropylen, max_entropylen, prediction_resistance);
    if (entropylen < min_entropylen || entropylen > max_entropylen) {
      ERR_raise(ERR_LIB_PROV, PROV_R_ERROR_RETRIEVING_ENTROPY);
    } else {
      int ok = krvn_call(drbg->instantiate, drbg, entropy, entropylen, nonce, noncelen, pers, perslen);
      if (!ok) {
        ERR_raise(ERR_LIB_PROV, PROV_R_ERROR_INSTANTIATING_DRBG);
      } else {
        drbg->state = KRVN_DRBG_READY;
        // Counts from 1 for the request about to come, not from 0 for those already served.
        drbg->generate_counter = 1;
        drbg->reseed_time = now_seconds();
        drbg->reseed_counter = drbg->reseed_next_counter;
      }
    }
    // Runs for a rejected length too: a buffer that was handed out has to go back whatever came of
    // it.
    if (entropy != nullptr) cleanup_entropy(drbg, entropy, entropylen);
  }
  if (nonce != nullptr) {
    // A nonce from the parent sits in a buffer allocated above, so it is wiped and freed here; a
    // root's nonce belongs to the provider and goes back there.
    if (from_parent_nonce) {
      KRVN_clear_free(nonce, static_cast<uint32_t>(noncelen));
    } else {
      krvn_prov_cleanup_nonce(static_cast<PROV_CTX *>(drbg->provctx), nonce, noncelen);
    }
  }
  return drbg->state == KRVN_DRBG_READY;
}

// Changes the state and nothing else; a mechanism's working values are not touched here.
int krvn_prov_drbg_uninstantiate(PROV_DRBG *drbg) {
  drbg->state = KRVN_DRBG_UNINITIALISED;
  return 1;
}

// Reseeds with the write lock already held, which is how generate can call it without locking
// twice. Material from the caller is mixed in first, but the instance becomes ready only after a
// second reseed from its own source, so caller input never replaces real entropy.
int krvn_prov_drbg_reseed_unlocked(PROV_DRBG *drbg, int prediction_resistance, const unsigned char *ent,
                                   size_t ent_len, const unsigned char *adin, size_t adinlen) {
  if (!krvn_prov_is_running()) return 0;
  // A restarted instance has just been seeded afresh, yet it still goes through the reseed below.
  if (drbg->state != KRVN_DRBG_READY && !restart(drbg)) return 0;
  if (ent != nullptr) {
    // Caller entropy of a bad length puts the instance in error, while additional input that is
    // too long, checked further down, only refuses the call.
    if (ent_len < drbg->min_entropylen) {
      ERR_raise(ERR_LIB_RAND, RAND_R_ENTROPY_OUT_OF_RANGE);
      drbg->state = KRVN_DRBG_ERROR;
      return 0;
    }
    if (ent_len > drbg->max_entropylen) {
      ERR_raise(ERR_LIB_RAND, RAND_R_ENTROPY_INPUT_TOO_LONG);
      drbg->state = KRVN_DRBG_ERROR;
      return 0;
    }
  }
  if (adin == nullptr) {
    adinlen = 0;
  } else if (adinlen > drbg->max_adinlen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ADDITIONAL_INPUT_TOO_LONG);
    return 0;
  }
  drbg->state = KRVN_DRBG_ERROR;
  drbg->reseed_next_counter = next_counter(drbg->reseed_counter);
  if (ent != nullptr) {
    if (!krvn_call(drbg->reseed, drbg, ent, ent_len, adin, adinlen)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_RESEED);
      return 0;
    }
    // The additional input went into the first reseed, so the second one runs without it.
    adin = nullptr;
    adinlen = 0;
  }
  unsigned char *entropy = nullptr;
  size_t entropylen = get_entropy(drbg, &entropy, static_cast<int>(drbg->strength), drbg->min_entropylen,
                                  drbg->max_entropylen, prediction_resistance);
  if (entropylen < drbg->min_entropylen || entropylen > drbg->max_entropylen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ERROR_RETRIEVING_ENTROPY);
  } else if (krvn_call(drbg->reseed, drbg, entropy, entropylen, adin, adinlen)) {
    drbg->state = KRVN_DRBG_READY;
    drbg->generate_counter = 1;
    drbg->reseed_time = now_seconds();
    drbg->reseed_counter = drbg->reseed_next_counter;
    // Read after the seed was fetched, because that fetch can make the parent reseed itself; an
    // earlier reading would look outdated at the next generate and cause another reseed.
    if (drbg->parent != nullptr) drbg->parent_reseed_counter = get_parent_reseed_count(drbg);
  }
  if (entropy != nullptr) cleanup_entropy(drbg, entropy, entropylen);
  return drbg->state == KRVN_DRBG_READY;
}

int krvn_prov_drbg_reseed(void *vdrbg, int prediction_resistance, const unsigned char *ent, size_t ent_len,
                          const unsigned char *adin, size_t adinlen) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (!krvn_drbg_write_lock(drbg)) return 0;
  int ret = krvn_prov_drbg_reseed_unlocked(drbg, prediction_resistance, ent, ent_len, adin, adinlen);
  krvn_drbg_unlock_self(drbg);
  return ret;
}

// Produces outlen bytes under the write lock, held from the state check to the counter update. A
// request over a limit is refused without harming the instance.
int krvn_prov_drbg_generate(void *vdrbg, unsigned char *out, size_t outlen, unsigned int strength,
                            int prediction_resistance, const unsigned char *adin, size_t adinlen) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (!krvn_prov_is_running() || !krvn_drbg_write_lock(drbg)) return 0;
  int ret = 0;
  bool reseed_required = false;
  const time_t now = now_seconds();
  if (drbg->state != KRVN_DRBG_READY && !restart(drbg)) goto done;
  if (strength > drbg->strength) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INSUFFICIENT_DRBG_STRENGTH);
    goto done;
  }
  if (outlen > drbg->max_request) {
    ERR_raise(ERR_LIB_PROV, PROV_R_REQUEST_TOO_LARGE_FOR_DRBG);
    goto done;
  }
  if (adinlen > drbg->max_adinlen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ADDITIONAL_INPUT_TOO_LONG);
    goto done;
  }
  // The counter is 1 after seeding and grows by one per success, so with an interval of 256 there
  // are 255 requests on one seed and the 256th reseeds first. An interval of 0 disables the test.
  if (drbg->reseed_interval > 0 && drbg->generate_counter >= drbg->reseed_interval) reseed_required = true;
  // A clock that has gone back before reseed_time also counts as expired, since the age can no
  // longer be told.
  if (drbg->reseed_time_interval > 0 &&
      (now < drbg->reseed_time || now - drbg->reseed_time >= drbg->reseed_time_interval))
    reseed_required = true;
  // Passes a reseed down the chain: once the parent's counter differs from the recorded one, this
  // instance reseeds as well.
  if (drbg->parent != nullptr && get_parent_reseed_count(drbg) != drbg->parent_reseed_counter)
    reseed_required = true;
  if (reseed_required || prediction_resistance) {
    if (!krvn_prov_drbg_reseed_unlocked(drbg, prediction_resistance, nullptr, 0, adin, adinlen)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_RESEED_ERROR);
      goto done;
    }
    // The reseed has absorbed the additional input, so generate must not be given it again.
    adin = nullptr;
    adinlen = 0;
  }
  if (!krvn_call(drbg->generate, drbg, out, outlen, adin, adinlen)) {
    // Marks the instance unusable; the next request then goes through restart before it gets
    // output.
    drbg->state = KRVN_DRBG_ERROR;
    ERR_raise(ERR_LIB_PROV, PROV_R_GENERATE_ERROR);
    goto done;
  }
  drbg->generate_counter++;
  ret = 1;
done:
  krvn_drbg_unlock_self(drbg);
  return ret;
}

// Allocates the common record, lets the mechanism's dnew complete it and checks the parent's
// strength. On failure dfree disposes of the record, so it must cope with one that dnew did not
// finish.
PROV_DRBG *krvn_rand_drbg_new(void *provctx, void *parent, const KRVN_DISPATCH *p_dispatch,
                              krvn_drbg_new_fn *dnew, krvn_drbg_free_fn *dfree,
                              krvn_drbg_instantiate_fn *instantiate, krvn_drbg_uninstantiate_fn *uninstantiate,
                              krvn_drbg_reseed_fn *reseed, krvn_drbg_generate_fn *generate) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *drbg = static_cast<PROV_DRBG *>(KRVN_zalloc(sizeof(PROV_DRBG)));
  if (drbg == nullptr) return nullptr;
  drbg->provctx = provctx;
  drbg->instantiate = instantiate;
  drbg->uninstantiate = uninstantiate;
  drbg->reseed = reseed;
  drbg->generate = generate;
  drbg->parent = parent;
  // Collects the parent's functions from a table ended by id 0. A null table leaves them all null,
  // and the helpers above test for that where a function is optional.
  for (const KRVN_DISPATCH *p = p_dispatch; p != nullptr && p->function_id != 0; ++p) {
    switch (p->function_id) {
      case KRVN_FUNC_RAND_ENABLE_LOCKING: krvn::keep_first(drbg->parent_enable_locking, p); break;
      case KRVN_FUNC_RAND_LOCK: krvn::keep_first(drbg->parent_lock, p); break;
      case KRVN_FUNC_RAND_UNLOCK: krvn::keep_first(drbg->parent_unlock, p); break;
      case KRVN_FUNC_RAND_GET_CTX_PARAMS: krvn::keep_first(drbg->parent_get_ctx_params, p); break;
      case KRVN_FUNC_RAND_NONCE: krvn::keep_first(drbg->parent_nonce, p); break;
      case KRVN_FUNC_RAND_GET_SEED: krvn::keep_first(drbg->parent_get_seed, p); break;
      case KRVN_FUNC_RAND_CLEAR_SEED: krvn::keep_first(drbg->parent_clear_seed, p); break;
      default: break;
    }
  }
  // Defaults are set before dnew runs, so a mechanism can replace them with its own limits.
  drbg->max_entropylen = KRVN_DRBG_MAX_LENGTH;
  drbg->max_noncelen = KRVN_DRBG_MAX_LENGTH;
  drbg->max_perslen = KRVN_DRBG_MAX_LENGTH;
  drbg->max_adinlen = KRVN_DRBG_MAX_LENGTH;
  drbg->generate_counter = 1;
  // Starts at 1 because next_counter would keep a 0 at 0 for good, and children could then never
  // see a reseed.
  drbg->reseed_counter = 1;
  drbg->reseed_interval = 256;
  drbg->reseed_time_interval = 3600;
  if (!krvn_call(dnew, drbg)) goto err;
  if (parent != nullptr) {
    unsigned int parent_strength = 0;
    // Has to follow dnew: the record was zero-filled, so strength is 0 until the mechanism sets
    // it.
    if (!get_parent_strength(drbg, &parent_strength)) goto err;
    if (parent_strength < drbg->strength) {
      ERR_raise(ERR_LIB_PROV, PROV_R_PARENT_STRENGTH_TOO_WEAK);
      goto err;
    }
  }
  return drbg;
err:
  krvn_call(dfree, static_cast<void *>(drbg));
  return nullptr;
}

// Frees the lock and the record only, so a mechanism must release what it owns before calling
// this.
void krvn_rand_drbg_free(PROV_DRBG *drbg) {
  if (drbg == nullptr) return;
  CRYPTO_THREAD_lock_free(drbg->lock);
  KRVN_free(drbg);
}

// Gives the instance a lock, once; a repeated call finds it and succeeds. The parent goes first,
// so a child never gets its lock when the parent's locking could not be enabled. The test and the
// store are themselves unlocked, so call this before the instance is shared between threads.
int krvn_drbg_enable_locking(void *vctx) {
  auto *drbg = static_cast<PROV_DRBG *>(vctx);
  if (drbg == nullptr || drbg->lock != nullptr) return 1;
  if (drbg->parent_enable_locking != nullptr && !krvn_call(drbg->parent_enable_locking, drbg->parent)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_PARENT_LOCKING_NOT_ENABLED);
    return 0;
  }
  drbg->lock = CRYPTO_THREAD_lock_new();
  if (drbg->lock == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_CREATE_LOCK);
    return 0;
  }
  return 1;
}

// Every entry that needs the instance lock takes it itself, so that a
// generate holds it across the reseed it triggers.
int krvn_drbg_lock(void *) { return 1; }
// Does nothing, like its partner: a child brackets its seed request with these two, and the
// generate inside that request takes the real lock.
void krvn_drbg_unlock(void *) {}

// Serves a child's seed request with output of this generator. The child owns the returned buffer
// until it gives it back through krvn_drbg_clear_seed with the same length; 0 means failure and
// pout is left alone.
size_t krvn_drbg_get_seed(void *vdrbg, unsigned char **pout, int entropy, size_t min_len, size_t max_len,
                          int prediction_resistance, const unsigned char *, size_t) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  // Rounds bits up to bytes, then clamps: 256 bits give 32 bytes, raised to 48 if the child's
  // minimum includes a nonce's share. The maximum is applied last and so wins.
  size_t bytes = entropy >= 0 ? (static_cast<size_t>(entropy) + 7) / 8 : 0;
  if (bytes < min_len) bytes = min_len;
  if (bytes > max_len) bytes = max_len;
  auto *buf = static_cast<unsigned char *>(KRVN_secure_malloc(static_cast<uint32_t>(bytes)));
  if (buf == nullptr) return 0;
  const uint32_t adin = address_word(drbg);
  if (!krvn_prov_drbg_generate(drbg, buf, bytes, drbg->strength, prediction_resistance,
                               reinterpret_cast<const unsigned char *>(&adin), sizeof(adin))) {
    KRVN_secure_clear_free(buf, static_cast<uint32_t>(bytes));
    ERR_raise(ERR_LIB_PROV, PROV_R_GENERATE_ERROR);
    return 0;
  }
  *pout = buf;
  return bytes;
}

// The length decides how much is wiped, so it must be the one get_seed returned.
void krvn_drbg_clear_seed(void *, unsigned char *out, size_t outlen) {
  KRVN_secure_clear_free(out, static_cast<uint32_t>(outlen));
}

// Answers the parameters that need no lock and reports through complete whether that covered the
// whole list.
int krvn_drbg_get_ctx_params_no_lock(PROV_DRBG *drbg, KRVN_PARAM params[], int *complete) {
  int found = 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_MAX_REQUEST);
  if (p != nullptr) {
    if (!KRVN_PARAM_set_size_t(p, drbg->max_request)) return 0;
    ++found;
  }
  p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_RESEED_COUNTER);
  if (p != nullptr) {
    if (!KRVN_PARAM_set_uint(p, drbg->reseed_counter)) return 0;
    ++found;
  }
  *complete = params[found].key == nullptr;
  return 1;
}

// Answers the common parameters that are present and skips the rest. It takes no lock;
// get_ctx_params_entry holds the read lock around it.
int krvn_drbg_get_ctx_params(PROV_DRBG *drbg, KRVN_PARAM params[]) {
  if (drbg == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STATE);
  if (p != nullptr && !KRVN_PARAM_set_int(p, drbg->state)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STRENGTH);
  if (p != nullptr && !KRVN_PARAM_set_uint(p, drbg->strength)) return 0;
  const struct {
    const char *name;
    size_t value;
  } sizes[] = {
      {KRVN_DRBG_PARAM_MIN_ENTROPYLEN, drbg->min_entropylen}, {KRVN_DRBG_PARAM_MAX_ENTROPYLEN, drbg->max_entropylen},
      {KRVN_DRBG_PARAM_MIN_NONCELEN, drbg->min_noncelen},     {KRVN_DRBG_PARAM_MAX_NONCELEN, drbg->max_noncelen},
      {KRVN_DRBG_PARAM_MAX_PERSLEN, drbg->max_perslen},       {KRVN_DRBG_PARAM_MAX_ADINLEN, drbg->max_adinlen},
  };
  for (const auto &s : sizes) {
    p = KRVN_PARAM_locate(params, s.name);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, s.value)) return 0;
  }
  p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_RESEED_REQUESTS);
  if (p != nullptr && !KRVN_PARAM_set_uint(p, drbg->reseed_interval)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_RESEED_TIME);
  if (p != nullptr && !KRVN_PARAM_set_time_t(p, drbg->reseed_time)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL);
  if (p != nullptr && !KRVN_PARAM_set_time_t(p, drbg->reseed_time_interval)) return 0;
  return 1;
}

// Sets the two reseed limits, where 0 switches the matching test in generate off. If the second
// value cannot be read, the first stays changed.
int krvn_drbg_set_ctx_params(PROV_DRBG *drbg, const KRVN_PARAM params[]) {
  if (params == nullptr || params->key == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_DRBG_PARAM_RESEED_REQUESTS);
  if (p != nullptr && !KRVN_PARAM_get_uint(p, &drbg->reseed_interval)) return 0;
  p = KRVN_PARAM_locate_const(params, KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL);
  if (p != nullptr && !KRVN_PARAM_get_time_t(p, &drbg->reseed_time_interval)) return 0;
  return 1;
}

// Refuses extendable-output digests, which have no single fixed output length.
int krvn_drbg_verify_digest(const EVP_MD *md) {
  if ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    return 0;
  }
  return 1;
}

}  // extern "C"

namespace krvn::drbg {

// Locks, applies the parameters, then instantiates. The order matters because the parameters may
// change settings that instantiation depends on, and a failure in one step skips the next.
int instantiate_entry(const EntryOps &ops, void *vdrbg, unsigned int strength, int prediction_resistance,
                      const unsigned char *pstr, size_t pstr_len, const KRVN_PARAM params[]) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (!krvn_drbg_write_lock(drbg)) return 0;
  int ret = krvn_prov_is_running() && krvn_call(ops.set_locked, drbg, params) &&
            krvn_prov_drbg_instantiate(drbg, strength, prediction_resistance, pstr, pstr_len);
  krvn_drbg_unlock_self(drbg);
  return ret;
}

// Returns 0 only when the lock cannot be taken; the mechanism's own result is not passed on.
int uninstantiate_entry(void *vdrbg) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (!krvn_drbg_write_lock(drbg)) return 0;
  krvn_call(drbg->uninstantiate, drbg);
  krvn_drbg_unlock_self(drbg);
  return 1;
}

int set_ctx_params_entry(const EntryOps &ops, void *vdrbg, const KRVN_PARAM params[]) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (!krvn_drbg_write_lock(drbg)) return 0;
  int ret = krvn_call(ops.set_locked, drbg, params);
  krvn_drbg_unlock_self(drbg);
  return ret;
}

// Tries the lock-free answers first, so a child polling the reseed counter on each generate does
// not wait on this instance's lock. Otherwise the mechanism's own parameters and then the common
// ones are answered under the read lock.
int get_ctx_params_entry(const EntryOps &ops, void *vdrbg, KRVN_PARAM params[]) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  int complete = 0;
  if (!krvn_drbg_get_ctx_params_no_lock(drbg, params, &complete)) return 0;
  if (complete) return 1;
  if (!krvn_drbg_read_lock(drbg)) return 0;
  int ret = krvn_call(ops.get_own, drbg, params) && krvn_drbg_get_ctx_params(drbg, params);
  krvn_drbg_unlock_self(drbg);
  return ret;
}

// Leaves the test to the mechanism, which knows its own working values, and holds the read lock so
// they do not change meanwhile.
int verify_zeroization_entry(const EntryOps &ops, void *vdrbg) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (!krvn_drbg_read_lock(drbg)) return 0;
  int ret = krvn_call(ops.zeroised, static_cast<const PROV_DRBG *>(drbg));
  krvn_drbg_unlock_self(drbg);
  return ret;
}

// Gathers all bytes with OR and has no early exit, so the loop's length does not depend on the
// contents. An n of 0 gives true.
bool all_zero(const void *p, size_t n) {
  const auto *b = static_cast<const unsigned char *>(p);
  unsigned char acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= b[i];
  return acc == 0;
}

// Derives strength in bits from a length in bytes, using whole groups of 8 and a cap of 256: 20
// gives 64 * 2 = 128, 28 gives 192, 64 gives 512 and is cut to 256. At 256 the minimum seed is 32
// bytes and the minimum nonce 16, half as much.
void set_digest_strength(PROV_DRBG *drbg, size_t blocklen) {
  const size_t strength = 64 * (blocklen / 8);
  drbg->strength = static_cast<unsigned int>(strength < 256 ? strength : 256);
  drbg->min_entropylen = drbg->strength / 8;
  drbg->min_noncelen = drbg->strength / 16;
}

}  // namespace krvn::drbg
