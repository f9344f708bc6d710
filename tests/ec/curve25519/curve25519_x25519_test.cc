// X25519 around the vectors: small-order peers, the peer value's ignored top
// bit and values above p, clamping, and the public key by two roads.
#include <gtest/gtest.h>

#include <random>

#include "curve25519_support.h"

namespace {

using c25519::Bytes;
using qtest::unhex;

// Probes X25519 at inputs where the answer is known without a vector. The wrapper below takes the
// expected status, so the same call covers peers that must fail and peers that must work. The
// other tests change an input in bits that should not matter and expect the same output. This
// scalar serves as the secret in the peer tests and as an arbitrary peer value in the clamping
// test.
const Bytes kScalar = unhex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");

Bytes x25519(const Bytes &k, const Bytes &u, int expect = 1) {
  // The filler shows that an all-zero result was really written by the call.
  Bytes out(32, 0x55);
  EXPECT_EQ(krvn_x25519(out.data(), k.data(), u.data()), expect);
  return out;
}

TEST(X25519, SmallOrderPeersGiveZeroAndFail) {
  std::vector<Bytes> peers = {
      c25519::small(0),
      c25519::small(1),
      unhex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"),
      unhex("5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157"),
      c25519::p_minus_one(),
      c25519::p_plus(0),
      c25519::p_plus(1),
  };
  // n is fixed before the loop, so the peers appended are not visited again: 7 become 14.
  for (size_t i = 0, n = peers.size(); i < n; ++i) {  // and each with bit 255 set
    Bytes top = peers[i];
    top[31] |= 0x80;
    peers.push_back(top);
  }
  for (const auto &u : peers) EXPECT_EQ(x25519(kScalar, u, 0), Bytes(32, 0)) << qtest::hex(u.data(), 32);
}

TEST(X25519, PeerValueTakenModuloPWithoutItsTopBit) {
  const Bytes u = unhex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c");
  Bytes top = u;
  top[31] |= 0x80;
  EXPECT_EQ(x25519(kScalar, top), x25519(kScalar, u));
  // p + 18 is 2^255 - 1, the largest value that fits below the ignored bit.
  for (unsigned v : {2u, 9u, 18u}) EXPECT_EQ(x25519(kScalar, c25519::p_plus(v)), x25519(kScalar, c25519::small(v)));
}

TEST(X25519, ClampedBitsIgnoredAndPublicKeyByBothRoads) {
  std::mt19937 rng(7748);
  for (int i = 0; i < 20; ++i) {
    Bytes k = c25519::random_bytes(rng, 32);
    const Bytes before = k;
    Bytes pub(32);
    krvn_x25519_public_from_private(pub.data(), k.data());
    // Clamping must happen on a copy; the caller's key stays as it was.
    EXPECT_EQ(k, before);
    EXPECT_EQ(x25519(k, c25519::small(9)), pub);
    EXPECT_EQ(k, before);

    Bytes k2 = k;
    // Clamping fixes bits 0 to 2, 254 and 255. The first mask is 1 to 7 and the second 0x40, 0x80
    // or 0xc0, so at least one bit flips at each end.
    k2[0] ^= static_cast<unsigned char>(1 + rng() % 7);
    k2[31] ^= static_cast<unsigned char>((1 + rng() % 3) << 6);
    Bytes pub2(32);
    krvn_x25519_public_from_private(pub2.data(), k2.data());
    EXPECT_EQ(pub2, pub);
    EXPECT_EQ(x25519(k2, kScalar), x25519(k, kScalar));
  }
}

}  // namespace
