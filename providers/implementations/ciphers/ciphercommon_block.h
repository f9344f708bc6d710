// The byte-level pieces of block-mode processing that the provider cipher
// frame and the record layer share: the partial-block buffer, PKCS#7
// padding of the last block and its removal, and the removal of CBC
// padding and MAC from a decrypted TLS or SSL 3.0 record.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_BLOCK_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_BLOCK_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {

// Moves min(blocksize - *buflen, *inlen) bytes of *in into buf, advancing
// *in and lowering *inlen; returns what input is left, rounded down to
// whole blocks.
size_t krvn_cipher_fill_partial_block(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                                      size_t *inlen);
// Appends all of *in to buf (*inlen becomes 0); 0 with "internal error"
// when it would not fit in one block.
int krvn_cipher_trailingdata(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                             size_t *inlen);
// Fills buf from buflen to the end of the block with PKCS#7 padding.
void krvn_cipher_pad_block(unsigned char *buf, size_t buflen, size_t blocksize);
// Strips the PKCS#7 padding of one full block: *buflen becomes the data's
// length; 0 with "bad decrypt" for wrong padding.
int krvn_cipher_unpadblock(unsigned char *buf, size_t *buflen, size_t blocksize);
// Removes explicit IV, padding and MAC of a decrypted CBC record of the
// given protocol version; *mac and *alloced receive the MAC (random bytes
// when the padding was bad). 1 only says the record could be processed.
int krvn_cipher_tls_remove_padding(KRVN_LIB_CTX *libctx, unsigned int tlsversion, unsigned char *buf, size_t *buflen,
                                   size_t blocksize, unsigned char **mac, int *alloced, size_t macsize, int aead);
}

#endif
