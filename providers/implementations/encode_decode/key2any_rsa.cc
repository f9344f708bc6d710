// RSA and RSA-PSS keys for the generic key encoder: the type check that
// keeps the two apart, the AlgorithmIdentifier parameters (NULL for RSA,
// the key's restriction or nothing for RSA-PSS), and their instances.
#include "include/internal/owned.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/internal/wpacket.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/rsa.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/key2any.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using namespace krvn::prov::key2any;

// Supplies the key descriptions, DER writers and encoder instances that the macros at the end turn
// into exported tables. An instance points to a KeyType, whose callbacks tell whether a key
// belongs to it and what algorithm parameters it carries, and holds a private and a public branch
// with PEM label, DER function and writer. RSA and RSA-PSS share both callbacks and both DER
// functions; the NID in the KeyType and the type bits in the key keep them apart.
constexpr int kNidRsa = 6;
constexpr int kNidRsaPss = 912;

// Compares the type bits in the key's flags with the wanted NID. An RSA-PSS key offered to an RSA
// instance gives 0, and so does a key whose bits match neither type.
int rsa_check_key_type(const void *key, int type) {
  switch (RSA_test_flag_bits(static_cast<const RSA *>(key), RSA_FLAG_TYPE_MASK)) {
    case RSA_FLAG_TYPE_RSA: return type == kNidRsa ? 1 : 0;
    case RSA_FLAG_TYPE_RSASSAPSS: return type == kNidRsaPss ? 1 : 0;
    default: return 0;
  }
}

// The restriction's RSASSA-PSS-params, measured first and then written.
int write_pss_params(const RSA_PSS_RESTRICTIONS *pss, void **pval) {
  WPACKET pkt;
  size_t len = 0;
  // This packet has no buffer and just counts, so the writer call below yields the exact length to
  // allocate.
  if (wpacket_init_null_der(&pkt) == 0) return 0;
  if (krvn_DER_w_RSASSA_PSS_params(&pkt, -1, pss) == 0 || wpacket_finish(&pkt) == 0 ||
      wpacket_get_total_written(&pkt, &len) == 0) {
    wpacket_cleanup(&pkt);
    return 0;
  }
  unsigned char *buf = nullptr;
  // A length of zero skips the second pass and leaves buf null; the result is then an empty string
  // object, not a failure.
  if (len > 0) {
    buf = static_cast<unsigned char *>(KRVN_malloc(len));
    if (buf == nullptr) return 0;
    if (wpacket_init_der(&pkt, buf, len) == 0) {
      KRVN_free(buf);
      return 0;
    }
    // The second pass must write the same restriction with the same arguments, because the buffer
    // holds exactly the len bytes that the first pass measured.
    if (krvn_DER_w_RSASSA_PSS_params(&pkt, -1, pss) == 0 || wpacket_finish(&pkt) == 0) {
      wpacket_cleanup(&pkt);
      KRVN_free(buf);
      return 0;
    }
  }
  ASN1_STRING *str = ASN1_STRING_new();
  if (str == nullptr) {
    KRVN_free(buf);
    return 0;
  }
  // The string takes over buf here, so buf must not be freed afterwards. *pval is set last and
  // stays untouched on the failure paths above.
  ASN1_STRING_set0(str, buf, static_cast<int>(len));
  *pval = str;
  return 1;
}

int prepare_rsa_params(const void *key, int, int, void **pval, int *ptype) {
  auto *rsa = const_cast<RSA *>(static_cast<const RSA *>(key));
  *pval = nullptr;
  switch (RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK)) {
    case RSA_FLAG_TYPE_RSA:
      *ptype = V_ASN1_NULL;
      return 1;
    case RSA_FLAG_TYPE_RSASSAPSS: {
      const RSA_PSS_RESTRICTIONS *pss = krvn_rsa_pss_params_30(rsa);
      // With no restriction, or one equal to the defaults, type -1 together with the null value
      // means that the parameters are left out.
      if (pss == nullptr || krvn_rsa_pss_params_30_is_default(pss) != 0) {
        *ptype = -1;
        return 1;
      }
      // On failure *pval is still the null set at the top, so the caller has nothing to release.
      if (write_pss_params(pss, pval) == 0) return 0;
      *ptype = V_ASN1_SEQUENCE;
      return 1;
    }
    default: return 0;
  }
}

