// UTF8String extensions: the subject's signing tool.
#include <cstring>

#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

// Copies UTF-8 strings to and from terminated C text for the signing tool extension. The public
// converters do the work, and the wrappers below only adapt their types to the method table. An
// absent or empty string is treated as an error when writing, so null is the sole sign of failure.
// Each result is a new allocation owned by the caller.
extern "C" char *i2s_ASN1_UTF8STRING(const X509V3_EXT_METHOD *method, const ASN1_UTF8STRING *utf8) {
  (void)method;
  if (utf8 == nullptr || ASN1_STRING_length(utf8) == 0) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  return KRVN_strndup(reinterpret_cast<const char *>(ASN1_STRING_get0_data(utf8)),
                      static_cast<size_t>(ASN1_STRING_length(utf8)));
}

extern "C" ASN1_UTF8STRING *s2i_ASN1_UTF8STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                                const char *str) {
  (void)method;
  (void)ctx;
  if (str == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_NULL_ARGUMENT);
    return nullptr;
  }
  ASN1_UTF8STRING *utf8 = ASN1_UTF8STRING_new();
  // The length leaves out the terminator, which is not part of the ASN.1 value. Empty text is
  // accepted here, though i2s_ASN1_UTF8STRING refuses to print the result.
  if (utf8 == nullptr || !ASN1_STRING_set(utf8, str, static_cast<int>(std::strlen(str)))) {
    ASN1_UTF8STRING_free(utf8);
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  return utf8;
}

namespace {

char *i2s_utf8(const X509V3_EXT_METHOD *method, void *value) {
  return i2s_ASN1_UTF8STRING(method, static_cast<const ASN1_UTF8STRING *>(value));
}

void *s2i_utf8(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str) {
  return s2i_ASN1_UTF8STRING(method, ctx, str);
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_subject_sign_tool = {
    1007, 0, ASN1_UTF8STRING_it, nullptr, nullptr, nullptr, nullptr,
    i2s_utf8, s2i_utf8, nullptr, nullptr, nullptr, nullptr, nullptr};
