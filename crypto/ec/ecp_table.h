// The prime-field simple method's table as a constant expression, so the
// Montgomery and NIST methods build theirs from it by replacing slots.
#ifndef QUORIX_CRYPTO_EC_ECP_TABLE_H
#define QUORIX_CRYPTO_EC_ECP_TABLE_H

#include "crypto/ec/ec_local.h"

namespace ec {

// Returns the method table by value, so a caller that overwrites slots changes its own copy and no
// one else's. Being constexpr, it can seed another constant table at compile time, with no
// start-up order to depend on. The field slots belong together: multiplication, squaring and
// inversion are filled while encode, decode and set-to-one stay null, so a method that keeps
// elements in another form, such as Montgomery's, must replace them as a set or mix two
// representations.
constexpr EC_METHOD gfp_simple_table() {
  // The values are matched to members by position alone, so their order must follow the
  // declaration of EC_METHOD. Each nullptr holds a place: drop one and every later entry moves up
  // a slot. Neighbours of the same function type can be swapped without a compile error.
  return EC_METHOD{
      EC_FLAGS_DEFAULT_OCT,
      406,
      krvn_ec_GFp_simple_group_init,
      krvn_ec_GFp_simple_group_finish,
      krvn_ec_GFp_simple_group_clear_finish,
      krvn_ec_GFp_simple_group_copy,
      krvn_ec_GFp_simple_group_set_curve,
      krvn_ec_GFp_simple_group_get_curve,
      krvn_ec_GFp_simple_group_get_degree,
      krvn_ec_group_simple_order_bits,
      krvn_ec_GFp_simple_group_check_discriminant,
      krvn_ec_GFp_simple_point_init,
      krvn_ec_GFp_simple_point_finish,
      krvn_ec_GFp_simple_point_clear_finish,
      krvn_ec_GFp_simple_point_copy,
      krvn_ec_GFp_simple_point_set_to_infinity,
      krvn_ec_GFp_simple_point_set_affine_coordinates,
      krvn_ec_GFp_simple_point_get_affine_coordinates,
      nullptr,  // point_set_compressed_coordinates
      nullptr,  // point2oct
      nullptr,  // oct2point
      krvn_ec_GFp_simple_add,
      krvn_ec_GFp_simple_dbl,
      krvn_ec_GFp_simple_invert,
      krvn_ec_GFp_simple_is_at_infinity,
      krvn_ec_GFp_simple_is_on_curve,
      krvn_ec_GFp_simple_cmp,
      krvn_ec_GFp_simple_make_affine,
      krvn_ec_GFp_simple_points_make_affine,
      nullptr,  // mul
      nullptr,  // precompute_mult
      nullptr,  // have_precompute_mult
      krvn_ec_GFp_simple_field_mul,
      krvn_ec_GFp_simple_field_sqr,
      nullptr,  // field_div
      krvn_ec_GFp_simple_field_inv,
      nullptr,  // field_encode
      nullptr,  // field_decode
      nullptr,  // field_set_to_one
      krvn_ec_key_simple_priv2oct,
      krvn_ec_key_simple_oct2priv,
      nullptr,  // set_private
      krvn_ec_key_simple_generate_key,
      krvn_ec_key_simple_check_key,
      krvn_ec_key_simple_generate_public_key,
      nullptr,  // keycopy
      nullptr,  // keyfinish
      krvn_ecdh_simple_compute_key,
      krvn_ecdsa_simple_sign_setup,
      krvn_ecdsa_simple_sign_sig,
      krvn_ecdsa_simple_verify_sig,
      nullptr,  // field_inverse_mod_ord
      krvn_ec_GFp_simple_blind_coordinates,
      krvn_ec_GFp_simple_ladder_pre,
      krvn_ec_GFp_simple_ladder_step,
      krvn_ec_GFp_simple_ladder_post,
      nullptr,  // group_full_init
  };
}

}  // namespace ec

#endif
