// DH, DHX and DSA keys for the generic key encoder: the domain parameters
// as the AlgorithmIdentifier's parameters (DSA's only when asked to save
// them), the private and public values as INTEGERs, the parameters and DSA
// keys in their own structures, and their instances.
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/key2any.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using namespace krvn::prov::key2any;

// The two DH numbers are also compared in code: dh_check_key_type matches them against a key, and
// prepare_dh_params picks its encoding by them.
constexpr int kNidDh = 28;
constexpr int kNidDhx = 920;
constexpr int kNidDsa = 116;

const DH *dh_of(const void *key) { return static_cast<const DH *>(key); }
const DSA *dsa_of(const void *key) { return static_cast<const DSA *>(key); }
// DH and DHX keys share the C type DH, so only this flag on the key tells them apart; the pointer
// cannot.
bool is_dhx(const void *key) { return DH_test_flags(dh_of(key), DH_FLAG_TYPE_DHX) != 0; }

// One value as a DER INTEGER; the INTEGER copy is wiped, as it may be the
// private value.
int bn_to_der(const char *func, const BIGNUM *bn, int missing, unsigned char **out) {
  // The caller passes its own name and reason code, so a missing value is recorded against that
  // caller, as no private or no public key. The 0 returned counts as failure for a ToDerFn.
  KRVN_RAISE_FOR_RETURN_IF(bn == nullptr, func, ERR_LIB_PROV, missing, 0);
  // The null second argument asks for a new INTEGER, which this function owns and must free once
  // the encoding is done.
  ASN1_INTEGER *ai = BN_to_ASN1_INTEGER(bn, nullptr);
  KRVN_RAISE_FOR_RETURN_IF(ai == nullptr, func, ERR_LIB_PROV, PROV_R_BN_ERROR, 0);
  // The output is a buffer of its own, so it outlives the INTEGER. A value of 128 becomes the
  // bytes 02 02 00 80 and len is 4; the 00 keeps the number positive.
  const int len = i2d_ASN1_INTEGER(ai, out);
  ASN1_STRING_clear_free(ai);
  return len;
}

// A DHX key checked against kNidDh compares 920 with 28 and gives 0; against kNidDhx it gives 1.
// This separates the two kinds, which write different parameter structures.
int dh_check_key_type(const void *key, int type) { return (is_dhx(key) ? kNidDhx : kNidDh) == type ? 1 : 0; }

// A ToDerFn receives no type number, so the key's own flag has to choose the structure. That lets
// DH and DHX instances share this one function.
int dh_type_specific_params_to_der(const void *key, unsigned char **out) {
  return is_dhx(key) ? i2d_DHxparams(dh_of(key), out) : i2d_DHparams(dh_of(key), out);
}

// Here the type number chooses, not the flag; both agree for a key that dh_check_key_type accepts
// with that number. The save argument is ignored, so DH parameters are prepared whatever it says.
int prepare_dh_params(const void *key, int type, int, void **pval, int *ptype) {
  return der_param_string(__func__, type == kNidDhx ? as_der<DH, i2d_DHxparams> : as_der<DH, i2d_DHparams>, key,
                          pval, ptype);
}

// The get0 call lends the key's own number, which must not be freed here; bn_to_der frees only its
// INTEGER copy.
int dh_pki_priv_to_der(const void *key, unsigned char **out) {
  return bn_to_der(__func__, DH_get0_private_key(dh_of(key)), PROV_R_NOT_A_PRIVATE_KEY, out);
}
int dh_spki_pub_to_der(const void *key, unsigned char **out) {
  return bn_to_der(__func__, DH_get0_public_key(dh_of(key)), PROV_R_NOT_A_PUBLIC_KEY, out);
}

