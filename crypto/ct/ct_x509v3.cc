// The three certificate-transparency extensions as the extension machinery
// knows them. Where a list was found decides what its timestamps signed:
// one in a certificate was issued for the precertificate, one in a status
// response for the certificate itself.
#include "include/internal/ct.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/x509v3.h"

namespace {

void free_list(void *list) { SCT_LIST_free(static_cast<KORVANE_STACK_OF(SCT) *>(list)); }

int i2d_list(const void *list, unsigned char **out) {
  return i2d_SCT_LIST(static_cast<const KORVANE_STACK_OF(SCT) *>(list), out);
}

void *d2i_list_from(void *reuse, const unsigned char **in, long len, sct_source_t source) {
  KORVANE_STACK_OF(SCT) **slot = static_cast<KORVANE_STACK_OF(SCT) **>(reuse);
  KORVANE_STACK_OF(SCT) *list = d2i_SCT_LIST(slot, in, len);
  if (list == nullptr) return nullptr;
  for (int i = 0; i < sk_SCT_num(list); ++i) {
    if (!SCT_set_source(sk_SCT_value(list, i), source)) {
      SCT_LIST_free(list);
      if (slot != nullptr) *slot = nullptr;
      return nullptr;
    }
  }
  return list;
}

void *x509_ext_d2i_SCT_LIST(void *reuse, const unsigned char **in, long len) {
  return d2i_list_from(reuse, in, len, SCT_SOURCE_X509V3_EXTENSION);
}

void *ocsp_ext_d2i_SCT_LIST(void *reuse, const unsigned char **in, long len) {
  return d2i_list_from(reuse, in, len, SCT_SOURCE_OCSP_STAPLED_RESPONSE);
}

int i2r_SCT_LIST(const X509V3_EXT_METHOD *, void *list, BIO *out, int indent) {
  SCT_LIST_print(static_cast<const KORVANE_STACK_OF(SCT) *>(list), out, indent, "\n", nullptr);
  return 1;
}

char *i2s_poison(const X509V3_EXT_METHOD *, void *) { return KRVN_strdup("NULL"); }

// The poison says all it says by being there: any text makes a NULL.
void *s2i_poison(const X509V3_EXT_METHOD *, X509V3_CTX *, const char *) { return ASN1_NULL_new(); }

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_ct_precert_scts = {
    951,     0,       nullptr,      nullptr, free_list, x509_ext_d2i_SCT_LIST, i2d_list, nullptr, nullptr,
    nullptr, nullptr, i2r_SCT_LIST, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_ct_precert_poison = {952,     0,       ASN1_NULL_it, nullptr,    nullptr,
                                                            nullptr, nullptr, i2s_poison,   s2i_poison, nullptr,
                                                            nullptr, nullptr, nullptr,      nullptr};

extern const X509V3_EXT_METHOD krvn_v3_ct_cert_scts = {
    954,     0,       nullptr,      nullptr, free_list, ocsp_ext_d2i_SCT_LIST, i2d_list, nullptr, nullptr,
    nullptr, nullptr, i2r_SCT_LIST, nullptr, nullptr};
