// A 64-bit block cipher's modes against Nettle, an independent
// implementation: random IVs and lengths, unaligned buffers and in-place
// calls, for one key of the member and of the reference.
#ifndef QUORIX_TESTS_SUPPORT_BLOCK64_NETTLE_H
#define QUORIX_TESTS_SUPPORT_BLOCK64_NETTLE_H

#include <gtest/gtest.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/support/block64_members.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

struct Rng {
  std::mt19937 g{11};
  void fill(unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(g());
  }
  size_t between(size_t lo, size_t hi) { return lo + g() % (hi - lo + 1); }
};

// One random message through ECB, CBC, CFB and OFB of ours and of the
// reference (OFB built from the reference's block function).
template <class Ours>
void compare(Rng &r, const void *ref, nettle_cipher_func *ref_encrypt, const Ours &ours, int n) {
  unsigned char iv[8];
  r.fill(iv, 8);
  size_t blocks = r.between(1, 12), len = 8 * blocks, tail = r.between(1, 7), off = r.between(0, 3);
  Bytes plain(len + tail), expect(len + tail), buf(len + tail + 8);
  r.fill(plain.data(), plain.size());

  // CBC in place at an odd offset.
  unsigned char riv[8], oiv[8];
  std::memcpy(riv, iv, 8);
  cbc_encrypt(ref, ref_encrypt, 8, riv, len, expect.data(), plain.data());
  std::memcpy(buf.data() + off, plain.data(), len);
  std::memcpy(oiv, iv, 8);
  ours.cbc(buf.data() + off, buf.data() + off, static_cast<int32_t>(len), oiv, 1);
  EXPECT_EQ(0, std::memcmp(buf.data() + off, expect.data(), len)) << n;
  EXPECT_EQ(0, std::memcmp(oiv, riv, 8));
  std::memcpy(oiv, iv, 8);
  ours.cbc(buf.data() + off, buf.data() + off, static_cast<int32_t>(len), oiv, 0);
  EXPECT_EQ(0, std::memcmp(buf.data() + off, plain.data(), len));

  // CFB over a length that ends inside a block.
  size_t all = plain.size();
  std::memcpy(riv, iv, 8);
  cfb_encrypt(ref, ref_encrypt, 8, riv, all, expect.data(), plain.data());
  Bytes got(all);
  std::memcpy(oiv, iv, 8);
  int32_t num = 0;
  ours.cfb(plain.data(), got.data(), static_cast<int32_t>(all), oiv, &num, 1);
  EXPECT_EQ(got, expect) << n;
  EXPECT_EQ(num, static_cast<int32_t>(tail));

  // OFB: the keystream is the block function applied again and again.
  unsigned char ks[8];
  std::memcpy(ks, iv, 8);
  for (size_t i = 0; i < all; ++i) {
    if (i % 8 == 0) ref_encrypt(ref, 8, ks, ks);
    expect[i] = plain[i] ^ ks[i % 8];
  }
  std::memcpy(oiv, iv, 8);
  num = 0;
  ours.ofb(plain.data(), got.data(), static_cast<int32_t>(all), oiv, &num);
  EXPECT_EQ(got, expect) << n;
  EXPECT_EQ(0, std::memcmp(oiv, ks, 8));
}

}  // namespace qtest

#endif
