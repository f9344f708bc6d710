// EC keys to and from parameter records, their "other" settings, and keys
// built from an algorithm identifier or a PKCS#8 record.
#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/params.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

// Moves EC keys between KRVN_PARAM arrays, algorithm identifiers, PKCS#8 records and the EC_KEY
// object. On import the group comes first: krvn_ec_key_fromdata refuses a key without one, because
// the scalar's width and range and the point's decoding all depend on it. Scalar and point are
// read and checked against each other before either is stored. A PKCS#8 key takes the same order,
// its algorithm identifier supplying the group before the private key is decoded.
constexpr int kNidSm2 = 1172;

// Import and export share these names, so an array filled by krvn_ec_key_todata can be read back
// by krvn_ec_key_fromdata.
constexpr const char *kPub = "pub";
constexpr const char *kPriv = "priv";

// A null result has two meanings, told apart by ok: false says the record is no UTF-8 type, true
// says the type fits but holds no string.
const char *utf8_name(const KRVN_PARAM *p, bool *ok) {
  *ok = true;
  if (p->data_type == KRVN_PARAM_UTF8_STRING) return static_cast<const char *>(p->data);
  // For this type data is the address of a string pointer, not the characters, hence one more
  // dereference.
  if (p->data_type == KRVN_PARAM_UTF8_PTR)
    return p->data != nullptr ? *static_cast<const char *const *>(p->data) : nullptr;
  *ok = false;
  return nullptr;
}

// The scalar as the key will hold it: secure, constant-time, and as wide
// as the order allows before it is read, so its own length never shows.
BIGNUM *read_scalar(const KRVN_PARAM *p, const BIGNUM *order) {
  BIGNUM *priv = BN_secure_new();
  if (priv == nullptr) return nullptr;
  BN_set_flags(priv, BN_FLG_CONSTTIME);
  // The spare room is counted in words: a 256-bit order fills four 64-bit words, so six are
  // reserved.
  if (bn_expand_words(priv, bn_get_top(order) + 2) == nullptr || !KRVN_PARAM_get_BN(p, &priv)) {
    BN_clear_free(priv);
    return nullptr;
  }
  return priv;
}

// A private key outside [1, n - 1], or one whose public point is not its
// multiple of G, is no key pair.
bool pair_is_sound(const EC_GROUP *group, const BIGNUM *priv, const EC_POINT *pub, BN_CTX *ctx) {
  if (priv == nullptr) return true;
  // With an order of 13, the scalars 1 to 12 pass, while 0, 13 and negative values fail.
  if (BN_is_zero(priv) || BN_is_negative(priv) || BN_cmp(priv, EC_GROUP_get0_order(group)) >= 0) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_PRIVATE_KEY);
    return false;
  }
  if (pub == nullptr) return true;
  EC_POINT *derived = EC_POINT_new(group);
  // Recomputes priv * G and compares. Only a comparison result of 0 means equal, so a failed
  // comparison is refused just like a different point.
  bool ok = derived != nullptr && EC_POINT_mul(group, derived, priv, nullptr, nullptr, ctx) &&
            EC_POINT_cmp(group, derived, pub, ctx) == 0;
  EC_POINT_free(derived);
  if (!ok) ERR_raise(ERR_LIB_EC, EC_R_INVALID_PRIVATE_KEY);
  return ok;
}

}  // namespace

