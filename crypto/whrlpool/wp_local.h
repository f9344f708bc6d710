// The Whirlpool compression, shared by the record functions and the tests.
#ifndef QUORIX_CRYPTO_WHRLPOOL_WP_LOCAL_H
#define QUORIX_CRYPTO_WHRLPOOL_WP_LOCAL_H

#include <cstddef>

#include "include/korvane/whrlpool.h"

extern "C" {
// Compresses `blocks` whole 64-byte blocks into the chaining value.
void whirlpool_blocks(WHIRLPOOL_CTX *c, const void *inp, size_t blocks);
}

#endif
