// A signer's signed and unsigned attributes over the attribute-list
// operations, and the rules of where each standard attribute type may
// stand, how often and with how many values.
#include <cstdint>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/cms.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"

namespace {

using AttrList = KORVANE_STACK_OF(X509_ATTRIBUTE);

// Reaches the two attribute lists of a CMS_SignerInfo and holds both against a table of placement
// rules. One macro, expanded once per list field, writes the same accessors for each: reads and
// deletion pass the list itself, while the add functions pass the address of the field so that the
// list pointer can be set. The final check walks the table and tries each rule on the signed list,
// then on the unsigned one, stopping at the first breach. The add functions do not consult the
// table, so a list can break a rule until that check runs.
int made(const AttrList *list) { return list != nullptr ? 1 : 0; }

const unsigned char *raw(const void *bytes) { return static_cast<const unsigned char *>(bytes); }

// Place bits and constraint bits share one word without overlapping, so a single AND tells whether
// a rule allows the place being checked. For signingTime the flags come to 0x01 + 0x20 + 0x40 =
// 0x61: signed only, at most once, with exactly one value.
constexpr uint32_t kSignedPlace = 0x01;
constexpr uint32_t kUnsignedPlace = 0x02;
// Binds only at a place the rule allows, and only when the set there holds some attribute; an
// empty set is not at fault for lacking it.
constexpr uint32_t kRequired = 0x10;
// Limits how many attributes of the type a set may hold, whereas kOneValue limits the values
// inside the attribute found.
constexpr uint32_t kOnlyOne = 0x20;
constexpr uint32_t kOneValue = 0x40;

// One row per attribute type: nid is what the lists are searched for, and flags joins the allowed
// places with the constraints.
struct AttributeRule {
  int nid;
  uint32_t flags;
};

// In the order the checks run.
constexpr AttributeRule kRules[] = {
    {50, kSignedPlace | kRequired | kOnlyOne | kOneValue},    // contentType
    {51, kSignedPlace | kRequired | kOnlyOne | kOneValue},    // messageDigest
    {52, kSignedPlace | kOnlyOne | kOneValue},                // signingTime
    {53, kUnsignedPlace},                                     // countersignature
    {223, kSignedPlace | kOnlyOne | kOneValue},               // id-smime-aa-signingCertificate
    {1086, kSignedPlace | kOnlyOne | kOneValue},              // id-smime-aa-signingCertificateV2
    {212, kSignedPlace | kOnlyOne | kOneValue},               // id-smime-aa-receiptRequest
};

// A set of attributes at one place against one rule; have is whether the
// set holds any attribute at all.
bool cms_check_attribute(const AttributeRule &rule, const AttrList *set, uint32_t place, bool have) {
  // The search begins after the position given, so -1 makes it start at index 0. Any negative
  // result is taken as absent.
  const int at = X509at_find_attr_by_nid(set, rule.nid, -1);
  // Absence fails only if all three conditions hold. With contentType (0x71) missing from a signed
  // set that holds just a signingTime, have is true, 0x71 & 0x10 and 0x71 & 0x01 are both nonzero,
  // and the result is false. For the unsigned set 0x71 & 0x02 is 0, so absence there is fine.
  if (at < 0) return !(have && (rule.flags & kRequired) != 0 && (rule.flags & place) != 0);
  // From here on the attribute is present, so a place the rule does not allow is a breach: a
  // countersignature in the signed set gives 0x02 & 0x01 = 0.
  if ((rule.flags & place) == 0) return false;
  // Searching again from at looks only at later entries, so any hit is a second attribute of the
  // same type.
  if ((rule.flags & kOnlyOne) != 0 && X509at_find_attr_by_nid(set, rule.nid, at) >= 0) return false;
  const int values = X509_ATTRIBUTE_value_count(sk_X509_ATTRIBUTE_value(set, at));
  if ((rule.flags & kOneValue) != 0 && values != 1) return false;
  // Types without kOneValue still need at least one value: a countersignature attribute with three
  // values passes, one with none fails.
  return values != 0;
}

}  // namespace

