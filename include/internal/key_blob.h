// The key BLOB and PVK readers the PEM module shares with the providers'
// MSBLOB and PVK decoders: header parsing, the body length rule, the body
// readers and the raw PVK readers.
#ifndef QUORIX_INCLUDE_INTERNAL_KEY_BLOB_H
#define QUORIX_INCLUDE_INTERNAL_KEY_BLOB_H

#include <cstdint>

#include "include/korvane/pem.h"
#include "include/korvane/types.h"

extern "C" {

// The header of a BLOB at *in. *pisdss and *pispub go in as -1 (either),
// 0 or 1 and come out as what the header holds. 1 (and *in moved past the
// header), 0, or -1 for an unknown magic.
int krvn_do_blob_header(const unsigned char **in, unsigned int length, unsigned int *pmagic, unsigned int *pbitlen,
                        int *pisdss, int *pispub);

// The body length a header of that bit length announces. In 64 bits: a
// bit length near 2^32 must not wrap into a small length.
uint64_t krvn_blob_length(unsigned int bitlen, int isdss, int ispub);

// A key from a body whose length the caller has checked; *in moves past the
// numbers read.
RSA *krvn_b2i_RSA_after_header(const unsigned char **in, unsigned int bitlen, int ispub);
DSA *krvn_b2i_DSA_after_header(const unsigned char **in, unsigned int bitlen, int ispub);

// A BLOB read from the stream; *ispub as for the header.
EVP_PKEY *krvn_b2i_bio(BIO *in, int *ispub);

// The PVK header at *in; skip_magic when the caller has read the magic.
// 1 (and *in moved past it) or 0.
int krvn_do_PVK_header(const unsigned char **in, unsigned int length, int skip_magic, unsigned int *psaltlen,
                       unsigned int *pkeylen);

// The key of a PVK file as the key object of its type.
RSA *b2i_RSA_PVK_bio_ex(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq);
DSA *b2i_DSA_PVK_bio_ex(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq);

// Wraps an RSA (type 6) or DSA (type 116) key, taking over the caller's
// reference whether or not it succeeds.
EVP_PKEY *evp_pkey_new0_key(void *key, int evp_type);

// The private BLOB of a key at *out as i2b writes it: the length (no
// output pointer), a new buffer (*out null) or written at *out, which
// moves. The length or -1.
int krvn_i2b_private_blob(unsigned char **out, const EVP_PKEY *pk);

}  // extern "C"

#endif
