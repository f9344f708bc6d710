// ChaCha20 through the envelope against Nettle's ChaCha with its 64-bit
// block counter (counter word 0 and the first nonce word), over random
// keys, IVs (counters near the wrap among them), lengths and cuts.
#include <gtest/gtest.h>
#include <nettle/chacha.h>

#include <random>

#include "chacha20_support.h"

namespace {

using namespace pctest;
using namespace chachatest;

Bytes nettle_run(const Bytes &key, const Bytes &iv, const Bytes &in) {
  chacha_ctx ctx;
  chacha_set_key(&ctx, key.data());
  chacha_set_nonce(&ctx, iv.data() + 8);
  chacha_set_counter(&ctx, iv.data());
  Bytes out(in.size());
  chacha_crypt(&ctx, in.size(), out.data(), in.data());
  return out;
}

class ChaCha20AgainstNettle : public ::testing::TestWithParam<Caps> {};

TEST_P(ChaCha20AgainstNettle, RandomKeysIvsLengthsAndCuts) {
  CapsScope caps(GetParam().word);
  EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr);
  ASSERT_NE(cipher, nullptr);
  std::mt19937 rng(20261227);
  auto bytes = [&](size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    return b;
  };
  for (int trial = 0; trial < 300; ++trial) {
    const Bytes key = bytes(32), in = bytes(std::uniform_int_distribution<size_t>(0, 1500)(rng));
    Bytes iv = bytes(16);
    // A third of the counters sit a few blocks before the wrap.
    if (trial % 3 == 0) {
      const uint32_t c = 0xffffffffu - static_cast<uint32_t>(rng() % 8);
      for (int i = 0; i < 4; ++i) iv[i] = static_cast<unsigned char>(c >> (8 * i));
    }
    const int enc = trial & 1;
    Ctx ctx = started(cipher, key, iv, enc);
    Bytes out(in.size());
    size_t off = 0;
    while (off < in.size()) {
      const size_t n = std::min(std::uniform_int_distribution<size_t>(0, 200)(rng), in.size() - off);
      int outl = 0;
      ASSERT_EQ(EVP_CipherUpdate(ctx.get(), out.data() + off, &outl, in.data() + off, static_cast<int>(n)), 1);
      off += n;
    }
    ASSERT_EQ(hex(out), hex(nettle_run(key, iv, in))) << "trial " << trial << ", " << in.size() << " bytes";
  }
  EVP_CIPHER_free(cipher);
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaCha20AgainstNettle, ::testing::ValuesIn(capability_settings()), caps_name);

}  // namespace
