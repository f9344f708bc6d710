// RSA keys of two to five random probable primes, the CRT values derived
// from a key's primes, and the entries that choose between this generator,
// the standards-track two-prime one and a method's own.
#include <initializer_list>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/bn.h"
#include "include/korvane/bnerr.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "runtime/runtime.h"

namespace {

constexpr int kSmallestModulusBits = 512;
constexpr int kStandardTwoPrimeMinBits = 2048;
// Small exponents stay on this generator: the standards-track one wants
// e above 2^16.
constexpr int kSmallExponentBits = 16;
// With up to this many primes a modulus short at the top is redrawn a few
// times and then restarted; with more, the prime sizes are nudged instead.
constexpr int kRestartPrimeLimit = 4;
constexpr int kRetriesBeforeRestart = 4;
constexpr int kMaxPrimes = 5;

using BnStack = KORVANE_STACK_OF(BIGNUM);

void wipe_stack(BnStack *s) { sk_BIGNUM_pop_free(s, BN_clear_free); }

// Pushes a number the stack then owns; one that cannot be pushed is wiped.
bool push_owned(BnStack *s, BIGNUM *a) {
  if (a == nullptr) return false;
  if (sk_BIGNUM_push(s, a) <= 0) {
    BN_clear_free(a);
    return false;
  }
  return true;
}

BIGNUM *secret_new() {
  BIGNUM *a = BN_secure_new();
  if (a != nullptr) BN_set_flags(a, BN_FLG_CONSTTIME);
  return a;
}

BIGNUM *secret_dup(const BIGNUM *a) {
  BIGNUM *r = secret_new();
  if (r != nullptr && BN_copy(r, a) == nullptr) {
    BN_clear_free(r);
    return nullptr;
  }
  return r;
}

bool ensure(BIGNUM **slot, bool secret) {
  if (*slot == nullptr) *slot = secret ? BN_secure_new() : BN_new();
  if (*slot == nullptr) return false;
  if (secret) BN_set_flags(*slot, BN_FLG_CONSTTIME);
  return true;
}

// Replaces *slot with the front of the stack, wiping what it held.
void take_front(BIGNUM **slot, BnStack *s) {
  BN_clear_free(*slot);
  *slot = sk_BIGNUM_shift(s);
}

// Copies the front of the stack into dst and wipes the front.
bool copy_front(BIGNUM *dst, BnStack *s) {
  BIGNUM *v = sk_BIGNUM_shift(s);
  const bool ok = v != nullptr && BN_copy(dst, v) != nullptr;
  BN_clear_free(v);
  return ok;
}

RSA_PRIME_INFO *info_at(const RSA *rsa, int i) { return sk_RSA_PRIME_INFO_value(rsa->prime_infos, i - 2); }

BIGNUM *prime_at(const RSA *rsa, int i) { return i == 0 ? rsa->p : i == 1 ? rsa->q : info_at(rsa, i)->r; }

// Whether a candidate repeats an earlier prime, read without a branch on
// either: only the answer, which draws it again, is public. scratch holds
// each difference.
int equals_earlier(const RSA *rsa, int i, const BIGNUM *prime, BIGNUM *scratch) {
  BN_ULONG same = 0;
  for (int j = 0; j < i; ++j) {
    const BIGNUM *earlier = prime_at(rsa, j);
    // Primes of other word counts differ, and word counts are public.
    if (bn_get_top(earlier) != bn_get_top(prime)) continue;
    BN_ULONG below = 0;
    if (!krvn_bn_abs_sub_fixed_top(scratch, prime, earlier, &below)) return -1;
    same |= 0u - static_cast<BN_ULONG>(krvn_bn_is_word_fixed_top(scratch, 0));
  }
  BN_clear(scratch);
  return krvn::ct::declassify(same) != 0 ? 1 : 0;
}

// Where the product of the primes so far stands against the `bits` it
// must fill: 0 when its top four bits are 9 to 15 and nothing lies above
// them, -1 when it is short of that, 1 when it is longer. The answer
// redraws or resizes the next prime, so it alone is public.
int top_nibble_check(const BIGNUM *product, int bits) {
  const BN_ULONG above = krvn_bn_bits_above_consttime(product, bits);
  const BN_ULONG lead = 0u - static_cast<BN_ULONG>(BN_is_bit_set(product, bits - 1));
  const BN_ULONG rest = 0u - static_cast<BN_ULONG>(BN_is_bit_set(product, bits - 2) |
                                                   BN_is_bit_set(product, bits - 3) |
                                                   BN_is_bit_set(product, bits - 4));
  const BN_ULONG fits = ~above & lead & rest;
  return krvn::ct::declassify(above) != 0 ? 1 : krvn::ct::declassify(fits) != 0 ? 0 : -1;
}

// A key generated with two primes must not keep the extra primes of an
// earlier multi-prime key: its CRT would recombine over primes n lacks.
void drop_extra_primes(RSA *rsa) {
  if (rsa->prime_infos == nullptr && rsa->version == 0) return;
  sk_RSA_PRIME_INFO_pop_free(rsa->prime_infos, krvn_rsa_multip_info_free);
  rsa->prime_infos = nullptr;
  rsa->version = 0;
}

class MultiPrimeGenerator {
 public:
  MultiPrimeGenerator(RSA *rsa, int bits, int primes, const BIGNUM *e, BN_GENCB *cb)
      : rsa_(rsa), bits_(bits), primes_(primes), e_(e), cb_(cb) {}
  ~MultiPrimeGenerator() {
    wipe_stack(factors_);
    wipe_stack(exps_);
    wipe_stack(coeffs_);
    if (ctx_ != nullptr) {
      BN_CTX_end(ctx_);
      BN_CTX_free(ctx_);
    }
  }

