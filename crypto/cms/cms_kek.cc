// Key-encryption-key recipients: the content key wrapped under a shared
// AES key with the RFC 3394 key wrap, the wrap's key size named by the
// algorithm identifier.
#include <cstddef>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

// The three wraps, by the length of the key-encryption key they take.
struct KekWrap {
  // The OBJ nid that goes into, or is read from, keyEncryptionAlgorithm. The two lookups below
  // search the table by this field or by keylen, so both columns must stay free of duplicates.
  int nid;
  size_t keylen;
  const char *cipher;
};
constexpr KekWrap kWraps[] = {
    {788, 16, "AES-128-WRAP"},
    {789, 24, "AES-192-WRAP"},
    {790, 32, "AES-256-WRAP"},
};
// Wrapping adds this many bytes to the content key and unwrapping takes them off again: a 16-byte
// key is carried as 24 bytes, a 32-byte key as 40.
constexpr size_t kWrapOverhead = 8;
// One 64-bit block of key under the integrity block.
constexpr size_t kMinWrapped = 16;

// Matches exact lengths, so 16, 24 and 32 succeed and a 20-byte key gives null. The result points
// into the static table and must not be freed.
const KekWrap *wrap_by_length(size_t keylen) {
  for (const KekWrap &w : kWraps)
    if (w.keylen == keylen) return &w;
  return nullptr;
}

// Turns an algorithm named by a caller or by a message into its table row. OBJ_obj2nid yields the
// undefined nid for an unknown object, which is not in the table, so that case ends as null too.
const KekWrap *wrap_by_nid(int nid) {
  for (const KekWrap &w : kWraps)
    if (w.nid == nid) return &w;
  return nullptr;
}

// The wrap cipher for the recipient's key, or null with "invalid key
// length".
EVP_CIPHER *fetch_wrap(const CMS_KEKRecipientInfo *kekri, const char *func) {
  // The row is chosen from the length of the key held now, not from keyEncryptionAlgorithm.
  // Decrypt therefore compares the two itself before it comes here.
  const KekWrap *w = wrap_by_length(kekri->keylen);
  // The library context and property query come from the message through cms_ctx; if that pointer
  // is null, both accessors return null.
  EVP_CIPHER *c = w != nullptr ? EVP_CIPHER_fetch(krvn_cms_ctx_get0_libctx(kekri->cms_ctx), w->cipher,
                                                  krvn_cms_ctx_get0_propq(kekri->cms_ctx))
                               : nullptr;
  // An unlisted key length and a failed fetch both arrive here as null and are reported with the
  // same reason, under the name of the calling function.
  KRVN_RAISE_FOR_RETURN_IF(c == nullptr, func, ERR_LIB_CMS, CMS_R_INVALID_KEY_LENGTH, nullptr);
  return c;
}

// One pass of the wrap cipher over in, into out; the bytes written, or -1.
long wrap_pass(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const CMS_KEKRecipientInfo *kekri, int enc,
               unsigned char *out, const unsigned char *in, size_t inlen) {
  // Both counts start at zero because the final step writes at out + outl and the return value is
  // their sum.
  int outl = 0;
  int finl = 0;
  // No IV is given, so the wrap runs with the cipher's default integrity value. The context must
  // already allow wrap mode, which both callers arrange before calling.
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, kekri->key, nullptr, enc) <= 0 ||
      EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(inlen)) <= 0 ||
      EVP_CipherFinal_ex(ctx, out + outl, &finl) <= 0)
    return -1;
  return static_cast<long>(outl) + finl;
}

}  // namespace

