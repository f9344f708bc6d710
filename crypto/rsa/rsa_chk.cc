// The classic check of a private key of two to five primes: every prime,
// their product, the exponent congruences and the CRT values. Every failing
// test is recorded so that one call names all that is wrong.
#include <initializer_list>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"

namespace {

// Runs the tests of a private key in a fixed order over five shared scratch numbers, and keeps a
// bad key apart from a check that could not finish. A failing test calls fail, which queues a
// reason and sets ret_ to 0 while the run goes on; a helper that returns false ends the run with
// -1, even if reasons are already queued. A result of 1 means that no test failed.
// rsa_validate_keypair_multiprime has to look at the key first, because p, q, n, e and d are used
// here without a null test.
class ClassicCheck {
 public:
  ClassicCheck(const RSA *key, BN_GENCB *cb) : key_(key), cb_(cb), d_(key->d) {}
  ~ClassicCheck() {
    if (ctx_ == nullptr) return;
    // The scratch numbers have held p - 1, q - 1 and residues of d, so they are wiped before the
    // context takes them back.
    for (BIGNUM *t : {i_, j_, k_, l_, m_})
      if (t != nullptr) BN_clear(t);
    BN_CTX_end(ctx_);
    BN_CTX_free(ctx_);
  }

  int run() {
    ctx_ = BN_CTX_new_ex(key_->libctx);
    if (ctx_ != nullptr) {
      BN_CTX_start(ctx_);
      i_ = BN_CTX_get(ctx_);
      j_ = BN_CTX_get(ctx_);
      k_ = BN_CTX_get(ctx_);
      l_ = BN_CTX_get(ctx_);
      m_ = BN_CTX_get(ctx_);
    }
    // Testing the last one is enough: once BN_CTX_get has failed, later calls fail too, and
    // without a context m_ is still null.
    if (m_ == nullptr) {
      ERR_raise(ERR_LIB_RSA, ERR_R_BN_LIB);
      return -1;
    }
    for (BIGNUM *t : {i_, j_, k_, l_, m_}) BN_set_flags(t, BN_FLG_CONSTTIME);
    if (BN_is_one(key_->e)) fail(RSA_R_BAD_E_VALUE);
    if (!BN_is_odd(key_->e)) fail(RSA_R_BAD_E_VALUE);
    if (!primes_are_prime() || !product_is_n() || !d_inverts_e() || !crt_values_match()) return -1;
    return ret_;
  }

 private:
  void fail(int reason) {
    ERR_raise(ERR_LIB_RSA, reason);
    ret_ = 0;
  }
  int extra() const { return sk_RSA_PRIME_INFO_num(key_->prime_infos); }
  const RSA_PRIME_INFO *info(int x) const { return sk_RSA_PRIME_INFO_value(key_->prime_infos, x); }

  // false only when a test could not run.
  bool prime_test(const BIGNUM *a, int reason) {
    const int r = BN_check_prime(a, ctx_, cb_);
    if (r < 0) return false;
    if (r == 0) fail(reason);
    return true;
  }

  bool primes_are_prime() {
    if (!prime_test(key_->p, RSA_R_P_NOT_PRIME) || !prime_test(key_->q, RSA_R_Q_NOT_PRIME)) return false;
    for (int x = 0; x < extra(); ++x)
      if (!prime_test(info(x)->r, RSA_R_MP_R_NOT_PRIME)) return false;
    return true;
  }

  bool product_is_n() {
    if (!BN_mul(i_, key_->p, key_->q, ctx_)) return false;
    for (int x = 0; x < extra(); ++x)
      if (!BN_mul(i_, i_, info(x)->r, ctx_)) return false;
    if (BN_cmp(i_, key_->n) != 0)
      fail(extra() > 0 ? RSA_R_N_DOES_NOT_EQUAL_PRODUCT_OF_PRIMES : RSA_R_N_DOES_NOT_EQUAL_P_Q);
    return true;
  }

