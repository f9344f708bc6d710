// Blowfish and CAST-128 against Nettle, an independent implementation:
// random keys of the lengths both accept, random IVs and lengths,
// unaligned buffers and in-place calls.
#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>

#include <cstring>
#include <random>
#include <vector>

#include "bf_cast/members.h"

namespace {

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

TEST(BfCastNettle, BlowfishRandomKeysAndMessages) {
  Rng r;
  for (int n = 0; n < 100; ++n) {
    unsigned char key[BLOWFISH_MAX_KEY_SIZE];
    size_t klen = r.between(BLOWFISH_MIN_KEY_SIZE, BLOWFISH_MAX_KEY_SIZE);
    r.fill(key, klen);
    blowfish_ctx ref;
    if (!blowfish_set_key(&ref, klen, key)) continue;  // the reference refuses its weak keys
    qtest::BfMember ours;
    ours.set_key(key, static_cast<int>(klen));
    compare(r, &ref, reinterpret_cast<nettle_cipher_func *>(blowfish_encrypt), ours, n);
  }
}

TEST(BfCastNettle, Cast128RandomKeysAndMessages) {
  Rng r;
  for (int n = 0; n < 100; ++n) {
    unsigned char key[CAST5_MAX_KEY_SIZE];
    size_t klen = r.between(CAST5_MIN_KEY_SIZE, CAST5_MAX_KEY_SIZE);
    r.fill(key, klen);
    cast128_ctx ref;
    cast5_set_key(&ref, klen, key);
    qtest::CastMember ours;
    ours.set_key(key, static_cast<int>(klen));
    compare(r, &ref, reinterpret_cast<nettle_cipher_func *>(cast128_encrypt), ours, n);
  }
}

}  // namespace
