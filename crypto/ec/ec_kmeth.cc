// The EC key method tables: the built-in one, the opener's default, tables
// that applications build from copies, and key agreement through a table.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// The entries are matched to the struct by position, so their order must follow its declaration.
// The null hooks mean that there is nothing extra to do, which is why callers test a hook before
// calling it. The flags of 0 keep EC_KEY_METHOD_free from ever freeing this table.
constexpr EC_KEY_METHOD kBuiltin = {
    "Korvane EC_KEY method",
    0,
    nullptr,  // init
    nullptr,  // finish
    nullptr,  // copy
    nullptr,  // set_group
    nullptr,  // set_private
    nullptr,  // set_public
    krvn_ec_key_gen,
    krvn_ecdh_compute_key,
    krvn_ecdsa_sign,
    krvn_ecdsa_sign_setup,
    krvn_ecdsa_sign_sig,
    krvn_ecdsa_verify,
    krvn_ecdsa_verify_sig,
};

// The largest value of a 32-bit int, 2147483647. ECDH_compute_key returns its length as an int, so
// a longer request could not be reported.
constexpr size_t kMaxOutput = 0x7fffffff;

}  // namespace

// Null stands for the built-in table, so no key is ever made without one.
KRVN_GLOBAL(static, const EC_KEY_METHOD *, default_ec_key_meth, nullptr);

