// EC and SM2 keys for the generic key encoder: the curve's object or
// explicit ECParameters as the AlgorithmIdentifier's parameters, the
// ECPrivateKey without its own parameters inside PKCS#8, the point as the
// public key, and their instances. SM2 keys are written as id-ecPublicKey
// with the SM2 curve.
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/ec.h"
#include "include/korvane/objects.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/key2any.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using namespace krvn::prov::key2any;

constexpr int kNidEcPublicKey = 408;
// The group's ASN.1 flag bit that asks for the curve's name.
constexpr int kNamedCurveFlag = 1;

const EC_KEY *ec_of(const void *key) { return static_cast<const EC_KEY *>(key); }

int prepare_ec_explicit_params(const EC_KEY *ec, void **pval, int *ptype) {
  return der_param_string(__func__, as_der<EC_KEY, i2d_ECParameters>, ec, pval, ptype);
}

int prepare_ec_params(const void *key, int, int, void **pval, int *ptype) {
  const EC_GROUP *group = EC_KEY_get0_ec_group(ec_of(key));
  if (group == nullptr) return 0;
  const int nid = EC_GROUP_get_curve_nid(group);
  if (nid != 0) {
    ASN1_OBJECT *obj = OBJ_nid2obj(nid);
    if (obj == nullptr) return 0;
    if ((EC_GROUP_get_asn1_flag(group) & kNamedCurveFlag) != 0) {
      if (OBJ_length(obj) == 0) {
        ASN1_OBJECT_free(obj);
        KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_MISSING_OID, 0);
      }
      *pval = obj;
      *ptype = V_ASN1_OBJECT;
      return 1;
    }
    ASN1_OBJECT_free(obj);
  }
  return prepare_ec_explicit_params(ec_of(key), pval, ptype);
}

// The algorithm identifier already names the curve; the key's flags are
// changed for the length of one encoding only.
int ec_pki_priv_to_der(const void *key, unsigned char **out) {
  auto *ec = const_cast<EC_KEY *>(ec_of(key));
  const unsigned flags = EC_KEY_get_encoding_flags(ec);
  EC_KEY_set_encoding_flags(ec, flags | EC_PKEY_NO_PARAMETERS);
  const int len = i2d_ECPrivateKey(ec, out);
  EC_KEY_set_encoding_flags(ec, flags);
  return len;
}

int ec_spki_pub_to_der(const void *key, unsigned char **out) {
  KRVN_RAISE_RETURN_IF(EC_KEY_get0_public_point(ec_of(key)) == nullptr, ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY, 0);
  return i2o_ECPublicKey(ec_of(key), out);
}

constexpr KeyType kEc{kNidEcPublicKey, krvn_ec_keymgmt_functions, nullptr, prepare_ec_params};
constexpr KeyType kSm2{kNidEcPublicKey, krvn_sm2_keymgmt_functions, nullptr, prepare_ec_params};

constexpr ToDerFn kTypePriv = as_der<EC_KEY, i2d_ECPrivateKey>;
constexpr ToDerFn kTypeParams = as_der<EC_KEY, i2d_ECParameters>;

// The private key or the parameters in their own structures; EC has no
// public-key structure of its own.
constexpr Instance no_pub(const char *name, const KeyType *kt, const char *priv_pem, const char *params_pem,
                          bool pem) {
  return Instance{name,
                  kt,
                  kMaskPrivate | kMaskAllParams,
                  Branch{priv_pem, kTypePriv, pem ? write_type_specific_priv_pem : write_type_specific_der},
                  Branch{},
                  Branch{params_pem, kTypeParams, pem ? write_type_specific_params_pem : write_type_specific_der}};
}

KRVN_KEY2ANY_PKCS8_SPKI(ec, kEc, "EC", ec_pki_priv_to_der, ec_spki_pub_to_der)
KRVN_KEY2ANY_PKCS8_SPKI(sm2, kSm2, "SM2", ec_pki_priv_to_der, ec_spki_pub_to_der)

constexpr Instance ec_ts_der = no_pub("ec_to_type_specific_no_pub_der_encode", &kEc, "EC PRIVATE KEY", "EC PARAMETERS", false);
constexpr Instance ec_ts_pem = no_pub("ec_to_type_specific_no_pub_pem_encode", &kEc, "EC PRIVATE KEY", "EC PARAMETERS", true);
constexpr Instance ec_EC_der = no_pub("ec_to_EC_der_encode", &kEc, "EC PRIVATE KEY", "EC PARAMETERS", false);
constexpr Instance ec_EC_pem = no_pub("ec_to_EC_pem_encode", &kEc, "EC PRIVATE KEY", "EC PARAMETERS", true);
constexpr Instance ec_X9_62_der = no_pub("ec_to_X9_62_der_encode", &kEc, "EC PRIVATE KEY", "EC PARAMETERS", false);
constexpr Instance ec_X9_62_pem = no_pub("ec_to_X9_62_pem_encode", &kEc, "EC PRIVATE KEY", "EC PARAMETERS", true);
constexpr Instance sm2_ts_der =
    no_pub("sm2_to_type_specific_no_pub_der_encode", &kSm2, "SM2 PRIVATE KEY", "SM2 PARAMETERS", false);
constexpr Instance sm2_ts_pem =
    no_pub("sm2_to_type_specific_no_pub_pem_encode", &kSm2, "SM2 PRIVATE KEY", "SM2 PARAMETERS", true);

}  // namespace

extern "C" {

KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(ec)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(sm2)
KRVN_KEY2ANY_DEFINE(ec, type_specific_no_pub, der, ec_ts_der)
KRVN_KEY2ANY_DEFINE(ec, type_specific_no_pub, pem, ec_ts_pem)
KRVN_KEY2ANY_DEFINE(ec, EC, der, ec_EC_der)
KRVN_KEY2ANY_DEFINE(ec, EC, pem, ec_EC_pem)
KRVN_KEY2ANY_DEFINE(ec, X9_62, der, ec_X9_62_der)
KRVN_KEY2ANY_DEFINE(ec, X9_62, pem, ec_X9_62_pem)
KRVN_KEY2ANY_DEFINE(sm2, type_specific_no_pub, der, sm2_ts_der)
KRVN_KEY2ANY_DEFINE(sm2, type_specific_no_pub, pem, sm2_ts_pem)

}  // extern "C"
