// The TLS feature list: the extension numbers a server promises to send,
// by name where the table has one.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

namespace {

// Converts between a list of integers and its text form, using one small name table in both
// directions. Reading takes each pair to feature_number, which knows the table's names and plain
// decimal numbers. Writing prefers a name from the table and falls back to the number itself. The
// list type has no structure around it: a TLS_FEATURE is the stack of integers.
constexpr int kNidTlsFeature = 1020;

const ASN1_TEMPLATE kTlsFeatureTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "TLS_FEATURE", ASN1_INTEGER);

struct FeatureName {
  long num;
  const char *name;
};
constexpr FeatureName kFeatureNames[] = {{5, "status_request"}, {17, "status_request_v2"}};

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

ConfList *i2v_TLS_FEATURE(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  (void)method;
  const auto *tls = static_cast<const TLS_FEATURE *>(value);
  // Remembers whether the caller supplied a list, since X509V3_add_value may create one through
  // &list. On failure only a list created here is freed; the caller's own stays, with the pairs
  // added so far.
  ConfList *const given = list;
  for (int i = 0; i < sk_ASN1_INTEGER_num(tls); ++i) {
    const ASN1_INTEGER *ai = sk_ASN1_INTEGER_value(tls, i);
    const long num = ASN1_INTEGER_get(ai);
    const char *name = nullptr;
    for (const auto &f : kFeatureNames)
      if (f.num == num) name = f.name;
    const int ok = name != nullptr ? X509V3_add_value(nullptr, name, &list)
                                   : X509V3_add_value_int(nullptr, ai, &list);
    if (!ok) {
      if (given == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
  }
  // An empty feature list gives an empty list and not null, which would read as a failure.
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

// The feature number of a name or of the whole text in decimal; -1 when
// it is neither or lies outside 0 to 65535.
long feature_number(const char *text) {
  // Names are tried first and without regard to case, so "Status_Request" gives 5.
  for (const auto &f : kFeatureNames)
    if (KORVANE_strcasecmp(text, f.name) == 0) return f.num;
  // Without this check the loop would not run and empty text would come out as feature 0.
  if (*text == '\0') return -1;
  long num = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    num = num * 10 + (*p - '0');
    // Testing after each digit keeps num small enough that the next step cannot overflow, however
    // long the text. "65535" passes, "65536" fails at its last digit, and "0005" is 5.
    if (num > 65535) return -1;
  }
  return num;
}

void *v2i_TLS_FEATURE(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *nval) {
  (void)method;
  (void)ctx;
  TLS_FEATURE *tlsf = sk_ASN1_INTEGER_new_null();
  if (tlsf == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(nval, i);
    // An item without a colon has only a name, so "status_request" alone and a pair with that
    // value both work.
    const char *text = val->value != nullptr ? val->value : val->name;
    const long num = feature_number(text);
    if (num < 0) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_SYNTAX, "name=%s, value=%s",
                     val->name != nullptr ? val->name : "", val->value != nullptr ? val->value : "");
      sk_ASN1_INTEGER_pop_free(tlsf, ASN1_INTEGER_free);
      return nullptr;
    }
    ASN1_INTEGER *ai = ASN1_INTEGER_new();
    // Once pushed, the integer belongs to the list; if any of these steps fails it does not, and
    // is freed separately.
    if (ai == nullptr || !ASN1_INTEGER_set(ai, num) || !sk_ASN1_INTEGER_push(tlsf, ai)) {
      ASN1_INTEGER_free(ai);
      sk_ASN1_INTEGER_pop_free(tlsf, ASN1_INTEGER_free);
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
  }
  return tlsf;
}

}  // namespace

extern "C" const ASN1_ITEM *TLS_FEATURE_it(void);
KRVN_ASN1_ITEM_TEMPLATE_ITEM(TLS_FEATURE, kTlsFeatureTemplate)

extern "C" TLS_FEATURE *TLS_FEATURE_new(void) {
  // Allocation and release both go through the item, which describes the stack as well as the
  // integers in it.
  return krvn::asn1::item_new<TLS_FEATURE>(TLS_FEATURE_it());
}

extern "C" void TLS_FEATURE_free(TLS_FEATURE *a) { krvn::asn1::item_free(a, TLS_FEATURE_it()); }

extern const X509V3_EXT_METHOD krvn_v3_tls_feature = {
    kNidTlsFeature, 0, TLS_FEATURE_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_TLS_FEATURE, v2i_TLS_FEATURE, nullptr, nullptr, nullptr};
