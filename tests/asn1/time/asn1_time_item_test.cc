/*
 * Checks the ASN1_TIME item through its descriptor, its DER functions and its duplicating
 * functions. One table drives the DER work: a row that decodes is encoded again, compared byte for
 * byte with its input and then duplicated, while a row that is no time must be refused. The last
 * test does the same for the UTCTime and GeneralizedTime duplicators, on values made from a time
 * value. Results are heap values that the tests free themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "tests/support/kat_file.h"

namespace {

TEST(Asn1TimeItem, IsAStringOfEitherTimeType) {
  const ASN1_ITEM *it = ASN1_TIME_it();
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->itype, ASN1_ITYPE_MSTRING);
  // For a multi-string item this field is a mask of accepted types, not a single tag: 0xC000 has
  // two bits set, one for each time type.
  EXPECT_EQ(it->utype, 0xC000);
  EXPECT_EQ(it->size, static_cast<int32_t>(sizeof(ASN1_STRING)));
  EXPECT_STREQ(it->sname, "ASN1_TIME");
  ASN1_TIME *t = ASN1_TIME_new();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->length, 0);
  ASN1_TIME_free(t);
  ASN1_TIME_free(nullptr);
}

TEST(Asn1TimeItem, EncodingsOfBothTypes) {
  struct Case {
    const char *der_hex;
    int type;  // 0: not a time
    const char *text;
  };
  // Tag 17 is UTCTime and tag 18 GeneralizedTime, followed by the length and the ASCII text. The
  // third and fourth rows drop the final Z and shorten the length to match, so their framing is
  // right and the content is at fault. The last two carry a valid UTCTime text under the tags of
  // other string types.
  const Case cases[] = {
      {"170D3439313233313233353935395A", V_ASN1_UTCTIME, "491231235959Z"},
      {"180F32303530303130313030303030305A", V_ASN1_GENERALIZEDTIME, "20500101000000Z"},
      {"170C343931323331323335393539", 0, nullptr},
      {"180E3230353030313031303030303030", 0, nullptr},
      {"040D3439313233313233353935395A", 0, nullptr},
      {"0C0D3439313233313233353935395A", 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.der_hex);
    const auto der = qtest::unhex(c.der_hex);
    const unsigned char *p = der.data();
    ASN1_TIME *t = d2i_ASN1_TIME(nullptr, &p, static_cast<long>(der.size()));
    if (c.type == 0) {
      EXPECT_EQ(t, nullptr);
      // A refused decode must leave the input pointer at the start, whereas success moves it past
      // the bytes consumed.
      EXPECT_EQ(p, der.data());
      ERR_clear_error();
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(p, der.data() + der.size());
    EXPECT_EQ(t->type, c.type);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t->data), static_cast<size_t>(t->length)),
              c.text);
    // A null buffer pointer asks the encoder to allocate, so the result is released with
    // KRVN_free.
    unsigned char *out = nullptr;
    const int n = i2d_ASN1_TIME(t, &out);
    ASSERT_EQ(n, static_cast<int>(der.size()));
    EXPECT_EQ(qtest::hex(out, static_cast<size_t>(n)), qtest::hex(der.data(), der.size()));
    KRVN_free(out);

    ASN1_TIME *copy = ASN1_TIME_dup(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, t);
    EXPECT_EQ(ASN1_STRING_cmp(copy, t), 0);
    ASN1_TIME_free(copy);
    ASN1_TIME_free(t);
  }
  EXPECT_EQ(ASN1_TIME_dup(nullptr), nullptr);
}

TEST(Asn1TimeItem, TypedDuplicates) {
  // One day after the epoch is 1970-01-02. That year lies in the UTCTime range, so the value suits
  // the UTCTime duplicator; the GeneralizedTime one needs the conversion below first.
  ASN1_TIME *u = ASN1_TIME_set(nullptr, 86400);
  ASSERT_NE(u, nullptr);
  ASN1_UTCTIME *uc = ASN1_UTCTIME_dup(u);
  ASSERT_NE(uc, nullptr);
  EXPECT_EQ(ASN1_STRING_cmp(uc, u), 0);
  ASN1_STRING_free(uc);
  ASN1_GENERALIZEDTIME *g = ASN1_TIME_to_generalizedtime(u, nullptr);
  ASSERT_NE(g, nullptr);
  ASN1_GENERALIZEDTIME *gc = ASN1_GENERALIZEDTIME_dup(g);
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(ASN1_STRING_cmp(gc, g), 0);
  EXPECT_EQ(gc->type, V_ASN1_GENERALIZEDTIME);
  ASN1_STRING_free(gc);
  ASN1_STRING_free(g);
  ASN1_STRING_free(u);
  EXPECT_EQ(ASN1_UTCTIME_dup(nullptr), nullptr);
  EXPECT_EQ(ASN1_GENERALIZEDTIME_dup(nullptr), nullptr);
}

}  // namespace
