// The DER forms of EC domain parameters: X9.62 explicit parameters and the
// named/explicit/implicit choice, with their conversions to and from
// groups, and the parameters of a key.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/ec/ec_asn1_local.h"
#include "crypto/ec/ec_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

using namespace krvn::ec_asn1;

// Middle exponents of a field polynomial with five terms. Reading demands 0 < k1 < k2 < k3 < m, so
// for m = 163 the values 3, 6, 7 stand for x^163 + x^7 + x^6 + x^3 + 1.
struct x9_62_pentanomial_st {
  int32_t k1;
  int32_t k2;
  int32_t k3;
};

// A binary field of degree m. The object in type decides which member of p is live, so type has to
// be known before p is read, written or freed.
struct x9_62_characteristic_two_st {
  int32_t m;
  ASN1_OBJECT *type;
  union {
    // Shared view of the union: it tests for or clears the pointer whichever member is live.
    char *ptr;
    ASN1_NULL *onBasis;
    ASN1_INTEGER *tpBasis;
    X9_62_PENTANOMIAL *ppBasis;
    ASN1_TYPE *other;
  } p;
};

// The field a curve lies over. fieldType selects the member of p as type does in the record above:
// an integer for a prime field, a nested record for a binary one, and any other value for an
// object with no row in the table.
struct x9_62_fieldid_st {
  ASN1_OBJECT *fieldType;
  union {
    char *ptr;
    ASN1_INTEGER *prime;
    X9_62_CHARACTERISTIC_TWO *char_two;
    ASN1_TYPE *other;
  } p;
};

// The curve's coefficients as big-endian octets, with an optional seed. On writing, a and b are
// padded to the field's width; on reading, any length is taken.
struct x9_62_curve_st {
  ASN1_OCTET_STRING *a;
  ASN1_OCTET_STRING *b;
  ASN1_BIT_STRING *seed;
};

// Explicit domain parameters. base holds the generator as encoded point octets, whose first octet
// also tells the point form. A null cofactor means that the encoding left it out.
struct ec_parameters_st {
  int32_t version;
  X9_62_FIELDID *fieldID;
  X9_62_CURVE *curve;
  ASN1_OCTET_STRING *base;
  ASN1_INTEGER *order;
  ASN1_INTEGER *cofactor;
};

namespace {

// The two field numbers and three basis numbers are compared with what OBJ_obj2nid returns and
// also key the selector tables below, so they must agree with the object table's numbering.
constexpr int kNidPrimeField = 406;
constexpr int kNidCharTwoField = 407;
constexpr int kNidOnBasis = 681;
constexpr int kNidTpBasis = 682;
constexpr int kNidPpBasis = 683;
// Upper limit on the field size taken from input, checked before a curve is built so that
// oversized input is refused early. 661 bits pass and 662 do not.
constexpr int kMaxFieldBits = 661;

// EMBED marks an integer stored in the struct itself and not behind a pointer. The templates
// follow the order of the elements in the encoding, so reordering them changes the DER.
const ASN1_TEMPLATE kPentanomialFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X9_62_PENTANOMIAL, k1, INT32),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X9_62_PENTANOMIAL, k2, INT32),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X9_62_PENTANOMIAL, k3, INT32),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X9_62_PENTANOMIAL, X9_62_PENTANOMIAL, kPentanomialFields, nullptr)

namespace {

// Each row pairs a basis object with the union member and item that its parameters use.
const ASN1_ADB_TABLE kBasisRows[] = {
    {kNidOnBasis, KRVN_ASN1_TT(0, 0, X9_62_CHARACTERISTIC_TWO, p.onBasis, ASN1_NULL)},
    {kNidTpBasis, KRVN_ASN1_TT(0, 0, X9_62_CHARACTERISTIC_TWO, p.tpBasis, ASN1_INTEGER)},
    {kNidPpBasis, KRVN_ASN1_TT(0, 0, X9_62_CHARACTERISTIC_TWO, p.ppBasis, X9_62_PENTANOMIAL)},
};
const ASN1_TEMPLATE kBasisOther = KRVN_ASN1_TT(0, 0, X9_62_CHARACTERISTIC_TWO, p.other, ASN1_ANY);
// Points the codec at the selector through the offset of type. An object that matches no row goes
// to the default template and is kept as a generic value in p.other; char_two_polynomial refuses
// it later.
const ASN1_ADB kBasisAdb = {
    0,       static_cast<uint32_t>(offsetof(X9_62_CHARACTERISTIC_TWO, type)),
    nullptr, kBasisRows,
    KRVN_ASN1_COUNT(kBasisRows), &kBasisOther,
    nullptr,
};
// An ANY DEFINED BY template names its ADB record through the item getter.
const ASN1_ITEM *basis_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kBasisAdb); }