// DSA parameters are optional in the AlgorithmIdentifier, so a key lacking any of the three
// numbers is still encoded, just without them.
int encode_dsa_params(const void *key, int, int save, void **pval, int *ptype) {
  const DSA *dsa = dsa_of(key);
  if (save == 0 || DSA_get0_prime(dsa) == nullptr || DSA_get0_subprime(dsa) == nullptr ||
      DSA_get0_generator(dsa) == nullptr) {
    *pval = nullptr;
    *ptype = -1;
    // Absence is a success: returning 0 would report a failed preparation. With type -1 and a null
    // value the caller has nothing to free.
    return 1;
  }
  return der_param_string(__func__, as_der<DSA, i2d_DSAparams>, key, pval, ptype);
}

int dsa_pki_priv_to_der(const void *key, unsigned char **out) {
  return bn_to_der(__func__, DSA_get0_private_key(dsa_of(key)), PROV_R_NOT_A_PRIVATE_KEY, out);
}
int dsa_spki_pub_to_der(const void *key, unsigned char **out) {
  return bn_to_der(__func__, DSA_get0_public_key(dsa_of(key)), PROV_R_NOT_A_PUBLIC_KEY, out);
}

// DH and DHX differ only in number and key manager; the number handed to the shared check and
// preparer makes them behave differently.
constexpr KeyType kDh{kNidDh, krvn_dh_keymgmt_functions, dh_check_key_type, prepare_dh_params};
constexpr KeyType kDhx{kNidDhx, krvn_dhx_keymgmt_functions, dh_check_key_type, prepare_dh_params};
// DSA has a single number here, so there is no second kind to tell apart and the check stays null.
constexpr KeyType kDsa{kNidDsa, krvn_dsa_keymgmt_functions, nullptr, encode_dsa_params};

// The prefix becomes part of each instance name, such as dh_epki_der, and the table macros at the
// end paste the same names together, so both must use the same prefix. The label must be a string
// literal, since it is joined to " PRIVATE KEY" or " PUBLIC KEY" at compile time.
KRVN_KEY2ANY_PKCS8_SPKI(dh, kDh, "DH", dh_pki_priv_to_der, dh_spki_pub_to_der)
KRVN_KEY2ANY_PKCS8_SPKI(dhx, kDhx, "X9.42 DH", dh_pki_priv_to_der, dh_spki_pub_to_der)
KRVN_KEY2ANY_PKCS8_SPKI(dsa, kDsa, "DSA", dsa_pki_priv_to_der, dsa_spki_pub_to_der)

// DH keys have only their parameters in a structure of their own.
constexpr Instance dh_params(const char *name, const KeyType *kt, const char *pem_name, bool pem) {
  return Instance{name, kt, kMaskAllParams, Branch{}, Branch{},
                  Branch{pem_name, dh_type_specific_params_to_der,
                         pem ? write_type_specific_params_pem : write_type_specific_der}};
}

// The mask is 0x03 | 0x84 = 0x87. In DER one writer serves all three branches, while PEM takes a
// separate writer for each.
constexpr Instance dsa_all(const char *name, bool pem) {
  return Instance{name, &kDsa, kMaskKeyPair | kMaskAllParams,
                  Branch{"DSA PRIVATE KEY", as_der<DSA, i2d_DSAPrivateKey>,
                         pem ? write_type_specific_priv_pem : write_type_specific_der},
                  Branch{"DSA PUBLIC KEY", as_der<DSA, i2d_DSAPublicKey>,
                         pem ? write_type_specific_pub_pem : write_type_specific_der},
                  Branch{"DSA PARAMETERS", as_der<DSA, i2d_DSAparams>,
                         pem ? write_type_specific_params_pem : write_type_specific_der}};
}

