// Arithmetic in binary fields GF(2^m): values are polynomials over GF(2),
// bit i the coefficient of x^i, the sign ignored. The field polynomial is
// used as the list of its exponents, highest first, ending 0 then -1.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Degrees above this are refused: the largest field any curve uses has
// room to spare below it, and it bounds the work of a hostile polynomial.
constexpr int kMaxDegree = 661;
// The reduction entry on a BIGNUM polynomial keeps its exponents on the
// stack, so it handles trinomials and pentanomials only.
constexpr int kModArrayLen = 6;
constexpr int kSolveQuadAttempts = 50;

// Carry-less product of two words, split into the high and low word. The two
// top bits of a are handled apart so the 3-bit window table cannot overflow.
void mul_1x1(BN_ULONG *r1, BN_ULONG *r0, BN_ULONG a, BN_ULONG b) {
  const BN_ULONG top2b = a >> 30;
  const BN_ULONG a1 = a & 0x3FFFFFFFu;
  const BN_ULONG a2 = a1 << 1;
  const BN_ULONG a4 = a2 << 1;
  const BN_ULONG tab[8] = {0, a1, a2, a1 ^ a2, a4, a1 ^ a4, a2 ^ a4, a1 ^ a2 ^ a4};

  BN_ULONG s = tab[b & 7];
  BN_ULONG l = s;
  BN_ULONG h = 0;
  for (int q = 3; q < 30; q += 3) {
    s = tab[(b >> q) & 7];
    l ^= s << q;
    h ^= s >> (32 - q);
  }
  s = tab[(b >> 30) & 3];
  l ^= s << 30;
  h ^= s >> 2;

  if (top2b & 1u) {
    l ^= b << 30;
    h ^= b >> 2;
  }
  if (top2b & 2u) {
    l ^= b << 31;
    h ^= b >> 1;
  }
  *r1 = h;
  *r0 = l;
}

// The same product for secret words: each bit of b, from the top, adds a
// by mask to the doubled sum, so neither a branch nor a table index follows
// the values.
void mul_1x1_ct(BN_ULONG *r1, BN_ULONG *r0, BN_ULONG a, BN_ULONG b) {
  const uint64_t wa = a;
  uint64_t acc = 0;
  for (int i = BN_BITS2 - 1; i >= 0; --i)
    acc = (acc << 1) ^ (wa & krvn::ct::barrier(uint64_t{0} - ((b >> i) & 1u)));
  *r1 = static_cast<BN_ULONG>(acc >> BN_BITS2);
  *r0 = static_cast<BN_ULONG>(acc);
}

using WordProduct = void (*)(BN_ULONG *, BN_ULONG *, BN_ULONG, BN_ULONG);

// Two-word operands by Karatsuba: three word products instead of four.
// r receives four words, least significant first.
template <WordProduct mul1>
void mul_2x2(BN_ULONG *r, BN_ULONG a1, BN_ULONG a0, BN_ULONG b1, BN_ULONG b0) {
  BN_ULONG h1, h0, l1, l0, m1, m0;
  mul1(&h1, &h0, a1, b1);
  mul1(&l1, &l0, a0, b0);
  mul1(&m1, &m0, a0 ^ a1, b0 ^ b1);
  r[3] = h1;
  r[2] = h0 ^ h1 ^ l1 ^ m1;
  r[1] = l1 ^ l0 ^ h0 ^ m0;
  r[0] = l0;
}

// Spreads the low 16 bits of w into 32 by a zero above each: the square of
// a polynomial. Shifts and masks rather than a table of nibbles, so secret
// words square without a value-dependent index.
BN_ULONG spread16(BN_ULONG w) {
  w &= 0xFFFFu;
  w = (w | (w << 8)) & 0x00FF00FFu;
  w = (w | (w << 4)) & 0x0F0F0F0Fu;
  w = (w | (w << 2)) & 0x33333333u;
  return (w | (w << 1)) & 0x55555555u;
}

// Folds word j, which lies above the degree, onto the lower terms of the
// polynomial; a term within a word of the degree sends bits back into j.
void fold_word(BN_ULONG *z, int j, const int p[]) {
  const BN_ULONG zz = z[j];
  z[j] = 0;
  for (int k = 1;; ++k) {
    const int n = p[0] - p[k];
    const int d0 = n % BN_BITS2;
    const int w = n / BN_BITS2;
    z[j - w] ^= zz >> d0;
    if (d0 != 0) z[j - w - 1] ^= zz << (BN_BITS2 - d0);
    if (p[k] == 0) break;
  }
}

