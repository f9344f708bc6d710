// Policy data: one policy as a certificate asserts it, or as the tree
// derives it, with its qualifiers and the policies it maps to.
#include "include/internal/x509_policy.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

extern "C" {

void krvn_policy_data_free(X509_POLICY_DATA *data) {
  if (data == nullptr) return;
  ASN1_OBJECT_free(data->valid_policy);
  // Qualifiers borrowed from anyPolicy belong to the data they came from.
  if ((data->flags & POLICY_DATA_FLAG_SHARED_QUALIFIERS) == 0)
    sk_POLICYQUALINFO_pop_free(data->qualifier_set, POLICYQUALINFO_free);
  sk_ASN1_OBJECT_pop_free(data->expected_policy_set, ASN1_OBJECT_free);
  KRVN_free(data);
}

X509_POLICY_DATA *krvn_policy_data_new(POLICYINFO *policy, const ASN1_OBJECT *id, int crit) {
  if (policy == nullptr && id == nullptr) return nullptr;
  ASN1_OBJECT *copy = nullptr;
  if (id != nullptr) {
    copy = OBJ_dup(id);
    if (copy == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
  }
  auto *data = static_cast<X509_POLICY_DATA *>(KRVN_zalloc(sizeof(X509_POLICY_DATA)));
  if (data == nullptr) {
    ASN1_OBJECT_free(copy);
    return nullptr;
  }
  data->expected_policy_set = sk_ASN1_OBJECT_new_null();
  if (data->expected_policy_set == nullptr) {
    KRVN_free(data);
    ASN1_OBJECT_free(copy);
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  data->flags = crit != 0 ? POLICY_DATA_FLAG_CRITICAL : 0;
  if (copy != nullptr) {
    data->valid_policy = copy;
  } else {
    data->valid_policy = policy->policyid;
    policy->policyid = nullptr;
  }
  if (policy != nullptr) {
    data->qualifier_set = policy->qualifiers;
    policy->qualifiers = nullptr;
  }
  return data;
}

}  // extern "C"
