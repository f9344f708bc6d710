// Checks of DH parameters, public values and private values, their
// raising forms, and the pair-wise test of a key.
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"

namespace {

using Ctx = krvn::Owned<BN_CTX, BN_CTX_free>;

// Pairs a result bit with the error reason that reports it, so that one loop serves the different
// checks.
struct BitReason {
  int bit;
  int reason;
};

// One error per set bit, in the table's order; 1 when none is set.
template <size_t N>
int raise_bits(int bits, const BitReason (&table)[N]) {
  for (const BitReason &e : table) {
    if ((bits & e.bit) != 0) ERR_raise(ERR_LIB_DH, e.reason);
  }
  // A bit without a row still makes the result 0, but raises nothing. DH_check_pub_key can set
  // DH_CHECK_INVALID_Q_VALUE, which kPubReasons lacks; DH_CHECK_PUBKEY_INVALID is set along with
  // it, so an error is queued all the same.
  return bits == 0 ? 1 : 0;
}

constexpr BitReason kCheckReasons[] = {
    {DH_NOT_SUITABLE_GENERATOR, DH_R_NOT_SUITABLE_GENERATOR},
    {DH_CHECK_Q_NOT_PRIME, DH_R_CHECK_Q_NOT_PRIME},
    {DH_CHECK_INVALID_Q_VALUE, DH_R_CHECK_INVALID_Q_VALUE},
    {DH_CHECK_INVALID_J_VALUE, DH_R_CHECK_INVALID_J_VALUE},
    {DH_UNABLE_TO_CHECK_GENERATOR, DH_R_UNABLE_TO_CHECK_GENERATOR},
    {DH_CHECK_P_NOT_PRIME, DH_R_CHECK_P_NOT_PRIME},
    {DH_CHECK_P_NOT_SAFE_PRIME, DH_R_CHECK_P_NOT_SAFE_PRIME},
    {DH_MODULUS_TOO_SMALL, DH_R_MODULUS_TOO_SMALL},
    {DH_MODULUS_TOO_LARGE, DH_R_MODULUS_TOO_LARGE},
};

// Has to cover each bit DH_check_params can set, or DH_check_params_ex would fail without saying
// why.
constexpr BitReason kParamReasons[] = {
    {DH_CHECK_P_NOT_PRIME, DH_R_CHECK_P_NOT_PRIME},
    {DH_NOT_SUITABLE_GENERATOR, DH_R_NOT_SUITABLE_GENERATOR},
    {DH_MODULUS_TOO_SMALL, DH_R_MODULUS_TOO_SMALL},
    {DH_MODULUS_TOO_LARGE, DH_R_MODULUS_TOO_LARGE},
};

constexpr BitReason kPubReasons[] = {
    {DH_CHECK_PUBKEY_TOO_SMALL, DH_R_CHECK_PUBKEY_TOO_SMALL},
    {DH_CHECK_PUBKEY_TOO_LARGE, DH_R_CHECK_PUBKEY_TOO_LARGE},
    {DH_CHECK_PUBKEY_INVALID, DH_R_CHECK_PUBKEY_INVALID},
};

// The q tests of the full check; 0 on an arithmetic failure.
int check_subgroup(const DH *dh, BN_CTX *ctx, BIGNUM *t1, BIGNUM *t2, int *ret) {
  const BIGNUM *p = dh->params.p, *q = dh->params.q, *g = dh->params.g;
  // Settled first, because the exponentiation and the primality test below would be spent on a q
  // that cannot divide p - 1. The answer is 1 since the check did reach a verdict.
  if (BN_ucmp(q, p) >= 0) {
    *ret |= DH_CHECK_INVALID_Q_VALUE;
    return 1;
  }
  if (BN_cmp(g, BN_value_one()) <= 0 || BN_cmp(g, p) >= 0) {
    *ret |= DH_NOT_SUITABLE_GENERATOR;
  } else {
    // g lies in the subgroup of order q only if g^q mod p is 1. With p = 23, q = 11, g = 2: 2^11 =
    // 2048 = 89 * 23 + 1, so g passes.
    if (BN_mod_exp(t1, g, q, p, ctx) == 0) return 0;
    if (!BN_is_one(t1)) *ret |= DH_NOT_SUITABLE_GENERATOR;
  }
  const int r = BN_check_prime(q, ctx, nullptr);
  if (r < 0) return 0;
  if (r == 0) *ret |= DH_CHECK_Q_NOT_PRIME;
  // q divides p - 1 exactly when p mod q is 1, and the quotient is then the cofactor. For 23 / 11,
  // t1 is 2 and t2 is 1, so a stored j must equal 2.
  if (BN_div(t1, t2, p, q, ctx) == 0) return 0;
  if (!BN_is_one(t2)) *ret |= DH_CHECK_INVALID_Q_VALUE;
  if (dh->params.j != nullptr && BN_cmp(dh->params.j, t1) != 0) *ret |= DH_CHECK_INVALID_J_VALUE;
  return 1;
}

}  // namespace

