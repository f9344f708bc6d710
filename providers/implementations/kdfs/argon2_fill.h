// The memory-hard core of Argon2 (RFC 9106): the compression function G
// over 1024-byte blocks and the filling of one segment of the block
// matrix. Hashing of inputs and outputs stays with the caller.
#ifndef QUORIX_PROVIDERS_KDFS_ARGON2_FILL_H
#define QUORIX_PROVIDERS_KDFS_ARGON2_FILL_H

#include <cstddef>
#include <cstdint>

namespace krvn::prov::argon2 {

constexpr size_t kBlockWords = 128;
constexpr size_t kBlockBytes = 1024;
constexpr uint32_t kSyncPoints = 4;
constexpr uint32_t kVersion10 = 0x10;

struct Block {
  uint64_t v[kBlockWords];
};

enum Type : uint32_t { kArgon2d = 0, kArgon2i = 1, kArgon2id = 2 };

// The sizes and choices one filling works with.
struct Shape {
  Block *memory;
  uint32_t passes, lanes, memory_blocks, segment_length, lane_length, version, type;
};

// next = G(prev, ref), XORed into the old next when `with_xor`.
void fill_block(const Block &prev, const Block &ref, Block &next, bool with_xor);

// Fills the segment (pass, lane, slice) in place.
void fill_segment(const Shape &s, uint32_t pass, uint32_t lane, uint32_t slice);

}  // namespace krvn::prov::argon2

#endif
