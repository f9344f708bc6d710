// Key-agreement recipients: a key-encryption key derived from an agreement
// between the originator's key and each recipient's key, the content key
// wrapped under it. What differs by key family is the key type's step.
#include <cstddef>
#include <cstdint>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

using namespace krvn::cms;

namespace {

constexpr int kNidDes3Cbc = 44;
// Room for the largest KEK any wrap cipher takes.
constexpr int kKekRoom = 64;
// The room a wrap cipher's dotted object is written into.
constexpr int kCipherNameRoom = 50;

using PkeyOwner = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;

void free_rek(CMS_RecipientEncryptedKey *rek) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(rek), CMS_RecipientEncryptedKey_it());
}
using RekOwner = krvn::Owned<CMS_RecipientEncryptedKey, free_rek>;

// A derive context for pk in the message's context, started; null on
// failure.
EVP_PKEY_CTX *derive_context(EVP_PKEY *pk, const CMS_CTX *ctx) {
  // The owner frees the context if the start fails; only a context ready to take a peer and derive
  // is released to the caller.
  PkeyCtxOwner pctx(EVP_PKEY_CTX_new_from_pkey(krvn_cms_ctx_get0_libctx(ctx), pk, krvn_cms_ctx_get0_propq(ctx)));
  if (!pctx || EVP_PKEY_derive_init(pctx.get()) <= 0) return nullptr;
  return pctx.release();
}

// A fresh key on the recipient key's domain parameters, ready to derive.
EVP_PKEY_CTX *ephemeral_context(EVP_PKEY *recip_key, const CMS_CTX *ctx) {
  // Generating from a context built on the recipient's key puts the new key on the same
  // parameters, without which the two could not agree.
  PkeyCtxOwner gen(
      EVP_PKEY_CTX_new_from_pkey(krvn_cms_ctx_get0_libctx(ctx), recip_key, krvn_cms_ctx_get0_propq(ctx)));
  if (!gen || EVP_PKEY_keygen_init(gen.get()) <= 0) return nullptr;
  EVP_PKEY *raw = nullptr;
  if (EVP_PKEY_keygen(gen.get(), &raw) <= 0) return nullptr;
  // Drops this function's reference on return; the derive context holds its own, so the fresh key
  // lives as long as that context.
  PkeyOwner ekey(raw);
  return derive_context(ekey.get(), ctx);
}

// Names the originator by key identifier or by issuer and serial. The member is cleared before the
// set1 call, which would otherwise find whatever the union held before. The type set here is also
// what krvn_cms_RecipientInfo_kari_encrypt looks at later.
int set_originator_id(CMS_OriginatorIdentifierOrKey *oik, X509 *originator, unsigned int flags) {
  if ((flags & CMS_USE_ORIGINATOR_KEYID) != 0) {
    oik->type = CMS_OIK_KEYIDENTIFIER;
    oik->d.subjectKeyIdentifier = nullptr;
    return krvn_cms_set1_keyid(&oik->d.subjectKeyIdentifier, originator);
  }
  oik->type = CMS_OIK_ISSUER_SERIAL;
  oik->d.issuerAndSerialNumber = nullptr;
  return krvn_cms_set1_ias(&oik->d.issuerAndSerialNumber, originator);
}

