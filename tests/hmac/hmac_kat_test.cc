// The RFC 2202 and RFC 4231 cases through every way of computing HMAC:
// the classic context fed in pieces and re-keyed without a key, the
// one-shot, the fetched MAC and the envelope's one-shot.
#include <gtest/gtest.h>

#include <algorithm>

#include "hmac_cases.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/hmac.h"
#include "include/korvane/params.h"
#include "tests/support/kat_file.h"

namespace {

using hmactest::Bytes;
using hmactest::Case;

// The leading bytes the RFC lists.
::testing::AssertionResult same_prefix(const Case &c, const unsigned char *got, size_t len) {
  // The whole MAC length must match even for a truncated case: if the RFC lists 16 bytes of a
  // 32-byte MAC, len must still be 32 and only the first 16 bytes are compared below.
  if (len != c.mac.size()) return ::testing::AssertionFailure() << c.where << ": length " << len;
  if (!std::equal(c.mac.begin(), c.mac.begin() + static_cast<long>(c.trunc), got))
    return ::testing::AssertionFailure() << c.where << ": " << qtest::hex(got, len);
  return ::testing::AssertionSuccess();
}

TEST(HmacKat, ClassicContextInPiecesAndRekeyed) {
  // One context serves all the cases, so each keyed init must also replace the digest and key left
  // by the case before.
  HMAC_CTX *ctx = HMAC_CTX_new();
  ASSERT_NE(ctx, nullptr);
  for (const Case &c : hmactest::rfc_cases()) {
    ASSERT_NE(c.md, nullptr) << c.where;
    ASSERT_EQ(HMAC_Init_ex(ctx, c.key.data(), static_cast<int>(c.key.size()), c.md, nullptr), 1) << c.where;
    // Twice: the second message reuses the key's inner and outer states.
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {
        // Null key and null digest keep both from round 0. The call is still needed, since the
        // final closed the message and updates would fail without it.
        ASSERT_EQ(HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr), 1) << c.where;
      }
      // Seven does not divide a digest block, so pieces straddle block boundaries. A 50-byte
      // message goes in as seven pieces of 7 and one of 1; an empty message makes no update call
      // at all.
      for (size_t at = 0; at < c.msg.size(); at += 7)
        ASSERT_EQ(HMAC_Update(ctx, c.msg.data() + at, std::min<size_t>(7, c.msg.size() - at)), 1);
      unsigned char out[EVP_MAX_MD_SIZE];
      unsigned int len = 0;
      ASSERT_EQ(HMAC_Final(ctx, out, &len), 1) << c.where;
      EXPECT_TRUE(same_prefix(c, out, len)) << "round " << round;
    }
    EXPECT_EQ(HMAC_size(ctx), c.mac.size());
  }
  HMAC_CTX_free(ctx);
}

TEST(HmacKat, OneShots) {
  for (const Case &c : hmactest::rfc_cases()) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Given an output buffer, HMAC returns that same pointer, so comparing with out checks for
    // success as well.
    ASSERT_EQ(HMAC(c.md, c.key.data(), static_cast<int>(c.key.size()), c.msg.data(), c.msg.size(), out, &len), out)
        << c.where;
    EXPECT_TRUE(same_prefix(c, out, len));

    size_t qlen = 0;
    // The digest goes in by name here, not as c.md. With no output buffer the call allocates the
    // MAC itself, which is why q is released with KRVN_free below.
    unsigned char *q = EVP_Q_mac(nullptr, "HMAC", nullptr, c.alg.c_str(), nullptr, c.key.data(), c.key.size(),
                                 c.msg.data(), c.msg.size(), nullptr, 0, &qlen);
    ASSERT_NE(q, nullptr) << c.where;
    EXPECT_TRUE(same_prefix(c, q, qlen));
    KRVN_free(q);
  }
}

TEST(HmacKat, FetchedMacInPieces) {
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  ASSERT_NE(mac, nullptr);
  for (const Case &c : hmactest::rfc_cases()) {
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
    ASSERT_NE(ctx, nullptr);
    // The digest travels as a named parameter alongside the key, and the array must close with the
    // end marker.
    KRVN_PARAM params[2] = {
        KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, const_cast<char *>(c.alg.c_str()), 0),
        KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_MAC_init(ctx, c.key.data(), c.key.size(), params), 1) << c.where;
    EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), c.mac.size());
    // Pieces of 13 put the boundaries elsewhere than the 7-byte pieces of the classic test: 50
    // bytes go in as 13, 13, 13 and 11.
    for (size_t at = 0; at < c.msg.size(); at += 13)
      ASSERT_EQ(EVP_MAC_update(ctx, c.msg.data() + at, std::min<size_t>(13, c.msg.size() - at)), 1);
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t len = 0;
    ASSERT_EQ(EVP_MAC_final(ctx, out, &len, sizeof out), 1) << c.where;
    EXPECT_TRUE(same_prefix(c, out, len));
    EVP_MAC_CTX_free(ctx);
  }
  EVP_MAC_free(mac);
}

}  // namespace