// The ten functions of one of the two sets; both families are the same
// over their own field.
#define KRVN_CMS_ATTRIBUTE_FAMILY(kind, field)                                                                     \
  extern "C" int CMS_##kind##_get_attr_count(const CMS_SignerInfo *si) { return X509at_attr_count(si->field); }  \
  extern "C" int CMS_##kind##_get_attr_by_NID(const CMS_SignerInfo *si, int nid, int lastpos) {                  \
    return X509at_find_attr_by_nid(si->field, nid, lastpos);                                                     \
  }                                                                                                              \
  extern "C" int CMS_##kind##_get_attr_by_OBJ(const CMS_SignerInfo *si, const ASN1_OBJECT *obj, int lastpos) {   \
    return X509at_find_attr_by_object(si->field, obj, lastpos);                                                  \
  }                                                                                                              \
  extern "C" X509_ATTRIBUTE *CMS_##kind##_get_attr(const CMS_SignerInfo *si, int loc) {                          \
    return X509at_get_attr(si->field, loc);                                                                      \
  }                                                                                                              \
  extern "C" X509_ATTRIBUTE *CMS_##kind##_delete_attr(CMS_SignerInfo *si, int loc) {                             \
    return X509at_delete_attr(si->field, loc);                                                                   \
  }                                                                                                              \
  extern "C" int CMS_##kind##_add1_attr(CMS_SignerInfo *si, X509_ATTRIBUTE *attr) {                              \
    return made(krvn_x509at_add1_attr(&si->field, attr));                                                        \
  }                                                                                                              \
  extern "C" int CMS_##kind##_add1_attr_by_OBJ(CMS_SignerInfo *si, const ASN1_OBJECT *obj, int type,             \
                                               const void *bytes, int len) {                                     \
    return made(krvn_x509at_add1_attr_by_OBJ(&si->field, obj, type, raw(bytes), len));                           \
  }                                                                                                              \
  extern "C" int CMS_##kind##_add1_attr_by_NID(CMS_SignerInfo *si, int nid, int type, const void *bytes,         \
                                               int len) {                                                        \
    return made(krvn_x509at_add1_attr_by_NID(&si->field, nid, type, raw(bytes), len));                           \
  }                                                                                                              \
  extern "C" int CMS_##kind##_add1_attr_by_txt(CMS_SignerInfo *si, const char *attrname, int type,               \
                                               const void *bytes, int len) {                                     \
    return made(krvn_x509at_add1_attr_by_txt(&si->field, attrname, type, raw(bytes), len));                      \
  }                                                                                                              \
  extern "C" void *CMS_##kind##_get0_data_by_OBJ(const CMS_SignerInfo *si, const ASN1_OBJECT *oid, int lastpos,  \
                                                 int type) {                                                     \
    return X509at_get0_data_by_OBJ(si->field, oid, lastpos, type);                                               \
  }

// The first argument goes into the function names and the second picks the field. The add
// functions turn the list pointer they get back into 1 or 0 through made, so callers see success
// or failure and not the list.
KRVN_CMS_ATTRIBUTE_FAMILY(signed, signedAttrs)
KRVN_CMS_ATTRIBUTE_FAMILY(unsigned, unsignedAttrs)

extern "C" int krvn_cms_si_check_attributes(const CMS_SignerInfo *si) {
  // Worked out once for each list before the loop, because a required type is missed only from a
  // set that has something in it.
  const bool has_signed = CMS_signed_get_attr_count(si) > 0;
  const bool has_unsigned = CMS_unsigned_get_attr_count(si) > 0;
  for (const AttributeRule &rule : kRules) {
    // Both places are tried for every rule, since a type must also be absent where it is not
    // allowed: a messageDigest in the unsigned list passes the first call if the signed list is in
    // order, and fails the second.
    const bool ok = cms_check_attribute(rule, si->signedAttrs, kSignedPlace, has_signed) &&
                    cms_check_attribute(rule, si->unsignedAttrs, kUnsignedPlace, has_unsigned);
    KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_CMS, CMS_R_ATTRIBUTE_ERROR, 0);
  }
  // A signer with no attributes in either list also ends here, as no rule can fail on two empty
  // sets.
  return 1;
}
