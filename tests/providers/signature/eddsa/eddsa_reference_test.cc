// Ed25519 and Ed25519ph through the signature rows against libsodium and
// Nettle: the same signatures from the same seeds, and each side's
// signatures accepted by the other. The hostile cases are checked against
// libsodium too, so the file itself is known to hold only refusals.
#include <nettle/eddsa.h>
#include <sodium.h>

#include <random>

#include "eddsa_support.h"

namespace {

using namespace edtest;

Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>(rng());
  return b;
}

TEST(EddsaReference, Ed25519BothWaysWithSodiumAndNettle) {
  ASSERT_GE(sodium_init(), 0);
  std::mt19937 rng(25519);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const Bytes seed = random_bytes(rng, 32), msg = random_bytes(rng, rng() % 200);
    Bytes sodium_pk(32), sodium_sk(64);
    ASSERT_EQ(crypto_sign_seed_keypair(sodium_pk.data(), sodium_sk.data(), seed.data()), 0);
    Pkey priv = private_key("ED25519", seed);
    Pkey pub = public_key("ED25519", sodium_pk);
    ASSERT_TRUE(priv && pub);

    const std::optional<Bytes> ours = digest_sign(priv.get(), msg);
    ASSERT_TRUE(ours);
    Bytes sodium_sig(64), nettle_sig(64);
    crypto_sign_detached(sodium_sig.data(), nullptr, msg.data(), msg.size(), sodium_sk.data());
    ed25519_sha512_sign(sodium_pk.data(), seed.data(), msg.size(), msg.data(), nettle_sig.data());
    EXPECT_EQ(*ours, sodium_sig);
    EXPECT_EQ(*ours, nettle_sig);
    EXPECT_EQ(crypto_sign_verify_detached(ours->data(), msg.data(), msg.size(), sodium_pk.data()), 0);
    EXPECT_EQ(ed25519_sha512_verify(sodium_pk.data(), msg.size(), msg.data(), ours->data()), 1);
    EXPECT_EQ(digest_verify(pub.get(), sodium_sig, msg), 1);
    EXPECT_EQ(verify(pub.get(), "ED25519", Init::Message, nettle_sig, msg), 1);

    // Ed25519ph, which libsodium offers with the empty context.
    crypto_sign_ed25519ph_state st;
    Bytes sodium_ph(64);
    crypto_sign_ed25519ph_init(&st);
    crypto_sign_ed25519ph_update(&st, msg.data(), msg.size());
    crypto_sign_ed25519ph_final_create(&st, sodium_ph.data(), nullptr, sodium_sk.data());
    const std::optional<Bytes> ours_ph = sign(priv.get(), "ED25519ph", Init::Message, msg);
    ASSERT_TRUE(ours_ph);
    EXPECT_EQ(*ours_ph, sodium_ph);
    crypto_sign_ed25519ph_init(&st);
    crypto_sign_ed25519ph_update(&st, msg.data(), msg.size());
    EXPECT_EQ(crypto_sign_ed25519ph_final_verify(&st, ours_ph->data(), sodium_pk.data()), 0);
    EXPECT_EQ(verify(pub.get(), "ED25519ph", Init::Raw, sodium_ph, sha512(msg)), 1);
  }
}

TEST(EddsaReference, SodiumRefusesTheHostileCasesToo) {
  ASSERT_GE(sodium_init(), 0);
  for (const qtest::KatCase &c : qtest::read_kat(vectors("/eddsa/ed25519_hostile.txt"))) {
    const Bytes sig = qtest::unhex(c["Signature"]), msg = qtest::unhex(c["Message"]);
    const Bytes pub = qtest::unhex(c["Public"]);
    EXPECT_NE(crypto_sign_verify_detached(sig.data(), msg.data(), msg.size(), pub.data()), 0) << c.where();
  }
}

}  // namespace
