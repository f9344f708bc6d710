/*
 * Checks the string type under the ASN.1 values: creation, setting by copy and by handover,
 * copying, comparison, freeing and joining several strings into one text. A string is a record of
 * length, type, data and flags, and most checks concern who owns the data buffer and which flag
 * bits survive an operation. Some flags change what freeing does: one marks a record that lives
 * inside another, one a buffer that is not the string's own. Several tests read the fields
 * directly, so they depend on the record's layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"
#include "tests/support/err_records.h"

namespace {

TEST(Asn1StringTest, NewIsZeroedWithItsType) {
  ASN1_STRING *s = ASN1_STRING_new();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ASN1_STRING_type(s), V_ASN1_OCTET_STRING);
  EXPECT_EQ(ASN1_STRING_length(s), 0);
  EXPECT_EQ(ASN1_STRING_get0_data(s), nullptr);
  EXPECT_EQ(s->flags, 0u);
  ASN1_STRING_free(s);
  ASN1_STRING *t = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ASN1_STRING_type(t), 12);
  ASN1_STRING_free(t);
  // Both free functions accept null, so clean-up code needs no test of its own.
  ASN1_STRING_free(nullptr);
  ASN1_STRING_clear_free(nullptr);
}

TEST(Asn1StringTest, SetTerminatesAndReusesLargerBuffers) {
  ERR_clear_error();
  ASN1_STRING *s = ASN1_STRING_new();
  ASSERT_NE(s, nullptr);
  // A length of -1 means "measure the text", which is impossible without data. The call fails but
  // records no error.
  EXPECT_EQ(ASN1_STRING_set(s, nullptr, -1), 0);
  EXPECT_TRUE(qtest::drain_errors().empty());
  // The source has 0x7f after the three bytes, so the zero found at data[3] must have been written
  // by the setter and not copied along.
  ASSERT_EQ(ASN1_STRING_set(s, "abc\x7f", 3), 1);
  EXPECT_EQ(ASN1_STRING_length(s), 3);
  EXPECT_EQ(s->data[3], 0);
  EXPECT_EQ(std::memcmp(s->data, "abc", 3), 0);
  ASSERT_EQ(ASN1_STRING_set(s, "longer text", -1), 1);
  EXPECT_EQ(ASN1_STRING_length(s), 11);
  EXPECT_STREQ(reinterpret_cast<const char *>(s->data), "longer text");
  const unsigned char *before = s->data;
  // A shorter value fits the present buffer, which is kept. Pointers to the old data then stay
  // valid but see the new contents.
  ASSERT_EQ(ASN1_STRING_set(s, "xy", 2), 1);
  EXPECT_EQ(s->data, before);
  EXPECT_STREQ(reinterpret_cast<const char *>(s->data), "xy");
  // Reserving only: room for the bytes and the terminator.
  ASSERT_EQ(ASN1_STRING_set(s, nullptr, 40), 1);
  EXPECT_EQ(ASN1_STRING_length(s), 40);
  // Writes all 40 reserved bytes and the one for the terminator, so a buffer that is one byte
  // short would be overrun here.
  std::memset(s->data, 'q', 41);
  // The largest int is refused as a length before the single source byte is read past its end. The
  // string must keep its earlier length of 40.
  EXPECT_EQ(ASN1_STRING_set(s, "a", 0x7fffffff), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 223);
  EXPECT_EQ(ASN1_STRING_length(s), 40);
  ASN1_STRING_clear_free(s);
}

TEST(Asn1StringTest, Set0TakesTheBuffer) {
  ASN1_STRING *s = ASN1_STRING_new();
  ASSERT_EQ(ASN1_STRING_set(s, "old", 3), 1);
  s->flags = 0x08 | 3;
  // The buffer must come from the library's allocator, because the string takes it over and
  // ASN1_STRING_free releases it.
  void *mine = KRVN_malloc(5);
  std::memcpy(mine, "fresh", 5);
  ASN1_STRING_set0(s, mine, 5);
  EXPECT_EQ(s->data, mine);
  EXPECT_EQ(ASN1_STRING_length(s), 5);
  // Handing over a buffer leaves the flags alone: 0x08 | 3 = 0x0b is still there.
  EXPECT_EQ(s->flags, 0x0bu);
  // Changes only the recorded length; the buffer stays the same.
  ASN1_STRING_length_set(s, 2);
  EXPECT_EQ(ASN1_STRING_length(s), 2);
  EXPECT_EQ(ASN1_STRING_data(s), mine);
  ASN1_STRING_free(s);
}

TEST(Asn1StringTest, CopyKeepsTheDestinationsEmbedBit) {
  ASN1_STRING *src = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  ASSERT_EQ(ASN1_STRING_set(src, "\x01\x02", 2), 1);
  // Only the low three bits of the count are kept, 0x0d & 7 = 5, and 0x08 marks the count as set.
  krvn_asn1_string_set_bits_left(src, 0x0d);
  EXPECT_EQ(src->flags, 0x08u | 5u);
  src->flags |= 0x40;
  // A record on the stack with the embed flag stands for a string stored inside a parent, whose
  // own memory must not be freed.
  ASN1_STRING embedded{};
  embedded.flags = ASN1_STRING_FLAG_EMBED;
  ASSERT_EQ(ASN1_STRING_copy(&embedded, src), 1);
  EXPECT_EQ(embedded.type, V_ASN1_BIT_STRING);
  // 0x80 is the destination's embed bit and the rest comes from the source. If the copy dropped
  // that bit, the free below would try to release stack memory.
  EXPECT_EQ(embedded.flags, 0x80u | 0x40u | 0x08u | 5u);
  EXPECT_EQ(ASN1_STRING_cmp(&embedded, src), 0);
  EXPECT_EQ(ASN1_STRING_copy(&embedded, nullptr), 0);
  // Frees only the buffer: the record lives on the stack.
  ASN1_STRING_free(&embedded);
  // The duplicate has its own data buffer but equal flags, so both strings can be freed
  // independently.
  ASN1_STRING *dup = ASN1_STRING_dup(src);
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup->data, src->data);
  EXPECT_EQ(dup->flags, src->flags);
  EXPECT_EQ(ASN1_STRING_dup(nullptr), nullptr);
  ASN1_STRING_free(dup);
  ASN1_STRING_free(src);
}

// With the NDEF flag the data pointer refers to memory that the string does not own. Here it is a
// stack array, so freeing it would be an error.
TEST(Asn1StringTest, PlaceholderBufferIsNotFreed) {
  unsigned char outside[4] = {1, 2, 3, 4};
  ASN1_STRING *s = ASN1_STRING_new();
  s->data = outside;
  s->length = 4;
  s->flags = ASN1_STRING_FLAG_NDEF;
  ASN1_STRING_clear_free(s);
  EXPECT_EQ(outside[0], 1);  // neither cleansed nor freed
}

TEST(Asn1StringTest, CompareOrdersByLengthContentThenType) {
  ASN1_STRING a{}, b{};
  unsigned char x[] = "abc", y[] = "abd";
  // The initialisers give length, type, data and flags in that order. With equal length and
  // content the result is the difference of the types, 12 - 22 = -10.
  a = {3, 12, x, 0};
  b = {3, 22, x, 0};
  EXPECT_EQ(ASN1_STRING_cmp(&a, &b), -10);
  // The length decides before the content and the type: 3 - 2 = 1.
  b = {2, 12, x, 0};
  EXPECT_EQ(ASN1_STRING_cmp(&a, &b), 1);
  b = {3, 12, y, 0};
  EXPECT_LT(ASN1_STRING_cmp(&a, &b), 0);
  a = {0, 4, nullptr, 0};
  b = {0, 3, nullptr, 0};
  EXPECT_EQ(ASN1_STRING_cmp(&a, &b), 1);
}

TEST(Asn1StringTest, JoinsUtf8Strings) {
  KORVANE_STACK *sk = KORVANE_sk_new_null();
  ASN1_STRING *one = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  ASN1_STRING *two = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  ASN1_STRING_set(one, "a", 1);
  ASN1_STRING_set(two, "b\0", 2);
  // An empty stack gives an empty text rather than null, so null is left to mean failure. The
  // result belongs to the caller.
  char *empty = krvn_sk_ASN1_UTF8STRING2text(sk, ", ", 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  KRVN_free(empty);
  KORVANE_sk_push(sk, one);
  KORVANE_sk_push(sk, two);
  char *t = krvn_sk_ASN1_UTF8STRING2text(sk, ", ", 0);
  ASSERT_NE(t, nullptr);
  // Compares six bytes instead of a C string, because the second value contains a zero byte that
  // would end the comparison early: 1 + 2 + 2 bytes and the terminator.
  EXPECT_EQ(std::string(t, 6), std::string("a, b\0\0", 6));
  KRVN_free(t);
  // The last argument limits the length of the text, and 0 means no limit. The joined text has 5
  // bytes, so a limit of 4 gives null instead of a shortened text.
  EXPECT_EQ(krvn_sk_ASN1_UTF8STRING2text(sk, ", ", 4), nullptr);
  // Without a separator the strings follow each other directly, 1 + 2 = 3 bytes, which is within
  // the limit of 5.
  char *plain = krvn_sk_ASN1_UTF8STRING2text(sk, nullptr, 5);
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain, "ab");
  KRVN_free(plain);
  KORVANE_sk_pop_free(sk, [](void *p) { ASN1_STRING_free(static_cast<ASN1_STRING *>(p)); });
}

}  // namespace
