// The EC key-method record: what the key object does with the EC_KEY it
// holds as its legacy key. PKCS#8 bodies with the curve in the algorithm
// identifier, bare DER keys and parameters, the printers, size and strength,
// the checks, the key controls, the SubjectPublicKeyInfo form, and the
// transfer to and from key managers.
#include "crypto/ec/ec_local.h"
#include "include/internal/ec.h"
#include "include/internal/ec_ameth.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/owned.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

constexpr int kNidEcPublicKey = 408;
constexpr int kNidSm2 = 1172;
constexpr int kNidSha256 = 672;
constexpr int kNidSm3 = 1143;

// Key controls this record answers beyond the default digest.
constexpr int kCtrlSetEncodedPoint = ASN1_PKEY_CTRL_SET1_TLS_ENCPT;
constexpr int kCtrlGetEncodedPoint = ASN1_PKEY_CTRL_GET1_TLS_ENCPT;

constexpr int kNotApplicable = -2;

// The legacy key itself: also the downgraded copy a provider key object
// hands its record to free.
EC_KEY *key_of(const EVP_PKEY *pk) { return static_cast<EC_KEY *>(pk->pkey); }

const EC_GROUP *group_of(const EVP_PKEY *pk) {
  const EC_KEY *ec = key_of(pk);
  return ec != nullptr ? ec->group : nullptr;
}

// A key made here goes to the key object, or is freed when it cannot: a
// decoder leaves no half-filled key object and no stray key behind.
int assign_or_free(EVP_PKEY *pk, EC_KEY *ec) {
  if (ec == nullptr) return 0;
  if (EVP_PKEY_assign(pk, kNidEcPublicKey, ec) != 0) return 1;
  EC_KEY_free(ec);
  return 0;
}

// ---- the algorithm identifier's parameter ----

// The curve's object for a named group, its DER parameters as a SEQUENCE
// otherwise; a SEQUENCE is the caller's to free.
int eckey_param2type(int *pptype, void **ppval, const EC_KEY *ec_key) {
  KRVN_RAISE_RETURN_IF(ec_key == nullptr || ec_key->group == nullptr, ERR_LIB_EC,
                       EC_R_MISSING_PARAMETERS, 0);
  const EC_GROUP *group = ec_key->group;
  const int nid = EC_GROUP_get_curve_nid(group);
  if (EC_GROUP_get_asn1_flag(group) != 0 && nid != 0) {
    ASN1_OBJECT *obj = OBJ_nid2obj(nid);
    if (obj == nullptr || OBJ_length(obj) == 0) {
      ASN1_OBJECT_free(obj);
      KRVN_RAISE_RETURN(ERR_LIB_EC, EC_R_MISSING_OID, 0);
    }
    *ppval = obj;
    *pptype = V_ASN1_OBJECT;
    return 1;
  }
  krvn::Owned<ASN1_STRING, ASN1_STRING_free> pstr(ASN1_STRING_new());
  KRVN_RAISE_RETURN_IF(!pstr, ERR_LIB_EC, ERR_R_ASN1_LIB, 0);
  unsigned char *der = nullptr;
  const int len = i2d_ECParameters(ec_key, &der);
  KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_EC, ERR_R_EC_LIB, 0);
  ASN1_STRING_set0(pstr.get(), der, len);
  *ppval = pstr.release();
  *pptype = V_ASN1_SEQUENCE;
  return 1;
}

void free_param(int ptype, void *pval) {
  if (ptype == V_ASN1_SEQUENCE) ASN1_STRING_free(static_cast<ASN1_STRING *>(pval));
}

// ---- SubjectPublicKeyInfo ----

int eckey_pub_encode(X509_PUBKEY *pub, const EVP_PKEY *pkey) {
  const EC_KEY *ec = key_of(pkey);
  int ptype = V_ASN1_UNDEF;
  void *pval = nullptr;
  KRVN_RAISE_RETURN_IF(eckey_param2type(&ptype, &pval, ec) == 0, ERR_LIB_EC, ERR_R_EC_LIB, 0);
  unsigned char *penc = nullptr;
  const int penclen = i2o_ECPublicKey(ec, &penc);
  if (penclen > 0 &&
      X509_PUBKEY_set0_parts(pub, OBJ_nid2obj(kNidEcPublicKey), ptype, pval, penc, penclen) != 0)
    return 1;
  free_param(ptype, pval);
  KRVN_free(penc);
  return 0;
}

int eckey_pub_decode(EVP_PKEY *pkey, const X509_PUBKEY *pub) {
  return assign_or_free(pkey, krvn_ec_pub_decode(pub));
}

// ---- PKCS#8 and the bare DER forms ----

