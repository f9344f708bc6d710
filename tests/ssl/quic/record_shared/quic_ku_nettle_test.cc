// Key updates against an independent derivation: Nettle's HKDF-Expand
// with the TLS 1.3 label framing ("tls13 " + label, empty context) gives
// every generation's secret ("quic ku") and IV ("quic iv"), which the
// levels of both sides must hold after each update.
#include <gtest/gtest.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>

#include <string>

#include "tests/ssl/quic/record_shared/levels_support.h"

namespace {

using qtest::levels::Bytes;
using qtest::levels::Levels;

// HKDF-Expand-Label(secret, label, "", len) with SHA-256 or SHA-384.
Bytes expand_label(const Bytes &secret, const std::string &label, size_t len) {
  const std::string full = "tls13 " + label;
  // The info starts with the output length as two big-endian bytes, then the length of the
  // prefixed label. For "quic ku" and a 32-byte secret that is 00 20 0d, since "tls13 quic ku" has
  // 6 + 7 = 13 characters.
  Bytes info{static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len),
             static_cast<unsigned char>(full.size())};
  info.insert(info.end(), full.begin(), full.end());
  // This zero is the length byte of the empty context. It belongs to the framing, so leaving it
  // out would change every derived value.
  info.push_back(0);
  Bytes out(len);
  // The secret's length alone picks the hash: 48 bytes take SHA-384, any other length SHA-256.
  if (secret.size() == SHA384_DIGEST_SIZE) {
    hmac_sha384_ctx c;
    hmac_sha384_set_key(&c, secret.size(), secret.data());
    hkdf_expand(&c, reinterpret_cast<nettle_hash_update_func *>(hmac_sha384_update),
                reinterpret_cast<nettle_hash_digest_func *>(hmac_sha384_digest), SHA384_DIGEST_SIZE, info.size(),
                info.data(), len, out.data());
  } else {
    hmac_sha256_ctx c;
    hmac_sha256_set_key(&c, secret.size(), secret.data());
    hkdf_expand(&c, reinterpret_cast<nettle_hash_update_func *>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func *>(hmac_sha256_digest), SHA256_DIGEST_SIZE, info.size(),
                info.data(), len, out.data());
  }
  return out;
}

// The output is as long as the input, so it can be fed back in and picks the same hash again.
Bytes ku(const Bytes &secret) { return expand_label(secret, "quic ku", secret.size()); }
Bytes iv(const Bytes &secret) { return expand_label(secret, "quic iv", 12); }
Bytes slot_iv(const QRL_ENC_LEVEL *el, size_t slot) { return Bytes(el->iv[slot], el->iv[slot] + 12); }
Bytes next_secret(const QRL_ENC_LEVEL *el) {
  return Bytes(el->ku, el->ku + krvn_qrl_get_suite_secret_len(el->suite_id));
}

TEST(QuicKeyUpdateNettle, TheRfcSampleSecret) {
  const auto s = qtest::levels::rfc9001_samples().at(2);
  EXPECT_EQ(ku(s.secret), s.ku);
  EXPECT_EQ(iv(s.secret), s.iv);
}

TEST(QuicKeyUpdateNettle, EveryGenerationOnBothSides) {
  for (uint32_t suite : {KRVN_QRL_SUITE_AES128GCM, KRVN_QRL_SUITE_AES256GCM, KRVN_QRL_SUITE_CHACHA20POLY1305}) {
    for (unsigned char phase : {0, 1}) {
      SCOPED_TRACE("suite " + std::to_string(suite) + " initial key phase " + std::to_string(phase));
      Bytes gen(krvn_qrl_get_suite_secret_len(suite));
      // Adding the phase makes the two runs of a suite start from different secrets.
      for (size_t i = 0; i < gen.size(); ++i) gen[i] = static_cast<unsigned char>(i * 13 + suite + phase);
      Levels tx, rx;
      ASSERT_EQ(tx.provide(KRVN_QUIC_ENC_LEVEL_1RTT, suite, gen, 1, phase), 1);
      ASSERT_EQ(rx.provide(KRVN_QUIC_ENC_LEVEL_1RTT, suite, gen, 0, phase), 1);
      const QRL_ENC_LEVEL *s = tx.el(KRVN_QUIC_ENC_LEVEL_1RTT), *r = rx.el(KRVN_QUIC_ENC_LEVEL_1RTT);
      for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE("after " + std::to_string(update) + " updates");
        const Bytes next = ku(gen);
        // the sender: the current generation in slot 0, the next one kept
        EXPECT_EQ(s->key_epoch, phase + static_cast<uint64_t>(update));
        EXPECT_EQ(slot_iv(s, 0), iv(gen));
        EXPECT_EQ(next_secret(s), next);
        // the receiver: current and next generation live, the one after kept
        const size_t cur = r->key_epoch & 1;
        // The low bit of the epoch names the slot. Starting at phase 1, the current IV sits in
        // slot 1 at epoch 1 and moves to slot 0 at epoch 2.
        EXPECT_EQ(slot_iv(r, cur), iv(gen));
        EXPECT_EQ(slot_iv(r, cur ^ 1), iv(next));
        // Both slots are taken by live keys, so the kept secret is two generations past gen, one
        // further than the sender's.
        EXPECT_EQ(next_secret(r), ku(next));

        ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&tx.els, KRVN_QUIC_ENC_LEVEL_1RTT), 1);
        ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, KRVN_QUIC_ENC_LEVEL_1RTT), 1);
        // The receiver needs this second step before the next pass, which expects the slot of the
        // old generation to hold the new next one.
        ASSERT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&rx.els, KRVN_QUIC_ENC_LEVEL_1RTT), 1);
        // The expected chain advances by Nettle's value, not by what a level holds, so an error in
        // a level cannot leak into the expectation.
        gen = next;
      }
    }
  }
}

}  // namespace
