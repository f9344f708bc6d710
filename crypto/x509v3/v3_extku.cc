// Object-identifier lists: extended key usage and the three extensions of
// the same form.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidExtKeyUsage = 126;
constexpr int kNidAcceptableResponses = 368;
constexpr int kNidAcceptableCertPolicies = 1303;
constexpr int kNidAcceptablePrivPolicies = 1304;

const ASN1_TEMPLATE kExtendedKeyUsageTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "EXTENDED_KEY_USAGE", ASN1_OBJECT);

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

ConfList *i2v_EXTENDED_KEY_USAGE(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  (void)method;
  const auto *eku = static_cast<const EXTENDED_KEY_USAGE *>(value);
  ConfList *const given = list;
  for (int i = 0; i < sk_ASN1_OBJECT_num(eku); ++i) {
    char text[80];
    i2t_ASN1_OBJECT(text, sizeof text, sk_ASN1_OBJECT_value(eku, i));
    if (!X509V3_add_value(text, nullptr, &list)) {
      if (given == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
  }
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

void *v2i_EXTENDED_KEY_USAGE(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *values) {
  (void)method;
  (void)ctx;
  const int num = sk_CONF_VALUE_num(values);
  EXTENDED_KEY_USAGE *eku = sk_ASN1_OBJECT_new_reserve(nullptr, num);
  if (eku == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    const char *text = val->value != nullptr ? val->value : val->name;
    ASN1_OBJECT *obj = OBJ_txt2obj(text, 0);
    if (obj == nullptr) {
      sk_ASN1_OBJECT_pop_free(eku, ASN1_OBJECT_free);
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_OBJECT_IDENTIFIER, "%s", text);
      return nullptr;
    }
    sk_ASN1_OBJECT_push(eku, obj);  // room reserved above
  }
  return eku;
}

}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(EXTENDED_KEY_USAGE, kExtendedKeyUsageTemplate)
KRVN_ITEM_CODEC_FUNCS(EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE)

extern "C" EXTENDED_KEY_USAGE *EXTENDED_KEY_USAGE_new(void) {
  return krvn::asn1::item_new<EXTENDED_KEY_USAGE>(EXTENDED_KEY_USAGE_it());
}

extern "C" void EXTENDED_KEY_USAGE_free(EXTENDED_KEY_USAGE *a) {
  krvn::asn1::item_free(a, EXTENDED_KEY_USAGE_it());
}

#define KRVN_EKU_METHOD(name, nid)                                                         \
  extern const X509V3_EXT_METHOD name = {                                                  \
      nid, 0, EXTENDED_KEY_USAGE_it, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, \
      i2v_EXTENDED_KEY_USAGE, v2i_EXTENDED_KEY_USAGE, nullptr, nullptr, nullptr};

KRVN_EKU_METHOD(krvn_v3_ext_ku, kNidExtKeyUsage)
KRVN_EKU_METHOD(krvn_v3_ocsp_accresp, kNidAcceptableResponses)
KRVN_EKU_METHOD(krvn_v3_acc_cert_policies, kNidAcceptableCertPolicies)
KRVN_EKU_METHOD(krvn_v3_acc_priv_policies, kNidAcceptablePrivPolicies)