extern "C" {

int krvn_ec_set_check_group_type_from_name(EC_KEY *ec, const char *name) {
  const int flags = krvn_ec_check_group_type_name2id(name);
  if (flags < 0) return 0;
  // The mask is cleared first because the choices exclude one another; or-ing a new one in would
  // mix it with the old. An unknown name has already returned, leaving the flags as they were.
  EC_KEY_clear_flag_bits(ec, EC_FLAG_CHECK_NAMED_GROUP_MASK);
  EC_KEY_set_flag_bits(ec, flags);
  return 1;
}

int krvn_ec_set_ecdh_cofactor_mode(EC_KEY *ec, int mode) {
  if (mode != 0 && mode != 1) return 0;
  const BIGNUM *cofactor = ec->group != nullptr ? EC_GROUP_get0_cofactor(ec->group) : nullptr;
  if (cofactor == nullptr || BN_is_zero(cofactor)) return 0;
  // Multiplying by a cofactor of 1 changes nothing, so both modes give the same result and the
  // flag is left alone. On sect163k1, whose cofactor is 2, the mode matters and is recorded.
  if (BN_is_one(cofactor)) return 1;
  if (mode == 1)
    EC_KEY_set_flag_bits(ec, EC_FLAG_COFACTOR_ECDH);
  else
    EC_KEY_clear_flag_bits(ec, EC_FLAG_COFACTOR_ECDH);
  return 1;
}

int krvn_ec_group_fromdata(EC_KEY *ec, const KRVN_PARAM params[]) {
  if (ec == nullptr) return 0;
  EC_GROUP *group = EC_GROUP_new_from_params(params, ec->libctx, ec->propq);
  if (group == nullptr) return 0;
  const int ok = EC_KEY_set_ec_group(ec, group);
  // The local group is released whether or not the setter succeeded.
  EC_GROUP_free(group);
  return ok;
}

// Needs the group already set. A missing "pub" or "priv" record is no error: that half is skipped,
// and with neither present the call succeeds and changes nothing.
int krvn_ec_key_fromdata(EC_KEY *ec, const KRVN_PARAM params[], int include_private) {
  if (ec->group == nullptr) return 0;
  const KRVN_PARAM *param_pub = KRVN_PARAM_locate_const(params, kPub);
  const KRVN_PARAM *param_priv =
      include_private != 0 ? KRVN_PARAM_locate_const(params, kPriv) : nullptr;
  BN_CTX *ctx = BN_CTX_new_ex(ec->libctx);
  unsigned char *octets = nullptr;
  size_t octets_len = 0;
  EC_POINT *pub = nullptr;
  BIGNUM *priv = nullptr;
  int ok = 0;
  if (ctx == nullptr) goto done;
  if (param_pub != nullptr) {
    // octets starts null, so the getter allocates the buffer, which is freed at done.
    if (!KRVN_PARAM_get_octet_string(param_pub, reinterpret_cast<void **>(&octets), 0,
                                     &octets_len) ||
        (pub = EC_POINT_new(ec->group)) == nullptr ||
        !EC_POINT_oct2point(ec->group, pub, octets, octets_len, ctx))
      goto done;
  }
  if (param_priv != nullptr) {
    const BIGNUM *order = EC_GROUP_get0_order(ec->group);
    // A zero order gives neither a width to reserve nor a range to test against, so it is refused
    // before the scalar is read.
    if (order == nullptr || BN_is_zero(order) || (priv = read_scalar(param_priv, order)) == nullptr)
      goto done;
  }
  // Runs before both setters, so a mismatched pair leaves ec untouched.
  if (!pair_is_sound(ec->group, priv, pub, ctx)) goto done;
  if (priv != nullptr && !EC_KEY_set_private_scalar(ec, priv)) goto done;
  if (pub != nullptr && !EC_KEY_set_public_point(ec, pub)) goto done;
  ok = 1;
done:
  // Wipes the temporary scalar as it is freed, on success and failure alike.
  BN_clear_free(priv);
  KRVN_free(octets);
  EC_POINT_free(pub);
  BN_CTX_free(ctx);
  return ok;
}

// Each setting is optional, and an absent record keeps the key's current value. Settings are
// applied as they are read, so those before a failing one stay in force.
int ec_key_point_format_fromdata(EC_KEY *ec, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "use-cofactor-flag");
  if (p != nullptr) {
    int mode = 0;
    if (!KRVN_PARAM_get_int(p, &mode) || !krvn_ec_set_ecdh_cofactor_mode(ec, mode)) return 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, "include-public")) != nullptr) {
    int include = 0;
    if (!KRVN_PARAM_get_int(p, &include)) return 0;
    // The stored flag has the opposite sense: it is set to leave the public key out, so a non-zero
    // "include-public" clears it.
    if (include != 0)
      ec->enc_flag &= ~static_cast<unsigned>(EC_PKEY_NO_PUBKEY);
    else
      ec->enc_flag |= EC_PKEY_NO_PUBKEY;
  }
  if ((p = KRVN_PARAM_locate_const(params, "point-format")) != nullptr) {
    int form = 0;
    if (!krvn_ec_pt_format_param2id(p, &form) || form < 0) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_FORM);
      return 0;
    }
    EC_KEY_set_point_conversion_form(ec, static_cast<point_conversion_form_t>(form));
  }
  if ((p = KRVN_PARAM_locate_const(params, "group-check")) != nullptr) {
    bool typed = false;
    const char *name = utf8_name(p, &typed);
    if (!typed || !krvn_ec_set_check_group_type_from_name(ec, name)) return 0;
  }
  return 1;
}

