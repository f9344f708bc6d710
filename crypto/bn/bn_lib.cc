// Big-number values: life cycle, growth, normalisation, copying and
// swapping, bits and words, comparisons.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

namespace ct = krvn::ct;

// The constant below points at this word through a const_cast, so a write through its d would be
// undefined behaviour.
constexpr BN_ULONG kOneWord = 1;
// Shared by every opener and never written: growth refuses static data.
constexpr bignum_st kConstOne = {const_cast<BN_ULONG *>(&kOneWord), 1, 1, 0, BN_FLG_STATIC_DATA};

inline uint32_t bytes_of(int words) { return static_cast<uint32_t>(words) * sizeof(BN_ULONG); }

// Releases the words by the flags they were allocated under, so BN_FLG_SECURE must not change
// while a buffer is held. Static words are left alone, and wipe matters only for ordinary heap
// words. The d pointer is not reset; callers must replace it or drop the number.
void free_words(BIGNUM *a, bool wipe) {
  if (a->d == nullptr || (a->flags & BN_FLG_STATIC_DATA) != 0) return;
  if ((a->flags & BN_FLG_SECURE) != 0)
    KRVN_secure_clear_free(a->d, bytes_of(a->dmax));
  else if (wipe)
    KRVN_clear_free(a->d, bytes_of(a->dmax));
  else
    KRVN_free(a->d);
}

// Builds the larger buffer without touching b, so after a failure b still holds its value and its
// old words. Only top words are copied, since those above it are not part of the value.
BN_ULONG *bn_expand_internal(const BIGNUM *b, int words) {
  KRVN_RAISE_RETURN_IF(words > kBnMaxWords, ERR_LIB_BN, BN_R_BIGNUM_TOO_LONG, nullptr);
  KRVN_RAISE_RETURN_IF((b->flags & BN_FLG_STATIC_DATA) != 0,
                       ERR_LIB_BN, BN_R_EXPAND_ON_STATIC_BIGNUM_DATA, nullptr);
  auto *a = static_cast<BN_ULONG *>((b->flags & BN_FLG_SECURE) != 0
                                        ? KRVN_secure_zalloc(bytes_of(words))
                                        : KRVN_zalloc(bytes_of(words)));
  if (a == nullptr) return nullptr;
  if (b->top > 0) std::memcpy(a, b->d, bytes_of(b->top));
  return a;
}

}  // namespace

