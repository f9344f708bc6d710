// edwards25519 points: the addition and doubling formulas, the conversions
// between the point forms, and the 32-byte encoding.
#include "include/internal/cleanse.h"
#include "include/internal/curve25519.h"

namespace {

// recip must be 1/Z of p, so that x = X/Z and y = Y/Z. p's T is not read, so krvn_ed25519_verify
// can pass a point with only X, Y and Z filled in.
void encode_affine(uint8_t s[32], const ed25519_point_ext *p, const fe25519 *recip) {
  fe25519 x, y;
  fe25519_mul(&x, &p->X, recip);
  fe25519_mul(&y, &p->Y, recip);
  fe25519_to_bytes(s, &y);
  // fe25519_to_bytes leaves bit 255 clear, so the XOR simply stores the parity of x there: a last
  // byte 0x12 becomes 0x92 when x is odd.
  s[31] ^= static_cast<uint8_t>(fe25519_is_negative(&x) << 7);
  krvn::cleanse_object(&x);
  krvn::cleanse_object(&y);
}

}  // namespace

void ed25519_point_encode(uint8_t s[32], const ed25519_point_ext *p) {
  fe25519 recip;
  fe25519_invert(&recip, &p->Z);
  encode_affine(s, p, &recip);
  // Signing encodes points derived from the nonce and the private scalar, so the intermediates are
  // wiped.
  krvn::cleanse_object(&recip);
}

// 1/Z1 = Z2/(Z1 Z2) and 1/Z2 = Z1/(Z1 Z2); Z is never 0 on the curve.
void ed25519_point_encode2(uint8_t s1[32], const ed25519_point_ext *p1, uint8_t s2[32],
                           const ed25519_point_ext *p2) {
  fe25519 both, recip1, recip2;
  fe25519_mul(&both, &p1->Z, &p2->Z);
  // One inversion takes 254 squarings and 11 products; sharing it costs three extra products
  // instead.
  fe25519_invert(&both, &both);
  fe25519_mul(&recip1, &both, &p2->Z);
  fe25519_mul(&recip2, &both, &p1->Z);
  encode_affine(s1, p1, &recip1);
  encode_affine(s2, p2, &recip2);
  krvn::cleanse_object(&both);
  krvn::cleanse_object(&recip1);
  krvn::cleanse_object(&recip2);
}

// x = u (uv)^((p-5)/8) is a square root of u/v up to a factor sqrt(-1), and
// needs no separate inversion of v.
int ed25519_point_decode_vartime(ed25519_point_ext *p, const uint8_t s[32]) {
  fe25519 u, v, w, vxx, check;
  // Bit 255 is dropped here and read again as the sign of x below. On failure p is left partly
  // written, with T unset.
  fe25519_from_bytes(&p->Y, s);
  fe25519_one(&p->Z);
  // The curve equation gives x^2 = u/v with u = y^2 - 1 and v = dy^2 + 1. v has to be formed while
  // u still holds plain y^2.
  fe25519_sq(&u, &p->Y);
  fe25519_mul(&v, &u, &ed25519_d);
  fe25519_sub(&u, &u, &p->Z);
  fe25519_add(&v, &v, &p->Z);

  fe25519_mul(&w, &u, &v);
  fe25519_pow_p58(&p->X, &w);
  fe25519_mul(&p->X, &p->X, &u);

  // If v*x^2 equals u, x is a root already; if it equals -u, multiplying x by sqrt(-1) corrects
  // it. Otherwise u/v is not a square and no curve point has this y.
  fe25519_sq(&vxx, &p->X);
  fe25519_mul(&vxx, &vxx, &v);
  fe25519_sub(&check, &vxx, &u);
  if (fe25519_is_nonzero(&check)) {
    fe25519_add(&check, &vxx, &u);
    if (fe25519_is_nonzero(&check)) return -1;
    fe25519_mul(&p->X, &p->X, &fe25519_sqrtm1);
  }
  // Negating x = 0 changes nothing, so either sign bit decodes there; krvn_ed25519_verify screens
  // that case beforehand.
  if (fe25519_is_negative(&p->X) != (s[31] >> 7)) fe25519_neg(&p->X, &p->X);
  fe25519_mul(&p->T, &p->X, &p->Y);
  return 0;
}

int krvn_ed25519_public_key_check(const uint8_t *pub, size_t pub_len) {
  ed25519_point_ext p;
  // The length is tested first because the decoder reads 32 bytes unconditionally.
  return pub_len == 32 && ed25519_point_decode_vartime(&p, pub) == 0 ? 1 : 0;
}

// The completed result means x = X/Z and y = Y/T, here 2XY/(Y^2 - X^2) and (Y^2 + X^2)/(2Z^2 - Y^2
// + X^2). The neutral point (0:1:1) gives X = 0 and Y = Z = T = 1, which is neutral again. r's
// fields double as scratch, so the order of the steps matters.
void ed25519_point_double(ed25519_point_completed *r, const ed25519_point_proj *p) {
  fe25519 t0;
  fe25519_sq(&r->X, &p->X);
  fe25519_sq(&r->Z, &p->Y);
  fe25519_sq2(&r->T, &p->Z);
  fe25519_add(&r->Y, &p->X, &p->Y);
  fe25519_sq(&t0, &r->Y);
  fe25519_add(&r->Y, &r->Z, &r->X);
  fe25519_sub(&r->Z, &r->Z, &r->X);
  fe25519_sub(&r->X, &t0, &r->Y);
  fe25519_sub(&r->T, &r->T, &r->Z);
}

