// The records of big-number values, the pool and the reciprocal context, and
// the internal routines the arithmetic files share.
#ifndef QUORIX_CRYPTO_BN_BN_LOCAL_H
#define QUORIX_CRYPTO_BN_BN_LOCAL_H

#include <cstdint>

#include "include/internal/bignum.h"
#include "include/internal/bn_modular.h"
#include "include/korvane/bn.h"

struct bn_gencb_st {
  uint32_t ver;  // 1: old-style callback, 2: new-style
  void *arg;
  union {
    void (*cb_1)(int, int, void *);
    int (*cb_2)(int, int, BN_GENCB *);
  } cb;
};

struct bn_recp_ctx_st {
  BIGNUM N;
  BIGNUM Nr;  // floor(2^shift / N)
  int32_t num_bits;
  int32_t shift;  // 0: nothing computed, -1: the last computation failed
  int32_t flags;
};

// Values of the pool come in blocks of this many.
constexpr uint32_t kBnCtxBlockSize = 16;
constexpr uint32_t kBnCtxStartFrames = 32;

struct bn_pool_block {
  BIGNUM vals[kBnCtxBlockSize];
  bn_pool_block *prev, *next;
};

struct bignum_ctx {
  bn_pool_block *head, *current, *tail;
  uint32_t pool_used, pool_size;
  uint32_t *frame_indexes;
  uint32_t frame_depth, frame_capacity;
  uint32_t used;
  int32_t err_stack;
  int32_t too_many;
  int32_t flags;
  KRVN_LIB_CTX *libctx;
};

// Refuses more words than a signed 32-bit bit count can describe.
constexpr int kBnMaxWords = 0x7FFFFFFF / (4 * BN_BITS2);
// The largest bit count that growth by bits accepts.
constexpr int kBnMaxBits = 0x7FFFFFFF - (BN_BITS2 - 1);

