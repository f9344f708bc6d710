// Attribute-certificate extensions of this family: the null-valued
// indirect-issuer and group flags, and the issued-on-behalf-of name.
#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/x509v3.h"

namespace {

// Each id becomes the first field of one of the records at the end.
constexpr int kNidIndirectIssuer = 1305;
constexpr int kNidIssuedOnBehalfOf = 1308;
constexpr int kNidGroupAc = 1310;

// Adapts the typed public printer to the void * signature the record requires.
int i2r_iobo(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  return i2r_ISSUED_ON_BEHALF_OF(method, static_cast<const GENERAL_NAME *>(value), out, indent);
}

}  // namespace

char *krvn_v3_null_i2s(const X509V3_EXT_METHOD *method, void *value) {
  (void)method;
  (void)value;
  // A fresh copy rather than the literal, because the caller gets a char * of its own to free.
  return KRVN_strdup("NULL");
}

// The text carries nothing: the value is the NULL itself.
void *krvn_v3_null_s2i(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str) {
  (void)method;
  (void)ctx;
  (void)str;
  // Whatever the text, even a null pointer, the result is a new NULL value, or null if it cannot
  // be made.
  return ASN1_NULL_new();
}

int krvn_v3_null_i2r(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  (void)method;
  (void)value;
  (void)out;
  (void)indent;
  // Success without output: the extension has no content beyond its presence.
  return 1;
}

extern "C" int i2r_ISSUED_ON_BEHALF_OF(const X509V3_EXT_METHOD *method, const GENERAL_NAME *gen,
                                       BIO *out, int indent) {
  (void)method;
  // The steps are joined so that the first failure stops the rest and gives 0. The indent is
  // tested with >= 0 because an indent of 0 writes no characters.
  return BIO_printf(out, "%*s", indent, "") >= 0 && GENERAL_NAME_print_text(out, gen) > 0 &&
         BIO_puts(out, "\n") > 0;
}

// The string and raw slots share one helper, as both ignore their text.
#define KRVN_NULL_METHOD(name, nid)                                                          \
  extern const X509V3_EXT_METHOD name = {nid,      0,        ASN1_NULL_it, nullptr,          \
                                         nullptr,  nullptr,  nullptr,      krvn_v3_null_i2s, \
                                         krvn_v3_null_s2i, nullptr, nullptr, krvn_v3_null_i2r, \
                                         krvn_v3_null_s2i, nullptr};

// The group flag below differs only in its id.
KRVN_NULL_METHOD(krvn_v3_indirect_issuer, kNidIndirectIssuer)
KRVN_NULL_METHOD(krvn_v3_group_ac, kNidGroupAc)

extern const X509V3_EXT_METHOD krvn_v3_issued_on_behalf_of = {
    kNidIssuedOnBehalfOf, 0, GENERAL_NAME_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_iobo, nullptr, nullptr};
