// "CMAC" through the MAC envelope: the SP 800-38B AES examples, restarting
// after a final, duplicating, its size answers and the modes it refuses.
#include <gtest/gtest.h>

#include "tests/cmac/cmac_cases.h"
#include "include/korvane/proverr.h"
#include "mac_env.h"

namespace {

using cmacprov::Bytes;
using cmacprov::MacCtx;

TEST(ProvCmac, PublishedAesExamples) {
  int seen = 0;
  for (const cmactest::Case &c : cmactest::sp800_38b_cases()) {
    if (c.cipher.rfind("AES-", 0) != 0) continue;
    ++seen;
    MacCtx m("CMAC");
    ASSERT_EQ(m.set(c.cipher), 1) << c.where;
    ASSERT_EQ(EVP_MAC_init(m.get(), c.key.data(), c.key.size(), nullptr), 1) << c.where;
    ASSERT_EQ(EVP_MAC_update(m.get(), c.msg.data(), c.msg.size()), 1);
    EXPECT_EQ(m.final_tag(), c.tag) << c.where;
    // A new message under the same key, and a copy taken part way.
    ASSERT_EQ(EVP_MAC_init(m.get(), nullptr, 0, nullptr), 1);
    ASSERT_EQ(EVP_MAC_update(m.get(), c.msg.data(), c.msg.size() / 2), 1);
    EVP_MAC_CTX *dup = EVP_MAC_CTX_dup(m.get());
    ASSERT_NE(dup, nullptr);
    const size_t rest = c.msg.size() - c.msg.size() / 2;
    ASSERT_EQ(EVP_MAC_update(dup, c.msg.data() + c.msg.size() / 2, rest), 1);
    Bytes tag(16);
    size_t len = 0;
    ASSERT_EQ(EVP_MAC_final(dup, tag.data(), &len, tag.size()), 1);
    EXPECT_EQ(tag, c.tag) << c.where;
    EVP_MAC_CTX_free(dup);
    ASSERT_EQ(EVP_MAC_update(m.get(), c.msg.data() + c.msg.size() / 2, rest), 1);
    EXPECT_EQ(m.final_tag(), c.tag) << c.where;
  }
  EXPECT_GT(seen, 0);
}

// The MAC size follows the cipher: nothing before a key is set.
TEST(ProvCmac, SizeFollowsTheCipher) {
  MacCtx m("CMAC");
  EXPECT_EQ(EVP_MAC_CTX_get_mac_size(m.get()), 0u);
  const Bytes key(16, 0x2b);
  ASSERT_EQ(m.set("AES-128-CBC", key), 1);
  EXPECT_EQ(EVP_MAC_CTX_get_mac_size(m.get()), 16u);
  size_t block = 0;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_BLOCK_SIZE, &block), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_MAC_CTX_get_params(m.get(), p), 1);
  EXPECT_EQ(block, 16u);
  // A buffer short of the tag is refused.
  unsigned char small[15];
  size_t len = 0;
  EXPECT_EQ(EVP_MAC_final(m.get(), small, &len, sizeof(small)), 0);
}

TEST(ProvCmac, OnlyCbcCiphers) {
  for (const char *name : {"AES-128-ECB", "AES-128-GCM", "AES-128-CTR"}) {
    MacCtx m("CMAC");
    ERR_clear_error();
    EXPECT_EQ(m.set(name), 0) << name;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_INVALID_MODE) << name;
    ERR_clear_error();
  }
}

}  // namespace