// Chosen by CMS_USE_KEYID, a flag apart from the originator's, so the two parties can be named in
// different ways. The key identifier form is a structure, also holding a date and other
// attributes, and must be allocated before its identifier is set.
int set_recipient_id(CMS_KeyAgreeRecipientIdentifier *rid, X509 *recip, unsigned int flags) {
  if ((flags & CMS_USE_KEYID) != 0) {
    rid->type = CMS_REK_KEYIDENTIFIER;
    rid->d.rKeyId =
        reinterpret_cast<CMS_RecipientKeyIdentifier *>(ASN1_item_new(CMS_RecipientKeyIdentifier_it()));
    KRVN_RAISE_RETURN_IF(rid->d.rKeyId == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
    return krvn_cms_set1_keyid(&rid->d.rKeyId->subjectKeyIdentifier, recip);
  }
  rid->type = CMS_REK_ISSUER_SERIAL;
  rid->d.issuerAndSerialNumber = nullptr;
  return krvn_cms_set1_ias(&rid->d.issuerAndSerialNumber, recip);
}

// The wrap algorithm's name for the content cipher, by its own answer when
// it has one; null when none can be chosen.
const char *wrap_name_for(const EVP_CIPHER *cipher, EVP_CIPHER_CTX *scratch) {
  // A cipher that answers with null falls through to the rules by key length; one whose answer is
  // not a wrap cipher ends the choice with null.
  if ((EVP_CIPHER_get_flags(cipher) & EVP_CIPH_FLAG_GET_WRAP_CIPHER) != 0) {
    // The control is the cipher's own; it is asked on a context that holds
    // the cipher but no key.
    if (EVP_CipherInit_ex(scratch, cipher, nullptr, nullptr, nullptr, 1) <= 0) return nullptr;
    const EVP_CIPHER *wrap = nullptr;
    if (EVP_CIPHER_CTX_ctrl(scratch, EVP_CTRL_GET_WRAP_CIPHER, 0, &wrap) <= 0) return nullptr;
    if (wrap != nullptr) {
      if (EVP_CIPHER_get_mode(wrap) != EVP_CIPH_WRAP_MODE) return nullptr;
      return EVP_CIPHER_get0_name(wrap);
    }
  }
  // Must precede the length rules: triple DES has a 24-byte key and would otherwise be given the
  // AES-192 wrap.
  if (EVP_CIPHER_get_type(cipher) == kNidDes3Cbc) return "id-smime-alg-CMS3DESwrap";
  const int keylen = EVP_CIPHER_get_key_length(cipher);
  // Picks the smallest AES wrap whose key is no shorter than the content key: 16 bytes give
  // AES-128, 24 give AES-192 and 32 give AES-256.
  if (keylen <= 16) return "id-aes128-wrap";
  if (keylen <= 24) return "id-aes192-wrap";
  return "id-aes256-wrap";
}

// Makes sure kari->ctx holds a wrap cipher, still without a key. One that is already set is kept
// if its mode is wrap and refused otherwise, and the content cipher is then not consulted.
int cms_wrap_init(CMS_KeyAgreeRecipientInfo *kari, const EVP_CIPHER *content_cipher) {
  EVP_CIPHER_CTX *ctx = kari->ctx;
  if (const EVP_CIPHER *set = EVP_CIPHER_CTX_get0_cipher(ctx); set != nullptr)
    return EVP_CIPHER_get_mode(set) == EVP_CIPH_WRAP_MODE ? 1 : 0;
  if (content_cipher == nullptr) return 0;
  // The question to the content cipher is asked on a context of its own, so that cipher never ends
  // up in kari->ctx.
  CipherCtxOwner scratch(EVP_CIPHER_CTX_new());
  if (!scratch) return 0;
  const char *name = wrap_name_for(content_cipher, scratch.get());
  if (name == nullptr) return 0;
  CipherOwner wrap(
      EVP_CIPHER_fetch(krvn_cms_ctx_get0_libctx(kari->cms_ctx), name, krvn_cms_ctx_get0_propq(kari->cms_ctx)));
  if (!wrap) return 0;
  return EVP_EncryptInit_ex(ctx, wrap.get(), nullptr, nullptr, nullptr);
}

// Derives the KEK and runs the wrap cipher once over in. The KEK never
// outlives the call, and the derive context is spent whatever happens.
int cms_kek_cipher(unsigned char **pout, size_t *poutlen, const unsigned char *in, size_t inlen,
                   CMS_KeyAgreeRecipientInfo *kari, int enc) {
  unsigned char kek[kKekRoom];
  int ok = 0;
  unsigned char *out = nullptr;
  int outlen = 0;
  // The wrap cipher sets the KEK's length, so it must already be in kari->ctx.
  const int keklen_i = EVP_CIPHER_CTX_get_key_length(kari->ctx);
  // The KEK has to fit the local buffer, and the input length has to survive the cast to int
  // below.
  if (keklen_i > 0 && keklen_i <= kKekRoom && inlen <= static_cast<size_t>(INT32_MAX)) {
    size_t keklen = static_cast<size_t>(keklen_i);
    // keklen goes in as the length the wrap cipher needs, 32 for AES-256. The context keeps its
    // cipher, and this second init adds just the KEK and the direction.
    if (EVP_PKEY_derive(kari->pctx, kek, &keklen) > 0 &&
        EVP_CipherInit_ex(kari->ctx, nullptr, nullptr, kek, nullptr, enc) > 0 &&
        EVP_CipherUpdate(kari->ctx, nullptr, &outlen, in, static_cast<int>(inlen)) > 0 && outlen > 0) {
      out = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(outlen)));
      ok = out != nullptr && EVP_CipherUpdate(kari->ctx, out, &outlen, in, static_cast<int>(inlen)) > 0;
    }
  }
  // Runs on success and failure alike, since the steps above fall through to here instead of
  // returning.
  KORVANE_cleanse(kek, sizeof kek);
  if (ok != 0) {
    *pout = out;
    *poutlen = static_cast<size_t>(outlen);
  } else {
    // out is null if a step before the allocation failed; otherwise the buffer of the failed run
    // is dropped and the caller's pointers stay untouched.
    KRVN_free(out);
  }
  // Reset clears every flag; the context stays one that may wrap.
  EVP_CIPHER_CTX_reset(kari->ctx);
  EVP_CIPHER_CTX_set_flags(kari->ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  EVP_PKEY_CTX_free(kari->pctx);
  // Null marks the context as spent, so a later free or test of kari->pctx does not meet a
  // dangling pointer.
  kari->pctx = nullptr;
  return ok;
}

}  // namespace

