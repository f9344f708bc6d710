// ChaCha20-Poly1305 against Nettle's chacha_poly1305 and libsodium's
// crypto_aead_chacha20poly1305_ietf over random keys, nonces, additional
// data, payloads and cuts, by the provider and by the record; and TLS
// records against libsodium under the record nonce.
#include <gtest/gtest.h>
#include <nettle/chacha-poly1305.h>
#include <sodium.h>

#include <random>

#include "chacha_poly_support.h"

namespace {

using namespace cptest;

// Computes the expected ciphertext and tag with independent libraries, then checks sealing and
// opening against them. For plain messages Nettle and libsodium must first agree with each other;
// for TLS records libsodium alone is the reference, given the nonce and header built for that
// record. Even trials run the fetched cipher and odd ones the record copy. The fixture's generator
// supplies all random input, so the order of the draws decides which messages are tested.
struct Sealed {
  Bytes text, tag;
};

// Nettle needs this order: key, nonce, all additional data, then the text. The digest comes last
// because it closes the MAC over both parts and their lengths.
Sealed nettle_seal(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &pt) {
  chacha_poly1305_ctx ctx;
  chacha_poly1305_set_key(&ctx, key.data());
  chacha_poly1305_set_nonce(&ctx, nonce.data());
  chacha_poly1305_update(&ctx, aad.size(), aad.data());
  Sealed s{Bytes(pt.size()), Bytes(16)};
  chacha_poly1305_encrypt(&ctx, pt.size(), s.text.data(), pt.data());
  chacha_poly1305_digest(&ctx, 16, s.tag.data());
  return s;
}

// libsodium takes no null pointer, not even for an empty buffer.
unsigned char *nonnull(Bytes &b) {
  // The byte only lends its address; it goes with a length of 0, so sharing one static among the
  // buffers is harmless.
  static unsigned char none;
  return b.empty() ? &none : b.data();
}

// The additional data and payload are taken by value because nonnull needs a modifiable vector.
Sealed sodium_seal(const Bytes &key, const Bytes &nonce, Bytes aad, Bytes pt) {
  Sealed s{Bytes(pt.size()), Bytes(16)};
  unsigned long long taglen = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(nonnull(s.text), s.tag.data(), &taglen, nonnull(pt), pt.size(),
                                                     nonnull(aad), aad.size(), nullptr, nonce.data(), key.data());
  return s;
}

class ChaChaPolyReference : public Settings {
 protected:
  void SetUp() override {
    Settings::SetUp();
    // sodium_init returns 1 when the library is already initialised, as it is from the second test
    // on, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
  }
  Bytes bytes(size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng_());
    return b;
  }
  size_t upto(size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng_); }

 private:
  // GoogleTest builds a new fixture for each test, so each one starts from this seed whichever
  // tests ran before it.
  std::mt19937 rng_{20261227};
};

TEST_P(ChaChaPolyReference, RandomMessagesBothWays) {
  Fetched cipher = fetched();
  Record rec = record();
  for (int trial = 0; trial < 200; ++trial) {
    const Bytes key = bytes(32), nonce = bytes(12), aad = bytes(upto(trial % 4 == 0 ? 0 : 80)), pt = bytes(upto(1500));
    // About one trial in four uses 0; the others use pieces of 1 to 201 bytes.
    const size_t piece = upto(3) == 0 ? 0 : 1 + upto(200);
    const Sealed n = nettle_seal(key, nonce, aad, pt), s = sodium_seal(key, nonce, aad, pt);
    // A disagreement here points at the references or their wrappers, before the cipher under test
    // is involved.
    ASSERT_EQ(hex(n.text) + hex(n.tag), hex(s.text) + hex(s.tag)) << "the references agree";
    const EVP_CIPHER *ci = trial % 2 == 0 ? cipher.get() : rec.get();
    const std::string where = "trial " + std::to_string(trial) + ", " + std::to_string(aad.size()) + " + " +
                              std::to_string(pt.size()) + " bytes in pieces of " + std::to_string(piece);
    const Result ours = run(started(ci, key, nonce, 1).get(), aad, pt, piece);
    ASSERT_TRUE(ours.ok) << where << ": " << ours.failed;
    ASSERT_EQ(hex(ours.text), hex(s.text)) << where;
    ASSERT_EQ(hex(ours.tag), hex(s.tag)) << where;
    const Result opened = run(started(ci, key, nonce, 0).get(), aad, s.text, piece, s.tag);
    ASSERT_TRUE(opened.ok) << where << ": " << opened.failed;
    ASSERT_EQ(hex(opened.text), hex(pt)) << where;
  }
}

TEST_P(ChaChaPolyReference, RandomTlsRecords) {
  Fetched cipher = fetched();
  Record rec = record();
  for (int trial = 0; trial < 100; ++trial) {
    const EVP_CIPHER *ci = trial % 2 == 0 ? cipher.get() : rec.get();
    const Bytes key = bytes(32), iv = bytes(12);
    // No nonce is given here: the fixed IV set next and the sequence number in each header
    // determine it per record.
    Ctx enc = started(ci, key, {}, 1), dec = started(ci, key, {}, 0);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 12, const_cast<unsigned char *>(iv.data())), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 12, const_cast<unsigned char *>(iv.data())), 1);
    // The random top byte exercises the high half of the sequence number as well: byte 0x80 with 5
    // gives 0x8000000000000005.
    uint64_t seq = (static_cast<uint64_t>(bytes(1)[0]) << 56) | upto(1000);
    for (int r = 0; r < 4; ++r, ++seq) {
      // The fourth record may reach 16384 bytes, the largest TLS plaintext; the first three stay
      // small.
      const Bytes pt = bytes(upto(r == 3 ? 16384 : 130));
      const Bytes header = tls_header(seq, pt.size());
      const Sealed s = sodium_seal(key, record_nonce(iv, seq), header, pt);
      Bytes buf = pt;
      buf.resize(pt.size() + 16);
      int pad = 0;
      const std::string where = "trial " + std::to_string(trial) + " record " + std::to_string(r) + ", " +
                                std::to_string(pt.size()) + " bytes";
      ASSERT_EQ(tls_record(enc.get(), header, buf, &pad), static_cast<int>(buf.size())) << where;
      ASSERT_EQ(hex(buf), hex(s.text) + hex(s.tag)) << where;
      // The header states the length on the wire, tag included: 100 bytes of payload are sealed
      // under a header saying 100 and opened under one saying 116. The reference tag covers the
      // header with 100, so opening succeeds only if the 16 is taken off before authenticating.
      ASSERT_GE(tls_record(dec.get(), tls_header(seq, buf.size()), buf, &pad), 0) << where;
      ASSERT_EQ(hex(buf.data(), pt.size()), hex(pt)) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaChaPolyReference, ::testing::ValuesIn(settings()), setting_name);

}  // namespace
