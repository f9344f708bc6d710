// Two-prime keys the SP 800-56B way: FIPS 186-4 probable primes far enough
// apart, d modulo lcm(p-1, q-1) long enough, and a pair-wise test.
#include <initializer_list>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/bignum.h"
#include "include/internal/bn_rsa_primes.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rand.h"
#include "include/korvane/rsa.h"

namespace {

// Prime generation refuses any nbits below this with an error.
constexpr int kMinBits = 2048;
constexpr BN_ULONG kDefaultExponent = 65537;
// |p - q| and |Xp - Xq| must exceed 2^(nbits/2 - 100).
constexpr int kDistanceMargin = 100;

void set_secret(std::initializer_list<BIGNUM *> nums) {
  for (BIGNUM *a : nums) BN_set_flags(a, BN_FLG_CONSTTIME);
}

void wipe(std::initializer_list<BIGNUM *> nums) {
  for (BIGNUM *a : nums) BN_clear(a);
}

// A number already in the slot is reused, so when the primes are drawn again the new values go
// into the same BIGNUMs.
bool ensure_secret(BIGNUM **slot) {
  if (*slot == nullptr) *slot = BN_secure_new();
  if (*slot == nullptr) return false;
  BN_set_flags(*slot, BN_FLG_CONSTTIME);
  return true;
}

// The slot is nulled after the free, so the key keeps no dangling pointer and ensure_secret will
// allocate anew.
void drop(BIGNUM **slot, bool secret) {
  if (secret) {
    BN_clear_free(*slot);
  } else {
    BN_free(*slot);
  }
  *slot = nullptr;
}

// 1 when q is accepted, 0 to draw q again, -1 on failure.
int q_far_enough(BIGNUM *tmp, const BIGNUM *Xp, const BIGNUM *Xq, const BIGNUM *p, const BIGNUM *q, int nbits) {
  // The random starting values are compared first; a 0 or -1 there is returned without looking at
  // the primes.
  int r = krvn_rsa_check_pminusq_diff(tmp, Xp, Xq, nbits);
  if (r != 1) return r;
  return krvn_rsa_check_pminusq_diff(tmp, p, q, nbits);
}

}  // namespace

namespace krvn::rsa {

// Leaves the larger prime in p. Word counts are treated as public, so unequal widths are settled
// by a plain branch; at equal widths the borrow of p - q drives a swap that does not branch on the
// values. The copies are optional, but if p_copy is given, q_copy must be too, and they follow the
// same exchange.
bool order_primes(BIGNUM *p, BIGNUM *q, BIGNUM *scratch, BIGNUM *p_copy, BIGNUM *q_copy) {
  const int n = bn_get_top(p);
  if (n != bn_get_top(q)) {
    if (n < bn_get_top(q)) {
      BN_swap(p, q);
      if (p_copy != nullptr) BN_swap(p_copy, q_copy);
    }
    return true;
  }
  BN_ULONG below = 0;
  if (!krvn_bn_abs_sub_fixed_top(scratch, p, q, &below)) return false;
  // Only the borrow is needed; the difference of the primes is secret and is cleared at once.
  BN_clear(scratch);
  BN_consttime_swap(below, p, q, n);
  if (p_copy != nullptr) BN_consttime_swap(below, p_copy, q_copy, n);
  return true;
}

void mark_found(const BIGNUM *prime) {
  const int n = bn_get_top(prime);
  if (n > 0) krvn::ct::classify(bn_get_words(prime), sizeof(BN_ULONG) * static_cast<size_t>(n));
}

}  // namespace krvn::rsa