extern "C" {

// Fills ri as a key-agreement recipient with one encrypted-key entry. With neither originator
// argument a fresh key is generated; with both, the given key is used and the certificate names
// it; one without the other gives 0.
int krvn_cms_RecipientInfo_kari_init(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *recipPubKey, X509 *originator,
                                     EVP_PKEY *originatorPrivKey, unsigned int flags, const CMS_CTX *ctx) {
  auto *kari = reinterpret_cast<CMS_KeyAgreeRecipientInfo *>(ASN1_item_new(CMS_KeyAgreeRecipientInfo_it()));
  if (kari == nullptr) return 0;
  ri->type = CMS_RECIPINFO_AGREE;
  // From here ri owns kari, so the failing returns below leave it to be freed with ri.
  ri->d.kari = kari;
  kari->version = 3;
  kari->cms_ctx = ctx;
  RekOwner rek_owned(reinterpret_cast<CMS_RecipientEncryptedKey *>(ASN1_item_new(CMS_RecipientEncryptedKey_it())));
  if (!rek_owned) return 0;
  CMS_RecipientEncryptedKey *rek = rek_owned.get();
  if (sk_CMS_RecipientEncryptedKey_push(kari->recipientEncryptedKeys, rek) == 0) return 0;
  // The stack owns the entry once the push has succeeded. Releasing it earlier would leak it on a
  // failed push, and keeping it would free it twice.
  rek_owned.release();
  if (set_recipient_id(rek->rid, recip, flags) == 0) return 0;
  if (originatorPrivKey == nullptr && originator == nullptr) {
    kari->pctx = ephemeral_context(recipPubKey, ctx);
    if (kari->pctx == nullptr) return 0;
  } else {
    if (originatorPrivKey == nullptr || originator == nullptr) return 0;
    if (set_originator_id(kari->originator, originator, flags) == 0) return 0;
    kari->pctx = derive_context(originatorPrivKey, ctx);
    if (kari->pctx == nullptr) return 0;
  }
  // The entry keeps a reference of its own, because krvn_cms_RecipientInfo_kari_encrypt uses this
  // key as the peer after the caller may have freed its own.
  EVP_PKEY_up_ref(recipPubKey);
  rek->pkey = recipPubKey;
  return 1;
}

// Both results are borrowed from ri, and either pointer may be null.
int CMS_RecipientInfo_kari_get0_alg(CMS_RecipientInfo *ri, X509_ALGOR **palg, ASN1_OCTET_STRING **pukm) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_AGREE, ERR_LIB_CMS, CMS_R_NOT_KEY_AGREEMENT, 0);
  if (palg != nullptr) *palg = ri->d.kari->keyEncryptionAlgorithm;
  if (pukm != nullptr) *pukm = ri->d.kari->ukm;
  return 1;
}

KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *CMS_RecipientInfo_kari_get0_reks(CMS_RecipientInfo *ri) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_AGREE, ERR_LIB_CMS, CMS_R_NOT_KEY_AGREEMENT, nullptr);
  return ri->d.kari->recipientEncryptedKeys;
}

// Clears all the outputs first, then fills those that belong to the form of identifier in use. A
// caller learns the form by seeing which are not null; the values stay owned by ri.
int CMS_RecipientInfo_kari_get0_orig_id(CMS_RecipientInfo *ri, X509_ALGOR **pubalg, ASN1_BIT_STRING **pubkey,
                                        ASN1_OCTET_STRING **keyid, X509_NAME **issuer, ASN1_INTEGER **sno) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_AGREE, ERR_LIB_CMS, CMS_R_NOT_KEY_AGREEMENT, 0);
  if (issuer != nullptr) *issuer = nullptr;
  if (sno != nullptr) *sno = nullptr;
  if (keyid != nullptr) *keyid = nullptr;
  if (pubalg != nullptr) *pubalg = nullptr;
  if (pubkey != nullptr) *pubkey = nullptr;
  const CMS_OriginatorIdentifierOrKey *oik = ri->d.kari->originator;
  switch (oik->type) {
    case CMS_OIK_ISSUER_SERIAL:
      if (issuer != nullptr) *issuer = oik->d.issuerAndSerialNumber->issuer;
      if (sno != nullptr) *sno = oik->d.issuerAndSerialNumber->serialNumber;
      return 1;
    case CMS_OIK_KEYIDENTIFIER:
      if (keyid != nullptr) *keyid = oik->d.subjectKeyIdentifier;
      return 1;
    case CMS_OIK_PUBKEY:
      if (pubalg != nullptr) *pubalg = oik->d.originatorKey->algorithm;
      if (pubkey != nullptr) *pubkey = oik->d.originatorKey->publicKey;
      return 1;
    default:
      return 0;
  }
}

// Passes on the helper's comparison for the two forms that name a certificate. A bare public key
// has nothing to compare and gives -1; a recipient of another kind gives -2.
int CMS_RecipientInfo_kari_orig_id_cmp(CMS_RecipientInfo *ri, X509 *cert) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_AGREE, ERR_LIB_CMS, CMS_R_NOT_KEY_AGREEMENT, -2);
  const CMS_OriginatorIdentifierOrKey *oik = ri->d.kari->originator;
  if (oik->type == CMS_OIK_ISSUER_SERIAL) return krvn_cms_ias_cert_cmp(oik->d.issuerAndSerialNumber, cert);
  if (oik->type == CMS_OIK_KEYIDENTIFIER) return krvn_cms_keyid_cert_cmp(oik->d.subjectKeyIdentifier, cert);
  return -1;
}

// Fills the outputs of the form in use and clears the others. For an unknown form it gives 0 and,
// unlike the originator's getter, leaves the outputs as they were.
int CMS_RecipientEncryptedKey_get0_id(CMS_RecipientEncryptedKey *rek, ASN1_OCTET_STRING **keyid,
                                      ASN1_GENERALIZEDTIME **tm, CMS_OtherKeyAttribute **other, X509_NAME **issuer,
                                      ASN1_INTEGER **sno) {
  const CMS_KeyAgreeRecipientIdentifier *rid = rek->rid;
  if (rid->type == CMS_REK_ISSUER_SERIAL) {
    if (issuer != nullptr) *issuer = rid->d.issuerAndSerialNumber->issuer;
    if (sno != nullptr) *sno = rid->d.issuerAndSerialNumber->serialNumber;
    if (keyid != nullptr) *keyid = nullptr;
    if (tm != nullptr) *tm = nullptr;
    if (other != nullptr) *other = nullptr;
    return 1;
  }
  if (rid->type == CMS_REK_KEYIDENTIFIER) {
    if (keyid != nullptr) *keyid = rid->d.rKeyId->subjectKeyIdentifier;
    if (tm != nullptr) *tm = rid->d.rKeyId->date;
    if (other != nullptr) *other = rid->d.rKeyId->other;
    if (issuer != nullptr) *issuer = nullptr;
    if (sno != nullptr) *sno = nullptr;
    return 1;
  }
  return 0;
}

