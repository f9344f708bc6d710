// The X9.42 Diffie-Hellman step of key-agreement recipients (ESDH): the
// ephemeral public value written as an INTEGER, the X9.42 KDF over SHA-1
// keyed with the wrap cipher's object and the user keying material.
#include <cstddef>
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

// Carries out the Diffie-Hellman part of a key-agreement recipient in both directions. Encryption
// writes the ephemeral public value if no originator key algorithm is set, settles the KDF and
// records the wrap algorithm inside the key-encryption algorithm. Decryption goes through
// kari_open with two callbacks, one turning the originator's key into the peer key and one setting
// the KDF from the recipient's algorithm. Both directions meet in set_kdf_for_wrap, so that they
// feed the KDF the same way and can arrive at the same key.
constexpr int kNidDhPublicNumber = 920;
constexpr int kNidEsdh = 245;
constexpr int kNidSha1 = 64;

using PkeyOwner = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using AlgorOwner = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;
using BnOwner = krvn::Owned<BIGNUM, BN_free>;
using IntegerOwner = krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free>;

// Rebuilds the peer key from the INTEGER in the bit string and the group of our own key, since the
// message's algorithm may carry no parameters of its own.
int dh_cms_set_peerkey(EVP_PKEY_CTX *pctx, const X509_ALGOR *alg, const ASN1_BIT_STRING *pubkey) {
  const ASN1_OBJECT *aoid = nullptr;
  int atype = 0;
  const void *aval = nullptr;
  X509_ALGOR_get0(&aoid, &atype, &aval, alg);
  if (OBJ_obj2nid(aoid) != kNidDhPublicNumber) return 0;
  if (atype != V_ASN1_UNDEF && atype != V_ASN1_NULL) return 0;
  EVP_PKEY *own = EVP_PKEY_CTX_get0_pkey(pctx);
  if (own == nullptr || EVP_PKEY_is_a(own, "DHX") == 0) return 0;
  if (pubkey->data == nullptr || pubkey->length <= 0) return 0;
  // The decoder advances the pointer it is given, so it works on a copy and pubkey->data stays
  // put.
  const unsigned char *p = pubkey->data;
  IntegerOwner value(d2i_ASN1_INTEGER(nullptr, &p, pubkey->length));
  if (!value) return 0;
  BnOwner bn(ASN1_INTEGER_to_BN(value.get(), nullptr));
  const int size = EVP_PKEY_get_size(own);
  if (!bn || size <= 0) return 0;
  krvn::OwnedBytes<> buf(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size))));
  // An INTEGER drops leading zero bytes, so the value is padded on the left to the full key size:
  // with a 256-byte size, a 255-byte value gets one zero in front. A value too large for the size
  // fails.
  if (!buf || BN_bn2binpad(bn.get(), buf.get(), size) < 0) return 0;
  PkeyOwner peer(EVP_PKEY_new());
  // The parameters have to be in place first, as the encoded public value has no meaning without
  // its group.
  if (!peer || EVP_PKEY_copy_parameters(peer.get(), own) <= 0 ||
      EVP_PKEY_set1_encoded_public_key(peer.get(), buf.get(), static_cast<size_t>(size)) <= 0)
    return 0;
  return EVP_PKEY_derive_set_peer(pctx, peer.get()) > 0 ? 1 : 0;
}

// The user keying material as the KDF takes it: a copy it owns, or none.
int set_ukm(EVP_PKEY_CTX *pctx, const ASN1_OCTET_STRING *ukm) {
  if (ukm == nullptr) return EVP_PKEY_CTX_set0_dh_kdf_ukm(pctx, nullptr, 0) > 0 ? 1 : 0;
  // Empty keying material is treated like none at all, which also avoids a zero-length allocation.
  if (ukm->length <= 0) return EVP_PKEY_CTX_set0_dh_kdf_ukm(pctx, nullptr, 0) > 0 ? 1 : 0;
  auto *copy = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(ukm->length)));
  if (copy == nullptr) return 0;
  std::memcpy(copy, ukm->data, static_cast<size_t>(ukm->length));
  // On success the context owns the copy; only when the call fails is it still ours to free.
  if (EVP_PKEY_CTX_set0_dh_kdf_ukm(pctx, copy, ukm->length) <= 0) {
    KRVN_free(copy);
    return 0;
  }
  return 1;
}

// The KDF's output length and object from the wrap context, then the ukm.
int set_kdf_for_wrap(EVP_PKEY_CTX *pctx, EVP_CIPHER_CTX *wrapctx, const ASN1_OCTET_STRING *ukm) {
  // The derived key must fit the wrap cipher, so its key length sets the KDF output: 32 bytes for
  // AES-256 wrap. The context must already have its cipher.
  const int keylen = EVP_CIPHER_CTX_get_key_length(wrapctx);
  ASN1_OBJECT *kdf_oid = OBJ_nid2obj(EVP_CIPHER_get_type(EVP_CIPHER_CTX_get0_cipher(wrapctx)));
  if (kdf_oid == nullptr || EVP_PKEY_CTX_set_dh_kdf_outlen(pctx, keylen) <= 0 ||
      EVP_PKEY_CTX_set0_dh_kdf_oid(pctx, kdf_oid) <= 0)
    return 0;
  return set_ukm(pctx, ukm);
}

