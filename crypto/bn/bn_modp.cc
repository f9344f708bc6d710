// The prime moduli of the Diffie-Hellman MODP groups of RFC 2409 and
// RFC 3526, and the product of the small odd primes the RSA key checks use.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_prime.h"
#include "include/korvane/bn.h"

namespace {

#include "crypto/bn/bn_modp_values.inc"

template <int N>
constexpr bignum_st constant(const BN_ULONG (&w)[N]) {
  return {const_cast<BN_ULONG *>(w), N, N, 0, BN_FLG_STATIC_DATA};
}

// Shared by every opener and never written: growth refuses static data.
constexpr bignum_st kModp1536 = constant(kModp1536Words);
constexpr bignum_st kModp2048 = constant(kModp2048Words);
constexpr bignum_st kSmallFactors = constant(kSmallFactorWords);

BIGNUM *copy_or_dup(const bignum_st &v, BIGNUM *bn) {
  if (bn == nullptr) return BN_dup(&v);
  return BN_copy(bn, &v);
}

}  // namespace

// Named, so that the SRP group table can point at them from read-only data.
extern "C" constexpr bignum_st krvn_bn_rfc3526_prime_3072 = constant(kModp3072Words);
extern "C" constexpr bignum_st krvn_bn_rfc3526_prime_4096 = constant(kModp4096Words);
extern "C" constexpr bignum_st krvn_bn_rfc3526_prime_6144 = constant(kModp6144Words);
extern "C" constexpr bignum_st krvn_bn_rfc3526_prime_8192 = constant(kModp8192Words);

extern "C" {

const BIGNUM *krvn_bn_get0_small_factors(void) { return &kSmallFactors; }

const BIGNUM *krvn_bn_get0_rfc3526_prime(int bits) {
  switch (bits) {
    case 1536: return &kModp1536;
    case 2048: return &kModp2048;
    case 3072: return &krvn_bn_rfc3526_prime_3072;
    case 4096: return &krvn_bn_rfc3526_prime_4096;
    case 6144: return &krvn_bn_rfc3526_prime_6144;
    case 8192: return &krvn_bn_rfc3526_prime_8192;
    default: return nullptr;
  }
}

BIGNUM *BN_get_rfc2409_prime_768(BIGNUM *bn) {
  return BN_bin2bn(kModp768Bytes, static_cast<int>(sizeof kModp768Bytes), bn);
}

BIGNUM *BN_get_rfc2409_prime_1024(BIGNUM *bn) {
  return BN_bin2bn(kModp1024Bytes, static_cast<int>(sizeof kModp1024Bytes), bn);
}

BIGNUM *BN_get_rfc3526_prime_1536(BIGNUM *bn) { return copy_or_dup(kModp1536, bn); }
BIGNUM *BN_get_rfc3526_prime_2048(BIGNUM *bn) { return copy_or_dup(kModp2048, bn); }
BIGNUM *BN_get_rfc3526_prime_3072(BIGNUM *bn) { return copy_or_dup(krvn_bn_rfc3526_prime_3072, bn); }
BIGNUM *BN_get_rfc3526_prime_4096(BIGNUM *bn) { return copy_or_dup(krvn_bn_rfc3526_prime_4096, bn); }
BIGNUM *BN_get_rfc3526_prime_6144(BIGNUM *bn) { return copy_or_dup(krvn_bn_rfc3526_prime_6144, bn); }
BIGNUM *BN_get_rfc3526_prime_8192(BIGNUM *bn) { return copy_or_dup(krvn_bn_rfc3526_prime_8192, bn); }

}  // extern "C"
