// RSA wrapping of a short key with PKCS #1 v1.5 padding, straight on the
// key's RSA key: the one-call forms that predate key contexts.
#include "include/internal/err.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"

namespace {

using RsaOp = int (*)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);

// Only plain RSA keys wrap: an RSA-PSS key is for signatures alone.
int wrap_with(RsaOp op, unsigned char *out, const unsigned char *in, int inlen, EVP_PKEY *pkey, int failed) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, failed);
  if (EVP_PKEY_get_id(pkey) != EVP_PKEY_RSA) {
    ERR_raise(ERR_LIB_EVP, EVP_R_PUBLIC_KEY_NOT_RSA);
    return failed;
  }
  RSA *rsa = evp_pkey_get0_RSA_int(pkey);
  if (rsa == nullptr) return failed;
  const int ret = op(inlen, in, out, rsa, RSA_PKCS1_PADDING);
  return ret < 0 ? failed : ret;
}

}  // namespace

extern "C" {

// 0 is this form's only failure answer, so a refused encryption (the RSA
// layer's -1) is reported as 0 rather than as a length.
int EVP_PKEY_encrypt_old(unsigned char *enc_key, const unsigned char *key, int key_len, EVP_PKEY *pub_key) {
  return wrap_with(RSA_encrypt_with_public_key, enc_key, key, key_len, pub_key, 0);
}

int EVP_PKEY_decrypt_old(unsigned char *dec_key, const unsigned char *enc_key, int enc_key_len,
                         EVP_PKEY *private_key) {
  return wrap_with(RSA_decrypt_with_private_key, dec_key, enc_key, enc_key_len, private_key, -1);
}

}  // extern "C"
