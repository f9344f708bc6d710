// The elliptic-curve step of key-agreement recipients: the ephemeral point
// written as the originator's key, the X9.63 KDF keyed with the shared
// information, and the scheme named by digest and cofactor mode.
#include <climits>
#include <cstddef>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

// Used both ways: ecdh_cms_set_peerkey refuses an originator key under another algorithm, and
// ecdh_cms_encrypt writes this one beside the point it encodes.
constexpr int kNidEcPublicKey = 408;
// These two are the mode half of a scheme. ecdh_cms_set_kdf_param splits a scheme into digest and
// mode, and ecdh_cms_encrypt joins them again, so both must map cofactor 0 and 1 the same way.
constexpr int kNidDhStdKdf = 946;
constexpr int kNidDhCofactorKdf = 947;
// Every parameter of a key, for the explicit-curve decoder.
constexpr int kSelectAllParameters = 0x84;
// Counts the terminating NUL, so a name has at most 49 characters.
constexpr int kCurveNameRoom = 50;

using PkeyOwner = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using AlgorOwner = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;
using DecoderOwner = krvn::Owned<KRVN_DECODER_CTX, KRVN_DECODER_CTX_free>;

// The domain parameters an originator's algorithm names: an explicit
// curve (SEQUENCE) or a named one (OBJECT).
EVP_PKEY *pkey_type2param(int ptype, const void *pval, KRVN_LIB_CTX *libctx, const char *propq) {
  if (ptype == V_ASN1_SEQUENCE) {
    const auto *seq = static_cast<const ASN1_STRING *>(pval);
    EVP_PKEY *pkey = nullptr;
    // The decoder stores the key it builds through &pkey, so pkey has to be declared before the
    // context and stay in scope while it runs.
    DecoderOwner dctx(KRVN_DECODER_CTX_new_for_pkey(&pkey, "DER", nullptr, "EC", kSelectAllParameters, libctx, propq));
    if (!dctx) return nullptr;
    // The decoder advances the pointer and the length it is given; working on copies leaves the
    // ASN.1 string as it was.
    const unsigned char *p = seq->data;
    size_t len = static_cast<size_t>(seq->length);
    KRVN_RAISE_FOR_RETURN_IF(KRVN_DECODER_from_data(dctx.get(), &p, &len) == 0 || pkey == nullptr,
                             "pkey_type2param", ERR_LIB_CMS, CMS_R_DECODE_ERROR, nullptr);
    return pkey;
  }
  // Absent and NULL parameters never get here, since ecdh_cms_set_peerkey handles them itself; any
  // other type is a decoding error.
  KRVN_RAISE_FOR_RETURN_IF(ptype != V_ASN1_OBJECT, "pkey_type2param", ERR_LIB_CMS, CMS_R_DECODE_ERROR, nullptr);
  PkeyCtxOwner pctx(EVP_PKEY_CTX_new_from_name(libctx, "EC", propq));
  if (!pctx || EVP_PKEY_paramgen_init(pctx.get()) <= 0) return nullptr;
  char name[kCurveNameRoom];
  // The final 0 asks for the object's registered name and falls back to dotted digits. A curve the
  // provider does not know fails in the second call and gives the same decode error.
  KRVN_RAISE_FOR_RETURN_IF(OBJ_obj2txt(name, sizeof name, static_cast<const ASN1_OBJECT *>(pval), 0) <= 0 ||
                               EVP_PKEY_CTX_set_group_name(pctx.get(), name) <= 0,
                           "pkey_type2param", ERR_LIB_CMS, CMS_R_DECODE_ERROR, nullptr);
  EVP_PKEY *params = nullptr;
  if (EVP_PKEY_paramgen(pctx.get(), &params) <= 0) return nullptr;
  return params;
}