// Folds the bits of the degree's word at and above the degree onto the
// lower terms and returns them; they may raise that word's high bits
// again when a term lies close below the degree. A term in the degree's
// own word never carries into the word above it.
BN_ULONG fold_top(BN_ULONG *z, const int p[]) {
  const int dN = p[0] / BN_BITS2;
  const int d0 = p[0] % BN_BITS2;
  const BN_ULONG zz = z[dN] >> d0;
  z[dN] = d0 == 0 ? 0 : z[dN] & ((static_cast<BN_ULONG>(1) << d0) - 1);
  z[0] ^= zz;
  for (int k = 1; p[k] != 0; ++k) {
    const int w = p[k] / BN_BITS2;
    const int s = p[k] % BN_BITS2;
    z[w] ^= zz << s;
    if (s != 0 && w < dN) z[w + 1] ^= zz >> (BN_BITS2 - s);
  }
  return zz;
}

BN_ULONG word_or_zero(const BIGNUM *a, int i) { return i < a->top ? a->d[i] : 0; }

// Runs op on the exponent array of a BIGNUM polynomial, kept on the heap for
// the call. An invalid polynomial is recorded against func, the public
// function the caller called.
template <typename Op>
int with_poly_array(const BIGNUM *p, const char *func, Op op) {
  const int max = BN_num_bits(p) + 1;
  int *arr = static_cast<int *>(KRVN_malloc(static_cast<uint32_t>(max) * sizeof(int)));
  if (arr == nullptr) return 0;
  const int n = BN_GF2m_poly2arr(p, arr, max);
  int ok = 0;
  if (n == 0 || n > max)
    KRVN_RAISE_FOR(func, ERR_LIB_BN, BN_R_INVALID_LENGTH);
  else
    ok = op(arr);
  KRVN_free(arr);
  return ok;
}

// Holds a pool frame for the life of a scope.
class CtxFrame {
 public:
  explicit CtxFrame(BN_CTX *ctx) : ctx_(ctx) { BN_CTX_start(ctx_); }
  ~CtxFrame() { BN_CTX_end(ctx_); }
  CtxFrame(const CtxFrame &) = delete;
  CtxFrame &operator=(const CtxFrame &) = delete;

 private:
  BN_CTX *ctx_;
};

// The word-parallel extended Euclid on polynomials: r = a^-1 mod p. Fails
// without a reason of its own when a is 0 mod p or p proves reducible.
int gf2m_inverse(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  CtxFrame frame(ctx);
  BIGNUM *b = BN_CTX_get(ctx);
  BIGNUM *c = BN_CTX_get(ctx);
  BIGNUM *u = BN_CTX_get(ctx);
  BIGNUM *v = BN_CTX_get(ctx);
  if (v == nullptr) return 0;

  if (!BN_GF2m_mod(u, a, p)) return 0;
  if (BN_is_zero(u)) return 0;
  if (BN_copy(v, p) == nullptr) return 0;
  const int top = p->top;
  if (bn_expand_words(u, top) == nullptr || bn_expand_words(b, top) == nullptr ||
      bn_expand_words(c, top) == nullptr || bn_expand_words(v, top) == nullptr)
    return 0;
  for (int i = u->top; i < top; ++i) u->d[i] = 0;
  for (int i = 0; i < top; ++i) {
    b->d[i] = 0;
    c->d[i] = 0;
  }
  b->d[0] = 1;
  u->top = v->top = b->top = c->top = top;
  u->neg = v->neg = b->neg = c->neg = 0;

  int ubits = BN_num_bits(u);
  int vbits = BN_num_bits(v);
  BN_ULONG *udp = u->d, *bdp = b->d, *vdp = v->d, *cdp = c->d;
  const BN_ULONG *pdp = p->d;

  for (;;) {
    while (ubits > 0 && (udp[0] & 1u) == 0) {
      // Halve u; make b even first by adding p (p is odd), then halve it.
      const BN_ULONG mask = static_cast<BN_ULONG>(0) - (bdp[0] & 1u);
      BN_ULONG u0 = udp[0];
      BN_ULONG b0 = bdp[0] ^ (pdp[0] & mask);
      int i = 0;
      for (; i < top - 1; ++i) {
        const BN_ULONG u1 = udp[i + 1];
        udp[i] = (u0 >> 1) | (u1 << 31);
        u0 = u1;
        const BN_ULONG b1 = bdp[i + 1] ^ (pdp[i + 1] & mask);
        bdp[i] = (b0 >> 1) | (b1 << 31);
        b0 = b1;
      }
      udp[i] = u0 >> 1;
      bdp[i] = b0 >> 1;
      --ubits;
    }
    if (ubits <= BN_BITS2) {
      if (udp[0] == 0) return 0;
      if (udp[0] == 1) break;
    }
    if (ubits < vbits) {
      const int t = ubits;
      ubits = vbits;
      vbits = t;
      BN_ULONG *tp = udp;
      udp = vdp;
      vdp = tp;
      tp = bdp;
      bdp = cdp;
      cdp = tp;
    }
    for (int i = 0; i < top; ++i) {
      udp[i] ^= vdp[i];
      bdp[i] ^= cdp[i];
    }
    if (ubits == vbits) {
      int utop = (ubits - 1) / BN_BITS2;
      BN_ULONG ul;
      while ((ul = udp[utop]) == 0 && utop > 0) --utop;
      ubits = utop * BN_BITS2 + BN_num_bits_word(ul);
    }
  }
  // The swaps may have left the result in either record.
  BIGNUM *res = bdp == b->d ? b : c;
  bn_correct_top(res);
  return BN_copy(r, res) != nullptr;
}