// Compares with whichever identifier the entry carries; -1 also stands for a form that cannot be
// compared.
int CMS_RecipientEncryptedKey_cert_cmp(CMS_RecipientEncryptedKey *rek, X509 *cert) {
  const CMS_KeyAgreeRecipientIdentifier *rid = rek->rid;
  if (rid->type == CMS_REK_ISSUER_SERIAL) return krvn_cms_ias_cert_cmp(rid->d.issuerAndSerialNumber, cert);
  if (rid->type == CMS_REK_KEYIDENTIFIER) return krvn_cms_keyid_cert_cmp(rid->d.rKeyId->subjectKeyIdentifier, cert);
  return -1;
}

// ri must be a key-agreement recipient. The old context goes first, so a null pk just clears it
// and succeeds, and a failure leaves none behind. The new context holds its own reference to pk.
int CMS_RecipientInfo_kari_set0_pkey_and_peer(CMS_RecipientInfo *ri, EVP_PKEY *pk, X509 *peer) {
  CMS_KeyAgreeRecipientInfo *kari = ri->d.kari;
  EVP_PKEY_CTX_free(kari->pctx);
  kari->pctx = nullptr;
  if (pk == nullptr) return 1;
  PkeyCtxOwner pctx(derive_context(pk, kari->cms_ctx));
  if (!pctx) return 0;
  // Without a certificate the peer stays unset, and kari_open takes the originator's key from the
  // message instead.
  if (peer != nullptr) {
    EVP_PKEY *pub = X509_get0_public_key(peer);
    if (pub == nullptr || EVP_PKEY_derive_set_peer(pctx.get(), pub) <= 0) return 0;
  }
  kari->pctx = pctx.release();
  return 1;
}

int CMS_RecipientInfo_kari_set0_pkey(CMS_RecipientInfo *ri, EVP_PKEY *pk) {
  return CMS_RecipientInfo_kari_set0_pkey_and_peer(ri, pk, nullptr);
}

// Another kind of recipient gives null with no error raised; krvn_cms_kari_init_wrap tests for it.
EVP_CIPHER_CTX *CMS_RecipientInfo_kari_get0_ctx(CMS_RecipientInfo *ri) {
  return ri->type == CMS_RECIPINFO_AGREE ? ri->d.kari->ctx : nullptr;
}

int krvn_cms_RecipientInfo_kari_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_AGREE, ERR_LIB_CMS, CMS_R_NOT_KEY_AGREEMENT, 0);
  CMS_KeyAgreeRecipientInfo *kari = ri->d.kari;
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  // The wrap cipher is chosen before the key type's step, since krvn_cms_kari_wrap_algor reads the
  // algorithm from kari->ctx.
  if (ec == nullptr || cms_wrap_init(kari, ec->cipher) == 0) return 0;
  CMS_OriginatorIdentifierOrKey *oik = kari->originator;
  // An unset identifier has type -1. One that was filled in already, as kari_init does for a given
  // originator key, is refused here.
  KRVN_RAISE_RETURN_IF(oik->type != -1, ERR_LIB_CMS, CMS_R_ERROR_UNSUPPORTED_STATIC_KEY_AGREEMENT, 0);
  oik->d.originatorKey =
      reinterpret_cast<CMS_OriginatorPublicKey *>(ASN1_item_new(CMS_OriginatorPublicKey_it()));
  if (oik->d.originatorKey == nullptr) return 0;
  // Set before the key type's step, because the originator getter gives out the algorithm and key
  // slots only for this type; and set after the allocation, so the type never announces a missing
  // member.
  oik->type = CMS_OIK_PUBKEY;
  if (krvn_cms_env_asn1_ctrl(ri, 0) == 0) return 0;
  KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *reks = kari->recipientEncryptedKeys;
  for (int i = 0; i < sk_CMS_RecipientEncryptedKey_num(reks); ++i) {
    CMS_RecipientEncryptedKey *rek = sk_CMS_RecipientEncryptedKey_value(reks, i);
    // The peer has to be set before cms_kek_cipher derives. That call spends pctx, so the null
    // test stops a further pass; kari_init adds a single entry.
    if (kari->pctx == nullptr || EVP_PKEY_derive_set_peer(kari->pctx, rek->pkey) <= 0) return 0;
    unsigned char *enckey = nullptr;
    size_t enckeylen = 0;
    if (cms_kek_cipher(&enckey, &enckeylen, ec->key, ec->keylen, kari, 1) == 0) return 0;
    // The wrapped key's buffer now belongs to the entry and is not freed here.
    ASN1_STRING_set0(rek->encryptedKey, enckey, static_cast<int>(enckeylen));
  }
  return 1;
}

