// ARIA's full-block CFB reaches the mode in chunks of 2^30 bytes: one run of
// 2^30 + 5 bytes, which crosses a chunk's end with a partial block left, must
// give the stream that pieces far below the chunk size give. A gigabyte a
// run is too long for the everyday builds: the checks stage runs it
// (check_aria_cfb_across_chunks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "acs_support.h"

namespace {

using acstest::Bytes;
using acstest::Ctx;

unsigned char byte_at(size_t i) { return static_cast<unsigned char>(i * 131 + (i >> 13)); }

Ctx encrypting(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &iv) {
  Ctx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()), 1);
  return ctx;
}

TEST(AriaCfbChunks, DISABLED_OneRunAcrossTheChunkBoundary) {
  const size_t len = (size_t{1} << 30) + 5;
  const Bytes key = acstest::unhex("000102030405060708090a0b0c0d0e0f");
  const Bytes iv = acstest::unhex("f0e0d0c0b0a090807060504030201000");
  acstest::Fetched cipher = acstest::fetch("ARIA-128-CFB");
  ASSERT_NE(cipher, nullptr);

  std::vector<unsigned char> whole(len);
  for (size_t i = 0; i < len; ++i) whole[i] = byte_at(i);
  Ctx one = encrypting(cipher.get(), key, iv);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(one.get(), whole.data(), &n, whole.data(), static_cast<int>(len)), 1);
  ASSERT_EQ(static_cast<size_t>(n), len);

  // Pieces of an odd size, so that each one ends inside a block.
  Ctx pieces = encrypting(cipher.get(), key, iv);
  const size_t piece = (size_t{1} << 20) + 7;
  std::vector<unsigned char> in(piece), out(piece);
  for (size_t off = 0; off < len; off += piece) {
    const size_t m = std::min(piece, len - off);
    for (size_t i = 0; i < m; ++i) in[i] = byte_at(off + i);
    ASSERT_EQ(EVP_EncryptUpdate(pieces.get(), out.data(), &n, in.data(), static_cast<int>(m)), 1);
    ASSERT_EQ(static_cast<size_t>(n), m);
    ASSERT_EQ(std::memcmp(out.data(), whole.data() + off, m), 0) << "the piece at " << off;
  }
}

}  // namespace