  int run() {
    factors_ = sk_BIGNUM_new_null();
    exps_ = sk_BIGNUM_new_null();
    coeffs_ = sk_BIGNUM_new_null();
    if (factors_ == nullptr || exps_ == nullptr || coeffs_ == nullptr) return 0;
    if (!generate()) {
      ERR_raise(ERR_LIB_RSA, ERR_R_BN_LIB);
      return 0;
    }
    return 1;
  }

 private:
  enum class Draw { kAccepted, kAgain, kRestart, kFailed };

  bool generate() {
    ctx_ = BN_CTX_new_ex(rsa_->libctx);
    if (ctx_ == nullptr) return false;
    BN_CTX_start(ctx_);
    r0_ = BN_CTX_get(ctx_);
    r1_ = BN_CTX_get(ctx_);
    r2_ = BN_CTX_get(ctx_);
    if (r2_ == nullptr) return false;
    for (int i = 0; i < primes_; ++i) bitsr_[i] = bits_ / primes_ + (i < bits_ % primes_ ? 1 : 0);
    rsa_->dirty_cnt++;
    if (!ensure(&rsa_->n, false) || !ensure(&rsa_->e, false) || !ensure(&rsa_->d, true) ||
        !ensure(&rsa_->p, true) || !ensure(&rsa_->q, true))
      return false;
    if (primes_ > 2 && !fresh_prime_records()) return false;
    if (BN_copy(rsa_->e, e_) == nullptr) return false;
    if (!draw_primes()) return false;
    const bool derived = order_and_invert() &&
                         krvn_rsa_multiprime_derive(rsa_, bits_, primes_, rsa_->e, factors_, exps_, coeffs_) == 1;
    krvn_bn_correct_top_public_length(rsa_->d);
    return derived && store_crt_values();
  }

  bool fresh_prime_records() {
    auto *infos = sk_RSA_PRIME_INFO_new_reserve(nullptr, primes_ - 2);
    if (infos == nullptr) return false;
    sk_RSA_PRIME_INFO_pop_free(rsa_->prime_infos, krvn_rsa_multip_info_free);
    rsa_->prime_infos = infos;
    rsa_->version = 1;
    for (int i = 2; i < primes_; ++i) {
      RSA_PRIME_INFO *pinfo = krvn_rsa_multip_info_new();
      if (pinfo == nullptr) return false;
      if (sk_RSA_PRIME_INFO_push(infos, pinfo) <= 0) {
        krvn_rsa_multip_info_free(pinfo);
        return false;
      }
    }
    return true;
  }

  bool draw_primes() {
    for (;;) {
      int bitse = 0;
      bool restart = false;
      for (int i = 0; i < primes_ && !restart; ++i) {
        int adj = 0, retries = 0;
        BIGNUM *prime = prime_at(rsa_, i);
        BN_set_flags(prime, BN_FLG_CONSTTIME);
        for (;;) {
          const Draw d = draw(i, prime, bitse, adj, retries);
          if (d == Draw::kFailed) return false;
          if (d == Draw::kAccepted) break;
          if (d == Draw::kRestart) {
            wipe_stack(factors_);
            factors_ = sk_BIGNUM_new_null();
            if (factors_ == nullptr) return false;
            restart = true;
            break;
          }
        }
      }
      if (!restart) return true;
    }
  }

