// The AES-SIV context: a flipped tag fails and wipes the output, one
// message per key unless "speed", associated-data strings kept apart
// (an empty one included), key lengths and the tag parameter.
#include <gtest/gtest.h>

#include "siv_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;
using pctest::last_reason;
using sivtest::Message;
using Prov = pctest::Cipher;

// RFC 5297 A.1.
const Message kA1{unhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"),
                  {unhex("101112131415161718191a1b1c1d1e1f2021222324252627")},
                  unhex("112233445566778899aabbccddee")};
const std::string kA1Sealed = "85632d07c6e8f37f950acd320a2ecc9340c02b9690c4dc04daef7f6afe5c";

TEST(SivContext, FlippedTagFailsAndWipes) {
  SIV_NEEDS_CMAC();
  for (size_t bit : {size_t{0}, size_t{8 * 8 + 7}, size_t{127}}) {
    SCOPED_TRACE(bit);
    Bytes sealed = unhex(kA1Sealed);
    sealed[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    Bytes written;
    EXPECT_FALSE(sivtest::open(kA1, sealed, &written).has_value());
    EXPECT_EQ(hex(written), hex(Bytes(kA1.text.size(), 0)));
  }
}

TEST(SivContext, SecondMessageNeedsSpeed) {
  SIV_NEEDS_CMAC();
  Prov ci(sivtest::row_for(32));
  ASSERT_EQ(ci.init(true, &kA1.key, nullptr), 1);
  ASSERT_EQ(hex(*sivtest::seal_on(ci, kA1)), kA1Sealed);
  Message text_only{kA1.key, {}, kA1.text};
  Bytes out;
  EXPECT_FALSE(sivtest::feed(ci, text_only, &out).has_value());

  // A new key set-up allows one more; "speed" any number.
  ASSERT_EQ(ci.init(true, &kA1.key, nullptr), 1);
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_SPEED, 1), 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sivtest::seal_on(ci, kA1).has_value()) << i;
}

TEST(SivContext, StringsAreKeptApart) {
  SIV_NEEDS_CMAC();
  const Bytes key = kA1.key, text = kA1.text;
  const auto tag_of = [&](std::vector<Bytes> strings) {
    auto s = sivtest::seal(Message{key, std::move(strings), text});
    EXPECT_TRUE(s.has_value());
    return s ? hex(Bytes(s->begin(), s->begin() + 16)) : std::string();
  };
  const Bytes ab{'A', 'B'}, cd{'C', 'D'}, abcd{'A', 'B', 'C', 'D'};
  EXPECT_NE(tag_of({ab, cd}), tag_of({abcd}));
  EXPECT_NE(tag_of({abcd, {}}), tag_of({abcd}));
}

// 16 bytes take the xor-end branch, 15 the padded one; both round-trip.
TEST(SivContext, BlockBoundaryMessages) {
  SIV_NEEDS_CMAC();
  for (size_t n : {size_t{15}, size_t{16}, size_t{17}}) {
    SCOPED_TRACE(n);
    const Message m{kA1.key, {kA1.strings[0]}, ctest::pattern(n, 7)};
    auto sealed = sivtest::seal(m);
    ASSERT_TRUE(sealed.has_value());
    auto opened = sivtest::open(m, *sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(hex(*opened), hex(m.text));
  }
}

TEST(SivContext, KeyLengthsAndTagParameter) {
  SIV_NEEDS_CMAC();
  Prov ci(sivtest::row_for(64));
  const Bytes short_key(32);
  EXPECT_EQ(ci.init(true, &short_key, nullptr), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(ci.set_size(KRVN_CIPHER_PARAM_KEYLEN, 64), 1);
  EXPECT_EQ(ci.set_size(KRVN_CIPHER_PARAM_KEYLEN, 32), 0);

  ASSERT_EQ(ci.init(false, nullptr, nullptr), 1);
  EXPECT_EQ(sivtest::set_tag(ci, Bytes(12)), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
  // While encrypting a tag is ignored, and so is the rest of the call.
  ASSERT_EQ(ci.init(true, nullptr, nullptr), 1);
  unsigned int speed = 1;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, 12),
                    KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_SPEED, &speed), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.set_params(p), 1);
}

}  // namespace
