// Curve25519 and edwards25519: the field GF(2^255 - 19), the Edwards point
// forms, scalars modulo the group order L, X25519 and Ed25519.
//
// Field elements are ten signed limbs of alternately 26 and 25 bits. Products
// and squares return "reduced" limbs (|h_i| at most about 2^25 or 2^24); sums
// and differences do not carry, so a factor handed to a product may be the sum
// or difference of at most three reduced elements. Everything that sees a
// secret runs in constant time; only the functions named vartime branch, and
// they are given public data.
#ifndef QUORIX_INTERNAL_CURVE25519_H
#define QUORIX_INTERNAL_CURVE25519_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

struct fe25519 {
  int32_t v[10];
};

// The limb-wise operations are inline: the point formulas call them
// between every two products.
inline void fe25519_zero(fe25519 *h) {
  for (int i = 0; i < 10; ++i) h->v[i] = 0;
}

inline void fe25519_one(fe25519 *h) {
  fe25519_zero(h);
  h->v[0] = 1;
}

inline void fe25519_copy(fe25519 *h, const fe25519 *f) { *h = *f; }

inline void fe25519_add(fe25519 *h, const fe25519 *f, const fe25519 *g) {
  for (int i = 0; i < 10; ++i) h->v[i] = f->v[i] + g->v[i];
}

inline void fe25519_sub(fe25519 *h, const fe25519 *f, const fe25519 *g) {
  for (int i = 0; i < 10; ++i) h->v[i] = f->v[i] - g->v[i];
}

inline void fe25519_neg(fe25519 *h, const fe25519 *f) {
  for (int i = 0; i < 10; ++i) h->v[i] = -f->v[i];
}

// b is 0 or 1; all ten limbs are read and written either way, under a mask.
inline void fe25519_cswap(fe25519 *f, fe25519 *g, unsigned b) {
  const uint32_t mask = 0u - static_cast<uint32_t>(b);
  for (int i = 0; i < 10; ++i) {
    const uint32_t x = mask & (static_cast<uint32_t>(f->v[i]) ^ static_cast<uint32_t>(g->v[i]));
    f->v[i] = static_cast<int32_t>(static_cast<uint32_t>(f->v[i]) ^ x);
    g->v[i] = static_cast<int32_t>(static_cast<uint32_t>(g->v[i]) ^ x);
  }
}

inline void fe25519_cmov(fe25519 *f, const fe25519 *g, unsigned b) {
  const uint32_t mask = 0u - static_cast<uint32_t>(b);
  for (int i = 0; i < 10; ++i) {
    const uint32_t x = mask & (static_cast<uint32_t>(f->v[i]) ^ static_cast<uint32_t>(g->v[i]));
    f->v[i] = static_cast<int32_t>(static_cast<uint32_t>(f->v[i]) ^ x);
  }
}

// Bit 255 is ignored; values in [p, 2^255) are taken as they stand (minus p).
void fe25519_from_bytes(fe25519 *h, const uint8_t s[32]);
// The one canonical form, in [0, p).
void fe25519_to_bytes(uint8_t s[32], const fe25519 *h);
void fe25519_mul(fe25519 *h, const fe25519 *f, const fe25519 *g);
void fe25519_sq(fe25519 *h, const fe25519 *f);
void fe25519_sq2(fe25519 *h, const fe25519 *f);
void fe25519_mul121666(fe25519 *h, const fe25519 *f);
// z^(p-2): 0 for 0.
void fe25519_invert(fe25519 *out, const fe25519 *z);
// z^((p-5)/8), the power square-root extraction starts from.
void fe25519_pow_p58(fe25519 *out, const fe25519 *z);
int fe25519_is_negative(const fe25519 *f);
int fe25519_is_nonzero(const fe25519 *f);

extern const fe25519 ed25519_d;
extern const fe25519 ed25519_2d;
extern const fe25519 fe25519_sqrtm1;

struct ed25519_point_proj {
  fe25519 X, Y, Z;
};
struct ed25519_point_ext {
  fe25519 X, Y, Z, T;
};
// The direct output of an addition or doubling: x = X/Z, y = Y/T.
struct ed25519_point_completed {
  fe25519 X, Y, Z, T;
};
// An affine point as y + x, y - x and 2dxy.
struct ed25519_point_precomp {
  fe25519 yplusx, yminusx, xy2d;
};
struct ed25519_point_cached {
  fe25519 YplusX, YminusX, Z, T2d;
};