int krvn_ec_key_todata(const EC_KEY *ec, KRVN_PARAM_BLD *bld, KRVN_PARAM params[],
                       int include_private, BN_CTX *bnctx, unsigned char **pubbuf) {
  // An array that does not ask for the point is spared its encoding, which
  // costs a field inversion.
  const bool pub_wanted = bld != nullptr || pubbuf != nullptr || KRVN_PARAM_locate(params, kPub) != nullptr;
  if (ec->pub_key != nullptr && pub_wanted) {
    // An array takes its copy at once; a builder reads the octets only when
    // it builds, so they must outlive this call.
    unsigned char *local = nullptr;
    // A builder would be left pointing at octets nobody keeps, so it must come with a pubbuf.
    if (bld != nullptr && pubbuf == nullptr) return 0;
    unsigned char **buf = pubbuf != nullptr ? pubbuf : &local;
    const size_t len = EC_POINT_point2oct_alloc(ec->group, ec->pub_key, ec->conv_form, buf, bnctx);
    const int ok = len != 0 && krvn_param_build_set_octet_string(bld, params, kPub, *buf, len);
    // Frees only the array case's temporary; with pubbuf given, local is still null and the caller
    // owns the encoding.
    KRVN_free(local);
    if (!ok) return 0;
  }
  if (include_private != 0 && ec->priv_key != nullptr) {
    // Padding to the order's width keeps the scalar's size out of the output: for a 521-bit order
    // (521 + 7) / 8 = 66 bytes, even when the scalar is 5.
    const int bits = EC_GROUP_order_bit_length(ec->group);
    if (bits <= 0 ||
        !krvn_param_build_set_bn_pad(bld, params, kPriv, ec->priv_key,
                                     static_cast<size_t>(bits + 7) / 8))
      return 0;
  }
  return 1;
}

int krvn_ec_key_is_foreign(const EC_KEY *ec) {
  return ec->engine != nullptr || EC_KEY_get_method(ec) != EC_KEY_builtin_method() ? 1 : 0;
}

// ---- keys from algorithm identifiers and PKCS#8 ----

int krvn_x509_algor_is_sm2(const X509_ALGOR *palg) {
  int ptype = 0;
  const void *pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  // Named curves arrive as an object identifier and explicit parameters as a sequence; any other
  // parameter type answers 0.
  if (ptype == V_ASN1_OBJECT)
    return OBJ_obj2nid(static_cast<const ASN1_OBJECT *>(pval)) == kNidSm2 ? 1 : 0;
  if (ptype != V_ASN1_SEQUENCE) return 0;
  const auto *str = static_cast<const ASN1_STRING *>(pval);
  // The decoder advances der, a local cursor, so the string's own pointer stays put.
  const unsigned char *der = ASN1_STRING_get0_data(str);
  EC_GROUP *group = d2i_ECPKParameters(nullptr, &der, ASN1_STRING_length(str));
  const int ret = group != nullptr && EC_GROUP_get_curve_nid(group) == kNidSm2 ? 1 : 0;
  EC_GROUP_free(group);
  return ret;
}

EC_KEY *krvn_ec_key_param_from_x509_algor(const X509_ALGOR *palg, KRVN_LIB_CTX *libctx,
                                          const char *propq) {
  int ptype = 0;
  const void *pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  EC_KEY *eckey = EC_KEY_new_ex(libctx, propq);
  if (eckey == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    return nullptr;
  }
  if (ptype == V_ASN1_SEQUENCE) {
    const auto *str = static_cast<const ASN1_STRING *>(pval);
    const unsigned char *der = ASN1_STRING_get0_data(str);
    // On success the filled key is returned at once; a failed decode drops to the shared error
    // exit below, as an unexpected parameter type does.
    if (d2i_ECParameters(&eckey, &der, ASN1_STRING_length(str)) != nullptr) return eckey;
  } else if (ptype == V_ASN1_OBJECT) {
    const int nid = OBJ_obj2nid(static_cast<const ASN1_OBJECT *>(pval));
    // Without a library context the key can hold the opener's prepared
    // group itself: every certificate key on a named curve comes here.
    EC_GROUP *group = libctx == nullptr ? krvn_ec_group_shared_by_curve_name(nid) : nullptr;
    // The flag is set only on a group made here. A shared group is in use by other keys and must
    // not be modified; it was chosen because its flag is already 1.
    if (group == nullptr && (group = EC_GROUP_new_by_curve_name_ex(libctx, propq, nid)) != nullptr)
      EC_GROUP_set_asn1_flag(group, 1);
    // On success the key takes over this reference, so the group is freed here only when the call
    // fails.
    if (krvn_ec_key_set0_group(eckey, group)) return eckey;
    EC_GROUP_free(group);
    EC_KEY_free(eckey);
    return nullptr;
  }
  ERR_raise(ERR_LIB_EC, EC_R_DECODE_ERROR);
  EC_KEY_free(eckey);
  return nullptr;
}

EC_KEY *krvn_ec_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  const unsigned char *p = nullptr;
  int pklen = 0;
  const X509_ALGOR *palg = nullptr;
  if (!PKCS8_pkey_get0(nullptr, &p, &pklen, &palg, p8inf)) return nullptr;
  // The key must have its group before the next step, since the private key structure may omit the
  // curve.
  EC_KEY *eckey = krvn_ec_key_param_from_x509_algor(palg, libctx, propq);
  if (eckey == nullptr) return nullptr;
  if (d2i_ECPrivateKey(&eckey, &p, pklen) == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_DECODE_ERROR);
    EC_KEY_free(eckey);
    return nullptr;
  }
  return eckey;
}

}  // extern "C"
