// Password recipients: a key-encryption key derived from the password with
// PBKDF2 wraps the content key in two CBC passes over a length byte, three
// check bytes, the key and random padding.
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

using AlgorOwner = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;

constexpr int kNidPwriKek = 893;
constexpr int kDefaultIterations = 2048;
constexpr int kSaltLength = 16;
// The wrapped key opens with a length byte and three check bytes.
constexpr size_t kWrapHeader = 4;
// The wrap reads the key's first three bytes, the unwrap bytes 0 to 6.
constexpr size_t kMinWrapKey = 3;
constexpr size_t kMinUnwrapped = 7;

// The key-encryption cipher's identifier: its object and a fresh IV.
X509_ALGOR *kek_cipher_algor(const EVP_CIPHER *kekciph, const CMS_CTX *cctx) {
  AlgorOwner alg(X509_ALGOR_new());
  KRVN_RAISE_FOR_RETURN_IF(!alg, "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  CipherCtxOwner ctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_FOR_RETURN_IF(!ctx, "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_EVP_LIB, nullptr);
  KRVN_RAISE_FOR_RETURN_IF(EVP_EncryptInit_ex(ctx.get(), kekciph, nullptr, nullptr, nullptr) <= 0,
                           "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_EVP_LIB, nullptr);
  const int ivlen = EVP_CIPHER_CTX_get_iv_length(ctx.get());
  KRVN_RAISE_FOR_RETURN_IF(ivlen < 0 || ivlen > EVP_MAX_IV_LENGTH, "CMS_add0_recipient_password", ERR_LIB_CMS,
                           ERR_R_EVP_LIB, nullptr);
  if (ivlen > 0) {
    unsigned char iv[EVP_MAX_IV_LENGTH];
    if (RAND_bytes_ex(krvn_cms_ctx_get0_libctx(cctx), iv, static_cast<size_t>(ivlen), 0) <= 0) return nullptr;
    KRVN_RAISE_FOR_RETURN_IF(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv) <= 0,
                             "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_EVP_LIB, nullptr);
    alg->parameter = ASN1_TYPE_new();
    KRVN_RAISE_FOR_RETURN_IF(alg->parameter == nullptr, "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_ASN1_LIB,
                             nullptr);
    KRVN_RAISE_FOR_RETURN_IF(EVP_CIPHER_param_to_asn1(ctx.get(), alg->parameter) <= 0,
                             "CMS_add0_recipient_password", ERR_LIB_CMS,
                             CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR, nullptr);
  }
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = OBJ_nid2obj(EVP_CIPHER_get_type(EVP_CIPHER_CTX_get0_cipher(ctx.get())));
  return alg.release();
}

// "id-alg-PWRI-KEK" over the cipher's identifier.
int set_kek_algorithm(CMS_PasswordRecipientInfo *pwri, X509_ALGOR *encalg) {
  X509_ALGOR_free(pwri->keyEncryptionAlgorithm);
  pwri->keyEncryptionAlgorithm = X509_ALGOR_new();
  X509_ALGOR *kek = pwri->keyEncryptionAlgorithm;
  KRVN_RAISE_FOR_RETURN_IF(kek == nullptr, "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  ASN1_OBJECT_free(kek->algorithm);
  kek->algorithm = OBJ_nid2obj(kNidPwriKek);
  kek->parameter = ASN1_TYPE_new();
  KRVN_RAISE_FOR_RETURN_IF(kek->parameter == nullptr, "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_ASN1_LIB,
                           0);
  KRVN_RAISE_FOR_RETURN_IF(ASN1_TYPE_pack_sequence(X509_ALGOR_it(), encalg, &kek->parameter) == nullptr,
                           "CMS_add0_recipient_password", ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  return 1;
}

// The key-encryption context of a recipient, keyed from its password, in
// direction en_de.
int kek_context(const CMS_PasswordRecipientInfo *pwri, int en_de, EVP_CIPHER_CTX *kekctx) {
  const X509_ALGOR *algtmp = pwri->keyEncryptionAlgorithm;
  KRVN_RAISE_FOR_RETURN_IF(algtmp == nullptr || OBJ_obj2nid(algtmp->algorithm) != kNidPwriKek,
                           "krvn_cms_RecipientInfo_pwri_crypt", ERR_LIB_CMS,
                           CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM, 0);
  AlgorOwner kekalg(algtmp->parameter != nullptr ? static_cast<X509_ALGOR *>(ASN1_TYPE_unpack_sequence(
                                                       X509_ALGOR_it(), algtmp->parameter))
                                                 : nullptr);
  KRVN_RAISE_FOR_RETURN_IF(!kekalg, "krvn_cms_RecipientInfo_pwri_crypt", ERR_LIB_CMS,
                           CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER, 0);
  char name[50];
  OBJ_obj2txt(name, sizeof name, kekalg->algorithm, 0);
  CipherOwner kekcipher(EVP_CIPHER_fetch(krvn_cms_ctx_get0_libctx(pwri->cms_ctx), name,
                                         krvn_cms_ctx_get0_propq(pwri->cms_ctx)));
  KRVN_RAISE_FOR_RETURN_IF(!kekcipher, "krvn_cms_RecipientInfo_pwri_crypt", ERR_LIB_CMS, CMS_R_UNKNOWN_CIPHER, 0);
  if (EVP_CipherInit_ex(kekctx, kekcipher.get(), nullptr, nullptr, nullptr, en_de) <= 0) return 0;
  EVP_CIPHER_CTX_set_padding(kekctx, 0);
  KRVN_RAISE_FOR_RETURN_IF(EVP_CIPHER_asn1_to_param(kekctx, kekalg->parameter) <= 0,
                           "krvn_cms_RecipientInfo_pwri_crypt", ERR_LIB_CMS,
                           CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR, 0);
  // Without a derivation there is no key to unwrap with; the parameter
  // reason names the malformed identifier.
  const X509_ALGOR *kda = pwri->keyDerivationAlgorithm;
  KRVN_RAISE_FOR_RETURN_IF(kda == nullptr, "krvn_cms_RecipientInfo_pwri_crypt", ERR_LIB_CMS,
                           CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER, 0);
  KRVN_RAISE_FOR_RETURN_IF(
      EVP_PBE_CipherInit(kda->algorithm, reinterpret_cast<const char *>(pwri->pass), static_cast<int>(pwri->passlen),
                         kda->parameter, kekctx, en_de) <= 0,
      "krvn_cms_RecipientInfo_pwri_crypt", ERR_LIB_CMS, ERR_R_EVP_LIB, 0);
  return 1;
}

// One CBC pass in place (padding is off, so all of it comes out at once).
bool cbc_pass(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  int outl = 0;
  return EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(len)) > 0;
}

}  // namespace

extern "C" {

int kek_wrap_key(unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen, EVP_CIPHER_CTX *ctx,
                 const CMS_CTX *cms_ctx) {
  const int bs = EVP_CIPHER_CTX_get_block_size(ctx);
  if (bs <= 0) return 0;
  const size_t blocklen = static_cast<size_t>(bs);
  KRVN_RAISE_RETURN_IF(inlen < kMinWrapKey, ERR_LIB_CMS, CMS_R_INVALID_KEY_LENGTH, 0);
  if (inlen > 0xFF) return 0;
  const size_t olen = (kWrapHeader + inlen + blocklen - 1) / blocklen * blocklen;
  if (olen < 2 * blocklen) return 0;
  if (out != nullptr) {
    out[0] = static_cast<unsigned char>(inlen);
    out[1] = static_cast<unsigned char>(in[0] ^ 0xFF);
    out[2] = static_cast<unsigned char>(in[1] ^ 0xFF);
    out[3] = static_cast<unsigned char>(in[2] ^ 0xFF);
    std::memcpy(out + kWrapHeader, in, inlen);
    const size_t pad = olen - kWrapHeader - inlen;
    if (pad > 0 && RAND_bytes_ex(krvn_cms_ctx_get0_libctx(cms_ctx), out + kWrapHeader + inlen, pad, 0) <= 0) return 0;
    if (!cbc_pass(ctx, out, out, olen) || !cbc_pass(ctx, out, out, olen)) return 0;
  }
  *outlen = olen;
  return 1;
}

int kek_unwrap_key(unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen, EVP_CIPHER_CTX *ctx) {
  const int bs = EVP_CIPHER_CTX_get_block_size(ctx);
  if (bs <= 0) return 0;
  const size_t blocklen = static_cast<size_t>(bs);
  if (inlen < 2 * blocklen || inlen % blocklen != 0 || inlen < kMinUnwrapped) return 0;
  krvn::SecretBytes tmp(static_cast<unsigned char *>(KRVN_malloc(inlen)), inlen);
  unsigned char *t = tmp.get();
  if (t == nullptr) return 0;
  // The last block first: decrypted with the one before it as chaining
  // value, then once more so that it becomes the chaining value of the
  // rest of the outer layer.
  if (!cbc_pass(ctx, t + inlen - 2 * blocklen, in + inlen - 2 * blocklen, 2 * blocklen) ||
      !cbc_pass(ctx, t, t + inlen - blocklen, blocklen) || !cbc_pass(ctx, t, in, inlen - blocklen))
    return 0;
  // The inner layer starts again from the initial IV.
  if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nullptr) <= 0 || !cbc_pass(ctx, t, t, inlen)) return 0;
  // All three check bytes together, so no single one decides alone.
  if (((t[1] ^ t[4]) & (t[2] ^ t[5]) & (t[3] ^ t[6])) != 0xFF) return 0;
  const size_t n = t[0];
  if (kWrapHeader + n > inlen) return 0;
  std::memcpy(out, t + kWrapHeader, n);
  *outlen = n;
  return 1;
}

