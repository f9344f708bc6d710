// The fixed-window power for secret exponents: the same squarings and
// products for every exponent of a given word count, the window taken from
// whole words, and every power read out of an interleaved table by masks, so
// that neither branches nor memory addresses depend on the exponent.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

namespace ct = krvn::ct;

// Blocks from this size on come from the heap.
constexpr size_t kStackBlockBytes = 3072;
constexpr uintptr_t kAlign = 64;

int fixed_window_bits(int bits) {
  if (bits > 937) return 6;
  if (bits > 306) return 5;
  if (bits > 89) return 4;
  if (bits > 22) return 3;
  return 1;
}

// All ones when x == 0, computed without a comparison.
inline BN_ULONG zero_mask(BN_ULONG x) {
  return static_cast<BN_ULONG>(0 - (((x - 1) & ~x) >> (BN_BITS2 - 1)));
}

void scatter(BN_ULONG *table, const BIGNUM *v, int top, int col, int num_powers) {
  const int n = v->top < top ? v->top : top;
  for (int i = 0; i < n; ++i) table[i * num_powers + col] = v->d[i];
}

// The window of the exponent whose lowest bit is bit `pos`.
BN_ULONG get_bits(const BIGNUM *p, int pos) {
  const int wi = pos / BN_BITS2;
  const int sh = pos % BN_BITS2;
  if (wi < 0 || wi >= p->top) return 0;
  BN_ULONG v = p->d[wi] >> sh;
  if (sh != 0 && wi + 1 < p->top) v |= p->d[wi + 1] << (BN_BITS2 - sh);
  return v;
}

// A word-aligned view over part of the power block that is never resized.
void static_view(BIGNUM *v, BN_ULONG *words, int top) {
  v->d = words;
  v->top = 0;
  v->dmax = top;
  v->neg = 0;
  v->flags = BN_FLG_STATIC_DATA;
}

}  // namespace

