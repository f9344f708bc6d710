// The mixing of the toolkit's word hashes: a key is taken four bytes a
// step in 32-bit words, each multiplied in with its high bits folded down
// at once, so every byte reaches the low bits a table is indexed by. A
// 64-bit product would cost a 32-bit processor four multiplies a step.
// Constant expressions, so that tables built at compile time use them too.
#ifndef QUORIX_INTERNAL_WORD_HASH_H
#define QUORIX_INTERNAL_WORD_HASH_H

#include <cstddef>
#include <cstdint>

namespace krvn::word_hash {

// The length goes in first, so keys that differ only in trailing zeros differ.
constexpr uint32_t start(size_t len) { return 0x9E3779B9U ^ static_cast<uint32_t>(len); }

constexpr uint32_t step(uint32_t hash, uint32_t word) {
  hash = (hash ^ word) * 0x85EBCA6BU;
  return hash ^ (hash >> 15);
}

constexpr uint32_t finish(uint32_t hash) {
  hash *= 0xC2B2AE35U;
  return hash ^ (hash >> 16);
}

}  // namespace krvn::word_hash

#endif
