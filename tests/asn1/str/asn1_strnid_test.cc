/*
 * Tests the table that ties an object number to size limits, permitted string types and flags, and
 * the conversion that obeys it. ASN1_STRING_set_by_NID looks up the row, combines its mask with
 * the global mask unless the row's flags forbid that, and then picks a string type or refuses the
 * text. Rows added at run time hide the built-in ones until a cleanup. Mask and added rows are
 * shared state, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace {

const unsigned char *text(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

// Builds the copy from the stored length, so a zero byte inside the value would not cut it short.
std::string bytes_of(const ASN1_STRING *s) {
  return std::string(reinterpret_cast<const char *>(s->data), static_cast<size_t>(s->length));
}

// Restores the global mask and drops added rows whatever a test did.
class StringTableTest : public ::testing::Test {
 protected:
  // The mask outlives a test, so the value found here is the one TearDown writes back.
  void SetUp() override { saved_ = ASN1_STRING_get_default_mask(); }
  void TearDown() override {
    ASN1_STRING_set_default_mask(saved_);
    ASN1_STRING_TABLE_cleanup();
    ERR_clear_error();
  }

 private:
  unsigned long saved_ = 0;
};

TEST_F(StringTableTest, BuiltInRowsBelongToTheirObjects) {
  // Pairs the short name with the expected row, so a number that has moved to another object fails
  // on the name before its limits are looked at.
  struct Row {
    const char *sn;
    ASN1_STRING_TABLE row;
  };
  // The row fields are object number, minimum size, maximum size, type mask and flags, with -1 for
  // no limit. So {14, 2, 2, 0x2, 0x2} asks for exactly two characters and carries the flag that
  // keeps the global mask out.
  const Row rows[] = {
      {"CN", {13, 1, 64, 0x2806, 0}},
      {"C", {14, 2, 2, 0x2, 0x2}},
      {"L", {15, 1, 128, 0x2806, 0}},
      {"ST", {16, 1, 128, 0x2806, 0}},
      {"O", {17, 1, 64, 0x2806, 0}},
      {"OU", {18, 1, 64, 0x2806, 0}},
      {"emailAddress", {48, 1, 128, 0x10, 0x2}},
      {"unstructuredName", {49, 1, -1, 0x2816, 0}},
      {"challengePassword", {54, 1, -1, 0x2816, 0}},
      {"unstructuredAddress", {55, 1, -1, 0x2806, 0}},
      {"GN", {99, 1, 32768, 0x2806, 0}},
      {"SN", {100, 1, 32768, 0x2806, 0}},
      {"initials", {101, 1, 32768, 0x2806, 0}},
      {"serialNumber", {105, 1, 64, 0x2, 0x2}},
      {"friendlyName", {156, -1, -1, 0x800, 0x2}},
      {"name", {173, 1, 32768, 0x2806, 0}},
      {"dnQualifier", {174, -1, -1, 0x2, 0x2}},
      {"DC", {391, 1, -1, 0x10, 0x2}},
      {"CSPName", {417, -1, -1, 0x800, 0x2}},
      {"mail", {460, 1, 256, 0x10, 0x2}},
      {"jurisdictionC", {957, 2, 2, 0x2, 0x2}},
      {"INN", {1004, 1, 12, 0x1, 0x2}},
      {"OGRN", {1005, 1, 13, 0x1, 0x2}},
      {"SNILS", {1006, 1, 11, 0x1, 0x2}},
      {"c3", {1090, 3, 3, 0x2, 0x2}},
      {"n3", {1091, 3, 3, 0x1, 0x2}},
      {"dnsName", {1092, 0, -1, 0x2000, 0x2}},
      {"id-on-SmtpUTF8Mailbox", {1208, 1, 128, 0x2000, 0x2}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.sn);
    EXPECT_STREQ(OBJ_nid2sn(r.row.nid), r.sn);
    const ASN1_STRING_TABLE *t = ASN1_STRING_TABLE_get(r.row.nid);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nid, r.row.nid);
    EXPECT_EQ(t->minsize, r.row.minsize);
    EXPECT_EQ(t->maxsize, r.row.maxsize);
    EXPECT_EQ(t->mask, r.row.mask);
    EXPECT_EQ(t->flags, r.row.flags);
  }
  // These numbers have no row. 12 and 19 sit right beside the run 13 to 18, and 1093 directly
  // follows 1092, so a search that settles for a neighbour would be caught.
  for (int nid : {0, 1, 12, 19, 1093, 100000, -1}) EXPECT_EQ(ASN1_STRING_TABLE_get(nid), nullptr);
}

TEST_F(StringTableTest, SetByNidFollowsTheRowAndTheGlobalMask) {
  struct Case {
    const char *what;
    unsigned long global_mask;
    int nid;
    const char *in;
    int type;  // 0: refused with reason
    int reason;
    const char *data;
  };
  // For rows without the no-mask flag the two masks are ANDed. Common name has 0x2806: with 0x2000
  // that leaves 0x2000 and gives UTF8String, with 0xFFFFFFFF everything stays and plain text
  // becomes PrintableString. With 0xFFFFD7FF only 0x0006 is left, and "a@b", which is not
  // printable text, falls to T61String. The email row carries the flag, so it yields IA5String
  // even under 0x2000.
  const Case cases[] = {
      {"country code", 0x2000, 14, "GB", V_ASN1_PRINTABLESTRING, 0, ""},
      {"country code of one letter", 0x2000, 14, "G", 0, 152, "minsize=2"},
      {"country code of three letters", 0x2000, 14, "GBR", 0, 151, "maxsize=2"},
      {"common name, initial mask", 0x2000, 13, "Quorix Test", V_ASN1_UTF8STRING, 0, ""},
      {"common name, every type", 0xFFFFFFFFUL, 13, "Quorix Test", V_ASN1_PRINTABLESTRING, 0, ""},
      {"common name with an at sign", 0xFFFFFFFFUL, 13, "a@b", V_ASN1_T61STRING, 0, ""},
      {"common name, nombstr", 0xFFFFD7FFUL, 13, "a@b", V_ASN1_T61STRING, 0, ""},
      {"email ignores the mask", 0x2000, 48, "a@b", V_ASN1_IA5STRING, 0, ""},
      {"email refuses 8-bit text", 0x2000, 48, "\xe9", 0, 124, ""},
      {"unlisted object", 0x2000, 0, "a@b", V_ASN1_UTF8STRING, 0, ""},
      {"unlisted object, every type", 0xFFFFFFFFUL, 0, "ab", V_ASN1_PRINTABLESTRING, 0, ""},
      {"INN digits", 0x2000, 1004, "0123456789", V_ASN1_NUMERICSTRING, 0, ""},
      {"INN with a letter", 0x2000, 1004, "01234x", 0, 124, ""},
      {"dnsName may be empty", 0x2000, 1092, "", V_ASN1_UTF8STRING, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    ASN1_STRING_set_default_mask(c.global_mask);
    ASN1_STRING *s = ASN1_STRING_set_by_NID(nullptr, text(c.in), -1, MBSTRING_ASC, c.nid);
    if (c.type == 0) {
      EXPECT_EQ(s, nullptr);
      const auto errs = qtest::drain_errors();
      // A refusal must queue exactly one error. Its data names the limit that was broken, as in
      // "minsize=2" for the single letter "G", and stays empty when a character is at fault.
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_ASN1, 0, c.reason));
      EXPECT_EQ(errs[0].data, c.data);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(bytes_of(s), c.in);
    // Into the caller's slot, which then holds the same string.
    ASN1_STRING *slot = nullptr;
    // EXPECT_EQ takes slot by reference, so the comparison sees the value the call has just stored
    // there and not the null from before.
    EXPECT_EQ(ASN1_STRING_set_by_NID(&slot, text(c.in), -1, MBSTRING_ASC, c.nid), slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ASN1_STRING_cmp(slot, s), 0);
    ASN1_STRING_free(slot);
    ASN1_STRING_free(s);
  }
}

TEST_F(StringTableTest, AddedRowsOverrideAndCleanupRestores) {
  // Kept to show later that the addition makes a row of its own and that the cleanup brings this
  // one back.
  const ASN1_STRING_TABLE *builtin = ASN1_STRING_TABLE_get(14);
  ASSERT_NE(builtin, nullptr);

  // For an object with a built-in row, -1 for a size and 0 for mask or flags mean "keep". The new
  // row therefore starts from {2, 2, 0x2} and changes just the maximum to 3.
  ASSERT_EQ(ASN1_STRING_TABLE_add(14, -1, 3, 0, 0), 1);
  ASN1_STRING_TABLE *added = ASN1_STRING_TABLE_get(14);
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, builtin);
  EXPECT_EQ(added->minsize, 2);
  EXPECT_EQ(added->maxsize, 3);
  EXPECT_EQ(added->mask, 0x2u);
  EXPECT_EQ(added->flags, STABLE_NO_MASK | STABLE_FLAGS_MALLOC);
  // The built-in row is left as it was.
  EXPECT_EQ(builtin->maxsize, 2);

  // A second addition changes the same row.
  ASSERT_EQ(ASN1_STRING_TABLE_add(14, 1, -1, 0x10, 0), 1);
  // The row is changed in place, so the pointer taken earlier still shows the current values. The
  // maximum stays 3 because -1 was passed for it.
  EXPECT_EQ(ASN1_STRING_TABLE_get(14), added);
  EXPECT_EQ(added->minsize, 1);
  EXPECT_EQ(added->maxsize, 3);
  EXPECT_EQ(added->mask, 0x10u);
  ASSERT_EQ(ASN1_STRING_TABLE_add(14, -1, -1, 0, STABLE_NO_MASK), 1);
  EXPECT_EQ(added->flags, STABLE_NO_MASK | STABLE_FLAGS_MALLOC);

  // Rows for objects the built-in table does not hold, added out of order.
  ASSERT_EQ(ASN1_STRING_TABLE_add(3000, 4, 8, 0x2000, 0), 1);
  // With no built-in row to start from, the same "keep" arguments leave the defaults: no size
  // limits and an empty mask.
  ASSERT_EQ(ASN1_STRING_TABLE_add(2000, -1, -1, 0, 0), 1);
  ASSERT_EQ(ASN1_STRING_TABLE_add(2500, -1, -1, 0x2, STABLE_NO_MASK), 1);
  const ASN1_STRING_TABLE *r3000 = ASN1_STRING_TABLE_get(3000);
  ASSERT_NE(r3000, nullptr);
  EXPECT_EQ(r3000->nid, 3000);
  EXPECT_EQ(r3000->minsize, 4);
  EXPECT_EQ(r3000->maxsize, 8);
  EXPECT_EQ(r3000->mask, 0x2000u);
  EXPECT_EQ(r3000->flags, STABLE_FLAGS_MALLOC);
  const ASN1_STRING_TABLE *r2000 = ASN1_STRING_TABLE_get(2000);
  ASSERT_NE(r2000, nullptr);
  EXPECT_EQ(r2000->minsize, -1);
  EXPECT_EQ(r2000->maxsize, -1);
  EXPECT_EQ(r2000->mask, 0u);
  EXPECT_EQ(ASN1_STRING_TABLE_get(2500)->flags, STABLE_NO_MASK | STABLE_FLAGS_MALLOC);
  EXPECT_NE(ASN1_STRING_TABLE_get(13), nullptr);

  // The added rows decide conversions.
  ASN1_STRING *s = ASN1_STRING_set_by_NID(nullptr, text("abc"), -1, MBSTRING_ASC, 3000);
  EXPECT_EQ(s, nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].data, "minsize=4");
  // Row 14 now allows one to three characters with mask 0x10, so the same text passes and becomes
  // IA5String, where the built-in row would have refused three letters.
  s = ASN1_STRING_set_by_NID(nullptr, text("abc"), -1, MBSTRING_ASC, 14);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, V_ASN1_IA5STRING);
  ASN1_STRING_free(s);

  // The pointers to added rows must not be used after this call, so from here on just builtin and
  // fresh lookups are compared.
  ASN1_STRING_TABLE_cleanup();
  EXPECT_EQ(ASN1_STRING_TABLE_get(14), builtin);
  EXPECT_EQ(ASN1_STRING_TABLE_get(3000), nullptr);
  // A second cleanup finds no added rows and must cope with that.
  ASN1_STRING_TABLE_cleanup();
}

TEST_F(StringTableTest, MaskAndRowsAreEachOpenersOwn) {
  ASN1_STRING_set_default_mask(0x10);
  ASSERT_EQ(ASN1_STRING_TABLE_add(3000, 1, 2, 0x2, 0), 1);
  {
    // While this object lives, the calls work on the state of another opener. The closing brace
    // ends it and the first opener's mask and rows are in force again.
    qtest::FreshOpener other;
    EXPECT_EQ(ASN1_STRING_get_default_mask(), 0x2000u);
    EXPECT_EQ(ASN1_STRING_TABLE_get(3000), nullptr);
    ASSERT_EQ(ASN1_STRING_TABLE_add(3001, 1, 2, 0x2, 0), 1);
    // Must drop row 3001 and leave the outer opener's row 3000 alone, which is looked up after the
    // block.
    ASN1_STRING_TABLE_cleanup();
  }
  EXPECT_EQ(ASN1_STRING_get_default_mask(), 0x10u);
  EXPECT_NE(ASN1_STRING_TABLE_get(3000), nullptr);
  EXPECT_EQ(ASN1_STRING_TABLE_get(3001), nullptr);
}

}  // namespace
