// Probable-prime tests (trial division by the small-prime table, then
// Miller-Rabin) and the generation of random primes, safe primes and primes
// of a residue class, with the progress callback all key generators share.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "runtime/runtime.h"
#include "include/internal/bignum.h"
#include "include/internal/bn_prime.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

constexpr int kPrimeCount = 2048;
constexpr uint16_t kPrimes[kPrimeCount] = {
#include "crypto/bn/bn_prime_table.inc"
};

int trial_division_count(int bits) {
  if (bits <= 512) return 64;
  if (bits <= 1024) return 128;
  if (bits <= 2048) return 384;
  if (bits <= 4096) return 1024;
  return kPrimeCount;
}

int min_rounds(int bits) { return bits <= 2048 ? 64 : 128; }

constexpr BN_ULONG kRemainderError = static_cast<BN_ULONG>(-1);

// w mod table[i] for i = first, first + 1, ... into out, as many as one
// remainder pass gives: the remainder modulo the product of the next
// entries that fits a word (three entries up to 1625, two beyond), then
// the small remainders of that; the same residues as one pass per entry
// at a third of the passes over w. Returns how many were written (1 to 3,
// never past count), or 0 when the remainder failed.
int next_residues(const BIGNUM *w, int first, int count, uint16_t out[3]) {
  uint64_t product = kPrimes[first];
  int n = 1;
  while (n < 3 && first + n < count && product * kPrimes[first + n] <= 0xFFFFFFFFu) product *= kPrimes[first + n++];
  const BN_ULONG r = BN_mod_word(w, static_cast<BN_ULONG>(product));
  if (r == kRemainderError) return 0;
  for (int j = 0; j < n; ++j) out[j] = static_cast<uint16_t>(r % kPrimes[first + j]);
  return n;
}

int is_prime_int(const BIGNUM *w, int checks, BN_CTX *ctx, int do_trial_division, BN_GENCB *cb) {
  if (BN_cmp(w, BN_value_one()) <= 0) return 0;
  if (!BN_is_odd(w)) return BN_is_word(w, 2) ? 1 : 0;
  if (BN_is_word(w, 3)) return 1;

  if (do_trial_division != 0) {
    const int count = trial_division_count(BN_num_bits(w));
    for (int i = 1; i < count;) {
      uint16_t r[3];
      const int n = next_residues(w, i, count, r);
      if (n == 0) return -1;
      for (int j = 0; j < n; ++j, ++i)
        if (r[j] == 0) return BN_is_word(w, kPrimes[i]) ? 1 : 0;
    }
    if (BN_GENCB_call(cb, 1, -1) == 0) return -1;
  }

  BN_CTX *own = nullptr;
  if (ctx == nullptr) {
    own = BN_CTX_new();
    if (own == nullptr) return -1;
    ctx = own;
  }
  int status = 0;
  int ret = -1;
  if (krvn_bn_miller_rabin_is_prime(w, checks, ctx, cb, 0, &status) != 0)
    ret = status == BN_PRIMETEST_PROBABLY_PRIME ? 1 : 0;
  BN_CTX_free(own);
  return ret;
}

// One Miller-Rabin round on base b; 1: passed, 0: composite (x holds the
// last value before 1 for the factor search), -1: error.
int mr_round(BIGNUM *z, BIGNUM *x, const BIGNUM *b, const BIGNUM *m, const BIGNUM *w,
             const BIGNUM *w1, int a, BN_CTX *ctx, BN_MONT_CTX *mont) {
  if (BN_mod_exp_mont(z, b, m, w, ctx, mont) == 0) return -1;
  if (BN_is_one(z) || BN_cmp(z, w1) == 0) return 1;
  for (int j = 1; j < a; ++j) {
    if (BN_copy(x, z) == nullptr || BN_mod_mul(z, x, x, w, ctx) == 0) return -1;
    if (BN_cmp(z, w1) == 0) return 1;
    if (BN_is_one(z)) return 0;
  }
  if (BN_copy(x, z) == nullptr || BN_mod_mul(z, x, x, w, ctx) == 0) return -1;
  if (!BN_is_one(z) && BN_copy(x, z) == nullptr) return -1;
  return 0;
}

// The candidate of the sieve, moved by delta steps until no small prime of
// the table divides it (or, safe, its half).
struct Sieve {
  uint16_t *residues;
  int count;
};

int fill_residues(const Sieve &s, const BIGNUM *ret) {
  for (int i = 1; i < s.count;) {
    const int n = next_residues(ret, i, s.count, s.residues + i);
    if (n == 0) return 0;
    i += n;
  }
  return 1;
}

