// The scrypt front end's slots that cannot be direct: its arguments do not
// fit the 68k registers, so one slot takes 32-bit costs and widens them,
// and an argument-block pair carries the extended form.
#ifndef QUORIX_FRAME_PBE_SLOTS_H
#define QUORIX_FRAME_PBE_SLOTS_H

#include <cstddef>
#include <cstdint>

#include "frame/adapters.h"
#include "include/korvane/types.h"

namespace frame::pbe {

// scrypt with 32-bit N, r and p, no library context and no query.
int scrypt_words_entry(struct Interface *self, const char *pass, size_t passlen, const unsigned char *salt,
                       size_t saltlen, uint32_t N, uint32_t r, uint32_t p, uint64_t maxmem, unsigned char *key,
                       size_t keylen);

// The extended form in the order its slot pair carries the arguments: the
// password, salt and costs in the caller slot, the rest in the block.
int scrypt_ex_in_slot_order(const char *pass, size_t passlen, const unsigned char *salt, uint64_t N, uint64_t r,
                            uint64_t p, uint64_t maxmem, size_t saltlen, unsigned char *key, size_t keylen,
                            KRVN_LIB_CTX *libctx, const char *propq);
using ScryptExBlock = adapt::ArgBlock<&scrypt_ex_in_slot_order, 7>;

}  // namespace frame::pbe

#endif
