// The setters' copy rule over every copying setter (the held object kept,
// another one copied, a failed copy keeping the old value with its
// reason), the accuracy's optional parts, versions and booleans, the
// status getters and both extension families.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "crypto/ts/ts_local.h"
#include "include/internal/ts.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::Value;

// Gives the DER of the first record in structures.txt whose Name matches, reading the file anew at
// each call. An unknown name records a failure without stopping and gives no bytes, so callers
// still have to check what they decode from the result.
Bytes structure(const std::string &name) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ts/structures.txt"))
    if (c["Name"] == name) return qtest::unhex(c["Der"]);
  ADD_FAILURE() << "no case " << name;
  return {};
}

// Decoded fixtures whose every optional field is present, so each setter
// has an old value to keep or replace.
class Access : public ::testing::Test {
 protected:
  // The members below are decoded while the fixture object is built, before this runs. A fatal
  // failure here keeps the test body from running on a value that did not decode.
  void SetUp() override {
    ASSERT_TRUE(req_);
    ASSERT_TRUE(info_);
    ASSERT_TRUE(resp_);
    ASSERT_NE(info()->accuracy->seconds, nullptr);
  }
  TS_REQ *req() { return req_.as<TS_REQ>(); }
  TS_TST_INFO *info() { return info_.as<TS_TST_INFO>(); }
  TS_RESP *resp() { return resp_.as<TS_RESP>(); }

  // gtest builds a new fixture for each test, so what one test replaces or frees in these values
  // is not seen by the next.
  Value req_ = qtest::decode_item(structure("request-full"), TS_REQ_it());
  Value info_ = qtest::decode_item(structure("tst-info-full"), TS_TST_INFO_it());
  Value resp_ = qtest::decode_item(structure("response-rejected"), TS_RESP_it());
};

// One copying setter: the field's current value, a setter taking a value
// of the field's type, and a fresh value of that type with its release.
struct CopyRow {
  const char *name;
  // A call and not a stored pointer, because a successful set replaces the object and the field
  // has to be read again.
  std::function<const void *()> held;
  std::function<int(const void *)> set;
  std::function<void *()> other;
  std::function<void(void *)> release;
  int failure_reason;
};

ASN1_INTEGER *integer(long v) {
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, v);
  return i;
}

// Wraps a typed free function so that rows can keep it as one type. The cast happens inside the
// lambda, so f is called through its own type; calling it through a cast function pointer would be
// undefined behaviour.
template <typename T>
std::function<void(void *)> releaser(void (*f)(T *)) {
  return [f](void *p) { f(static_cast<T *>(p)); };
}

