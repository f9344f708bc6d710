// The entries of a name: RDN numbers on insertion and deletion, lookups,
// entry text, and entries made from objects, NIDs and field names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/x509/name/name_fixture.h"

namespace {

using qtest::NamePtr;

// Checks the entry list of a name and the entries themselves. Each entry carries the number of its
// RDN, and neighbours with the same number form one multi-valued RDN. Insertion and deletion must
// keep these numbers starting at 0 and free of gaps, which sets_of makes visible after each
// change. The remaining tests cover searching by attribute, copying a value out as text, the
// errors of failed creation, and how the requested type decides the stored string type.
constexpr int kNidCommonName = 13;
constexpr int kNidDomainComponent = 391;

// Goes through the public accessors, so a null name gives an empty list rather than a crash: its
// count is 0.
std::vector<int> sets_of(const X509_NAME *n) {
  std::vector<int> sets;
  for (int i = 0; i < X509_NAME_count_entries(n); i++)
    sets.push_back(X509_NAME_ENTRY_set_number(X509_NAME_entry_at(n, i)));
  return sets;
}

NamePtr three_rdns() { return qtest::build_name({{"C", "DE"}, {"O", "Acme"}, {"CN", "x"}}); }

const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

TEST(NameEntries, AddNumbersTheRdns) {
  struct Case {
    // loc is the insert position, and -1 or a position past the end appends. A set of 0 opens a
    // new RDN, -1 joins the RDN of the entry before, and another value joins the RDN of the entry
    // now at loc.
    int loc, set;
    const char *text;
    std::vector<int> sets;
  } const cases[] = {
      {-1, 0, "/C=DE/O=Acme/CN=x/OU=n", {0, 1, 2, 3}},
      {99, -1, "/C=DE/O=Acme/CN=x+OU=n", {0, 1, 2, 2}},
      {0, -1, "/OU=n/C=DE/O=Acme/CN=x", {0, 1, 2, 3}},
      {2, -1, "/C=DE/O=Acme+OU=n/CN=x", {0, 1, 1, 2}},
      {1, 1, "/C=DE/OU=n+O=Acme/CN=x", {0, 1, 1, 2}},
      {1, 0, "/C=DE/OU=n/O=Acme/CN=x", {0, 1, 2, 3}},
      {0, 5, "/OU=n+C=DE/O=Acme/CN=x", {0, 0, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "loc " << c.loc << " set " << c.set);
    NamePtr n = three_rdns();
    // With loc 1 and set 1 the new entry shares number 1 with O and nothing moves. With loc 1 and
    // set 0 it takes number 1 alone, so O becomes 2 and CN becomes 3. At loc 0 there is no entry
    // before, so set -1 opens a new RDN instead.
    ASSERT_EQ(X509_NAME_add_entry_by_txt(n.get(), "OU", MBSTRING_ASC, bytes("n"), -1, c.loc, c.set),
              1);
    EXPECT_EQ(qtest::oneline(n.get()), c.text);
    EXPECT_EQ(sets_of(n.get()), c.sets);
  }
  NamePtr empty(X509_NAME_new());
  // In an empty name there is no RDN to join, so the requested 3 is not stored and numbering
  // starts at 0.
  ASSERT_EQ(X509_NAME_add_entry_by_txt(empty.get(), "CN", MBSTRING_ASC, bytes("a"), -1, -1, 3), 1);
  EXPECT_EQ(sets_of(empty.get()), std::vector<int>{0});
  EXPECT_EQ(X509_NAME_add_entry(nullptr, X509_NAME_entry_at(empty.get(), 0), -1, 0), 0);
}

// The starting numbers are 0, 1, 2, 2, 3. Deleting L removes the whole of RDN 1, so the later ones
// move down to 1, 1, 2. Deleting O leaves OU in RDN 2, so no number changes.
TEST(NameEntries, DeleteClosesTheGapOfALoneRdn) {
  struct Case {
    const char *what;
    int loc;
    std::vector<int> sets;
  } const cases[] = {
      {"middle RDN alone", 1, {0, 1, 1, 2}},
      {"first RDN alone", 0, {0, 1, 1, 2}},
      {"one of two", 2, {0, 1, 2, 3}},
      {"the last entry", 3, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // C=DE / L=B / O=Acme + OU=R / CN=x
    NamePtr n = qtest::build_name(
        {{"C", "DE"}, {"L", "B"}, {"O", "Acme"}, {"OU", "R", true}, {"CN", "x"}});
    // Drops CN first so that position 3, OU, really is the last entry and nothing follows it to
    // renumber.
    if (c.loc == 3) X509_NAME_ENTRY_free(X509_NAME_delete_entry(n.get(), 4));
    // The deleted entry passes to the caller, who must free it.
    qtest::EntryPtr gone(X509_NAME_delete_entry(n.get(), c.loc));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(sets_of(n.get()), c.sets);
  }
  NamePtr n = three_rdns();
  EXPECT_EQ(X509_NAME_delete_entry(n.get(), 3), nullptr);
  // Here -1 is out of range. It does not mean the last entry, unlike the location given when
  // adding.
  EXPECT_EQ(X509_NAME_delete_entry(n.get(), -1), nullptr);
  EXPECT_EQ(X509_NAME_delete_entry(nullptr, 0), nullptr);
}

TEST(NameEntries, Lookups) {
  NamePtr n = qtest::build_name({{"CN", "abcdef"}, {"DC", "example"}, {"DC", "org"}});
  // The search starts after the given position, so -1 or anything lower covers the whole name.
  // Passing the last hit back in, 1 here, finds the next one at 2.
  EXPECT_EQ(X509_NAME_find_entry_by_nid(n.get(), kNidDomainComponent, -1), 1);
  EXPECT_EQ(X509_NAME_find_entry_by_nid(n.get(), kNidDomainComponent, -7), 1);
  EXPECT_EQ(X509_NAME_find_entry_by_nid(n.get(), kNidDomainComponent, 1), 2);
  EXPECT_EQ(X509_NAME_find_entry_by_nid(n.get(), kNidDomainComponent, 2), -1);
  // An unknown NID gives -2, apart from the -1 for an attribute that is not in the name.
  EXPECT_EQ(X509_NAME_find_entry_by_nid(n.get(), 99999, -1), -2);
  EXPECT_EQ(X509_NAME_find_entry_by_nid(nullptr, kNidCommonName, -1), -1);
  EXPECT_EQ(X509_NAME_find_entry_by_object(n.get(), OBJ_nid2obj(kNidCommonName), -1), 0);
  EXPECT_EQ(X509_NAME_count_entries(nullptr), 0);
  EXPECT_EQ(X509_NAME_entry_at(n.get(), 3), nullptr);
  EXPECT_EQ(X509_NAME_entry_at(n.get(), -1), nullptr);

  char buf[16];
  // The size counts the terminator: 4 leaves room for "abc", and the result is the 3 characters
  // copied, not the full length of 6.
  EXPECT_EQ(X509_NAME_get_text_by_nid(n.get(), kNidCommonName, buf, 4), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(X509_NAME_get_text_by_nid(n.get(), kNidCommonName, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "abcdef");
  // A null buffer asks for the full length, without the terminator. A real buffer of size 0 gives
  // 0 instead.
  EXPECT_EQ(X509_NAME_get_text_by_nid(n.get(), kNidCommonName, nullptr, 0), 6);
  EXPECT_EQ(X509_NAME_get_text_by_nid(n.get(), kNidCommonName, buf, 0), 0);
  EXPECT_EQ(X509_NAME_get_text_by_nid(n.get(), 14, buf, sizeof buf), -1);
  // The text lookup folds both misses into -1, so a caller cannot tell an unknown NID from an
  // absent attribute here.
  EXPECT_EQ(X509_NAME_get_text_by_nid(n.get(), 99999, buf, sizeof buf), -1);
}

TEST(NameEntries, CreationFailures) {
  ERR_clear_error();
  EXPECT_EQ(X509_NAME_ENTRY_create_by_txt(nullptr, "noSuchField", MBSTRING_ASC, bytes("x"), -1),
            nullptr);
  std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_X509);
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), X509_R_INVALID_FIELD_NAME);
  // The error data carries the rejected field name, so a caller can report which one was wrong.
  EXPECT_EQ(errs.back().data, "name=noSuchField");

  EXPECT_EQ(X509_NAME_ENTRY_create_by_NID(nullptr, 99999, MBSTRING_ASC, bytes("x"), -1), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_NID);
  ERR_clear_error();

  EXPECT_EQ(X509_NAME_ENTRY_create_by_OBJ(nullptr, nullptr, MBSTRING_ASC, bytes("x"), -1), nullptr);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_X509, 0, ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();

  qtest::EntryPtr e(X509_NAME_ENTRY_new());
  // Null bytes with a positive length are refused rather than read.
  EXPECT_EQ(X509_NAME_ENTRY_set_data(e.get(), V_ASN1_UTF8STRING, nullptr, 3), 0);
  EXPECT_EQ(X509_NAME_ENTRY_set_data(nullptr, V_ASN1_UTF8STRING, bytes("x"), 1), 0);
  EXPECT_EQ(X509_NAME_ENTRY_get0_object(nullptr), nullptr);
  EXPECT_EQ(X509_NAME_ENTRY_get0_value(nullptr), nullptr);
}

// Letting the library choose takes PrintableString if the characters allow it. The @ is outside
// that set, so "a@b" becomes an IA5String. A concrete type is stored as given, and MBSTRING_ASC is
// input to be converted to the type for the field, UTF8String for a common name.
TEST(NameEntries, ValueTypes) {
  struct Case {
    const char *what;
    int type;
    const char *text;
    int want;
  } const cases[] = {
      {"chosen printable", V_ASN1_APP_CHOOSE, "Acme Ltd", V_ASN1_PRINTABLESTRING},
      {"chosen with @", V_ASN1_APP_CHOOSE, "a@b", V_ASN1_IA5STRING},
      {"given type", V_ASN1_T61STRING, "x", V_ASN1_T61STRING},
      {"converted for the field", MBSTRING_ASC, "x", V_ASN1_UTF8STRING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qtest::EntryPtr e(X509_NAME_ENTRY_create_by_NID(nullptr, kNidCommonName, c.type, bytes(c.text), -1));
    ASSERT_NE(e, nullptr);
    const ASN1_STRING *v = X509_NAME_ENTRY_get0_value(e.get());
    EXPECT_EQ(v->type, c.want);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v->data), static_cast<size_t>(v->length)),
              c.text);
  }
  // -1 keeps the type the value has; a caller's entry is filled in place.
  X509_NAME_ENTRY *mine = X509_NAME_ENTRY_create_by_NID(nullptr, kNidCommonName, V_ASN1_IA5STRING,
                                                        bytes("a"), -1);
  qtest::EntryPtr held(mine);
  X509_NAME_ENTRY *slot = mine;
  // The slot already holds an entry, so that same entry is refilled and returned, and held remains
  // its only owner. The field changes to O (NID 17) and the value to "bc", while the IA5String
  // type from the first call stays.
  EXPECT_EQ(X509_NAME_ENTRY_create_by_txt(&slot, "O", V_ASN1_UNDEF, bytes("bc"), 2), mine);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get0_object(mine)), 17);
  EXPECT_EQ(X509_NAME_ENTRY_get0_value(mine)->type, V_ASN1_IA5STRING);
  EXPECT_EQ(X509_NAME_ENTRY_get0_value(mine)->length, 2);

  X509_NAME_ENTRY *made = nullptr;
  // With a null slot a new entry is stored there and also returned. Both are the same object, so
  // it gets one owner. A dotted identifier works as a field name too.
  ASSERT_NE(X509_NAME_ENTRY_create_by_txt(&made, "2.5.4.3", MBSTRING_ASC, bytes("z"), -1), nullptr);
  qtest::EntryPtr owned(made);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get0_object(made)), kNidCommonName);
}

}  // namespace