extern "C" {

// Adds a recipient holding a shared key to the message and returns it as a borrowed pointer, since
// the message's list owns it. On a null return the key, id, date and other attribute still belong
// to the caller.
CMS_RecipientInfo *CMS_add0_recipient_key(CMS_ContentInfo *cms, int nid, unsigned char *key, size_t keylen,
                                          unsigned char *id, size_t idlen, ASN1_GENERALIZEDTIME *date,
                                          ASN1_OBJECT *otherTypeId, ASN1_TYPE *otherType) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  if (ris == nullptr) return nullptr;
  const KekWrap *w = nullptr;
  // With nid 0 the key length picks the algorithm: a 24-byte key selects nid 789, AES-192-WRAP.
  if (nid == 0) {
    w = wrap_by_length(keylen);
    KRVN_RAISE_RETURN_IF(w == nullptr, ERR_LIB_CMS, CMS_R_INVALID_KEY_LENGTH, nullptr);
  } else {
    w = wrap_by_nid(nid);
    KRVN_RAISE_RETURN_IF(w == nullptr, ERR_LIB_CMS, CMS_R_UNSUPPORTED_KEK_ALGORITHM, nullptr);
    // A named algorithm must agree with the key, so nid 788 with a 32-byte key is refused here
    // rather than at encryption.
    KRVN_RAISE_RETURN_IF(w->keylen != keylen, ERR_LIB_CMS, CMS_R_INVALID_KEY_LENGTH, nullptr);
  }
  // Until release() at the end, each early return frees the new recipient through this owner.
  RiOwner ri(reinterpret_cast<CMS_RecipientInfo *>(ASN1_item_new(CMS_RecipientInfo_it())));
  KRVN_RAISE_RETURN_IF(!ri, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  auto *kekri = reinterpret_cast<CMS_KEKRecipientInfo *>(ASN1_item_new(CMS_KEKRecipientInfo_it()));
  KRVN_RAISE_RETURN_IF(kekri == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  // The type and the union member are set together before the next step that can fail, so that
  // freeing ri also reaches kekri.
  ri->type = CMS_RECIPINFO_KEK;
  ri->d.kekri = kekri;
  // The other attribute is optional and is made only when a type id is given. Without one,
  // otherType is not stored below and so stays with the caller.
  if (otherTypeId != nullptr) {
    kekri->kekid->other = reinterpret_cast<CMS_OtherKeyAttribute *>(ASN1_item_new(CMS_OtherKeyAttribute_it()));
    KRVN_RAISE_RETURN_IF(kekri->kekid->other == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  }
  // If the push fails the list has not taken the record, and the owner still frees it.
  KRVN_RAISE_RETURN_IF(sk_CMS_RecipientInfo_push(ris, ri.get()) == 0, ERR_LIB_CMS, ERR_R_CRYPTO_LIB, nullptr);
  // Nothing fails from here, so what the caller gave changes hands only
  // with a recipient that holds it.
  kekri->version = 4;
  kekri->cms_ctx = &cms->ctx;
  kekri->key = key;
  kekri->keylen = keylen;
  // The string takes over the id buffer itself without copying, so the caller must not free it
  // after success.
  ASN1_STRING_set0(kekri->kekid->keyIdentifier, id, static_cast<int>(idlen));
  kekri->kekid->date = date;
  if (kekri->kekid->other != nullptr) {
    kekri->kekid->other->keyAttrId = otherTypeId;
    kekri->kekid->other->keyAttr = otherType;
  }
  // V_ASN1_UNDEF leaves the algorithm's parameters out of the encoding, as the AES key wrap
  // identifiers have none.
  X509_ALGOR_set0(kekri->keyEncryptionAlgorithm, OBJ_nid2obj(w->nid), V_ASN1_UNDEF, nullptr);
  return ri.release();
}

// Hands out pointers into the recipient, which the caller must not free. Each output may be null
// when it is not wanted, and both other-attribute outputs become null when the recipient carries
// no such attribute.
int CMS_RecipientInfo_kekri_get0_id(CMS_RecipientInfo *ri, X509_ALGOR **palg, ASN1_OCTET_STRING **pid,
                                    ASN1_GENERALIZEDTIME **pdate, ASN1_OBJECT **potherid,
                                    ASN1_TYPE **pothertype) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_KEK, ERR_LIB_CMS, CMS_R_NOT_KEK, 0);
  const CMS_KEKIdentifier *rkid = ri->d.kekri->kekid;
  if (palg != nullptr) *palg = ri->d.kekri->keyEncryptionAlgorithm;
  if (pid != nullptr) *pid = rkid->keyIdentifier;
  if (pdate != nullptr) *pdate = rkid->date;
  if (potherid != nullptr) *potherid = rkid->other != nullptr ? rkid->other->keyAttrId : nullptr;
  if (pothertype != nullptr) *pothertype = rkid->other != nullptr ? rkid->other->keyAttr : nullptr;
  return 1;
}

int CMS_RecipientInfo_kekri_id_cmp(CMS_RecipientInfo *ri, const unsigned char *id, size_t idlen) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_KEK, ERR_LIB_CMS, CMS_R_NOT_KEK, -2);
  // A stack string borrows the caller's bytes just for the comparison. The const_cast is needed
  // because the data field is not const; the comparison merely reads it. Zero means the
  // identifiers are equal.
  ASN1_OCTET_STRING tmp{};
  tmp.type = V_ASN1_OCTET_STRING;
  tmp.length = static_cast<int>(idlen);
  tmp.data = const_cast<unsigned char *>(id);
  return ASN1_OCTET_STRING_cmp(&tmp, ri->d.kekri->kekid->keyIdentifier);
}

