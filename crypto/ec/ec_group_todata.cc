// A group described as parameters, and the names of the encodings, point
// formats and group checks that such descriptions use in both directions.
#include "crypto/ec/ec_local.h"
#include "include/internal/ec.h"
#include "include/internal/params.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Ids in these tables must not be negative, since name2id reports an unknown name as -1 and
// param2id treats anything below zero as failure.
struct NamedValue {
  int id;
  const char *name;
};

constexpr const NamedValue kEncodings[] = {{0, "explicit"}, {1, "named_curve"}};
constexpr const NamedValue kPointFormats[] = {
    {POINT_CONVERSION_UNCOMPRESSED, "uncompressed"},
    {POINT_CONVERSION_COMPRESSED, "compressed"},
    {POINT_CONVERSION_HYBRID, "hybrid"}};
constexpr const NamedValue kGroupChecks[] = {{0, "default"},
                                             {EC_FLAG_CHECK_NAMED_GROUP, "named"},
                                             {EC_FLAG_CHECK_NAMED_GROUP_NIST, "named-nist"}};

// A null name yields the caller's default, while a name that is present but not in the table
// yields -1. Case is ignored, so "Hybrid" finds "hybrid".
template <size_t N>
int name2id(const NamedValue (&table)[N], const char *name, int absent) {
  if (name == nullptr) return absent;
  for (const NamedValue &v : table)
    if (KORVANE_strcasecmp(v.name, name) == 0) return v.id;
  return -1;
}

template <size_t N>
const char *id2name(const NamedValue (&table)[N], int id) {
  for (const NamedValue &v : table)
    if (v.id == id) return v.name;
  return nullptr;
}

// Accepts a string held in the parameter or a pointer to one, and refuses other data types. On
// failure *id is left untouched, so a caller can preset it.
template <size_t N>
int param2id(const NamedValue (&table)[N], const KRVN_PARAM *p, int absent, int *id) {
  const char *name = nullptr;
  if (p->data_type == KRVN_PARAM_UTF8_STRING) {
    name = static_cast<const char *>(p->data);
  } else if (p->data_type == KRVN_PARAM_UTF8_PTR) {
    // A pointer to no string stands for the absent name.
    if (p->data != nullptr) name = *static_cast<const char *const *>(p->data);
  } else {
    return 0;
  }
  const int v = name2id(table, name, absent);
  if (v < 0) return 0;
  *id = v;
  return 1;
}

// The cast only satisfies the signature of the lookup; the result is tested for presence and
// nothing is written through it.
bool asked(const KRVN_PARAM *params, const char *key) {
  return KRVN_PARAM_locate(const_cast<KRVN_PARAM *>(params), key) != nullptr;
}