// For each row the loop sets the held object, then another one, then null. Comparisons are by
// address, since several rows offer an exact duplicate, for which equal contents would prove
// nothing.
TEST_F(Access, EveryCopyingSetterKeepsItsOwnCopiesOthersAndKeepsTheOldValueOnFailure) {
  // Expected where the copied value is itself a time-stamp structure: an imprint, an accuracy or a
  // status information. The other rows expect the reason of the object or ASN.1 library.
  const int kTsLib = ERR_LIB_TS | ERR_RFLAG_COMMON;
  // Taken once, so the rows using it depend on their order: the info imprint row replaces the
  // field, after which this pointer no longer names the held imprint. A row that uses it has to
  // stand no later than that one.
  TS_MSG_IMPRINT *imprint = info()->msg_imprint;
  const std::vector<CopyRow> rows = {
      {"req imprint", [&] { return req()->msg_imprint; },
       [&](const void *v) { return TS_REQ_set_msg_imprint(req(), (TS_MSG_IMPRINT *)v); },
       [&]() -> void * { return TS_MSG_IMPRINT_dup(imprint); }, releaser(TS_MSG_IMPRINT_free), kTsLib},
      {"req policy", [&] { return req()->policy_id; },
       [&](const void *v) { return TS_REQ_set_policy_id(req(), (const ASN1_OBJECT *)v); },
       []() -> void * { return OBJ_txt2obj("1.2.3.9", 1); }, releaser(ASN1_OBJECT_free), ERR_R_OBJ_LIB},
      {"req nonce", [&] { return req()->nonce; },
       [&](const void *v) { return TS_REQ_set_nonce(req(), (const ASN1_INTEGER *)v); },
       []() -> void * { return integer(9); }, releaser(ASN1_INTEGER_free), ERR_R_ASN1_LIB},
      {"imprint algo", [&] { return imprint->hash_algo; },
       [&](const void *v) { return TS_MSG_IMPRINT_set_algo(imprint, (X509_ALGOR *)v); },
       [&]() -> void * { return X509_ALGOR_dup(imprint->hash_algo); }, releaser(X509_ALGOR_free), ERR_R_ASN1_LIB},
      {"info policy", [&] { return info()->policy_id; },
       [&](const void *v) { return TS_TST_INFO_set_policy_id(info(), (ASN1_OBJECT *)v); },
       []() -> void * { return OBJ_txt2obj("1.2.3.9", 1); }, releaser(ASN1_OBJECT_free), ERR_R_OBJ_LIB},
      {"info imprint", [&] { return info()->msg_imprint; },
       [&](const void *v) { return TS_TST_INFO_set_msg_imprint(info(), (TS_MSG_IMPRINT *)v); },
       [&]() -> void * { return TS_MSG_IMPRINT_dup(imprint); }, releaser(TS_MSG_IMPRINT_free), kTsLib},
      {"info serial", [&] { return info()->serial; },
       [&](const void *v) { return TS_TST_INFO_set_serial(info(), (const ASN1_INTEGER *)v); },
       []() -> void * { return integer(77); }, releaser(ASN1_INTEGER_free), ERR_R_ASN1_LIB},
      {"info time", [&] { return info()->time; },
       [&](const void *v) { return TS_TST_INFO_set_time(info(), (const ASN1_GENERALIZEDTIME *)v); },
       [&]() -> void * { return ASN1_STRING_dup(info()->time); }, releaser(ASN1_STRING_free), ERR_R_ASN1_LIB},
      {"info accuracy", [&] { return info()->accuracy; },
       [&](const void *v) { return TS_TST_INFO_set_accuracy(info(), (TS_ACCURACY *)v); },
       [&]() -> void * { return TS_ACCURACY_dup(info()->accuracy); }, releaser(TS_ACCURACY_free), kTsLib},
      {"info nonce", [&] { return info()->nonce; },
       [&](const void *v) { return TS_TST_INFO_set_nonce(info(), (const ASN1_INTEGER *)v); },
       []() -> void * { return integer(5); }, releaser(ASN1_INTEGER_free), ERR_R_ASN1_LIB},
      {"info tsa", [&] { return info()->tsa; },
       [&](const void *v) { return TS_TST_INFO_set_tsa(info(), (GENERAL_NAME *)v); },
       [&]() -> void * { return GENERAL_NAME_dup(info()->tsa); }, releaser(GENERAL_NAME_free), ERR_R_ASN1_LIB},
      {"accuracy seconds", [&] { return info()->accuracy->seconds; },
       [&](const void *v) { return TS_ACCURACY_set_seconds(info()->accuracy, (const ASN1_INTEGER *)v); },
       []() -> void * { return integer(3); }, releaser(ASN1_INTEGER_free), ERR_R_ASN1_LIB},
      {"resp status", [&] { return resp()->status_info; },
       [&](const void *v) { return TS_RESP_set_status_info(resp(), (TS_STATUS_INFO *)v); },
       [&]() -> void * { return TS_STATUS_INFO_dup(resp()->status_info); }, releaser(TS_STATUS_INFO_free),
       kTsLib},
  };
  for (const CopyRow &row : rows) {
    SCOPED_TRACE(row.name);
    const void *held = row.held();
    // A field holding null would turn the next step into setting null over null, which says
    // nothing about keeping an object.
    ASSERT_NE(held, nullptr);
    // The very object held: nothing happens.
    EXPECT_EQ(row.set(held), 1);
    EXPECT_EQ(row.held(), held);
    // Another one: a copy is kept and the caller keeps its own.
    void *other = row.other();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(row.set(other), 1);
    // A different address shows that the setter did not take over the caller's object; were it
    // stored as is, the release below would leave the field dangling.
    EXPECT_NE(row.held(), other);
    EXPECT_NE(row.held(), nullptr);
    row.release(other);
    // A value that cannot be copied (null) leaves the old one.
    const void *kept = row.held();
    ERR_clear_error();
    EXPECT_EQ(row.set(nullptr), 0);
    EXPECT_EQ(row.held(), kept);
    const unsigned long e = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_TS);
    // ERR_GET_REASON keeps only the reason bits, so the expected constant is cut by the same mask
    // before comparing.
    EXPECT_EQ(ERR_GET_REASON(e), row.failure_reason & ERR_REASON_MASK);
    ERR_clear_error();
  }
}

