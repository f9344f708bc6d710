// The typed PEM readers and writers: each binds a block name and its DER
// codec to the generic block reader and writer. The legacy key objects
// read through the whole-key reader; DH parameters under either name;
// and a digest signed into base64.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

using krvn::pem::d2i_as_void;
using krvn::pem::i2d_as_void;

// The decoder is a template argument, so each type gets its own d2i_as_void wrapper with the void
// signature the generic reader calls. The casts hold because that wrapper and x are bound to the
// same T.
template <class T, T *(*D2i)(T **, const unsigned char **, long)>
T *read_typed(const char *name, BIO *bp, T **x, pem_password_cb *cb, void *u) {
  return static_cast<T *>(PEM_ASN1_read_bio(d2i_as_void<T, D2i>, name, bp, reinterpret_cast<void **>(x), cb, u));
}

// The defaults serve the types that have no encrypted form: with enc null the block is written in
// clear. The legacy private keys pass the remaining arguments through.
template <class T, int (*I2d)(const T *, unsigned char **)>
int write_typed(const char *name, BIO *bp, const T *x, const EVP_CIPHER *enc = nullptr,
                const unsigned char *kstr = nullptr, int klen = 0, pem_password_cb *cb = nullptr, void *u = nullptr) {
  return PEM_ASN1_write_bio(i2d_as_void<T, I2d>, name, bp, x, enc, kstr, klen, cb, u);
}

// The inner key of the wanted kind out of a whole private key.
template <class T, T *(*Get1)(EVP_PKEY *), void (*Free)(T *)>
T *read_inner(BIO *bp, T **x, pem_password_cb *cb, void *u) {
  // x cannot be passed on, since it points to a T and not to an EVP_PKEY; the swap is done below
  // instead.
  EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bp, nullptr, cb, u);
  if (pkey == nullptr) return nullptr;
  // Get1 returns a reference of its own, so the key outlives the EVP_PKEY freed next. It gives
  // null when the block holds another kind, such as an EC key where RSA is wanted.
  T *key = Get1(pkey);
  EVP_PKEY_free(pkey);
  if (key != nullptr && x != nullptr) {
    // The old object is freed only once a new one is in hand, so a failed read leaves *x as it
    // was. Afterwards *x and the return value are the same pointer with a single reference: free
    // one, not both.
    Free(*x);
    *x = key;
  }
  return key;
}

}  // namespace

extern "C" {

// Readers and writers without encryption, one line a type.
#define KRVN_PEM_TYPED(fn, T, name, d2i, i2d)                                                  \
  T *PEM_read_bio_##fn(BIO *bp, T **x, pem_password_cb *cb, void *u) {                        \
    return read_typed<T, d2i>(name, bp, x, cb, u);                                            \
  }                                                                                           \
  int PEM_write_bio_##fn(BIO *bp, const T *x) { return write_typed<T, i2d>(name, bp, x); }

// The block name does not settle the type. Four of these entries share "PUBLIC KEY" and two share
// "CERTIFICATE", so it is the decoder that turns away content of the wrong kind.
KRVN_PEM_TYPED(X509, X509, "CERTIFICATE", d2i_X509, i2d_X509)
KRVN_PEM_TYPED(X509_AUX, X509, "TRUSTED CERTIFICATE", d2i_X509_AUX, i2d_X509_AUX)
KRVN_PEM_TYPED(X509_PUBKEY, X509_PUBKEY, "PUBLIC KEY", d2i_X509_PUBKEY, i2d_X509_PUBKEY)
KRVN_PEM_TYPED(NETSCAPE_CERT_SEQUENCE, NETSCAPE_CERT_SEQUENCE, "CERTIFICATE", d2i_NETSCAPE_CERT_SEQUENCE,
               i2d_NETSCAPE_CERT_SEQUENCE)
KRVN_PEM_TYPED(RSAPublicKey, RSA, "RSA PUBLIC KEY", d2i_RSAPublicKey, i2d_RSAPublicKey)
KRVN_PEM_TYPED(RSA_PUBKEY, RSA, "PUBLIC KEY", d2i_RSA_PUBKEY, i2d_RSA_PUBKEY)
KRVN_PEM_TYPED(DSA_PUBKEY, DSA, "PUBLIC KEY", d2i_DSA_PUBKEY, i2d_DSA_PUBKEY)
KRVN_PEM_TYPED(DSAparams, DSA, "DSA PARAMETERS", d2i_DSAparams, i2d_DSAparams)
KRVN_PEM_TYPED(ECPKParameters, EC_GROUP, "EC PARAMETERS", d2i_ECPKParameters, i2d_ECPKParameters)
KRVN_PEM_TYPED(EC_PUBKEY, EC_KEY, "PUBLIC KEY", d2i_EC_PUBKEY, i2d_EC_PUBKEY)
KRVN_PEM_TYPED(PKCS7, PKCS7, "PKCS7", d2i_PKCS7, i2d_PKCS7)
#undef KRVN_PEM_TYPED

