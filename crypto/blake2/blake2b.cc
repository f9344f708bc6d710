// BLAKE2b (RFC 7693): 64-bit words, 128-byte blocks, 12 rounds.
#include "crypto/blake2/blake2_impl.h"

namespace {

// Gathers what sets the 64-bit form apart, word type, round count, rotation distances, initial
// values and little-endian load and store, as the parameter of the shared Blake2 template. The
// macro at the end receives that instantiation with the public context and parameter types.
struct Blake2bVariant {
  using Word = uint64_t;
  using Ctx = BLAKE2B_CTX;
  using Param = BLAKE2B_PARAM;
  static constexpr int kRounds = 12;
  static constexpr unsigned kRot[4] = {32, 24, 16, 63};
  static constexpr uint64_t kIv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                      0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                      0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  static uint64_t load(const unsigned char *p) { return krvn::load_le64(p); }
  static void store(unsigned char *p, uint64_t v) { krvn::store_le64(p, v); }
};

using B = krvn::blake2::Blake2<Blake2bVariant>;

}  // namespace

KRVN_BLAKE2_ENTRIES(blake2b, BLAKE2B_PARAM, BLAKE2B_CTX, B)
