// CBC with ciphertext stealing over any 16-byte block cipher of the frame:
// the three layouts by name, and the one update that takes the whole
// message. A family's CTS rows are its CBC rows with these entries.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_CTS_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_CTS_H

#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

// The layouts a context's cts_variant holds; CS1 is a fresh context's.
#define KRVN_CTS_CS1 0
#define KRVN_CTS_CS2 1
#define KRVN_CTS_CS3 2

// "CS1", "CS2" or "CS3", or null for any other id.
const char *krvn_cipher_cbc_cts_mode_id2name(unsigned int id);
// The id of a layout name in any case, or -1.
int krvn_cipher_cbc_cts_mode_name2id(const char *name);

// The whole message, at least one block, in one call per initialisation.
int krvn_cipher_cbc_cts_block_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                     const unsigned char *in, size_t inl);
// Nothing is held back: no output.
int krvn_cipher_cbc_cts_block_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize);
}

#endif
