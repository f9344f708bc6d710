// The known-answer cases through the envelope: the three AES-GCM rows
// fetched by name, alias and object identifier, additional data and text
// fed whole and in pieces, both directions, with the portable and the
// vector-permute key set-up; and a changed tag, text or header refused.
#include <gtest/gtest.h>

#include "gcm_support.h"

namespace {

using namespace gcmtest;
using pctest::Caps;
using pctest::CapsScope;

const char *oid(size_t key_bytes) {
  switch (key_bytes) {
    case 16:
      return "2.16.840.1.101.3.4.1.6";
    case 24:
      return "2.16.840.1.101.3.4.1.26";
    default:
      return "2.16.840.1.101.3.4.1.46";
  }
}

class GcmKat : public ::testing::TestWithParam<Caps> {};

TEST_P(GcmKat, EveryCaseByEveryNameWholeAndInPieces) {
  CapsScope caps(GetParam().word);
  const auto cases = known_answers();
  for (const Case &c : cases) {
    const std::string alias = "id-aes" + std::to_string(c.key.size() * 8) + "-GCM";
    for (const std::string &name : {row_name(c.key.size()), alias, std::string(oid(c.key.size()))}) {
      SCOPED_TRACE(c.where + " as " + name);
      Fetched cipher = fetch(name);
      ASSERT_NE(cipher, nullptr);
      EXPECT_EQ(EVP_CIPHER_is_a(cipher.get(), row_name(c.key.size()).c_str()), 1);
      for (size_t piece : {0, 1, 17, 49, 3075}) {
        const Sealed s = seal(cipher.get(), c, piece);
        ASSERT_TRUE(s.ok) << "piece " << piece;
        EXPECT_EQ(hex(s.ct), hex(c.ct)) << "piece " << piece;
        EXPECT_EQ(hex(s.tag), hex(c.tag)) << "piece " << piece;
        Bytes pt;
        EXPECT_TRUE(open(cipher.get(), c, piece, c.tag, &pt)) << "piece " << piece;
        EXPECT_EQ(hex(pt), hex(c.pt)) << "piece " << piece;
      }
    }
  }
}

// Any changed bit of tag, text or additional data fails at final; a
// shortened expected tag is checked on its own length.
TEST_P(GcmKat, ChangedMessagesAreRefused) {
  CapsScope caps(GetParam().word);
  for (const Case &c : known_answers()) {
    SCOPED_TRACE(c.where);
    Fetched cipher = fetch(row_name(c.key.size()));
    Bytes pt;
    Bytes tag = c.tag;
    tag[15] ^= 0x80;
    EXPECT_FALSE(open(cipher.get(), c, 0, tag, &pt));
    EXPECT_TRUE(open(cipher.get(), c, 0, Bytes(c.tag.begin(), c.tag.begin() + 12), &pt));
    tag = Bytes(c.tag.begin(), c.tag.begin() + 12);
    tag[0] ^= 1;
    EXPECT_FALSE(open(cipher.get(), c, 0, tag, &pt));
    if (!c.ct.empty()) {
      Case changed = c;
      changed.ct[c.ct.size() / 2] ^= 4;
      EXPECT_FALSE(open(cipher.get(), changed, 17, c.tag, &pt));
    }
    if (!c.aad.empty()) {
      Case changed = c;
      changed.aad.back() ^= 1;
      EXPECT_FALSE(open(cipher.get(), changed, 49, c.tag, &pt));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, GcmKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

}  // namespace