// Null means removal for these two fields and reports success, whereas the copy test expects null
// seconds to fail when a value is held.
TEST_F(Access, MillisAndMicrosOfNullAreTakenAwaySecondsAreNot) {
  TS_ACCURACY *acc = info()->accuracy;
  ASSERT_NE(acc->millis, nullptr);
  // Sizes are enough here: dropping a one-octet integer takes its tag, length and value octets, 3
  // in all, while the outer length keeps its width.
  const Bytes before = qtest::item_der(acc, TS_ACCURACY_it());
  EXPECT_EQ(TS_ACCURACY_set_millis(acc, nullptr), 1);
  EXPECT_EQ(TS_ACCURACY_get_millis(acc), nullptr);
  // [0] 01 01 is gone.
  EXPECT_EQ(qtest::item_der(acc, TS_ACCURACY_it()).size(), before.size() - 3);
  EXPECT_EQ(TS_ACCURACY_set_micros(acc, nullptr), 1);
  EXPECT_EQ(TS_ACCURACY_get_micros(acc), nullptr);
  ASN1_INTEGER *v = integer(250);
  EXPECT_EQ(TS_ACCURACY_set_micros(acc, v), 1);
  EXPECT_EQ(ASN1_INTEGER_get(TS_ACCURACY_get_micros(acc)), 250);
  ASN1_INTEGER_free(v);
  // Seconds of null on an accuracy without them is a no-op: null is what
  // it holds.
  TS_ACCURACY *empty = TS_ACCURACY_new();
  EXPECT_EQ(TS_ACCURACY_set_seconds(empty, nullptr), 1);
  EXPECT_EQ(TS_ACCURACY_get_seconds(empty), nullptr);
  TS_ACCURACY_free(empty);
}

TEST(AccessPlain, VersionsBooleansAndStatusRead) {
  TS_REQ *req = TS_REQ_new();
  ASSERT_NE(req, nullptr);
  // A new request reads version 0; creation does not fill in a version, so a caller building one
  // has to set it.
  EXPECT_EQ(TS_REQ_get_version(req), 0);
  EXPECT_EQ(TS_REQ_set_version(req, 1), 1);
  EXPECT_EQ(TS_REQ_get_version(req), 1);
  EXPECT_EQ(TS_REQ_get_cert_req(req), 0);
  // Nonzero is stored as 0xFF, the octet DER uses for TRUE, and read back as 1: 5 goes in, 0xFF is
  // held, 1 comes out. Storing 5 itself would break the DER form.
  EXPECT_EQ(TS_REQ_set_cert_req(req, 5), 1);
  EXPECT_EQ(req->cert_req, 0xFF);
  EXPECT_EQ(TS_REQ_get_cert_req(req), 1);
  EXPECT_EQ(TS_REQ_set_cert_req(req, 0), 1);
  EXPECT_EQ(req->cert_req, 0);
  unsigned char digest[3] = {1, 2, 3};
  EXPECT_EQ(TS_MSG_IMPRINT_set_msg(TS_REQ_get_msg_imprint(req), digest, 3), 1);
  EXPECT_EQ(qtest::octets(TS_MSG_IMPRINT_get_msg(TS_REQ_get_msg_imprint(req))), Bytes(digest, digest + 3));
  TS_REQ_free(req);

  TS_TST_INFO *info = TS_TST_INFO_new();
  EXPECT_EQ(TS_TST_INFO_get_version(info), 0);
  // A negative value counts as true as well: -1 is held as 0xFF and read as 1.
  EXPECT_EQ(TS_TST_INFO_set_ordering(info, -1), 1);
  EXPECT_EQ(info->ordering, 0xFF);
  EXPECT_EQ(TS_TST_INFO_get_ordering(info), 1);
  TS_TST_INFO_free(info);

  Value st = qtest::decode_item(structure("status-rejection"), TS_STATUS_INFO_it());
  ASSERT_TRUE(st);
  const TS_STATUS_INFO *s = st.as<TS_STATUS_INFO>();
  EXPECT_EQ(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(s)), TS_STATUS_REJECTION);
  ASSERT_EQ(sk_ASN1_UTF8STRING_num(TS_STATUS_INFO_get0_text(s)), 2);
  const Bytes first = qtest::octets(sk_ASN1_UTF8STRING_value(TS_STATUS_INFO_get0_text(s), 0));
  EXPECT_EQ(std::string(first.begin(), first.end()), "Bad request.");
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(TS_STATUS_INFO_get0_failure_info(s), TS_INFO_BAD_ALG), 1);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(TS_STATUS_INFO_get0_failure_info(s), TS_INFO_BAD_REQUEST), 1);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(TS_STATUS_INFO_get0_failure_info(s), TS_INFO_BAD_DATA_FORMAT), 0);
  TS_STATUS_INFO *fresh = TS_STATUS_INFO_new();
  EXPECT_EQ(TS_STATUS_INFO_set_status(fresh, TS_STATUS_WAITING), 1);
  EXPECT_EQ(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(fresh)), TS_STATUS_WAITING);
  TS_STATUS_INFO_free(fresh);
}

