// Cipher parameters as ASN.1 values: through the record's own functions,
// the default forms by mode, or the provider's DER encoding of the value.
#include "include/internal/evp_cipher_asn1.h"

#include <cstdint>
#include <cstring>

#include "include/internal/asn1_octet_int.h"
#include "include/internal/evp_cipher.h"
#include "crypto/evp/algor_params.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

constexpr int kUnsupported = -2;
// The older name first: a provider answering both is read by the newer.
constexpr const char *kAlgorParamNames[] = {KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD,
                                            KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS};
constexpr size_t kAlgorParamNameCount = sizeof kAlgorParamNames / sizeof kAlgorParamNames[0];

int mode_of(const EVP_CIPHER *cipher) { return static_cast<int>(cipher->flags & EVP_CIPH_MODE); }

bool custom_asn1(const EVP_CIPHER *cipher) { return (cipher->flags & EVP_CIPH_FLAG_CUSTOM_ASN1) != 0; }

// The reports both directions share: unsupported modes, and every other
// failure as a parameter error.
int report(int ret) {
  if (ret == kUnsupported) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_CIPHER);
    return -1;
  }
  if (ret <= 0) ERR_raise(ERR_LIB_EVP, EVP_R_CIPHER_PARAMETER_ERROR);
  return ret < -1 ? -1 : ret;
}

bool sized_mode_only(int mode) {
  return mode == EVP_CIPH_CCM_MODE || mode == EVP_CIPH_XTS_MODE || mode == EVP_CIPH_OCB_MODE;
}

// The context's IV length when it fits the IV buffers, else -1.
int usable_iv_length(const EVP_CIPHER_CTX *c) {
  const int n = EVP_CIPHER_CTX_get_iv_length(c);
  return n >= 0 && n <= EVP_MAX_IV_LENGTH ? n : -1;
}

// An OCTET STRING of exactly the context's IV length, made the context's
// IV; the IV length, or -1.
int take_iv(EVP_CIPHER_CTX *c, const ASN1_TYPE *type) {
  const int n = usable_iv_length(c);
  if (n < 0) return -1;
  unsigned char iv[EVP_MAX_IV_LENGTH];
  if (ASN1_TYPE_get_octetstring(type, iv, n) != n) return -1;
  if (EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, iv, -1) == 0) return -1;
  return n;
}

}  // namespace

extern "C" {

int evp_cipher_set_asn1_aead_params(EVP_CIPHER_CTX *, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params) {
  return krvn_asn1_type_set_octetstring_int(type, asn1_params->tag_len, asn1_params->iv, asn1_params->iv_len);
}

int evp_cipher_get_asn1_aead_params(EVP_CIPHER_CTX *, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params) {
  unsigned char iv[sizeof asn1_params->iv];
  long tag_len = 0;
  const int n = krvn_asn1_type_get_octetstring_int(type, &tag_len, iv, sizeof iv);
  if (n <= 0 || n > static_cast<int>(sizeof iv)) return -1;
  std::memcpy(asn1_params->iv, iv, static_cast<size_t>(n));
  asn1_params->iv_len = n;
  asn1_params->tag_len = static_cast<int>(tag_len);
  return n;
}

int evp_cipher_param_to_asn1_ex(EVP_CIPHER_CTX *c, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params) {
  const EVP_CIPHER *cipher = c != nullptr ? c->cipher : nullptr;
  if (cipher == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_CIPHER_PARAMETER_ERROR);
    return -1;
  }
  int ret;
  if (cipher->set_asn1_parameters != nullptr) {
    ret = krvn_call(cipher->set_asn1_parameters, c, type);
  } else if (!custom_asn1(cipher)) {
    const int mode = mode_of(cipher);
    if (mode == EVP_CIPH_WRAP_MODE) {
      // Only the triple-DES wrap has a parameter, and it is NULL.
      if (EVP_CIPHER_is_a(cipher, "id-smime-alg-CMS3DESwrap") != 0) ASN1_TYPE_set(type, V_ASN1_NULL, nullptr);
      ret = 1;
    } else if (mode == EVP_CIPH_GCM_MODE) {
      ret = type != nullptr && asn1_params != nullptr ? evp_cipher_set_asn1_aead_params(c, type, asn1_params) : 0;
    } else if (sized_mode_only(mode)) {
      ret = kUnsupported;
    } else {
      ret = EVP_CIPHER_set_asn1_iv(c, type);
    }
  } else if (cipher->prov != nullptr) {
    // The provider answers with the DER of the value; it is decoded into
    // the caller's value.
    X509_ALGOR alg = {nullptr, type};
    ret = EVP_CIPHER_CTX_get_algor_params(c, &alg);
    if (alg.parameter != type) ASN1_TYPE_free(alg.parameter);
  } else {
    ret = kUnsupported;
  }
  return report(ret);
}

