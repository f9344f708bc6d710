// A growth of a byte buffer for a caller that writes every byte before it
// reads it (the handshake's message buffer): nothing it adds is zeroed,
// it never shrinks, and a block that moves is wiped before it is freed.
#ifndef QUORIX_INCLUDE_INTERNAL_BUF_MEM_H
#define QUORIX_INCLUDE_INTERNAL_BUF_MEM_H

#include <cstdint>

#include "include/korvane/buffer.h"

extern "C" {

// The new length (len or more), or 0 on failure.
uint32_t krvn_buf_mem_reserve(BUF_MEM *str, uint32_t len);

}  // extern "C"

#endif
