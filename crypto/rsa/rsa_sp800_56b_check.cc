// The SP 800-56B checks of an RSA public key, private exponent and key
// pair; each stops at the first failure.
#include "crypto/rsa/rsa_local.h"
#include "include/internal/bn_prime.h"
#include "include/internal/bn_rsa_primes.h"
#include "include/internal/err.h"
#include "include/internal/ifc_ffc.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"

namespace {

// Tested ahead of the gcd and the Miller-Rabin rounds, so larger moduli never reach that costly
// arithmetic.
constexpr int kMaxModulusBits = 16384;
constexpr int kModulusMrRounds = 5;
// Below this size the enhanced test may find a factor rather than prove n
// is no prime power, and that is accepted.
constexpr int kSmallModulusBits = 511;
// The scale of the 1/sqrt(2) constant, from which krvn_rsa_check_prime_factor_range shifts it to
// the size of a prime.
constexpr int kInvSqrt2Bits = 256;

// Frames a few constant-time temporaries and wipes them at the end.
class Temps {
 public:
  // count must be from 1 to 5, the size of t_. The context must outlive this object.
  Temps(BN_CTX *ctx, int count) : ctx_(ctx), count_(count) {
    BN_CTX_start(ctx_);
    for (int i = 0; i < count_; ++i) {
      t_[i] = BN_CTX_get(ctx_);
      if (t_[i] != nullptr) BN_set_flags(t_[i], BN_FLG_CONSTTIME);
    }
  }
  // Wiping comes before BN_CTX_end, which gives the numbers back to the context for reuse.
  ~Temps() {
    for (int i = 0; i < count_; ++i)
      if (t_[i] != nullptr) BN_clear(t_[i]);
    BN_CTX_end(ctx_);
  }
  // Once BN_CTX_get fails, later calls in the frame fail too, so the last entry answers for all of
  // them.
  bool ok() const { return t_[count_ - 1] != nullptr; }
  BIGNUM *operator[](int i) const { return t_[i]; }

 private:
  BN_CTX *ctx_;
  int count_;
  BIGNUM *t_[5] = {};
};

// Declared before any Temps on the same context, so it is destroyed after them and their
// destructors still find the context alive.
struct CtxFree {
  BN_CTX *ctx;
  ~CtxFree() { BN_CTX_free(ctx); }
};

}  // namespace

