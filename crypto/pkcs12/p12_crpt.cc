// The key-and-IV generator of the PKCS#12 PBE algorithms: key and IV each
// derived from the password with their own purpose byte.
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"

extern "C" {

// Derives the key, and the IV if the cipher has one, from the password and the salt and iteration
// count in param, then starts ctx with them. Returns 0 on failure; both buffers are wiped once
// derivation has been attempted.
int PKCS12_PBE_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                           const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                           const char *propq) {
  if (cipher == nullptr) return 0;
  krvn::Owned<PBEPARAM, PBEPARAM_free> pbe(static_cast<PBEPARAM *>(ASN1_TYPE_unpack_sequence(PBEPARAM_it(), param)));
  KRVN_RAISE_RETURN_IF(!pbe, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR, 0);
  int iter = 0;
  KRVN_RAISE_RETURN_IF(krvn::pkcs12::iteration_count(pbe->iter, &iter) == 0, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR,
                       0);
  // Borrowed from pbe, which must therefore stay alive until both derivations are done.
  unsigned char *salt = pbe->salt->data;
  const int saltlen = pbe->salt->length;
  unsigned char key[EVP_MAX_KEY_LENGTH];
  unsigned char iv[EVP_MAX_IV_LENGTH];
  const int keylen = EVP_CIPHER_get_key_length(cipher);
  const int ivlen = EVP_CIPHER_get_iv_length(cipher);
  // The key and IV are written into fixed stack buffers, so the cipher's lengths are checked
  // before anything is derived. An IV length of 0 is allowed, a key length of 0 is not.
  KRVN_RAISE_RETURN_IF(keylen <= 0 || keylen > EVP_MAX_KEY_LENGTH || ivlen < 0 || ivlen > EVP_MAX_IV_LENGTH,
                       ERR_LIB_PKCS12, PKCS12_R_KEY_GEN_ERROR, 0);
  int ret = 0;
  // Both derivations use the same password, salt and count; only the ID differs, which keeps the
  // IV from repeating the key's bytes.
  if (PKCS12_key_gen_utf8_ex(pass, passlen, salt, saltlen, PKCS12_KEY_ID, iter, keylen, key, md, libctx, propq) ==
      0) {
    ERR_raise(ERR_LIB_PKCS12, PKCS12_R_KEY_GEN_ERROR);
  } else if (ivlen > 0 && PKCS12_key_gen_utf8_ex(pass, passlen, salt, saltlen, PKCS12_IV_ID, iter, ivlen, iv, md,
                                                 libctx, propq) == 0) {
    ERR_raise(ERR_LIB_PKCS12, PKCS12_R_IV_GEN_ERROR);
  } else {
    // The salt is no longer needed from here on.
    pbe.reset();
    // A cipher without an IV gets null, since the iv buffer was never filled.
    ret = EVP_CipherInit_ex(ctx, cipher, nullptr, key, ivlen > 0 ? iv : nullptr, en_de);
  }
  KORVANE_cleanse(key, sizeof(key));
  KORVANE_cleanse(iv, sizeof(iv));
  return ret;
}

int PKCS12_PBE_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                        const EVP_CIPHER *cipher, const EVP_MD *md, int en_de) {
  return PKCS12_PBE_keyivgen_ex(ctx, pass, passlen, param, cipher, md, en_de, nullptr, nullptr);
}

}  // extern "C"