int dh_cms_set_shared_info(EVP_PKEY_CTX *pctx, CMS_RecipientInfo *ri) {
  X509_ALGOR *kekalg = nullptr;
  ASN1_OCTET_STRING *ukm = nullptr;
  if (CMS_RecipientInfo_kari_get0_alg(ri, &kekalg, &ukm) == 0) return 0;
  KRVN_RAISE_FOR_RETURN_IF(OBJ_obj2nid(kekalg->algorithm) != kNidEsdh, "dh_cms_set_shared_info", ERR_LIB_CMS,
                           CMS_R_KDF_PARAMETER_ERROR, 0);
  if (EVP_PKEY_CTX_set_dh_kdf_type(pctx, EVP_PKEY_DH_KDF_X9_42) <= 0 ||
      EVP_PKEY_CTX_set_dh_kdf_md(pctx, EVP_sha1()) <= 0)
    return 0;
  // Has to come before set_kdf_for_wrap, which reads the cipher and key length from the
  // recipient's wrap context.
  AlgorOwner wrap(krvn_cms_kari_init_wrap(ri, pctx, kekalg));
  if (!wrap) return 0;
  return set_kdf_for_wrap(pctx, CMS_RecipientInfo_kari_get0_ctx(ri), ukm);
}

constexpr KariFamily kDh = {"dh_cms_decrypt", dh_cms_set_peerkey, dh_cms_set_shared_info};

// The public value as the DER of an INTEGER, owned by the caller.
int public_value_der(EVP_PKEY *pkey, unsigned char **der) {
  // Starts as null so that the call allocates a new number, which bn then frees.
  BIGNUM *raw = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, "pub", &raw) <= 0) return 0;
  BnOwner bn(raw);
  IntegerOwner value(BN_to_ASN1_INTEGER(bn.get(), nullptr));
  if (!value) return 0;
  // The encoder allocates the buffer only if *der is null on entry, so callers must pass a null
  // pointer.
  const int len = i2d_ASN1_INTEGER(value.get(), der);
  return len > 0 ? len : 0;
}

int dh_cms_encrypt(CMS_RecipientInfo *ri) {
  EVP_PKEY_CTX *pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  X509_ALGOR *talg = nullptr;
  ASN1_BIT_STRING *pubkey = nullptr;
  if (CMS_RecipientInfo_kari_get0_orig_id(ri, &talg, &pubkey, nullptr, nullptr, nullptr) == 0 || talg == nullptr)
    return 0;
  // An undefined algorithm means the originator key has not been written yet; one already present
  // is left alone.
  if (OBJ_obj2nid(talg->algorithm) == NID_undef) {
    unsigned char *der = nullptr;
    const int derlen = public_value_der(EVP_PKEY_CTX_get0_pkey(pctx), &der);
    if (derlen <= 0) {
      KRVN_free(der);
      return 0;
    }
    if (krvn_cms_kari_set_originator_key(ri, kNidDhPublicNumber, der, derlen) == 0) return 0;
  }
  const int kdf_type = EVP_PKEY_CTX_get_dh_kdf_type(pctx);
  if (kdf_type <= 0) return 0;
  const EVP_MD *md = nullptr;
  if (EVP_PKEY_CTX_get_dh_kdf_md(pctx, &md) <= 0) return 0;
  // No KDF chosen becomes X9.42, an earlier choice of X9.42 is kept, and any other is refused. The
  // digest below follows the same pattern with SHA-1.
  if (kdf_type == EVP_PKEY_DH_KDF_NONE) {
    if (EVP_PKEY_CTX_set_dh_kdf_type(pctx, EVP_PKEY_DH_KDF_X9_42) <= 0) return 0;
  } else if (kdf_type != EVP_PKEY_DH_KDF_X9_42) {
    return 0;
  }
  if (md == nullptr) {
    if (EVP_PKEY_CTX_set_dh_kdf_md(pctx, EVP_sha1()) <= 0) return 0;
  } else if (EVP_MD_get_type(md) != kNidSha1) {
    return 0;
  }
  X509_ALGOR *kekalg = nullptr;
  ASN1_OCTET_STRING *ukm = nullptr;
  if (CMS_RecipientInfo_kari_get0_alg(ri, &kekalg, &ukm) == 0) return 0;
  CMS_KeyAgreeRecipientInfo *kari = ri->d.kari;
  // The wrap algorithm is built first and becomes part of the ESDH algorithm at the end, once the
  // KDF has been set up without error.
  AlgorOwner wrap(krvn_cms_kari_wrap_algor(kari));
  if (!wrap || set_kdf_for_wrap(pctx, kari->ctx, ukm) == 0) return 0;
  return krvn_cms_kari_set_kekalg(kari, kNidEsdh, wrap.get());
}

}  // namespace

extern "C" {

// Exactly 1 opens and exactly 0 encrypts; any other value raises an error instead of being taken
// as true.
int krvn_cms_dh_envelope(CMS_RecipientInfo *ri, int decrypt) {
  if (decrypt == 1) return kari_open(ri, kDh);
  if (decrypt == 0) return dh_cms_encrypt(ri);
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
}

}  // extern "C"