// ---- fixed-width forms for secret field elements ----
// Elements take the field's width, p[0] / 32 + 1 words, in and out; the
// results are fixed-top (leading words may be zero), so no length follows
// the values either.

constexpr int kMaxWords = kMaxDegree / BN_BITS2 + 1;

int field_words(const int p[]) { return p[0] / BN_BITS2 + 1; }

// The top of an operand is public: fixed-top values carry the field's
// width and the others are public values. A wider operand is not a reduced
// element and is refused.
bool load_element(BN_ULONG *w, const BIGNUM *a, int nw) {
  if (a->top > nw) return false;
  for (int i = 0; i < nw; ++i) w[i] = i < a->top ? a->d[i] : 0;
  return true;
}

bool store_element(BIGNUM *r, const BN_ULONG *w, int nw) {
  if (bn_expand_words(r, nw) == nullptr) return false;
  for (int i = 0; i < nw; ++i) r->d[i] = w[i];
  r->top = nw;
  r->neg = 0;
  return true;
}

// Reduces z, of zw words, to the field's width by a count of folds that
// the polynomial alone fixes: every word above the degree's word as often
// as the term nearest the degree can send bits back into it, then the
// degree's word likewise.
void reduce_fixed(BN_ULONG *z, int zw, const int p[]) {
  int gap = p[0];
  for (int k = 1;; ++k) {
    if (p[0] - p[k] < gap) gap = p[0] - p[k];
    if (p[k] == 0) break;
  }
  // Each fold moves the bits it sends back down by at least gap places.
  const int passes = (BN_BITS2 + gap - 1) / gap;
  for (int j = zw - 1; j > p[0] / BN_BITS2; --j)
    for (int i = 0; i < passes; ++i) fold_word(z, j, p);
  const int top_bits = BN_BITS2 - p[0] % BN_BITS2;
  for (int i = 0; i < (top_bits + gap - 1) / gap; ++i) fold_top(z, p);
}