// Looks for the first delta (a multiple of step) at which no residue hits;
// 1: found, 0: delta passed maxdelta (draw anew).
int find_delta(const Sieve &s, const BIGNUM *ret, int bits, int safe, uint32_t step,
               uint32_t maxdelta, uint32_t *delta_out) {
  uint32_t delta = 0;
  const BN_ULONG small = BN_get_word(ret);
  for (int i = 1; i < s.count; ++i) {
    const uint32_t p = kPrimes[i];
    if (bits <= 31 && delta <= 0x7FFFFFFFu &&
        static_cast<uint64_t>(p) * p > static_cast<uint64_t>(small) + delta)
      break;
    const uint32_t r = static_cast<uint32_t>((s.residues[i] + static_cast<uint64_t>(delta)) % p);
    if (safe != 0 ? r <= 1 : r == 0) {
      if (step > maxdelta || delta > maxdelta - step) return 0;
      delta += step;
      i = 0;
    }
  }
  *delta_out = delta;
  return 1;
}

int probable_prime(BIGNUM *ret, int bits, int safe, const Sieve &s, BN_CTX *ctx) {
  const uint32_t maxdelta = 0xFFFFFFFFu - kPrimes[s.count - 1];
  const uint32_t step = safe != 0 ? 4 : 2;
  for (;;) {
    if (BN_priv_rand_ex(ret, bits, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ODD, 0, ctx) == 0) return 0;
    if (safe != 0 && BN_set_bit(ret, 1) == 0) return 0;
    if (fill_residues(s, ret) == 0) return 0;
    uint32_t delta = 0;
    if (find_delta(s, ret, bits, safe, step, maxdelta, &delta) == 0) continue;
    if (BN_add_word(ret, delta) == 0) return 0;
    if (BN_num_bits(ret) == bits) return 1;
  }
}

// A draw whose every step the sieve hits starts anew; the callback hears of
// each such dead end (event 0 with the number of the candidate still
// sought), so a stop request ends even a search whose draws never pass the
// sieve, as happens when add leaves only one candidate of the size.
int probable_prime_in_class(BIGNUM *ret, int bits, int safe, const BIGNUM *add,
                            const BIGNUM *rem, const Sieve &s, BN_GENCB *cb, int counter,
                            BN_CTX *ctx) {
  BN_CTX_start(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  int ok = 0;
  const BN_ULONG add_word = BN_num_bits(add) <= BN_BITS2 ? BN_get_word(add) : kRemainderError;
  uint32_t maxdelta = 0xFFFFFFFFu - kPrimes[s.count - 1];
  if (0xFFFFFFFFu - add_word < maxdelta) maxdelta = 0xFFFFFFFFu - add_word;
  while (t != nullptr) {
    if (BN_rand_ex(ret, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD, 0, ctx) == 0) break;
    if (BN_div(nullptr, t, ret, add, ctx) == 0 || BN_sub(ret, ret, t) == 0) break;
    if (rem != nullptr ? BN_add(ret, ret, rem) == 0 : BN_add_word(ret, safe != 0 ? 3 : 1) == 0)
      break;
    if ((BN_num_bits(ret) < bits || BN_get_word(ret) < (safe != 0 ? 5u : 3u)) &&
        BN_add(ret, ret, add) == 0)
      break;
    if (fill_residues(s, ret) == 0) break;
    uint32_t delta = 0;
    if (find_delta(s, ret, bits, safe, add_word, maxdelta, &delta) == 0) {
      if (BN_GENCB_call(cb, 0, counter) == 0) break;
      continue;
    }
    ok = BN_add_word(ret, delta);
    break;
  }
  BN_CTX_end(ctx);
  return ok;
}

// Whether the class rem mod add (rem 1, or 3 for safe primes, when none is
// given) can hold the primes asked for. A common factor g of rem and add
// divides every member, so no member above g is prime. A safe prime p also
// needs q = (p - 1) / 2 prime: 2q = p - 1 runs through the class rem - 1
// mod add, so an odd common factor of rem - 1 and add divides every q, and
// so does 2 when 4 divides both (q then even); gcd(rem - 1, add) must
// divide 2. 1: the class can hold them, 0: it cannot, -1: error.
int class_can_hold_primes(const BIGNUM *add, const BIGNUM *rem, int safe, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  BIGNUM *r = BN_CTX_get(ctx);
  BIGNUM *g = BN_CTX_get(ctx);
  int verdict = -1;
  do {
    if (g == nullptr) break;
    if (rem != nullptr ? BN_copy(r, rem) == nullptr : BN_set_word(r, safe != 0 ? 3 : 1) == 0) break;
    if (BN_gcd(g, r, add, ctx) == 0) break;
    if (!BN_is_one(g)) {
      verdict = 0;
      break;
    }
    if (safe != 0) {
      if (BN_sub_word(r, 1) == 0 || BN_gcd(g, r, add, ctx) == 0) break;
      if (!BN_is_one(g) && !BN_is_word(g, 2)) {
        verdict = 0;
        break;
      }
    }
    verdict = 1;
  } while (false);
  BN_CTX_end(ctx);
  return verdict;
}

void fill_old_gencb(BN_GENCB *cb, void (*callback)(int, int, void *), void *cb_arg) {
  cb->ver = 1;
  cb->arg = cb_arg;
  cb->cb.cb_1 = callback;
}

}  // namespace