TEST_F(Access, ResponseTakesTokenAndInformationWithoutCopies) {
  Value granted = qtest::decode_item(structure("response-granted"), TS_RESP_it());
  ASSERT_TRUE(granted);
  TS_RESP *g = granted.as<TS_RESP>();
  // Duplicated because the setter takes ownership: passing the pointers held by the granted
  // response would leave two responses freeing the same objects.
  PKCS7 *token = PKCS7_dup(TS_RESP_get_token(g));
  TS_TST_INFO *tst = TS_TST_INFO_dup(TS_RESP_get_tst_info(g));
  ASSERT_NE(token, nullptr);
  ASSERT_NE(tst, nullptr);
  TS_RESP_set_tst_info(resp(), token, tst);
  // The same address as passed, the opposite of the copying setters, so the test does not free
  // token or tst itself.
  EXPECT_EQ(TS_RESP_get_token(resp()), token);
  EXPECT_EQ(TS_RESP_get_tst_info(resp()), tst);
  // Replacing frees the pair held before (the sanitizer sees a leak else).
  TS_RESP_set_tst_info(resp(), nullptr, nullptr);
  EXPECT_EQ(TS_RESP_get_token(resp()), nullptr);
}

// Both extension families behave alike: absent list, adding (a copy),
// finding, decoding, removing and freeing all.
template <typename T>
struct ExtFamily {
  int (*count)(T *);
  // The last argument of the three searches is the index to start after, -1 for the whole list.
  // They give the index found, -1 when nothing matches and, for an unknown NID, -2.
  int (*by_nid)(T *, int, int);
  int (*by_obj)(T *, const ASN1_OBJECT *, int);
  int (*by_critical)(T *, int, int);
  X509_EXTENSION *(*get)(T *, int);
  X509_EXTENSION *(*del)(T *, int);
  int (*add)(T *, X509_EXTENSION *, int);
  void *(*d2i)(T *, int, int *, int *);
  KORVANE_STACK_OF(X509_EXTENSION) *(*exts)(T *);
  void (*free_all)(T *);
};

