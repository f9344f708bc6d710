// Curve25519 and edwards25519: the field GF(2^255 - 19), the Edwards point
// forms, scalars modulo the group order L, X25519 and Ed25519.
//
// Field elements come in two forms with one contract. The form of the
// 32-bit target is ten signed limbs of alternately 26 and 25 bits with signed
// 32x32->64 products; where the compiler has 128-bit integers a twin of five
// signed 51-bit limbs with 128-bit products stands in for it, because one of
// its products does the work of four. `fe25519` is the form the points, the
// ladder and scalar multiplication use; both forms carry the same function
// names, and on a 64-bit host both are built and held against each other in
// tests.
//
// Products and squares return "reduced" limbs (about 2^25/2^24, or 2^51, in
// magnitude); sums and differences do not carry, so a factor handed to a
// product may be the sum or difference of at most three reduced elements.
// Everything that sees a secret runs in constant time; only the functions
// named vartime branch, and they are given public data.
#ifndef QUORIX_INTERNAL_CURVE25519_H
#define QUORIX_INTERNAL_CURVE25519_H

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "include/korvane/types.h"

struct fe25519_10 {
  int32_t v[10];
};

#if defined(__SIZEOF_INT128__) && UINTPTR_MAX > 0xffffffffu
#define QUORIX_CURVE25519_RADIX51 1
struct fe25519_51 {
  int64_t v[5];
};
using fe25519 = fe25519_51;
#else
using fe25519 = fe25519_10;
#endif

template <class F>
concept fe25519_form = std::same_as<F, fe25519_10>
#if defined(QUORIX_CURVE25519_RADIX51)
                       || std::same_as<F, fe25519_51>
#endif
    ;

// The limb-wise operations are inline templates over both forms: the point
// formulas call them between every two products.
template <fe25519_form F>
inline void fe25519_zero(F *h) {
  for (auto &x : h->v) x = 0;
}

template <fe25519_form F>
inline void fe25519_one(F *h) {
  fe25519_zero(h);
  h->v[0] = 1;
}

template <fe25519_form F>
inline void fe25519_copy(F *h, const F *f) {
  *h = *f;
}

template <fe25519_form F>
inline void fe25519_add(F *h, const F *f, const F *g) {
  for (size_t i = 0; i < std::size(h->v); ++i) h->v[i] = f->v[i] + g->v[i];
}

template <fe25519_form F>
inline void fe25519_sub(F *h, const F *f, const F *g) {
  for (size_t i = 0; i < std::size(h->v); ++i) h->v[i] = f->v[i] - g->v[i];
}

template <fe25519_form F>
inline void fe25519_neg(F *h, const F *f) {
  for (size_t i = 0; i < std::size(h->v); ++i) h->v[i] = -f->v[i];
}

// b is 0 or 1; all limbs are read and written either way, under a mask.
// With Swap, g takes f's limbs too.
template <bool Swap, fe25519_form F>
inline void fe25519_masked_move(F *f, std::conditional_t<Swap, F, const F> *g, unsigned b) {
  using Limb = std::remove_cvref_t<decltype(f->v[0])>;
  using U = std::make_unsigned_t<Limb>;
  const U mask = U{0} - static_cast<U>(b);
  for (size_t i = 0; i < std::size(f->v); ++i) {
    const U x = mask & (static_cast<U>(f->v[i]) ^ static_cast<U>(g->v[i]));
    f->v[i] = static_cast<Limb>(static_cast<U>(f->v[i]) ^ x);
    if constexpr (Swap) g->v[i] = static_cast<Limb>(static_cast<U>(g->v[i]) ^ x);
  }
}

template <fe25519_form F>
inline void fe25519_cswap(F *f, F *g, unsigned b) {
  fe25519_masked_move<true>(f, g, b);
}

template <fe25519_form F>
inline void fe25519_cmov(F *f, const F *g, unsigned b) {
  fe25519_masked_move<false>(f, g, b);
}

// The out-of-line operations, declared for each form F; the products and
// squares follow for each form.
#define QUORIX_FE25519_DECLARE(F)                                 \
  /* Bit 255 is ignored; values in [p, 2^255) are taken as they   \
     stand (minus p). */                                          \
  void fe25519_from_bytes(F *h, const uint8_t s[32]);             \
  /* The one canonical form, in [0, p). */                        \
  void fe25519_to_bytes(uint8_t s[32], const F *h);               \
  void fe25519_sq2(F *h, const F *f);                             \
  /* z^(p-2): 0 for 0. */                                         \
  void fe25519_invert(F *out, const F *z);                        \
  /* z^((p-5)/8), the power square-root extraction starts from. */ \
  void fe25519_pow_p58(F *out, const F *z);                       \
  int fe25519_is_negative(const F *f);                            \
  int fe25519_is_nonzero(const F *f);

