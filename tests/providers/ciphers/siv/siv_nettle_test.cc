// AES-SIV against Nettle's siv_cmac_aes128 and siv_cmac_aes256 on random
// inputs: one associated-data string and a nonce as the last string.
#include <gtest/gtest.h>
#include <nettle/siv-cmac.h>

#include "siv_support.h"

namespace {

using ctest::Bytes;
using ctest::hex;

// Computes the same sealed message with Nettle and with the provider and requires equal bytes,
// over two key sizes and a spread of text and associated-data lengths around the block size.
Bytes nettle_seal(const Bytes &key, const Bytes &ad, const Bytes &nonce, const Bytes &text) {
  Bytes out(text.size() + SIV_DIGEST_SIZE);
  // The length is that of the whole SIV key, which is two AES keys, so 32 bytes select AES-128.
  // The length given to Nettle is that of the output, tag included.
  if (key.size() == 32) {
    siv_cmac_aes128_ctx c;
    siv_cmac_aes128_set_key(&c, key.data());
    siv_cmac_aes128_encrypt_message(&c, nonce.size(), nonce.data(), ad.size(), ad.data(), out.size(), out.data(),
                                    text.data());
  } else {
    siv_cmac_aes256_ctx c;
    siv_cmac_aes256_set_key(&c, key.data());
    siv_cmac_aes256_encrypt_message(&c, nonce.size(), nonce.data(), ad.size(), ad.data(), out.size(), out.data(),
                                    text.data());
  }
  return out;
}

TEST(SivNettle, RandomMessages) {
  SIV_NEEDS_CMAC();
  uint32_t seed = 1;
  for (size_t key_len : {size_t{32}, size_t{64}}) {
    for (size_t n : {size_t{1}, size_t{15}, size_t{16}, size_t{33}, size_t{200}}) {
      for (size_t adl : {size_t{0}, size_t{5}, size_t{48}}) {
        // Packs the three lengths into one decimal number: key 32, text 200 and data 48 read as
        // 32200048.
        SCOPED_TRACE(key_len * 1000000 + n * 1000 + adl);
        // Each buffer takes its own seed from a counter that starts at 1, so a failing case recurs
        // with the same bytes on the next run.
        const Bytes key = ctest::pattern(key_len, ++seed), ad = ctest::pattern(adl, ++seed),
                    nonce = ctest::pattern(16, ++seed), text = ctest::pattern(n, ++seed);
        auto ours = sivtest::seal(sivtest::Message{key, {ad, nonce}, text});
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(hex(*ours), hex(nettle_seal(key, ad, nonce, text)));
      }
    }
  }
}

}  // namespace