extern "C" {

const EC_KEY_METHOD *EC_KEY_builtin_method(void) { return &kBuiltin; }

// Read by the key constructor, so a change of default affects keys made later and not those that
// already exist.
const EC_KEY_METHOD *EC_KEY_get_default_method(void) {
  const EC_KEY_METHOD *meth = KRVN_G(default_ec_key_meth);
  return meth != nullptr ? meth : &kBuiltin;
}

// Only the pointer is stored, so the table must outlive its use as default and every key made with
// it. Null brings the built-in table back.
void EC_KEY_set_default_method(const EC_KEY_METHOD *meth) { KRVN_G(default_ec_key_meth) = meth; }

const EC_KEY_METHOD *EC_KEY_get_method(const EC_KEY *key) { return key->meth; }

// Moves a key to another table. The old method's finish hook runs first, while its engine is still
// held, and then the engine reference is given up. The result is that of the new init hook, or 1
// without one; on 0 the key already has the new method.
int EC_KEY_set_method(EC_KEY *key, const EC_KEY_METHOD *meth) {
  if (key->meth->finish != nullptr) krvn_call(key->meth->finish, key);
  ENGINE_finish(key->engine);
  key->engine = nullptr;
  key->meth = meth;
  if (meth->init != nullptr) return krvn_call(meth->init, key);
  return 1;
}

// Returns a table the caller may change, filled from meth, or with every slot null if meth is
// null. The caller releases it with EC_KEY_METHOD_free.
EC_KEY_METHOD *EC_KEY_METHOD_new(const EC_KEY_METHOD *meth) {
  auto *ret = static_cast<EC_KEY_METHOD *>(KRVN_zalloc(sizeof(EC_KEY_METHOD)));
  if (ret == nullptr) return nullptr;
  if (meth != nullptr) *ret = *meth;
  // Must follow the struct assignment, which overwrites the flags. A copy of the built-in table
  // arrives with flags 0 and only becomes freeable here.
  ret->flags |= EC_KEY_METHOD_DYNAMIC;
  return ret;
}

// Frees only tables that carry the dynamic flag; null and the built-in table are ignored. Keys
// hold bare pointers without a count, so no key may still use the table.
void EC_KEY_METHOD_free(EC_KEY_METHOD *meth) {
  if (meth != nullptr && (meth->flags & EC_KEY_METHOD_DYNAMIC) != 0) KRVN_free(meth);
}

void EC_KEY_METHOD_set_init(EC_KEY_METHOD *meth, int (*init)(EC_KEY *key),
                            void (*finish)(EC_KEY *key),
                            int (*copy)(EC_KEY *dest, const EC_KEY *src),
                            int (*set_group)(EC_KEY *key, const EC_GROUP *grp),
                            int (*set_private)(EC_KEY *key, const BIGNUM *priv_key),
                            int (*set_public)(EC_KEY *key, const EC_POINT *pub_key)) {
  // All six hooks are replaced together, and a null argument removes the hook. To change just one,
  // read the others with EC_KEY_METHOD_get_init and pass them back.
  meth->init = init;
  meth->finish = finish;
  meth->copy = copy;
  meth->set_group = set_group;
  meth->set_private = set_private;
  meth->set_public = set_public;
}

void EC_KEY_METHOD_set_keygen(EC_KEY_METHOD *meth, int (*keygen)(EC_KEY *key)) {
  // With a null slot, EC_KEY_generate_key refuses with EC_R_OPERATION_NOT_SUPPORTED.
  meth->keygen = keygen;
}

void EC_KEY_METHOD_set_compute_key(EC_KEY_METHOD *meth,
                                   int (*ckey)(unsigned char **psec, size_t *pseclen,
                                               const EC_POINT *pub_key, const EC_KEY *ecdh)) {
  // The function hands back a buffer through psec and its length through pseclen, and returns 0 on
  // failure. ECDH_compute_key releases that buffer with KRVN_clear_free, so it must come from the
  // toolkit's allocator.
  meth->compute_key = ckey;
}

void EC_KEY_METHOD_set_sign(EC_KEY_METHOD *meth,
                            int (*sign)(int type, const unsigned char *dgst, int dlen,
                                        unsigned char *sig, unsigned int *siglen,
                                        const BIGNUM *kinv, const BIGNUM *r, EC_KEY *eckey),
                            int (*sign_setup)(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp,
                                              BIGNUM **rp),
                            ECDSA_SIG *(*sign_sig)(const unsigned char *dgst, int dgst_len,
                                                   const BIGNUM *in_kinv, const BIGNUM *in_r,
                                                   EC_KEY *eckey)) {
  // The three signing slots are set as a group, so a null for one of them clears it instead of
  // keeping the earlier function.
  meth->sign = sign;
  meth->sign_setup = sign_setup;
  meth->sign_sig = sign_sig;
}

void EC_KEY_METHOD_set_verify(EC_KEY_METHOD *meth,
                              int (*verify)(int type, const unsigned char *dgst, int dgst_len,
                                            const unsigned char *sigbuf, int sig_len,
                                            EC_KEY *eckey),
                              int (*verify_sig)(const unsigned char *dgst, int dgst_len,
                                                const ECDSA_SIG *sig, EC_KEY *eckey)) {
  meth->verify = verify;
  meth->verify_sig = verify_sig;
}

void EC_KEY_METHOD_get_init(const EC_KEY_METHOD *meth, int (**pinit)(EC_KEY *key),
                            void (**pfinish)(EC_KEY *key),
                            int (**pcopy)(EC_KEY *dest, const EC_KEY *src),
                            int (**pset_group)(EC_KEY *key, const EC_GROUP *grp),
                            int (**pset_private)(EC_KEY *key, const BIGNUM *priv_key),
                            int (**pset_public)(EC_KEY *key, const EC_POINT *pub_key)) {
  // Each output is optional: a null pointer skips that slot, so a caller can fetch a single hook.
  // The other getters follow the same rule.
  if (pinit != nullptr) *pinit = meth->init;
  if (pfinish != nullptr) *pfinish = meth->finish;
  if (pcopy != nullptr) *pcopy = meth->copy;
  if (pset_group != nullptr) *pset_group = meth->set_group;
  if (pset_private != nullptr) *pset_private = meth->set_private;
  if (pset_public != nullptr) *pset_public = meth->set_public;
}

void EC_KEY_METHOD_get_keygen(const EC_KEY_METHOD *meth, int (**pkeygen)(EC_KEY *key)) {
  if (pkeygen != nullptr) *pkeygen = meth->keygen;
}

void EC_KEY_METHOD_get_compute_key(const EC_KEY_METHOD *meth,
                                   int (**pck)(unsigned char **psec, size_t *pseclen,
                                               const EC_POINT *pub_key, const EC_KEY *ecdh)) {
  if (pck != nullptr) *pck = meth->compute_key;
}

void EC_KEY_METHOD_get_sign(const EC_KEY_METHOD *meth,
                            int (**psign)(int type, const unsigned char *dgst, int dlen,
                                          unsigned char *sig, unsigned int *siglen,
                                          const BIGNUM *kinv, const BIGNUM *r, EC_KEY *eckey),
                            int (**psign_setup)(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp,
                                                BIGNUM **rp),
                            ECDSA_SIG *(**psign_sig)(const unsigned char *dgst, int dgst_len,
                                                     const BIGNUM *in_kinv, const BIGNUM *in_r,
                                                     EC_KEY *eckey)) {
  if (psign != nullptr) *psign = meth->sign;
  if (psign_setup != nullptr) *psign_setup = meth->sign_setup;
  if (psign_sig != nullptr) *psign_sig = meth->sign_sig;
}

void EC_KEY_METHOD_get_verify(const EC_KEY_METHOD *meth,
                              int (**pverify)(int type, const unsigned char *dgst, int dgst_len,
                                              const unsigned char *sigbuf, int sig_len,
                                              EC_KEY *eckey),
                              int (**pverify_sig)(const unsigned char *dgst, int dgst_len,
                                                  const ECDSA_SIG *sig, EC_KEY *eckey)) {
  if (pverify != nullptr) *pverify = meth->verify;
  if (pverify_sig != nullptr) *pverify_sig = meth->verify_sig;
}

// Has the key's method compute the shared secret, then either runs it through KDF or copies it out
// directly. Returns the number of octets written to out, with 0 for failure.
int ECDH_compute_key(void *out, size_t outlen, const EC_POINT *pub_key, const EC_KEY *eckey,
                     void *(*KDF)(const void *in, size_t inlen, void *out, size_t *outlen)) {
  if (eckey->meth->compute_key == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_OPERATION_NOT_SUPPORTED);
    return 0;
  }
  if (outlen > kMaxOutput) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_OUTPUT_LENGTH);
    return 0;
  }
  unsigned char *secret = nullptr;
  size_t seclen = 0;
  if (krvn_call(eckey->meth->compute_key, &secret, &seclen, pub_key, eckey) == 0) return 0;
  if (KDF != nullptr) {
    // A derivation that failed leaves nothing of itself for the caller to
    // take as a key.
    const size_t asked = outlen;
    // KDF receives the address of outlen and may change it, which is why the requested size was
    // saved: the wipe on failure has to cover the whole buffer the caller offered.
    if (krvn_call(KDF, static_cast<const void *>(secret), seclen, out, &outlen) == nullptr) {
      KORVANE_cleanse(out, asked);
      outlen = 0;
    }
  } else {
    // Without a KDF the result is the shorter of request and secret. For a 32-octet secret, a
    // request of 20 gets the first 20 octets, and a request of 64 gets 32 and a return value of
    // 32.
    if (outlen > seclen) outlen = seclen;
    memcpy(out, secret, outlen);
  }
  // The raw secret is wiped on both paths, after KDF or the copy has finished reading it.
  KRVN_clear_free(secret, seclen);
  return static_cast<int>(outlen);
}

}  // extern "C"
