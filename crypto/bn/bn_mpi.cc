// The MPI form: a 32-bit big-endian length, then the big-endian magnitude
// whose first bit is the sign.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/byte_order.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

extern "C" {

int BN_bn2mpi(const BIGNUM *a, unsigned char *d) {
  const int bits = BN_num_bits(a);
  const int num = (bits + 7) / 8;
  // A magnitude whose top bit would land on the sign bit gets a zero byte.
  const int ext = (bits > 0 && bits % 8 == 0) ? 1 : 0;
  if (d == nullptr) return num + 4 + ext;
  krvn::store_be32(d, static_cast<uint32_t>(num + ext));
  if (ext != 0) d[4] = 0;
  BN_bn2bin(a, d + 4 + ext);
  if (a->neg != 0) d[4] |= 0x80;
  return num + 4 + ext;
}

BIGNUM *BN_mpi2bn(const unsigned char *d, int n, BIGNUM *ain) {
  KRVN_RAISE_RETURN_IF(n < 4 || (d[0] & 0x80) != 0, ERR_LIB_BN, BN_R_INVALID_LENGTH, nullptr);
  const uint32_t len = krvn::load_be32(d);
  KRVN_RAISE_RETURN_IF(static_cast<uint64_t>(len) + 4 != static_cast<uint64_t>(n),
                       ERR_LIB_BN, BN_R_ENCODING_ERROR, nullptr);
  BIGNUM *a = ain != nullptr ? ain : BN_new();
  if (a == nullptr) return nullptr;
  if (len == 0) {
    a->neg = 0;
    a->top = 0;
    return a;
  }
  d += 4;
  const bool neg = (d[0] & 0x80) != 0;
  if (BN_bin2bn(d, static_cast<int>(len), a) == nullptr) {
    if (ain == nullptr) BN_free(a);
    return nullptr;
  }
  if (neg) {
    a->neg = 1;
    // The sign bit was read as the top bit of the magnitude.
    BN_clear_bit(a, BN_num_bits(a) - 1);
  }
  return a;
}

}  // extern "C"