extern "C" {

int bn_exp_gather_power(BIGNUM *b, int top, const BN_ULONG *table, int idx, int window) {
  if (bn_expand_words(b, top) == nullptr) return 0;
  const BN_ULONG uidx = static_cast<BN_ULONG>(idx);
  if (window <= 3) {
    const int width = 1 << window;
    for (int i = 0; i < top; ++i, table += width) {
      BN_ULONG acc = 0;
      for (int j = 0; j < width; ++j) acc |= table[j] & zero_mask(static_cast<BN_ULONG>(j) ^ uidx);
      b->d[i] = acc;
    }
  } else {
    const int xstride = 1 << (window - 2);
    const BN_ULONG hi = uidx >> (window - 2);
    const BN_ULONG lo = uidx & static_cast<BN_ULONG>(xstride - 1);
    const BN_ULONG y0 = zero_mask(hi ^ 0), y1 = zero_mask(hi ^ 1), y2 = zero_mask(hi ^ 2),
                   y3 = zero_mask(hi ^ 3);
    for (int i = 0; i < top; ++i, table += 4 * xstride) {
      BN_ULONG acc = 0;
      for (int j = 0; j < xstride; ++j) {
        const BN_ULONG col = (table[j] & y0) | (table[j + xstride] & y1) |
                             (table[j + 2 * xstride] & y2) | (table[j + 3 * xstride] & y3);
        acc |= col & zero_mask(static_cast<BN_ULONG>(j) ^ lo);
      }
      b->d[i] = acc;
    }
  }
  b->top = top;
  return 1;
}

int bn_mod_exp_mont_fixed_top(BIGNUM *rr, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                              BN_CTX *ctx, BN_MONT_CTX *in_mont) {
  // The modulus is often a secret prime: its oddness is public by nature.
  KRVN_RAISE_RETURN_IF(ct::declassify<BN_ULONG>(m->top > 0 ? m->d[0] & 1 : 0) == 0, ERR_LIB_BN,
                       BN_R_CALLED_WITH_EVEN_MODULUS, 0);
  const int top = m->top;
  if (top > kBnConstTimeMaxWords) return BN_mod_exp_mont(rr, a, p, m, ctx, in_mont);
  int bits = p->top * BN_BITS2;
  if (bits == 0) {
    if (BN_abs_is_word(m, 1)) {
      BN_zero(rr);
      return 1;
    }
    return BN_one(rr);
  }

  BN_CTX_start(ctx);
  int ok = 0;
  BN_MONT_CTX *mont = in_mont;
  alignas(kAlign) BN_ULONG stack_block[kStackBlockBytes / sizeof(BN_ULONG)];
  unsigned char *heap_block = nullptr;
  BN_ULONG *table = nullptr;
  size_t block_len = 0;
  do {
    if (mont == nullptr) {
      mont = BN_MONT_CTX_new();
      if (mont == nullptr || !BN_MONT_CTX_set(mont, m, ctx)) break;
    }
    // The conversion into Montgomery form reduces any base below R, so only
    // a base longer than the modulus (a shape, not a value) needs a
    // division; comparing a secret base with the modulus would branch on it.
    if (a->neg != 0 || a->top > top) {
      BIGNUM *reduced = BN_CTX_get(ctx);
      if (reduced == nullptr || !BN_nnmod(reduced, a, m, ctx)) break;
      a = reduced;
    }

    const int window = fixed_window_bits(bits);
    const int num_powers = 1 << window;
    const size_t utop = static_cast<size_t>(top);
    const size_t tail = 2 * utop > static_cast<size_t>(num_powers) ? 2 * utop : static_cast<size_t>(num_powers);
    block_len = sizeof(BN_ULONG) * (utop * static_cast<size_t>(num_powers) + tail);
    if (block_len < kStackBlockBytes) {
      table = stack_block;
    } else {
      heap_block = static_cast<unsigned char *>(KRVN_malloc(block_len + kAlign));
      if (heap_block == nullptr) break;
      const uintptr_t addr = reinterpret_cast<uintptr_t>(heap_block);
      table = reinterpret_cast<BN_ULONG *>(heap_block + ((kAlign - (addr & (kAlign - 1))) & (kAlign - 1)));
    }
    std::memset(table, 0, block_len);

    BIGNUM tmp, am;
    static_view(&tmp, table + utop * static_cast<size_t>(num_powers), top);
    static_view(&am, tmp.d + top, top);

    if (!krvn_bn_mont_one(&tmp, mont, ctx)) break;
    if (!bn_to_mont_fixed_top(&am, a, mont, ctx)) break;
    scatter(table, &tmp, top, 0, num_powers);
    scatter(table, &am, top, 1, num_powers);
    if (window > 1) {
      if (!bn_mul_mont_fixed_top(&tmp, &am, &am, mont, ctx)) break;
      scatter(table, &tmp, top, 2, num_powers);
      int j = 3;
      for (; j < num_powers; ++j) {
        if (!bn_mul_mont_fixed_top(&tmp, &am, &tmp, mont, ctx)) break;
        scatter(table, &tmp, top, j, num_powers);
      }
      if (j < num_powers) break;
    }

    const int first = (bits - 1) % window + 1;
    bits -= first;
    const BN_ULONG first_mask = (BN_ULONG{1} << first) - 1;
    if (!bn_exp_gather_power(&tmp, top, table, static_cast<int>(get_bits(p, bits) & first_mask),
                             window))
      break;
    const BN_ULONG wmask = static_cast<BN_ULONG>(num_powers - 1);
    bool failed = false;
    while (bits > 0 && !failed) {
      for (int i = 0; i < window && !failed; ++i)
        failed = !bn_mul_mont_fixed_top(&tmp, &tmp, &tmp, mont, ctx);
      if (failed) break;
      bits -= window;
      failed = !bn_exp_gather_power(&am, top, table, static_cast<int>(get_bits(p, bits) & wmask),
                                    window) ||
               !bn_mul_mont_fixed_top(&tmp, &tmp, &am, mont, ctx);
    }
    if (failed) break;
    if (!bn_from_mont_fixed_top(rr, &tmp, mont, ctx)) break;
    ok = 1;
  } while (false);
  if (table != nullptr) KORVANE_cleanse(table, block_len);
  KRVN_free(heap_block);
  if (in_mont == nullptr) BN_MONT_CTX_free(mont);
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_exp_mont_consttime(BIGNUM *rr, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                              BN_CTX *ctx, BN_MONT_CTX *in_mont) {
  const int ok = bn_mod_exp_mont_fixed_top(rr, a, p, m, ctx, in_mont);
  // How many of the result's top words are zero is as secret as the words.
  bn_correct_top_consttime(rr);
  return ok;
}

int bn_mod_exp_mont_consttime_x2_fixed_top(BIGNUM *rr1, const BIGNUM *a1, const BIGNUM *p1,
                                           const BIGNUM *m1, BN_MONT_CTX *in_mont1, BIGNUM *rr2,
                                           const BIGNUM *a2, const BIGNUM *p2, const BIGNUM *m2,
                                           BN_MONT_CTX *in_mont2, BN_CTX *ctx) {
  // Both halves always run, so a failure of one does not shorten the call.
  const int ok1 = bn_mod_exp_mont_fixed_top(rr1, a1, p1, m1, ctx, in_mont1);
  const int ok2 = bn_mod_exp_mont_fixed_top(rr2, a2, p2, m2, ctx, in_mont2);
  return ok1 && ok2 ? 1 : 0;
}

int BN_mod_exp_mont_consttime_x2(BIGNUM *rr1, const BIGNUM *a1, const BIGNUM *p1,
                                 const BIGNUM *m1, BN_MONT_CTX *in_mont1, BIGNUM *rr2,
                                 const BIGNUM *a2, const BIGNUM *p2, const BIGNUM *m2,
                                 BN_MONT_CTX *in_mont2, BN_CTX *ctx) {
  const int ok = bn_mod_exp_mont_consttime_x2_fixed_top(rr1, a1, p1, m1, in_mont1, rr2, a2, p2, m2, in_mont2, ctx);
  bn_correct_top_consttime(rr1);
  bn_correct_top_consttime(rr2);
  return ok;
}

}  // extern "C"
