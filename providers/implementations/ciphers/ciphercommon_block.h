// The byte-level pieces of block-mode processing that the provider cipher
// frame shares: the partial-block buffer, block padding of the last block
// and its removal, and (from tls_pad.h) the removal of CBC padding and MAC
// from a decrypted TLS or SSL 3.0 record.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_BLOCK_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_BLOCK_H

#include <cstddef>

#include "include/korvane/types.h"
#include "providers/implementations/ciphers/tls_pad.h"

extern "C" {

// Moves min(blocksize - *buflen, *inlen) bytes of *in into buf, advancing
// *in and lowering *inlen; returns what input is left, rounded down to
// whole blocks (block sizes are powers of two).
size_t krvn_cipher_fill_partial_block(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                                      size_t *inlen);

// Appends all of *in to buf (*inlen becomes 0); 0 with "internal error"
// when it would not fit in one block.
int krvn_cipher_trailingdata(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                             size_t *inlen);

// Fills buf from buflen to the end of the block with the pad value
// (blocksize - buflen); buflen itself is the caller's to advance.
void krvn_cipher_pad_block(unsigned char *buf, size_t buflen, size_t blocksize);

// Strips the padding of a full, decrypted final block: *buflen becomes the
// payload length. "bad decrypt" for malformed padding, "internal error"
// for a partial block. Not constant time: the result is only used once the
// whole message has been decrypted.
int krvn_cipher_unpadblock(unsigned char *buf, size_t *buflen, size_t blocksize);
}

#endif