// With a builder, everything the group has is emitted; without one, only the items requested in
// params are worked out. The caller must have opened a frame on bnctx, and must keep it open until
// the builder has built.
int explicit_todata(const EC_GROUP *group, KRVN_PARAM_BLD *bld, KRVN_PARAM *params,
                    BN_CTX *bnctx, unsigned char **genbuf) {
  const char *field_type;
  switch (EC_GROUP_field_type_nid(group)) {
    case 406:
      field_type = "prime-field";
      break;
    case 407:
      field_type = "characteristic-two-field";
      break;
    default:
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_FIELD);
      return 0;
  }
  const bool all = bld != nullptr;
  // One call fetches p, a and b together, so a request for any of them fetches all three.
  if (all || asked(params, "p") || asked(params, "a") || asked(params, "b")) {
    // In the caller's frame: a builder reads the numbers only when it builds.
    BIGNUM *p = BN_CTX_get(bnctx), *a = BN_CTX_get(bnctx), *b = BN_CTX_get(bnctx);
    if (b == nullptr) {
      ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
      return 0;
    }
    if (!EC_GROUP_get_curve(group, p, a, b, bnctx)) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_CURVE);
      return 0;
    }
    if (!krvn_param_build_set_bn(bld, params, "p", p) ||
        !krvn_param_build_set_bn(bld, params, "a", a) ||
        !krvn_param_build_set_bn(bld, params, "b", b)) {
      ERR_raise(ERR_LIB_EC, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  if (all || asked(params, "order")) {
    const BIGNUM *order = EC_GROUP_get0_order(group);
    if (order == nullptr) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_GROUP_ORDER);
      return 0;
    }
    if (!krvn_param_build_set_bn(bld, params, "order", order)) {
      ERR_raise(ERR_LIB_EC, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  if ((all || asked(params, "field-type")) &&
      !krvn_param_build_set_utf8_string(bld, params, "field-type", field_type)) {
    ERR_raise(ERR_LIB_EC, ERR_R_CRYPTO_LIB);
    return 0;
  }
  if (all || asked(params, "generator")) {
    const EC_POINT *gen = EC_GROUP_get0_generator(group);
    if (gen == nullptr) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_GENERATOR);
      return 0;
    }
    // The encoded point is allocated here and handed back through genbuf. It is not freed in this
    // function on success or on failure, so that falls to the caller, once the parameters have
    // been used.
    const size_t len = EC_POINT_point2oct_alloc(
        group, gen, EC_GROUP_get_point_conversion_form(group), genbuf, bnctx);
    if (len == 0) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_GENERATOR);
      return 0;
    }
    if (!krvn_param_build_set_octet_string(bld, params, "generator", *genbuf, len)) {
      ERR_raise(ERR_LIB_EC, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  if (all || asked(params, "cofactor")) {
    const BIGNUM *cofactor = EC_GROUP_get0_cofactor(group);
    // A zero cofactor means none was recorded. It is left out without an error, unlike a missing
    // order or generator, which fails the call.
    if (cofactor != nullptr && !BN_is_zero(cofactor) &&
        !krvn_param_build_set_bn(bld, params, "cofactor", cofactor)) {
      ERR_raise(ERR_LIB_EC, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  if (all || asked(params, "seed")) {
    const unsigned char *seed = EC_GROUP_get0_seed(group);
    const size_t seed_len = EC_GROUP_get_seed_len(group);
    // The seed is optional as well, so a group without one still succeeds.
    if (seed != nullptr && seed_len != 0 &&
        !krvn_param_build_set_octet_string(bld, params, "seed", seed, seed_len)) {
      ERR_raise(ERR_LIB_EC, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" {

// A null name means id 1, "named_curve".
int krvn_ec_encoding_name2id(const char *name) { return name2id(kEncodings, name, 1); }

int krvn_ec_encoding_param2id(const KRVN_PARAM *p, int *id) {
  return param2id(kEncodings, p, 1, id);
}

int krvn_ec_pt_format_name2id(const char *name) {
  return name2id(kPointFormats, name, POINT_CONVERSION_UNCOMPRESSED);
}

const char *krvn_ec_pt_format_id2name(int id) { return id2name(kPointFormats, id); }

int krvn_ec_pt_format_param2id(const KRVN_PARAM *p, int *id) {
  return param2id(kPointFormats, p, POINT_CONVERSION_UNCOMPRESSED, id);
}

// The value is matched whole, not bit by bit, so flags carrying any further bit get a null name.
const char *ec_check_group_type_id2name(int flags) { return id2name(kGroupChecks, flags); }

// A null name gives 0, the "default" check, and an unknown one gives -1.
int krvn_ec_check_group_type_name2id(const char *name) { return name2id(kGroupChecks, name, 0); }

// Point format, encoding and the decoded-from-explicit mark are set first, then the explicit
// numbers where needed, and the curve name last. A failure part way leaves the earlier items
// already set.
int krvn_ec_group_todata(const EC_GROUP *group, KRVN_PARAM_BLD *bld, KRVN_PARAM *params,
                         KRVN_LIB_CTX *, const char *, BN_CTX *bnctx, unsigned char **genbuf) {
  if (group == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const char *form = krvn_ec_pt_format_id2name(EC_GROUP_get_point_conversion_form(group));
  if (form == nullptr || !krvn_param_build_set_utf8_string(bld, params, "point-format", form)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_FORM);
    return 0;
  }
  // Only the low bit of the flag selects the encoding, so other bits cannot cause a failed lookup:
  // a flag of 1 gives "named_curve" and 0 gives "explicit".
  const char *encoding = id2name(kEncodings, EC_GROUP_get_asn1_flag(group) & 1);
  if (encoding == nullptr ||
      !krvn_param_build_set_utf8_string(bld, params, "encoding", encoding)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_ENCODING);
    return 0;
  }
  if (!krvn_param_build_set_int(bld, params, "decoded-from-explicit",
                                group->decoded_from_explicit_params))
    return 0;

  const int nid = EC_GROUP_get_curve_nid(group);
  // A builder with a named curve skips the explicit numbers, as the name is enough to describe the
  // group. Without a builder they are always visited, because the caller may have asked for "p" or
  // "order" even on a named curve.
  if ((bld == nullptr || nid <= 0) && !explicit_todata(group, bld, params, bnctx, genbuf))
    return 0;
  // An unnamed group has no "group" entry and still succeeds; a positive id with no known name is
  // an error.
  if (nid > 0) {
    const char *name = krvn_ec_curve_nid2name(nid);
    if (name == nullptr || !krvn_param_build_set_utf8_string(bld, params, "group", name)) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_CURVE);
      return 0;
    }
  }
  return 1;
}

}  // extern "C"
