// Key-transport recipients: the content key encrypted with the recipient's
// public key, the key type's step naming the scheme in the algorithm
// identifier.
#include <cstddef>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

// The room the content cipher's name or dotted object is written into.
constexpr int kCipherNameRoom = 50;

// The key length the content cipher expects, 0 when any is taken; -1 with
// "unknown cipher" when no cipher is known by the algorithm's name.
long expected_key_length(const CMS_EncryptedContentInfo *ec, const CMS_CTX *cctx) {
  // A fixed length is asked for just when havenocert is set and debug is not. Otherwise 0 lets the
  // decryption accept whatever length it finds.
  if (ec->havenocert == 0 || ec->debug != 0) return 0;
  char name[kCipherNameRoom];
  // The last argument 0 asks for a registered name where there is one and dotted numbers
  // otherwise; the output is cut to fit the buffer.
  OBJ_obj2txt(name, sizeof name, ec->contentEncryptionAlgorithm->algorithm, 0);
  // A failed fetch queues errors even though the lookup by name after it may succeed, so the queue
  // is marked to let them be dropped.
  ERR_set_mark();
  CipherOwner fetched(EVP_CIPHER_fetch(krvn_cms_ctx_get0_libctx(cctx), name, krvn_cms_ctx_get0_propq(cctx)));
  const EVP_CIPHER *cipher = fetched.get();
  if (cipher == nullptr)
    cipher = EVP_get_cipherbyname(OBJ_nid2sn(OBJ_obj2nid(ec->contentEncryptionAlgorithm->algorithm)));
  if (cipher == nullptr) {
    // Removes the mark but keeps the errors of the fetch, so they remain in the queue beneath
    // "unknown cipher".
    ERR_clear_last_mark();
    KRVN_RAISE_FOR("krvn_cms_RecipientInfo_ktri_decrypt", ERR_LIB_CMS, CMS_R_UNKNOWN_CIPHER);
    return -1;
  }
  // A cipher was found, so errors queued since the mark are discarded.
  ERR_pop_to_mark();
  return EVP_CIPHER_get_key_length(cipher);
}

// A key context for the recipient's key in the message's context.
EVP_PKEY_CTX *key_context(const CMS_KeyTransRecipientInfo *ktri) {
  return EVP_PKEY_CTX_new_from_pkey(krvn_cms_ctx_get0_libctx(ktri->cms_ctx), ktri->pkey,
                                    krvn_cms_ctx_get0_propq(ktri->cms_ctx));
}

// The context lives for one operation only: whatever happens it goes.
struct OperationContext {
  // Holds the recipient rather than its context, because both users may set pctx after the guard
  // is built. The destructor frees whatever is there at that time, and a null pctx is harmless.
  explicit OperationContext(CMS_KeyTransRecipientInfo *ktri) : ktri_(ktri) {}
  OperationContext(const OperationContext &) = delete;
  OperationContext &operator=(const OperationContext &) = delete;
  ~OperationContext() {
    EVP_PKEY_CTX_free(ktri_->pctx);
    // Cleared so that a later encrypt does not take the freed context for one the caller prepared.
    ktri_->pctx = nullptr;
  }

 private:
  CMS_KeyTransRecipientInfo *ktri_;
};

}  // namespace

extern "C" {

// Turns ri into a key-transport recipient for the certificate and key. A failure after ktri is
// attached leaves it inside ri, so it is released when the caller frees ri.
int krvn_cms_RecipientInfo_ktri_init(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *pk, unsigned int flags,
                                     const CMS_CTX *ctx) {
  auto *ktri = reinterpret_cast<CMS_KeyTransRecipientInfo *>(ASN1_item_new(CMS_KeyTransRecipientInfo_it()));
  if (ktri == nullptr) return 0;
  ri->type = CMS_RECIPINFO_TRANS;
  ri->d.ktri = ktri;
  ktri->cms_ctx = ctx;
  int idtype = CMS_SIGNERINFO_ISSUER_SERIAL;
  ktri->version = 0;
  // The version follows the identifier: 0 with issuer and serial number, 2 with the subject key
  // identifier.
  if ((flags & CMS_USE_KEYID) != 0) {
    ktri->version = 2;
    idtype = CMS_SIGNERINFO_KEYIDENTIFIER;
  }
  // Runs before the references are taken, so if it fails, for example because the certificate has
  // no key identifier, recip and pkey are not yet set.
  if (krvn_cms_set1_SignerIdentifier(ktri->rid, recip, idtype, ctx) == 0) return 0;
  // The recipient keeps its own references, and the caller's remain the caller's to free.
  X509_add_ref(recip);
  EVP_PKEY_up_ref(pk);
  ktri->recip = recip;
  ktri->pkey = pk;
  // With CMS_KEY_PARAM the initialised context stays in pctx so that the caller can set its
  // options. The algorithm identifier is then written during encrypt, once those options are
  // known.
  if ((flags & CMS_KEY_PARAM) != 0) {
    ktri->pctx = key_context(ktri);
    return ktri->pctx != nullptr && EVP_PKEY_encrypt_init(ktri->pctx) > 0 ? 1 : 0;
  }
  return krvn_cms_env_asn1_ctrl(ri, 0);
}

// The returned pointers are borrowed from the recipient, and an output that is not wanted may be
// null.
int CMS_RecipientInfo_ktri_get0_algs(CMS_RecipientInfo *ri, EVP_PKEY **pk, X509 **recip, X509_ALGOR **palg) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_TRANS, ERR_LIB_CMS, CMS_R_NOT_KEY_TRANSPORT, 0);
  const CMS_KeyTransRecipientInfo *ktri = ri->d.ktri;
  if (pk != nullptr) *pk = ktri->pkey;
  if (recip != nullptr) *recip = ktri->recip;
  if (palg != nullptr) *palg = ktri->keyEncryptionAlgorithm;
  return 1;
}