extern "C" {

int krvn_rsa_sp800_56b_check_public(const RSA *rsa) {
  if (rsa->n == nullptr || rsa->e == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(BN_num_bits(rsa->n) > kMaxModulusBits, ERR_LIB_RSA, RSA_R_MODULUS_TOO_LARGE, 0);
  KRVN_RAISE_RETURN_IF(!BN_is_odd(rsa->n), ERR_LIB_RSA, RSA_R_INVALID_MODULUS, 0);
  KRVN_RAISE_RETURN_IF(krvn_rsa_check_public_exponent(rsa->e) == 0, ERR_LIB_RSA, RSA_R_PUB_EXPONENT_OUT_OF_RANGE,
                       0);
  CtxFree c{BN_CTX_new_ex(rsa->libctx)};
  if (c.ctx == nullptr) return 0;
  Temps t(c.ctx, 1);
  // A result other than one means n shares a factor with the small-factor constant and cannot be a
  // product of two large primes.
  if (!t.ok() || !BN_gcd(t[0], rsa->n, krvn_bn_get0_small_factors(), c.ctx)) return 0;
  KRVN_RAISE_RETURN_IF(!BN_is_one(t[0]), ERR_LIB_RSA, RSA_R_INVALID_MODULUS, 0);
  // Starts at a value that is not accepted below, so a test that ends without setting it cannot
  // pass the modulus.
  int status = BN_PRIMETEST_PROBABLY_PRIME;
  // The enhanced form is asked for because n should be composite. A probable prime or a prime
  // power is refused.
  const int done = krvn_bn_miller_rabin_is_prime(rsa->n, kModulusMrRounds, c.ctx, nullptr, 1, &status);
  const bool accepted = done == 1 && (status == BN_PRIMETEST_COMPOSITE_NOT_POWER_OF_PRIME ||
                                      (BN_num_bits(rsa->n) <= kSmallModulusBits &&
                                       status == BN_PRIMETEST_COMPOSITE_WITH_FACTOR));
  KRVN_RAISE_RETURN_IF(!accepted, ERR_LIB_RSA, RSA_R_INVALID_MODULUS, 0);
  return 1;
}

int krvn_rsa_sp800_56b_check_private(const RSA *rsa) {
  if (rsa->d == nullptr || rsa->n == nullptr) return 0;
  // Requires 1 <= d < n.
  return BN_cmp(rsa->d, BN_value_one()) >= 0 && BN_cmp(rsa->d, rsa->n) < 0 ? 1 : 0;
}

// A strength of -1 accepts any size.
int krvn_rsa_sp800_56b_validate_strength(int nbits, int strength) {
  const int s = static_cast<int>(krvn_ifc_ffc_compute_security_bits(nbits));
  KRVN_RAISE_RETURN_IF(strength != -1 && s != strength, ERR_LIB_RSA, RSA_R_INVALID_STRENGTH, 0);
  return 1;
}

int krvn_rsa_check_prime_factor_range(const BIGNUM *p, int nbits, BN_CTX *ctx) {
  const int half = nbits >> 1;
  // Fixes the upper limit: p stays below 2^half.
  if (BN_num_bits(p) != half) return 0;
  Temps t(ctx, 1);
  if (!t.ok() || !krvn_bn_set_inv_sqrt2(t[0])) return 0;
  // For 2048 bits, half is 1024 and the constant moves left by 768; for 256 bits, half is 128 and
  // it moves right by 128. With both primes above 2^half / sqrt(2), their product has the full
  // nbits.
  const int shift = half - kInvSqrt2Bits;
  if (!(shift >= 0 ? BN_lshift(t[0], t[0], shift) : BN_rshift(t[0], t[0], -shift))) return 0;
  return BN_cmp(p, t[0]) > 0 ? 1 : 0;
}

int krvn_rsa_check_prime_factor(BIGNUM *p, BIGNUM *e, int nbits, BN_CTX *ctx) {
  // BN_check_prime can return -1 on error, so the test is for exactly 1.
  if (BN_check_prime(p, ctx, nullptr) != 1 || krvn_rsa_check_prime_factor_range(p, nbits, ctx) != 1) return 0;
  Temps t(ctx, 2);
  // e has an inverse modulo p - 1 only if the two share no factor. With e = 3, p = 11 passes
  // (gcd(10, 3) = 1) and p = 7 fails (gcd(6, 3) = 3).
  return t.ok() && BN_sub(t[0], p, BN_value_one()) && BN_gcd(t[1], t[0], e, ctx) && BN_is_one(t[1]) ? 1 : 0;
}

int krvn_rsa_check_private_exponent(const RSA *rsa, int nbits, BN_CTX *ctx) {
  // d must exceed 2^(nbits/2): for 2048 bits, a d of 1024 bits is refused and one of 1025 goes on.
  if (BN_num_bits(rsa->d) <= (nbits >> 1)) return 0;
  Temps t(ctx, 5);
  BIGNUM *p1 = t[0], *q1 = t[1], *lcm = t[2], *p1q1 = t[3], *gcd = t[4];
  krvn::rsa::SecretView d(rsa->d);
  // Checks d < lcm(p-1, q-1) and d*e = 1 modulo it. For p = 11, q = 17, e = 3 the lcm is 80 and d
  // = 27 fits, as 81 mod 80 = 1. The gcd is not needed after the lcm, so its number then holds the
  // product.
  return t.ok() && krvn_rsa_get_lcm(ctx, rsa->p, rsa->q, lcm, gcd, p1, q1, p1q1) == 1 &&
                 BN_cmp(rsa->d, lcm) < 0 && BN_mod_mul(gcd, d.get(), rsa->e, lcm, ctx) && BN_is_one(gcd)
             ? 1
             : 0;
}

int krvn_rsa_sp800_56b_check_crt_components(const RSA *rsa, BN_CTX *ctx) {
  // The three CRT values go together: all absent passes, a partial set fails.
  if (rsa->dmp1 == nullptr) return rsa->dmq1 == nullptr && rsa->iqmp == nullptr ? 1 : 0;
  if (rsa->dmq1 == nullptr || rsa->iqmp == nullptr) return 0;
  Temps t(ctx, 3);
  BIGNUM *p1 = t[0], *q1 = t[1], *r = t[2];
  if (!t.ok() || !BN_sub(p1, rsa->p, BN_value_one()) || !BN_sub(q1, rsa->q, BN_value_one())) return 0;
  auto inside = [](const BIGNUM *v, const BIGNUM *bound) {
    return BN_cmp(v, BN_value_one()) > 0 && BN_cmp(v, bound) < 0;
  };
  if (!inside(rsa->dmp1, p1) || !inside(rsa->dmq1, q1) || !inside(rsa->iqmp, rsa->p)) return 0;
  // r is reused for each congruence. With p = 11, q = 17, e = 3 the values are 7 (21 mod 10), 11
  // (33 mod 16) and 2 (34 mod 11), each leaving 1.
  return BN_mod_mul(r, rsa->dmp1, rsa->e, p1, ctx) && BN_is_one(r) &&
                 BN_mod_mul(r, rsa->dmq1, rsa->e, q1, ctx) && BN_is_one(r) &&
                 BN_mod_mul(r, rsa->iqmp, rsa->q, rsa->p, ctx) && BN_is_one(r)
             ? 1
             : 0;
}

int krvn_rsa_sp800_56b_check_keypair(const RSA *rsa, const BIGNUM *efixed, int strength, int nbits) {
  // The helpers below read these fields without testing them, so this has to come first.
  KRVN_RAISE_RETURN_IF(rsa->p == nullptr || rsa->q == nullptr || rsa->e == nullptr || rsa->d == nullptr ||
                           rsa->n == nullptr,
                       ERR_LIB_RSA, RSA_R_INVALID_REQUEST, 0);
  if (krvn_rsa_sp800_56b_validate_strength(nbits, strength) != 1) return 0;
  KRVN_RAISE_RETURN_IF(efixed != nullptr && BN_cmp(efixed, rsa->e) != 0, ERR_LIB_RSA, RSA_R_INVALID_REQUEST, 0);
  KRVN_RAISE_RETURN_IF(krvn_rsa_check_public_exponent(rsa->e) == 0, ERR_LIB_RSA, RSA_R_PUB_EXPONENT_OUT_OF_RANGE,
                       0);
  // nbits must be the exact size of n, and even, because each prime is required to have half of
  // it.
  KRVN_RAISE_RETURN_IF(nbits != BN_num_bits(rsa->n) || nbits <= 0 || (nbits & 1) != 0, ERR_LIB_RSA,
                       RSA_R_INVALID_KEYPAIR, 0);
  CtxFree c{BN_CTX_new_ex(rsa->libctx)};
  if (c.ctx == nullptr) return 0;
  Temps t(c.ctx, 1);
  BIGNUM *r = t[0];
  if (!t.ok() || !BN_mul(r, rsa->p, rsa->q, c.ctx)) return 0;
  KRVN_RAISE_RETURN_IF(BN_cmp(rsa->n, r) != 0, ERR_LIB_RSA, RSA_R_INVALID_REQUEST, 0);
  // The order runs from the primes to the values derived from them, stopping at the first failure.
  // r has served its comparison with n and is passed on as scratch space.
  const bool ok = krvn_rsa_check_prime_factor(rsa->p, rsa->e, nbits, c.ctx) == 1 &&
                  krvn_rsa_check_prime_factor(rsa->q, rsa->e, nbits, c.ctx) == 1 &&
                  krvn_rsa_check_pminusq_diff(r, rsa->p, rsa->q, nbits) == 1 &&
                  krvn_rsa_check_private_exponent(rsa, nbits, c.ctx) == 1 &&
                  krvn_rsa_sp800_56b_check_crt_components(rsa, c.ctx) == 1;
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_RSA, RSA_R_INVALID_KEYPAIR, 0);
  return 1;
}

}  // extern "C"