extern "C" {

int krvn_rsa_check_public_exponent(const BIGNUM *e) {
  // p - 1 and q - 1 are even, so an even e could have no inverse modulo their lcm. 1 is refused, 3
  // is the smallest value that passes.
  return BN_is_odd(e) && BN_cmp(e, BN_value_one()) > 0 ? 1 : 0;
}

// |p - q| - 1 must have more than nbits/2 - 100 bits. The difference stays
// at the wider operand's width; equal values wrap to all ones on the
// subtraction of 1 and are refused by the zero mask instead. Only the
// verdict, which draws q again, is public.
int krvn_rsa_check_pminusq_diff(BIGNUM *diff, const BIGNUM *p, const BIGNUM *q, int nbits) {
  BN_ULONG below = 0;
  if (!krvn_bn_abs_sub_fixed_top(diff, p, q, &below)) return -1;
  BN_set_flags(diff, BN_FLG_CONSTTIME);
  // Taken before the subtraction below overwrites diff: all ones when the operands are equal,
  // otherwise zero.
  const BN_ULONG equal = 0u - static_cast<BN_ULONG>(krvn_bn_is_word_fixed_top(diff, 0));
  if (!krvn_bn_sub_word_fixed_top(diff, diff, 1)) return -1;
  // With nbits = 2048, diff - 1 needs more than 924 bits, so it is at least 2^924 and the distance
  // itself is above 2^924.
  const BN_ULONG far = krvn_bn_bits_above_consttime(diff, (nbits >> 1) - kDistanceMargin) & ~equal;
  return krvn::ct::declassify(far) != 0 ? 1 : 0;
}

// Both p - 1 and q - 1 are widened to the larger prime's word count before they are multiplied and
// reduced to an lcm. The results keep leading zero words. For p = 11 and q = 7: p1 = 10, q1 = 6,
// p1q1 = 60, gcd = 2, lcm = 30.
int krvn_rsa_get_lcm_fixed_top(BN_CTX *ctx, const BIGNUM *p, const BIGNUM *q, BIGNUM *lcm, BIGNUM *gcd, BIGNUM *p1,
                               BIGNUM *q1, BIGNUM *p1q1) {
  const int words = p->top > q->top ? p->top : q->top;
  return krvn_bn_sub_word_fixed_top(p1, p, 1) && krvn_bn_widen_fixed_top(p1, words) &&
                 krvn_bn_sub_word_fixed_top(q1, q, 1) && krvn_bn_widen_fixed_top(q1, words) &&
                 krvn_bn_mul_consttime_fixed_top(p1q1, p1, q1) && krvn_bn_lcm_fixed_top(lcm, gcd, p1, q1, ctx)
             ? 1
             : 0;
}

int krvn_rsa_get_lcm(BN_CTX *ctx, const BIGNUM *p, const BIGNUM *q, BIGNUM *lcm, BIGNUM *gcd, BIGNUM *p1,
                     BIGNUM *q1, BIGNUM *p1q1) {
  if (krvn_rsa_get_lcm_fixed_top(ctx, p, q, lcm, gcd, p1, q1, p1q1) != 1) return 0;
  // Trimmed only after success, for callers that want numbers of normal length.
  for (BIGNUM *a : {lcm, gcd, p1, q1, p1q1}) bn_correct_top_consttime(a);
  return 1;
}

// Reduces d modulo p - 1 and q - 1, then trims both results. With p = 11, q = 7, e = 7 and d = 13,
// dmp1 is 13 mod 10 = 3 and dmq1 is 13 mod 6 = 1.
int krvn_rsa_crt_exponents(BIGNUM *dmp1, BIGNUM *dmq1, const BIGNUM *d, const BIGNUM *p1, const BIGNUM *q1,
                           BN_CTX *ctx) {
  if (!krvn_bn_mod_fixed_top(dmp1, d, p1, ctx) || !krvn_bn_mod_fixed_top(dmq1, d, q1, ctx)) return 0;
  krvn_bn_correct_top_public_length(dmp1);
  krvn_bn_correct_top_public_length(dmq1);
  return 1;
}

int krvn_rsa_fips186_4_gen_prob_primes(RSA *rsa, int nbits, const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb) {
  KRVN_RAISE_RETURN_IF(nbits < kMinBits, ERR_LIB_RSA, RSA_R_KEY_SIZE_TOO_SMALL, 0);
  KRVN_RAISE_RETURN_IF(krvn_rsa_check_public_exponent(e) == 0, ERR_LIB_RSA, RSA_R_PUB_EXPONENT_OUT_OF_RANGE, 0);
  BN_CTX_start(ctx);
  BIGNUM *tmp = BN_CTX_get(ctx);
  BIGNUM *Xpo = BN_CTX_get(ctx);
  BIGNUM *Xqo = BN_CTX_get(ctx);
  int ok = 0;
  // Once BN_CTX_get fails, later calls fail as well, so testing the last number covers all three.
  if (Xqo != nullptr && ensure_secret(&rsa->p) && ensure_secret(&rsa->q)) {
    set_secret({Xpo, Xqo});
    ok = krvn_bn_rsa_fips186_4_gen_prob_primes(rsa->p, Xpo, nullptr, nullptr, nullptr, nullptr, nullptr, nbits, e,
                                               ctx, cb);
    if (ok) {
      krvn::rsa::mark_found(rsa->p);
      krvn::rsa::mark_found(Xpo);
    }
    // p stays fixed while q is redrawn until it lies far enough away.
    for (int far = 0; ok && far == 0;) {
      ok = krvn_bn_rsa_fips186_4_gen_prob_primes(rsa->q, Xqo, nullptr, nullptr, nullptr, nullptr, nullptr, nbits,
                                                 e, ctx, cb);
      if (!ok) break;
      krvn::rsa::mark_found(rsa->q);
      krvn::rsa::mark_found(Xqo);
      far = q_far_enough(tmp, Xpo, Xqo, rsa->p, rsa->q, nbits);
      // A failed comparison must end the search; it is not a reason to draw q again.
      if (far < 0) ok = 0;
    }
  }
  if (ok) {
    rsa->dirty_cnt++;
  } else {
    // Both primes go together, so a failed call never leaves the key with just one.
    drop(&rsa->p, true);
    drop(&rsa->q, true);
  }
  if (Xqo != nullptr) wipe({tmp, Xpo, Xqo});
  BN_CTX_end(ctx);
  return ok ? 1 : 0;
}

// Returns 1 when done, 0 when d came out too short and new primes are needed, -1 on failure. With
// e given, e, d and n are replaced; with e null, the key's own d is used and only the CRT values
// are computed. e must not be rsa->e itself, which is freed before the copy is made.
int krvn_rsa_sp800_56b_derive_params_from_pq(RSA *rsa, int nbits, const BIGNUM *e, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  BIGNUM *p1 = BN_CTX_get(ctx);
  BIGNUM *q1 = BN_CTX_get(ctx);
  BIGNUM *lcm = BN_CTX_get(ctx);
  BIGNUM *p1q1 = BN_CTX_get(ctx);
  BIGNUM *gcd = BN_CTX_get(ctx);
  int ret = -1;
  if (gcd == nullptr) goto done;
  set_secret({p1, q1, lcm, p1q1, gcd});
  // Every value below keeps a width set by the primes' word count until it
  // is complete: no branch, index or length follows the primes.
  if (krvn_rsa_get_lcm_fixed_top(ctx, rsa->p, rsa->q, lcm, gcd, p1, q1, p1q1) != 1) goto done;
  if (e != nullptr) {
    BN_free(rsa->e);
    rsa->e = BN_dup(e);
    drop(&rsa->d, true);
    if (rsa->e == nullptr || !ensure_secret(&rsa->d) || !krvn_bn_mod_inverse_fixed_top(rsa->d, e, lcm, ctx))
      goto done;
    // A short d would fall to the small-exponent attacks; the verdict is
    // public, as it draws the primes again.
    if (krvn::ct::declassify(krvn_bn_bits_above_consttime(rsa->d, nbits >> 1)) == 0) {
      ret = 0;
      goto done;
    }
    if (rsa->n == nullptr && (rsa->n = BN_new()) == nullptr) goto done;
    if (!krvn_bn_mul_consttime_fixed_top(rsa->n, rsa->p, rsa->q)) goto done;
    krvn_bn_publish(rsa->n);
  }
  // Only a call without e can get here with no d.
  if (rsa->d == nullptr) goto done;
  if (!ensure_secret(&rsa->dmp1) || !ensure_secret(&rsa->dmq1) ||
      !krvn_rsa_crt_exponents(rsa->dmp1, rsa->dmq1, rsa->d, p1, q1, ctx))
    goto done;
  // d is shortened only now, because the CRT reductions above read it at its fixed width.
  if (e != nullptr) krvn_bn_correct_top_public_length(rsa->d);
  drop(&rsa->iqmp, true);
  // The inverse of q modulo p: for p = 11 and q = 7 it is 8, as 7 * 8 = 56 = 5 * 11 + 1.
  if (!ensure_secret(&rsa->iqmp) || BN_mod_inverse(rsa->iqmp, rsa->q, rsa->p, ctx) == nullptr) goto done;
  krvn_bn_correct_top_public_length(rsa->iqmp);
  rsa->dirty_cnt++;
  ret = 1;
done:
  // This also runs for result 0. The primes are kept, and the next draw overwrites them.
  if (ret != 1) {
    drop(&rsa->e, false);
    drop(&rsa->d, true);
    drop(&rsa->n, false);
    drop(&rsa->iqmp, true);
    drop(&rsa->dmq1, true);
    drop(&rsa->dmp1, true);
  }
  // Wiped before BN_CTX_end, which hands these numbers back to the context's pool.
  if (gcd != nullptr) wipe({p1, q1, lcm, p1q1, gcd});
  BN_CTX_end(ctx);
  return ret;
}

// Raises 2 to e and then to d modulo n and expects 2 again. For n = 77, e = 7, d = 13: 2^7 mod 77
// = 51, and 51^13 mod 77 = 2.
int krvn_rsa_sp800_56b_pairwise_test(RSA *rsa, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  BIGNUM *k = BN_CTX_get(ctx);
  BIGNUM *tmp = BN_CTX_get(ctx);
  krvn::rsa::SecretView d(rsa->d);
  // The power comes back as 2 for a sound key: public by construction.
  int ok = tmp != nullptr && BN_set_word(k, 2) && BN_mod_exp(tmp, k, rsa->e, rsa->n, ctx) &&
           BN_mod_exp(tmp, tmp, d.get(), rsa->n, ctx);
  if (ok) krvn_bn_publish(tmp);
  ok = ok && BN_cmp(k, tmp) == 0;
  if (tmp != nullptr) BN_clear(tmp);
  BN_CTX_end(ctx);
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_RSA, RSA_R_PAIRWISE_TEST_FAILURE, 0);
  return 1;
}