constexpr KeyType kRsa{kNidRsa, krvn_rsa_keymgmt_functions, rsa_check_key_type, prepare_rsa_params};
constexpr KeyType kRsaPss{kNidRsaPss, krvn_rsapss_keymgmt_functions, rsa_check_key_type, prepare_rsa_params};

constexpr ToDerFn kPriv = as_der<RSA, i2d_RSAPrivateKey>;
constexpr ToDerFn kPub = as_der<RSA, i2d_RSAPublicKey>;

// The key pair in PKCS#1, under each of its structure names.
constexpr Instance keypair(const char *name, const KeyType *kt, const char *priv_pem, const char *pub_pem, bool pem) {
  // DER output uses one writer for both halves, while PEM needs a separate one for each. The third
  // branch stays empty because a key pair instance has no parameters-only form.
  return Instance{name, kt, kMaskKeyPair,
                  Branch{priv_pem, kPriv, pem ? write_type_specific_priv_pem : write_type_specific_der},
                  Branch{pub_pem, kPub, pem ? write_type_specific_pub_pem : write_type_specific_der}, Branch{}};
}

KRVN_KEY2ANY_PKCS8_SPKI(rsa, kRsa, "RSA", kPriv, kPub)
KRVN_KEY2ANY_PKCS8_SPKI(rsapss, kRsaPss, "RSA-PSS", kPriv, kPub)

constexpr Instance rsa_ts_der = keypair("rsa_to_type_specific_keypair_der_encode", &kRsa, "RSA PRIVATE KEY", "RSA PUBLIC KEY", false);
constexpr Instance rsa_ts_pem = keypair("rsa_to_type_specific_keypair_pem_encode", &kRsa, "RSA PRIVATE KEY", "RSA PUBLIC KEY", true);
// Same key type, labels and writers as the type-specific instances; the name is what differs.
constexpr Instance rsa_RSA_der = keypair("rsa_to_RSA_der_encode", &kRsa, "RSA PRIVATE KEY", "RSA PUBLIC KEY", false);
constexpr Instance rsa_RSA_pem = keypair("rsa_to_RSA_pem_encode", &kRsa, "RSA PRIVATE KEY", "RSA PUBLIC KEY", true);
constexpr Instance rsa_PKCS1_der = keypair("rsa_to_PKCS1_der_encode", &kRsa, "RSA PRIVATE KEY", "RSA PUBLIC KEY", false);
constexpr Instance rsa_PKCS1_pem = keypair("rsa_to_PKCS1_pem_encode", &kRsa, "RSA PRIVATE KEY", "RSA PUBLIC KEY", true);
// The PKCS#1 structure has no field for the PSS restriction, so here the distinct PEM label is
// what marks the key as RSA-PSS.
constexpr Instance rsapss_PKCS1_der =
    keypair("rsapss_to_PKCS1_der_encode", &kRsaPss, "RSA-PSS PRIVATE KEY", "RSA-PSS PUBLIC KEY", false);
constexpr Instance rsapss_PKCS1_pem =
    keypair("rsapss_to_PKCS1_pem_encode", &kRsaPss, "RSA-PSS PRIVATE KEY", "RSA-PSS PUBLIC KEY", true);

}  // namespace

extern "C" {

KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(rsa)
KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(rsapss)
KRVN_KEY2ANY_DEFINE(rsa, type_specific_keypair, der, rsa_ts_der)
KRVN_KEY2ANY_DEFINE(rsa, type_specific_keypair, pem, rsa_ts_pem)
KRVN_KEY2ANY_DEFINE(rsa, RSA, der, rsa_RSA_der)
KRVN_KEY2ANY_DEFINE(rsa, RSA, pem, rsa_RSA_pem)
KRVN_KEY2ANY_DEFINE(rsa, PKCS1, der, rsa_PKCS1_der)
KRVN_KEY2ANY_DEFINE(rsa, PKCS1, pem, rsa_PKCS1_pem)
KRVN_KEY2ANY_DEFINE(rsapss, PKCS1, der, rsapss_PKCS1_der)
KRVN_KEY2ANY_DEFINE(rsapss, PKCS1, pem, rsapss_PKCS1_pem)

}  // extern "C"
