// The inverse of a public value by Lehmer's form of the extended Euclidean
// algorithm, for moduli of either parity. Most quotients of Euclid's
// sequence are found from the leading bits of the two remainders alone: a
// run of them, checked against both ends of the interval the truncated
// values stand for, folds into one 2 x 2 matrix of small cofactors that is
// then applied to the full remainders in one pass. Only a quotient the
// leading bits cannot settle takes a full division. Only the cofactor of the
// inverted value is carried; its magnitudes add at every step, as the signs
// of Euclid's cofactors alternate, and the parity of the step count gives
// the sign at the end. The inverse is unique, so the result is the one of
// every other method.
//
// The vectors hold limbs of one of two widths: 64-bit limbs with 128-bit
// products where the compiler forms them, else the 32-bit words.
#include <cstdint>
#include <cstring>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"
#include "include/korvane/crypto.h"

namespace {

template <class L>
struct Width;

template <>
struct Width<uint32_t> {
  using Wide = uint64_t;
  using SWide = int64_t;
  using Half = int32_t;
  static constexpr int kBits = 32;
};

#if defined(KRVN_BN_LIMBS)
template <>
struct Width<uint64_t> {
  using Wide = krvn::bn::limbs::u128;
  __extension__ typedef __int128 SWide;
  using Half = int64_t;
  static constexpr int kBits = 64;
};
#endif

template <class L>
class Lehmer {
  using Wide = typename Width<L>::Wide;
  using SWide = typename Width<L>::SWide;
  using Half = typename Width<L>::Half;
  static constexpr int kBits = Width<L>::kBits;
  // The leading bits taken: two below the limb, so that a truncated value
  // plus a cofactor stays inside the signed half type, and every cofactor
  // (never above the truncated value) times a limb, twice, inside SWide.
  static constexpr int kLead = kBits - 2;
  static constexpr Half kHalfLead = Half{1} << (kLead / 2);

 public:
  // Room for six vectors of `cap` limbs.
  static size_t bytes(int cap) { return 6 * sizeof(L) * static_cast<size_t>(cap); }

  // r = b^(-1) mod n for 0 <= b < n, n > 1. 1: found, 0: gcd(b, n) > 1,
  // -1: failure.
  static int inverse(BIGNUM *r, const BIGNUM *b, const BIGNUM *n, L *space, int cap,
                     BN_CTX *ctx) {
    L *a_ = space, *b_ = a_ + cap, *xa = b_ + cap, *xb = xa + cap, *t0 = xb + cap, *t1 = t0 + cap;
    std::memset(space, 0, bytes(cap));
    int la = load(a_, n), lb = load(b_, b), lxa = 0, lxb = 1;
    xb[0] = 1;
    int parity = 0;  // the index of a_ in the remainder sequence, mod 2
    while (lb > 0) {
      if (la == 1) {
        single_limb_tail(a_, b_, xa, xb, &lxa, &lxb, cap, &parity);
        break;
      }
      const int shift = bit_length(a_, la) - kLead;
      Half m[4];
      const int steps = leading_steps(extract(a_, la, shift), extract(b_, lb, shift), m);
      if (steps == 0) {
        const int got = division_step(a_, b_, &la, &lb, xa, xb, &lxa, &lxb, cap, ctx);
        if (got <= 0) return -1;
        parity ^= 1;
        continue;
      }
      // New remainders, then the cofactors: |x'| = |m0| |xa| + |m1| |xb|.
      const int l0 = signed_row(t0, a_, b_, la, m[0], m[1]);
      lb = signed_row(t1, a_, b_, la, m[2], m[3]);
      take_new_pair(a_, b_, t0, t1, la);
      la = l0;
      const int lx = lxa > lxb ? lxa : lxb;
      lxa = magnitude_row(t0, xa, xb, lx, magnitude(m[0]), magnitude(m[1]), cap);
      lxb = magnitude_row(t1, xa, xb, lx, magnitude(m[2]), magnitude(m[3]), cap);
      take_new_pair(xa, xb, t0, t1, lx);
      parity ^= steps & 1;
    }
    // a_ is gcd(b, n), xa the cofactor's magnitude, negative at even parity.
    const bool one = la == 1 && a_[0] == 1;
    int ret = 0;
    if (one) {
      ret = -1;
      BIGNUM *x = r;
      if (store(x, xa, lxa)) {
        ret = 1;
        if (parity == 0 && !BN_is_zero(x)) ret = BN_usub(x, n, x) ? 1 : -1;
      }
    }
    return ret;
  }

