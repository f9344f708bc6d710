// The portable path's counter mode caches what a run of 256 counters has
// in common; every block must still be the block function's encryption of
// its counter, across runs, at the 32-bit wrap and in place.
#include <gtest/gtest.h>

#include <cstring>

#include "aes_support.h"
#include "include/internal/aes_path.h"
#include "include/internal/byte_order.h"

namespace {

using namespace aestest;

struct Case {
  int bits;
  uint32_t first;  // the counter word of the first block
  uint32_t blocks;
};

// Starts at, before and just after a run's first counter, one block alone,
// and runs that cross the last byte's wrap, the whole counter's wrap and
// several runs.
const Case kCases[] = {{128, 0x00000002u, 1},   {128, 0x000000FDu, 7},   {128, 0x12345600u, 600},
                       {128, 0xFFFFFFFEu, 5},   {128, 0xFFFFFF01u, 300}, {192, 0x000000FFu, 2},
                       {192, 0x7FFFFFF0u, 520}, {256, 0xFFFFFFFFu, 3},   {256, 0x00010080u, 400}};

TEST(AesCtr32, EveryBlockIsTheBlockFunctionsKeystream) {
  const krvn_aes_path &path = krvn_aes_portable_path();
  ASSERT_NE(path.ctr32, nullptr);
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, counter " << std::hex << c.first << ", " << std::dec
                                    << c.blocks << " blocks");
    const Bytes key = pattern(32, static_cast<uint32_t>(c.bits) + c.first);
    AES_KEY ks;
    ASSERT_EQ(path.set_encrypt_key(key.data(), c.bits, &ks), 0);
    Bytes iv = pattern(16, c.first ^ 0x5A5Au);
    krvn::store_be32(iv.data() + 12, c.first);
    const Bytes iv_before = iv;
    const size_t len = size_t{16} * c.blocks;
    const Bytes in = pattern(len, c.blocks);

    Bytes want(len);
    unsigned char counter[16];
    std::memcpy(counter, iv.data(), 16);
    for (uint32_t i = 0; i < c.blocks; ++i) {
      krvn::store_be32(counter + 12, c.first + i);  // only the last 32 bits count
      unsigned char ks_block[16];
      path.encrypt(counter, ks_block, &ks);
      for (int j = 0; j < 16; ++j) want[16 * i + j] = static_cast<unsigned char>(in[16 * i + j] ^ ks_block[j]);
    }

    Bytes out(len);
    path.ctr32(in.data(), out.data(), c.blocks, &ks, iv.data());
    EXPECT_EQ(hex(out), hex(want));
    EXPECT_EQ(iv, iv_before);
    Bytes inplace = in;
    path.ctr32(inplace.data(), inplace.data(), c.blocks, &ks, iv.data());
    EXPECT_EQ(hex(inplace), hex(want));
  }
}

}  // namespace
