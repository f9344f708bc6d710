// Policy mappings: issuer-domain to subject-domain policy pairs, written
// as issuerPolicy:subjectPolicy.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

// Converts policy mappings to name/value pairs and back, the name holding the issuer's policy and
// the value the subject's. One item describes a single pair and another the sequence of them,
// which in memory is a stack of POLICY_MAPPING. When reading, ownership moves step by step from
// the parsed objects to a mapping, then to the stack, then to the caller, so that a failure at any
// step frees what was built so far.
constexpr int kNidPolicyMappings = 747;

const ASN1_TEMPLATE kPolicyMappingFields[] = {
    KRVN_ASN1_TT(0, 0, POLICY_MAPPING, issuerDomainPolicy, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, POLICY_MAPPING, subjectDomainPolicy, ASN1_OBJECT),
};

// The extension is a bare SEQUENCE OF, so the decoded value is the stack itself, with no structure
// around it.
const ASN1_TEMPLATE kPolicyMappingsTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "POLICY_MAPPINGS", POLICY_MAPPING);

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(POLICY_MAPPING, POLICY_MAPPING, kPolicyMappingFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(POLICY_MAPPINGS, kPolicyMappingsTemplate)

extern "C" POLICY_MAPPING *POLICY_MAPPING_new(void) {
  return krvn::asn1::item_new<POLICY_MAPPING>(POLICY_MAPPING_it());
}

extern "C" void POLICY_MAPPING_free(POLICY_MAPPING *a) {
  krvn::asn1::item_free(a, POLICY_MAPPING_it());
}

namespace {

// Frees the elements together with the stack, in the one-argument form that krvn::Owned takes.
void free_mappings(POLICY_MAPPINGS *maps) { sk_POLICY_MAPPING_pop_free(maps, POLICY_MAPPING_free); }

ConfList *i2v_POLICY_MAPPINGS(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  (void)method;
  const auto *maps = static_cast<const POLICY_MAPPINGS *>(value);
  ConfList *const given = list;
  for (int i = 0; i < sk_POLICY_MAPPING_num(maps); ++i) {
    const POLICY_MAPPING *map = sk_POLICY_MAPPING_value(maps, i);
    // Each buffer has room for 79 characters and the ending zero byte.
    char issuer[80];
    char subject[80];
    i2t_ASN1_OBJECT(issuer, sizeof issuer, map->issuerDomainPolicy);
    i2t_ASN1_OBJECT(subject, sizeof subject, map->subjectDomainPolicy);
    if (!X509V3_add_value(issuer, subject, &list)) {
      // Pairs added so far are freed only if the list was begun here; a list from the caller stays
      // the caller's.
      if (given == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
  }
  // No mappings give an empty list, not null, which would read as failure.
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

void *v2i_POLICY_MAPPINGS(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *values) {
  (void)method;
  (void)ctx;
  const int num = sk_CONF_VALUE_num(values);
  krvn::Owned<POLICY_MAPPINGS, free_mappings> maps(sk_POLICY_MAPPING_new_reserve(nullptr, num));
  if (!maps) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    // Both halves are needed: a line with a name but no value is refused before either is parsed.
    if (val->name == nullptr || val->value == nullptr) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_OBJECT_IDENTIFIER, "%s",
                     val->name != nullptr ? val->name : "");
      return nullptr;
    }
    // The 0 accepts registered names as well as dotted numbers.
    krvn::Owned<ASN1_OBJECT, ASN1_OBJECT_free> issuer(OBJ_txt2obj(val->name, 0));
    krvn::Owned<ASN1_OBJECT, ASN1_OBJECT_free> subject(OBJ_txt2obj(val->value, 0));
    if (!issuer || !subject) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_OBJECT_IDENTIFIER, "%s", val->name);
      return nullptr;
    }
    krvn::Owned<POLICY_MAPPING, POLICY_MAPPING_free> map(POLICY_MAPPING_new());
    if (!map) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
    // Any objects the new mapping came with are freed first, or the assignments below would lose
    // them.
    ASN1_OBJECT_free(map->issuerDomainPolicy);
    ASN1_OBJECT_free(map->subjectDomainPolicy);
    map->issuerDomainPolicy = issuer.release();
    map->subjectDomainPolicy = subject.release();
    if (!sk_POLICY_MAPPING_push(maps.get(), map.get())) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return nullptr;
    }
    // Given up only after the push succeeded; until then a failed push leaves map as the owner,
    // which frees the mapping.
    map.release();
  }
  return maps.release();
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_policy_mappings = {
    kNidPolicyMappings, 0, POLICY_MAPPINGS_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_POLICY_MAPPINGS, v2i_POLICY_MAPPINGS, nullptr, nullptr, nullptr};
