// Ed25519 signing and verification around the vectors: the range of S,
// context and flag rules, keys that do not decode or do not belong, and a
// digest that cannot be fetched.
#include <gtest/gtest.h>

#include "curve25519_support.h"

namespace {

using c25519::Bytes;
using qtest::unhex;

struct Key {
  Bytes secret = unhex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
  Bytes pub = unhex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
};

struct Call {
  int dom2flag = 0, phflag = 0, csflag = 0;
  const unsigned char *ctx = nullptr;
  size_t ctx_len = 0;
  const char *propq = nullptr;
};

int sign(Bytes &sig, const Bytes &msg, const Bytes &pub, const Bytes &secret, const Call &c) {
  sig.assign(64, 0x55);
  return krvn_ed25519_sign(sig.data(), msg.data(), msg.size(), pub.data(), secret.data(), c.dom2flag, c.phflag,
                           c.csflag, c.ctx, c.ctx_len, nullptr, c.propq);
}

int verify(const Bytes &sig, const Bytes &msg, const Bytes &pub, const Call &c) {
  return krvn_ed25519_verify(msg.data(), msg.size(), sig.data(), pub.data(), c.dom2flag, c.phflag, c.csflag, c.ctx,
                             c.ctx_len, nullptr, c.propq);
}

TEST(Ed25519Sign, DeterministicAndEveryFlippedBitRefused) {
  const Key k;
  const Bytes msg = unhex("72");
  Bytes sig, again;
  ASSERT_EQ(sign(sig, msg, k.pub, k.secret, {}), 1);
  ASSERT_EQ(sign(again, msg, k.pub, k.secret, {}), 1);
  EXPECT_EQ(sig, again);
  for (int bit = 0; bit < 512; ++bit) {
    Bytes bad = sig;
    bad[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
    EXPECT_EQ(verify(bad, msg, k.pub, {}), 0) << bit;
  }
  for (int bit = 0; bit < 8; ++bit) {
    Bytes bad = msg;
    bad[0] ^= static_cast<unsigned char>(1 << bit);
    EXPECT_EQ(verify(sig, bad, k.pub, {}), 0) << bit;
  }
}

TEST(Ed25519Sign, ScalarsAtOrAboveTheOrderAreRefused) {
  const Key k;
  const Bytes msg = unhex("af82");
  Bytes sig;
  ASSERT_EQ(sign(sig, msg, k.pub, k.secret, {}), 1);
  const Bytes S(sig.begin() + 32, sig.end());
  for (const Bytes &bad_s : {c25519::add256(S, c25519::order()), c25519::order()}) {
    Bytes bad(sig.begin(), sig.begin() + 32);
    bad.insert(bad.end(), bad_s.begin(), bad_s.end());
    EXPECT_EQ(verify(bad, msg, k.pub, {}), 0);
  }
}

TEST(Ed25519Sign, ContextRules) {
  const Key k;
  const Bytes msg = unhex("f726936d19c800494e3fdaff20b276a8");
  const Bytes ctx255(255, 0xa5), ctx256(256, 0xa5);
  const unsigned char empty[1] = {0};
  Bytes sig;
  // Ed25519ctx takes 255 bytes and refuses 256; a signature under one context
  // does not verify under another.
  Call c255{1, 0, 1, ctx255.data(), ctx255.size()};
  ASSERT_EQ(sign(sig, msg, k.pub, k.secret, c255), 1);
  EXPECT_EQ(verify(sig, msg, k.pub, c255), 1);
  Call c254 = c255;
  c254.ctx_len = 254;
  EXPECT_EQ(verify(sig, msg, k.pub, c254), 0);
  Call c256{1, 0, 1, ctx256.data(), ctx256.size()};
  EXPECT_EQ(sign(sig, msg, k.pub, k.secret, c256), 0);
  EXPECT_EQ(verify(sig, msg, k.pub, c256), 0);

  // A context needs the domain block, and Ed25519ctx needs a context: a null
  // pointer is an empty context whatever its length.
  const Call refused[] = {
      {1, 0, 1, nullptr, 3}, {1, 0, 1, empty, 0}, {0, 0, 0, ctx255.data(), 1}, {1, 1, 1, nullptr, 0}};
  for (const auto &c : refused) {
    EXPECT_EQ(sign(sig, msg, k.pub, k.secret, c), 0);
    EXPECT_EQ(verify(sig, msg, k.pub, c), 0);
  }

  // Ed25519ph with an empty context, and plain Ed25519 with a null context of
  // any length, are signed and verified.
  for (const Call &c : {Call{1, 1, 0, nullptr, 0}, Call{1, 1, 0, empty, 0}, Call{0, 0, 0, nullptr, 7}}) {
    ASSERT_EQ(sign(sig, msg, k.pub, k.secret, c), 1);
    EXPECT_EQ(verify(sig, msg, k.pub, c), 1);
  }
}

TEST(Ed25519Sign, EmptyMessageWithNullPointer) {
  const Key k;
  Bytes sig(64);
  ASSERT_EQ(krvn_ed25519_sign(sig.data(), nullptr, 0, k.pub.data(), k.secret.data(), 0, 0, 0, nullptr, 0, nullptr,
                              nullptr),
            1);
  EXPECT_EQ(krvn_ed25519_verify(nullptr, 0, sig.data(), k.pub.data(), 0, 0, 0, nullptr, 0, nullptr, nullptr), 1);
}

TEST(Ed25519Sign, PublicKeysThatDoNotDecodeOrDoNotBelong) {
  const Key k;
  const Bytes msg = unhex("72");
  Bytes sig;
  ASSERT_EQ(sign(sig, msg, k.pub, k.secret, {}), 1);
  Bytes flipped = k.pub;
  flipped[31] ^= 0x80;
  EXPECT_EQ(verify(sig, msg, flipped, {}), 0);
  EXPECT_EQ(verify(sig, msg, c25519::small(2), {}), 0);
  // Signing under someone else's public key would leak the scalar: refused.
  const Bytes other = unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  for (const Bytes &pub : {other, flipped}) {
    EXPECT_EQ(sign(sig, msg, pub, k.secret, {}), 0);
    EXPECT_EQ(sig, Bytes(64, 0));  // nothing of the signature is handed out
  }
}

TEST(Ed25519Sign, SmallOrderPublicKeyGoesThroughTheEquation) {
  // A = the neutral element, R = its encoding, S = 0: S B = R + h A holds.
  Bytes sig = c25519::small(1);
  sig.resize(64, 0);
  const Bytes msg = unhex("616263");
  EXPECT_EQ(verify(sig, msg, c25519::small(1), {}), 1);
}

TEST(Ed25519Sign, NoDigestNoResult) {
  const Key k;
  const Bytes msg = unhex("72");
  Bytes sig, pub(32);
  ASSERT_EQ(sign(sig, msg, k.pub, k.secret, {}), 1);
  Call nowhere;
  nowhere.propq = "provider=nowhere";
  Bytes sig2;
  EXPECT_EQ(sign(sig2, msg, k.pub, k.secret, nowhere), 0);
  EXPECT_EQ(verify(sig, msg, k.pub, nowhere), 0);
  EXPECT_EQ(krvn_ed25519_public_from_private(nullptr, pub.data(), k.secret.data(), "provider=nowhere"), 0);
  EXPECT_EQ(pub, Bytes(32, 0));
}

}  // namespace