// The DH, PKCS3 and type-specific instances differ only in the function name their errors carry;
// their branches are the same for a given output form. They stay separate objects because Encoder
// is bound to an instance by reference.
constexpr Instance dh_ts_der = dh_params("dh_to_type_specific_params_der_encode", &kDh, "DH PARAMETERS", false);
constexpr Instance dh_ts_pem = dh_params("dh_to_type_specific_params_pem_encode", &kDh, "DH PARAMETERS", true);
constexpr Instance dh_DH_der = dh_params("dh_to_DH_der_encode", &kDh, "DH PARAMETERS", false);
constexpr Instance dh_DH_pem = dh_params("dh_to_DH_pem_encode", &kDh, "DH PARAMETERS", true);
constexpr Instance dh_PKCS3_der = dh_params("dh_to_PKCS3_der_encode", &kDh, "DH PARAMETERS", false);
constexpr Instance dh_PKCS3_pem = dh_params("dh_to_PKCS3_pem_encode", &kDh, "DH PARAMETERS", true);
constexpr Instance dhx_ts_der =
    dh_params("dhx_to_type_specific_params_der_encode", &kDhx, "X9.42 DH PARAMETERS", false);
constexpr Instance dhx_ts_pem =
    dh_params("dhx_to_type_specific_params_pem_encode", &kDhx, "X9.42 DH PARAMETERS", true);
constexpr Instance dhx_DHX_der = dh_params("dhx_to_DHX_der_encode", &kDhx, "X9.42 DH PARAMETERS", false);
constexpr Instance dhx_DHX_pem = dh_params("dhx_to_DHX_pem_encode", &kDhx, "X9.42 DH PARAMETERS", true);
constexpr Instance dhx_X9_42_der = dh_params("dhx_to_X9_42_der_encode", &kDhx, "X9.42 DH PARAMETERS", false);
constexpr Instance dhx_X9_42_pem = dh_params("dhx_to_X9_42_pem_encode", &kDhx, "X9.42 DH PARAMETERS", true);
constexpr Instance dsa_ts_der = dsa_all("dsa_to_type_specific_der_encode", false);
constexpr Instance dsa_ts_pem = dsa_all("dsa_to_type_specific_pem_encode", true);
constexpr Instance dsa_DSA_der = dsa_all("dsa_to_DSA_der_encode", false);
constexpr Instance dsa_DSA_pem = dsa_all("dsa_to_DSA_pem_encode", true);

}  // namespace

extern "C" {

// A const array at namespace scope has internal linkage in C++, even inside extern "C" braces,
// unless an earlier declaration makes it external. The tables therefore depend on encoders.h being
// included above.
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(dh)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(dhx)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(dsa)
KRVN_KEY2ANY_DEFINE(dh, type_specific_params, der, dh_ts_der)
KRVN_KEY2ANY_DEFINE(dh, type_specific_params, pem, dh_ts_pem)
KRVN_KEY2ANY_DEFINE(dh, DH, der, dh_DH_der)
KRVN_KEY2ANY_DEFINE(dh, DH, pem, dh_DH_pem)
KRVN_KEY2ANY_DEFINE(dh, PKCS3, der, dh_PKCS3_der)
KRVN_KEY2ANY_DEFINE(dh, PKCS3, pem, dh_PKCS3_pem)
KRVN_KEY2ANY_DEFINE(dhx, type_specific_params, der, dhx_ts_der)
KRVN_KEY2ANY_DEFINE(dhx, type_specific_params, pem, dhx_ts_pem)
KRVN_KEY2ANY_DEFINE(dhx, DHX, der, dhx_DHX_der)
KRVN_KEY2ANY_DEFINE(dhx, DHX, pem, dhx_DHX_pem)
KRVN_KEY2ANY_DEFINE(dhx, X9_42, der, dhx_X9_42_der)
KRVN_KEY2ANY_DEFINE(dhx, X9_42, pem, dhx_X9_42_pem)
KRVN_KEY2ANY_DEFINE(dsa, type_specific, der, dsa_ts_der)
KRVN_KEY2ANY_DEFINE(dsa, type_specific, pem, dsa_ts_pem)
KRVN_KEY2ANY_DEFINE(dsa, DSA, der, dsa_DSA_der)
KRVN_KEY2ANY_DEFINE(dsa, DSA, pem, dsa_DSA_pem)

}  // extern "C"