 private:
  static void swap(L *&x, L *&y) {
    L *t = x;
    x = y;
    y = t;
  }
  // (x, y) = (t0, t1); the old pair, cleared over len limbs, becomes the
  // spare pair.
  static void take_new_pair(L *&x, L *&y, L *&t0, L *&t1, int len) {
    clear(x, len);
    clear(y, len);
    swap(x, t0);
    swap(y, t1);
  }
  static void clear(L *v, int len) {
    if (len > 0) std::memset(v, 0, sizeof(L) * static_cast<size_t>(len));
  }
  static int used(const L *v, int len) {
    while (len > 0 && v[len - 1] == 0) --len;
    return len;
  }
  static L magnitude(Half h) { return static_cast<L>(h < 0 ? -static_cast<L>(h) : static_cast<L>(h)); }

  static int load(L *out, const BIGNUM *v) {
    const int per = kBits / BN_BITS2;
    const int len = (v->top + per - 1) / per;
    for (int i = 0; i < v->top; ++i)
      out[i / per] |= static_cast<L>(v->d[i]) << (BN_BITS2 * (i % per));
    return used(out, len);
  }
  static bool store(BIGNUM *out, const L *v, int len) {
    const int per = kBits / BN_BITS2;
    if (bn_expand_words(out, len * per) == nullptr) return false;
    for (int i = 0; i < len * per; ++i)
      out->d[i] = static_cast<BN_ULONG>(v[i / per] >> (BN_BITS2 * (i % per)));
    out->top = len * per;
    out->neg = 0;
    bn_correct_top(out);
    return true;
  }

  static int bit_length(const L *v, int len) {
    L top = v[len - 1];
    int bits = 0;
    while (top != 0) {
      top >>= 1;
      ++bits;
    }
    return (len - 1) * kBits + bits;
  }
  // kLead bits of v from bit `shift` on (shift >= 0).
  static Half extract(const L *v, int len, int shift) {
    const int i = shift / kBits, s = shift % kBits;
    if (i >= len) return 0;
    L w = v[i] >> s;
    if (s != 0 && i + 1 < len) w |= v[i + 1] << (kBits - s);
    return static_cast<Half>(w & ((L{1} << kLead) - 1));
  }

  // The run of quotients on which the truncated remainders x and y, taken
  // at either end of the interval they stand for, agree; m receives the
  // matrix of the run (new first = m0 a + m1 b, new second = m2 a + m3 b).
  // Returns the number of quotients.
  static int leading_steps(Half x, Half y, Half *m) {
    Half a = 1, b = 0, c = 0, d = 1;
    int steps = 0;
    for (;;) {
      // Stopping while y is at least half as long as the leading bits keeps
      // every cofactor (at most x / y) and quotient below 2^(kLead / 2), so
      // no product of the steps can overflow.
      if (y < kHalfLead) break;
      const Half dc = y + c, dd = y + d;
      if (dc <= 0 || dd <= 0 || x + a < 0 || x + b < 0) break;
      const Half na = x + a, nb = x + b;
      // Two fifths of Euclid's quotients are 1: those go without a division.
      Half q;
      if (na - dc < dc && nb - dd < dd) {
        q = 1;
        if (na < dc || nb < dd) break;
      } else {
        q = na / dc;
        if (q == 0 || nb / dd != q) break;
      }
      Half t = a - q * c;
      a = c;
      c = t;
      t = b - q * d;
      b = d;
      d = t;
      t = x - q * y;
      x = y;
      y = t;
      ++steps;
    }
    m[0] = a;
    m[1] = b;
    m[2] = c;
    m[3] = d;
    return steps;
  }

  // out = p x + q y over len limbs, known to be a non-negative value of at
  // most len limbs; returns its length.
  static int signed_row(L *out, const L *x, const L *y, int len, Half p, Half q) {
    SWide carry = 0;
    for (int i = 0; i < len; ++i) {
      const SWide acc = static_cast<SWide>(p) * static_cast<SWide>(x[i]) +
                        static_cast<SWide>(q) * static_cast<SWide>(y[i]) + carry;
      out[i] = static_cast<L>(acc);
      carry = acc >> kBits;
    }
    return used(out, len);
  }

  // out = p x + q y over len limbs plus the carry limb (kept below cap).
  static int magnitude_row(L *out, const L *x, const L *y, int len, L p, L q, int cap) {
    L c0 = 0, c1 = 0;
    for (int i = 0; i < len; ++i) {
      const Wide s = static_cast<Wide>(p) * x[i] + c0;
      const Wide t = static_cast<Wide>(q) * y[i] + c1 + static_cast<L>(s);
      out[i] = static_cast<L>(t);
      c0 = static_cast<L>(s >> kBits);
      c1 = static_cast<L>(t >> kBits);
    }
    // c0 + c1 is below two limbs' range only together: add them as such.
    const Wide top = static_cast<Wide>(c0) + c1;
    if (len < cap) out[len] = static_cast<L>(top);
    if (len + 1 < cap) out[len + 1] = static_cast<L>(top >> kBits);
    return used(out, len + 2 < cap ? len + 2 : cap);
  }

