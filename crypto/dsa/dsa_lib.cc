// The DSA key object: its life, its method and engine, the accessors of
// its numbers, its sizes, and its copy.
#include <cstdint>

#include "include/internal/engine.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/err.h"
#include "include/internal/ex_data.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

namespace {

// What a copy takes, as the key managers select it.
constexpr int kSelectPrivate = 0x01;
constexpr int kSelectPublic = 0x02;
constexpr int kSelectDomain = 0x04;

// The key starts with its own method's flags, less the FIPS marker.
int method_flags(const DSA_METHOD *meth) { return meth != nullptr ? meth->flags & ~DSA_FLAG_FIPS_METHOD : 0; }

void prepare(DSA *d) { krvn_ffc_params_init(&d->params); }

// What new_key needs to make a DSA key. DSA_new, DSA_new_method and krvn_dsa_new_ex all pass
// through it, so a change here reaches each of them.
constexpr krvn::engine::KeyBirth<DSA, DSA_METHOD> kBirth = {
    ERR_LIB_DSA, CRYPTO_EX_INDEX_DSA, true, DSA_get_default_method, ENGINE_get_default_DSA, ENGINE_get_DSA,
    method_flags, prepare, DSA_free};

DSA *dsa_new_intern(ENGINE *engine, KRVN_LIB_CTX *libctx) { return krvn::engine::new_key(kBirth, engine, libctx); }

// Replaces *slot with v when v is given; a secret value is wiped as it goes
// and the new one is kept to constant-time arithmetic.
void replace(BIGNUM **slot, BIGNUM *v, bool secret) {
  // Null means keep what is there, not clear it.
  if (v == nullptr) return;
  // The old number is freed before v is stored, so v must not be the one already in the slot.
  if (secret) {
    BN_clear_free(*slot);
    BN_set_flags(v, BN_FLG_CONSTTIME);
  } else {
    BN_free(*slot);
  }
  *slot = v;
}

// A copy of a value that may be absent; false only when copying failed.
bool dup_optional(BIGNUM **to, const BIGNUM *from) {
  // An absent value is a success and leaves *to as it was, which is null in a fresh key.
  if (from == nullptr) return true;
  *to = BN_dup(from);
  return *to != nullptr;
}

}  // namespace

