// Raw key bytes: the private and public keys of the types that have a raw
// form, and the key bytes of MAC keys.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

// Where an export's raw key goes: the caller's buffer (capacity in *len
// on entry) or only its length.
struct RawTarget {
  const char *name;
  unsigned char *buf;
  size_t *len;
};

// A key longer than the caller's buffer is not written at all; the
// length word then holds what the key needs.
int take_raw_key(const KRVN_PARAM params[], void *arg) {
  auto *target = static_cast<RawTarget *>(arg);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, target->name);
  if (p == nullptr) return 0;
  const void *value = nullptr;
  size_t n = 0;
  if (KRVN_PARAM_get_octet_string_ptr(p, &value, &n) == 0) return 0;
  if (target->buf != nullptr) {
    if (n > *target->len) {
      *target->len = n;
      return 0;
    }
    std::memcpy(target->buf, value, n);
  }
  *target->len = n;
  return 1;
}

int get_raw_key(const EVP_PKEY *pkey, unsigned char *buf, size_t *len, int selection, const char *name,
                EVP_PKEY_ASN1_GET_RAW_FN *evp_pkey_asn1_method_st::*getter) {
  if (pkey->keymgmt != nullptr) {
    RawTarget target = {name, buf, len};
    return evp_keymgmt_util_export(pkey, selection, take_raw_key, &target);
  }
  KRVN_RAISE_RETURN_IF(pkey->ameth == nullptr || pkey->ameth->*getter == nullptr, ERR_LIB_EVP,
                       EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, 0);
  KRVN_RAISE_RETURN_IF(krvn_call(pkey->ameth->*getter, pkey, buf, len) == 0, ERR_LIB_EVP, EVP_R_GET_RAW_KEY_FAILED,
                       0);
  return 1;
}

// The key bytes of a MAC key of exactly the given type.
const unsigned char *mac_key(const EVP_PKEY *pkey, int type, int reason, size_t *len) {
  KRVN_RAISE_RETURN_IF(pkey->type != type, ERR_LIB_EVP, reason, nullptr);
  const auto *os = static_cast<const ASN1_OCTET_STRING *>(evp_pkey_get_legacy(const_cast<EVP_PKEY *>(pkey)));
  if (os == nullptr) return nullptr;
  *len = static_cast<size_t>(ASN1_STRING_length(os));
  return ASN1_STRING_get0_data(os);
}

}  // namespace

extern "C" {

int EVP_PKEY_get_raw_private_key(const EVP_PKEY *pkey, unsigned char *priv, size_t *len) {
  return get_raw_key(pkey, priv, len, KRVN_KEYMGMT_SELECT_PRIVATE_KEY, "priv", &evp_pkey_asn1_method_st::get_priv_key);
}

int EVP_PKEY_get_raw_public_key(const EVP_PKEY *pkey, unsigned char *pub, size_t *len) {
  return get_raw_key(pkey, pub, len, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "pub", &evp_pkey_asn1_method_st::get_pub_key);
}

const unsigned char *EVP_PKEY_get0_hmac(const EVP_PKEY *pkey, size_t *len) {
  return mac_key(pkey, EVP_PKEY_HMAC, EVP_R_EXPECTING_AN_HMAC_KEY, len);
}

const unsigned char *EVP_PKEY_get0_poly1305(const EVP_PKEY *pkey, size_t *len) {
  return mac_key(pkey, EVP_PKEY_POLY1305, EVP_R_EXPECTING_A_POLY1305_KEY, len);
}

const unsigned char *EVP_PKEY_get0_siphash(const EVP_PKEY *pkey, size_t *len) {
  return mac_key(pkey, EVP_PKEY_SIPHASH, EVP_R_EXPECTING_A_SIPHASH_KEY, len);
}

}  // extern "C"