extern "C" {

int BN_GENCB_call(BN_GENCB *cb, int a, int b) {
  if (cb == nullptr) return 1;
  switch (cb->ver) {
    case 1:
      if (cb->cb.cb_1 != nullptr) krvn_call(cb->cb.cb_1, a, b, cb->arg);
      return 1;
    case 2:
      // A record set up without a function asks for no progress reports.
      if (cb->cb.cb_2 == nullptr) return 1;
      return krvn_call(cb->cb.cb_2, a, b, cb);
    default:
      return 0;
  }
}

int krvn_bn_miller_rabin_is_prime(const BIGNUM *w, int iterations, BN_CTX *ctx, BN_GENCB *cb,
                                  int enhanced, int *status) {
  if (!BN_is_odd(w)) return 0;
  BN_CTX_start(ctx);
  BIGNUM *g = BN_CTX_get(ctx);
  BIGNUM *w1 = BN_CTX_get(ctx);
  BIGNUM *w3 = BN_CTX_get(ctx);
  BIGNUM *x = BN_CTX_get(ctx);
  BIGNUM *m = BN_CTX_get(ctx);
  BIGNUM *z = BN_CTX_get(ctx);
  BIGNUM *b = BN_CTX_get(ctx);
  BIGNUM *const temps[] = {g, w1, w3, x, m, z, b};
  BN_MONT_CTX *mont = nullptr;
  int ret = 0;
  if (b == nullptr || BN_copy(w1, w) == nullptr || BN_sub_word(w1, 1) == 0 ||
      BN_copy(w3, w) == nullptr || BN_sub_word(w3, 3) == 0 || BN_is_zero(w3) ||
      BN_is_negative(w3))
    goto done;
  {
    int a = 1;
    while (!BN_is_bit_set(w1, a)) ++a;
    if (BN_rshift(m, w1, a) == 0) goto done;
    mont = BN_MONT_CTX_new();
    if (mont == nullptr || BN_MONT_CTX_set(mont, w, ctx) == 0) goto done;
    if (iterations == 0) iterations = min_rounds(BN_num_bits(w));
    for (int i = 0; i < iterations; ++i) {
      if (BN_priv_rand_range_ex(b, w3, 0, ctx) == 0 || BN_add_word(b, 2) == 0) goto done;
      if (enhanced != 0) {
        if (BN_gcd(g, b, w, ctx) == 0) goto done;
        if (!BN_is_one(g)) {
          *status = BN_PRIMETEST_COMPOSITE_WITH_FACTOR;
          ret = 1;
          goto done;
        }
      }
      const int r = mr_round(z, x, b, m, w, w1, a, ctx, mont);
      if (r < 0) goto done;
      if (r == 0) {
        if (enhanced != 0) {
          if (BN_sub_word(x, 1) == 0 || BN_gcd(g, x, w, ctx) == 0) goto done;
          *status = BN_is_one(g) ? BN_PRIMETEST_COMPOSITE_NOT_POWER_OF_PRIME
                                 : BN_PRIMETEST_COMPOSITE_WITH_FACTOR;
        } else {
          *status = BN_PRIMETEST_COMPOSITE;
        }
        ret = 1;
        goto done;
      }
      if (BN_GENCB_call(cb, 1, i) == 0) goto done;
    }
    *status = BN_PRIMETEST_PROBABLY_PRIME;
    ret = 1;
  }
done:
  for (BIGNUM *t : temps)
    if (t != nullptr) BN_clear(t);
  BN_CTX_end(ctx);
  BN_MONT_CTX_free(mont);
  return ret;
}

int krvn_bn_check_prime(const BIGNUM *w, int checks, BN_CTX *ctx, int do_trial_division,
                        BN_GENCB *cb) {
  const int least = min_rounds(BN_num_bits(w));
  if (checks < least) checks = least;
  return is_prime_int(w, checks, ctx, do_trial_division, cb);
}

int krvn_bn_check_generated_prime(const BIGNUM *w, int checks, BN_CTX *ctx, BN_GENCB *cb) {
  return is_prime_int(w, checks, ctx, 1, cb);
}

int BN_is_prime_ex(const BIGNUM *p, int nchecks, BN_CTX *ctx, BN_GENCB *cb) {
  return krvn_bn_check_prime(p, nchecks, ctx, 0, cb);
}

int BN_is_prime_fasttest_ex(const BIGNUM *p, int nchecks, BN_CTX *ctx, int do_trial_division,
                            BN_GENCB *cb) {
  return krvn_bn_check_prime(p, nchecks, ctx, do_trial_division, cb);
}

int BN_check_prime(const BIGNUM *p, BN_CTX *ctx, BN_GENCB *cb) {
  return krvn_bn_check_prime(p, 0, ctx, 1, cb);
}

int BN_is_prime(const BIGNUM *p, int nchecks, void (*callback)(int, int, void *), BN_CTX *ctx,
                void *cb_arg) {
  BN_GENCB cb;
  fill_old_gencb(&cb, callback, cb_arg);
  return krvn_bn_check_prime(p, nchecks, ctx, 0, &cb);
}

int BN_is_prime_fasttest(const BIGNUM *p, int nchecks, void (*callback)(int, int, void *),
                         BN_CTX *ctx, void *cb_arg, int do_trial_division) {
  BN_GENCB cb;
  fill_old_gencb(&cb, callback, cb_arg);
  return krvn_bn_check_prime(p, nchecks, ctx, do_trial_division, &cb);
}

int BN_generate_prime_ex2(BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem,
                          BN_GENCB *cb, BN_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(bits < 2 || (add == nullptr && safe != 0 && bits < 6 && bits != 3),
                       ERR_LIB_BN, BN_R_BITS_TOO_SMALL, 0);
  BN_CTX *own = nullptr;
  if (ctx == nullptr) {
    own = BN_CTX_new();
    if (own == nullptr) return 0;
    ctx = own;
  }
  if (add != nullptr) {
    // A class without room for the primes asked for would be searched for ever.
    const int room = class_can_hold_primes(add, rem, safe, ctx);
    if (room <= 0) {
      if (room == 0) ERR_raise(ERR_LIB_BN, BN_R_NO_PRIME_CANDIDATE);
      BN_CTX_free(own);
      return 0;
    }
  }
  const int checks = min_rounds(bits);
  auto *residues = static_cast<uint16_t *>(KRVN_zalloc(sizeof(uint16_t) * kPrimeCount));
  if (residues == nullptr) {
    BN_CTX_free(own);
    return 0;
  }
  const Sieve sieve{residues, trial_division_count(bits)};
  BN_CTX_start(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  int found = 0;
  int counter = 0;
  while (t != nullptr) {
    const int drawn =
        add == nullptr
            ? probable_prime(ret, bits, safe, sieve, ctx)
            : probable_prime_in_class(ret, bits, safe, add, rem, sieve, cb, counter, ctx);
    if (drawn == 0) break;
    const int this_candidate = counter++;
    if (BN_GENCB_call(cb, 0, this_candidate) == 0) break;
    if (safe == 0) {
      const int r = is_prime_int(ret, checks, ctx, 0, cb);
      if (r < 0) break;
      if (r == 0) continue;
      found = 1;
      break;
    }
    if (BN_rshift1(t, ret) == 0) break;
    int verdict = 1;
    for (int i = 0; i < checks && verdict == 1; ++i) {
      verdict = is_prime_int(ret, 1, ctx, 0, cb);
      if (verdict == 1) verdict = is_prime_int(t, 1, ctx, 0, cb);
      if (verdict == 1 && BN_GENCB_call(cb, 2, this_candidate) == 0) verdict = -1;
    }
    if (verdict < 0) break;
    if (verdict == 1) {
      found = 1;
      break;
    }
  }
  BN_CTX_end(ctx);
  KRVN_free(residues);
  BN_CTX_free(own);
  return found;
}

int BN_generate_prime_ex(BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem,
                         BN_GENCB *cb) {
  BN_CTX *ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  const int r = BN_generate_prime_ex2(ret, bits, safe, add, rem, cb, ctx);
  BN_CTX_free(ctx);
  return r;
}

BIGNUM *BN_generate_prime(BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem,
                          void (*callback)(int, int, void *), void *cb_arg) {
  BN_GENCB cb;
  fill_old_gencb(&cb, callback, cb_arg);
  BIGNUM *made = nullptr;
  if (ret == nullptr) {
    made = BN_new();
    if (made == nullptr) return nullptr;
    ret = made;
  }
  if (BN_generate_prime_ex(ret, bits, safe, add, rem, &cb) == 0) {
    BN_free(made);
    return nullptr;
  }
  return ret;
}

}  // extern "C"
