// The MD5 block function, shared with the digests built on MD5.
#ifndef QUORIX_CRYPTO_MD5_MD5_LOCAL_H
#define QUORIX_CRYPTO_MD5_MD5_LOCAL_H

#include <cstddef>

#include "include/korvane/md5.h"

extern "C" void md5_block_data_order(MD5_CTX *c, const void *in, size_t blocks);

#endif
