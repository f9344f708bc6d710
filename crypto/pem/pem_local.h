// The pieces the PEM block code and the encryption headers share.
#ifndef QUORIX_CRYPTO_PEM_PEM_LOCAL_H
#define QUORIX_CRYPTO_PEM_PEM_LOCAL_H

#include "include/korvane/encoder.h"
#include "include/korvane/pem.h"

namespace krvn::pem {

// The key of an encrypted block: MD5 over passphrase and the first 8 IV
// bytes, one round, as many blocks as the cipher's key needs. `key` holds
// EVP_MAX_KEY_LENGTH bytes. 1 or 0.
int derive_key(const EVP_CIPHER *cipher, const unsigned char *iv, const char *pass, int pass_len,
               unsigned char *key);

// A typed DER codec as the generic PEM readers and writers take it.
template <class T, T *(*D2i)(T **, const unsigned char **, long)>
void *d2i_as_void(void **x, const unsigned char **in, long len) {
  return D2i(reinterpret_cast<T **>(x), in, len);
}
template <class T, int (*I2d)(const T *, unsigned char **)>
int i2d_as_void(const void *x, unsigned char **out) {
  return I2d(static_cast<const T *>(x), out);
}

// A pem_password_cb's answer into buf (PEM_BUFSIZE bytes), the default
// callback when none is given: its length, or -1 after the reason when
// it is negative (`negative`, recorded against func) or beyond the buffer ("bad password read":
// a longer length would have the key derivation read past the buffer).
int ask_passphrase(const char *func, pem_password_cb *cb, char *buf, int rwflag, void *u, int negative);

// The PEM writers' passphrase rule: with neither a passphrase nor a
// callback, the user data is the passphrase when given, else the default
// callback asks.
void default_passphrase(const unsigned char **kstr, int *klen, pem_password_cb **cb, void *u);

// With a cipher, gives the encoder context its name, then the passphrase
// and the callback that are set; 1/0. Without one nothing is given.
int set_encoder_passphrase(KRVN_ENCODER_CTX *ectx, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                           pem_password_cb *cb, void *u);

}  // namespace krvn::pem

#endif
