// BLAKE2s (RFC 7693): 32-bit words, 64-byte blocks, 10 rounds.
#include "crypto/blake2/blake2_impl.h"

namespace {

// Describes the 32-bit form to the shared Blake2 template, whose instantiation goes to the entry
// macro together with the public types.
struct Blake2sVariant {
  using Word = uint32_t;
  using Ctx = BLAKE2S_CTX;
  using Param = BLAKE2S_PARAM;
  static constexpr int kRounds = 10;
  static constexpr unsigned kRot[4] = {16, 12, 8, 7};
  // Each word is the upper half of its BLAKE2b counterpart: 0x6a09e667 heads 0x6a09e667f3bcc908.
  static constexpr uint32_t kIv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  static uint32_t load(const unsigned char *p) { return krvn::load_le32(p); }
  static void store(unsigned char *p, uint32_t v) { krvn::store_le32(p, v); }
};

using B = krvn::blake2::Blake2<Blake2sVariant>;

}  // namespace

KRVN_BLAKE2_ENTRIES(blake2s, BLAKE2S_PARAM, BLAKE2S_CTX, B)