// Keeps the pointer without copying the key. The length is not checked here; one that fits no wrap
// is refused when the recipient is next used to encrypt or decrypt.
int CMS_RecipientInfo_set0_key(CMS_RecipientInfo *ri, unsigned char *key, size_t keylen) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_KEK, ERR_LIB_CMS, CMS_R_NOT_KEK, 0);
  ri->d.kekri->key = key;
  ri->d.kekri->keylen = keylen;
  return 1;
}

// Reads d.kekri without checking the type, so the caller must pass a KEK recipient. The content
// key must already be in ec->key, and encryptedKey is left unchanged unless the whole wrap
// succeeds.
int krvn_cms_RecipientInfo_kekri_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  if (ec == nullptr) return 0;
  CMS_KEKRecipientInfo *kekri = ri->d.kekri;
  KRVN_RAISE_RETURN_IF(kekri->key == nullptr, ERR_LIB_CMS, CMS_R_NO_KEY, 0);
  CipherOwner cipher(fetch_wrap(kekri, "krvn_cms_RecipientInfo_kekri_encrypt"));
  if (!cipher) return 0;
  const size_t wrappedlen = ec->keylen + kWrapOverhead;
  krvn::OwnedBytes<> wkey(static_cast<unsigned char *>(KRVN_malloc(wrappedlen)));
  if (!wkey) return 0;
  CipherCtxOwner ctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_CMS, ERR_R_EVP_LIB, 0);
  // EVP refuses wrap-mode ciphers on a context without this flag, so it has to be set before
  // wrap_pass initialises the cipher.
  EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  const long n = wrap_pass(ctx.get(), cipher.get(), kekri, 1, wkey.get(), ec->key, ec->keylen);
  // The output must fill the buffer exactly, for example 40 bytes for a 32-byte content key; a
  // different count is treated as a failed wrap.
  KRVN_RAISE_RETURN_IF(n < 0 || static_cast<size_t>(n) != wrappedlen, ERR_LIB_CMS, CMS_R_WRAP_ERROR, 0);
  // The string takes the buffer over from wkey, which must release it or it would be freed twice.
  ASN1_STRING_set0(kekri->encryptedKey, wkey.release(), static_cast<int>(wrappedlen));
  return 1;
}

// Recovers the content key into ec->key for the content decryption that follows. As in encrypt,
// the caller must already know that this is a KEK recipient.
int krvn_cms_RecipientInfo_kekri_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  if (ec == nullptr) return 0;
  CMS_KEKRecipientInfo *kekri = ri->d.kekri;
  KRVN_RAISE_RETURN_IF(kekri->key == nullptr, ERR_LIB_CMS, CMS_R_NO_KEY, 0);
  const KekWrap *named = wrap_by_nid(OBJ_obj2nid(kekri->keyEncryptionAlgorithm->algorithm));
  // The message names the algorithm but the caller supplied the key, so their sizes are compared:
  // a message naming nid 790 needs a 32-byte key.
  KRVN_RAISE_RETURN_IF(named == nullptr || named->keylen != kekri->keylen, ERR_LIB_CMS, CMS_R_INVALID_KEY_LENGTH, 0);
  const size_t wrappedlen = static_cast<size_t>(kekri->encryptedKey->length);
  // This has to come before the subtraction below, which is unsigned: a 4-byte value less 8 would
  // become a huge allocation size.
  KRVN_RAISE_RETURN_IF(wrappedlen < kMinWrapped, ERR_LIB_CMS, CMS_R_INVALID_ENCRYPTED_KEY_LENGTH, 0);
  CipherOwner cipher(fetch_wrap(kekri, "krvn_cms_RecipientInfo_kekri_decrypt"));
  if (!cipher) return 0;
  const size_t keylen = wrappedlen - kWrapOverhead;
  krvn::SecretBytes ukey(static_cast<unsigned char *>(KRVN_malloc(keylen)), keylen);
  if (ukey.get() == nullptr) return 0;
  CipherCtxOwner ctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_CMS, ERR_R_EVP_LIB, 0);
  const long n = wrap_pass(ctx.get(), cipher.get(), kekri, 0, ukey.get(), kekri->encryptedKey->data, wrappedlen);
  // A wrong key shows up here, because unwrapping checks the integrity block. The previous ec->key
  // is still in place at this point.
  KRVN_RAISE_RETURN_IF(n < 0, ERR_LIB_CMS, CMS_R_UNWRAP_ERROR, 0);
  // The old key is wiped with its own length before either field is overwritten, and not until a
  // new key is ready to replace it.
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = ukey.release();
  // The length is taken from what the cipher wrote, not from the size of the buffer.
  ec->keylen = static_cast<size_t>(n);
  return 1;
}

}  // extern "C"
