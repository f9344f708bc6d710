// Key objects to DER: domain parameters, the private key (its own form,
// else PKCS#8) and the public key in its own form. A provider's key is
// written by the provider encoders, in the first form one of them offers.
#include <climits>
#include <cstddef>

#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// Writes a key object's parameters, private key or public key as bytes through one of two routes.
// After refusing a null key, the i2d functions send a key that has a keymgmt to i2d_provided,
// which tries the forms of the matching table in turn; other keys go to the legacy method table or
// the RSA, DSA and EC writers. The order inside a table is a preference, because the first form
// that encodes ends the search. Results above zero are lengths; failure can be 0 as well as -1.
struct OutputForm {
  const char *type;
  const char *structure;
};

constexpr OutputForm kParamForms[] = {{"DER", "type-specific"}};
constexpr OutputForm kPrivateForms[] = {{"DER", "type-specific"}, {"DER", "PrivateKeyInfo"}};
// The blob form is reached only when type-specific output fails, and its null structure is handed
// to the encoder context as it stands.
constexpr OutputForm kPublicForms[] = {{"DER", "type-specific"}, {"blob", nullptr}};

constexpr int kParamSelection = KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;
constexpr int kPrivateSelection = KRVN_KEYMGMT_SELECT_ALL;
constexpr int kPublicSelection = KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;

// The first form an encoder of the key's writes, with the usual i2d
// contract on pp: null measures, *pp null allocates, else *pp is written
// and advanced.
template <size_t N>
int i2d_provided(const EVP_PKEY *key, int selection, const OutputForm (&forms)[N], unsigned char **pp) {
  for (const OutputForm &form : forms) {
    KRVN_ENCODER_CTX *ectx = KRVN_ENCODER_CTX_new_for_pkey(key, selection, form.type, form.structure, nullptr);
    if (ectx == nullptr) return -1;
    // Taken before encoding, because the encoder may store a fresh buffer in *pp and the two cases
    // would then look alike.
    const bool into_caller = pp != nullptr && *pp != nullptr;
    // The i2d contract carries no buffer size, so the largest length that still fits the int
    // result is offered.
    size_t len = INT_MAX;
    const int ok = KRVN_ENCODER_to_data(ectx, pp, &len);
    KRVN_ENCODER_CTX_free(ectx);
    // With a caller's buffer, len returns as the space left: 294 bytes written leave INT_MAX -
    // 294, and the subtraction gives 294 back. Otherwise len is already the size.
    if (ok != 0) return static_cast<int>(into_caller ? INT_MAX - len : len);
  }
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_TYPE, -1);
}

}  // namespace

namespace {

// Has the const void * signature that ASN1_i2d_bio calls, since calling i2d_KeyParams through a
// cast function pointer would be undefined behaviour.
int key_params_to_der(const void *a, unsigned char **pp) { return i2d_KeyParams(static_cast<const EVP_PKEY *>(a), pp); }

}  // namespace

extern "C" {

int i2d_KeyParams(const EVP_PKEY *a, unsigned char **pp) {
  if (a == nullptr) return -1;
  if (a->keymgmt != nullptr) return i2d_provided(a, kParamSelection, kParamForms, pp);
  KRVN_RAISE_RETURN_IF(a->ameth == nullptr || a->ameth->param_encode == nullptr, ERR_LIB_ASN1,
                       ASN1_R_UNSUPPORTED_TYPE, -1);
  return krvn_call(a->ameth->param_encode, a, pp);
}

int i2d_KeyParams_bio(BIO *bp, const EVP_PKEY *pkey) {
  return ASN1_i2d_bio(key_params_to_der, bp, pkey);
}

int i2d_PrivateKey(const EVP_PKEY *a, unsigned char **pp) {
  if (a == nullptr) return -1;
  if (a->keymgmt != nullptr) return i2d_provided(a, kPrivateSelection, kPrivateForms, pp);
  if (a->ameth != nullptr && a->ameth->old_priv_encode != nullptr) return krvn_call(a->ameth->old_priv_encode, a, pp);
  if (a->ameth != nullptr && a->ameth->priv_encode != nullptr) {
    PKCS8_PRIV_KEY_INFO *p8 = EVP_PKEY2PKCS8(a);
    // A failed conversion gives 0 here, not the -1 of the other error exits.
    if (p8 == nullptr) return 0;
    const int ret = i2d_PKCS8_PRIV_KEY_INFO(p8, pp);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return ret;
  }
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE, -1);
}

int i2d_PublicKey(const EVP_PKEY *a, unsigned char **pp) {
  if (a == nullptr) return -1;
  if (a->keymgmt != nullptr) return i2d_provided(a, kPublicSelection, kPublicForms, pp);
  // The base id decides which struct the untyped pkey pointer is cast to, so each id must stay
  // paired with its own type.
  switch (EVP_PKEY_get_base_id(a)) {
    case EVP_PKEY_RSA:
      return i2d_RSAPublicKey(static_cast<const RSA *>(a->pkey), pp);
    case EVP_PKEY_DSA:
      return i2d_DSAPublicKey(static_cast<const DSA *>(a->pkey), pp);
    case EVP_PKEY_EC:
      return i2o_ECPublicKey(static_cast<const EC_KEY *>(a->pkey), pp);
    default:
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE, -1);
  }
}

}  // extern "C"