// Recovers the content key from rek into the message's encrypted content. The private key must
// have been set on ri beforehand, as that is what creates the derive context.
int CMS_RecipientInfo_kari_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri, CMS_RecipientEncryptedKey *rek) {
  CMS_KeyAgreeRecipientInfo *kari = ri->d.kari;
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  // The key type's step comes first: cms_kek_cipher takes the KEK's length from the wrap cipher
  // and derives against a peer, and both must be in place by then.
  if (ec == nullptr || krvn_cms_env_asn1_ctrl(ri, 1) == 0) return 0;
  unsigned char *cek = nullptr;
  size_t ceklen = 0;
  if (cms_kek_cipher(&cek, &ceklen, rek->encryptedKey->data, static_cast<size_t>(rek->encryptedKey->length), kari,
                     0) == 0)
    return 0;
  // The old key is wiped using its old length, so this precedes the new assignments; a failed
  // unwrap returns earlier and leaves the old key in place.
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = cek;
  ec->keylen = ceklen;
  return 1;
}


// ---- what the DH and ECDH steps share ----

X509_ALGOR *krvn_cms_kari_wrap_algor(CMS_KeyAgreeRecipientInfo *kari) {
  X509_ALGOR *wrap = X509_ALGOR_new();
  if (wrap == nullptr) return nullptr;
  ASN1_OBJECT_free(wrap->algorithm);
  // Names the cipher already in kari->ctx, so cms_wrap_init must have run.
  wrap->algorithm = OBJ_nid2obj(EVP_CIPHER_get_type(EVP_CIPHER_CTX_get0_cipher(kari->ctx)));
  if (wrap->parameter == nullptr) wrap->parameter = ASN1_TYPE_new();
  if (wrap->algorithm == nullptr || wrap->parameter == nullptr ||
      EVP_CIPHER_param_to_asn1(kari->ctx, wrap->parameter) <= 0) {
    X509_ALGOR_free(wrap);
    return nullptr;
  }
  // A cipher that wrote no parameters leaves the type unset; the field is then dropped, so that it
  // is absent from the encoding. The result belongs to the caller.
  if (ASN1_TYPE_get(wrap->parameter) == 0) {
    ASN1_TYPE_free(wrap->parameter);
    wrap->parameter = nullptr;
  }
  return wrap;
}

// Stores the wrap algorithm, encoded, as the parameter of the scheme's algorithm;
// krvn_cms_kari_init_wrap undoes this nesting when decrypting. wrap is only read and stays the
// caller's.
int krvn_cms_kari_set_kekalg(CMS_KeyAgreeRecipientInfo *kari, int scheme_nid, const X509_ALGOR *wrap) {
  unsigned char *der = nullptr;
  const int derlen = i2d_X509_ALGOR(wrap, &der);
  if (derlen <= 0) return 0;
  ASN1_STRING *seq = ASN1_STRING_new();
  if (seq == nullptr) {
    KRVN_free(der);
    return 0;
  }
  // seq now owns der, so from here freeing seq frees both; once the algorithm has taken seq,
  // neither is freed here.
  ASN1_STRING_set0(seq, der, derlen);
  if (X509_ALGOR_set0(kari->keyEncryptionAlgorithm, OBJ_nid2obj(scheme_nid), V_ASN1_SEQUENCE, seq) == 0) {
    ASN1_STRING_free(seq);
    return 0;
  }
  return 1;
}

