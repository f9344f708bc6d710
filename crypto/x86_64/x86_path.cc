// The x86-64 host's path records: the mulx limb routines, with or without
// the IFMA ladder loop.
#include "include/internal/x86_64/x86_path.h"

#include "include/internal/x86_64/bn_limbs_adx.h"
#include "include/internal/x86_64/ecp_ladder_ifma.h"
#include "include/internal/x86_64/ecp_ladder_mulx.h"

namespace {

// Takes the record by value and changes only the copy, so the record passed in stays as it was and
// the result can be a compile-time constant.
constexpr krvn_x86_path with_ladder(krvn_x86_path p, decltype(p.ladder_p256) p256, decltype(p.ladder_p384) p384) {
  p.ladder_p256 = p256;
  p.ladder_p384 = p384;
  return p;
}

// The entries are matched to the record's fields by position, so their order must follow the
// struct's declaration. Swapping two routines of the same type would still compile.
constexpr krvn_x86_path kAdx = {krvn_bn_limbs_addmul_adx,
                                krvn_bn_limbs_product_adx,
                                krvn_bn_limbs_square_cross_adx,
                                krvn_bn_limbs_reduce_adx,
                                krvn_bn_limbs_double_add_squares_adx,
                                krvn_bn_limbs_submul_adx,
                                krvn_bn_limbs_karatsuba_mid_adx,
                                krvn_bn_limbs_mont_small_adx,
                                krvn_bn_limbs_mont_mul16_adx,
                                krvn_bn_limbs_mont_sqr16_adx,
                                krvn_bn_limbs_mont_mul24_adx,
                                krvn_bn_limbs_mont_sqr24_adx,
                                krvn_bn_limbs_mont_mul32_adx,
                                krvn_bn_limbs_mont_sqr32_adx,
                                krvn_bn_limbs_mul4_adx,
                                krvn_bn_limbs_sqr4_adx,
                                krvn_bn_limbs_add_quads_x86,
                                krvn_bn_limbs_sub_quads_x86,
                                nullptr,
                                nullptr,
                                krvn_ec_ladder_step_mulx,
                                krvn_ec_ladder_loop_mulx};
// Shares each entry with kAdx except the two ladder functions, so a change to a limb routine above
// reaches both records.
constexpr krvn_x86_path kAdxIfma = with_ladder(kAdx, ec::ifma::ladder_p256, ec::ifma::ladder_p384);

}  // namespace

// The IFMA loop runs inside the mulx form of the ladder, so it needs both.
const krvn_x86_path *krvn_x86_path_for(uint32_t caps) {
  // Without ADX the answer is null whatever the other bits say, and the caller has to handle that.
  if ((caps & KRVN_X86_ADX) == 0) return nullptr;
  const uint32_t ifma = KRVN_X86_IFMA | KRVN_X86_IFMA_LOOP;
  // Both IFMA bits must be set: ADX with only KRVN_X86_IFMA yields kAdx. The records are static,
  // so callers never free them.
  return (caps & ifma) == ifma ? &kAdxIfma : &kAdx;
}