int CMS_RecipientInfo_set0_password(CMS_RecipientInfo *ri, unsigned char *pass, long passlen) {
  KRVN_RAISE_RETURN_IF(ri->type != CMS_RECIPINFO_PASS, ERR_LIB_CMS, CMS_R_NOT_PWRI, 0);
  CMS_PasswordRecipientInfo *pwri = ri->d.pwri;
  pwri->pass = pass;
  if (pass != nullptr && passlen < 0) passlen = static_cast<long>(std::strlen(reinterpret_cast<char *>(pass)));
  pwri->passlen = static_cast<size_t>(passlen);
  return 1;
}

CMS_RecipientInfo *CMS_add0_recipient_password(CMS_ContentInfo *cms, int iter, int wrap_nid, int pbe_nid,
                                               unsigned char *pass, long passlen,
                                               const EVP_CIPHER *kekciph) {
  (void)pbe_nid;  // the derivation is always PBKDF2
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  if (ris == nullptr) return nullptr;
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  if (ec == nullptr) return nullptr;
  if (iter <= 0) iter = kDefaultIterations;
  if (wrap_nid <= 0) wrap_nid = kNidPwriKek;
  if (kekciph == nullptr) kekciph = ec->cipher;
  KRVN_RAISE_RETURN_IF(kekciph == nullptr, ERR_LIB_CMS, CMS_R_NO_CIPHER, nullptr);
  KRVN_RAISE_RETURN_IF(wrap_nid != kNidPwriKek, ERR_LIB_CMS, CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM, nullptr);
  AlgorOwner encalg(kek_cipher_algor(kekciph, &cms->ctx));
  if (!encalg) return nullptr;
  RiOwner ri(reinterpret_cast<CMS_RecipientInfo *>(ASN1_item_new(CMS_RecipientInfo_it())));
  KRVN_RAISE_RETURN_IF(!ri, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  auto *pwri = reinterpret_cast<CMS_PasswordRecipientInfo *>(ASN1_item_new(CMS_PasswordRecipientInfo_it()));
  KRVN_RAISE_RETURN_IF(pwri == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  ri->type = CMS_RECIPINFO_PASS;
  ri->d.pwri = pwri;
  pwri->cms_ctx = &cms->ctx;
  if (set_kek_algorithm(pwri, encalg.get()) == 0) return nullptr;
  pwri->keyDerivationAlgorithm = PKCS5_pbkdf2_set(iter, nullptr, kSaltLength, -1, -1);
  if (pwri->keyDerivationAlgorithm == nullptr) return nullptr;
  CMS_RecipientInfo_set0_password(ri.get(), pass, passlen);
  pwri->version = 0;
  KRVN_RAISE_RETURN_IF(sk_CMS_RecipientInfo_push(ris, ri.get()) == 0, ERR_LIB_CMS, ERR_R_CRYPTO_LIB, nullptr);
  return ri.release();
}

int krvn_cms_RecipientInfo_pwri_crypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri, int en_de) {
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(cms);
  if (ec == nullptr) return 0;
  CMS_PasswordRecipientInfo *pwri = ri->d.pwri;
  KRVN_RAISE_RETURN_IF(pwri->pass == nullptr, ERR_LIB_CMS, CMS_R_NO_PASSWORD, 0);
  CipherCtxOwner kekctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!kekctx, ERR_LIB_CMS, ERR_R_EVP_LIB, 0);
  if (kek_context(pwri, en_de, kekctx.get()) == 0) return 0;
  size_t keylen = 0;
  if (en_de == 1) {
    if (kek_wrap_key(nullptr, &keylen, ec->key, ec->keylen, kekctx.get(), pwri->cms_ctx) == 0) return 0;
    krvn::OwnedBytes<> key(static_cast<unsigned char *>(KRVN_malloc(keylen)));
    if (!key || kek_wrap_key(key.get(), &keylen, ec->key, ec->keylen, kekctx.get(), pwri->cms_ctx) == 0) return 0;
    ASN1_STRING_set0(pwri->encryptedKey, key.release(), static_cast<int>(keylen));
    return 1;
  }
  const size_t wrapped = static_cast<size_t>(pwri->encryptedKey->length);
  // Room for the longest key the wrapped bytes can hold; at least one byte
  // so that an empty value is a failed unwrap, not a failed allocation.
  krvn::SecretBytes key(static_cast<unsigned char *>(KRVN_malloc(wrapped > 0 ? wrapped : 1)), wrapped);
  if (key.get() == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(
      kek_unwrap_key(key.get(), &keylen, pwri->encryptedKey->data, wrapped, kekctx.get()) == 0, ERR_LIB_CMS,
      CMS_R_UNWRAP_FAILURE, 0);
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = key.release();
  ec->keylen = keylen;
  return 1;
}

}  // extern "C"