extern "C" {

// ---- life cycle ----

void bn_init(BIGNUM *a) { *a = bignum_st{nullptr, 0, 0, 0, 0}; }

BIGNUM *BN_new(void) {
  auto *a = static_cast<BIGNUM *>(KRVN_zalloc(sizeof(BIGNUM)));
  if (a == nullptr) return nullptr;
  // This flag tells BN_free to release the structure too. A number set up by bn_init lacks it, so
  // only its words are released.
  a->flags = BN_FLG_MALLOCED;
  return a;
}

BIGNUM *BN_secure_new(void) {
  BIGNUM *a = BN_new();
  // The flag is set while there are no words yet, so the first growth already draws from the
  // secure heap.
  if (a != nullptr) a->flags |= BN_FLG_SECURE;
  return a;
}

void BN_free(BIGNUM *a) {
  if (a == nullptr) return;
  free_words(a, false);
  if ((a->flags & BN_FLG_MALLOCED) != 0) KRVN_free(a);
}

void BN_clear_free(BIGNUM *a) {
  if (a == nullptr) return;
  free_words(a, true);
  if ((a->flags & BN_FLG_MALLOCED) != 0) KRVN_clear_free(a, sizeof(*a));
}

void BN_clear(BIGNUM *a) {
  if (a == nullptr) return;
  // All dmax words are wiped, not just top, because words above top can still hold digits of an
  // earlier, longer value. The buffer stays for reuse.
  if (a->d != nullptr) KORVANE_cleanse(a->d, bytes_of(a->dmax));
  a->neg = 0;
  a->top = 0;
}

// Only the length and sign change. The old words stay in the buffer, so code that later raises top
// must overwrite them first, as BN_set_bit does.
void BN_zero(BIGNUM *a) {
  a->neg = 0;
  a->top = 0;
}

// ---- growth and normalisation ----

BIGNUM *bn_expand2(BIGNUM *b, int words) {
  if (words <= b->dmax) return b;
  BN_ULONG *a = bn_expand_internal(b, words);
  if (a == nullptr) return nullptr;
  // The old words are released only once the new buffer exists, and they are wiped because they
  // still hold a copy of the value.
  free_words(b, true);
  b->d = a;
  b->dmax = words;
  return b;
}

BIGNUM *bn_expand_words(BIGNUM *a, int words) {
  return words <= a->dmax ? a : bn_expand2(a, words);
}

// Restores the normal form that BN_is_zero and the comparisons by top rely on: no zero word at the
// top, and no sign on zero. Words {5, 0, 0} with top 3 end with top 1.
void bn_correct_top(BIGNUM *a) {
  int top = a->top;
  while (top > 0 && a->d[top - 1] == 0) --top;
  a->top = top;
  if (top == 0) a->neg = 0;
}

// Does the work of bn_correct_top while visiting all dmax words, whatever they hold. Words at or
// above the old top are masked out, so stale data cannot raise it: {7, 0, 0, 9} with top 3 gives
// top 1.
void bn_correct_top_consttime(BIGNUM *a) {
  uint32_t top = 0;
  const uint32_t atop = static_cast<uint32_t>(a->top);
  for (uint32_t j = 0; j < static_cast<uint32_t>(a->dmax); ++j) {
    const uint32_t set = ~ct::is_zero<BN_ULONG>(a->d[j]) & ct::lt<uint32_t>(j, atop);
    top = ct::select<uint32_t>(set, j + 1, top);
  }
  a->top = static_cast<int32_t>(top);
  a->neg = ct::select_int(ct::is_zero<uint32_t>(top), 0, a->neg);
}

// ---- copying and swapping ----

BIGNUM *BN_copy(BIGNUM *a, const BIGNUM *b) {
  // A constant-time source is copied over its whole allocation, so the amount copied does not show
  // its top. The flags are not copied; a keeps its own.
  const int n = (b->flags & BN_FLG_CONSTTIME) != 0 ? b->dmax : b->top;
  if (a == b) return a;
  if (bn_expand_words(a, n) == nullptr) return nullptr;
  if (b->top > 0) std::memcpy(a->d, b->d, bytes_of(n));
  a->neg = b->neg;
  a->top = b->top;
  return a;
}

BIGNUM *BN_dup(const BIGNUM *a) {
  if (a == nullptr) return nullptr;
  // A secure source gets a secure copy, so its digits do not land on the ordinary heap. The
  // constant-time flag is not carried over.
  BIGNUM *t = (a->flags & BN_FLG_SECURE) != 0 ? BN_secure_new() : BN_new();
  if (t == nullptr) return nullptr;
  if (BN_copy(t, a) == nullptr) {
    BN_free(t);
    return nullptr;
  }
  return t;
}

void BN_swap(BIGNUM *a, BIGNUM *b) {
  // These flags describe the words or how to treat them, so they travel with the pointers.
  // BN_FLG_MALLOCED describes the structure itself and must stay, or BN_free would misjudge which
  // one to release.
  constexpr int32_t kMoving = BN_FLG_STATIC_DATA | BN_FLG_CONSTTIME | BN_FLG_SECURE;
  const bignum_st t = *a;
  a->d = b->d;
  a->top = b->top;
  a->dmax = b->dmax;
  a->neg = b->neg;
  b->d = t.d;
  b->top = t.top;
  b->dmax = t.dmax;
  b->neg = t.neg;
  a->flags = (a->flags & BN_FLG_MALLOCED) | (b->flags & kMoving);
  b->flags = (b->flags & BN_FLG_MALLOCED) | (t.flags & kMoving);
}

void BN_consttime_swap(BN_ULONG condition, BIGNUM *a, BIGNUM *b, int nwords) {
  // Zero gives mask 0 and any other condition gives all ones, without a branch. For 0 the top bit
  // of the AND is set, so 1 - 1 = 0; for 5 it is clear, so 0 - 1 wraps to all ones.
  const uint32_t mask = ((~condition & (condition - 1)) >> (BN_BITS2 - 1)) - 1;
  auto swap32 = [mask](int32_t &x, int32_t &y, uint32_t bits) {
    uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    const uint32_t t = (ux ^ uy) & mask & bits;
    x = static_cast<int32_t>(ux ^ t);
    y = static_cast<int32_t>(uy ^ t);
  };
  swap32(a->top, b->top, 0xFFFFFFFFu);
  swap32(a->neg, b->neg, 0xFFFFFFFFu);
  // The words are exchanged in place and each number keeps its buffer, so dmax and the storage
  // flags stay put. For that reason nwords must cover both tops and fit both allocations.
  swap32(a->flags, b->flags, BN_FLG_CONSTTIME);
  for (int i = 0; i < nwords; ++i) {
    const BN_ULONG t = (a->d[i] ^ b->d[i]) & mask;
    a->d[i] ^= t;
    b->d[i] ^= t;
  }
}

// Makes dest a view of b's words under extra flags. The static flag keeps dest from freeing or
// growing them, so b must outlive the view and keep its buffer. Any words dest held before are not
// released here.
void BN_with_flags(BIGNUM *dest, const BIGNUM *b, int flags) {
  dest->d = b->d;
  dest->top = b->top;
  dest->dmax = b->dmax;
  dest->neg = b->neg;
  dest->flags = (dest->flags & BN_FLG_MALLOCED) | (b->flags & ~BN_FLG_MALLOCED) |
                BN_FLG_STATIC_DATA | flags;
}

int BN_get_flags(const BIGNUM *b, int n) { return b->flags & n; }
void BN_set_flags(BIGNUM *b, int n) { b->flags |= n; }

// Zero never takes a sign, because BN_cmp looks at signs first and would put a negative zero below
// zero.
void BN_set_negative(BIGNUM *a, int b) { a->neg = (b != 0 && a->top != 0) ? 1 : 0; }

// ---- bits and words ----

static_assert(sizeof(BN_ULONG) == sizeof(unsigned), "a word is counted as an unsigned int");

int BN_num_bits_word(BN_ULONG l) {
  // Counting the leading zeros is one instruction without a branch on both
  // processors; the low bit keeps a zero word out of its undefined case, and
  // the mask gives such a word no bits.
  const int bits = BN_BITS2 - __builtin_clz(static_cast<unsigned>(l) | 1u);
  return bits & static_cast<int>(ct::from_flag(l));
}

int BN_num_bits(const BIGNUM *a) {
  const int i = a->top - 1;
  if ((a->flags & BN_FLG_CONSTTIME) != 0) {
    // Every allocated word is visited so that the time tells only dmax.
    uint32_t ret = 0;
    const uint32_t last = static_cast<uint32_t>(i);
    for (uint32_t j = 0; j < static_cast<uint32_t>(a->dmax); ++j) {
      const uint32_t past = ct::eq<uint32_t>(j, last);
      // With top 0, last wraps to 0xFFFFFFFF and every j would count as below it; the msb mask
      // cancels that. With top 3 and a highest word of 5, the sum is 32 + 32 + 3 = 67.
      const uint32_t below = ct::lt<uint32_t>(j, last) & ~ct::msb<uint32_t>(last);
      ret += BN_BITS2 & below;
      ret += static_cast<uint32_t>(BN_num_bits_word(a->d[j])) & past;
    }
    ret &= ~ct::is_zero<uint32_t>(static_cast<uint32_t>(a->top));
    return static_cast<int>(ret);
  }
  if (a->top == 0) return 0;
  return i * BN_BITS2 + BN_num_bits_word(a->d[i]);
}

int BN_set_word(BIGNUM *a, BN_ULONG w) {
  if (bn_expand_words(a, 1) == nullptr) return 0;
  a->neg = 0;
  a->d[0] = w;
  a->top = w != 0 ? 1 : 0;
  return 1;
}

// The sign is ignored, and BN_MASK2 is ambiguous: it stands for a value too long for one word, but
// also for a single word of all ones.
BN_ULONG BN_get_word(const BIGNUM *a) {
  if (a->top > 1) return BN_MASK2;
  if (a->top == 1) return a->d[0];
  return 0;
}

int BN_set_bit(BIGNUM *a, int n) {
  if (n < 0) return 0;
  const int i = n / BN_BITS2;
  const int j = n % BN_BITS2;
  if (a->top <= i) {
    if (bn_expand_words(a, i + 1) == nullptr) return 0;
    // Words between the old top and the new one may hold stale digits and must be cleared before
    // they count. Bit 70 of a one-word number lands in word 2, bit 6, so words 1 and 2 are
    // cleared.
    for (int k = a->top; k < i + 1; ++k) a->d[k] = 0;
    a->top = i + 1;
  }
  a->d[i] |= BN_ULONG{1} << j;
  return 1;
}

int BN_clear_bit(BIGNUM *a, int n) {
  if (n < 0) return 0;
  const int i = n / BN_BITS2;
  if (a->top <= i) return 0;
  a->d[i] &= ~(BN_ULONG{1} << (n % BN_BITS2));
  // Clearing the highest bit can leave zero words at the top.
  bn_correct_top(a);
  return 1;
}

int BN_is_bit_set(const BIGNUM *a, int n) {
  if (n < 0) return 0;
  const int i = n / BN_BITS2;
  if (a->top <= i) return 0;
  return static_cast<int>((a->d[i] >> (n % BN_BITS2)) & 1);
}

// Keeps the low n bits but may leave zero words at the top, so the length does not tell the value.
// For n = 40, top becomes 2 and word 1 keeps its low 8 bits. A result of 0 means n is negative or
// at least top whole words, with a unchanged.
int krvn_bn_mask_bits_fixed_top(BIGNUM *a, int n) {
  if (n < 0) return 0;
  const int w = n / BN_BITS2;
  const int b = n % BN_BITS2;
  if (w >= a->top) return 0;
  if (b == 0) {
    a->top = w;
  } else {
    a->top = w + 1;
    a->d[w] &= ~(BN_MASK2 << b);
  }
  return 1;
}

int BN_mask_bits(BIGNUM *a, int n) {
  if (krvn_bn_mask_bits_fixed_top(a, n) == 0) return 0;
  bn_correct_top(a);
  return 1;
}

int BN_is_zero(const BIGNUM *a) { return a->top == 0; }
int BN_abs_is_word(const BIGNUM *a, const BN_ULONG w) {
  return (a->top == 1 && a->d[0] == w) || (w == 0 && a->top == 0);
}
int BN_is_one(const BIGNUM *a) { return BN_abs_is_word(a, 1) && a->neg == 0; }
int BN_is_word(const BIGNUM *a, const BN_ULONG w) {
  return BN_abs_is_word(a, w) && (w == 0 || a->neg == 0);
}
int BN_is_odd(const BIGNUM *a) { return a->top > 0 && (a->d[0] & 1) != 0; }
int BN_is_negative(const BIGNUM *b) { return b->neg != 0; }

// Gathers every difference before testing, so the time depends on top and not on where the words
// differ. High zero words are accepted, unlike in BN_abs_is_word, but top 0 gives 0 even when w is
// 0.
int krvn_bn_is_word_fixed_top(const BIGNUM *a, BN_ULONG w) {
  if (a->neg != 0 || a->top == 0) return 0;
  BN_ULONG res = a->d[0] ^ w;
  for (int i = 1; i < a->top; ++i) res |= a->d[i];
  return static_cast<int>(ct::is_zero<BN_ULONG>(res) & 1);
}

const BIGNUM *BN_value_one(void) { return &kConstOne; }

// ---- comparisons ----

int BN_ucmp(const BIGNUM *a, const BIGNUM *b) {
  // The scan runs from the low word up and each difference overrides the last, so the highest one
  // decides: {1, 2} against {5, 1} goes from -1 to 1.
  if ((a->flags & BN_FLG_CONSTTIME) != 0 && a->top == b->top) {
    uint32_t res = 0;
    for (int i = 0; i < b->top; ++i) {
      const BN_ULONG x = a->d[i], y = b->d[i];
      const uint32_t smaller = ct::lt<BN_ULONG>(x, y);
      const uint32_t larger = ct::lt<BN_ULONG>(y, x);
      res = ct::select<uint32_t>(smaller, 0xFFFFFFFFu, res);
      res = ct::select<uint32_t>(larger, 1u, res);
    }
    return static_cast<int32_t>(res);
  }
  // Both numbers must be normalised for length to decide. The difference itself is returned, so
  // callers may rely only on the sign of the result.
  const int i = a->top - b->top;
  if (i != 0) return i;
  for (int k = a->top - 1; k >= 0; --k) {
    if (a->d[k] != b->d[k]) return a->d[k] > b->d[k] ? 1 : -1;
  }
  return 0;
}

int BN_cmp(const BIGNUM *a, const BIGNUM *b) {
  // A null pointer sorts after any number, and two nulls compare equal.
  if (a == nullptr || b == nullptr) {
    if (a != nullptr) return -1;
    if (b != nullptr) return 1;
    return 0;
  }
  if (a->neg != b->neg) return a->neg != 0 ? -1 : 1;
  // For negative values the larger magnitude is the smaller value.
  const int gt = a->neg != 0 ? -1 : 1;
  const int lt = -gt;
  if (a->top > b->top) return gt;
  if (a->top < b->top) return lt;
  for (int i = a->top - 1; i >= 0; --i) {
    if (a->d[i] > b->d[i]) return gt;
    if (a->d[i] < b->d[i]) return lt;
  }
  return 0;
}

}  // extern "C"
