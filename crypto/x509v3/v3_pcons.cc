// Policy constraints: two optional skip counts, read and written as
// name/value pairs.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

namespace {

// Turns policy constraints into name/value pairs for printing and builds them from such pairs. The
// field table describes the ASN.1 form, and POLICY_CONSTRAINTS_new and POLICY_CONSTRAINTS_free
// work through the item made from it. The method table at the end ties that item to the two
// converters. A null field means that the count is absent, which is why the reader refuses a
// result with both fields null.
constexpr int kNidPolicyConstraints = 401;

// Both fields are optional integers, so only the context tags 0 and 1 tell them apart when one is
// missing.
const ASN1_TEMPLATE kPolicyConstraintsFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, POLICY_CONSTRAINTS,
                 requireExplicitPolicy, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, POLICY_CONSTRAINTS,
                 inhibitPolicyMapping, ASN1_INTEGER),
};

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(POLICY_CONSTRAINTS, POLICY_CONSTRAINTS, kPolicyConstraintsFields, nullptr)

extern "C" POLICY_CONSTRAINTS *POLICY_CONSTRAINTS_new(void) {
  return krvn::asn1::item_new<POLICY_CONSTRAINTS>(POLICY_CONSTRAINTS_it());
}

extern "C" void POLICY_CONSTRAINTS_free(POLICY_CONSTRAINTS *a) {
  krvn::asn1::item_free(a, POLICY_CONSTRAINTS_it());
}

namespace {

ConfList *i2v_POLICY_CONSTRAINTS(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  (void)method;
  const auto *pcons = static_cast<const POLICY_CONSTRAINTS *>(value);
  // Keeps the caller's list, if there was one: on failure only a list begun here is freed, and a
  // given one is left to its owner.
  ConfList *const given = list;
  if (!X509V3_add_value_int("Require Explicit Policy", pcons->requireExplicitPolicy, &list) ||
      !X509V3_add_value_int("Inhibit Policy Mapping", pcons->inhibitPolicyMapping, &list)) {
    if (given == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
    return nullptr;
  }
  // An empty list stands for nothing to show, since null already means failure.
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

void *v2i_POLICY_CONSTRAINTS(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                             ConfList *values) {
  (void)method;
  (void)ctx;
  // Every early return below frees the half-filled value through this owner; only the final
  // release hands it to the caller.
  krvn::Owned<POLICY_CONSTRAINTS, POLICY_CONSTRAINTS_free> pcons(POLICY_CONSTRAINTS_new());
  if (!pcons) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    ASN1_INTEGER **field = nullptr;
    if (std::strcmp(val->name, "requireExplicitPolicy") == 0)
      field = &pcons->requireExplicitPolicy;
    else if (std::strcmp(val->name, "inhibitPolicyMapping") == 0)
      field = &pcons->inhibitPolicyMapping;
    if (field == nullptr) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_NAME, "%s", val->name);
      return nullptr;
    }
    // A later line replaces an earlier one.
    ASN1_INTEGER *n = nullptr;
    if (!X509V3_get_value_int(val, &n)) return nullptr;
    // The new integer is parsed before the old one goes, so a failed parse leaves the field valid.
    // On the first use the field is null and nothing is freed.
    ASN1_INTEGER_free(*field);
    *field = n;
  }
  // An empty input list skips the loop and is refused here.
  if (pcons->requireExplicitPolicy == nullptr && pcons->inhibitPolicyMapping == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_ILLEGAL_EMPTY_EXTENSION);
    return nullptr;
  }
  return pcons.release();
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_policy_constraints = {
    kNidPolicyConstraints, 0, POLICY_CONSTRAINTS_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_POLICY_CONSTRAINTS, v2i_POLICY_CONSTRAINTS, nullptr, nullptr, nullptr};