// Expects a value without extensions, because the first checks want a null list, and leaves it
// that way when it runs to its end. A fatal failure returns only from here, so the caller goes on
// to the next family.
template <typename T>
void exercise(T *a, const ExtFamily<T> &f, const ASN1_ITEM *it) {
  const int nid_inhibit = OBJ_sn2nid("inhibitAnyPolicy");
  ASSERT_NE(nid_inhibit, NID_undef);
  const Bytes bare = qtest::item_der(a, it);
  EXPECT_EQ(f.exts(a), nullptr);
  EXPECT_EQ(f.count(a), 0);
  EXPECT_EQ(f.by_critical(a, 1, -1), -1);
  EXPECT_EQ(f.get(a, 0), nullptr);
  EXPECT_EQ(f.del(a, 0), nullptr);
  EXPECT_EQ(f.by_nid(a, 99999, -1), -2);
  ASN1_INTEGER *skip = integer(3);
  X509_EXTENSION *inhibit = X509V3_EXT_i2d(nid_inhibit, 1, skip);
  ASN1_INTEGER_free(skip);
  ASSERT_NE(inhibit, nullptr);
  ASN1_OCTET_STRING *raw = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(raw, reinterpret_cast<const unsigned char *>("\x05\x00"), 2);
  ASN1_OBJECT *oid = OBJ_txt2obj("1.2.3.4.5", 1);
  X509_EXTENSION *other = X509_EXTENSION_create_by_OBJ(nullptr, oid, 0, raw);
  ASN1_OBJECT_free(oid);
  ASN1_OCTET_STRING_free(raw);
  ASSERT_NE(other, nullptr);
  // Appended first; then the critical one is inserted at 0 and pushes it to 1. The index checks
  // below rest on that: the critical inhibit at 0, the non-critical other at 1.
  EXPECT_EQ(f.add(a, other, -1), 1);
  EXPECT_EQ(f.add(a, inhibit, 0), 1);
  EXPECT_NE(f.get(a, 0), inhibit);
  EXPECT_EQ(f.count(a), 2);
  EXPECT_EQ(f.by_nid(a, nid_inhibit, -1), 0);
  EXPECT_EQ(f.by_nid(a, nid_inhibit, 0), -1);
  EXPECT_EQ(f.by_obj(a, X509_EXTENSION_get0_oid(other), -1), 1);
  EXPECT_EQ(f.by_critical(a, 1, -1), 0);
  EXPECT_EQ(f.by_critical(a, 0, -1), 1);
  int crit = -5;
  // Goes in as the index to start after and comes out as the position found, so -1 searches from
  // the first entry. crit starts at a value no answer uses, so a call that leaves it alone is
  // noticed.
  int idx = -1;
  ASN1_INTEGER *got = static_cast<ASN1_INTEGER *>(f.d2i(a, nid_inhibit, &crit, &idx));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(got), 3);
  EXPECT_EQ(crit, 1);
  EXPECT_EQ(idx, 0);
  ASN1_INTEGER_free(got);
  X509_EXTENSION *removed = f.del(a, 0);
  ASSERT_NE(removed, nullptr);
  X509_EXTENSION_free(removed);
  EXPECT_EQ(f.count(a), 1);
  // One extension is still in the list here, so this frees a filled list. The encoding must then
  // equal the one taken at the start, with no empty field left behind.
  f.free_all(a);
  EXPECT_EQ(f.exts(a), nullptr);
  EXPECT_EQ(qtest::item_der(a, it), bare);
  f.free_all(nullptr);
  X509_EXTENSION_free(inhibit);
  X509_EXTENSION_free(other);
}

TEST_F(Access, ExtensionFamiliesOfRequestAndTokenInformation) {
  // The decoded request's [0] field goes with its list.
  ASSERT_EQ(TS_REQ_get_ext_count(req()), 1);
  const Bytes full = qtest::item_der(req(), TS_REQ_it());
  TS_REQ_ext_free(req());
  const Bytes bare = qtest::item_der(req(), TS_REQ_it());
  // The field closes the sequence: A0 0F and one extension of 15 bytes.
  ASSERT_EQ(bare.size(), full.size() - 17);
  // The first two octets are the outer tag and length; the length changes with the dropped field,
  // so the comparison starts after them.
  EXPECT_EQ(Bytes(full.begin() + 2, full.end() - 17), Bytes(bare.begin() + 2, bare.end()));
  // exercise wants a value without extensions; the request lost its own above.
  TS_TST_INFO_ext_free(info());
  // The order has to follow the fields of ExtFamily. The searches by NID and by critical flag have
  // the same type, as do get and delete, so a swapped pair would still compile.
  exercise<TS_REQ>(req(), {TS_REQ_get_ext_count, TS_REQ_get_ext_by_NID, TS_REQ_get_ext_by_OBJ,
                           TS_REQ_get_ext_by_critical, TS_REQ_get_ext, TS_REQ_delete_ext, TS_REQ_add_ext,
                           TS_REQ_get_ext_d2i, TS_REQ_get_exts, TS_REQ_ext_free},
                   TS_REQ_it());
  exercise<TS_TST_INFO>(info(), {TS_TST_INFO_get_ext_count, TS_TST_INFO_get_ext_by_NID, TS_TST_INFO_get_ext_by_OBJ,
                                 TS_TST_INFO_get_ext_by_critical, TS_TST_INFO_get_ext, TS_TST_INFO_delete_ext,
                                 TS_TST_INFO_add_ext, TS_TST_INFO_get_ext_d2i, TS_TST_INFO_get_exts,
                                 TS_TST_INFO_ext_free},
                        TS_TST_INFO_it());
}

}  // namespace