// Reads only X, Y and Z.
void ed25519_point_encode(uint8_t s[32], const ed25519_point_ext *p);
// 0 with p set, or -1 when s encodes no point (p is then undefined). Takes
// time that depends on s: public keys only.
int ed25519_point_decode_vartime(ed25519_point_ext *p, const uint8_t s[32]);
void ed25519_point_double(ed25519_point_completed *r, const ed25519_point_proj *p);
void ed25519_point_ext_double(ed25519_point_completed *r, const ed25519_point_ext *p);
void ed25519_point_add_cached(ed25519_point_completed *r, const ed25519_point_ext *p,
                              const ed25519_point_cached *q);
void ed25519_point_sub_cached(ed25519_point_completed *r, const ed25519_point_ext *p,
                              const ed25519_point_cached *q);
void ed25519_point_add_precomp(ed25519_point_completed *r, const ed25519_point_ext *p,
                               const ed25519_point_precomp *q);
void ed25519_point_sub_precomp(ed25519_point_completed *r, const ed25519_point_ext *p,
                               const ed25519_point_precomp *q);
void ed25519_completed_to_proj(ed25519_point_proj *r, const ed25519_point_completed *p);
void ed25519_completed_to_ext(ed25519_point_ext *r, const ed25519_point_completed *p);
void ed25519_ext_to_cached(ed25519_point_cached *r, const ed25519_point_ext *p);

// Row i, entry j: (j + 1) * 256^i * B.
extern const ed25519_point_precomp ed25519_base_table[32][8];
// Entry j: (2j + 1) * B.
extern const ed25519_point_precomp ed25519_base_odd_multiples[8];

// t = b * 256^pos * B for b in -8 ... 8, reading the whole row.
void ed25519_base_table_select(ed25519_point_precomp *t, int pos, signed char b);
// h = a * B in constant time; a[31] must be at most 127.
void ed25519_scalarmult_base(ed25519_point_ext *h, const uint8_t a[32]);
// Signed sliding-window digits (0 or odd, |r_i| <= 15) of a < 2^255.
void ed25519_slide(signed char r[256], const uint8_t a[32]);
// r = a*A + b*B, variable time; a and b below 2^255.
void ed25519_double_scalarmult_vartime(ed25519_point_proj *r, const uint8_t a[32], const ed25519_point_ext *A,
                                       const uint8_t b[32]);

// The first 32 bytes of s become s mod L; the rest is left as it was.
void sc25519_reduce(uint8_t s[64]);
// s = (a*b + c) mod L; a and c reduced, b below 2^256.
void sc25519_muladd(uint8_t s[32], const uint8_t a[32], const uint8_t b[32], const uint8_t c[32]);

extern "C" {
// 1, or 0 when the shared secret is all zero (a peer value of small order);
// out is written in both cases.
int krvn_x25519(uint8_t out[32], const uint8_t private_key[32], const uint8_t peer_public_value[32]);
void krvn_x25519_public_from_private(uint8_t out[32], const uint8_t private_key[32]);

int krvn_ed25519_public_key_check(const uint8_t *pub, size_t pub_len);
// 1, or 0 when SHA-512 cannot be fetched or run.
int krvn_ed25519_public_from_private(KRVN_LIB_CTX *libctx, uint8_t out_public_key[32],
                                     const uint8_t private_key[32], const char *propq);
// Ed25519 (no flags), Ed25519ctx (dom2flag, csflag) and Ed25519ph (dom2flag,
// phflag, tbs the 64-byte prehash). A public key that is not the private key's
// own is refused. 1, or 0 on any failure.
int krvn_ed25519_sign(uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len, const uint8_t public_key[32],
                      const uint8_t private_key[32], int dom2flag, int phflag, int csflag,
                      const uint8_t *context, size_t context_len, KRVN_LIB_CTX *libctx, const char *propq);
int krvn_ed25519_verify(const uint8_t *tbs, size_t tbs_len, const uint8_t signature[64],
                        const uint8_t public_key[32], int dom2flag, int phflag, int csflag,
                        const uint8_t *context, size_t context_len, KRVN_LIB_CTX *libctx, const char *propq);
}

#endif