extern "C" {

// The return value tells whether the check could run, and defects are reported as bits in *ret. A
// result of 1 with a nonzero *ret therefore means bad parameters, while 0 means there is no
// verdict.
int DH_check_params(const DH *dh, int *ret) {
  *ret = 0;
  const BIGNUM *p = dh->params.p, *g = dh->params.g;
  if (p == nullptr || g == nullptr) return 0;
  Ctx ctx(BN_CTX_new_ex(dh->libctx));
  if (!ctx) return 0;
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *tmp = frame.get();
  if (tmp == nullptr) return 0;
  if (!BN_is_odd(p)) *ret |= DH_CHECK_P_NOT_PRIME;
  if (BN_is_negative(g) || BN_is_zero(g) || BN_is_one(g)) *ret |= DH_NOT_SUITABLE_GENERATOR;
  // tmp becomes p - 1, which is refused as a generator because it only has order 2. For p = 23 the
  // accepted range is 2 to 21.
  if (BN_copy(tmp, p) == nullptr || BN_sub_word(tmp, 1) == 0) return 0;
  if (BN_cmp(g, tmp) >= 0) *ret |= DH_NOT_SUITABLE_GENERATOR;
  if (BN_num_bits(p) < DH_MIN_MODULUS_BITS) *ret |= DH_MODULUS_TOO_SMALL;
  if (BN_num_bits(p) > DH_MAX_MODULUS_BITS) *ret |= DH_MODULUS_TOO_LARGE;
  return 1;
}

int DH_check_params_ex(const DH *dh) {
  int bits = 0;
  if (DH_check_params(dh, &bits) == 0) return 0;
  return raise_bits(bits, kParamReasons);
}

int DH_check(const DH *dh, int *ret) {
  *ret = 0;
  // The built-in groups are known good; testing them again costs seconds.
  if (dh->params.nid != 0) return 1;
  // Comes before the primality tests, whose cost climbs steeply with the size of p. Unlike the
  // DH_MAX_MODULUS_BITS test in DH_check_params, which sets a bit and goes on, this one ends the
  // check. A null p passes here and is refused by DH_check_params.
  if (dh->params.p != nullptr && BN_num_bits(dh->params.p) > DH_CHECK_MAX_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_MODULUS_TOO_LARGE);
    *ret = DH_MODULUS_TOO_LARGE | DH_CHECK_P_NOT_PRIME;
    return 0;
  }
  if (DH_check_params(dh, ret) == 0) return 0;
  Ctx ctx(BN_CTX_new_ex(dh->libctx));
  if (!ctx) return 0;
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *t1 = frame.get();
  BIGNUM *t2 = frame.get();
  if (t2 == nullptr) return 0;
  if (dh->params.q != nullptr && check_subgroup(dh, ctx.get(), t1, t2, ret) == 0) return 0;
  int r = BN_check_prime(dh->params.p, ctx.get(), nullptr);
  if (r < 0) return 0;
  if (r == 0) {
    *ret |= DH_CHECK_P_NOT_PRIME;
  } else if (dh->params.q == nullptr) {
    // Without q, p is expected to be a safe prime. Shifting an odd p right by one gives (p - 1) /
    // 2, for example 23 to 11, and that must be prime too.
    if (BN_rshift1(t1, dh->params.p) == 0) return 0;
    r = BN_check_prime(t1, ctx.get(), nullptr);
    if (r < 0) return 0;
    if (r == 0) *ret |= DH_CHECK_P_NOT_SAFE_PRIME;
  }
  return 1;
}