// type stands before the selected element because the codec needs the decoded object to choose a
// row.
const ASN1_TEMPLATE kCharTwoFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X9_62_CHARACTERISTIC_TWO, m, INT32),
    KRVN_ASN1_TT(0, 0, X9_62_CHARACTERISTIC_TWO, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "X9_62_CHARACTERISTIC_TWO", basis_adb_it},
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X9_62_CHARACTERISTIC_TWO, X9_62_CHARACTERISTIC_TWO, kCharTwoFields, nullptr)

namespace {

const ASN1_ADB_TABLE kFieldRows[] = {
    {kNidPrimeField, KRVN_ASN1_TT(0, 0, X9_62_FIELDID, p.prime, ASN1_INTEGER)},
    {kNidCharTwoField, KRVN_ASN1_TT(0, 0, X9_62_FIELDID, p.char_two, X9_62_CHARACTERISTIC_TWO)},
};
const ASN1_TEMPLATE kFieldOther = KRVN_ASN1_TT(0, 0, X9_62_FIELDID, p.other, ASN1_ANY);
// Same arrangement as the basis selector, keyed on fieldType: an unknown field still decodes, into
// p.other, and curve_of_field then rejects it.
const ASN1_ADB kFieldAdb = {
    0,       static_cast<uint32_t>(offsetof(X9_62_FIELDID, fieldType)),
    nullptr, kFieldRows,
    KRVN_ASN1_COUNT(kFieldRows), &kFieldOther,
    nullptr,
};
const ASN1_ITEM *field_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kFieldAdb); }

const ASN1_TEMPLATE kFieldIdFields[] = {
    KRVN_ASN1_TT(0, 0, X9_62_FIELDID, fieldType, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "X9_62_FIELDID", field_adb_it},
};