  // x += q y for a single-limb q; the sum fits cap limbs.
  static int add_multiple(L *x, int lx, const L *y, int ly, L q, int cap) {
    const int len = lx > ly ? lx : ly;
    L c = 0;
    for (int i = 0; i < len; ++i) {
      const Wide t = static_cast<Wide>(q) * (i < ly ? y[i] : 0) + x[i] + c;
      x[i] = static_cast<L>(t);
      c = static_cast<L>(t >> kBits);
    }
    if (len < cap) x[len] = c;
    return used(x, len + 1 < cap ? len + 1 : cap);
  }

  // Both remainders within one limb: Euclid's steps on the limbs, each
  // quotient applied to the cofactors.
  static void single_limb_tail(L *a_, L *b_, L *&xa, L *&xb, int *lxa, int *lxb, int cap,
                               int *parity) {
    L a = a_[0], b = b_[0];
    while (b != 0) {
      const L q = a / b, rem = a % b;
      a = b;
      b = rem;
      // (xa, xb) = (xb, xa + q xb)
      *lxa = add_multiple(xa, *lxa, xb, *lxb, q, cap);
      swap(xa, xb);
      const int t = *lxa;
      *lxa = *lxb;
      *lxb = t;
      *parity ^= 1;
    }
    a_[0] = a;
    b_[0] = 0;
  }

  // One quotient the leading bits cannot settle: a full division of the
  // remainders and the cofactor update with the whole quotient. 1, or -1 on
  // failure.
  static int division_step(L *a_, L *b_, int *la, int *lb, L *xa, L *xb, int *lxa, int *lxb,
                           int cap, BN_CTX *ctx) {
    BN_CTX_start(ctx);
    BIGNUM *A = BN_CTX_get(ctx), *B = BN_CTX_get(ctx), *Q = BN_CTX_get(ctx);
    BIGNUM *R = BN_CTX_get(ctx), *XA = BN_CTX_get(ctx), *XB = BN_CTX_get(ctx);
    int ok = -1;
    if (XB != nullptr && store(A, a_, *la) && store(B, b_, *lb) && store(XA, xa, *lxa) &&
        store(XB, xb, *lxb) && BN_div(Q, R, A, B, ctx) && BN_mul(Q, Q, XB, ctx) &&
        BN_add(XA, XA, Q)) {
      const int per = kBits / BN_BITS2;
      if ((XA->top + per - 1) / per <= cap) {
        // (a, b) = (b, a mod b), (xa, xb) = (xb, xa + q xb)
        clear(a_, *la);
        clear(xa, cap);
        std::memcpy(a_, b_, sizeof(L) * static_cast<size_t>(*lb));
        *la = *lb;
        clear(b_, *lb);
        *lb = load(b_, R);
        std::memcpy(xa, xb, sizeof(L) * static_cast<size_t>(*lxb));
        *lxa = *lxb;
        clear(xb, cap);
        *lxb = load(xb, XA);
        ok = 1;
      }
    }
    BN_CTX_end(ctx);
    return ok;
  }
};

}  // namespace

extern "C" {

int krvn_bn_euclid_inverse_words(BIGNUM *r, const BIGNUM *b, const BIGNUM *n, BN_CTX *ctx) {
  const int cap = n->top + 2;
  auto *space = static_cast<uint32_t *>(KRVN_malloc(Lehmer<uint32_t>::bytes(cap)));
  if (space == nullptr) return -1;
  const int got = Lehmer<uint32_t>::inverse(r, b, n, space, cap, ctx);
  KRVN_free(space);
  return got;
}

int krvn_bn_euclid_inverse(BIGNUM *r, const BIGNUM *b, const BIGNUM *n, BN_CTX *ctx) {
#if defined(KRVN_BN_LIMBS)
  const int cap = (n->top + 1) / 2 + 2;
  auto *space = static_cast<uint64_t *>(KRVN_malloc(Lehmer<uint64_t>::bytes(cap)));
  if (space == nullptr) return -1;
  const int got = Lehmer<uint64_t>::inverse(r, b, n, space, cap, ctx);
  KRVN_free(space);
  return got;
#else
  return krvn_bn_euclid_inverse_words(r, b, n, ctx);
#endif
}

}  // extern "C"