// z (2n words) = a·b for n-word a and b with secret words: Karatsuba down
// to three words, so that the word products, whose masked form is the
// dear part, number about n^1.6 rather than n². The splits follow n
// alone; scratch holds what the levels below need (8n words suffice).
void mul_words_ct(BN_ULONG *z, const BN_ULONG *a, const BN_ULONG *b, int n, BN_ULONG *scratch) {
  if (n == 1) {
    mul_1x1_ct(&z[1], &z[0], a[0], b[0]);
    return;
  }
  if (n == 2) {
    mul_2x2<mul_1x1_ct>(z, a[1], a[0], b[1], b[0]);
    return;
  }
  if (n == 3) {
    // The three squares of terms and the three products of pair sums.
    BN_ULONG *q = scratch;
    for (int i = 0; i < 3; ++i) mul_1x1_ct(&q[2 * i + 1], &q[2 * i], a[i], b[i]);
    for (int i = 0; i < 6; ++i) z[i] = 0;
    for (int i = 0; i < 3; ++i) {
      for (int j = i + 1; j < 3; ++j) {
        BN_ULONG hi, lo;
        mul_1x1_ct(&hi, &lo, a[i] ^ a[j], b[i] ^ b[j]);
        lo ^= q[2 * i] ^ q[2 * j];
        hi ^= q[2 * i + 1] ^ q[2 * j + 1];
        z[i + j] ^= lo;
        z[i + j + 1] ^= hi;
      }
      z[2 * i] ^= q[2 * i];
      z[2 * i + 1] ^= q[2 * i + 1];
    }
    return;
  }
  const int h = (n + 1) / 2, l = n - h;
  mul_words_ct(z, a, b, h, scratch);
  mul_words_ct(z + 2 * h, a + h, b + h, l, scratch);
  BN_ULONG *sa = scratch, *sb = sa + h, *m = sb + h;
  for (int i = 0; i < h; ++i) {
    sa[i] = a[i] ^ (i < l ? a[h + i] : 0);
    sb[i] = b[i] ^ (i < l ? b[h + i] : 0);
  }
  mul_words_ct(m, sa, sb, h, m + 2 * h);
  for (int i = 0; i < 2 * h; ++i) m[i] ^= z[i] ^ (i < 2 * l ? z[2 * h + i] : 0);
  for (int i = 0; i < 2 * h; ++i) z[h + i] ^= m[i];
}

// r = a·b, or a² when b is null, modulo p.
bool mul_fixed(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[]) {
  if (p[0] <= 0 || p[0] > kMaxDegree) return false;
  const int nw = field_words(p);
  BN_ULONG x[kMaxWords], y[kMaxWords], z[2 * kMaxWords], scratch[8 * kMaxWords];
  bool ok = load_element(x, a, nw) && (b == nullptr || load_element(y, b, nw));
  if (ok && b == nullptr) {
    for (int i = 0; i < nw; ++i) {
      z[2 * i] = spread16(x[i]);
      z[2 * i + 1] = spread16(x[i] >> 16);
    }
  } else if (ok) {
    mul_words_ct(z, x, y, nw, scratch);
    KORVANE_cleanse(scratch, sizeof scratch);
  }
  if (ok) {
    reduce_fixed(z, 2 * nw, p);
    ok = store_element(r, z, nw);
  }
  KORVANE_cleanse(x, sizeof x);
  KORVANE_cleanse(y, sizeof y);
  KORVANE_cleanse(z, sizeof z);
  return ok;
}

// A non-zero random factor below 2^(bits - 1), the blind of an inversion.
bool draw_blind(BIGNUM *blind, int bits, BN_CTX *ctx) {
  do {
    if (!BN_priv_rand_ex(blind, bits - 1, -1, 0, 0, ctx)) return false;
  } while (BN_is_zero(blind));
  return true;
}

}  // namespace