const ASN1_TEMPLATE kCurveFields[] = {
    KRVN_ASN1_TT(0, 0, X9_62_CURVE, a, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, X9_62_CURVE, b, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X9_62_CURVE, seed, ASN1_BIT_STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X9_62_FIELDID, X9_62_FIELDID, kFieldIdFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(X9_62_CURVE, X9_62_CURVE, kCurveFields, nullptr)

namespace {

// Only the cofactor is optional here. Decoded values are not checked against each other at this
// level; EC_GROUP_new_from_ecparameters does that.
const ASN1_TEMPLATE kParametersFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, ECPARAMETERS, version, INT32),
    KRVN_ASN1_TT(0, 0, ECPARAMETERS, fieldID, X9_62_FIELDID),
    KRVN_ASN1_TT(0, 0, ECPARAMETERS, curve, X9_62_CURVE),
    KRVN_ASN1_TT(0, 0, ECPARAMETERS, base, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, ECPARAMETERS, order, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ECPARAMETERS, cofactor, ASN1_INTEGER),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(ECPARAMETERS, ECPARAMETERS, kParametersFields, nullptr)

namespace {

// A CHOICE stores the index of the matched template in type, so these rows must stay in the order
// of kNamedCurve = 0, kExplicit = 1 and kImplicitCA = 2.
const ASN1_TEMPLATE kPkParametersChoice[] = {
    KRVN_ASN1_TT(0, 0, ECPKPARAMETERS, value.named_curve, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, ECPKPARAMETERS, value.parameters, ECPARAMETERS),
    KRVN_ASN1_TT(0, 0, ECPKPARAMETERS, value.implicitlyCA, ASN1_NULL),
};

}  // namespace

KRVN_ASN1_CHOICE_ITEM(ECPKPARAMETERS, ECPKPARAMETERS, type, kPkParametersChoice, nullptr)

extern "C" {

// These constructors and destructors work from the item descriptions, so the templates decide
// which nested fields are made and released; a field added to a struct needs a template to be
// managed.
X9_62_PENTANOMIAL *X9_62_PENTANOMIAL_new(void) {
  return krvn::asn1::item_new<X9_62_PENTANOMIAL>(X9_62_PENTANOMIAL_it());
}
void X9_62_PENTANOMIAL_free(X9_62_PENTANOMIAL *a) { krvn::asn1::item_free(a, X9_62_PENTANOMIAL_it()); }
X9_62_CHARACTERISTIC_TWO *X9_62_CHARACTERISTIC_TWO_new(void) {
  return krvn::asn1::item_new<X9_62_CHARACTERISTIC_TWO>(X9_62_CHARACTERISTIC_TWO_it());
}
void X9_62_CHARACTERISTIC_TWO_free(X9_62_CHARACTERISTIC_TWO *a) {
  krvn::asn1::item_free(a, X9_62_CHARACTERISTIC_TWO_it());
}
ECPARAMETERS *ECPARAMETERS_new(void) { return krvn::asn1::item_new<ECPARAMETERS>(ECPARAMETERS_it()); }
void ECPARAMETERS_free(ECPARAMETERS *a) { krvn::asn1::item_free(a, ECPARAMETERS_it()); }

}  // extern "C"

// Supplies the new, free, d2i and i2d functions of the raw record. Their names differ only in
// letter case from the i2d_ECPKParameters and d2i_ECPKParameters below, which work on groups.
KRVN_ITEM_FUNCS(ECPKPARAMETERS)

namespace {

// The field polynomial of a characteristic-two description, or null with
// the reason recorded.
BIGNUM *char_two_polynomial(const X9_62_CHARACTERISTIC_TWO *c2, long *degree) {
  const long m = c2->m;
  // The size is checked before any bit is set, as setting bit m makes the number at least m + 1
  // bits long.
  if (m > kMaxFieldBits) {
    raise(EC_R_FIELD_TOO_LARGE);
    return nullptr;
  }
  BIGNUM *p = BN_new();
  if (p == nullptr) {
    raise(ERR_R_BN_LIB);
    return nullptr;
  }
  const int basis = OBJ_obj2nid(c2->type);
  bool ok = false;
  if (basis == kNidTpBasis) {
    if (c2->p.tpBasis == nullptr) {
      raise(EC_R_ASN1_ERROR);
    } else {
      const long k = ASN1_INTEGER_get(c2->p.tpBasis);
      // The middle term must lie strictly between the constant and the leading term. With m = 233
      // and k = 74, bits 233, 74 and 0 are set, which is x^233 + x^74 + 1. The test also rules out
      // a zero or negative m.
      if (!(k > 0 && k < m))
        raise(EC_R_INVALID_TRINOMIAL_BASIS);
      else
        ok = BN_set_bit(p, static_cast<int>(m)) && BN_set_bit(p, static_cast<int>(k)) &&
             BN_set_bit(p, 0);
    }
  } else if (basis == kNidPpBasis) {
    const X9_62_PENTANOMIAL *pp = c2->p.ppBasis;
    if (pp == nullptr) {
      raise(EC_R_ASN1_ERROR);
    } else if (!(m > pp->k3 && pp->k3 > pp->k2 && pp->k2 > pp->k1 && pp->k1 > 0)) {
      raise(EC_R_INVALID_PENTANOMIAL_BASIS);
    } else {
      ok = BN_set_bit(p, static_cast<int>(m)) && BN_set_bit(p, pp->k3) && BN_set_bit(p, pp->k2) &&
           BN_set_bit(p, pp->k1) && BN_set_bit(p, 0);
    }
  } else if (basis == kNidOnBasis) {
    raise(EC_R_NOT_IMPLEMENTED);
  } else {
    raise(EC_R_ASN1_ERROR);
  }
  // Every refused basis arrives here with ok still false. *degree is written only on success, and
  // the caller then owns the polynomial.
  if (!ok) {
    BN_free(p);
    return nullptr;
  }
  *degree = m;
  return p;
}

// The curve of the description's field, with its degree, or null.
EC_GROUP *curve_of_field(const X9_62_FIELDID *field, const BIGNUM *a, const BIGNUM *b,
                         long *degree) {
  // *degree must be 0 on entry, since the prime branch uses it to tell a refused prime from a
  // failed construction. p must not be null either, which the caller checks through p.ptr.
  const int type = OBJ_obj2nid(field->fieldType);
  EC_GROUP *group = nullptr;
  if (type == kNidCharTwoField) {
    BIGNUM *poly = char_two_polynomial(field->p.char_two, degree);
    if (poly == nullptr) return nullptr;
    group = EC_GROUP_new_curve_GF2m(poly, a, b, nullptr);
    BN_free(poly);
  } else if (type == kNidPrimeField) {
    if (field->p.prime == nullptr) {
      raise(EC_R_ASN1_ERROR);
      return nullptr;
    }
    BIGNUM *p = ASN1_INTEGER_to_BN(field->p.prime, nullptr);
    if (p == nullptr) {
      raise(ERR_R_ASN1_LIB);
      return nullptr;
    }
    // An ASN.1 INTEGER is signed, so a negative or zero modulus can be encoded and has to be
    // refused here.
    if (BN_is_negative(p) || BN_is_zero(p)) {
      raise(EC_R_INVALID_FIELD);
    } else if (BN_num_bits(p) > kMaxFieldBits) {
      raise(EC_R_FIELD_TOO_LARGE);
    } else {
      *degree = BN_num_bits(p);
      group = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
    }
    BN_free(p);
    // A degree still at 0 means that the prime was refused and its reason is already recorded, so
    // the general error below is skipped.
    if (*degree == 0) return nullptr;
  } else {
    raise(EC_R_INVALID_FIELD);
    return nullptr;
  }
  if (group == nullptr) raise(ERR_R_EC_LIB);
  return group;
}

// A group equal to a built-in curve becomes that curve's own group (with
// its fast method) while still writing itself as explicit parameters.
EC_GROUP *adopt_builtin(EC_GROUP *group, bool had_seed) {
  // Takes ownership of group: it is returned, or freed when a twin replaces it or the search
  // fails. The generator and order must already be set, because they are part of the comparison.
  BN_CTX *ctx = BN_CTX_new();
  if (ctx == nullptr) {
    raise(ERR_R_BN_LIB);
    EC_GROUP_free(group);
    return nullptr;
  }
  EC_GROUP *named = nullptr;
  const int ok = krvn_ec_group_builtin_twin(group, EC_GROUP_get0_generator(group), EC_GROUP_get0_order(group),
                                            had_seed ? 1 : 0, nullptr, nullptr, ctx, &named);
  BN_CTX_free(ctx);
  if (!ok) {
    raise(ERR_R_EC_LIB);
    EC_GROUP_free(group);
    return nullptr;
  }
  if (named == nullptr) return group;
  EC_GROUP_free(group);
  return named;
}

// Asks only for a buffer, not for a length: an empty element that has a buffer passes and reads as
// the number zero.
bool octets_present(const ASN1_OCTET_STRING *s) { return s != nullptr && s->data != nullptr; }

}  // namespace

extern "C" {

// Builds the group in dependent steps: field and coefficients give the curve, the curve lets the
// generator be decoded, and generator, order and cofactor complete it. params itself must not be
// null. The caller owns the result.
EC_GROUP *EC_GROUP_new_from_ecparameters(const ECPARAMETERS *params) {
  if (params->fieldID == nullptr || params->fieldID->fieldType == nullptr ||
      params->fieldID->p.ptr == nullptr) {
    raise(EC_R_ASN1_ERROR);
    return nullptr;
  }
  const X9_62_CURVE *curve = params->curve;
  if (curve == nullptr || !octets_present(curve->a) || !octets_present(curve->b)) {
    raise(EC_R_ASN1_ERROR);
    return nullptr;
  }
  // All locals that the cleanup releases are declared before the first goto, since C++ forbids
  // jumping over an initialization, and start as null so that freeing them early does nothing.
  EC_GROUP *group = nullptr;
  EC_POINT *point = nullptr;
  BIGNUM *order = nullptr, *cofactor = nullptr;
  long degree = 0;
  BIGNUM *a = BN_bin2bn(curve->a->data, curve->a->length, nullptr);
  BIGNUM *b = BN_bin2bn(curve->b->data, curve->b->length, nullptr);
  if (a == nullptr || b == nullptr) {
    raise(ERR_R_BN_LIB);
    goto err;
  }
  if ((group = curve_of_field(params->fieldID, a, b, &degree)) == nullptr) goto err;
  // A missing seed is allowed, but one that is present and empty is an error.
  if (curve->seed != nullptr) {
    if (curve->seed->length == 0) {
      raise(EC_R_ASN1_ERROR);
      goto err;
    }
    if (EC_GROUP_set_seed(group, curve->seed->data, static_cast<size_t>(curve->seed->length)) == 0)
      goto err;
  }
  if (params->order == nullptr || params->base == nullptr || params->base->data == nullptr ||
      params->base->length == 0) {
    raise(EC_R_ASN1_ERROR);
    goto err;
  }
  if ((point = EC_POINT_new(group)) == nullptr) goto err;
  // The lowest bit of the first octet carries the y bit in compressed and hybrid forms, so it is
  // masked off to leave the form: 0x02 and 0x03 both give 2, while 0x04 stays 4. The length test
  // above makes data[0] readable.
  EC_GROUP_set_point_conversion_form(
      group, static_cast<point_conversion_form_t>(params->base->data[0] & ~1));
  if (!EC_POINT_oct2point(group, point, params->base->data,
                          static_cast<size_t>(params->base->length), nullptr)) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  if ((order = ASN1_INTEGER_to_BN(params->order, nullptr)) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    goto err;
  }
  // By Hasse's bound a curve can have slightly more points than its field has elements, so the
  // order may be one bit longer than the degree: over a 256-bit field 257 bits pass and 258 are
  // refused.
  if (BN_is_negative(order) || BN_is_zero(order) || BN_num_bits(order) > degree + 1) {
    raise(EC_R_INVALID_GROUP_ORDER);
    goto err;
  }
  // When the encoding has no cofactor, the null pointer is passed on to EC_GROUP_set_generator.
  if (params->cofactor != nullptr &&
      (cofactor = ASN1_INTEGER_to_BN(params->cofactor, nullptr)) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    goto err;
  }
  if (!EC_GROUP_set_generator(group, point, order, cofactor)) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  EC_POINT_free(point);
  BN_free(a);
  BN_free(b);
  BN_free(order);
  BN_free(cofactor);
  // group belongs to adopt_builtin from here on, even if that fails, so this path must not go
  // through err.
  return adopt_builtin(group, curve->seed != nullptr);
err:
  EC_POINT_free(point);
  EC_GROUP_free(group);
  BN_free(a);
  BN_free(b);
  BN_free(order);
  BN_free(cofactor);
  return nullptr;
}

// Turns the choice record into a new group owned by the caller. The asn1 flag set here remembers
// which form was read, and EC_GROUP_get_ecpkparameters tests it to write the same form again.
EC_GROUP *EC_GROUP_new_from_ecpkparameters(const ECPKPARAMETERS *params) {
  if (params == nullptr) {
    raise(EC_R_MISSING_PARAMETERS);
    return nullptr;
  }
  EC_GROUP *group = nullptr;
  switch (params->type) {
    case kNamedCurve:
      group = EC_GROUP_new_by_curve_name(OBJ_obj2nid(params->value.named_curve));
      if (group == nullptr) {
        raise(EC_R_EC_GROUP_NEW_BY_NAME_FAILURE);
        return nullptr;
      }
      EC_GROUP_set_asn1_flag(group, 1);
      return group;
    case kExplicit:
      group = EC_GROUP_new_from_ecparameters(params->value.parameters);
      if (group == nullptr) {
        raise(ERR_R_EC_LIB);
        return nullptr;
      }
      // Cleared after the group is built, so that one swapped for a built-in curve is still
      // written out in full.
      EC_GROUP_set_asn1_flag(group, 0);
      return group;
    // This choice names no curve to build from, so the result is null and no error is recorded
    // here.
    case kImplicitCA:
      return nullptr;
    default:
      raise(EC_R_ASN1_ERROR);
      return nullptr;
  }
}

}  // extern "C"

namespace {

// Rewrites a field record that may be fresh or already filled. On failure the record can be half
// filled; whatever was attached stays in it and is released with it.
bool set_field_id(const EC_GROUP *group, X9_62_FIELDID *field) {
  // The old object tells which union member is live, so the member is freed first and the object
  // after it. Clearing p then keeps a later failure from leaving a freed pointer in the record.
  const int old = field->fieldType != nullptr ? OBJ_obj2nid(field->fieldType) : 0;
  if (old == kNidPrimeField)
    ASN1_INTEGER_free(field->p.prime);
  else if (old == kNidCharTwoField)
    X9_62_CHARACTERISTIC_TWO_free(field->p.char_two);
  else
    ASN1_TYPE_free(field->p.other);
  field->p.ptr = nullptr;
  ASN1_OBJECT_free(field->fieldType);
  const int nid = EC_METHOD_get_field_type(EC_GROUP_method_of(group));
  if ((field->fieldType = OBJ_nid2obj(nid)) == nullptr) {
    raise(ERR_R_OBJ_LIB);
    return false;
  }
  if (nid == kNidPrimeField) {
    BIGNUM *p = BN_new();
    if (p == nullptr) {
      raise(ERR_R_BN_LIB);
      return false;
    }
    bool ok = EC_GROUP_get_curve(group, p, nullptr, nullptr, nullptr) != 0;
    if (!ok) raise(ERR_R_EC_LIB);
    if (ok && (field->p.prime = BN_to_ASN1_INTEGER(p, nullptr)) == nullptr) {
      raise(ERR_R_ASN1_LIB);
      ok = false;
    }
    BN_free(p);
    return ok;
  }
  if (nid != kNidCharTwoField) {
    raise(EC_R_UNSUPPORTED_FIELD);
    return false;
  }
  // Attached to the record before it is filled, so the error returns below need no cleanup of
  // their own.
  X9_62_CHARACTERISTIC_TWO *c2 = field->p.char_two = X9_62_CHARACTERISTIC_TWO_new();
  if (c2 == nullptr) {
    raise(ERR_R_ASN1_LIB);
    return false;
  }
  c2->m = EC_GROUP_get_degree(group);
  const int basis = EC_GROUP_get_basis_type(group);
  if (basis == 0) {
    raise(ERR_R_EC_LIB);
    return false;
  }
  if ((c2->type = OBJ_nid2obj(basis)) == nullptr) {
    raise(ERR_R_OBJ_LIB);
    return false;
  }
  if (basis == kNidTpBasis) {
    unsigned int k = 0;
    if (!EC_GROUP_get_trinomial_basis(group, &k)) return false;
    if ((c2->p.tpBasis = ASN1_INTEGER_new()) == nullptr ||
        !ASN1_INTEGER_set(c2->p.tpBasis, static_cast<long>(k))) {
      raise(ERR_R_ASN1_LIB);
      return false;
    }
  } else if (basis == kNidPpBasis) {
    unsigned int k1 = 0, k2 = 0, k3 = 0;
    if (!EC_GROUP_get_pentanomial_basis(group, &k1, &k2, &k3)) return false;
    if ((c2->p.ppBasis = X9_62_PENTANOMIAL_new()) == nullptr) {
      raise(ERR_R_ASN1_LIB);
      return false;
    }
    c2->p.ppBasis->k1 = static_cast<int32_t>(k1);
    c2->p.ppBasis->k2 = static_cast<int32_t>(k2);
    c2->p.ppBasis->k3 = static_cast<int32_t>(k3);
  } else if ((c2->p.onBasis = ASN1_NULL_new()) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    return false;
  }
  return true;
}

// a and b at the field's full width, as X9.62 writes field elements.
bool set_field_element(ASN1_OCTET_STRING *out, const BIGNUM *v, int len) {
  // The extra byte keeps the allocation from being of size zero.
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len) + 1));
  if (buf == nullptr) return false;
  // Pads with leading zeros: the value 5 in a 32-byte field becomes 31 zero octets and then 0x05.
  // A value too large for len is an error and is not cut short.
  if (BN_bn2binpad(v, buf, len) < 0) {
    KRVN_free(buf);
    raise(ERR_R_BN_LIB);
    return false;
  }
  const int ok = ASN1_STRING_set(out, buf, len);
  KRVN_free(buf);
  if (!ok) raise(ERR_R_ASN1_LIB);
  return ok != 0;
}