int krvn_rsa_sp800_56b_generate_key(RSA *rsa, int nbits, const BIGNUM *efixed, BN_GENCB *cb) {
  // Primes come from the private generator inside the prime routines; a
  // context without one cannot make keys.
  if (RAND_get0_private(rsa->libctx) == nullptr) return 0;
  BN_CTX *ctx = BN_CTX_new_ex(rsa->libctx);
  if (ctx == nullptr) return 0;
  BIGNUM *made = nullptr;
  BIGNUM *scratch = BN_secure_new();
  const BIGNUM *e = efixed;
  int ok = 0;
  if (scratch == nullptr) goto done;
  if (e == nullptr) {
    made = BN_new();
    if (made == nullptr || !BN_set_word(made, kDefaultExponent)) goto done;
    e = made;
  }
  // A result of 0 from the derivation draws both primes afresh, a negative one gives up, and 1
  // leaves the loop.
  for (;;) {
    if (krvn_rsa_fips186_4_gen_prob_primes(rsa, nbits, e, ctx, cb) != 1) goto done;
    // Must come before the derivation, which computes the inverse of q modulo p; swapping later
    // would leave dmp1, dmq1 and iqmp matched to the wrong primes.
    if (!krvn::rsa::order_primes(rsa->p, rsa->q, scratch, nullptr, nullptr)) goto done;
    const int r = krvn_rsa_sp800_56b_derive_params_from_pq(rsa, nbits, e, ctx);
    if (r < 0) goto done;
    if (r > 0) break;
  }
  ok = krvn_rsa_sp800_56b_pairwise_test(rsa, ctx);
done:
  // The key holds its own copy of e, so the default exponent can be freed here.
  BN_free(made);
  BN_clear_free(scratch);
  BN_CTX_free(ctx);
  return ok;
}

}  // extern "C"