// Doubling never reads T, so only X, Y and Z are carried over.
void ed25519_point_ext_double(ed25519_point_completed *r, const ed25519_point_ext *p) {
  ed25519_point_proj q;
  fe25519_copy(&q.X, &p->X);
  fe25519_copy(&q.Y, &p->Y);
  fe25519_copy(&q.Z, &p->Z);
  ed25519_point_double(r, &q);
}

namespace {

// The tail the four additions share: r.Z and r.Y hold the two cross
// products, t0 the doubled product of the Z coordinates and r.T the 2dTT'
// product. Subtracting a point negates its x, which turns the sign of the
// 2dTT' term.
inline void addition_tail(ed25519_point_completed *r, const fe25519 *t0, bool subtract) {
  // X takes the difference before Y is overwritten by the sum, and below Z is formed before T is
  // overwritten.
  fe25519_sub(&r->X, &r->Z, &r->Y);
  fe25519_add(&r->Y, &r->Z, &r->Y);
  if (subtract) {
    fe25519_sub(&r->Z, t0, &r->T);
    fe25519_add(&r->T, t0, &r->T);
  } else {
    fe25519_add(&r->Z, t0, &r->T);
    fe25519_sub(&r->T, t0, &r->T);
  }
}

// p's T must be valid, so p cannot be a point that has only X, Y and Z. Subtracting swaps q's two
// factors, since negating x exchanges y + x and y - x.
inline void add_cached(ed25519_point_completed *r, const ed25519_point_ext *p, const ed25519_point_cached *q,
                       bool subtract) {
  fe25519 t0;
  fe25519_add(&r->X, &p->Y, &p->X);
  fe25519_sub(&r->Y, &p->Y, &p->X);
  fe25519_mul(&r->Z, &r->X, subtract ? &q->YminusX : &q->YplusX);
  fe25519_mul(&r->Y, &r->Y, subtract ? &q->YplusX : &q->YminusX);
  fe25519_mul(&r->T, &q->T2d, &p->T);
  fe25519_mul(&r->X, &p->Z, &q->Z);
  fe25519_add(&t0, &r->X, &r->X);
  addition_tail(r, &t0, subtract);
}

inline void add_precomp(ed25519_point_completed *r, const ed25519_point_ext *p, const ed25519_point_precomp *q,
                        bool subtract) {
  fe25519 t0;
  fe25519_add(&r->X, &p->Y, &p->X);
  fe25519_sub(&r->Y, &p->Y, &p->X);
  fe25519_mul(&r->Z, &r->X, subtract ? &q->yminusx : &q->yplusx);
  fe25519_mul(&r->Y, &r->Y, subtract ? &q->yplusx : &q->yminusx);
  fe25519_mul(&r->T, &q->xy2d, &p->T);
  // A precomputed point has an implied Z of 1, so 2ZZ' is just 2Z and one product is saved over
  // add_cached.
  fe25519_add(&t0, &p->Z, &p->Z);
  addition_tail(r, &t0, subtract);
}

}  // namespace

void ed25519_point_add_cached(ed25519_point_completed *r, const ed25519_point_ext *p,
                              const ed25519_point_cached *q) {
  add_cached(r, p, q, false);
}

void ed25519_point_sub_cached(ed25519_point_completed *r, const ed25519_point_ext *p,
                              const ed25519_point_cached *q) {
  add_cached(r, p, q, true);
}

void ed25519_point_add_precomp(ed25519_point_completed *r, const ed25519_point_ext *p,
                               const ed25519_point_precomp *q) {
  add_precomp(r, p, q, false);
}

void ed25519_point_sub_precomp(ed25519_point_completed *r, const ed25519_point_ext *p,
                               const ed25519_point_precomp *q) {
  add_precomp(r, p, q, true);
}

// Over the common denominator ZT, x = XT/ZT and y = YZ/ZT. Leaving out T saves a product, which
// suffices when a doubling follows.
void ed25519_completed_to_proj(ed25519_point_proj *r, const ed25519_point_completed *p) {
  fe25519_mul(&r->X, &p->X, &p->T);
  fe25519_mul(&r->Y, &p->Y, &p->Z);
  fe25519_mul(&r->Z, &p->Z, &p->T);
}

void ed25519_completed_to_ext(ed25519_point_ext *r, const ed25519_point_completed *p) {
  fe25519_mul(&r->X, &p->X, &p->T);
  fe25519_mul(&r->Y, &p->Y, &p->Z);
  fe25519_mul(&r->Z, &p->Z, &p->T);
  // T must equal XY/Z in the new coordinates: (XT)(YZ)/(ZT) = XY. The additions need it.
  fe25519_mul(&r->T, &p->X, &p->Y);
}

// Storing the sums and 2dT once spares recomputing them each time the same point is added or
// subtracted.
void ed25519_ext_to_cached(ed25519_point_cached *r, const ed25519_point_ext *p) {
  fe25519_add(&r->YplusX, &p->Y, &p->X);
  fe25519_sub(&r->YminusX, &p->Y, &p->X);
  fe25519_copy(&r->Z, &p->Z);
  fe25519_mul(&r->T2d, &p->T, &ed25519_2d);
}
