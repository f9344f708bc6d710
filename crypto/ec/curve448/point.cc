// Point formulas on the internal curve and the crossings to and from Ed448
// and X448. Sums that feed a multiplier skip their carries; the
// multiplier's headroom takes them, and a subtraction from such a sum adds
// 3p or 4p so that no limb goes negative.
#include "crypto/ec/curve448/point.h"

#include <cstring>

#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"

namespace krvn::curve448 {

namespace {

// Doubling on an untwisted (Ed448, the isogeny's source) or the twisted
// curve shares every product; only the subtrahend of z differs.
void double_core(curve448_point &p, const gf &qx, const gf &qy, const gf &qz, bool twisted, bool skip_t) {
  // The outputs are written only after qx, qy and qz have been read for the last time, so p may be
  // the point the inputs belong to, as in a doubling in place.
  gf a, b, c, d, t, zz;
  gf_sqr(c, qx);
  gf_sqr(a, qy);
  gf_add_nr(d, c, a);
  gf_add_nr(t, qy, qx);
  gf_sqr(b, t);
  // (x + y)^2 - (x^2 + y^2) leaves 2xy with a squaring in place of a product: for x = 3, y = 5 it
  // is 64 - 34 = 30. d is an unreduced sum, hence the 3p.
  gf_sub_bias(b, b, d, 3);
  gf_sub(t, a, c);
  gf_sqr(zz, qz);
  gf_add_nr(zz, zz, zz);
  gf_sub_bias(a, zz, twisted ? t : d, 4);
  gf_mul(p.x, a, b);
  gf_mul(p.z, t, a);
  gf_mul(p.y, t, d);
  // With x = ab, y = td and z = ta, xy/z comes to bd. No doubling reads the t of its input, so
  // this product can be dropped when a doubling follows.
  if (!skip_t) gf_mul(p.t, b, d);
  cleanse_object(&a);
  cleanse_object(&b);
  cleanse_object(&c);
  cleanse_object(&d);
  cleanse_object(&t);
  cleanse_object(&zz);
}

// The addition of an affine entry; negate_c subtracts it instead (with a
// and b exchanged by the caller).
void add_core(curve448_point &d, const gf &ea, const gf &eb, const gf &ec, bool negate_c, bool skip_t) {
  gf a, b, c;
  gf_sub(b, d.y, d.x);
  gf_mul(a, ea, b);
  gf_add_nr(b, d.x, d.y);
  gf_mul(d.y, eb, b);
  // The old x and y are spent by now, so d.x and d.y serve as scratch. d.t must be current here:
  // the step before an addition may not have skipped it.
  gf_mul(d.x, ec, d.t);
  gf_add_nr(c, a, d.y);
  gf_sub(b, d.y, a);
  // Negating a point swaps y - x with y + x and flips the sign of d'xy. The caller did the swap;
  // the sign is handled by exchanging the sum and the difference of d.z and d.x.
  if (negate_c) {
    gf_add_nr(d.y, d.z, d.x);
    gf_sub(a, d.z, d.x);
  } else {
    gf_sub(d.y, d.z, d.x);
    gf_add_nr(a, d.x, d.z);
  }
  gf_mul(d.z, a, d.y);
  gf_mul(d.x, d.y, b);
  gf_mul(d.y, a, c);
  if (!skip_t) gf_mul(d.t, b, c);
  cleanse_object(&a);
  cleanse_object(&b);
  cleanse_object(&c);
}

}  // namespace

void point_double_internal(curve448_point &p, const curve448_point &q, bool skip_t) {
  double_core(p, q.x, q.y, q.z, true, skip_t);
}

void curve448_point_double(curve448_point &p, const curve448_point &q) { point_double_internal(p, q, false); }

void add_precomp_to_pt(curve448_point &d, const precomp_point &e, bool skip_t) {
  add_core(d, e.a, e.b, e.c, false, skip_t);
}

void sub_precomp_from_pt(curve448_point &d, const precomp_point &e, bool skip_t) {
  add_core(d, e.b, e.a, e.c, true, skip_t);
}

// Multiplying d.z by the entry's 2z clears the entry's denominator, so the affine addition runs on
// e.n unchanged. The product goes through a local because gf_mul may not write over an operand.
void add_precomp_z_to_pt(curve448_point &d, const precomp_point_z &e, bool skip_t) {
  gf z;
  gf_mul(z, d.z, e.z);
  d.z = z;
  add_precomp_to_pt(d, e.n, skip_t);
}

void sub_precomp_z_from_pt(curve448_point &d, const precomp_point_z &e, bool skip_t) {
  gf z;
  gf_mul(z, d.z, e.z);
  d.z = z;
  sub_precomp_from_pt(d, e.n, skip_t);
}

void pt_to_precomp_z(precomp_point_z &out, const curve448_point &p) {
  gf t;
  gf_sub(out.n.a, p.y, p.x);
  gf_add(out.n.b, p.x, p.y);
  // d' is negative and the small multiplier is unsigned: t is multiplied by 2 * 39082 = 78164,
  // below the 2^28 limit, and the result subtracted from zero.
  gf_mulw_unsigned(t, p.t, 2 * TWISTED_D_NEG);
  gf_sub(out.n.c, ZERO, t);
  gf_add(out.z, p.z, p.z);
  cleanse_object(&t);
}

void precomp_z_to_pt(curve448_point &out, const precomp_point_z &e) {
  gf sum, diff;
  // b + a = 2y and b - a = 2x, so the outputs are 4xz, 4yz, 4z^2 and t = 4xy: the same point with
  // every coordinate scaled by 4z, without an inversion.
  gf_add_nr(sum, e.n.b, e.n.a);
  gf_sub(diff, e.n.b, e.n.a);
  gf_mul(out.t, diff, sum);
  gf_mul(out.x, e.z, diff);
  gf_mul(out.y, e.z, sum);
  gf_sqr(out.z, e.z);
  cleanse_object(&sum);
  cleanse_object(&diff);
}

void precomp_to_pt(curve448_point &out, const precomp_point &e) {
  gf_add(out.y, e.b, e.a);
  gf_sub(out.x, e.b, e.a);
  gf_mul(out.t, out.y, out.x);
  out.z = ONE;
}

mask_t curve448_point_eq(const curve448_point &p, const curve448_point &q) {
  gf a, b;
  // Comparing y1 * x2 with y2 * x1 cancels both z values, so neither point needs to be made
  // affine.
  gf_mul(a, p.y, q.x);
  gf_mul(b, q.y, p.x);
  return gf_eq(a, b);
}

mask_t curve448_point_valid(const curve448_point &p) {
  gf a, b, c;
  gf_mul(a, p.x, p.y);
  gf_mul(b, p.z, p.t);
  mask_t out = gf_eq(a, b);
  gf_sqr(a, p.x);
  gf_sqr(b, p.y);
  // The curve equation in projective form: y^2 - x^2 = z^2 - 39082 t^2.
  gf_sub(a, b, a);
  gf_sqr(b, p.t);
  gf_mulw_unsigned(c, b, TWISTED_D_NEG);
  gf_sqr(b, p.z);
  gf_sub(b, b, c);
  out &= gf_eq(a, b);
  // An all-zero struct satisfies both equations above; only this test turns it down.
  out &= ~gf_eq(p.z, ZERO);
  return out;
}

void curve448_point_destroy(curve448_point &p) { cleanse_object(&p); }

mask_t curve448_point_decode_eddsa(curve448_point &p, const uint8_t enc[EDDSA_448_PUBLIC_BYTES]) {
  uint8_t copy[EDDSA_448_PUBLIC_BYTES];
  std::memcpy(copy, enc, sizeof copy);
  const mask_t low = 0u - static_cast<mask_t>(copy[EDDSA_448_PUBLIC_BYTES - 1] >> 7);
  copy[EDDSA_448_PUBLIC_BYTES - 1] &= 0x7F;

  gf x, y, num, den, r;
  mask_t ok = gf_deserialize(y, copy, 1, 0);
  // y fills the first 56 bytes, so once the sign bit is removed the last byte must be zero.
  ok &= ct::is_zero<uint32_t>(copy[EDDSA_448_PUBLIC_BYTES - 1]);

  // x^2 = (1 - y^2) / (1 - d y^2), d = -39081; 0 is no nonzero square, so
  // y = +-1 (the identity among them) is refused here.
  gf_sqr(r, y);
  gf_sub(num, ONE, r);
  gf_mulw_unsigned(den, r, EDWARDS_D_NEG);
  gf_add(den, den, ONE);
  gf_mul(r, num, den);
  gf den_inv;
  ok &= gf_isr(den_inv, r);
  gf_mul(x, den_inv, num);
  // The root is negated when its low bit differs from the encoded sign bit.
  gf_cond_neg(x, gf_lobit(x) ^ low);

  // p is written even when a check failed, so a caller must drop it unless the returned mask is
  // set.
  double_core(p, x, y, ONE, false, false);

  cleanse_object(&copy);
  cleanse_object(&x);
  cleanse_object(&y);
  cleanse_object(&num);
  cleanse_object(&den);
  cleanse_object(&r);
  cleanse_object(&den_inv);
  return ok;
}

void curve448_point_encode_eddsa(uint8_t enc[EDDSA_448_PUBLIC_BYTES], const curve448_point &p) {
  gf x2, y2, u, b, w, t, big_x, big_y, big_z;
  gf_sqr(x2, p.x);
  gf_sqr(y2, p.y);
  gf_add_nr(u, x2, y2);
  gf_add_nr(t, p.y, p.x);
  gf_sqr(b, t);
  gf_sub_bias(b, b, u, 3);  // 2xy
  gf_sub(w, y2, x2);
  gf_sqr(t, p.z);
  gf_add_nr(t, t, t);
  gf_sub_bias(t, t, w, 4);
  gf_mul(big_x, t, b);
  gf_mul(big_y, w, u);
  gf_mul(big_z, u, t);

  // One inversion serves both coordinates, since they share big_z.
  gf_invert(t, big_z);
  gf_mul(x2, big_x, t);
  gf_mul(y2, big_y, t);
  // gf_serialize fills only 56 bytes; the last one must be cleared before the sign bit is ORed in.
  enc[EDDSA_448_PUBLIC_BYTES - 1] = 0;
  gf_serialize(enc, y2, 1);
  enc[EDDSA_448_PUBLIC_BYTES - 1] |= static_cast<uint8_t>(0x80 & gf_lobit(x2));

  cleanse_object(&x2);
  cleanse_object(&y2);
  cleanse_object(&u);
  cleanse_object(&b);
  cleanse_object(&w);
  cleanse_object(&t);
  cleanse_object(&big_x);
  cleanse_object(&big_y);
  cleanse_object(&big_z);
}

void curve448_point_encode_x448(uint8_t out[X448_PUBLIC_BYTES], const curve448_point &p) {
  gf inv, u;
  // z cancels in y/x, so x is the only inversion. For the identity x is 0, its inverse is 0, and
  // the output is all zeros.
  gf_invert(inv, p.x);
  gf_mul(u, inv, p.y);
  gf_sqr(inv, u);
  gf_serialize(out, inv, 1);
  cleanse_object(&inv);
  cleanse_object(&u);
}

}  // namespace krvn::curve448
