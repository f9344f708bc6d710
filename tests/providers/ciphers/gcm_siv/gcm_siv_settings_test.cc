// The AES-GCM-SIV context: one message per direction unless "speed", the
// tag check at final (never answered by a tag of an earlier message), the
// additional data starting over at each initialisation, parameter
// refusals and duplication.
#include <gtest/gtest.h>

#include "gcm_siv_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;
using gstest::Message;
using pctest::last_reason;
using Prov = pctest::Cipher;

// RFC 8452 C.1, the cases with and without additional data.
const Message kWithAad{unhex("01000000000000000000000000000000"), unhex("030000000000000000000000"), unhex("01"),
                       unhex("0200000000000000")};
const std::string kWithAadSealed = "1e6daba35669f4273b0a1a2560969cdf790d99759abd1508";
const Message kPlain{kWithAad.key, kWithAad.nonce, {}, unhex("0100000000000000")};
const std::string kPlainSealed = "b5d839330ac7b786578782fff6013b815b287c22493a364c";

Bytes cut_tag(Bytes &sealed) {
  Bytes tag(sealed.end() - 16, sealed.end());
  sealed.erase(sealed.end() - 16, sealed.end());
  return tag;
}

TEST(GcmSivContext, SecondMessageNeedsSpeed) {
  Prov ci(gstest::row_for(16));
  ASSERT_EQ(ci.init(true, kPlain.key, kPlain.nonce), 1);
  auto first = gstest::seal_on(ci, kPlain);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(hex(*first), kPlainSealed);
  Bytes out(8);
  size_t outl = 0;
  EXPECT_EQ(ci.update(out.data(), &outl, out.size(), kPlain.text.data(), kPlain.text.size()), 0);

  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_SPEED, 1), 1);
  auto again = gstest::seal_on(ci, kPlain);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(hex(*again), kPlainSealed);
}

TEST(GcmSivContext, WrongOrMissingTagFailsAtFinal) {
  Bytes sealed = unhex(kPlainSealed);
  Bytes tag = cut_tag(sealed);
  tag[0] ^= 1;
  for (bool give_tag : {true, false}) {
    SCOPED_TRACE(give_tag);
    Prov ci(gstest::row_for(16));
    ASSERT_EQ(ci.init(false, kPlain.key, kPlain.nonce), 1);
    if (give_tag) {
      ASSERT_EQ(gstest::set_tag(ci, tag), 1);
    }
    Bytes out(sealed.size());
    size_t outl = 0;
    // The text is written before the tag is known to be right.
    ASSERT_EQ(ci.update(out.data(), &outl, out.size(), sealed.data(), sealed.size()), 1);
    EXPECT_EQ(outl, sealed.size());
    EXPECT_EQ(ci.final(nullptr, &outl, 0), 0);
  }
}

// A verified message, then a new initialisation: the final that follows
// answers for the empty message under the new nonce, not the old message.
TEST(GcmSivContext, FinalAfterReinitDoesNotReuseTheOldVerdict) {
  Bytes sealed = unhex(kPlainSealed);
  const Bytes tag = cut_tag(sealed);
  Prov ci(gstest::row_for(16));
  ASSERT_EQ(ci.init(false, kPlain.key, kPlain.nonce), 1);
  ASSERT_EQ(gstest::set_tag(ci, tag), 1);
  Bytes out(sealed.size());
  size_t outl = 0;
  ASSERT_EQ(ci.update(out.data(), &outl, out.size(), sealed.data(), sealed.size()), 1);
  ASSERT_EQ(ci.final(nullptr, &outl, 0), 1);

  ASSERT_EQ(ci.init(false, nullptr, nullptr), 1);
  EXPECT_EQ(ci.final(nullptr, &outl, 0), 0);

  // The empty message's own tag (RFC 8452 C.1) does open it.
  ASSERT_EQ(ci.init(false, nullptr, nullptr), 1);
  ASSERT_EQ(gstest::set_tag(ci, unhex("dc20e2d83f25705bb49e439eca56de25")), 1);
  EXPECT_EQ(ci.final(nullptr, &outl, 0), 1);
}

TEST(GcmSivContext, AdditionalDataStartsOverAtInit) {
  Prov ci(gstest::row_for(16));
  ASSERT_EQ(ci.init(true, kWithAad.key, kWithAad.nonce), 1);
  auto with = gstest::seal_on(ci, kWithAad);
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ(hex(*with), kWithAadSealed);
  ASSERT_EQ(ci.init(true, nullptr, nullptr), 1);
  auto without = gstest::seal_on(ci, kPlain);
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(hex(*without), kPlainSealed);
}

TEST(GcmSivContext, DuplicateCarriesAdditionalData) {
  Prov ci(gstest::row_for(16));
  ASSERT_EQ(ci.init(true, kWithAad.key, kWithAad.nonce), 1);
  size_t outl = 0;
  ASSERT_EQ(ci.update(nullptr, &outl, 1, kWithAad.aad.data(), 1), 1);
  Prov copy(ci.dispatch(), ci.dup());
  ASSERT_NE(copy.get(), nullptr);
  Message rest = kWithAad;
  rest.aad.clear();
  for (Prov *c : {&ci, &copy}) {
    auto sealed = gstest::seal_on(*c, rest);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(hex(*sealed), kWithAadSealed);
  }
}

TEST(GcmSivContext, Refusals) {
  Prov ci(gstest::row_for(16));
  const Bytes long_key(24), long_nonce(16);
  EXPECT_EQ(ci.init(true, &long_key, nullptr), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(ci.init(true, &kPlain.key, &long_nonce), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
  ASSERT_EQ(ci.init(false, kPlain.key, kPlain.nonce), 1);
  EXPECT_EQ(gstest::set_tag(ci, Bytes(12)), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
  EXPECT_EQ(ci.set_size(KRVN_CIPHER_PARAM_KEYLEN, 32), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(ci.set_size(KRVN_CIPHER_PARAM_KEYLEN, 16), 1);

  // The tag is read only after an encrypted message, and only whole.
  EXPECT_FALSE(gstest::get_tag(ci).has_value());
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
  ASSERT_EQ(ci.init(true, kPlain.key, kPlain.nonce), 1);
  EXPECT_FALSE(gstest::get_tag(ci).has_value());
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
  ASSERT_TRUE(gstest::seal_on(ci, kPlain).has_value());
  EXPECT_FALSE(gstest::get_tag(ci, 12).has_value());
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);

  Bytes out(4);
  size_t outl = 0;
  EXPECT_EQ(ci.update(out.data(), &outl, out.size(), kPlain.text.data(), kPlain.text.size()), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
}

}  // namespace