QUORIX_FE25519_DECLARE(fe25519_10)
void fe25519_mul(fe25519_10 *h, const fe25519_10 *f, const fe25519_10 *g);
void fe25519_sq(fe25519_10 *h, const fe25519_10 *f);
void fe25519_mul121666(fe25519_10 *h, const fe25519_10 *f);
#if defined(QUORIX_CURVE25519_RADIX51)
QUORIX_FE25519_DECLARE(fe25519_51)
#endif
#undef QUORIX_FE25519_DECLARE

#if defined(QUORIX_CURVE25519_RADIX51)
// The five-limb form's product, square and product by 121666 are inline:
// the point formulas and the ladder spend most of their time in them, and in
// line the compiler interleaves the independent products of a formula.
namespace krvn::curve25519 {

__extension__ typedef __int128 i128;

inline constexpr int64_t kMask51 = (int64_t{1} << 51) - 1;

// Floor carries through the five columns; the carry out of the top one comes
// back times 19 (2^255 = 19 mod p) and is passed on once more. The result's
// limbs lie in [0, 2^51) but for limb 1, within 2^21 of that range.
inline void carry_columns(i128 t[5], fe25519_51 *h) {
  t[1] += t[0] >> 51;
  t[2] += t[1] >> 51;
  t[3] += t[2] >> 51;
  t[4] += t[3] >> 51;
  const i128 top = t[4] >> 51;
  int64_t r0 = static_cast<int64_t>(t[0]) & kMask51;
  const int64_t r1 = static_cast<int64_t>(t[1]) & kMask51;
  h->v[2] = static_cast<int64_t>(t[2]) & kMask51;
  h->v[3] = static_cast<int64_t>(t[3]) & kMask51;
  h->v[4] = static_cast<int64_t>(t[4]) & kMask51;
  const i128 wrapped = r0 + top * 19;
  r0 = static_cast<int64_t>(wrapped) & kMask51;
  h->v[0] = r0;
  h->v[1] = r1 + static_cast<int64_t>(wrapped >> 51);
}

// The same carries in two interleaved runs, 0 to 2 and 3 through 4 and
// around to 0, then once more from 2 into 3 and from 0 into 1: the longest
// chain of dependent steps is four rather than seven, for a few more
// instructions. Squares take this form, since the exponent chains wait on
// every square's carries; products in the point formulas have independent
// neighbours to overlap with and take the shorter code.
// The result's limbs lie in [0, 2^51) but for limbs 1 and 4, within 2^14 of
// that range.
inline void carry_columns_short(i128 t[5], fe25519_51 *h) {
  t[1] += t[0] >> 51;
  t[4] += t[3] >> 51;
  const int64_t r0 = static_cast<int64_t>(t[0]) & kMask51;
  const int64_t r3 = static_cast<int64_t>(t[3]) & kMask51;
  t[2] += t[1] >> 51;
  // Column 4 holds no wrapped product, so its carry fits 64 bits.
  const i128 wrapped = r0 + static_cast<i128>(static_cast<int64_t>(t[4] >> 51)) * 19;
  const int64_t r1 = static_cast<int64_t>(t[1]) & kMask51;
  const int64_t r4 = static_cast<int64_t>(t[4]) & kMask51;
  const i128 r3_carried = r3 + (t[2] >> 51);
  h->v[0] = static_cast<int64_t>(wrapped) & kMask51;
  h->v[1] = r1 + static_cast<int64_t>(wrapped >> 51);
  h->v[2] = static_cast<int64_t>(t[2]) & kMask51;
  h->v[3] = static_cast<int64_t>(r3_carried) & kMask51;
  h->v[4] = r4 + static_cast<int64_t>(r3_carried >> 51);
}

inline i128 wide(int64_t a, int64_t b) { return static_cast<i128>(a) * b; }

// Squaring's columns before carrying: each cross product once, its factor
// of two folded into the left operand and the 19 of the wrap into the right.
inline void square_columns(i128 t[5], const fe25519_51 *f) {
  const int64_t f0 = f->v[0], f1 = f->v[1], f2 = f->v[2], f3 = f->v[3], f4 = f->v[4];
  const int64_t f0_2 = 2 * f0, f1_2 = 2 * f1, f2_2 = 2 * f2, f3_2 = 2 * f3;
  const int64_t f3_19 = 19 * f3, f4_19 = 19 * f4;
  t[0] = wide(f0, f0) + wide(f1_2, f4_19) + wide(f2_2, f3_19);
  t[1] = wide(f0_2, f1) + wide(f2_2, f4_19) + wide(f3, f3_19);
  t[2] = wide(f0_2, f2) + wide(f1, f1) + wide(f3_2, f4_19);
  t[3] = wide(f0_2, f3) + wide(f1_2, f2) + wide(f4, f4_19);
  t[4] = wide(f0_2, f4) + wide(f1_2, f3) + wide(f2, f2);
}

}  // namespace krvn::curve25519