int eckey_priv_encode(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pkey) {
  const EC_KEY *ec = key_of(pkey);
  int ptype = V_ASN1_UNDEF;
  void *pval = nullptr;
  KRVN_RAISE_RETURN_IF(eckey_param2type(&ptype, &pval, ec) == 0, ERR_LIB_EC, EC_R_DECODE_ERROR, 0);
  // The parameters travel in the algorithm identifier; a copy of the
  // record carries the flag so that the key's own flags stay as they are.
  EC_KEY ec_key = *ec;
  ec_key.enc_flag |= EC_PKEY_NO_PARAMETERS;
  unsigned char *ep = nullptr;
  const int eplen = i2d_ECPrivateKey(&ec_key, &ep);
  if (eplen <= 0) {
    free_param(ptype, pval);
    KRVN_RAISE_RETURN(ERR_LIB_EC, ERR_R_EC_LIB, 0);
  }
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(kNidEcPublicKey), 0, ptype, pval, ep, eplen) == 0) {
    KRVN_clear_free(ep, static_cast<size_t>(eplen));
    free_param(ptype, pval);
    KRVN_RAISE_RETURN(ERR_LIB_EC, ERR_R_ASN1_LIB, 0);
  }
  return 1;
}

int eckey_priv_decode_ex(EVP_PKEY *pkey, const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx,
                         const char *propq) {
  return assign_or_free(pkey, krvn_ec_key_from_pkcs8(p8, libctx, propq));
}

int old_ec_priv_decode(EVP_PKEY *pkey, const unsigned char **pder, int derlen) {
  return assign_or_free(pkey, d2i_ECPrivateKey(nullptr, pder, derlen));
}

int old_ec_priv_encode(const EVP_PKEY *pkey, unsigned char **pder) {
  return i2d_ECPrivateKey(key_of(pkey), pder);
}

int eckey_param_decode(EVP_PKEY *pkey, const unsigned char **pder, int derlen) {
  return assign_or_free(pkey, d2i_ECParameters(nullptr, pder, derlen));
}

int eckey_param_encode(const EVP_PKEY *pkey, unsigned char **pder) {
  return i2d_ECParameters(key_of(pkey), pder);
}

// ---- comparisons and parameters ----

int eckey_pub_cmp(const EVP_PKEY *a, const EVP_PKEY *b) {
  const EC_KEY *ka = key_of(a), *kb = key_of(b);
  const EC_GROUP *group = group_of(b);
  const EC_POINT *pa = ka != nullptr ? ka->pub_key : nullptr;
  const EC_POINT *pb = kb != nullptr ? kb->pub_key : nullptr;
  if (group == nullptr || pa == nullptr || pb == nullptr) return kNotApplicable;
  const int r = EC_POINT_cmp(group, pa, pb, nullptr);
  return r == 0 ? 1 : r == 1 ? 0 : kNotApplicable;
}

int ec_missing_parameters(const EVP_PKEY *pkey) { return group_of(pkey) == nullptr ? 1 : 0; }

// A key object typed EC without a key gets one; a key made here takes the
// group before it is assigned, so that an SM2 curve types it SM2.
int ec_copy_parameters(EVP_PKEY *to, const EVP_PKEY *from) {
  const EC_GROUP *group = group_of(from);
  if (group == nullptr) return 0;
  if (EC_KEY *ec = key_of(to); ec != nullptr) return EC_KEY_set_ec_group(ec, group) != 0 ? 1 : 0;
  krvn::Owned<EC_KEY, EC_KEY_free> ec(EC_KEY_new());
  if (!ec || EC_KEY_set_ec_group(ec.get(), group) == 0) return 0;
  return assign_or_free(to, ec.release());
}

int ec_cmp_parameters(const EVP_PKEY *a, const EVP_PKEY *b) {
  const EC_GROUP *ga = group_of(a), *gb = group_of(b);
  if (ga == nullptr || gb == nullptr) return kNotApplicable;
  return EC_GROUP_cmp(ga, gb, nullptr) != 0 ? 0 : 1;
}

// ---- size and strength ----

int int_ec_size(const EVP_PKEY *pkey) { return ECDSA_size(key_of(pkey)); }

// A key without a group has no size to tell: 0 is the envelope's unknown.
int ec_bits(const EVP_PKEY *pkey) {
  const EC_GROUP *group = group_of(pkey);
  return group != nullptr ? EC_GROUP_order_bit_length(group) : 0;
}

int ec_security_bits(const EVP_PKEY *pkey) {
  const int ecbits = ec_bits(pkey);
  if (ecbits >= 512) return 256;
  if (ecbits >= 384) return 192;
  if (ecbits >= 256) return 128;
  if (ecbits >= 224) return 112;
  if (ecbits >= 160) return 80;
  return ecbits / 2;
}

