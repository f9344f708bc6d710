// Certificates, keys and PKCS#8 structures read from and written to
// streams as one DER object each.
#include "include/internal/der_bio.h"
#include "include/korvane/asn1.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_acert.h"

// One read and one write function per codec, the pair every object type
// has.
#define KRVN_STREAM_PAIR(type, codec, arg)                                                  \
  type *d2i_##codec##_bio(BIO *bp, type **arg) { return krvn::d2i_bio(bp, arg, d2i_##codec); } \
  int i2d_##codec##_bio(BIO *bp, const type *arg) { return krvn::i2d_bio(bp, arg, i2d_##codec); }

extern "C" {

// This line yields d2i_X509_bio and i2d_X509_bio. The codec name is pasted into both function
// names and into the DER routine they call, while the type is given apart, so several codecs can
// serve one type: the three RSA lines below all read or write an RSA.
KRVN_STREAM_PAIR(X509, X509, x)
KRVN_STREAM_PAIR(RSA, RSAPrivateKey, rsa)
KRVN_STREAM_PAIR(RSA, RSAPublicKey, rsa)
KRVN_STREAM_PAIR(RSA, RSA_PUBKEY, rsa)
KRVN_STREAM_PAIR(DSA, DSAPrivateKey, dsa)
KRVN_STREAM_PAIR(DSA, DSA_PUBKEY, dsa)
KRVN_STREAM_PAIR(EC_KEY, EC_PUBKEY, eckey)
KRVN_STREAM_PAIR(EC_KEY, ECPrivateKey, eckey)
KRVN_STREAM_PAIR(PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO, p8inf)
KRVN_STREAM_PAIR(X509_PUBKEY, X509_PUBKEY, xpk)
// A message read into an existing one decodes with that one's library
// context.
KRVN_STREAM_PAIR(PKCS7, PKCS7, p7)
KRVN_STREAM_PAIR(X509_ACERT, X509_ACERT, acert)

X509_SIG *d2i_PKCS8_bio(BIO *bp, X509_SIG **p8) { return krvn::d2i_bio(bp, p8, d2i_X509_SIG); }

// Written by hand, as is its reader, because the codec is X509_SIG while the function is named
// after PKCS8; the macro would paste one name into both places.
int i2d_PKCS8_bio(BIO *bp, const X509_SIG *p8) { return krvn::i2d_bio(bp, p8, i2d_X509_SIG); }

// Wraps the key in a temporary PKCS#8 structure that this function owns. If the conversion fails,
// nothing has been written to the stream.
int i2d_PKCS8PrivateKeyInfo_bio(BIO *bp, const EVP_PKEY *key) {
  PKCS8_PRIV_KEY_INFO *p8inf = EVP_PKEY2PKCS8(key);
  if (p8inf == nullptr) return 0;
  // The result is held back so that the structure is freed whether or not the write succeeded.
  const int ret = i2d_PKCS8_PRIV_KEY_INFO_bio(bp, p8inf);
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  return ret;
}

// The decoder needs a library context and property query besides the usual three arguments, so a
// lambda carries them. It captures the pointer a itself, which lets the decoder still reach the
// caller's slot.
EVP_PKEY *d2i_PrivateKey_ex_bio(BIO *bp, EVP_PKEY **a, KRVN_LIB_CTX *libctx, const char *propq) {
  return krvn::d2i_bio_with(bp, [a, libctx, propq](const unsigned char **p, long len) {
    return d2i_AutoPrivateKey_ex(a, p, len, libctx, propq);
  });
}

EVP_PKEY *d2i_PrivateKey_bio(BIO *bp, EVP_PKEY **a) { return d2i_PrivateKey_ex_bio(bp, a, nullptr, nullptr); }

int i2d_PrivateKey_bio(BIO *bp, const EVP_PKEY *pkey) { return krvn::i2d_bio(bp, pkey, i2d_PrivateKey); }

// Uses the same lambda arrangement as d2i_PrivateKey_ex_bio, but with the decoder for public key
// structures.
EVP_PKEY *d2i_PublicKeyInfo_ex_bio(BIO *bp, EVP_PKEY **a, KRVN_LIB_CTX *libctx, const char *propq) {
  return krvn::d2i_bio_with(bp, [a, libctx, propq](const unsigned char **p, long len) {
    return d2i_PublicKeyInfo_ex(a, p, len, libctx, propq);
  });
}

EVP_PKEY *d2i_PublicKeyInfo_bio(BIO *bp, EVP_PKEY **a) { return d2i_PublicKeyInfo_ex_bio(bp, a, nullptr, nullptr); }

int i2d_PublicKeyInfo_bio(BIO *bp, const EVP_PKEY *pkey) { return krvn::i2d_bio(bp, pkey, i2d_PublicKeyInfo); }

}  // extern "C"