// The legacy private keys: read as whole keys, written in their own
// structure, optionally under the encryption headers.
#define KRVN_PEM_PRIVATE(fn, T, name, get1, free_fn, i2d)                                                   \
  T *PEM_read_bio_##fn(BIO *bp, T **x, pem_password_cb *cb, void *u) {                                     \
    return read_inner<T, get1, free_fn>(bp, x, cb, u);                                                     \
  }                                                                                                        \
  int PEM_write_bio_##fn(BIO *bp, const T *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, \
                         pem_password_cb *cb, void *u) {                                                   \
    return write_typed<T, i2d>(name, bp, x, enc, kstr, klen, cb, u);                                       \
  }

KRVN_PEM_PRIVATE(RSAPrivateKey, RSA, "RSA PRIVATE KEY", EVP_PKEY_get1_RSA, RSA_free, i2d_RSAPrivateKey)
KRVN_PEM_PRIVATE(DSAPrivateKey, DSA, "DSA PRIVATE KEY", EVP_PKEY_get1_DSA, DSA_free, i2d_DSAPrivateKey)
KRVN_PEM_PRIVATE(ECPrivateKey, EC_KEY, "EC PRIVATE KEY", EVP_PKEY_get1_EC_KEY, EC_KEY_free, i2d_ECPrivateKey)
#undef KRVN_PEM_PRIVATE

DH *PEM_read_bio_DHparams(BIO *bp, DH **x, pem_password_cb *cb, void *u) {
  char *name = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  // Asking for "DH PARAMETERS" also lets the X9.42 name through, so the name found comes back in
  // name and picks the decoder below. On success name and data belong to this function.
  if (PEM_bytes_read_bio(&data, &len, &name, "DH PARAMETERS", bp, cb, u) == 0) return nullptr;
  // The decoder advances the pointer it is given, so it gets a copy and data still marks the start
  // for the free.
  const unsigned char *p = data;
  DH *ret = strcmp(name, "X9.42 DH PARAMETERS") == 0 ? d2i_DHxparams(x, &p, len) : d2i_DHparams(x, &p, len);
  if (ret == nullptr) ERR_raise(ERR_LIB_PEM, ERR_R_ASN1_LIB);
  KRVN_free(name);
  KRVN_free(data);
  return ret;
}

int PEM_write_bio_DHparams(BIO *bp, const DH *x) { return write_typed<DH, i2d_DHparams>("DH PARAMETERS", bp, x); }

int PEM_write_bio_DHxparams(BIO *bp, const DH *x) {
  return write_typed<DH, i2d_DHxparams>("X9.42 DH PARAMETERS", bp, x);
}

// First of three steps on one context: this call, then PEM_SignUpdate for each piece of data, then
// PEM_SignFinal.
int PEM_SignInit(EVP_MD_CTX *ctx, EVP_MD *type) { return EVP_DigestInit_ex(ctx, type, nullptr); }

int PEM_SignUpdate(EVP_MD_CTX *ctx, const unsigned char *d, unsigned int cnt) {
  return EVP_DigestUpdate(ctx, d, cnt);
}

// Signs into a scratch buffer and leaves base64 text in sigret, which must hold 4 characters for
// every 3 bytes begun, plus a terminator. A 256-byte signature makes 86 groups, so 344 characters
// and 345 bytes of room. *siglen gets 344, without the terminator, and is left alone on failure.
int PEM_SignFinal(EVP_MD_CTX *ctx, unsigned char *sigret, unsigned int *siglen, EVP_PKEY *pkey) {
  // This is the upper bound for a signature by this key. The true length arrives in n and can be
  // smaller, as with DSA, so the encoding goes by n.
  const int size = EVP_PKEY_get_size(pkey);
  if (size <= 0) return 0;
  auto *m = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size)));
  if (m == nullptr) return 0;
  unsigned int n = 0;
  int ret = 0;
  if (EVP_SignFinal(ctx, m, &n, pkey) > 0) {
    *siglen = static_cast<unsigned int>(EVP_EncodeBlock(sigret, m, static_cast<int>(n)));
    ret = 1;
  }
  KRVN_free(m);
  return ret;
}

}  // extern "C"