void int_ec_free(EVP_PKEY *pkey) { EC_KEY_free(key_of(pkey)); }

// ---- printing ----

int eckey_pub_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *) {
  return do_EC_KEY_print(bp, key_of(pkey), indent, KRVN_EC_PRINT_PUBLIC);
}

int eckey_priv_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *) {
  return do_EC_KEY_print(bp, key_of(pkey), indent, KRVN_EC_PRINT_PRIVATE);
}

int eckey_param_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *) {
  return do_EC_KEY_print(bp, key_of(pkey), indent, KRVN_EC_PRINT_PARAMETERS);
}

// ---- controls and checks ----

int ec_pkey_ctrl(EVP_PKEY *pkey, int op, long arg1, void *arg2) {
  switch (op) {
    case ASN1_PKEY_CTRL_DEFAULT_MD_NID:
      // SM2 signatures are defined over SM3 only.
      if (EVP_PKEY_get_id(pkey) == kNidSm2) {
        *static_cast<int *>(arg2) = kNidSm3;
        return 2;
      }
      *static_cast<int *>(arg2) = kNidSha256;
      return 1;
    case kCtrlSetEncodedPoint: {
      // Only a legacy key is set here: a provider key keeps its own.
      EC_KEY *ec = key_of(pkey);
      if (pkey->type == EVP_PKEY_NONE || pkey->keymgmt != nullptr || ec == nullptr) return 0;
      return EC_KEY_oct2key(ec, static_cast<const unsigned char *>(arg2), static_cast<size_t>(arg1),
                            nullptr);
    }
    case kCtrlGetEncodedPoint: {
      const EC_KEY *ec = key_of(pkey);
      if (ec == nullptr) return 0;
      return static_cast<int>(EC_KEY_key2buf(ec, POINT_CONVERSION_UNCOMPRESSED,
                                             static_cast<unsigned char **>(arg2), nullptr));
    }
    default: return kNotApplicable;
  }
}

int ec_pkey_check(const EVP_PKEY *pkey) {
  const EC_KEY *ec = key_of(pkey);
  KRVN_RAISE_RETURN_IF(ec == nullptr || ec->priv_key == nullptr, ERR_LIB_EC,
                       EC_R_MISSING_PRIVATE_KEY, 0);
  return EC_KEY_check_key(ec);
}

// The public point, and the scalar where the key has one.
int ec_pkey_public_check(const EVP_PKEY *pkey) { return EC_KEY_check_key(key_of(pkey)); }

int ec_pkey_param_check(const EVP_PKEY *pkey) {
  const EC_GROUP *group = group_of(pkey);
  KRVN_RAISE_RETURN_IF(group == nullptr, ERR_LIB_EC, EC_R_MISSING_PARAMETERS, 0);
  return EC_GROUP_check(group, nullptr);
}

// ---- the key object's copies and key managers ----

size_t ec_pkey_dirty_cnt(const EVP_PKEY *pkey) {
  const EC_KEY *ec = key_of(pkey);
  return ec != nullptr ? static_cast<size_t>(ec->dirty_cnt) : 0;
}

// The group, then the point in the key's own form and the scalar at the
// order's length, so that the scalar's own length does not show.
int ec_pkey_export_to(const EVP_PKEY *from, void *to_keydata, void *importer,
                      KRVN_LIB_CTX *libctx, const char *propq) {
  const EC_KEY *eckey = key_of(from);
  if (eckey == nullptr || eckey->group == nullptr) return 0;
  krvn::Owned<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free> bld(KRVN_PARAM_BLD_new());
  krvn::Owned<BN_CTX, BN_CTX_free> bnctx(BN_CTX_new_ex(libctx));
  if (!bld || !bnctx) return 0;
  // The builder reads the group's numbers from this frame and the
  // octets from these buffers only when it builds.
  krvn::BnCtxScope frame(bnctx.get());
  krvn::OwnedBytes<> genbuf, pubbuf;
  if (krvn_ec_group_todata(eckey->group, bld.get(), nullptr, libctx, propq, bnctx.get(),
                           genbuf.out()) == 0)
    return 0;
  int selection = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
  const bool has_private = eckey->priv_key != nullptr;
  if (krvn_ec_key_todata(eckey, bld.get(), nullptr, has_private ? 1 : 0, bnctx.get(),
                         pubbuf.out()) == 0)
    return 0;
  if (eckey->pub_key != nullptr) selection |= KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
  if (has_private) {
    // The cofactor mode is a setting of the private key alone.
    const int cofactor = (eckey->flags & EC_FLAG_COFACTOR_ECDH) != 0 ? 1 : 0;
    if (KRVN_PARAM_BLD_push_int(bld.get(), "use-cofactor-flag", cofactor) == 0) return 0;
    selection |= KRVN_KEYMGMT_SELECT_PRIVATE_KEY | KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS;
  }
  krvn::Owned<KRVN_PARAM, KRVN_PARAM_free> params(KRVN_PARAM_BLD_to_param(bld.get()));
  if (!params) return 0;
  return krvn_call(reinterpret_cast<KRVN_FUNC_keymgmt_import_fn *>(importer), to_keydata, selection,
                   static_cast<const KRVN_PARAM *>(params.get()));
}

