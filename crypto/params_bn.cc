// Big numbers in and out of parameter records. A signed record holds two's
// complement, an unsigned one the magnitude, both in the machine's byte
// order and at the record's full size.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "crypto/params_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

// The conversions belong to the record module and report under its name.
#undef KRVN_FILE
#define KRVN_FILE "crypto/params"

extern "C" {

int KRVN_PARAM_get_BN(const KRVN_PARAM *p, BIGNUM **val) {
  if (val == nullptr || p == nullptr || p->data == nullptr)
    return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER);
  BIGNUM *b = nullptr;
  // No number spans more bytes than an int counts; such a record cannot be read.
  const int len = p->data_size <= INT_MAX ? static_cast<int>(p->data_size) : -1;
  const auto *data = static_cast<const unsigned char *>(p->data);
  switch (p->data_type) {
    case KRVN_PARAM_UNSIGNED_INTEGER:
      if (len >= 0) b = krvn::params::bn_from_record(data, len, *val, false);
      break;
    case KRVN_PARAM_INTEGER:
      if (len >= 0) b = krvn::params::bn_from_record(data, len, *val, true);
      break;
    default:
      ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
      break;
  }
  if (b == nullptr) return PARAM_REFUSE(ERR_R_BN_LIB);
  *val = b;
  return 1;
}

int KRVN_PARAM_set_BN(KRVN_PARAM *p, const BIGNUM *val) {
  if (p == nullptr) return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER);
  p->return_size = 0;
  if (val == nullptr) return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER);
  if (p->data_type == KRVN_PARAM_UNSIGNED_INTEGER && BN_is_negative(val))
    return PARAM_REFUSE(CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);

  uint32_t bytes = static_cast<uint32_t>(BN_num_bytes(val));
  if (p->data_type == KRVN_PARAM_INTEGER) ++bytes;  // room for the sign bit
  if (bytes == 0) bytes = 1;                        // zero still takes a byte
  p->return_size = bytes;
  if (p->data == nullptr) return 1;
  if (p->data_size < bytes) return PARAM_REFUSE(CRYPTO_R_TOO_SMALL_BUFFER);

  p->return_size = p->data_size;
  auto *data = static_cast<unsigned char *>(p->data);
  const int len = p->data_size <= INT_MAX ? static_cast<int>(p->data_size) : -1;
  switch (p->data_type) {
    case KRVN_PARAM_UNSIGNED_INTEGER:
      if (len >= 0 && krvn::params::bn_to_record(val, data, len, false) >= 0) return 1;
      return PARAM_REFUSE(CRYPTO_R_INTEGER_OVERFLOW);
    case KRVN_PARAM_INTEGER:
      if (len >= 0 && krvn::params::bn_to_record(val, data, len, true) >= 0) return 1;
      return PARAM_REFUSE(CRYPTO_R_INTEGER_OVERFLOW);
    default:
      return PARAM_REFUSE(CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  }
}

}  // extern "C"
