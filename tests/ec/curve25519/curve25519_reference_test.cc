// X25519 and Ed25519 against libsodium and Nettle on random keys and
// messages: the same bytes, and each side's signatures verifying on the other.
#include <gtest/gtest.h>
#include <nettle/curve25519.h>
#include <nettle/eddsa.h>
#include <sodium.h>

#include <random>

#include "curve25519_support.h"

namespace {

using c25519::Bytes;
using c25519::random_bytes;

// Runs the toolkit beside two independent libraries, 100 rounds a test, and asks for identical
// bytes. The X25519 test derives public keys from two random secrets, feeds each one to the other
// side's secret, and so checks the shared value against a library and against itself. The Ed25519
// test starts from a random seed and goes on to public key, signature and cross-verification, then
// repeats the signing in prehashed form. The generators have fixed seeds, so the round number
// printed on failure identifies the inputs.
TEST(Curve25519Reference, X25519BothWays) {
  ASSERT_GE(sodium_init(), 0);
  std::mt19937 rng(42);
  for (int i = 0; i < 100; ++i) {
    // The secrets are plain random bytes; each implementation clamps them for itself.
    const Bytes a = random_bytes(rng, 32), b = random_bytes(rng, 32);
    Bytes pa(32), pb(32), sodium_pa(32), nettle_pb(32);
    krvn_x25519_public_from_private(pa.data(), a.data());
    krvn_x25519_public_from_private(pb.data(), b.data());
    ASSERT_EQ(crypto_scalarmult_base(sodium_pa.data(), a.data()), 0);
    curve25519_mul_g(nettle_pb.data(), b.data());
    EXPECT_EQ(pa, sodium_pa) << i;
    EXPECT_EQ(pb, nettle_pb) << i;

    Bytes ours_ab(32), ours_ba(32), sodium_ab(32), nettle_ba(32);
    EXPECT_EQ(krvn_x25519(ours_ab.data(), a.data(), pb.data()), 1);
    EXPECT_EQ(krvn_x25519(ours_ba.data(), b.data(), pa.data()), 1);
    ASSERT_EQ(crypto_scalarmult(sodium_ab.data(), a.data(), pb.data()), 0);
    curve25519_mul(nettle_ba.data(), b.data(), pa.data());
    EXPECT_EQ(ours_ab, sodium_ab) << i;
    EXPECT_EQ(ours_ba, nettle_ba) << i;
    EXPECT_EQ(ours_ab, ours_ba) << i;

    // A random peer value, top bit and all, is not necessarily a public key.
    const Bytes u = random_bytes(rng, 32);
    Bytes ours_u(32), nettle_u(32);
    // The status is not looked at, just the bytes. Both sides have to treat bit 255 alike for them
    // to match.
    krvn_x25519(ours_u.data(), a.data(), u.data());
    curve25519_mul(nettle_u.data(), a.data(), u.data());
    EXPECT_EQ(ours_u, nettle_u) << i;
  }
}

TEST(Curve25519Reference, Ed25519SignaturesMatchAndVerifyAcross) {
  // sodium_init returns 0 the first time and 1 once it has been done, so both are accepted. Either
  // test may run alone, hence the call in each.
  ASSERT_GE(sodium_init(), 0);
  std::mt19937 rng(8032);
  for (int i = 0; i < 100; ++i) {
    // Message lengths run from 0 to 299, so the empty message can come up.
    const Bytes seed = random_bytes(rng, 32), msg = random_bytes(rng, rng() % 300);
    // libsodium's secret key is the seed followed by the public key, hence 64 bytes; the other two
    // take the seed and the public key separately.
    Bytes pub(32), sodium_pk(32), sodium_sk(64), nettle_pub(32);
    ASSERT_EQ(krvn_ed25519_public_from_private(nullptr, pub.data(), seed.data(), nullptr), 1);
    ASSERT_EQ(crypto_sign_seed_keypair(sodium_pk.data(), sodium_sk.data(), seed.data()), 0);
    ed25519_sha512_public_key(nettle_pub.data(), seed.data());
    EXPECT_EQ(pub, sodium_pk) << i;
    EXPECT_EQ(pub, nettle_pub) << i;

    Bytes sig(64), sodium_sig(64), nettle_sig(64);
    ASSERT_EQ(krvn_ed25519_sign(sig.data(), msg.data(), msg.size(), pub.data(), seed.data(), 0, 0, 0, nullptr, 0,
                                nullptr, nullptr),
              1);
    crypto_sign_detached(sodium_sig.data(), nullptr, msg.data(), msg.size(), sodium_sk.data());
    ed25519_sha512_sign(pub.data(), seed.data(), msg.size(), msg.data(), nettle_sig.data());
    // Ed25519 derives its nonce from the key and the message, so equal inputs must give equal
    // signatures, not merely valid ones.
    EXPECT_EQ(sig, sodium_sig) << i;
    EXPECT_EQ(sig, nettle_sig) << i;
    EXPECT_EQ(crypto_sign_verify_detached(sig.data(), msg.data(), msg.size(), pub.data()), 0) << i;
    EXPECT_EQ(ed25519_sha512_verify(pub.data(), msg.size(), msg.data(), sig.data()), 1) << i;
    EXPECT_EQ(krvn_ed25519_verify(msg.data(), msg.size(), sodium_sig.data(), pub.data(), 0, 0, 0, nullptr, 0,
                                  nullptr, nullptr),
              1)
        << i;

    // Ed25519ph, which libsodium offers with the empty context.
    crypto_sign_ed25519ph_state st;
    crypto_sign_ed25519ph_init(&st);
    crypto_sign_ed25519ph_update(&st, msg.data(), msg.size());
    crypto_sign_ed25519ph_final_create(&st, sodium_sig.data(), nullptr, sodium_sk.data());
    const Bytes prehash = c25519::sha512(msg);
    // libsodium hashes the message itself through its update call, while this call expects the
    // finished 64-byte digest, with dom2flag and phflag set.
    ASSERT_EQ(krvn_ed25519_sign(sig.data(), prehash.data(), 64, pub.data(), seed.data(), 1, 1, 0, nullptr, 0,
                                nullptr, nullptr),
              1);
    EXPECT_EQ(sig, sodium_sig) << i;
  }
}

}  // namespace