int ec_pkey_import_from(const KRVN_PARAM params[], void *vpctx) {
  auto *pctx = static_cast<EVP_PKEY_CTX *>(vpctx);
  krvn::Owned<EC_KEY, EC_KEY_free> ec(
      EC_KEY_new_ex(EVP_PKEY_CTX_get0_libctx(pctx), EVP_PKEY_CTX_get0_propq(pctx)));
  KRVN_RAISE_RETURN_IF(!ec, ERR_LIB_EC, ERR_R_EC_LIB, 0);
  if (krvn_ec_group_fromdata(ec.get(), params) == 0 ||
      ec_key_point_format_fromdata(ec.get(), params) == 0 ||
      krvn_ec_key_fromdata(ec.get(), params, 1) == 0)
    return 0;
  return assign_or_free(EVP_PKEY_CTX_get0_pkey(pctx), ec.release());
}

// A key object typed without a key keeps its type, SM2 among them.
int ec_pkey_copy(EVP_PKEY *to, EVP_PKEY *from) {
  const EC_KEY *eckey = key_of(from);
  if (eckey == nullptr) return EVP_PKEY_set_type(to, EVP_PKEY_get_id(from)) != 0 ? 1 : 0;
  return assign_or_free(to, EC_KEY_dup(eckey));
}

}  // namespace

extern "C" {

EC_KEY *krvn_ec_pub_decode(const X509_PUBKEY *pub) {
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  const unsigned char *p = nullptr;
  int pklen = 0;
  X509_ALGOR *palg = nullptr;
  if (krvn_x509_pubkey_context(&libctx, &propq, pub) == 0 ||
      X509_PUBKEY_get0_parts(nullptr, &p, &pklen, &palg, pub) == 0)
    return nullptr;
  EC_KEY *eckey = krvn_ec_key_param_from_x509_algor(palg, libctx, propq);
  if (eckey == nullptr) return nullptr;
  if (o2i_ECPublicKey(&eckey, &p, pklen) == nullptr) {
    EC_KEY_free(eckey);
    KRVN_RAISE_RETURN(ERR_LIB_EC, EC_R_DECODE_ERROR, nullptr);
  }
  return eckey;
}

const EVP_PKEY_ASN1_METHOD krvn_eckey_asn1_meth = {
    .pkey_id = kNidEcPublicKey,
    .pkey_base_id = kNidEcPublicKey,
    .pkey_flags = 0,
    .pem_str = const_cast<char *>("EC"),
    .info = const_cast<char *>("Korvane EC algorithm"),
    .pub_decode = eckey_pub_decode,
    .pub_encode = eckey_pub_encode,
    .pub_cmp = eckey_pub_cmp,
    .pub_print = eckey_pub_print,
    .priv_decode = nullptr,
    .priv_encode = eckey_priv_encode,
    .priv_print = eckey_priv_print,
    .pkey_size = int_ec_size,
    .pkey_bits = ec_bits,
    .pkey_security_bits = ec_security_bits,
    .param_decode = eckey_param_decode,
    .param_encode = eckey_param_encode,
    .param_missing = ec_missing_parameters,
    .param_copy = ec_copy_parameters,
    .param_cmp = ec_cmp_parameters,
    .param_print = eckey_param_print,
    .sig_print = nullptr,
    .pkey_free = int_ec_free,
    .pkey_ctrl = ec_pkey_ctrl,
    .old_priv_decode = old_ec_priv_decode,
    .old_priv_encode = old_ec_priv_encode,
    .item_verify = nullptr,
    .item_sign = nullptr,
    .siginf_set = nullptr,
    .pkey_check = ec_pkey_check,
    .pkey_public_check = ec_pkey_public_check,
    .pkey_param_check = ec_pkey_param_check,
    .set_priv_key = nullptr,
    .set_pub_key = nullptr,
    .get_priv_key = nullptr,
    .get_pub_key = nullptr,
    .dirty_cnt = ec_pkey_dirty_cnt,
    .export_to = ec_pkey_export_to,
    .import_from = ec_pkey_import_from,
    .copy = ec_pkey_copy,
    .priv_decode_ex = eckey_priv_decode_ex,
};

}  // extern "C"