extern "C" {

// ---- word vectors ----
BN_ULONG bn_add_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n);
BN_ULONG bn_sub_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n);
BN_ULONG bn_mul_words(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
BN_ULONG bn_mul_add_words(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
void bn_sqr_words(BN_ULONG *r, const BN_ULONG *a, int n);
// The products above as portable C++ and, in the PowerPC build only, as
// machine routines; the plain names call the build's choice.
BN_ULONG bn_mul_words_portable(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
BN_ULONG bn_mul_add_words_portable(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
void bn_sqr_words_portable(BN_ULONG *r, const BN_ULONG *a, int n);
BN_ULONG bn_mul_words_ppc(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
BN_ULONG bn_mul_add_words_ppc(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
void bn_sqr_words_ppc(BN_ULONG *r, const BN_ULONG *a, int n);
BN_ULONG bn_div_words(BN_ULONG h, BN_ULONG l, BN_ULONG d);
void bn_mul_comba4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b);
void bn_mul_comba8(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b);
void bn_sqr_comba4(BN_ULONG *r, const BN_ULONG *a);
void bn_sqr_comba8(BN_ULONG *r, const BN_ULONG *a);
int bn_cmp_words(const BN_ULONG *a, const BN_ULONG *b, int n);
int bn_cmp_part_words(const BN_ULONG *a, const BN_ULONG *b, int cl, int dl);

// ---- values ----
void bn_init(BIGNUM *a);
BIGNUM *bn_expand2(BIGNUM *b, int words);

// ---- products ----
void bn_mul_normal(BN_ULONG *r, const BN_ULONG *a, int na, const BN_ULONG *b, int nb);
void bn_mul_recursive(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n2, int dna,
                      int dnb, BN_ULONG *t);
void bn_mul_part_recursive(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n, int tna,
                           int tnb, BN_ULONG *t);
// Adds the middle term t[nn ..] (negative when neg) and the sum of the
// halves' products into r and ripples the final carry.
void bn_karatsuba_combine(BN_ULONG *r, BN_ULONG *t, int n, int nn, int neg);
BN_ULONG bn_sub_part_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int cl, int dl);
void bn_sqr_normal(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG *tmp);
void bn_sqr_recursive(BN_ULONG *r, const BN_ULONG *a, int n2, BN_ULONG *t);
void bn_mul_low_normal(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n);
void bn_mul_low_recursive(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n2,
                          BN_ULONG *t);

// ---- the inverse of a public b (0 <= b < n) modulo n > 1, either parity ----
// 1 with r = the inverse, 0 when gcd(b, n) > 1, -1 on failure. The plain
// name takes the build's limbs; the _words form runs on the 32-bit words
// and is the reference of the limb form.
int krvn_bn_euclid_inverse(BIGNUM *r, const BIGNUM *b, const BIGNUM *n, BN_CTX *ctx);
int krvn_bn_euclid_inverse_words(BIGNUM *r, const BIGNUM *b, const BIGNUM *n, BN_CTX *ctx);

// ---- the inverse of a secret a modulo |n| > 1, either parity ----
// The same results as the Euclid form, with no branch, address or length
// taken from the values: 1 with r = the inverse in [0, |n|) (its length set
// without a branch), 0 when gcd(a, n) > 1, -1 on failure. The loops run
// counts fixed by the word counts of a and n; an even n is inverted through
// a, which must then be odd.
int krvn_bn_mod_inverse_consttime(BIGNUM *r, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx);

// The static RFC 3526 prime of `bits` bits (1536 ... 8192), null for others.
const BIGNUM *krvn_bn_get0_rfc3526_prime(int bits);

// ---- reciprocal context embedded in a caller's record ----
void BN_RECP_CTX_init(BN_RECP_CTX *recp);
}

// Growth by bits: ceiling(bits / 32) words, refusing counts that overflow.
inline BIGNUM *bn_expand_bits(BIGNUM *a, int bits) {
  if (bits > kBnMaxBits) return nullptr;
  return bn_expand_words(a, (bits + BN_BITS2 - 1) / BN_BITS2);
}

// The 8-word column products of the processor's form, chosen once for the
// several leaves of one recursive step. A flag rather than function
// pointers: a table of code addresses would be writable data on the target.
struct BnComba8Forms {
  bool assembly;
  void mul(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) const;
  void sqr(BN_ULONG *r, const BN_ULONG *a) const;
};
BnComba8Forms bn_comba8_forms();

// The largest power of two not above a word count n >= 1, which sizes the
// recursive products' halves. Word counts are public, so this needs none of
// the constant-time bit count's care.
inline int bn_floor_power_of_two(int n) { return 1 << (31 - __builtin_clz(static_cast<unsigned>(n))); }

// The factors 2 that a and b share: the trailing zero bits of a | b over n
// words, 32 n when both are zero. Every bit is read and nothing branches
// on a word, so the count may be of secrets.
inline uint32_t bn_shared_trailing_zeros(const BN_ULONG *a, const BN_ULONG *b, int n) {
  uint32_t run = ~0u, count = 0;
  for (int i = 0; i < n; ++i) {
    const BN_ULONG x = a[i] | b[i];
    for (int j = 0; j < BN_BITS2; ++j) {
      run &= ((x >> j) & 1u) - 1u;
      count += run & 1u;
    }
  }
  return count;
}

// The work area of a product or square up to this many words lives on the
// stack (2048-bit recursive products, 1024-bit partial ones), so the common
// sizes take nothing from the pool.
constexpr int kStackTempWords = 256;

// The bytes-and-words conversions share one reader and one writer.
namespace krvn::bn {
enum class Order { big, little };
enum class Sign { unsigned_form, twos_complement };
BIGNUM *bin2bn(const unsigned char *s, int len, BIGNUM *ret, Order order, Sign sign);
int bn2binpad(const BIGNUM *a, unsigned char *to, int tolen, Order order, Sign sign);
}  // namespace krvn::bn

#endif
