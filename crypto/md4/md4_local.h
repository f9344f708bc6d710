// The MD4 block function.
#ifndef QUORIX_CRYPTO_MD4_MD4_LOCAL_H
#define QUORIX_CRYPTO_MD4_MD4_LOCAL_H

#include <cstddef>

#include "include/korvane/md4.h"

// Declares the MD4 compression entry point; `blocks` counts 64-byte blocks, not bytes.
extern "C" void md4_block_data_order(MD4_CTX *c, const void *in, size_t blocks);

#endif
