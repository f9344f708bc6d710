// A key by parameter name, one value or a whole array: read from provider
// keys and, through the control translation, from legacy keys; changed on
// provider keys; and the descriptions of what its key manager reads and
// takes.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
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

// Reads one record; 1 only when the key answered and wrote the value.
int get_one(const EVP_PKEY *pkey, KRVN_PARAM *param) {
  KRVN_PARAM params[] = {*param, KRVN_PARAM_construct_end()};
  const int ok = EVP_PKEY_get_params(pkey, params);
  *param = params[0];
  return ok != 0 && KRVN_PARAM_modified(&params[0]) != 0 ? 1 : 0;
}

// A text or octet string read into the caller's buffer, its length
// reported when asked for; nothing is written past the buffer.
int get_string(const EVP_PKEY *pkey, KRVN_PARAM param, size_t *out_len) {
  if (get_one(pkey, &param) == 0) return 0;
  if (out_len != nullptr) *out_len = param.return_size;
  return 1;
}

}  // namespace

extern "C" {

int EVP_PKEY_get_params(const EVP_PKEY *pkey, KRVN_PARAM params[]) {
  if (pkey != nullptr) {
    if (pkey->keymgmt != nullptr && pkey->keydata != nullptr)
      return evp_keymgmt_get_params(pkey->keymgmt, pkey->keydata, params) > 0 ? 1 : 0;
    if (pkey->type != EVP_PKEY_NONE) return evp_pkey_get_params_to_ctrl(pkey, params) > 0 ? 1 : 0;
  }
  KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INVALID_KEY, 0);
}

int EVP_PKEY_get_int_param(const EVP_PKEY *pkey, const char *key_name, int *out) {
  if (key_name == nullptr) return 0;
  KRVN_PARAM param = KRVN_PARAM_construct_int(key_name, out);
  return get_one(pkey, &param);
}

int EVP_PKEY_get_size_t_param(const EVP_PKEY *pkey, const char *key_name, size_t *out) {
  if (key_name == nullptr) return 0;
  KRVN_PARAM param = KRVN_PARAM_construct_size_t(key_name, out);
  return get_one(pkey, &param);
}

int EVP_PKEY_get_utf8_string_param(const EVP_PKEY *pkey, const char *key_name, char *str, size_t max_buf_sz,
                                   size_t *out_len) {
  if (key_name == nullptr) return 0;
  size_t len = 0;
  if (get_string(pkey, KRVN_PARAM_construct_utf8_string(key_name, str, max_buf_sz), &len) == 0) return 0;
  if (out_len != nullptr) *out_len = len;
  // No room left for the terminator.
  if (len >= max_buf_sz) return 0;
  if (str != nullptr) str[len] = '\0';
  return 1;
}

int EVP_PKEY_get_octet_string_param(const EVP_PKEY *pkey, const char *key_name, unsigned char *buf,
                                    size_t max_buf_sz, size_t *out_len) {
  if (key_name == nullptr) return 0;
  return get_string(pkey, KRVN_PARAM_construct_octet_string(key_name, buf, max_buf_sz), out_len);
}

int EVP_PKEY_get_bn_param(const EVP_PKEY *pkey, const char *key_name, BIGNUM **bn) {
  if (key_name == nullptr || bn == nullptr) return 0;
  unsigned char buffer[kMaxBnBytes] = {};
  unsigned char *big = nullptr;
  size_t big_sz = 0;
  KRVN_PARAM param = KRVN_PARAM_construct_BN(key_name, buffer, sizeof buffer);
  int ret = get_one(pkey, &param);
  // A value longer than the local buffer reports its size: ask again.
  if (ret == 0 && param.return_size != KRVN_PARAM_NOT_MODIFIED && param.return_size > sizeof buffer) {
    big_sz = param.return_size;
    big = static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(big_sz)));
    if (big != nullptr) {
      param = KRVN_PARAM_construct_BN(key_name, big, big_sz);
      ret = get_one(pkey, &param);
    }
  }
  if (ret != 0) ret = KRVN_PARAM_get_BN(&param, bn);
  // Either buffer may hold a private exponent, written or half-written.
  KORVANE_cleanse(buffer, sizeof buffer);
  KRVN_clear_free(big, big_sz);
  return ret;
}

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
