// The numbers of RFC 5054's own SRP groups and the groups' generators as
// read-only static data, shared by every opener: user records and verifier
// bases point at them without owning them.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_prime.h"
#include "include/korvane/bn.h"

namespace {

#include "crypto/bn/bn_srp_values.inc"

template <int N>
constexpr bignum_st constant(const BN_ULONG (&w)[N]) {
  return {const_cast<BN_ULONG *>(w), N, N, 0, BN_FLG_STATIC_DATA};
}

constexpr BN_ULONG kTwoWords[1] = {2}, kFiveWords[1] = {5}, kNineteenWords[1] = {19};

}  // namespace

extern "C" constexpr bignum_st krvn_bn_srp_prime_1024 = constant(kSrp1024N);
extern "C" constexpr bignum_st krvn_bn_srp_prime_1536 = constant(kSrp1536N);
extern "C" constexpr bignum_st krvn_bn_srp_prime_2048 = constant(kSrp2048N);
extern "C" constexpr bignum_st krvn_bn_generator_2 = constant(kTwoWords);
extern "C" constexpr bignum_st krvn_bn_generator_5 = constant(kFiveWords);
extern "C" constexpr bignum_st krvn_bn_generator_19 = constant(kNineteenWords);
