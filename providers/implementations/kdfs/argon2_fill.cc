// Argon2's compression function and segment filling. Addressing is either
// data-independent (address blocks made from the position, so the access
// pattern leaks nothing about the password) or taken from the previous
// block; Argon2id switches from the first to the second half-way through
// its first pass.
#include "providers/implementations/kdfs/argon2_fill.h"

#include <cstring>

#include "include/korvane/crypto.h"

namespace krvn::prov::argon2 {

namespace {

inline uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// BLAKE2b's addition hardened with a 32x32-bit multiplication.
inline uint64_t bla_mka(uint64_t a, uint64_t b) {
  return a + b + 2 * (a & 0xFFFFFFFFu) * (b & 0xFFFFFFFFu);
}

inline void gb(uint64_t &a, uint64_t &b, uint64_t &c, uint64_t &d) {
  a = bla_mka(a, b);
  d = rotr(d ^ a, 32);
  c = bla_mka(c, d);
  b = rotr(b ^ c, 24);
  a = bla_mka(a, b);
  d = rotr(d ^ a, 16);
  c = bla_mka(c, d);
  b = rotr(b ^ c, 63);
}

// The permutation P over sixteen words picked from the block by `at`.
template <class At>
inline void permute(uint64_t *w, At at) {
  gb(w[at(0)], w[at(4)], w[at(8)], w[at(12)]);
  gb(w[at(1)], w[at(5)], w[at(9)], w[at(13)]);
  gb(w[at(2)], w[at(6)], w[at(10)], w[at(14)]);
  gb(w[at(3)], w[at(7)], w[at(11)], w[at(15)]);
  gb(w[at(0)], w[at(5)], w[at(10)], w[at(15)]);
  gb(w[at(1)], w[at(6)], w[at(11)], w[at(12)]);
  gb(w[at(2)], w[at(7)], w[at(8)], w[at(13)]);
  gb(w[at(3)], w[at(4)], w[at(9)], w[at(14)]);
}

// The size of the area a reference may fall in, and the reference's index
// within its lane from the 32-bit pseudo-random value.
uint32_t index_alpha(const Shape &s, uint32_t pass, uint32_t slice, uint32_t index, uint32_t pseudo, bool same_lane) {
  uint64_t area;
  if (pass == 0) {
    if (slice == 0)
      area = index - 1;
    else if (same_lane)
      area = uint64_t{slice} * s.segment_length + index - 1;
    else
      area = uint64_t{slice} * s.segment_length - (index == 0 ? 1 : 0);
  } else if (same_lane) {
    area = uint64_t{s.lane_length} - s.segment_length + index - 1;
  } else {
    area = uint64_t{s.lane_length} - s.segment_length - (index == 0 ? 1 : 0);
  }
  uint64_t rel = pseudo;
  rel = (rel * rel) >> 32;
  rel = area - 1 - ((area * rel) >> 32);
  const uint64_t start = (pass == 0 || slice == kSyncPoints - 1) ? 0 : uint64_t{slice + 1} * s.segment_length;
  return static_cast<uint32_t>((start + rel) % s.lane_length);
}

// The next address block: the counter in word 6 advances and A = G(0, G(0, input)).
void next_addresses(Block &address, Block &input, const Block &zero) {
  ++input.v[6];
  std::memset(address.v, 0, sizeof address.v);
  fill_block(zero, input, address, false);
  Block once = address;
  std::memset(address.v, 0, sizeof address.v);
  fill_block(zero, once, address, false);
}

}  // namespace

void fill_block(const Block &prev, const Block &ref, Block &next, bool with_xor) {
  Block r, t;
  for (size_t i = 0; i < kBlockWords; ++i) r.v[i] = ref.v[i] ^ prev.v[i];
  t = r;
  if (with_xor)
    for (size_t i = 0; i < kBlockWords; ++i) t.v[i] ^= next.v[i];
  for (size_t i = 0; i < 8; ++i) permute(r.v, [i](size_t k) { return 16 * i + k; });
  for (size_t i = 0; i < 8; ++i) permute(r.v, [i](size_t k) { return 2 * i + (k & 1) + 16 * (k >> 1); });
  for (size_t i = 0; i < kBlockWords; ++i) next.v[i] = t.v[i] ^ r.v[i];
}

void fill_segment(const Shape &s, uint32_t pass, uint32_t lane, uint32_t slice) {
  const bool independent = s.type == kArgon2i || (s.type == kArgon2id && pass == 0 && slice < kSyncPoints / 2);
  Block zero{}, input{}, address{};
  if (independent) {
    input.v[0] = pass;
    input.v[1] = lane;
    input.v[2] = slice;
    input.v[3] = s.memory_blocks;
    input.v[4] = s.passes;
    input.v[5] = s.type;
  }
  uint32_t start = 0;
  if (pass == 0 && slice == 0) {
    start = 2;
    if (independent) next_addresses(address, input, zero);
  }
  uint32_t curr = lane * s.lane_length + slice * s.segment_length + start;
  uint32_t prev = curr % s.lane_length == 0 ? curr + s.lane_length - 1 : curr - 1;
  const bool with_xor = pass != 0 && s.version != kVersion10;
  for (uint32_t i = start; i < s.segment_length; ++i, ++curr, ++prev) {
    if (curr % s.lane_length == 1) prev = curr - 1;
    uint64_t pseudo;
    if (independent) {
      if (i % kBlockWords == 0) next_addresses(address, input, zero);
      pseudo = address.v[i % kBlockWords];
    } else {
      pseudo = s.memory[prev].v[0];
    }
    uint32_t ref_lane = static_cast<uint32_t>((pseudo >> 32) % s.lanes);
    if (pass == 0 && slice == 0) ref_lane = lane;
    const uint32_t ref_index =
        index_alpha(s, pass, slice, i, static_cast<uint32_t>(pseudo & 0xFFFFFFFFu), ref_lane == lane);
    fill_block(s.memory[prev], s.memory[uint64_t{ref_lane} * s.lane_length + ref_index], s.memory[curr], with_xor);
  }
  KORVANE_cleanse(&address, sizeof address);
}

}  // namespace krvn::prov::argon2
