// AES-CCM through the envelope against Nettle's CCM over random keys of
// every size, nonce and tag lengths, AAD (around the switch to the long
// length encoding too) and payloads, and the feeds CCM allows.
#include <gtest/gtest.h>
#include <nettle/ccm.h>

#include <random>

#include "ccm_support.h"

namespace {

using ccmtest::Cipher;
using ccmtest::Feed;
using ccmtest::Message;
using ctest::Bytes;
using ctest::hex;
using pctest::Caps;
using pctest::CapsScope;

// Seals each random message with Nettle, then requires the envelope to produce the same bytes, to
// open them again, and to refuse them once a single bit is flipped. nettle_seal chooses the Nettle
// context by key size and returns the ciphertext with the tag behind it, the layout that
// ccmtest::seal returns and ccmtest::open takes apart. The generator is seeded afresh inside the
// test body, so each capability setting meets the same sequence of messages.
Bytes nettle_seal(const Message &m) {
  Bytes out(m.payload.size() + m.taglen);
  const size_t n = m.nonce.size(), a = m.aad.size(), len = out.size();
  if (m.key.size() == 16) {
    ccm_aes128_ctx c;
    ccm_aes128_set_key(&c, m.key.data());
    ccm_aes128_encrypt_message(&c, n, m.nonce.data(), a, m.aad.data(), m.taglen, len, out.data(), m.payload.data());
  } else if (m.key.size() == 24) {
    ccm_aes192_ctx c;
    ccm_aes192_set_key(&c, m.key.data());
    ccm_aes192_encrypt_message(&c, n, m.nonce.data(), a, m.aad.data(), m.taglen, len, out.data(), m.payload.data());
  } else {
    ccm_aes256_ctx c;
    ccm_aes256_set_key(&c, m.key.data());
    ccm_aes256_encrypt_message(&c, n, m.nonce.data(), a, m.aad.data(), m.taglen, len, out.data(), m.payload.data());
  }
  return out;
}

class CcmAgainstNettle : public ::testing::TestWithParam<Caps> {};

TEST_P(CcmAgainstNettle, RandomMessages) {
  CapsScope caps(GetParam().word);
  Cipher ciphers[3] = {ccmtest::fetch("AES-128-CCM"), ccmtest::fetch("AES-192-CCM"), ccmtest::fetch("AES-256-CCM")};
  for (auto &c : ciphers) ASSERT_NE(c, nullptr);
  std::mt19937 rng(20261227);
  auto pick = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  auto bytes = [&](size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    return b;
  };
  for (int trial = 0; trial < 240; ++trial) {
    const size_t k = pick(0, 2);
    Message m;
    m.key = bytes(16 + 8 * k);
    // CCM keeps 15 minus the nonce length bytes for the payload length, so a 13-byte nonce leaves
    // two; payloads of at most 1200 bytes fit with every nonce drawn here.
    m.nonce = bytes(pick(7, 13));
    m.taglen = 2 * pick(2, 8);
    // A few AAD lengths where the encoding of the length changes.
    const size_t alen = trial % 40 == 0 ? 0xFEFF + pick(0, 2) : (trial % 4 == 0 ? 0 : pick(1, 300));
    // Trials 0, 40, 80 and so on get 65279 to 65281 bytes: CCM encodes a length below 65280 in two
    // bytes and a longer one, up to 32 bits, in six.
    m.aad = bytes(alen);
    m.payload = bytes(pick(0, 3) == 0 ? pick(0, 17) : pick(0, 1200));
    // Direct sends no AAD, so it is taken only when there is none: trial 4 is Direct, trial 3
    // OneShot, trial 1 Announced.
    const Feed how = m.aad.empty() && trial % 2 == 0 ? Feed::Direct : (trial % 3 == 0 ? Feed::OneShot : Feed::Announced);
    SCOPED_TRACE("trial " + std::to_string(trial) + ": key " + std::to_string(m.key.size()) + ", nonce " +
                 std::to_string(m.nonce.size()) + ", tag " + std::to_string(m.taglen) + ", aad " +
                 std::to_string(alen) + ", payload " + std::to_string(m.payload.size()));
    const Bytes want = nettle_seal(m);
    ASSERT_EQ(ccmtest::seal(ciphers[k].get(), m, how), hex(want));
    ASSERT_EQ(ccmtest::open(ciphers[k].get(), m, want, how), hex(m.payload));
    Bytes forged = want;
    // The flipped bit may fall in the ciphertext or the tag. The tag has at least 4 bytes, so
    // size() - 1 cannot wrap even for an empty payload.
    forged[pick(0, forged.size() - 1)] ^= static_cast<unsigned char>(1u << pick(0, 7));
    ASSERT_EQ(ccmtest::open(ciphers[k].get(), m, forged, how), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, CcmAgainstNettle, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

}  // namespace