// Needs an originator of the public key form, otherwise the slots come back null. pub passes to
// the bit string when it is set; a return before that leaves it with the caller.
int krvn_cms_kari_set_originator_key(CMS_RecipientInfo *ri, int alg_nid, unsigned char *pub, int publen) {
  X509_ALGOR *alg = nullptr;
  ASN1_BIT_STRING *key = nullptr;
  if (CMS_RecipientInfo_kari_get0_orig_id(ri, &alg, &key, nullptr, nullptr, nullptr) == 0 || alg == nullptr ||
      key == nullptr)
    return 0;
  ASN1_STRING_set0(key, pub, publen);
  // The low three bits count unused bits, here zero, and the flag makes the encoder use that
  // count. Otherwise it would work one out from trailing zeros: a key ending in 0x40 would be
  // marked as having 6 unused bits.
  key->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
  key->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  return X509_ALGOR_set0(alg, OBJ_nid2obj(alg_nid), V_ASN1_UNDEF, nullptr);
}

// Reads the wrap algorithm nested in kekalg and puts its cipher into the recipient's context. The
// caller owns the result and gets null on any failure.
X509_ALGOR *krvn_cms_kari_init_wrap(CMS_RecipientInfo *ri, EVP_PKEY_CTX *pctx, const X509_ALGOR *kekalg) {
  const ASN1_TYPE *param = kekalg->parameter;
  if (param == nullptr || param->type != V_ASN1_SEQUENCE) return nullptr;
  // A separate pointer, because decoding moves it forward and the parameter's own data pointer
  // must stay put.
  const unsigned char *p = param->value.sequence->data;
  X509_ALGOR *wrap = d2i_X509_ALGOR(nullptr, &p, param->value.sequence->length);
  if (wrap == nullptr) return nullptr;
  EVP_CIPHER_CTX *ctx = CMS_RecipientInfo_kari_get0_ctx(ri);
  char name[kCipherNameRoom];
  bool ok = ctx != nullptr && OBJ_obj2txt(name, sizeof name, wrap->algorithm, 0) > 0;
  if (ok) {
    CipherOwner cipher(EVP_CIPHER_fetch(EVP_PKEY_CTX_get0_libctx(pctx), name, EVP_PKEY_CTX_get0_propq(pctx)));
    // The message names this cipher, so its mode is checked before use. The init sets the cipher
    // without a key; cms_kek_cipher later supplies the KEK and the direction.
    ok = cipher && EVP_CIPHER_get_mode(cipher.get()) == EVP_CIPH_WRAP_MODE &&
         EVP_EncryptInit_ex(ctx, cipher.get(), nullptr, nullptr, nullptr) > 0 &&
         EVP_CIPHER_asn1_to_param(ctx, wrap->parameter) > 0;
  }
  if (!ok) {
    X509_ALGOR_free(wrap);
    return nullptr;
  }
  return wrap;
}

}  // extern "C"

namespace krvn::cms {

// Prepares the derive context for decryption, with the family supplying the two steps that depend
// on the key type. Errors are raised under the family's function name. Without a context, which
// means no private key was set, it gives 0.
int kari_open(CMS_RecipientInfo *ri, const KariFamily &family) {
  EVP_PKEY_CTX *pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  // A peer set from a certificate is kept. Otherwise the message must carry the originator's
  // public key itself; an originator named only by issuer and serial or by key identifier gives 0
  // here.
  if (EVP_PKEY_CTX_get0_peerkey(pctx) == nullptr) {
    X509_ALGOR *alg = nullptr;
    ASN1_BIT_STRING *pubkey = nullptr;
    if (CMS_RecipientInfo_kari_get0_orig_id(ri, &alg, &pubkey, nullptr, nullptr, nullptr) == 0 || alg == nullptr ||
        pubkey == nullptr)
      return 0;
    KRVN_RAISE_FOR_RETURN_IF(family.set_peer(pctx, alg, pubkey) == 0, family.decrypt_func, ERR_LIB_CMS,
                             CMS_R_PEER_KEY_ERROR, 0);
  }
  KRVN_RAISE_FOR_RETURN_IF(family.set_shared_info(pctx, ri) == 0, family.decrypt_func, ERR_LIB_CMS,
                           CMS_R_SHARED_INFO_ERROR, 0);
  return 1;
}

}  // namespace krvn::cms