inline void fe25519_mul(fe25519_51 *h, const fe25519_51 *f, const fe25519_51 *g) {
  using krvn::curve25519::i128;
  using krvn::curve25519::wide;
  const int64_t f0 = f->v[0], f1 = f->v[1], f2 = f->v[2], f3 = f->v[3], f4 = f->v[4];
  const int64_t g0 = g->v[0], g1 = g->v[1], g2 = g->v[2], g3 = g->v[3], g4 = g->v[4];
  const int64_t g1_19 = 19 * g1, g2_19 = 19 * g2, g3_19 = 19 * g3, g4_19 = 19 * g4;
  i128 t[5];
  t[0] = wide(f0, g0) + wide(f1, g4_19) + wide(f2, g3_19) + wide(f3, g2_19) + wide(f4, g1_19);
  t[1] = wide(f0, g1) + wide(f1, g0) + wide(f2, g4_19) + wide(f3, g3_19) + wide(f4, g2_19);
  t[2] = wide(f0, g2) + wide(f1, g1) + wide(f2, g0) + wide(f3, g4_19) + wide(f4, g3_19);
  t[3] = wide(f0, g3) + wide(f1, g2) + wide(f2, g1) + wide(f3, g0) + wide(f4, g4_19);
  t[4] = wide(f0, g4) + wide(f1, g3) + wide(f2, g2) + wide(f3, g1) + wide(f4, g0);
  krvn::curve25519::carry_columns(t, h);
}

inline void fe25519_sq(fe25519_51 *h, const fe25519_51 *f) {
  krvn::curve25519::i128 t[5];
  krvn::curve25519::square_columns(t, f);
  krvn::curve25519::carry_columns_short(t, h);
}

// A factor's limbs are below 2^53 in magnitude (a sum of up to three reduced
// elements), so each limb times 121666 is below 2^70 and its carry below
// 2^19: one round of floor carries, the five independent of each other,
// leaves every limb within 2^51 + 19 * 2^19 of [0, 2^51), reduced without
// the chain a product's columns need.
inline void fe25519_mul121666(fe25519_51 *h, const fe25519_51 *f) {
  int64_t r[5], c[5];
  for (int i = 0; i < 5; ++i) {
    const krvn::curve25519::i128 t = krvn::curve25519::wide(f->v[i], 121666);
    r[i] = static_cast<int64_t>(t) & krvn::curve25519::kMask51;
    c[i] = static_cast<int64_t>(t >> 51);
  }
  h->v[0] = r[0] + 19 * c[4];
  for (int i = 1; i < 5; ++i) h->v[i] = r[i] + c[i - 1];
}
#endif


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
// Two encodings, as two calls would give them, on one inversion.
void ed25519_point_encode2(uint8_t s1[32], const ed25519_point_ext *p1, uint8_t s2[32],
                           const ed25519_point_ext *p2);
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
// h1 = a1 * B and h2 = a2 * B together, as two calls would give them.
void ed25519_scalarmult_base2(ed25519_point_ext *h1, const uint8_t a1[32], ed25519_point_ext *h2,
                              const uint8_t a2[32]);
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

inline constexpr size_t ED25519_SIGSIZE = 64;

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
// As krvn_ed25519_sign, for a caller that holds public_key as private_key's
// own (derived from it, or checked against it once): it is not recomputed.
// Handed a public key that is not its own, it signs under it, and two such
// signatures of one message give the private key away.
int krvn_ed25519_sign_own_pair(uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len,
                               const uint8_t public_key[32], const uint8_t private_key[32], int dom2flag,
                               int phflag, int csflag, const uint8_t *context, size_t context_len,
                               KRVN_LIB_CTX *libctx, const char *propq);
int krvn_ed25519_verify(const uint8_t *tbs, size_t tbs_len, const uint8_t signature[64],
                        const uint8_t public_key[32], int dom2flag, int phflag, int csflag,
                        const uint8_t *context, size_t context_len, KRVN_LIB_CTX *libctx, const char *propq);
}

#endif