  // One candidate for prime i: it must differ from the earlier primes, keep
  // e invertible modulo prime - 1, and leave the running product with a top
  // nibble of 9 to 15 so that n ends with its full length.
  Draw draw(int i, BIGNUM *prime, int &bitse, int &adj, int &retries) {
    if (!BN_generate_prime_ex2(prime, bitsr_[i] + adj, 0, nullptr, nullptr, cb_, ctx_)) return Draw::kFailed;
    krvn::rsa::mark_found(prime);
    const int repeated = equals_earlier(rsa_, i, prime, r0_);
    if (repeated < 0) return Draw::kFailed;
    if (repeated > 0) return Draw::kAgain;
    if (!krvn_bn_sub_word_fixed_top(r2_, prime, 1)) return Draw::kFailed;
    BN_set_flags(r2_, BN_FLG_CONSTTIME);
    ERR_set_mark();
    if (BN_mod_inverse(r1_, r2_, rsa_->e, ctx_) == nullptr) {
      const unsigned long err = ERR_peek_last_error();
      if (ERR_GET_LIB(err) != ERR_LIB_BN || ERR_GET_REASON(err) != BN_R_NO_INVERSE) {
        ERR_clear_last_mark();
        return Draw::kFailed;
      }
      ERR_pop_to_mark();
      return BN_GENCB_call(cb_, 2, counter_++) ? Draw::kAgain : Draw::kFailed;
    }
    ERR_clear_last_mark();
    // Only that the inverse exists counts; its value, whose length follows
    // the prime, goes before r1_ is widened again.
    BN_clear(r1_);
    bitse += bitsr_[i];
    if (i == 0) {
      if (!BN_GENCB_call(cb_, 3, 0) || !push_owned(factors_, secret_dup(prime))) return Draw::kFailed;
      return Draw::kAccepted;
    }
    // The product of secret primes is formed at the factors' widths; n
    // takes its own length when the last prime makes it public.
    BN_set_flags(r1_, BN_FLG_CONSTTIME);
    if (!krvn_bn_mul_consttime_fixed_top(r1_, i == 1 ? rsa_->p : rsa_->n, i == 1 ? rsa_->q : prime))
      return Draw::kFailed;
    const int off = top_nibble_check(r1_, bitse);
    if (off != 0) {
      bitse -= bitsr_[i];
      if (!BN_GENCB_call(cb_, 2, counter_++)) return Draw::kFailed;
      if (primes_ > kRestartPrimeLimit) {
        adj += off < 0 ? 1 : -1;
      } else if (retries == kRetriesBeforeRestart) {
        return Draw::kRestart;
      }
      ++retries;
      return Draw::kAgain;
    }
    if (i >= 2 && BN_copy(info_at(rsa_, i)->pp, rsa_->n) == nullptr) return Draw::kFailed;
    if (BN_copy(rsa_->n, r1_) == nullptr) return Draw::kFailed;
    // The product fills exactly bitse bits: its length is public.
    krvn_bn_correct_top_public_length(rsa_->n);
    if (i == primes_ - 1) krvn_bn_publish(rsa_->n);
    if (!BN_GENCB_call(cb_, 3, i) || !push_owned(factors_, secret_dup(prime))) return Draw::kFailed;
    return Draw::kAccepted;
  }

  // p > q as the CRT expects; d = e^-1 modulo the product of every r - 1,
  // left at that product's width (the primes' word counts summed) for the
  // CRT exponents to be read from it; generate() then normalises it.
  bool order_and_invert() {
    BN_set_flags(r0_, BN_FLG_CONSTTIME);
    if (!krvn::rsa::order_primes(rsa_->p, rsa_->q, r0_, sk_BIGNUM_value(factors_, 0), sk_BIGNUM_value(factors_, 1)))
      return false;
    if (!krvn_bn_sub_word_fixed_top(r1_, rsa_->p, 1) || !krvn_bn_sub_word_fixed_top(r2_, rsa_->q, 1) ||
        !krvn_bn_mul_consttime_fixed_top(r0_, r1_, r2_))
      return false;
    for (int i = 2; i < primes_; ++i) {
      RSA_PRIME_INFO *pinfo = info_at(rsa_, i);
      if (!krvn_bn_sub_word_fixed_top(pinfo->d, pinfo->r, 1) || BN_copy(r1_, r0_) == nullptr ||
          !krvn_bn_mul_consttime_fixed_top(r0_, r1_, pinfo->d))
        return false;
    }
    return krvn_bn_mod_inverse_fixed_top(rsa_->d, rsa_->e, r0_, ctx_) == 1;
  }

