// A growth of a byte buffer for a caller that writes every byte before it
// reads it (the handshake's message buffer): nothing it adds is zeroed,
// it never shrinks, and a block that moves is wiped before it is freed;
// its length is then the most ever used, all that a free has to wipe.
#ifndef QUORIX_INCLUDE_INTERNAL_BUF_MEM_H
#define QUORIX_INCLUDE_INTERNAL_BUF_MEM_H

#include <cstdint>

#include "include/korvane/buffer.h"

extern "C" {

// The new length (len or more), or 0 on failure.
uint32_t krvn_buf_mem_reserve(BUF_MEM *str, uint32_t len);

// Room for at least room bytes, the length kept (later reserves up to it
// move nothing); the room, or 0 on failure.
uint32_t krvn_buf_mem_make_room(BUF_MEM *str, uint32_t room);

// Frees a buffer whose length never went down (grown only by the two
// above and by BUF_MEM_grow to more): no byte past its length was ever
// written, so only those before it are wiped.
void krvn_buf_mem_free_used(BUF_MEM *str);

}  // extern "C"

#endif