extern "C" {

int BN_GF2m_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  const BIGNUM *at = a->top >= b->top ? a : b;
  const BIGNUM *bt = a->top >= b->top ? b : a;
  if (bn_expand_words(r, at->top) == nullptr) return 0;
  int i = 0;
  for (; i < bt->top; ++i) r->d[i] = at->d[i] ^ bt->d[i];
  for (; i < at->top; ++i) r->d[i] = at->d[i];
  r->top = at->top;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

int BN_GF2m_poly2arr(const BIGNUM *a, int p[], int max) {
  if (!BN_is_odd(a)) return 0;
  int k = 0;
  for (int i = a->top - 1; i >= 0; --i) {
    const BN_ULONG w = a->d[i];
    if (w == 0) continue;
    for (int j = BN_BITS2 - 1; j >= 0; --j) {
      if ((w >> j) & 1u) {
        if (k < max) p[k] = BN_BITS2 * i + j;
        ++k;
      }
    }
  }
  if (k > 0 && BN_num_bits(a) - 1 > kMaxDegree) return 0;
  if (k < max) p[k] = -1;
  return k + 1;
}

int BN_GF2m_arr2poly(const int p[], BIGNUM *a) {
  BN_zero(a);
  for (int i = 0; p[i] != -1; ++i) {
    if (BN_set_bit(a, p[i]) == 0) return 0;
  }
  bn_correct_top(a);
  return 1;
}

int BN_GF2m_mod_arr(BIGNUM *r, const BIGNUM *a, const int p[]) {
  if (p[0] == 0) {
    BN_zero(r);
    return 1;
  }
  if (a != r) {
    if (bn_expand_words(r, a->top) == nullptr) return 0;
    for (int j = 0; j < a->top; ++j) r->d[j] = a->d[j];
    r->top = a->top;
  }
  r->neg = 0;
  BN_ULONG *z = r->d;
  const int dN = p[0] / BN_BITS2;

  // Whole words above the degree: fold each onto the lower terms. The word
  // is looked at again because a term close to the top lands back in it.
  for (int j = r->top - 1; j > dN;) {
    if (z[j] == 0)
      --j;
    else
      fold_word(z, j, p);
  }
  // The bits of word dN at and above the degree.
  if (dN < r->top) {
    while (fold_top(z, p) != 0) {
    }
  }
  bn_correct_top(r);
  return 1;
}

int BN_GF2m_mod(BIGNUM *r, const BIGNUM *a, const BIGNUM *p) {
  int arr[kModArrayLen];
  const int n = BN_GF2m_poly2arr(p, arr, kModArrayLen);
  KRVN_RAISE_RETURN_IF(n == 0 || n > kModArrayLen, ERR_LIB_BN, BN_R_INVALID_LENGTH, 0);
  return BN_GF2m_mod_arr(r, a, arr);
}

int BN_GF2m_mod_sqr_arr(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx) {
  CtxFrame frame(ctx);
  BIGNUM *s = BN_CTX_get(ctx);
  if (s == nullptr) return 0;
  if (bn_expand_words(s, 2 * a->top) == nullptr) return 0;
  for (int i = a->top - 1; i >= 0; --i) {
    s->d[2 * i + 1] = spread16(a->d[i] >> 16);
    s->d[2 * i] = spread16(a->d[i] & 0xFFFFu);
  }
  s->top = 2 * a->top;
  s->neg = 0;
  bn_correct_top(s);
  return BN_GF2m_mod_arr(r, s, p);
}

int BN_GF2m_mod_mul_arr(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[],
                        BN_CTX *ctx) {
  if (a == b) return BN_GF2m_mod_sqr_arr(r, a, p, ctx);
  CtxFrame frame(ctx);
  BIGNUM *s = BN_CTX_get(ctx);
  if (s == nullptr) return 0;
  const int zlen = a->top + b->top + 4;
  if (bn_expand_words(s, zlen) == nullptr) return 0;
  for (int i = 0; i < zlen; ++i) s->d[i] = 0;
  BN_ULONG zz[4];
  for (int j = 0; j < b->top; j += 2) {
    const BN_ULONG y0 = b->d[j];
    const BN_ULONG y1 = word_or_zero(b, j + 1);
    for (int i = 0; i < a->top; i += 2) {
      const BN_ULONG x0 = a->d[i];
      const BN_ULONG x1 = word_or_zero(a, i + 1);
      mul_2x2<mul_1x1>(zz, x1, x0, y1, y0);
      for (int k = 0; k < 4; ++k) s->d[i + j + k] ^= zz[k];
    }
  }
  s->top = zlen;
  s->neg = 0;
  bn_correct_top(s);
  return BN_GF2m_mod_arr(r, s, p);
}

int BN_GF2m_mod_mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *p,
                    BN_CTX *ctx) {
  return with_poly_array(p, __func__,
                         [&](const int *arr) { return BN_GF2m_mod_mul_arr(r, a, b, arr, ctx); });
}

int BN_GF2m_mod_sqr(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  return with_poly_array(p, __func__,
                         [&](const int *arr) { return BN_GF2m_mod_sqr_arr(r, a, arr, ctx); });
}