  bool store_crt_values() {
    BN_clear_free(sk_BIGNUM_shift(factors_));
    BN_clear_free(sk_BIGNUM_shift(factors_));
    take_front(&rsa_->dmp1, exps_);
    take_front(&rsa_->dmq1, exps_);
    take_front(&rsa_->iqmp, coeffs_);
    if (rsa_->dmp1 == nullptr || rsa_->dmq1 == nullptr || rsa_->iqmp == nullptr) return false;
    for (int i = 2; i < primes_; ++i) {
      RSA_PRIME_INFO *pinfo = info_at(rsa_, i);
      if (!copy_front(pinfo->r, factors_) || !copy_front(pinfo->d, exps_) || !copy_front(pinfo->t, coeffs_))
        return false;
    }
    return true;
  }

  RSA *rsa_;
  int bits_, primes_;
  const BIGNUM *e_;
  BN_GENCB *cb_;
  BnStack *factors_ = nullptr, *exps_ = nullptr, *coeffs_ = nullptr;
  BN_CTX *ctx_ = nullptr;
  BIGNUM *r0_ = nullptr, *r1_ = nullptr, *r2_ = nullptr;
  int bitsr_[kMaxPrimes] = {};
  int counter_ = 0;
};

int builtin_keygen(RSA *rsa, int bits, int primes, BIGNUM *e_value, BN_GENCB *cb) {
  if (primes == 2 && bits >= kStandardTwoPrimeMinBits &&
      (e_value == nullptr || BN_num_bits(e_value) > kSmallExponentBits)) {
    drop_extra_primes(rsa);
    return krvn_rsa_sp800_56b_generate_key(rsa, bits, e_value, cb);
  }
  KRVN_RAISE_RETURN_IF(bits < kSmallestModulusBits, ERR_LIB_RSA, RSA_R_KEY_SIZE_TOO_SMALL, 0);
  KRVN_RAISE_RETURN_IF(e_value == nullptr, ERR_LIB_RSA, RSA_R_BAD_E_VALUE, 0);
  KRVN_RAISE_RETURN_IF(krvn_rsa_check_public_exponent(e_value) == 0, ERR_LIB_RSA, RSA_R_PUB_EXPONENT_OUT_OF_RANGE,
                       0);
  KRVN_RAISE_RETURN_IF(primes < 2 || primes > krvn_rsa_multip_cap(bits), ERR_LIB_RSA, RSA_R_KEY_PRIME_NUM_INVALID,
                       0);
  if (primes == 2) drop_extra_primes(rsa);
  return MultiPrimeGenerator(rsa, bits, primes, e_value, cb).run();
}

}  // namespace

