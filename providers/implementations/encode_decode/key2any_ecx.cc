// X25519, X448, Ed25519 and Ed448 keys for the generic key encoder: the
// private key as an OCTET STRING inside PKCS#8 (RFC 8410), the raw public
// key as the public-key info's bit string, and no AlgorithmIdentifier
// parameters.
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/key2any.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using namespace krvn::prov::key2any;

int ecx_pki_priv_to_der(const void *vkey, unsigned char **out) {
  const auto *key = static_cast<const ECX_KEY *>(vkey);
  KRVN_RAISE_RETURN_IF(key == nullptr || key->privkey == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The string borrows the key's bytes, so no copy of the secret is left.
  ASN1_OCTET_STRING oct{static_cast<int32_t>(key->keylen), V_ASN1_OCTET_STRING, key->privkey, 0};
  const int len = i2d_ASN1_OCTET_STRING(&oct, out);
  KRVN_RAISE_RETURN_IF(len < 0, ERR_LIB_PROV, ERR_R_ASN1_LIB, 0);
  return len;
}

// A key without its public half would be written as zeros.
int ecx_spki_pub_to_der(const void *vkey, unsigned char **out) {
  const auto *key = static_cast<const ECX_KEY *>(vkey);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(key->haspubkey == 0, ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY, 0);
  *out = static_cast<unsigned char *>(KRVN_memdup(key->pubkey, key->keylen));
  return *out != nullptr ? static_cast<int>(key->keylen) : 0;
}

constexpr KeyType kX25519{1034, krvn_x25519_keymgmt_functions, nullptr, nullptr};
constexpr KeyType kX448{1035, krvn_x448_keymgmt_functions, nullptr, nullptr};
constexpr KeyType kEd25519{1087, krvn_ed25519_keymgmt_functions, nullptr, nullptr};
constexpr KeyType kEd448{1088, krvn_ed448_keymgmt_functions, nullptr, nullptr};

KRVN_KEY2ANY_PKCS8_SPKI(x25519, kX25519, "X25519", ecx_pki_priv_to_der, ecx_spki_pub_to_der)
KRVN_KEY2ANY_PKCS8_SPKI(x448, kX448, "X448", ecx_pki_priv_to_der, ecx_spki_pub_to_der)
KRVN_KEY2ANY_PKCS8_SPKI(ed25519, kEd25519, "ED25519", ecx_pki_priv_to_der, ecx_spki_pub_to_der)
KRVN_KEY2ANY_PKCS8_SPKI(ed448, kEd448, "ED448", ecx_pki_priv_to_der, ecx_spki_pub_to_der)

}  // namespace

extern "C" {

KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(x25519)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(x448)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(ed25519)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(ed448)

}  // extern "C"