int BN_GF2m_mod_inv(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  const int bits = BN_num_bits(p);
  if (bits <= 1) return 0;
  CtxFrame frame(ctx);
  BIGNUM *blind = BN_CTX_get(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  if (t == nullptr) return 0;
  // Blinding by a random non-zero factor hides the input from the
  // input-dependent timing of the Euclid loop.
  if (!draw_blind(blind, bits, ctx) || !BN_GF2m_mod_mul(t, a, blind, p, ctx)) return 0;
  if (!gf2m_inverse(t, t, p, ctx)) return 0;
  return BN_GF2m_mod_mul(r, t, blind, p, ctx);
}

int BN_GF2m_mod_inv_arr(BIGNUM *r, const BIGNUM *x, const int p[], BN_CTX *ctx) {
  CtxFrame frame(ctx);
  BIGNUM *field = BN_CTX_get(ctx);
  if (field == nullptr) return 0;
  if (!BN_GF2m_arr2poly(p, field)) return 0;
  return BN_GF2m_mod_inv(r, x, field, ctx);
}

int BN_GF2m_mod_div(BIGNUM *r, const BIGNUM *y, const BIGNUM *x, const BIGNUM *p,
                    BN_CTX *ctx) {
  CtxFrame frame(ctx);
  BIGNUM *xinv = BN_CTX_get(ctx);
  if (xinv == nullptr) return 0;
  if (!BN_GF2m_mod_inv(xinv, x, p, ctx)) return 0;
  return BN_GF2m_mod_mul(r, y, xinv, p, ctx);
}

int BN_GF2m_mod_div_arr(BIGNUM *r, const BIGNUM *y, const BIGNUM *x, const int p[],
                        BN_CTX *ctx) {
  CtxFrame frame(ctx);
  BIGNUM *field = BN_CTX_get(ctx);
  if (field == nullptr) return 0;
  if (!BN_GF2m_arr2poly(p, field)) return 0;
  return BN_GF2m_mod_div(r, y, x, field, ctx);
}

int BN_GF2m_mod_exp_arr(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[],
                        BN_CTX *ctx) {
  if (BN_is_zero(b)) return BN_one(r);
  if (BN_abs_is_word(b, 1)) return BN_copy(r, a) != nullptr;
  CtxFrame frame(ctx);
  BIGNUM *u = BN_CTX_get(ctx);
  if (u == nullptr) return 0;
  if (!BN_GF2m_mod_arr(u, a, p)) return 0;
  for (int i = BN_num_bits(b) - 2; i >= 0; --i) {
    if (!BN_GF2m_mod_sqr_arr(u, u, p, ctx)) return 0;
    if (BN_is_bit_set(b, i) && !BN_GF2m_mod_mul_arr(u, u, a, p, ctx)) return 0;
  }
  return BN_copy(r, u) != nullptr;
}

int BN_GF2m_mod_exp(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *p,
                    BN_CTX *ctx) {
  return with_poly_array(p, __func__,
                         [&](const int *arr) { return BN_GF2m_mod_exp_arr(r, a, b, arr, ctx); });
}

int BN_GF2m_mod_sqrt_arr(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx) {
  if (p[0] == 0) {
    BN_zero(r);
    return 1;
  }
  CtxFrame frame(ctx);
  BIGNUM *e = BN_CTX_get(ctx);
  if (e == nullptr) return 0;
  BN_zero(e);
  if (!BN_set_bit(e, p[0] - 1)) return 0;
  return BN_GF2m_mod_exp_arr(r, a, e, p, ctx);
}

int BN_GF2m_mod_sqrt(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  return with_poly_array(p, __func__,
                         [&](const int *arr) { return BN_GF2m_mod_sqrt_arr(r, a, arr, ctx); });
}

int BN_GF2m_mod_solve_quad_arr(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx) {
  if (p[0] == 0) {
    BN_zero(r);
    return 1;
  }
  CtxFrame frame(ctx);
  BIGNUM *a0 = BN_CTX_get(ctx);
  BIGNUM *z = BN_CTX_get(ctx);
  BIGNUM *w = BN_CTX_get(ctx);
  if (w == nullptr) return 0;
  if (!BN_GF2m_mod_arr(a0, a, p)) return 0;
  if (BN_is_zero(a0)) {
    BN_zero(r);
    return 1;
  }
  const int m = p[0];
  if (m & 1) {
    // Odd degree: the half-trace is a root.
    if (BN_copy(z, a0) == nullptr) return 0;
    for (int i = 1; i <= (m - 1) / 2; ++i) {
      if (!BN_GF2m_mod_sqr_arr(z, z, p, ctx) || !BN_GF2m_mod_sqr_arr(z, z, p, ctx) ||
          !BN_GF2m_add(z, z, a0))
        return 0;
    }
  } else {
    BIGNUM *rho = BN_CTX_get(ctx);
    BIGNUM *w2 = BN_CTX_get(ctx);
    BIGNUM *tmp = BN_CTX_get(ctx);
    if (tmp == nullptr) return 0;
    int count = 0;
    do {
      if (!BN_priv_rand_ex(rho, m, 0, 0, 0, ctx) || !BN_GF2m_mod_arr(rho, rho, p)) return 0;
      BN_zero(z);
      if (BN_copy(w, rho) == nullptr) return 0;
      for (int j = 1; j <= m - 1; ++j) {
        if (!BN_GF2m_mod_sqr_arr(z, z, p, ctx) || !BN_GF2m_mod_sqr_arr(w2, w, p, ctx) ||
            !BN_GF2m_mod_mul_arr(tmp, w2, a0, p, ctx) || !BN_GF2m_add(z, z, tmp) ||
            !BN_GF2m_add(w, w2, rho))
          return 0;
      }
      ++count;
    } while (BN_is_zero(w) && count < kSolveQuadAttempts);
    KRVN_RAISE_RETURN_IF(BN_is_zero(w), ERR_LIB_BN, BN_R_TOO_MANY_ITERATIONS, 0);
  }
  if (!BN_GF2m_mod_sqr_arr(w, z, p, ctx) || !BN_GF2m_add(w, z, w)) return 0;
  KRVN_RAISE_RETURN_IF(BN_ucmp(w, a0) != 0, ERR_LIB_BN, BN_R_NO_SOLUTION, 0);
  return BN_copy(r, z) != nullptr;
}

int BN_GF2m_mod_solve_quad(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  return with_poly_array(p, __func__, [&](const int *arr) {
    return BN_GF2m_mod_solve_quad_arr(r, a, arr, ctx);
  });
}

int bn_gf2m_add_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[]) {
  if (p[0] <= 0 || p[0] > kMaxDegree) return 0;
  const int nw = field_words(p);
  BN_ULONG x[kMaxWords], y[kMaxWords];
  int ok = load_element(x, a, nw) && load_element(y, b, nw);
  if (ok) {
    for (int i = 0; i < nw; ++i) x[i] ^= y[i];
    ok = store_element(r, x, nw);
  }
  KORVANE_cleanse(x, sizeof x);
  KORVANE_cleanse(y, sizeof y);
  return ok;
}

