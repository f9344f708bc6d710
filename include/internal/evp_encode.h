// The Base64 codec's internal entry points: the flag setter for callers that
// need the second alphabet or no line breaks, and the group decoder the
// decoding operations share.
#ifndef QUORIX_INTERNAL_EVP_ENCODE_H
#define QUORIX_INTERNAL_EVP_ENCODE_H

#include "include/korvane/evp.h"

#define EVP_ENCODE_CTX_NO_NEWLINES 1
#define EVP_ENCODE_CTX_USE_SRP_ALPHABET 2

extern "C" {

// Stores the flag word; both initialisations clear it, so call it after them.
void evp_encode_ctx_set_flags(EVP_ENCODE_CTX *ctx, unsigned int flags);

// Decodes whole groups of four characters (blanks before, non-data after
// trimmed) in the alphabet of `ctx` (standard for null); the byte count
// including padding positions, or -1.
int evp_decodeblock_int(EVP_ENCODE_CTX *ctx, unsigned char *out, const unsigned char *in, int n);

// A whole text through the streaming decoder (one update, then the final
// call) with a context of its own; `out` may be `in`. The byte count, or -1.
int evp_decode_text(unsigned char *out, const unsigned char *in, int inl);
}

#endif
