// Integer-valued extensions: CRL number, delta CRL indicator and the
// inhibit-any-policy count.
#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/x509v3.h"

namespace {

char *i2s_int(const X509V3_EXT_METHOD *method, void *value) {
  return i2s_ASN1_INTEGER(method, static_cast<const ASN1_INTEGER *>(value));
}

void *s2i_int(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value) {
  return s2i_asn1_int(method, ctx, value);
}

}  // namespace

extern "C" ASN1_INTEGER *s2i_asn1_int(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                      const char *value) {
  (void)ctx;
  return s2i_ASN1_INTEGER(method, value);
}

extern const X509V3_EXT_METHOD krvn_v3_crl_num = {
    88, 0, ASN1_INTEGER_it, nullptr, nullptr, nullptr, nullptr,
    i2s_int, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_delta_crl = {
    140, 0, ASN1_INTEGER_it, nullptr, nullptr, nullptr, nullptr,
    i2s_int, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_inhibit_anyp = {
    748, 0, ASN1_INTEGER_it, nullptr, nullptr, nullptr, nullptr,
    i2s_int, s2i_int, nullptr, nullptr, nullptr, nullptr, nullptr};