int bn_gf2m_widen_fixed_top(BIGNUM *a, const int p[]) {
  if (p[0] <= 0 || p[0] > kMaxDegree) return 0;
  if (!krvn_bn_widen_fixed_top(a, field_words(p))) return 0;
  a->neg = 0;
  return 1;
}

int bn_gf2m_mod_mul_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[]) {
  return mul_fixed(r, a, b, p) ? 1 : 0;
}

int bn_gf2m_mod_sqr_fixed_top(BIGNUM *r, const BIGNUM *a, const int p[]) {
  return mul_fixed(r, a, nullptr, p) ? 1 : 0;
}

int bn_gf2m_mod_inv_fixed_top(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx) {
  CtxFrame frame(ctx);
  BIGNUM *field = BN_CTX_get(ctx);
  BIGNUM *blind = BN_CTX_get(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  if (t == nullptr || !BN_GF2m_arr2poly(p, field) || BN_num_bits(field) <= 1) return 0;
  if (!draw_blind(blind, BN_num_bits(field), ctx) || !mul_fixed(t, a, blind, p)) return 0;
  // a·β for a uniform non-zero β is uniform over the non-zero elements,
  // whatever a is, and zero only when a is: the Euclid's value-dependent
  // steps on it tell nothing of a, so it is public from here on.
  krvn_bn_publish(t);
  if (!gf2m_inverse(t, t, field, ctx)) return 0;
  return mul_fixed(r, t, blind, p) ? 1 : 0;
}

}  // extern "C"