int CMS_RecipientInfo_ktri_get0_signer_id(CMS_RecipientInfo *ri, ASN1_OCTET_STRING **keyid, X509_NAME **issuer,
                                          ASN1_INTEGER **sno) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_TRANS, ERR_LIB_CMS, CMS_R_NOT_KEY_TRANSPORT, 0);
  return krvn_cms_SignerIdentifier_get0_signer_id(ri->d.ktri->rid, keyid, issuer, sno);
}

// Zero means that the certificate matches the recipient's identifier; -2 reports a recipient of
// another type.
int CMS_RecipientInfo_ktri_cert_cmp(CMS_RecipientInfo *ri, X509 *cert) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_TRANS, ERR_LIB_CMS, CMS_R_NOT_KEY_TRANSPORT, -2);
  return krvn_cms_SignerIdentifier_cert_cmp(ri->d.ktri->rid, cert);
}

// Takes ownership of pkey and drops the key held before. A null pkey is accepted here, and decrypt
// then fails with "no private key".
int CMS_RecipientInfo_set0_pkey(CMS_RecipientInfo *ri, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_TRANS, ERR_LIB_CMS, CMS_R_NOT_KEY_TRANSPORT, 0);
  EVP_PKEY_free(ri->d.ktri->pkey);
  ri->d.ktri->pkey = pkey;
  return 1;
}

// Encrypts ec->key to the recipient's public key and stores the result in encryptedKey, either
// with the context left by init under CMS_KEY_PARAM or with a fresh one.
int krvn_cms_RecipientInfo_ktri_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_TRANS, ERR_LIB_CMS, CMS_R_NOT_KEY_TRANSPORT, 0);
  CMS_KeyTransRecipientInfo *ktri = ri->d.ktri;
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  if (ec == nullptr) return 0;
  // Created before the branches so that the context is freed on each return below, success
  // included. A second encrypt therefore starts with a new default context.
  OperationContext op(ktri);
  if (ktri->pctx != nullptr) {
    // Written now, so the identifier names the padding the caller set.
    if (krvn_cms_env_asn1_ctrl(ri, 0) == 0) return 0;
  } else {
    ktri->pctx = key_context(ktri);
    if (ktri->pctx == nullptr) return 0;
    if (EVP_PKEY_encrypt_init(ktri->pctx) <= 0) return 0;
  }
  size_t eklen = 0;
  // The first call, with no output buffer, reports the room needed, such as 256 bytes for a
  // 2048-bit RSA key. The second call writes the data and sets eklen to the length actually used.
  if (EVP_PKEY_encrypt(ktri->pctx, nullptr, &eklen, ec->key, ec->keylen) <= 0 || eklen == 0) return 0;
  krvn::OwnedBytes<> ek(static_cast<unsigned char *>(KRVN_malloc(eklen)));
  if (!ek) return 0;
  if (EVP_PKEY_encrypt(ktri->pctx, ek.get(), &eklen, ec->key, ec->keylen) <= 0 || eklen == 0) return 0;
  // The string now owns the buffer, and eklen is the count from the second call.
  ASN1_STRING_set0(ktri->encryptedKey, ek.release(), static_cast<int>(eklen));
  return 1;
}

// Recovers the content key with the private key in pkey and puts it in ec->key. The type is not
// checked here, so the caller must pass a key-transport recipient.
int krvn_cms_RecipientInfo_ktri_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  CMS_KeyTransRecipientInfo *ktri = ri->d.ktri;
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  if (ec == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(ktri->pkey == nullptr, ERR_LIB_CMS, CMS_R_NO_PRIVATE_KEY, 0);
  // Worked out before the key context exists, so an unknown content cipher fails without a
  // private-key operation.
  const long fixlen = expected_key_length(ec, ktri->cms_ctx);
  if (fixlen < 0) return 0;
  OperationContext op(ktri);
  ktri->pctx = key_context(ktri);
  // The order matters: the control step reads the algorithm identifier to set up the context,
  // which must already be initialised for decryption.
  if (ktri->pctx == nullptr || EVP_PKEY_decrypt_init(ktri->pctx) <= 0 || krvn_cms_env_asn1_ctrl(ri, 1) == 0)
    return 0;
  // A padding failure is a failure here; masking it is the caller's.
  if (EVP_PKEY_is_a(ktri->pkey, "RSA") != 0)
    EVP_PKEY_CTX_ctrl_str(ktri->pctx, "rsa_pkcs1_implicit_rejection", "0");
  unsigned char *ek = nullptr;
  size_t eklen = 0;
  // The expected length goes in as fixlen: 32 for an AES-256 content cipher, or 0 when no length
  // is imposed.
  if (evp_pkey_decrypt_alloc(ktri->pctx, &ek, &eklen, static_cast<size_t>(fixlen), ktri->encryptedKey->data,
                             static_cast<size_t>(ktri->encryptedKey->length)) <= 0)
    return 0;
  // Reached after a successful decryption, so a failed attempt leaves the earlier content key as
  // it was. The old key is wiped before its pointer is replaced.
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = ek;
  ec->keylen = eklen;
  return 1;
}

}  // extern "C"
