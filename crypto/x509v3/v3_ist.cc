// The issuer's signing tool: four UTF8Strings naming the tools and their
// certificates.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidIssuerSignTool = 1008;

const ASN1_TEMPLATE kSignToolFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ISSUER_SIGN_TOOL, signTool, ASN1_UTF8STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ISSUER_SIGN_TOOL, cATool, ASN1_UTF8STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ISSUER_SIGN_TOOL, signToolCert, ASN1_UTF8STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ISSUER_SIGN_TOOL, cAToolCert, ASN1_UTF8STRING),
};

struct Field {
  const char *name;
  const char *label;
  ASN1_UTF8STRING *ISSUER_SIGN_TOOL::*member;
};
constexpr Field kFields[] = {
    {"signTool", "signTool    : ", &ISSUER_SIGN_TOOL::signTool},
    {"cATool", "cATool      : ", &ISSUER_SIGN_TOOL::cATool},
    {"signToolCert", "signToolCert: ", &ISSUER_SIGN_TOOL::signToolCert},
    {"cAToolCert", "cAToolCert  : ", &ISSUER_SIGN_TOOL::cAToolCert},
};

}  // namespace

extern "C" ISSUER_SIGN_TOOL *v2i_issuer_sign_tool(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                                  KORVANE_STACK_OF(CONF_VALUE) *nval) {
  (void)method;
  (void)ctx;
  krvn::Owned<ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL_free> ist(ISSUER_SIGN_TOOL_new());
  if (!ist) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(nval, i);
    if (cnf == nullptr) continue;
    const Field *f = nullptr;
    for (const Field &k : kFields)
      if (std::strcmp(cnf->name, k.name) == 0) f = &k;
    if (f == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_INVALID_ARGUMENT);
      return nullptr;
    }
    ASN1_UTF8STRING *s = cnf->value != nullptr ? ASN1_UTF8STRING_new() : nullptr;
    if (s == nullptr ||
        !ASN1_STRING_set(s, cnf->value, static_cast<int>(std::strlen(cnf->value)))) {
      ASN1_UTF8STRING_free(s);
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
    // A repeated name replaces the earlier field.
    ASN1_UTF8STRING_free(ist.get()->*(f->member));
    ist.get()->*(f->member) = s;
  }
  return ist.release();
}

extern "C" int i2r_issuer_sign_tool(const X509V3_EXT_METHOD *method, const ISSUER_SIGN_TOOL *ist,
                                    BIO *out, int indent) {
  (void)method;
  if (ist == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  bool first = true;
  for (const Field &f : kFields) {
    const ASN1_UTF8STRING *s = ist->*(f.member);
    if (s == nullptr) continue;
    if (!first) BIO_printf(out, "\n");
    first = false;
    BIO_printf(out, "%*s%s", indent, "", f.label);
    BIO_write(out, ASN1_STRING_get0_data(s), ASN1_STRING_length(s));
  }
  return 1;
}

namespace {

void *v2i_ist(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval) {
  return v2i_issuer_sign_tool(method, ctx, nval);
}

int i2r_ist(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  return i2r_issuer_sign_tool(method, static_cast<const ISSUER_SIGN_TOOL *>(value), out, indent);
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL, kSignToolFields, nullptr)
KRVN_ITEM_FUNCS(ISSUER_SIGN_TOOL)

extern const X509V3_EXT_METHOD krvn_v3_issuer_sign_tool = {
    kNidIssuerSignTool, X509V3_EXT_MULTILINE, ISSUER_SIGN_TOOL_it, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, v2i_ist, i2r_ist, nullptr,
    nullptr};
