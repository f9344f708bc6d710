// The public-key info record and the toolkit's own calls around it: the
// record read without its key, the context it was made with, and the
// SubjectPublicKeyInfo forms of the key types that have no public ones.
#ifndef QUORIX_INTERNAL_X509_PUBKEY_H
#define QUORIX_INTERNAL_X509_PUBKEY_H

#include <stddef.h>
#include <stdint.h>

#include "include/korvane/asn1.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"

struct ecx_key_st;

struct X509_pubkey_st {
  X509_ALGOR *algor;
  ASN1_BIT_STRING *public_key;
  EVP_PKEY *pkey;          // owned reference; null until a key method decoded the bits
  KRVN_LIB_CTX *libctx;    // borrowed
  char *propq;
  unsigned int flag_force_legacy : 1;
};

extern "C" {

// The two fields alone, no key decoded and no context kept: enough to read
// the algorithm of a SubjectPublicKeyInfo cheaply. Freed with
// x509_pubkey_internal_free.
X509_PUBKEY *x509_pubkey_internal_d2i(const unsigned char **in, long len, KRVN_LIB_CTX *libctx,
                                      const char *propq);
void x509_pubkey_internal_free(X509_PUBKEY *pub);

// A record lent, while a call runs, to the decoders the call reaches on this
// task: one that is handed bytes equal to der takes pub instead of parsing
// them again. The loan lives in the lender's frame and is ended there, in
// the reverse order of lending; lend answers 1, and the loan stands until
// it is ended (a lender that lent nothing ends nothing).
struct krvn_spki_loan {
  const X509_PUBKEY *pub;
  const unsigned char *der;
  size_t len;
  struct krvn_spki_loan *prev;
  uintptr_t opener;  // the lending opener's data base: no other opener borrows
};
int krvn_x509_pubkey_lend(struct krvn_spki_loan *loan, const X509_PUBKEY *pub, const unsigned char *der,
                          size_t len);
void krvn_x509_pubkey_end_loan(struct krvn_spki_loan *loan);
// The lent record parsed from exactly these bytes, or null.
const X509_PUBKEY *krvn_x509_pubkey_borrow(const unsigned char *der, size_t len);

int krvn_x509_pubkey_context(KRVN_LIB_CTX **plibctx, const char **ppropq, const X509_PUBKEY *pub);

// Decoded through the key methods only.
EVP_PKEY *krvn_d2i_PublicKeyInfo_legacy(EVP_PKEY **pkey, const unsigned char **in, long len);
// The key krvn_d2i_PublicKeyInfo_legacy would make of the bytes pub was
// parsed from, made from pub's fields.
EVP_PKEY *krvn_x509_pubkey_legacy_key(const X509_PUBKEY *pub);
// The RSA key that key would hold, made without it where that is sure to
// be the same key (*made 1); *made 0 leaves the work to the key object.
RSA *krvn_x509_pubkey_legacy_rsa(const X509_PUBKEY *pub, int *made);
// The same for an EC key on a named curve other than SM2's.
EC_KEY *krvn_x509_pubkey_legacy_ec(const X509_PUBKEY *pub, int *made);

// DSA keys whose domain parameters are all present.
DSA *krvn_d2i_DSA_PUBKEY(DSA **a, const unsigned char **in, long len);
int krvn_i2d_DH_PUBKEY(const DH *a, unsigned char **out);
DH *krvn_d2i_DH_PUBKEY(DH **a, const unsigned char **in, long len);
int krvn_i2d_DHx_PUBKEY(const DH *a, unsigned char **out);
DH *krvn_d2i_DHx_PUBKEY(DH **a, const unsigned char **in, long len);
int krvn_i2d_X25519_PUBKEY(const struct ecx_key_st *a, unsigned char **out);
struct ecx_key_st *krvn_d2i_X25519_PUBKEY(struct ecx_key_st **a, const unsigned char **in, long len);
int krvn_i2d_X448_PUBKEY(const struct ecx_key_st *a, unsigned char **out);
struct ecx_key_st *krvn_d2i_X448_PUBKEY(struct ecx_key_st **a, const unsigned char **in, long len);
int krvn_i2d_ED25519_PUBKEY(const struct ecx_key_st *a, unsigned char **out);
struct ecx_key_st *krvn_d2i_ED25519_PUBKEY(struct ecx_key_st **a, const unsigned char **in, long len);
int krvn_i2d_ED448_PUBKEY(const struct ecx_key_st *a, unsigned char **out);
struct ecx_key_st *krvn_d2i_ED448_PUBKEY(struct ecx_key_st **a, const unsigned char **in, long len);

}

#endif