// Makes the originator's public key the peer of the derivation. The curve goes into the peer key
// first and the point second, because the encoded point can only be read against a curve.
int ecdh_cms_set_peerkey(EVP_PKEY_CTX *pctx, const X509_ALGOR *alg, const ASN1_BIT_STRING *pubkey) {
  const ASN1_OBJECT *aoid = nullptr;
  int atype = 0;
  const void *aval = nullptr;
  X509_ALGOR_get0(&aoid, &atype, &aval, alg);
  if (OBJ_obj2nid(aoid) != kNidEcPublicKey) return 0;
  PkeyOwner peer;
  // With no parameters in the message the originator is taken to be on the recipient's own curve,
  // copied from the key in pctx.
  if (atype == V_ASN1_UNDEF || atype == V_ASN1_NULL) {
    EVP_PKEY *own = EVP_PKEY_CTX_get0_pkey(pctx);
    if (own == nullptr) return 0;
    peer.reset(EVP_PKEY_new());
    if (!peer || EVP_PKEY_copy_parameters(peer.get(), own) <= 0) return 0;
  } else {
    peer.reset(pkey_type2param(atype, aval, EVP_PKEY_CTX_get0_libctx(pctx), EVP_PKEY_CTX_get0_propq(pctx)));
    if (!peer) return 0;
  }
  // The length is a signed int; zero or a negative value has to stop here, before the cast would
  // turn a negative one into a huge size.
  if (pubkey->length <= 0) return 0;
  if (EVP_PKEY_set1_encoded_public_key(peer.get(), pubkey->data, static_cast<size_t>(pubkey->length)) <= 0)
    return 0;
  // Zero and negative results both become 0, so callers see just 1 or 0.
  return EVP_PKEY_derive_set_peer(pctx, peer.get()) > 0 ? 1 : 0;
}

// The KDF the scheme object names: its mode and digest.
int ecdh_cms_set_kdf_param(EVP_PKEY_CTX *pctx, int scheme_nid) {
  int dig_nid = 0;
  int mode_nid = 0;
  // A scheme object that is not known has NID 0 and is refused before the lookup.
  if (scheme_nid == 0 || OBJ_find_sigid_algs(scheme_nid, &dig_nid, &mode_nid) == 0) return 0;
  int cofactor = 0;
  if (mode_nid == kNidDhStdKdf) {
    cofactor = 0;
  } else if (mode_nid == kNidDhCofactorKdf) {
    cofactor = 1;
  } else {
    return 0;
  }
  // Set explicitly for 0 as well, so that the scheme in the message decides the mode and not
  // whatever pctx held before.
  if (EVP_PKEY_CTX_set_ecdh_cofactor_mode(pctx, cofactor) <= 0) return 0;
  if (EVP_PKEY_CTX_set_ecdh_kdf_type(pctx, EVP_PKEY_ECDH_KDF_X9_63) <= 0) return 0;
  // Null when no digest is registered under that name; the scheme is then refused.
  const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(dig_nid));
  return md != nullptr && EVP_PKEY_CTX_set_ecdh_kdf_md(pctx, md) > 0 ? 1 : 0;
}

// The shared information for the wrap and ukm, handed to the KDF.
int set_shared_info_ukm(EVP_PKEY_CTX *pctx, X509_ALGOR *wrap, ASN1_OCTET_STRING *ukm, int keylen) {
  // keylen is the wrap cipher's key length in bytes. The same value goes into the shared
  // information below, so the KDF's output and the length both sides hash agree.
  if (EVP_PKEY_CTX_set_ecdh_kdf_outlen(pctx, keylen) <= 0) return 0;
  unsigned char *der = nullptr;
  const int derlen = CMS_SharedInfo_encode(&der, wrap, ukm, keylen);
  if (derlen <= 0) return 0;
  // On success the context owns der and frees it; only a refused call leaves it to be freed here.
  if (EVP_PKEY_CTX_set0_ecdh_kdf_ukm(pctx, der, derlen) <= 0) {
    KRVN_free(der);
    return 0;
  }
  return 1;
}

// The opening side: the scheme and the wrap algorithm both come from the recipient's
// key-encryption algorithm, the scheme from its object and the wrap from krvn_cms_kari_init_wrap.
int ecdh_cms_set_shared_info(EVP_PKEY_CTX *pctx, CMS_RecipientInfo *ri) {
  X509_ALGOR *kekalg = nullptr;
  ASN1_OCTET_STRING *ukm = nullptr;
  if (CMS_RecipientInfo_kari_get0_alg(ri, &kekalg, &ukm) == 0) return 0;
  KRVN_RAISE_FOR_RETURN_IF(ecdh_cms_set_kdf_param(pctx, OBJ_obj2nid(kekalg->algorithm)) == 0,
                           "ecdh_cms_set_shared_info", ERR_LIB_CMS, CMS_R_KDF_PARAMETER_ERROR, 0);
  AlgorOwner wrap(krvn_cms_kari_init_wrap(ri, pctx, kekalg));
  if (!wrap) return 0;
  // Read after krvn_cms_kari_init_wrap has worked on the same recipient; keep that order. For
  // AES-128 key wrap the length is 16.
  const int keylen = EVP_CIPHER_CTX_get_key_length(CMS_RecipientInfo_kari_get0_ctx(ri));
  return set_shared_info_ukm(pctx, wrap.get(), ukm, keylen);
}