bool set_curve(const EC_GROUP *group, X9_62_CURVE *curve) {
  BIGNUM *a = BN_new();
  BIGNUM *b = BN_new();
  bool ok = false;
  // Degree in bits rounded up to whole octets: 256 gives 32, 521 gives 66 and 163 gives 21.
  const int len = (EC_GROUP_get_degree(group) + 7) / 8;
  if (a == nullptr || b == nullptr) {
    raise(ERR_R_BN_LIB);
    goto done;
  }
  if (!EC_GROUP_get_curve(group, nullptr, a, b, nullptr)) {
    raise(ERR_R_EC_LIB);
    goto done;
  }
  if (curve->a == nullptr && (curve->a = ASN1_OCTET_STRING_new()) == nullptr) goto done;
  if (curve->b == nullptr && (curve->b = ASN1_OCTET_STRING_new()) == nullptr) goto done;
  if (!set_field_element(curve->a, a, len) || !set_field_element(curve->b, b, len)) goto done;
  if (EC_GROUP_get0_seed(group) != nullptr) {
    if (curve->seed == nullptr && (curve->seed = ASN1_BIT_STRING_new()) == nullptr) {
      raise(ERR_R_ASN1_LIB);
      goto done;
    }
    // States that no bits of the last octet are unused. Without this the encoder works the count
    // out from trailing zero bits, and a seed ending in 0x80 would be written with 7 unused bits.
    curve->seed->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
    curve->seed->flags |= ASN1_STRING_FLAG_BITS_LEFT;
    if (!ASN1_BIT_STRING_set(curve->seed, EC_GROUP_get0_seed(group),
                             static_cast<int>(EC_GROUP_get_seed_len(group)))) {
      raise(ERR_R_ASN1_LIB);
      goto done;
    }
  } else {
    // A record being reused may still hold the seed of an earlier group.
    ASN1_BIT_STRING_free(curve->seed);
    curve->seed = nullptr;
  }
  ok = true;
done:
  BN_free(a);
  BN_free(b);
  return ok;
}