extern "C" {

int krvn_rsa_multiprime_derive(RSA *rsa, int, int, BIGNUM *e_value, BnStack *factors, BnStack *exps,
                               BnStack *coeffs) {
  const int pnum = sk_BIGNUM_num(factors);
  if (rsa->d == nullptr || e_value == nullptr || pnum < 2) return 0;
  BN_CTX *ctx = BN_CTX_new_ex(rsa->libctx);
  BnStack *pplist = sk_BIGNUM_new_null();
  BnStack *pdlist = sk_BIGNUM_new_null();
  int ok = 0;
  if (ctx == nullptr || pplist == nullptr || pdlist == nullptr) {
    BN_CTX_free(ctx);
    sk_BIGNUM_free(pplist);
    sk_BIGNUM_free(pdlist);
    return 0;
  }
  BN_CTX_start(ctx);
  BIGNUM *r0 = BN_CTX_get(ctx);
  BIGNUM *r1 = BN_CTX_get(ctx);
  BIGNUM *r2 = BN_CTX_get(ctx);
  BIGNUM *r3 = BN_CTX_get(ctx);
  // The test of e against p - 1 leaves a value whose length is secret: a
  // number of its own, which nothing widens afterwards.
  BIGNUM *unit = BN_CTX_get(ctx);
  krvn::rsa::SecretView d(rsa->d);
  const BIGNUM *p = sk_BIGNUM_value(factors, 0);
  const BIGNUM *q = sk_BIGNUM_value(factors, 1);
  if (unit == nullptr) goto done;
  for (BIGNUM *t : {r0, r1, r2, r3, unit}) BN_set_flags(t, BN_FLG_CONSTTIME);
  // e must be invertible modulo p - 1; the products before each extra
  // prime are its CRT multipliers.
  // Every value keeps the width its factors' word counts give: the products
  // are schoolbook ones, the exponents reductions at the moduli's widths.
  if (!krvn_bn_sub_word_fixed_top(r2, p, 1) || BN_mod_inverse(unit, r2, e_value, ctx) == nullptr) goto done;
  if (!krvn_bn_mul_consttime_fixed_top(r1, p, q) || !push_owned(pplist, secret_dup(r1))) goto done;
  for (int i = 2; i < pnum; ++i) {
    if (BN_copy(r0, r1) == nullptr || !krvn_bn_mul_consttime_fixed_top(r1, r0, sk_BIGNUM_value(factors, i)) ||
        !push_owned(pplist, secret_dup(r1)))
      goto done;
  }
  if (!krvn_bn_sub_word_fixed_top(r1, p, 1) || !krvn_bn_sub_word_fixed_top(r2, q, 1) ||
      !krvn_bn_mul_consttime_fixed_top(r0, r1, r2))
    goto done;
  for (int i = 2; i < pnum; ++i) {
    BIGNUM *dval = secret_new();
    if (dval == nullptr || !krvn_bn_sub_word_fixed_top(dval, sk_BIGNUM_value(factors, i), 1) ||
        BN_copy(r3, r0) == nullptr || !krvn_bn_mul_consttime_fixed_top(r0, r3, dval)) {
      BN_clear_free(dval);
      goto done;
    }
    if (!push_owned(pdlist, dval)) goto done;
  }
  for (int i = 0; i < pnum; ++i) {
    const BIGNUM *m = i == 0 ? r1 : i == 1 ? r2 : sk_BIGNUM_value(pdlist, i - 2);
    BIGNUM *v = secret_new();
    if (v == nullptr || !krvn_bn_mod_fixed_top(v, d.get(), m, ctx)) {
      BN_clear_free(v);
      goto done;
    }
    krvn_bn_correct_top_public_length(v);
    if (!push_owned(exps, v)) goto done;
  }
  for (int i = 1; i < pnum; ++i) {
    const BIGNUM *a = i == 1 ? q : sk_BIGNUM_value(pplist, i - 2);
    const BIGNUM *m = i == 1 ? p : sk_BIGNUM_value(factors, i);
    BIGNUM *v = secret_new();
    if (v == nullptr || BN_mod_inverse(v, a, m, ctx) == nullptr) {
      BN_clear_free(v);
      goto done;
    }
    krvn_bn_correct_top_public_length(v);
    if (!push_owned(coeffs, v)) goto done;
  }
  ok = 1;
done:
  wipe_stack(pplist);
  wipe_stack(pdlist);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

int rsa_multiprime_keygen(RSA *rsa, int bits, int primes, BIGNUM *e_value, BN_GENCB *cb) {
  if (rsa->meth != nullptr && rsa->meth->rsa_multi_prime_keygen != nullptr)
    return krvn_call(rsa->meth->rsa_multi_prime_keygen, rsa, bits, primes, e_value, cb);
  if (rsa->meth != nullptr && rsa->meth->rsa_keygen != nullptr)
    return primes == 2 ? krvn_call(rsa->meth->rsa_keygen, rsa, bits, e_value, cb) : 0;
  return builtin_keygen(rsa, bits, primes, e_value, cb);
}

int RSA_generate_key_ex(RSA *rsa, int bits, BIGNUM *e_value, BN_GENCB *cb) {
  if (rsa->meth != nullptr && rsa->meth->rsa_keygen != nullptr)
    return krvn_call(rsa->meth->rsa_keygen, rsa, bits, e_value, cb);
  return rsa_multiprime_keygen(rsa, bits, 2, e_value, cb);
}

RSA *RSA_generate_key(int bits, unsigned long e_value, void (*callback)(int, int, void *), void *cb_arg) {
  BN_GENCB *cb = BN_GENCB_new();
  RSA *rsa = RSA_new();
  BIGNUM *e = BN_new();
  bool ok = cb != nullptr && rsa != nullptr && e != nullptr;
  for (int i = 0; ok && i < 32; ++i)
    if ((e_value >> i) & 1u) ok = BN_set_bit(e, i) == 1;
  if (ok) {
    BN_GENCB_set_old(cb, callback, cb_arg);
    ok = RSA_generate_key_ex(rsa, bits, e, cb) == 1;
  }
  BN_free(e);
  BN_GENCB_free(cb);
  if (ok) return rsa;
  RSA_free(rsa);
  return nullptr;
}

}  // extern "C"
