// The SIV state on its own: a failed key set-up leaves nothing behind,
// the tag is exactly 16 bytes, an empty message reports 0 yet succeeds,
// and a copy carries the associated data absorbed so far.
#include <gtest/gtest.h>

#include "include/internal/siv.h"
#include "siv_support.h"

namespace {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;

// Drives the SIV context functions directly, below the provider. Ciphers holds the fetched CBC and
// CTR ciphers that the set-up calls take and frees them at the end of the test's scope, after the
// contexts have been cleaned up. The tests cover a set-up that fails over a live context, the one
// accepted tag size, and a copied state that is finished apart from its source.
struct Ciphers {
  EVP_CIPHER *cbc = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  EVP_CIPHER *ctr = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
  ~Ciphers() {
    EVP_CIPHER_free(cbc);
    EVP_CIPHER_free(ctr);
  }
};

// RFC 5297 A.1.
const Bytes kKey = unhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const Bytes kAad = unhex("101112131415161718191a1b1c1d1e1f2021222324252627");
const Bytes kText = unhex("112233445566778899aabbccddee");

TEST(SivState, FailedSetUpLeavesItEmpty) {
  SIV_NEEDS_CMAC();
  Ciphers c;
  SIV128_CONTEXT s{};
  ASSERT_EQ(krvn_siv128_init(&s, kKey.data(), 16, c.cbc, c.ctr, nullptr, nullptr), 1);
  // The first set-up gives this failing one live members to release. All three pointers must then
  // be null, so that the cleanup below has nothing to free a second time.
  EXPECT_EQ(krvn_siv128_init(&s, kKey.data(), 16, c.cbc, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(s.cipher_ctx, nullptr);
  EXPECT_EQ(s.mac_ctx_init, nullptr);
  EXPECT_EQ(s.mac, nullptr);
  EXPECT_EQ(krvn_siv128_cleanup(&s), 1);
  EXPECT_EQ(krvn_siv128_new(kKey.data(), 16, nullptr, c.ctr, nullptr, nullptr), nullptr);
}

TEST(SivState, TagIsSixteenBytes) {
  SIV128_CONTEXT s{};
  unsigned char buf[32] = {0};
  for (size_t len : {size_t{8}, size_t{32}}) {
    EXPECT_EQ(krvn_siv128_set_tag(&s, buf, len), 0);
    EXPECT_EQ(krvn_siv128_get_tag(&s, buf, len), 0);
  }
  EXPECT_EQ(krvn_siv128_set_tag(&s, buf, 16), 1);
}

TEST(SivState, EmptyMessageAndCopy) {
  SIV_NEEDS_CMAC();
  Ciphers c;
  SIV128_CONTEXT *s = krvn_siv128_new(kKey.data(), 16, c.cbc, c.ctr, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(krvn_siv128_aad(s, kAad.data(), kAad.size()), 1);

  // Plain assignment duplicates the pointers too. They are cleared before the real copy, because
  // two contexts sharing them could release the same objects twice.
  SIV128_CONTEXT copy = *s;
  copy.cipher_ctx = nullptr;
  copy.mac_ctx_init = nullptr;
  copy.mac = nullptr;
  ASSERT_EQ(krvn_siv128_copy_ctx(&copy, s), 1);
  Bytes out(kText.size()), tag(16);
  ASSERT_EQ(krvn_siv128_encrypt(&copy, kText.data(), out.data(), out.size()), static_cast<int>(kText.size()));
  ASSERT_EQ(krvn_siv128_get_tag(&copy, tag.data(), tag.size()), 1);
  EXPECT_EQ(hex(tag) + hex(out), "85632d07c6e8f37f950acd320a2ecc9340c02b9690c4dc04daef7f6afe5c");

  unsigned char none[1];
  // Until a message has been processed finish gives -1, even though the copy has already encrypted
  // one; the empty message then turns it to 0.
  EXPECT_EQ(krvn_siv128_finish(s), -1);
  EXPECT_EQ(krvn_siv128_encrypt(s, none, none, 0), 0);
  EXPECT_EQ(krvn_siv128_finish(s), 0);
  krvn_siv128_cleanup(&copy);
  krvn_siv128_cleanup(s);
  CRYPTO_free(s, __FILE__, __LINE__);
}

}  // namespace