// Fills the record in place and leaves freeing it to the caller. fieldID and curve must already
// exist, while base, order and cofactor are created when absent.
bool fill_parameters(const EC_GROUP *group, ECPARAMETERS *ret) {
  ret->version = 1;
  if (group == nullptr || ret->fieldID == nullptr) {
    raise(ERR_R_EC_LIB);
    return false;
  }
  if (!set_field_id(group, ret->fieldID)) {
    raise(ERR_R_EC_LIB);
    return false;
  }
  if (ret->curve == nullptr || !set_curve(group, ret->curve)) {
    raise(ERR_R_EC_LIB);
    return false;
  }
  const EC_POINT *gen = EC_GROUP_get0_generator(group);
  if (gen == nullptr) {
    raise(EC_R_UNDEFINED_GENERATOR);
    return false;
  }
  // The encoded generator belongs to this function until ASN1_STRING_set0 gives it to ret->base,
  // so the failure in between has to free it by hand.
  unsigned char *buf = nullptr;
  const size_t len =
      EC_POINT_point2oct_alloc(group, gen, EC_GROUP_get_point_conversion_form(group), &buf, nullptr);
  if (len == 0) {
    raise(ERR_R_EC_LIB);
    return false;
  }
  if (ret->base == nullptr && (ret->base = ASN1_OCTET_STRING_new()) == nullptr) {
    KRVN_free(buf);
    raise(ERR_R_ASN1_LIB);
    return false;
  }
  ASN1_STRING_set0(ret->base, buf, static_cast<int>(len));
  const BIGNUM *order = EC_GROUP_get0_order(group);
  // A group whose order was never set cannot be described by explicit parameters.
  if (order == nullptr || BN_is_zero(order)) {
    raise(ERR_R_EC_LIB);
    return false;
  }
  if ((ret->order = BN_to_ASN1_INTEGER(order, ret->order)) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    return false;
  }
  const BIGNUM *cofactor = EC_GROUP_get0_cofactor(group);
  // The cofactor is optional, so a null or zero one is no error; a fresh record simply goes
  // without it.
  if (cofactor != nullptr && !BN_is_zero(cofactor) &&
      (ret->cofactor = BN_to_ASN1_INTEGER(cofactor, ret->cofactor)) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    return false;
  }
  return true;
}

