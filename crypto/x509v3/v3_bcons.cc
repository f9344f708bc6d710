// Basic constraints and basic attribute-certificate constraints: one flag
// and an optional path length, read and written as name/value pairs.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

namespace {

// Each number is the first member of a method record at the end of this group. do_ext_nconf asks
// X509V3_EXT_get_nid for a method by such a number, so a wrong value would tie these callbacks to
// another extension.
constexpr int kNidBasicConstraints = 87;
constexpr int kNidBasicAttConstraints = 1297;

// The order here is the DER order inside the SEQUENCE: flag, then path length. ASN1_FBOOLEAN
// defaults to false and a clear flag is left out, so a record with neither field set encodes as
// the empty SEQUENCE 30 00.
const ASN1_TEMPLATE kBasicConstraintsFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, BASIC_CONSTRAINTS, ca, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, BASIC_CONSTRAINTS, pathlen, ASN1_INTEGER),
};

const ASN1_TEMPLATE kBasicAttrConstraintsFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, KRVN_BASIC_ATTR_CONSTRAINTS, authority, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, KRVN_BASIC_ATTR_CONSTRAINTS, pathlen, ASN1_INTEGER),
};

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

// The two records differ only in the flag's name and field.
template <typename T, int T::*Flag>
ConfList *flag_and_pathlen_out(const char *flag_name, const T *v, ConfList *list) {
  // Remembers whether the caller passed a list, because the add calls take &list and may put a new
  // one there.
  ConfList *const given = list;
  if (!X509V3_add_value_bool(flag_name, v->*Flag, &list) ||
      !X509V3_add_value_int("pathlen", v->pathlen, &list)) {
    // Frees only a list started here. A caller's list stays the caller's on failure and may by
    // then hold the flag's entry.
    if (given == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
    return nullptr;
  }
  return list;
}

// Builds a record from entries in whatever order they come. CA:TRUE and pathlen:0 set the flag and
// store an INTEGER 0, which differs from the null pathlen left when no such entry exists. A
// repeated flag overwrites the earlier one. Names match by case, so "ca" is refused.
template <typename T, int T::*Flag, T *(*New)(void), void (*Free)(T *)>
T *flag_and_pathlen_in(const char *func, const char *flag_name, ConfList *values) {
  // Frees the half-built record on each early return below; release() at the end hands it to the
  // caller.
  krvn::Owned<T, Free> v(New());
  if (!v) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    if (std::strcmp(val->name, flag_name) == 0) {
      if (!X509V3_get_value_bool(val, &(v.get()->*Flag))) return nullptr;
    } else if (std::strcmp(val->name, "pathlen") == 0) {
      // Parsed into a local first: writing straight into v->pathlen would lose the pointer to an
      // earlier value, which still has to be freed.
      ASN1_INTEGER *pathlen = nullptr;
      if (!X509V3_get_value_int(val, &pathlen)) return nullptr;
      // A later pathlen replaces an earlier one.
      ASN1_INTEGER_free(v->pathlen);
      v->pathlen = pathlen;
    } else {
      // An entry may have a name but no value, and a null pointer for %s is undefined, hence the
      // empty string.
      KRVN_RAISE_DATA_FOR(func, ERR_LIB_X509V3, X509V3_R_INVALID_NAME, "name=%s, value=%s",
                          val->name, val->value != nullptr ? val->value : "");
      return nullptr;
    }
  }
  return v.release();
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(BASIC_CONSTRAINTS, BASIC_CONSTRAINTS, kBasicConstraintsFields, nullptr)
KRVN_ITEM_FUNCS(BASIC_CONSTRAINTS)

KRVN_ASN1_SEQUENCE_ITEM(KRVN_BASIC_ATTR_CONSTRAINTS, KRVN_BASIC_ATTR_CONSTRAINTS,
                        kBasicAttrConstraintsFields, nullptr)
KRVN_ITEM_FUNCS(KRVN_BASIC_ATTR_CONSTRAINTS)

namespace {

ConfList *i2v_BASIC_CONSTRAINTS(const X509V3_EXT_METHOD *method,
                                                               void *value, ConfList *list) {
  (void)method;
  return flag_and_pathlen_out<BASIC_CONSTRAINTS, &BASIC_CONSTRAINTS::ca>(
      "CA", static_cast<const BASIC_CONSTRAINTS *>(value), list);
}

void *v2i_BASIC_CONSTRAINTS(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                       ConfList *values) {
  (void)method;
  (void)ctx;
  // __func__ is taken here, not in the shared template, so that a raised error carries this
  // callback's name.
  return flag_and_pathlen_in<BASIC_CONSTRAINTS, &BASIC_CONSTRAINTS::ca, BASIC_CONSTRAINTS_new,
                             BASIC_CONSTRAINTS_free>(__func__, "CA", values);
}

ConfList *i2v_KRVN_BASIC_ATTR_CONSTRAINTS(
    const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  (void)method;
  return flag_and_pathlen_out<KRVN_BASIC_ATTR_CONSTRAINTS, &KRVN_BASIC_ATTR_CONSTRAINTS::authority>(
      "authority", static_cast<const KRVN_BASIC_ATTR_CONSTRAINTS *>(value), list);
}

void *v2i_KRVN_BASIC_ATTR_CONSTRAINTS(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                                 ConfList *values) {
  (void)method;
  (void)ctx;
  return flag_and_pathlen_in<KRVN_BASIC_ATTR_CONSTRAINTS, &KRVN_BASIC_ATTR_CONSTRAINTS::authority,
                             KRVN_BASIC_ATTR_CONSTRAINTS_new, KRVN_BASIC_ATTR_CONSTRAINTS_free>(
      __func__, "authority", values);
}

}  // namespace

// A const object at namespace scope has internal linkage unless declared extern. Members are
// positional; with v2i set, do_ext_nconf accepts either a comma-separated line or an @section for
// this extension.
extern const X509V3_EXT_METHOD krvn_v3_bcons = {
    kNidBasicConstraints, 0, BASIC_CONSTRAINTS_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_BASIC_CONSTRAINTS, v2i_BASIC_CONSTRAINTS, nullptr, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_battcons = {
    kNidBasicAttConstraints, 0, KRVN_BASIC_ATTR_CONSTRAINTS_it, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, i2v_KRVN_BASIC_ATTR_CONSTRAINTS, v2i_KRVN_BASIC_ATTR_CONSTRAINTS,
    nullptr, nullptr, nullptr};
