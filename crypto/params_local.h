// What the parameter-record sources share among themselves: the storage
// unit of arrays made in one block, and big numbers in the machine's order.
#ifndef QUORIX_CRYPTO_PARAMS_LOCAL_H
#define QUORIX_CRYPTO_PARAMS_LOCAL_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "include/korvane/bn.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

// Records the reason against the calling function and gives the failure
// result, as an expression for the conversions' one-line refusals.
#define PARAM_REFUSE(reason) (ERR_raise(ERR_LIB_CRYPTO, (reason)), 0)

namespace krvn::params {

// Values behind the records of a one-block array start on 8-byte boundaries.
constexpr uint32_t kBlockSize = 8;

constexpr uint64_t bytes_to_blocks(uint64_t n) { return (n + kBlockSize - 1) / kBlockSize; }

// Integer records are in the order of the machine running the code, which
// the big-number "native" forms (always the target's) are not on a host.
constexpr bool kRecordBigEndian = std::endian::native == std::endian::big;

// The number in len bytes, two's complement or magnitude; -1 when it does
// not fit.
inline int bn_to_record(const BIGNUM *bn, unsigned char *to, int len, bool is_signed) {
  if (is_signed)
    return kRecordBigEndian ? BN_signed_bn2bin(bn, to, len) : BN_signed_bn2lebin(bn, to, len);
  return kRecordBigEndian ? BN_bn2binpad(bn, to, len) : BN_bn2lebinpad(bn, to, len);
}

inline BIGNUM *bn_from_record(const unsigned char *s, int len, BIGNUM *ret, bool is_signed) {
  if (is_signed)
    return kRecordBigEndian ? BN_signed_bin2bn(s, len, ret) : BN_signed_lebin2bn(s, len, ret);
  return kRecordBigEndian ? BN_bin2bn(s, len, ret) : BN_lebin2bn(s, len, ret);
}

}  // namespace krvn::params

#endif
