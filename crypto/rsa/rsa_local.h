// What the RSA module's files share: the key record, constant-time views
// of a key's secret numbers and the default method's private-key
// exponentiation.
#ifndef QUORIX_CRYPTO_RSA_RSA_LOCAL_H
#define QUORIX_CRYPTO_RSA_RSA_LOCAL_H

#include "include/internal/bn_modular.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"

extern "C" {

struct rsa_st {
  int32_t pad;
  KRVN_LIB_CTX *libctx;
  int32_t version;
  const RSA_METHOD *meth;
  ENGINE *engine;
  BIGNUM *n;
  BIGNUM *e;
  BIGNUM *d;
  BIGNUM *p;
  BIGNUM *q;
  BIGNUM *dmp1;
  BIGNUM *dmq1;
  BIGNUM *iqmp;
  RSA_PSS_RESTRICTIONS pss_params;
  RSA_PSS_PARAMS *pss;
  KORVANE_STACK_OF(RSA_PRIME_INFO) *prime_infos;
  CRYPTO_EX_DATA ex_data;
  int32_t references;
  int32_t flags;
  BN_MONT_CTX *_method_mod_n;
  BN_MONT_CTX *_method_mod_p;
  BN_MONT_CTX *_method_mod_q;
  BN_BLINDING *blinding;
  BN_BLINDING *mt_blinding;
  CRYPTO_RWLOCK *lock;
  int32_t dirty_cnt;
};

}  // extern "C"

namespace krvn::rsa {

// A number sharing the words of a secret one, flagged so that every
// routine it reaches takes its constant-time path; it never owns the words.
class SecretView {
 public:
  explicit SecretView(const BIGNUM *b) {
    if (b != nullptr) BN_with_flags(&view_, b, BN_FLG_CONSTTIME);
  }
  SecretView(const SecretView &) = delete;
  SecretView &operator=(const SecretView &) = delete;
  BIGNUM *get() { return &view_; }

 private:
  BIGNUM view_{};
};

// p > q as the CRT wants, with copies of the two (or null) exchanged
// alike. Where the word counts differ they decide, and they are public;
// otherwise a constant-time comparison's mask exchanges the values without
// a branch. scratch holds the difference. false when it cannot be formed.
bool order_primes(BIGNUM *p, BIGNUM *q, BIGNUM *scratch, BIGNUM *p_copy, BIGNUM *q_copy);

// The primes a search has just found are secret from here on: the
// secret-taint runs mark their words undefined, so whatever generation
// does with them after the search is checked.
void mark_found(const BIGNUM *prime);

}  // namespace krvn::rsa

extern "C" {

// r0 = i^d mod n by the Chinese remainder theorem over every prime of the
// key, checked against e and recomputed with d when the check fails.
int rsa_krvn_mod_exp(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx);

}

// The same power leaving r0 at the modulus' width: the form the built-in
// private operations continue on, so that no branch looks at the leading
// words of the secret result.
int rsa_krvn_mod_exp_fixed_top(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx);

#endif