extern "C" {

DSA *DSA_new(void) { return dsa_new_intern(nullptr, nullptr); }

DSA *DSA_new_method(ENGINE *engine) { return dsa_new_intern(engine, nullptr); }

DSA *krvn_dsa_new_ex(KRVN_LIB_CTX *libctx) { return dsa_new_intern(nullptr, libctx); }

void DSA_free(DSA *d) {
  if (d == nullptr) return;
  // Each holder calls this once, and only the last call goes on to tear the key down.
  if (!krvn::refcount::down_is_last(d->references)) return;
  // The method's finish runs first, while the key's fields are all still in place for it to use.
  if (d->meth != nullptr && d->meth->finish != nullptr) krvn_call(d->meth->finish, d);
  // A method of the application's may keep the cache without freeing it.
  BN_MONT_CTX_free(d->method_mont_p);
  // Let go only after finish has run, since the method may belong to the engine.
  ENGINE_finish(d->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DSA, d, &d->ex_data);
  CRYPTO_THREAD_lock_free(d->lock);
  krvn_ffc_params_cleanup(&d->params);
  // Both values are wiped as they are freed, the public one too.
  BN_clear_free(d->pub_key);
  BN_clear_free(d->priv_key);
  KRVN_free(d);
}

// Each reference taken here has to be matched by one more DSA_free.
int DSA_add_ref(DSA *d) { return krvn::refcount::up(d->references); }

int DSA_set_method(DSA *d, const DSA_METHOD *meth) { return krvn::engine::switch_key_method(d, meth); }

const DSA_METHOD *DSA_get_method(DSA *d) { return d->meth; }

ENGINE *DSA_get0_engine(DSA *d) { return d->engine; }

int DSA_set_ex_data(DSA *d, int idx, void *arg) { return CRYPTO_set_ex_data(&d->ex_data, idx, arg); }

void *DSA_get_ex_data(const DSA *d, int idx) { return CRYPTO_get_ex_data(&d->ex_data, idx); }

FFC_PARAMS *krvn_dsa_ffc_params(DSA *dsa) { return &dsa->params; }
const FFC_PARAMS *krvn_dsa_get0_ffc_params(const DSA *dsa) { return &dsa->params; }

// The key only borrows the context: DSA_free does not release it, so it must outlive the key.
void krvn_dsa_set0_libctx(DSA *dsa, KRVN_LIB_CTX *libctx) { dsa->libctx = libctx; }

KRVN_LIB_CTX *krvn_dsa_get0_libctx(DSA *dsa) { return dsa->libctx; }

void DSA_get0_pqg(const DSA *d, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g) {
  krvn_ffc_params_get0_pqg(&d->params, p, q, g);
}

int DSA_set0_pqg(DSA *d, BIGNUM *p, BIGNUM *q, BIGNUM *g) {
  // Null is accepted only for a number the key already has; a fresh key needs all three. The test
  // comes before anything is stored, so after a refusal the key is unchanged and the arguments
  // still belong to the caller.
  if ((d->params.p == nullptr && p == nullptr) || (d->params.q == nullptr && q == nullptr) ||
      (d->params.g == nullptr && g == nullptr))
    return 0;
  krvn_ffc_params_set0_pqg(&d->params, p, q, g);
  d->dirty_cnt++;
  return 1;
}

// The pointers handed out still belong to the key and last until the value is replaced or the key
// freed. Either output may be null when it is not wanted.
void DSA_get0_key_pair(const DSA *d, const BIGNUM **pub_key, const BIGNUM **priv_key) {
  if (pub_key != nullptr) *pub_key = d->pub_key;
  if (priv_key != nullptr) *priv_key = d->priv_key;
}

// The key takes over the numbers it is given, and the caller must not free them afterwards. The
// change is counted even when both are null.
int DSA_set0_key(DSA *d, BIGNUM *pub_key, BIGNUM *priv_key) {
  replace(&d->pub_key, pub_key, false);
  replace(&d->priv_key, priv_key, true);
  d->dirty_cnt++;
  return 1;
}

const BIGNUM *DSA_get0_prime(const DSA *d) { return d->params.p; }
const BIGNUM *DSA_get0_subprime(const DSA *d) { return d->params.q; }
const BIGNUM *DSA_get0_generator(const DSA *d) { return d->params.g; }
const BIGNUM *DSA_get0_public_key(const DSA *d) { return d->pub_key; }
const BIGNUM *DSA_get0_private_key(const DSA *d) { return d->priv_key; }

void DSA_clear_flags(DSA *d, int flags) { d->flags &= ~flags; }
// Returns the matching bits, not 1: with flags 0x06, a test for 0x04 gives 4.
int DSA_test_flags(const DSA *d, int flags) { return d->flags & flags; }
void DSA_set_flags(DSA *d, int flags) { d->flags |= flags; }

// -1 means that there is no p yet, which keeps it apart from a real size.
int DSA_bits(const DSA *d) { return d->params.p != nullptr ? BN_num_bits(d->params.p) : -1; }

int DSA_security_bits(const DSA *d) {
  if (d->params.p == nullptr || d->params.q == nullptr) return -1;
  // Both sizes go in, as the strength is limited by the weaker of p and q.
  return BN_security_bits(BN_num_bits(d->params.p), BN_num_bits(d->params.q));
}

// An engine or another method may keep state of its own that a copy field by field would miss, so
// krvn_dsa_dup refuses such keys.
int krvn_dsa_is_foreign(const DSA *dsa) {
  return dsa->engine != nullptr || dsa->meth != DSA_builtin_method() ? 1 : 0;
}

DSA *krvn_dsa_dup(const DSA *dsa, int selection) {
  if (krvn_dsa_is_foreign(dsa)) return nullptr;
  const bool domain = (selection & kSelectDomain) != 0;
  // Key values mean nothing without their group. A selection of 0x02 alone gives null, 0x06 copies
  // the group and the public value, and 0x07 adds the private one. A selection of 0 still gives a
  // key, with only the flags and application data copied.
  if (!domain && (selection & (kSelectPublic | kSelectPrivate)) != 0) return nullptr;
  DSA *dupkey = krvn_dsa_new_ex(dsa->libctx);
  if (dupkey == nullptr) return nullptr;
  dupkey->flags = dsa->flags;
  if (domain && !krvn_ffc_params_copy(&dupkey->params, &dsa->params)) goto err;
  if ((selection & kSelectPublic) != 0 && !dup_optional(&dupkey->pub_key, dsa->pub_key)) goto err;
  if ((selection & kSelectPrivate) != 0) {
    if (!dup_optional(&dupkey->priv_key, dsa->priv_key)) goto err;
    // The copy is marked in its own right instead of relying on BN_dup to carry the flag over.
    if (dupkey->priv_key != nullptr) BN_set_flags(dupkey->priv_key, BN_FLG_CONSTTIME);
  }
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_DSA, &dupkey->ex_data, &dsa->ex_data)) goto err;
  return dupkey;
err:
  // The copy has a single reference, so this frees it along with whatever was already copied.
  DSA_free(dupkey);
  return nullptr;
}

}  // extern "C"
