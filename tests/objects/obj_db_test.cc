/*
 * Checks look-ups between numbers, names and encodings, first against the built-in objects and
 * then with objects added at run time. The ObjDbTest cases only read, while the ObjAddedTest cases
 * register objects in an opener of their own, which is why each can count on new numbers starting
 * at 1324. Failures are judged by return value and by the last queued error, read through
 * last_code and last_reason.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/objects/obj_local.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace {

// Gives the newest error as a packed code, or 0 when none was queued, so comparing with 0 checks
// that a call stayed silent.
uint32_t last_code() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? 0 : errs.back().code;
}

int last_reason() {
  const uint32_t code = last_code();
  return ERR_GET_REASON(code);
}

TEST(ObjDbTest, NidLookups) {
  ERR_clear_error();
  ASN1_OBJECT *undef = OBJ_nid2obj(0);
  ASSERT_NE(undef, nullptr);
  EXPECT_STREQ(undef->sn, "UNDEF");
  EXPECT_STREQ(undef->ln, "undefined");
  EXPECT_EQ(last_code(), 0u);
  // 118 and 1054 lie inside the built-in range but have no row. 1324 is the first number past it,
  // the one a first addition would get, and -1 tests the lower bound.
  for (int nid : {118, 1324, -1, 1054}) {
    EXPECT_EQ(OBJ_nid2obj(nid), nullptr) << nid;
    const uint32_t code = last_code();
    EXPECT_EQ(ERR_GET_LIB(code), ERR_LIB_OBJ);
    EXPECT_EQ(ERR_GET_REASON(code), 101) << nid;
    EXPECT_EQ(OBJ_nid2sn(nid), nullptr);
    EXPECT_EQ(OBJ_nid2ln(nid), nullptr);
  }
  ERR_clear_error();
  EXPECT_STREQ(OBJ_nid2ln(1), "RSA Data Security, Inc.");
  EXPECT_STREQ(OBJ_nid2sn(11), "X500");
  EXPECT_STREQ(OBJ_nid2ln(11), "directory services (X.500)");
  EXPECT_STREQ(OBJ_nid2sn(1322), "id-kp-wisun-fan-device");
}

TEST(ObjDbTest, NameLookupsAndTextConversions) {
  ERR_clear_error();
  EXPECT_EQ(OBJ_sn2nid("NULL"), 1323);
  // Rows 393, 404 and 1323 share this long name, so the answer depends on where the search lands.
  // The short name above has a single right answer.
  const int null_ln = OBJ_ln2nid("NULL");
  EXPECT_TRUE(null_ln == 393 || null_ln == 404 || null_ln == 1323) << null_ln;
  EXPECT_EQ(OBJ_sn2nid("rsaEncryption"), 6);
  EXPECT_EQ(OBJ_ln2nid("rsaEncryption"), 6);
  EXPECT_EQ(OBJ_sn2nid("no such name"), 0);
  EXPECT_EQ(OBJ_ln2nid("no such name"), 0);
  EXPECT_EQ(last_code(), 0u);
  // Rows 379 and 676 both stand for 1.3, so either number is correct.
  const int org = OBJ_txt2nid("1.3");
  EXPECT_TRUE(org == 379 || org == 676) << org;
  EXPECT_EQ(OBJ_txt2nid("X500"), 11);
  EXPECT_EQ(OBJ_txt2nid("1.2.840.113549.1.1.1"), 6);
  ASN1_OBJECT *by_name = OBJ_txt2obj("rsaEncryption", 0);
  // With 1 as the last argument only dotted numbers are accepted, so the same name that works with
  // 0 is refused below with reason 122.
  ASN1_OBJECT *by_number = OBJ_txt2obj("1.2.840.113549.1.1.1", 1);
  EXPECT_EQ(by_name, OBJ_nid2obj(6));
  EXPECT_EQ(by_number, by_name);
  EXPECT_EQ(OBJ_txt2obj("rsaEncryption", 1), nullptr);
  EXPECT_EQ(last_reason(), 122);
  EXPECT_EQ(OBJ_txt2obj("notAName", 0), nullptr);
  const uint32_t code = last_code();
  EXPECT_EQ(ERR_GET_LIB(code), ERR_LIB_OBJ);
  EXPECT_EQ(ERR_GET_REASON(code), 103);
  // A well-formed number that no row has yields a new object, which the caller must free. It is
  // not entered in the table: the look-up of the same text further down still gives 0.
  ASN1_OBJECT *fresh = OBJ_txt2obj("1.2.3.4.5", 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(OBJ_obj2nid(fresh), 0);
  ASN1_OBJECT_free(fresh);
  EXPECT_EQ(OBJ_txt2nid("1.2.3.4.5"), 0);
  EXPECT_EQ(OBJ_obj2nid(nullptr), 0);
}

TEST(ObjDbTest, BsearchPassesFlags) {
  const int values[] = {1, 3, 3, 3, 7};
  auto cmp = [](const void *a, const void *b) {
    return *static_cast<const int *>(a) - *static_cast<const int *>(b);
  };
  const int three = 3, four = 4;
  EXPECT_EQ(OBJ_bsearch(&four, values, 5, sizeof(int), cmp), nullptr);
  // Without a match this flag returns an element near the place where the search ended instead of
  // null. Which neighbour it is stays open, so only non-null is checked.
  EXPECT_NE(OBJ_bsearch_ex(&four, values, 5, sizeof(int), cmp, OBJ_BSEARCH_VALUE_ON_NOMATCH),
            nullptr);
  // The value 3 sits at indexes 1 to 3, and the flag demands the first of the run, index 1.
  EXPECT_EQ(OBJ_bsearch_ex(&three, values, 5, sizeof(int), cmp, OBJ_BSEARCH_FIRST_VALUE_ON_MATCH),
            &values[1]);
}

// Additions live in the opener: each test gets one of its own.
class ObjAddedTest : public ::testing::Test {
 protected:
  qtest::FreshOpener opener_;
};

TEST_F(ObjAddedTest, CreateHandsOutNewNidsAndFindsThem) {
  ERR_clear_error();
  const int first = OBJ_create("1.3.6.1.4.1.55555.1", "quorixTestOne", "Quorix test one");
  EXPECT_EQ(first, 1324);
  // A missing long name is allowed. Asking for it later gives null and, unlike an unknown number,
  // queues no error, as the check of last_code below confirms.
  EXPECT_EQ(OBJ_create("1.3.6.1.4.1.55555.2", "quorixTestTwo", nullptr), 1325);
  EXPECT_EQ(OBJ_sn2nid("quorixTestOne"), 1324);
  EXPECT_EQ(OBJ_ln2nid("Quorix test one"), 1324);
  EXPECT_EQ(OBJ_txt2nid("1.3.6.1.4.1.55555.1"), 1324);
  EXPECT_EQ(OBJ_txt2nid("quorixTestTwo"), 1325);
  EXPECT_STREQ(OBJ_nid2sn(1325), "quorixTestTwo");
  EXPECT_EQ(OBJ_nid2ln(1325), nullptr);
  EXPECT_EQ(last_code(), 0u);
  ASN1_OBJECT *added = OBJ_nid2obj(1324);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(OBJ_txt2obj("1.3.6.1.4.1.55555.1", 1), added);
  ASN1_OBJECT_free(added);  // harmless: the table owns it
  EXPECT_STREQ(OBJ_nid2sn(1324), "quorixTestOne");
  char buf[64];
  // With 0 as the last argument the long name is preferred to the dotted number. The result 15 is
  // the length of "Quorix test one" without its terminator.
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof(buf), added, 0), 15);
  EXPECT_STREQ(buf, "Quorix test one");

  // Three collisions follow, each refused with reason 102: a short name already added, the number
  // of a built-in row under a new name, and the number of an added object under a new name.
  EXPECT_EQ(OBJ_create("1.3.6.1.4.1.55555.9", "quorixTestOne", nullptr), 0);
  EXPECT_EQ(last_reason(), 102);
  EXPECT_EQ(OBJ_create("1.2.840.113549.1.1.1", "newName", nullptr), 0);
  EXPECT_EQ(last_reason(), 102);
  EXPECT_EQ(OBJ_create("1.3.6.1.4.1.55555.1", "otherName", nullptr), 0);
  EXPECT_EQ(last_reason(), 102);
  EXPECT_EQ(OBJ_create(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(last_code(), static_cast<uint32_t>(ERR_PACK(ERR_LIB_OBJ, 0, ERR_R_PASSED_INVALID_ARGUMENT)));
  // A first arc can only be 0, 1 or 2, so 9.9 cannot be encoded and the failure comes from parsing
  // the number, not from a collision.
  EXPECT_EQ(OBJ_create("9.9", "bad", nullptr), 0);
  EXPECT_EQ(last_reason(), 122);
}

TEST_F(ObjAddedTest, NameOnlyObjectHasNoEncoding) {
  const int nid = OBJ_create(nullptr, "quorixNameOnly", nullptr);
  ASSERT_EQ(nid, 1324);
  EXPECT_EQ(OBJ_sn2nid("quorixNameOnly"), nid);
  EXPECT_EQ(OBJ_nid2ln(nid), nullptr);
  EXPECT_EQ(last_code(), 0u);
  // An object created without a number is found by name, but its content is empty.
  EXPECT_EQ(OBJ_length(OBJ_nid2obj(nid)), 0u);
}

TEST_F(ObjAddedTest, AddObjectKeepsItsNidAndSupersedesOlderNames) {
  // The call returns the first number of the block it reserves: asking for 2 takes 1324 and 1325,
  // so the next call sees 1326. Asking for 0 reads the counter without reserving.
  EXPECT_EQ(OBJ_new_nid(2), 1324);
  EXPECT_EQ(OBJ_new_nid(0), 1326);
  // Content bytes of 1.3.6.1.4.1.55555.7. The arc 55555 takes three bytes in base 128: 3 * 16384 +
  // 50 * 128 + 3.
  unsigned char enc[] = {0x2b, 0x06, 0x01, 0x04, 0x01, 0x83, 0xb2, 0x03, 0x07};
  ASN1_OBJECT *o = ASN1_OBJECT_create(1400, enc, sizeof(enc), "quorixAdded", "Quorix added");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(OBJ_add_object(o), 1400);
  // The look-ups after this free must still work, so the table cannot depend on the caller's
  // record.
  ASN1_OBJECT_free(o);
  ASN1_OBJECT *again = ASN1_OBJECT_create(1401, enc, sizeof(enc), "quorixAdded", nullptr);
  EXPECT_EQ(OBJ_add_object(again), 1401);
  ASN1_OBJECT_free(again);
  // The second object has the same short name and content, so both now lead to 1401. It brought no
  // long name, so that one still leads to 1400, which also stays reachable by number.
  EXPECT_EQ(OBJ_sn2nid("quorixAdded"), 1401);
  EXPECT_EQ(OBJ_ln2nid("Quorix added"), 1400);
  ASN1_OBJECT probe{};
  probe.data = enc;
  probe.length = sizeof(enc);
  EXPECT_EQ(OBJ_obj2nid(&probe), 1401);
  EXPECT_NE(OBJ_nid2obj(1400), nullptr);
}

// A line holds the number, the short name and, optionally, a long name that runs to the end of the
// line; spaces or a tab separate them. The line starting with # is not skipped as a comment but
// ends the reading, so the result is 2 and quorixEight is never created.
TEST_F(ObjAddedTest, CreateObjectsReadsLinesUntilABadOne) {
  BIO *b = BIO_new(BIO_s_mem());
  const char text[] =
      "1.3.6.1.4.1.55555.5 quorixFive   Quorix number five\n"
      "1.3.6.1.4.1.55555.6\tquorixSix\n"
      "#1.3.6.1.4.1.55555.7 quorixSeven\n"
      "1.3.6.1.4.1.55555.8 quorixEight\n";
  BIO_write(b, text, static_cast<int>(std::strlen(text)));
  EXPECT_EQ(OBJ_create_objects(b), 2);
  BIO_free(b);
  EXPECT_EQ(OBJ_ln2nid("Quorix number five"), 1324);
  EXPECT_EQ(OBJ_sn2nid("quorixSix"), 1325);
  EXPECT_EQ(OBJ_nid2ln(1325), nullptr);
  EXPECT_EQ(OBJ_sn2nid("quorixEight"), 0);
}

}  // namespace
