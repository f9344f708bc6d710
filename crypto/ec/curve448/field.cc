// The Curve448 prime field. The multiplier splits each operand at
// phi = 2^224, where phi^2 = phi + 1 (mod p), so three 8x8-limb products
// (Karatsuba on the golden ratio) stand for the four of a schoolbook split.
// The 64-bit accumulators wrap: a partial subtraction may pass below zero
// before the addition that follows, and only non-negative values are
// masked and shifted.
#include "crypto/ec/curve448/field.h"

#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"

namespace krvn::curve448 {

namespace {

// Arithmetic modulo p = 2^448 - 2^224 - 1 on sixteen 28-bit limbs in 32-bit words, lowest first.
// Sums and products leave limbs that may slightly exceed 28 bits; gf_strong_reduce produces the
// one canonical form, so serialization, parity and equality go through it. Inversion and the
// inverse square root are chains of multiplications. Conditions travel as masks of all ones or
// zero, which lets swaps, selections and negations avoid branching on them.
mask_t word_is_zero(uint32_t w) { return ct::is_zero<uint32_t>(w); }

}  // namespace

void gf_weak_reduce(gf &a) {
  uint32_t *l = a.limb;
  const uint32_t top = l[GF_LIMBS - 1] >> GF_LIMB_BITS;
  // 2^448 = 2^224 + 1, so the top carry re-enters at limbs 8 and 0.
  l[GF_LIMBS / 2] += top;
  // Runs from the top down so that each limb takes its neighbour's carry before that neighbour is
  // masked. Carries move one place only, so a limb can still end just above 28 bits.
  for (int i = GF_LIMBS - 1; i > 0; i--) l[i] = (l[i] & GF_LIMB_MASK) + (l[i - 1] >> GF_LIMB_BITS);
  l[0] = (l[0] & GF_LIMB_MASK) + top;
}

void gf_strong_reduce(gf &a) {
  gf_weak_reduce(a);
  // Below 2p now: one conditional subtraction of p makes it canonical.
  int64_t borrow = 0;
  for (int i = 0; i < GF_LIMBS; i++) {
    // After the last limb borrow is 0 if the value was at least p and -1 if it was below.
    borrow += static_cast<int64_t>(a.limb[i]) - MODULUS.limb[i];
    a.limb[i] = static_cast<uint32_t>(borrow) & GF_LIMB_MASK;
    borrow >>= GF_LIMB_BITS;
  }
  // The borrow serves as a mask. For a = p the difference is 0 and stays; for a = 5 the
  // subtraction wraps, and adding p back restores 5, the final carry being dropped.
  const mask_t add_back = static_cast<mask_t>(borrow);
  uint64_t carry = 0;
  for (int i = 0; i < GF_LIMBS; i++) {
    carry += static_cast<uint64_t>(a.limb[i]) + (MODULUS.limb[i] & add_back);
    a.limb[i] = static_cast<uint32_t>(carry) & GF_LIMB_MASK;
    carry >>= GF_LIMB_BITS;
  }
}

// No carries are taken, so the limbs grow by a bit and the caller must allow for it.
void gf_add_nr(gf &c, const gf &a, const gf &b) {
  for (int i = 0; i < GF_LIMBS; i++) c.limb[i] = a.limb[i] + b.limb[i];
}

void gf_add(gf &c, const gf &a, const gf &b) {
  gf_add_nr(c, a, b);
  gf_weak_reduce(c);
}

void gf_sub_bias(gf &c, const gf &a, const gf &b, uint32_t bias) {
  // Adding bias times p leaves the residue unchanged but keeps each limb from ending below zero.
  // With bias 2, limbs 0 and 3 at position 0 give 2 * (2^28 - 1) - 3 = 536870907. The bias must
  // outweigh b's limbs.
  for (int i = 0; i < GF_LIMBS; i++) c.limb[i] = a.limb[i] - b.limb[i] + bias * MODULUS.limb[i];
  gf_weak_reduce(c);
}

// Unrolled whole: the inner bounds depend on j, and a rolled loop nest
// costs the ladder half its speed.
void gf_mul(gf &cs, const gf &as, const gf &bs) {
  const uint32_t *a = as.limb;
  const uint32_t *b = bs.limb;
  // c is written while a and b are still being read, so cs must be neither operand.
  uint32_t *c = cs.limb;
  uint32_t aa[8];
  uint32_t bb[8];
  for (int i = 0; i < 8; i++) {
    // With a = a0 + a1 phi and b likewise, the product is a0 b0 + a1 b1 + phi ((a0 + a1)(b0 + b1)
    // - a0 b0). These are the sums for the middle product.
    aa[i] = a[i] + a[i + 8];
    bb[i] = b[i] + b[i + 8];
  }
  uint64_t acc0 = 0;
  uint64_t acc1 = 0;
  uint64_t acc2;
#pragma GCC unroll 8
  for (int j = 0; j < 8; j++) {
    acc2 = 0;
#pragma GCC unroll 8
    for (int i = 0; i <= j; i++) {
      acc2 += static_cast<uint64_t>(a[j - i]) * b[i];
      acc1 += static_cast<uint64_t>(aa[j - i]) * bb[i];
      acc0 += static_cast<uint64_t>(a[8 + j - i]) * b[8 + i];
    }
    acc1 -= acc2;
    acc0 += acc2;
    acc2 = 0;
#pragma GCC unroll 8
    for (int i = j + 1; i < 8; i++) {
      // These columns lie 8 limbs higher and so carry an extra phi. Reducing with phi^2 = phi + 1
      // sends the middle product to both halves, subtracts a0 b0 from the low one and adds a1 b1
      // to the high one.
      acc0 -= static_cast<uint64_t>(a[8 + j - i]) * b[i];
      acc2 += static_cast<uint64_t>(aa[8 + j - i]) * bb[i];
      acc1 += static_cast<uint64_t>(a[16 + j - i]) * b[8 + i];
    }
    acc1 += acc2;
    acc0 += acc2;
    c[j] = static_cast<uint32_t>(acc0) & GF_LIMB_MASK;
    c[j + 8] = static_cast<uint32_t>(acc1) & GF_LIMB_MASK;
    acc0 >>= GF_LIMB_BITS;
    acc1 >>= GF_LIMB_BITS;
  }
  // The low half's carry belongs at limb 8; the high half's stands at 2^448 and belongs at limbs 8
  // and 0. acc0 must take acc1 before c[0] is added to it.
  acc0 += acc1;
  acc0 += c[8];
  acc1 += c[0];
  c[8] = static_cast<uint32_t>(acc0) & GF_LIMB_MASK;
  c[0] = static_cast<uint32_t>(acc1) & GF_LIMB_MASK;
  c[9] += static_cast<uint32_t>(acc0 >> GF_LIMB_BITS);
  c[1] += static_cast<uint32_t>(acc1 >> GF_LIMB_BITS);
}

// Limbs i and i + 8 are read before they are written, so cs may be the same object as as.
void gf_mulw_unsigned(gf &cs, const gf &as, uint32_t w) {
  const uint32_t *a = as.limb;
  uint32_t *c = cs.limb;
  uint64_t acc0 = 0;
  uint64_t acc8 = 0;
  for (int i = 0; i < 8; i++) {
    acc0 += static_cast<uint64_t>(w) * a[i];
    acc8 += static_cast<uint64_t>(w) * a[i + 8];
    c[i] = static_cast<uint32_t>(acc0) & GF_LIMB_MASK;
    acc0 >>= GF_LIMB_BITS;
    c[i + 8] = static_cast<uint32_t>(acc8) & GF_LIMB_MASK;
    acc8 >>= GF_LIMB_BITS;
  }
  acc0 += acc8 + c[8];
  c[8] = static_cast<uint32_t>(acc0) & GF_LIMB_MASK;
  c[9] += static_cast<uint32_t>(acc0 >> GF_LIMB_BITS);
  acc8 += c[0];
  c[0] = static_cast<uint32_t>(acc8) & GF_LIMB_MASK;
  c[1] += static_cast<uint32_t>(acc8 >> GF_LIMB_BITS);
}

void gf_serialize(uint8_t out[GF_SER_BYTES], const gf &a, int /*with_hibit*/) {
  gf red = a;
  gf_strong_reduce(red);
  uint64_t buffer = 0;
  unsigned fill = 0;
  int j = 0;
  for (size_t i = 0; i < GF_SER_BYTES; i++) {
    // Limb 0 fills three bytes and leaves 4 bits; limb 1 then joins above them to complete byte 3.
    if (fill < 8 && j < GF_LIMBS) {
      buffer |= static_cast<uint64_t>(red.limb[j++]) << fill;
      fill += GF_LIMB_BITS;
    }
    out[i] = static_cast<uint8_t>(buffer);
    fill -= 8;
    buffer >>= 8;
  }
  cleanse_object(&red);
}

// x is written even when the encoding is refused, so the caller must test the mask.
mask_t gf_deserialize(gf &x, const uint8_t in[GF_SER_BYTES], int with_hibit, uint8_t hi_nmask) {
  uint64_t buffer = 0;
  unsigned fill = 0;
  size_t j = 0;
  // A borrow chain shifted by 32, not 28, compares without subtracting:
  // it ends at -1 exactly when the value is below p.
  int64_t borrow = 0;
  for (int i = 0; i < GF_LIMBS; i++) {
    while (fill < GF_LIMB_BITS && j < GF_SER_BYTES) {
      uint8_t byte = in[j];
      if (j == GF_SER_BYTES - 1) byte &= static_cast<uint8_t>(~hi_nmask);
      buffer |= static_cast<uint64_t>(byte) << fill;
      fill += 8;
      j++;
    }
    x.limb[i] = static_cast<uint32_t>(i < GF_LIMBS - 1 ? buffer & GF_LIMB_MASK : buffer);
    fill = fill < GF_LIMB_BITS ? 0 : fill - GF_LIMB_BITS;
    buffer >>= GF_LIMB_BITS;
    borrow = (borrow + static_cast<int64_t>(x.limb[i]) - MODULUS.limb[i]) >> 32;
  }
  mask_t ok = static_cast<mask_t>(borrow) & word_is_zero(static_cast<uint32_t>(buffer));
  // Without with_hibit, a value above (p - 1)/2 is refused.
  if (!with_hibit) ok &= ~gf_hibit(x);
  return ok;
}

// Doubling a value up to (p - 1)/2 stays below p and even; a larger one has the odd p subtracted
// and turns odd. With 7 for p, 3 gives 6 and 4 gives 1.
mask_t gf_hibit(const gf &a) {
  gf y;
  gf_add(y, a, a);
  gf_strong_reduce(y);
  const mask_t r = 0u - (y.limb[0] & 1);
  cleanse_object(&y);
  return r;
}

mask_t gf_lobit(const gf &a) {
  gf y = a;
  // Parity is meaningful only in canonical form, as a and a + p differ in it.
  gf_strong_reduce(y);
  const mask_t r = 0u - (y.limb[0] & 1);
  cleanse_object(&y);
  return r;
}

mask_t gf_eq(const gf &a, const gf &b) {
  gf c;
  gf_sub(c, a, b);
  gf_strong_reduce(c);
  uint32_t any = 0;
  for (int i = 0; i < GF_LIMBS; i++) any |= c.limb[i];
  cleanse_object(&c);
  return word_is_zero(any);
}

namespace {

// y = x^(2^n), n >= 1.
void gf_sqrn(gf &y, const gf &x, int n) {
  gf t;
  gf_sqr(y, x);
  for (int k = 1; k < n; k++) {
    gf_sqr(t, y);
    y = t;
  }
  cleanse_object(&t);
}

}  // namespace

// Raises x to (p - 3)/4. Runs of one bits are joined by squaring: (2^6 - 1) * 8 + 7 = 2^9 - 1, for
// instance.
mask_t gf_isr(gf &a, const gf &x) {
  gf l0;
  gf l1;
  gf l2;
  gf_sqr(l1, x);
  gf_mul(l2, x, l1);    // x^3
  gf_sqr(l1, l2);
  gf_mul(l2, x, l1);    // x^7
  gf_sqrn(l1, l2, 3);
  gf_mul(l0, l2, l1);   // x^(2^6-1)
  gf_sqrn(l1, l0, 3);
  gf_mul(l0, l2, l1);   // x^(2^9-1)
  gf_sqrn(l2, l0, 9);
  gf_mul(l1, l2, l0);   // x^(2^18-1)
  gf_sqr(l0, l1);
  gf_mul(l2, x, l0);    // x^(2^19-1)
  gf_sqrn(l0, l2, 18);
  gf_mul(l2, l1, l0);   // x^(2^37-1)
  gf_sqrn(l0, l2, 37);
  gf_mul(l1, l2, l0);   // x^(2^74-1)
  gf_sqrn(l0, l1, 37);
  gf_mul(l1, l2, l0);   // x^(2^111-1)
  gf_sqrn(l0, l1, 111);
  gf_mul(l2, l1, l0);   // x^(2^222-1)
  gf_sqr(l0, l2);
  gf_mul(l1, x, l0);    // x^(2^223-1)
  gf_sqrn(l0, l1, 223);
  gf_mul(l1, l2, l0);   // x^(2^446-2^222-1)
  gf_sqr(l2, l1);
  // a^2 x equals x^((p - 1)/2), which is 1 only for a non-zero square. Zero and non-squares still
  // set a but return a zero mask.
  gf_mul(l0, l2, x);
  a = l1;
  const mask_t ok = gf_eq(l0, ONE);
  cleanse_object(&l0);
  cleanse_object(&l1);
  cleanse_object(&l2);
  return ok;
}

// Zero has no inverse and comes out as 0.
void gf_invert(gf &y, const gf &x) {
  gf t1;
  gf t2;
  gf_sqr(t1, x);
  (void)gf_isr(t2, t1);  // +-1/x; the sign goes with the squaring below
  gf_sqr(t1, t2);
  gf_mul(t2, t1, x);
  y = t2;
  cleanse_object(&t1);
  cleanse_object(&t2);
}

// swap must be all ones or zero; a mixed mask would exchange single bits.
void gf_cond_swap(gf &a, gf &b, mask_t swap) {
  swap = ct::barrier(swap);
  for (int i = 0; i < GF_LIMBS; i++) {
    const uint32_t s = (a.limb[i] ^ b.limb[i]) & swap;
    a.limb[i] ^= s;
    b.limb[i] ^= s;
  }
}

void gf_cond_sel(gf &a, const gf &b, mask_t sel) {
  for (int i = 0; i < GF_LIMBS; i++) a.limb[i] = ct::select<uint32_t>(sel, b.limb[i], a.limb[i]);
}

void gf_cond_neg(gf &a, mask_t neg) {
  gf n;
  // The negative is computed whatever neg says, and the mask only picks the result.
  gf_sub(n, ZERO, a);
  gf_cond_sel(a, n, neg);
  cleanse_object(&n);
}

}  // namespace krvn::curve448
