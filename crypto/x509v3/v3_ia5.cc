// The seven Netscape string extensions: an IA5String to and from text.
#include <cstring>

#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

extern "C" char *i2s_ASN1_IA5STRING(const X509V3_EXT_METHOD *method, const ASN1_IA5STRING *ia5) {
  (void)method;
  if (ia5 == nullptr || ASN1_STRING_length(ia5) <= 0) return nullptr;
  return KRVN_strndup(reinterpret_cast<const char *>(ASN1_STRING_get0_data(ia5)),
                      static_cast<size_t>(ASN1_STRING_length(ia5)));
}

extern "C" ASN1_IA5STRING *s2i_ASN1_IA5STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                              const char *str) {
  (void)method;
  (void)ctx;
  if (str == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_NULL_ARGUMENT);
    return nullptr;
  }
  ASN1_IA5STRING *ia5 = ASN1_IA5STRING_new();
  if (ia5 == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  if (!ASN1_STRING_set(ia5, str, static_cast<int>(std::strlen(str)))) {
    ASN1_IA5STRING_free(ia5);
    return nullptr;
  }
  return ia5;
}

namespace {

char *i2s_ia5(const X509V3_EXT_METHOD *method, void *value) {
  return i2s_ASN1_IA5STRING(method, static_cast<const ASN1_IA5STRING *>(value));
}

void *s2i_ia5(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str) {
  return s2i_ASN1_IA5STRING(method, ctx, str);
}

}  // namespace

#define KRVN_IA5_METHOD(name, nid)                                                               \
  extern const X509V3_EXT_METHOD name = {nid,     0,       ASN1_IA5STRING_it, nullptr, nullptr, \
                                         nullptr, nullptr, i2s_ia5,           s2i_ia5, nullptr, \
                                         nullptr, nullptr, nullptr,           nullptr};

KRVN_IA5_METHOD(krvn_v3_ns_base_url, 72)
KRVN_IA5_METHOD(krvn_v3_ns_revocation_url, 73)
KRVN_IA5_METHOD(krvn_v3_ns_ca_revocation_url, 74)
KRVN_IA5_METHOD(krvn_v3_ns_renewal_url, 75)
KRVN_IA5_METHOD(krvn_v3_ns_ca_policy_url, 76)
KRVN_IA5_METHOD(krvn_v3_ns_ssl_server_name, 77)
KRVN_IA5_METHOD(krvn_v3_ns_comment, 78)