// Empties the union but leaves type as it was. The null pointer matters because the record may be
// freed as a whole before a new alternative is stored.
void free_alternative(ECPKPARAMETERS *params) {
  if (params->type == kNamedCurve)
    ASN1_OBJECT_free(params->value.named_curve);
  else if (params->type == kExplicit)
    ECPARAMETERS_free(params->value.parameters);
  else if (params->type == kImplicitCA)
    ASN1_NULL_free(params->value.implicitlyCA);
  params->value.named_curve = nullptr;
}

}  // namespace

extern "C" {

// Fills the caller's record, or makes one when params is null. On failure only a record made here
// is freed; the caller's stays allocated, perhaps partly rewritten.
ECPARAMETERS *EC_GROUP_get_ecparameters(const EC_GROUP *group, ECPARAMETERS *params) {
  ECPARAMETERS *ret = params;
  if (ret == nullptr && (ret = ECPARAMETERS_new()) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    return nullptr;
  }
  if (!fill_parameters(group, ret)) {
    if (params == nullptr) ECPARAMETERS_free(ret);
    return nullptr;
  }
  return ret;
}

// Writes the group by name or in full, as its asn1 flag says. A record passed in is reused, and on
// failure it is freed just like a new one, so the caller must not touch it afterwards.
ECPKPARAMETERS *EC_GROUP_get_ecpkparameters(const EC_GROUP *group, ECPKPARAMETERS *params) {
  ECPKPARAMETERS *ret = params;
  if (ret != nullptr) {
    free_alternative(ret);
  } else if ((ret = ECPKPARAMETERS_new()) == nullptr) {
    raise(ERR_R_ASN1_LIB);
    return nullptr;
  }
  if ((EC_GROUP_get_asn1_flag(group) & 1) != 0) {
    const int nid = EC_GROUP_get_curve_nid(group);
    ASN1_OBJECT *obj = nid != 0 ? OBJ_nid2obj(nid) : nullptr;
    if (nid == 0) goto err;
    // A curve may have a number but no encoded object identifier, and then there is nothing to
    // write as its name.
    if (obj == nullptr || OBJ_length(obj) == 0) {
      ASN1_OBJECT_free(obj);
      raise(EC_R_MISSING_OID);
      goto err;
    }
    ret->type = kNamedCurve;
    ret->value.named_curve = obj;
  } else {
    // type is set before the parameters are built, so if that fails the cleanup sees a matching
    // type with a null pointer.
    ret->type = kExplicit;
    if ((ret->value.parameters = EC_GROUP_get_ecparameters(group, nullptr)) == nullptr) goto err;
  }
  return ret;
err:
  ECPKPARAMETERS_free(ret);
  return nullptr;
}

// Goes through a temporary record, so the group is unchanged. Following the i2d convention, the
// result is the encoded length, or 0 on failure, and a null out asks for the length alone.
int i2d_ECPKParameters(const EC_GROUP *a, unsigned char **out) {
  ECPKPARAMETERS *tmp = EC_GROUP_get_ecpkparameters(a, nullptr);
  if (tmp == nullptr) {
    raise(EC_R_GROUP2PKPARAMETERS_FAILURE);
    return 0;
  }
  const int ret = i2d_ECPKPARAMETERS(tmp, out);
  if (ret == 0) raise(EC_R_I2D_ECPKPARAMETERS_FAILURE);
  ECPKPARAMETERS_free(tmp);
  return ret;
}

// Decoding moves a local pointer, so on failure both *in and *a are as they were. On success the
// group returned is the one stored in *a, not a second one to free.
EC_GROUP *d2i_ECPKParameters(EC_GROUP **a, const unsigned char **in, long len) {
  const unsigned char *p = *in;
  ECPKPARAMETERS *params = d2i_ECPKPARAMETERS(nullptr, &p, len);
  if (params == nullptr) return nullptr;
  EC_GROUP *group = EC_GROUP_new_from_ecpkparameters(params);
  if (group == nullptr) {
    ECPKPARAMETERS_free(params);
    return nullptr;
  }
  // Records where the group came from, which the asn1 flag cannot do as it can be changed later;
  // d2i_ECPrivateKey marks explicit groups in the same way.
  if (params->type == kExplicit) group->decoded_from_explicit_params = 1;
  if (a != nullptr) {
    EC_GROUP_free(*a);
    *a = group;
  }
  ECPKPARAMETERS_free(params);
  *in = p;
  return group;
}

int i2d_ECParameters(const EC_KEY *key, unsigned char **out) {
  if (key == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  return i2d_ECPKParameters(key->group, out);
}

// Reads parameters into the caller's key, or into a new one if key or *key is null. Only the group
// is replaced; key material already present is not touched here.
EC_KEY *d2i_ECParameters(EC_KEY **key, const unsigned char **in, long len) {
  if (in == nullptr || *in == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  EC_KEY *ret = key != nullptr ? *key : nullptr;
  if (ret == nullptr && (ret = EC_KEY_new()) == nullptr) {
    raise(ERR_R_EC_LIB);
    return nullptr;
  }
  // Passing the key's own group pointer makes the decoder free the old group and store the new
  // one, and only once decoding has succeeded.
  if (d2i_ECPKParameters(&ret->group, in, len) == nullptr) {
    // A key made here is freed, while the caller's key survives with its old group. Its change
    // count goes up even so.
    if (key == nullptr || *key != ret)
      EC_KEY_free(ret);
    else
      ret->dirty_cnt++;
    return nullptr;
  }
  // The same range flag that d2i_ECPrivateKey sets, so an SM2 key is marked whether it starts from
  // parameters or from a private key.
  if (EC_GROUP_get_curve_nid(ret->group) == kNidSm2) ret->flags |= EC_FLAG_SM2_RANGE;
  ret->dirty_cnt++;
  if (key != nullptr) *key = ret;
  return ret;
}

}  // extern "C"
