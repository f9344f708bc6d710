// Changing a provider key by parameter name, one value or a whole array,
// and the descriptions of what its key manager reads and takes.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

// The longest big-number magnitude a key parameter carries.
constexpr size_t kMaxBnBytes = 2048;

int set_one(EVP_PKEY *pkey, const KRVN_PARAM &param) {
  KRVN_PARAM params[] = {param, KRVN_PARAM_construct_end()};
  return EVP_PKEY_set_params(pkey, params);
}

}  // namespace

extern "C" {

int EVP_PKEY_set_params(EVP_PKEY *pkey, KRVN_PARAM *params) {
  // Legacy keys are not changed by parameters.
  KRVN_RAISE_RETURN_IF(pkey == nullptr || pkey->keymgmt == nullptr, ERR_LIB_EVP, EVP_R_INVALID_KEY, 0);
  ++pkey->dirty_cnt;
  return evp_keymgmt_set_params(pkey->keymgmt, pkey->keydata, params);
}

const KRVN_PARAM *EVP_PKEY_gettable_params(const EVP_PKEY *pkey) {
  if (pkey == nullptr || pkey->keymgmt == nullptr) return nullptr;
  return EVP_KEYMGMT_gettable_params(pkey->keymgmt);
}

const KRVN_PARAM *EVP_PKEY_settable_params(const EVP_PKEY *pkey) {
  if (pkey == nullptr || pkey->keymgmt == nullptr) return nullptr;
  return EVP_KEYMGMT_settable_params(pkey->keymgmt);
}

int EVP_PKEY_set_int_param(EVP_PKEY *pkey, const char *key_name, int in) {
  if (key_name == nullptr) return 0;
  return set_one(pkey, KRVN_PARAM_construct_int(key_name, &in));
}

int EVP_PKEY_set_size_t_param(EVP_PKEY *pkey, const char *key_name, size_t in) {
  if (key_name == nullptr) return 0;
  return set_one(pkey, KRVN_PARAM_construct_size_t(key_name, &in));
}

int EVP_PKEY_set_utf8_string_param(EVP_PKEY *pkey, const char *key_name, const char *str) {
  if (key_name == nullptr) return 0;
  return set_one(pkey, KRVN_PARAM_construct_utf8_string(key_name, const_cast<char *>(str), 0));
}

int EVP_PKEY_set_octet_string_param(EVP_PKEY *pkey, const char *key_name, const unsigned char *buf,
                                    size_t bsize) {
  if (key_name == nullptr) return 0;
  return set_one(pkey, KRVN_PARAM_construct_octet_string(key_name, const_cast<unsigned char *>(buf), bsize));
}

int EVP_PKEY_set_bn_param(EVP_PKEY *pkey, const char *key_name, const BIGNUM *bn) {
  if (key_name == nullptr || bn == nullptr || pkey == nullptr ||
      (pkey->pkey == nullptr && pkey->keydata == nullptr))
    return 0;
  size_t bsize = (static_cast<size_t>(BN_num_bits(bn)) + 7) / 8;
  if (bsize > kMaxBnBytes) return 0;
  if (bsize == 0) bsize = 1;  // zero is still a number of one byte
  unsigned char buffer[kMaxBnBytes];
  // Written by the record module itself, so that the record is in the
  // order every reader of records expects (the target's own: big-endian).
  KRVN_PARAM param = KRVN_PARAM_construct_BN(key_name, buffer, bsize);
  int ret = 0;
  if (KRVN_PARAM_set_BN(&param, bn) != 0) ret = set_one(pkey, param);
  // The number may be a private exponent.
  KORVANE_cleanse(buffer, bsize);
  return ret;
}

}  // extern "C"