int DH_check_ex(const DH *dh) {
  int bits = 0;
  // The bits are dropped on a hard failure; the oversized modulus has already been raised inside
  // DH_check.
  if (DH_check(dh, &bits) == 0) return 0;
  return raise_bits(bits, kCheckReasons);
}

int DH_check_pub_key(const DH *dh, const BIGNUM *pub_key, int *ret) {
  *ret = 0;
  if (dh->params.p != nullptr && BN_num_bits(dh->params.p) > DH_CHECK_MAX_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_MODULUS_TOO_LARGE);
    *ret = DH_MODULUS_TOO_LARGE | DH_CHECK_PUBKEY_INVALID;
    return 0;
  }
  if (dh->params.q != nullptr && dh->params.p != nullptr &&
      BN_ucmp(dh->params.q, dh->params.p) > 0) {
    *ret |= DH_CHECK_PUBKEY_INVALID | DH_CHECK_INVALID_Q_VALUE;
    return 1;
  }
  return krvn_ffc_validate_public_key(&dh->params, pub_key, ret);
}

int DH_check_pub_key_ex(const DH *dh, const BIGNUM *pub_key) {
  int bits = 0;
  if (DH_check_pub_key(dh, pub_key, &bits) == 0) return 0;
  return raise_bits(bits, kPubReasons);
}

int krvn_dh_check_pub_key_partial(const DH *dh, const BIGNUM *pub_key, int *ret) {
  // Folds both answers into one: a check that ran but found a defect also gives 0.
  return krvn_ffc_validate_public_key_partial(&dh->params, pub_key, ret) == 1 && *ret == 0 ? 1 : 0;
}

int krvn_dh_check_priv_key(const DH *dh, const BIGNUM *priv_key, int *ret) {
  *ret = 0;
  const BIGNUM *p = dh->params.p, *q = dh->params.q;
  if (priv_key == nullptr) return 0;
  if (q != nullptr) {
    BIGNUM *two_pow = nullptr;
    const BIGNUM *upper = q;
    // A named group with a private length narrows the upper bound to the smaller of 2^length and
    // q. With length 225, a larger q gives way to 2^225. two_pow must outlive the validation,
    // since upper may point to it.
    if (dh->params.nid != 0 && dh->length != 0) {
      two_pow = BN_new();
      if (two_pow == nullptr || BN_set_bit(two_pow, dh->length) == 0) {
        BN_free(two_pow);
        return 0;
      }
      if (BN_cmp(two_pow, q) < 0) upper = two_pow;
    }
    const int ok = krvn_ffc_validate_private_key(upper, priv_key, ret);
    BN_free(two_pow);
    return ok;
  }
  if (p == nullptr) return 0;
  const int xbits = BN_num_bits(priv_key);
  // Without q only the bit count can be judged. With no set length, 2 bits up to one less than p
  // has are accepted; a set length must be met exactly, so for 225 a key of 224 bits is refused.
  if (dh->length == 0) return xbits > 1 && xbits <= BN_num_bits(p) - 1 ? 1 : 0;
  return xbits == dh->length ? 1 : 0;
}

int krvn_dh_check_pairwise(const DH *dh) {
  if (dh->params.p == nullptr || dh->params.g == nullptr || dh->priv_key == nullptr ||
      dh->pub_key == nullptr) {
    return 0;
  }
  Ctx ctx(BN_CTX_new_ex(dh->libctx));
  if (!ctx) return 0;
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *pub = frame.get();
  // Derives the public value afresh from the private one. The result 0 covers both a mismatch and
  // a failure to compute it.
  if (pub == nullptr || krvn_dh_generate_public_key(ctx.get(), dh, dh->priv_key, pub) == 0) {
    return 0;
  }
  return BN_cmp(pub, dh->pub_key) == 0 ? 1 : 0;
}

}  // extern "C"