// kari_open gets the EC steps through this table: the peer key, then the shared information.
constexpr KariFamily kEcdh = {"ecdh_cms_decrypt", ecdh_cms_set_peerkey, ecdh_cms_set_shared_info};

// The building side: writes the originator's point if none is there, settles KDF, digest and
// cofactor mode, names them as one scheme, and stores that scheme with the wrap algorithm inside
// it.
int ecdh_cms_encrypt(CMS_RecipientInfo *ri) {
  EVP_PKEY_CTX *pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  X509_ALGOR *talg = nullptr;
  ASN1_BIT_STRING *pubkey = nullptr;
  if (CMS_RecipientInfo_kari_get0_orig_id(ri, &talg, &pubkey, nullptr, nullptr, nullptr) == 0 || talg == nullptr)
    return 0;
  // An undefined algorithm means no originator key has been written yet. One that is already set
  // is left alone.
  if (OBJ_obj2nid(talg->algorithm) == NID_undef) {
    unsigned char *pub = nullptr;
    const size_t publen = EVP_PKEY_get1_encoded_public_key(EVP_PKEY_CTX_get0_pkey(pctx), &pub);
    // Zero is a failed encoding, and the setter takes an int, so a longer point could not be
    // passed on intact.
    if (publen == 0 || publen > static_cast<size_t>(INT_MAX)) {
      KRVN_free(pub);
      return 0;
    }
    // From this call on pub is no longer freed here, whether the call succeeds or not.
    if (krvn_cms_kari_set_originator_key(ri, kNidEcPublicKey, pub, static_cast<int>(publen)) == 0) return 0;
  }
  const int kdf_type = EVP_PKEY_CTX_get_ecdh_kdf_type(pctx);
  if (kdf_type <= 0) return 0;
  const EVP_MD *md = nullptr;
  if (EVP_PKEY_CTX_get_ecdh_kdf_md(pctx, &md) <= 0) return 0;
  const int cofactor = EVP_PKEY_CTX_get_ecdh_cofactor_mode(pctx);
  if (cofactor < 0) return 0;
  // Only a context with no KDF chosen goes on, and it is switched to X9.63. One that already has a
  // KDF is refused, even if that is X9.63.
  if (kdf_type != EVP_PKEY_ECDH_KDF_NONE || EVP_PKEY_CTX_set_ecdh_kdf_type(pctx, EVP_PKEY_ECDH_KDF_X9_63) <= 0)
    return 0;
  // SHA-1 is just the default; a digest set on the context beforehand is kept. It must be settled
  // before the scheme lookup, which depends on it.
  if (md == nullptr) {
    md = EVP_sha1();
    if (EVP_PKEY_CTX_set_ecdh_kdf_md(pctx, md) <= 0) return 0;
  }
  X509_ALGOR *kekalg = nullptr;
  ASN1_OCTET_STRING *ukm = nullptr;
  if (CMS_RecipientInfo_kari_get0_alg(ri, &kekalg, &ukm) == 0) return 0;
  int scheme_nid = 0;
  // The reverse of the lookup in ecdh_cms_set_kdf_param: SHA-1 with cofactor mode 0 gives the
  // standard-DH SHA-1 scheme, with mode 1 the cofactor one. A digest that has no such scheme fails
  // here.
  if (OBJ_find_sigid_by_algs(&scheme_nid, EVP_MD_get_type(md), cofactor == 1 ? kNidDhCofactorKdf : kNidDhStdKdf) ==
      0)
    return 0;
  CMS_KeyAgreeRecipientInfo *kari = ri->d.kari;
  const int keylen = EVP_CIPHER_CTX_get_key_length(kari->ctx);
  AlgorOwner wrap(krvn_cms_kari_wrap_algor(kari));
  if (!wrap || set_shared_info_ukm(pctx, wrap.get(), ukm, keylen) == 0) return 0;
  // wrap stays owned by this function and is freed on return.
  return krvn_cms_kari_set_kekalg(kari, scheme_nid, wrap.get());
}

}  // namespace

extern "C" {

// Reached through the "EC" row of the key-type table in cms_env.cc. decrypt is 1 to open and 0 to
// build; another value is refused with an error, not treated as true.
int krvn_cms_ecdh_envelope(CMS_RecipientInfo *ri, int decrypt) {
  if (decrypt == 1) return kari_open(ri, kEcdh);
  if (decrypt == 0) return ecdh_cms_encrypt(ri);
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
}

}  // extern "C"
