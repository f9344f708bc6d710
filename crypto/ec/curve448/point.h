// Points of the twisted Edwards curve -x^2 + y^2 = 1 - 39082 x^2 y^2, which
// is 4-isogenous to Ed448: decoding an Ed448 point crosses the isogeny into
// this curve, encoding crosses back, and the round trip multiplies by 4.
// Callers divide their scalars by the matching power of two.
#ifndef QUORIX_CRYPTO_EC_CURVE448_POINT_H
#define QUORIX_CRYPTO_EC_CURVE448_POINT_H

#include <cstddef>
#include <cstdint>

#include "crypto/ec/curve448/field.h"
#include "crypto/ec/curve448/scalar.h"

namespace krvn::curve448 {

inline constexpr size_t EDDSA_448_PUBLIC_BYTES = 57;
inline constexpr size_t X448_PUBLIC_BYTES = 56;
// -d' of the internal curve and -d of Ed448.
inline constexpr uint32_t TWISTED_D_NEG = 39082;
inline constexpr uint32_t EDWARDS_D_NEG = 39081;

// Extended coordinates: (x/z, y/z), t = xy/z.
struct curve448_point {
  gf x, y, z, t;
};

// An affine point as ((y - x)/2, (y + x)/2, d'xy).
struct precomp_point {
  gf a, b, c;
};

// A projective point as (y - x, y + x, 2d't, 2z).
struct precomp_point_z {
  precomp_point n;
  gf z;
};

inline constexpr int COMB_COUNT = 5;
inline constexpr int COMB_TEETH = 5;
inline constexpr int COMB_SPACING = 18;
inline constexpr int COMB_ENTRIES = 1 << (COMB_TEETH - 1);
inline constexpr int WNAF_FIXED_BITS = 5;
inline constexpr int WNAF_VAR_BITS = 3;

// Entry k of comb j: the sum over the four low teeth t of +-2^(18(5j+t)) B'
// (+ where bit t of k is set) plus 2^(18(5j+4)) B'.
extern const precomp_point curve448_precomputed_base[COMB_COUNT * COMB_ENTRIES];
// Entry i: (2i + 1) B'.
extern const precomp_point curve448_wnaf_base[1 << WNAF_FIXED_BITS];

inline constexpr curve448_point curve448_point_identity = {ZERO, ONE, ONE, ZERO};

// t is left stale with skip_t, for a point whose next step is a doubling.
void point_double_internal(curve448_point &p, const curve448_point &q, bool skip_t);
void curve448_point_double(curve448_point &p, const curve448_point &q);
void add_precomp_to_pt(curve448_point &d, const precomp_point &e, bool skip_t);
void sub_precomp_from_pt(curve448_point &d, const precomp_point &e, bool skip_t);
void add_precomp_z_to_pt(curve448_point &d, const precomp_point_z &e, bool skip_t);
void sub_precomp_z_from_pt(curve448_point &d, const precomp_point_z &e, bool skip_t);
void pt_to_precomp_z(precomp_point_z &out, const curve448_point &p);
void precomp_z_to_pt(curve448_point &out, const precomp_point_z &e);
void precomp_to_pt(curve448_point &out, const precomp_point &e);

// Equal up to the 2-torsion point (0, -1).
mask_t curve448_point_eq(const curve448_point &p, const curve448_point &q);
mask_t curve448_point_valid(const curve448_point &p);
void curve448_point_destroy(curve448_point &p);

mask_t curve448_point_decode_eddsa(curve448_point &p, const uint8_t enc[EDDSA_448_PUBLIC_BYTES]);
void curve448_point_encode_eddsa(uint8_t enc[EDDSA_448_PUBLIC_BYTES], const curve448_point &p);
void curve448_point_encode_x448(uint8_t out[X448_PUBLIC_BYTES], const curve448_point &p);

// s B' in constant time over the comb table.
void curve448_precomputed_scalarmul(curve448_point &out, const precomp_point *table, const curve448_scalar &s);

struct wnaf_step {
  int32_t power;  // -1 ends a list
  int32_t addend;
};

inline constexpr int wnaf_room(int w) { return SCALAR_BITS / (w + 1) + 3; }

// Odd digits below 2^(w+1) in magnitude, highest power first, the end
// marker after them; answers the number of digits.
int recode_wnaf(wnaf_step *list, const curve448_scalar &s, int w);

// s1 B' + s2 P, in variable time: public inputs only.
void curve448_base_double_scalarmul(curve448_point &out, const curve448_scalar &s1, const curve448_point &p,
                                    const curve448_scalar &s2);

}  // namespace krvn::curve448

#endif