  // d e = 1 modulo lambda(n), the lcm of every r - 1.
  bool d_inverts_e() {
    // With p = 5 and q = 11: 4 * 10 = 40, the gcd is 2, so m_ = 20. For e = 3 both d = 7 and d =
    // 27 pass, since 21 and 81 leave 1.
    if (!BN_sub(i_, key_->p, BN_value_one()) || !BN_sub(j_, key_->q, BN_value_one()) ||
        !BN_mul(l_, i_, j_, ctx_) || !BN_gcd(m_, i_, j_, ctx_) || !BN_div(m_, nullptr, l_, m_, ctx_))
      return false;
    for (int x = 0; x < extra(); ++x) {
      // Folds in one more prime by lcm(m, k) = m * k / gcd(m, k). A third prime 7 turns 20 into 20
      // * 6 / 2 = 60.
      if (!BN_sub(k_, info(x)->r, BN_value_one()) || !BN_mul(l_, m_, k_, ctx_) || !BN_gcd(m_, m_, k_, ctx_) ||
          !BN_div(m_, nullptr, l_, m_, ctx_))
        return false;
    }
    if (!BN_mod_mul(i_, d_.get(), key_->e, m_, ctx_)) return false;
    if (!BN_is_one(i_)) fail(RSA_R_D_E_NOT_CONGRUENT_TO_1);
    return true;
  }

  // want != d mod (r - 1) records reason; false when the test cannot run.
  bool exponent_matches(const BIGNUM *r, const BIGNUM *want, int reason) {
    if (!BN_sub(i_, r, BN_value_one()) || !BN_mod(j_, d_.get(), i_, ctx_)) return false;
    if (BN_cmp(j_, want) != 0) fail(reason);
    return true;
  }

  bool coefficient_matches(const BIGNUM *a, const BIGNUM *r, const BIGNUM *want, int reason) {
    if (BN_mod_inverse(i_, a, r, ctx_) == nullptr) return false;
    if (BN_cmp(i_, want) != 0) fail(reason);
    return true;
  }

  bool crt_values_match() {
    // The three values are tested only as a set; a key that lacks one of them is not failed for
    // it.
    if (key_->dmp1 != nullptr && key_->dmq1 != nullptr && key_->iqmp != nullptr) {
      if (!exponent_matches(key_->p, key_->dmp1, RSA_R_DMP1_NOT_CONGRUENT_TO_D) ||
          !exponent_matches(key_->q, key_->dmq1, RSA_R_DMQ1_NOT_CONGRUENT_TO_D) ||
          !coefficient_matches(key_->q, key_->p, key_->iqmp, RSA_R_IQMP_NOT_INVERSE_OF_Q))
        return false;
    }
    for (int x = 0; x < extra(); ++x) {
      const RSA_PRIME_INFO *pinfo = info(x);
      if (!exponent_matches(pinfo->r, pinfo->d, RSA_R_MP_EXPONENT_NOT_CONGRUENT_TO_D) ||
          !coefficient_matches(pinfo->pp, pinfo->r, pinfo->t, RSA_R_MP_COEFFICIENT_NOT_INVERSE_OF_R))
        return false;
    }
    return true;
  }

  const RSA *key_;
  BN_GENCB *cb_;
  krvn::rsa::SecretView d_;
  BN_CTX *ctx_ = nullptr;
  BIGNUM *i_ = nullptr, *j_ = nullptr, *k_ = nullptr, *l_ = nullptr, *m_ = nullptr;
  int ret_ = 1;
};

}  // namespace

extern "C" {

int rsa_validate_keypair_multiprime(const RSA *key, BN_GENCB *cb) {
  KRVN_RAISE_RETURN_IF(key->p == nullptr || key->q == nullptr || key->n == nullptr || key->e == nullptr ||
                           key->d == nullptr,
                       ERR_LIB_RSA, RSA_R_VALUE_MISSING, 0);
  if (key->version == 1) {
    const int ex = sk_RSA_PRIME_INFO_num(key->prime_infos);
    // ex counts the primes beyond p and q, so ex + 2 is the total held against the cap for this
    // modulus size.
    KRVN_RAISE_RETURN_IF(ex < 1 || ex + 2 > krvn_rsa_multip_cap(BN_num_bits(key->n)), ERR_LIB_RSA,
                         RSA_R_INVALID_MULTI_PRIME_KEY, 0);
  }
  return ClassicCheck(key, cb).run();
}

int RSA_check_key(const RSA *key) { return rsa_validate_keypair_multiprime(key, nullptr); }

int RSA_check_key_ex(const RSA *key, BN_GENCB *cb) { return rsa_validate_keypair_multiprime(key, cb); }

// Folds -1 into 0, so a check that could not finish counts as a failed one here, unlike in
// RSA_check_key.
int krvn_rsa_validate_pairwise(const RSA *key) { return rsa_validate_keypair_multiprime(key, nullptr) == 1 ? 1 : 0; }

int krvn_rsa_validate_public(const RSA *key) { return krvn_rsa_sp800_56b_check_public(key); }

int krvn_rsa_validate_private(const RSA *key) { return krvn_rsa_sp800_56b_check_private(key); }

}  // extern "C"
