// Encrypting a PrivateKeyInfo into an EncryptedPrivateKeyInfo, and the
// decryption of password-based ciphertexts such as its body.
#include "include/internal/pkcs8_encrypt.h"

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

extern "C" {

// Encrypts a private key under a password with PBES2, and decrypts password-based ciphertexts.
// Encryption first builds an identifier with a random salt and IV, then initialises the cipher
// from that same identifier, so the key in use matches the parameters stored beside the
// ciphertext. krvn_pbe_decrypt takes such an identifier and runs the cipher the other way. In
// both, the caller owns the returned result.
X509_SIG *krvn_pkcs8_encrypt(const EVP_CIPHER *cipher, const char *pass, int passlen,
                             const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx) {
  krvn::Owned<X509_ALGOR, X509_ALGOR_free> alg(
      PKCS5_pbe2_set_iv_ex(cipher, 0, nullptr, 0, nullptr, -1, libctx));
  if (!alg) return nullptr;
  krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> cctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!cctx, ERR_LIB_ASN1, ERR_R_EVP_LIB, nullptr);
  if (EVP_PBE_CipherInit_ex(alg.get()->algorithm, pass, passlen, alg.get()->parameter, cctx.get(), 1, libctx,
                            nullptr) == 0)
    return nullptr;
  unsigned char *der = nullptr;
  const int len = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
  KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  // Padding can add up to one block: 100 bytes under a 16-byte block cipher become 112, within a
  // room of 116.
  const int room = len + EVP_CIPHER_CTX_get_block_size(cctx.get());
  auto *enc = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(room)));
  int outl = 0;
  int finl = 0;
  const bool ok = enc != nullptr && EVP_CipherUpdate(cctx.get(), enc, &outl, der, len) != 0 &&
                  EVP_CipherFinal_ex(cctx.get(), enc + outl, &finl) != 0;
  // The encoding is the private key in the clear, so it is wiped before the outcome is looked at,
  // on success and failure alike.
  KRVN_clear_free(der, static_cast<size_t>(len));
  krvn::Owned<X509_SIG, X509_SIG_free> sig(ok ? X509_SIG_new() : nullptr);
  // sig is null both when the cipher failed and when its own allocation failed; ok tells which
  // error to raise.
  if (!sig) {
    KRVN_free(enc);
    KRVN_RAISE_RETURN_IF(ok, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_EVP_LIB, nullptr);
  }
  X509_ALGOR_free(sig.get()->algor);
  sig.get()->algor = alg.release();
  // sig takes over enc here, with the length actually written rather than room.
  ASN1_STRING_set0(sig.get()->digest, enc, outl + finl);
  return sig.release();
}

// On failure *out stays null and *outlen 0; on success the caller owns the buffer.
int krvn_pbe_decrypt(const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in, int inlen,
                     unsigned char **out, int *outlen, KRVN_LIB_CTX *libctx, const char *propq) {
  *out = nullptr;
  *outlen = 0;
  KRVN_RAISE_RETURN_IF(inlen < 0, ERR_LIB_ASN1, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> cctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!cctx, ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
  if (EVP_PBE_CipherInit_ex(algor->algorithm, pass, passlen, algor->parameter, cctx.get(), 0, libctx, propq) == 0)
    return 0;
  // Both terms are widened before the addition, so an inlen near INT_MAX does not overflow an int.
  const size_t room = static_cast<size_t>(inlen) + static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(cctx.get()));
  krvn::SecretBytes plain(static_cast<unsigned char *>(KRVN_malloc(room)), room);
  if (plain.get() == nullptr) return 0;
  int outl = 0;
  int finl = 0;
  // A wrong password often shows only in the final padding check, so the output is handed over
  // after that step and not before.
  if (EVP_CipherUpdate(cctx.get(), plain.get(), &outl, in, inlen) == 0 ||
      EVP_CipherFinal_ex(cctx.get(), plain.get() + outl, &finl) == 0)
    return 0;
  *outlen = outl + finl;
  *out = plain.release();
  return 1;
}
}
