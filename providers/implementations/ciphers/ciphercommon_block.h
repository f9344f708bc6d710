// The byte-level steps of block-mode processing over a context's
// partial-block buffer: filling it, keeping a trailing partial block, and
// adding or removing block padding on the final block.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_BLOCK_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_BLOCK_H

#include <cstddef>

extern "C" {

// Tops up buf (holding *buflen of blocksize bytes) from *in, advancing *in
// and *inlen; returns what is left of the input rounded down to whole
// blocks.
size_t krvn_cipher_fill_partial_block(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                                      size_t *inlen);

// Appends all of *in to buf; 0 with "internal error" when it would not fit.
// *inlen is 0 afterwards.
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
