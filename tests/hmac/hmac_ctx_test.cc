// The classic HMAC context's key rules and life cycle.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char kMsg[] = "the quick brown fox jumps over the lazy dog, twice over and once more";

// A key is always given, so an empty one is a key of length 0.
Bytes mac_of(const EVP_MD *md, const Bytes &keybytes) {
  static const unsigned char none = 0;
  const unsigned char *key = keybytes.empty() ? &none : keybytes.data();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC_CTX *ctx = HMAC_CTX_new();
  const bool ok = HMAC_Init_ex(ctx, key, static_cast<int>(keybytes.size()), md, nullptr) == 1 &&
                  HMAC_Update(ctx, kMsg, sizeof kMsg) == 1 && HMAC_Final(ctx, out, &len) == 1;
  HMAC_CTX_free(ctx);
  return ok ? Bytes(out, out + len) : Bytes();
}

class HmacKeys : public ::testing::TestWithParam<const EVP_MD *(*)(void)> {};

TEST_P(HmacKeys, BlockLongKeyAsIsLongerDigestedEmptyAllZero) {
  const EVP_MD *md = GetParam()();
  const auto block = static_cast<size_t>(EVP_MD_get_block_size(md));
  Bytes shortkey(EVP_MD_get_size(md), 0x5a);
  Bytes padded = shortkey;
  padded.resize(block, 0);  // a block-long key ending in zeros: the short key's key block
  const Bytes expect = mac_of(md, shortkey);
  ASSERT_FALSE(expect.empty());
  EXPECT_EQ(mac_of(md, padded), expect);

  // One byte more than a block: the key block is the key's digest.
  Bytes longkey(block + 1, 0x77);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int dlen = 0;
  ASSERT_EQ(EVP_Digest(longkey.data(), longkey.size(), digest, &dlen, md, nullptr), 1);
  EXPECT_EQ(mac_of(md, longkey), mac_of(md, Bytes(digest, digest + dlen)));
  longkey.pop_back();
  EXPECT_NE(mac_of(md, longkey), mac_of(md, Bytes(digest, digest + dlen)));

  EXPECT_EQ(mac_of(md, Bytes()), mac_of(md, Bytes(block, 0)));
}

INSTANTIATE_TEST_SUITE_P(Digests, HmacKeys, ::testing::Values(EVP_md5, EVP_sha1, EVP_sha256, EVP_sha512, EVP_sha3_256));

TEST(HmacCtx, DigestAndKeyRules) {
  HMAC_CTX *ctx = HMAC_CTX_new();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(HMAC_size(ctx), 0u);
  EXPECT_EQ(HMAC_CTX_get_md(ctx), nullptr);
  unsigned char out[EVP_MAX_MD_SIZE];
  EXPECT_EQ(HMAC_Update(ctx, kMsg, 4), 0);
  EXPECT_EQ(HMAC_Final(ctx, out, nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, nullptr, 0, EVP_sha256(), nullptr), 0);  // a new digest needs a key
  EXPECT_EQ(HMAC_Init_ex(ctx, "k", -1, EVP_sha256(), nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, "k", 1, EVP_shake128(), nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, "k", 1, EVP_shake256(), nullptr), 0);
  ERR_clear_error();

  const Bytes key = {'k', 'e', 'y'};
  const Bytes expect = mac_of(EVP_sha256(), key);
  ASSERT_EQ(HMAC_Init_ex(ctx, key.data(), 3, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(HMAC_CTX_get_md(ctx), EVP_sha256());
  EXPECT_EQ(HMAC_size(ctx), 32u);
  ASSERT_EQ(HMAC_Update(ctx, kMsg, 9), 1);
  // The same digest without a key restarts the message with the old key.
  ASSERT_EQ(HMAC_Init_ex(ctx, nullptr, 0, EVP_sha256(), nullptr), 1);
  ASSERT_EQ(HMAC_Update(ctx, kMsg, sizeof kMsg), 1);
  unsigned int len = 0;
  ASSERT_EQ(HMAC_Final(ctx, out, &len), 1);
  EXPECT_EQ(Bytes(out, out + len), expect);
  // After a final the message is closed until the next key set-up.
  EXPECT_EQ(HMAC_Update(ctx, kMsg, 4), 0);
  ERR_clear_error();

  // A reset forgets the digest but keeps a usable context.
  ASSERT_EQ(HMAC_CTX_reset(ctx), 1);
  EXPECT_EQ(HMAC_size(ctx), 0u);
  EXPECT_EQ(HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr), 0);
  ASSERT_EQ(HMAC_Init(ctx, key.data(), 3, EVP_sha256()), 1);
  ASSERT_EQ(HMAC_Update(ctx, kMsg, sizeof kMsg), 1);
  ASSERT_EQ(HMAC_Final(ctx, out, &len), 1);
  EXPECT_EQ(Bytes(out, out + len), expect);
  HMAC_CTX_free(ctx);
  HMAC_CTX_free(nullptr);
}

TEST(HmacCtx, CopyMidMessage) {
  const Bytes key(20, 0x42);
  const Bytes expect = mac_of(EVP_sha1(), key);
  HMAC_CTX *src = HMAC_CTX_new();
  HMAC_CTX *dst = HMAC_CTX_new();
  ASSERT_EQ(HMAC_Init_ex(src, key.data(), 20, EVP_sha1(), nullptr), 1);
  ASSERT_EQ(HMAC_Update(src, kMsg, 10), 1);
  ASSERT_EQ(HMAC_CTX_copy(dst, src), 1);
  EXPECT_EQ(HMAC_CTX_get_md(dst), EVP_sha1());
  for (HMAC_CTX *ctx : {src, dst}) {
    ASSERT_EQ(HMAC_Update(ctx, kMsg + 10, sizeof kMsg - 10), 1);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(HMAC_Final(ctx, out, &len), 1);
    EXPECT_EQ(Bytes(out, out + len), expect);
  }
  // The copy keeps the key: a new message on it needs no key, and a new
  // message on either is the same MAC again.
  for (HMAC_CTX *ctx : {src, dst}) {
    ASSERT_EQ(HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr), 1);
    ASSERT_EQ(HMAC_Update(ctx, kMsg, sizeof kMsg), 1);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(HMAC_Final(ctx, out, &len), 1);
    EXPECT_EQ(Bytes(out, out + len), expect);
  }
  HMAC_CTX_free(src);
  HMAC_CTX_free(dst);
}

TEST(HmacOneShot, WithoutOutputTheSameBufferEachCall) {
  unsigned int len = 0;
  unsigned char *first = HMAC(EVP_sha256(), "a", 1, kMsg, sizeof kMsg, nullptr, &len);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(len, 32u);
  const Bytes one(first, first + len);
  EXPECT_EQ(one, mac_of(EVP_sha256(), {'a'}));
  unsigned char *second = HMAC(EVP_sha256(), "b", 1, kMsg, sizeof kMsg, nullptr, &len);
  EXPECT_EQ(second, first);
  EXPECT_NE(Bytes(second, second + len), one);
  // A zero-length key with no key pointer is an empty key.
  unsigned char out[EVP_MAX_MD_SIZE];
  ASSERT_EQ(HMAC(EVP_sha256(), nullptr, 0, kMsg, sizeof kMsg, out, &len), out);
  EXPECT_EQ(Bytes(out, out + len), mac_of(EVP_sha256(), Bytes()));
  len = 7;
  EXPECT_EQ(HMAC(EVP_shake128(), "a", 1, kMsg, sizeof kMsg, out, &len), nullptr);
  ERR_clear_error();
}

}  // namespace