int evp_cipher_asn1_to_param_ex(EVP_CIPHER_CTX *c, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params) {
  const EVP_CIPHER *cipher = c != nullptr ? c->cipher : nullptr;
  if (cipher == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_CIPHER_PARAMETER_ERROR);
    return -1;
  }
  int ret;
  if (cipher->get_asn1_parameters != nullptr) {
    ret = krvn_call(cipher->get_asn1_parameters, c, type);
  } else if (!custom_asn1(cipher)) {
    const int mode = mode_of(cipher);
    if (mode == EVP_CIPH_WRAP_MODE) {
      ret = 1;
    } else if (mode == EVP_CIPH_GCM_MODE) {
      ret = type != nullptr && asn1_params != nullptr ? evp_cipher_get_asn1_aead_params(c, type, asn1_params) : 0;
    } else if (sized_mode_only(mode)) {
      ret = kUnsupported;
    } else {
      ret = type == nullptr ? 1 : take_iv(c, type) < 0 ? -1 : 1;
    }
  } else if (cipher->prov != nullptr) {
    X509_ALGOR alg = {nullptr, type};
    ret = EVP_CIPHER_CTX_set_algor_params(c, &alg);
  } else {
    ret = kUnsupported;
  }
  return report(ret);
}

int EVP_CIPHER_param_to_asn1(EVP_CIPHER_CTX *c, ASN1_TYPE *type) { return evp_cipher_param_to_asn1_ex(c, type, nullptr); }

int EVP_CIPHER_asn1_to_param(EVP_CIPHER_CTX *c, ASN1_TYPE *type) { return evp_cipher_asn1_to_param_ex(c, type, nullptr); }

int EVP_CIPHER_set_asn1_iv(EVP_CIPHER_CTX *c, ASN1_TYPE *type) {
  if (type == nullptr) return 0;
  const int n = usable_iv_length(c);
  if (n < 0) return 0;
  // Without the initial IV there are no bytes to write: fail rather than
  // write a value of undefined bytes.
  const unsigned char *iv = EVP_CIPHER_CTX_initial_iv(c);
  if (iv == nullptr) return 0;
  return ASN1_TYPE_set_octetstring(type, iv, n);
}

int EVP_CIPHER_get_asn1_iv(EVP_CIPHER_CTX *c, ASN1_TYPE *type) {
  if (type == nullptr) return 0;
  return take_iv(c, type);
}

int EVP_CIPHER_CTX_set_algor_params(EVP_CIPHER_CTX *ctx, const X509_ALGOR *alg) {
  return krvn::algor::set_params([ctx](const KRVN_PARAM *p) { return EVP_CIPHER_CTX_set_params(ctx, p); },
                                 kAlgorParamNames, kAlgorParamNameCount, alg);
}

int EVP_CIPHER_CTX_get_algor_params(EVP_CIPHER_CTX *ctx, X509_ALGOR *alg) {
  return krvn::algor::get_params([ctx](KRVN_PARAM *p) { return EVP_CIPHER_CTX_get_params(ctx, p); },
                                 kAlgorParamNames, kAlgorParamNameCount, alg);
}

int EVP_CIPHER_CTX_get_algor(EVP_CIPHER_CTX *ctx, X509_ALGOR **alg) {
  return krvn::algor::get_algor([ctx](KRVN_PARAM *p) { return EVP_CIPHER_CTX_get_params(ctx, p); },
                                KRVN_CIPHER_PARAM_ALGORITHM_ID, alg);
}
}
