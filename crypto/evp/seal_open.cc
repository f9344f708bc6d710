// Sealed envelopes: a fresh symmetric key and IV for a cipher context, the
// key wrapped for each recipient's public key; opening unwraps it with the
// private key and starts decryption. The symmetric key never outlives the
// call that holds it.
#include <climits>
#include <cstddef>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rand.h"

namespace {

using OwnedPkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// The wrapped key's room is the key's own output size: a buffer the caller
// made for EVP_PKEY_get_size, which the method may hold the output to.
bool wrap_for(KRVN_LIB_CTX *libctx, EVP_PKEY *pubk, const unsigned char *key, size_t keylen, unsigned char *ek,
              int *ekl) {
  OwnedPkeyCtx pctx(EVP_PKEY_CTX_new_from_pkey(libctx, pubk, nullptr));
  if (!pctx) {
    ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    return false;
  }
  const int room = EVP_PKEY_get_size(pubk);
  if (room <= 0) return false;
  size_t outlen = static_cast<size_t>(room);
  if (EVP_PKEY_encrypt_init(pctx.get()) <= 0 || EVP_PKEY_encrypt(pctx.get(), ek, &outlen, key, keylen) <= 0)
    return false;
  *ekl = static_cast<int>(outlen);
  return true;
}

// Everything after the cipher is chosen, with the key buffer the caller
// wipes. A key longer than the buffer is refused before anything writes it.
int seal_with(EVP_CIPHER_CTX *ctx, KRVN_LIB_CTX *libctx, unsigned char (&key)[EVP_MAX_KEY_LENGTH],
              unsigned char **ek, int *ekl, unsigned char *iv, EVP_PKEY **pubk, int npubk) {
  const int keylen = EVP_CIPHER_CTX_get_key_length(ctx);
  KRVN_RAISE_RETURN_IF(keylen > EVP_MAX_KEY_LENGTH, ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH, 0);
  if (EVP_CIPHER_CTX_rand_key(ctx, key) <= 0) return 0;
  const int ivlen = EVP_CIPHER_CTX_get_iv_length(ctx);
  if (ivlen < 0 || (ivlen > 0 && RAND_priv_bytes_ex(libctx, iv, static_cast<size_t>(ivlen), 0) <= 0)) return 0;
  if (keylen <= 0 || EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, iv) <= 0) return 0;
  for (int i = 0; i < npubk; ++i)
    if (!wrap_for(libctx, pubk[i], key, static_cast<size_t>(keylen), ek[i], &ekl[i])) return 0;
  return npubk;
}

}  // namespace

extern "C" {

int EVP_SealInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *type, unsigned char **ek, int *ekl, unsigned char *iv,
                 EVP_PKEY **pubk, int npubk) {
  if (type != nullptr) {
    EVP_CIPHER_CTX_reset(ctx);
    if (EVP_EncryptInit_ex(ctx, type, nullptr, nullptr, nullptr) <= 0) return 0;
  }
  const EVP_CIPHER *cipher = EVP_CIPHER_CTX_get0_cipher(ctx);
  const KRVN_PROVIDER *prov = cipher != nullptr ? EVP_CIPHER_get0_provider(cipher) : nullptr;
  KRVN_LIB_CTX *libctx = prov != nullptr ? krvn_provider_libctx(prov) : nullptr;
  if (npubk <= 0 || pubk == nullptr) return 1;

  unsigned char key[EVP_MAX_KEY_LENGTH];
  const int ret = seal_with(ctx, libctx, key, ek, ekl, iv, pubk, npubk);
  KORVANE_cleanse(key, sizeof(key));
  return ret;
}

int EVP_SealFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  const int ret = EVP_EncryptFinal_ex(ctx, out, outl);
  return ret != 0 ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nullptr) : ret;
}

int EVP_OpenInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *type, const unsigned char *ek, int ekl,
                 const unsigned char *iv, EVP_PKEY *priv) {
  if (type != nullptr) {
    EVP_CIPHER_CTX_reset(ctx);
    if (EVP_DecryptInit_ex(ctx, type, nullptr, nullptr, nullptr) <= 0) return 0;
  }
  if (priv == nullptr) return 1;

  OwnedPkeyCtx pctx(EVP_PKEY_CTX_new(priv, nullptr));
  if (!pctx) {
    ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    return 0;
  }
  size_t keylen = 0;
  const size_t inlen = static_cast<size_t>(ekl);
  if (EVP_PKEY_decrypt_init(pctx.get()) <= 0 || EVP_PKEY_decrypt(pctx.get(), nullptr, &keylen, ek, inlen) <= 0)
    return 0;
  // A cipher context takes its key length as an int.
  if (keylen == 0 || keylen > static_cast<size_t>(INT_MAX)) return 0;
  // Wiped over all of its length, not only the part the key filled.
  krvn::SecretBytes key(static_cast<unsigned char *>(KRVN_malloc(keylen)), keylen);
  if (key.get() == nullptr) return 0;
  if (EVP_PKEY_decrypt(pctx.get(), key.get(), &keylen, ek, inlen) <= 0) return 0;
  if (EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(keylen)) <= 0) return 0;
  return EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.get(), iv) > 0 ? 1 : 0;
}

int EVP_OpenFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  const int ret = EVP_DecryptFinal_ex(ctx, out, outl);
  return ret != 0 ? EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nullptr) : ret;
}

}  // extern "C"
