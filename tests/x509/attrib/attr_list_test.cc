// Attribute lists: duplicates refused or allowed, single-valued look-ups,
// index errors; the extension-request attribute of a request; the key's
// and the PKCS#8 structure's lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "include/internal/x509_attribute.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"

namespace {

using AttrList = KORVANE_STACK_OF(X509_ATTRIBUTE);

// Builds attributes and attribute lists and checks how they are added, found, read and removed,
// first on bare lists and then through the requests, keys and PKCS#8 structures that carry them.
// Most tests use the challenge password as the one kind whose repetition must be refused, and
// compare the error record after each refusal. Ownership follows the library's naming: an add1
// call copies the attribute it is given, a get0 call lends a pointer, and a delete call hands the
// attribute to the caller. The smart pointers below rely on that.
constexpr int kNidChallengePassword = 54;
// These are numbers of the library's own object table and appear in no encoding, so they have to
// agree with that table.
constexpr int kNidExtReq = 172;
constexpr int kNidKeyUsage = 83;
constexpr int kNidBasicConstraints = 87;

// Releases the attributes together with the stack that holds them.
struct ListFree {
  void operator()(AttrList *l) const { sk_X509_ATTRIBUTE_pop_free(l, X509_ATTRIBUTE_free); }
};
using ListPtr = std::unique_ptr<AttrList, ListFree>;
struct AttrFree {
  void operator()(X509_ATTRIBUTE *a) const { X509_ATTRIBUTE_free(a); }
};
using AttrPtr = std::unique_ptr<X509_ATTRIBUTE, AttrFree>;
struct ReqFree {
  void operator()(X509_REQ *r) const { X509_REQ_free(r); }
};
using ReqPtr = std::unique_ptr<X509_REQ, ReqFree>;
struct ExtsFree {
  void operator()(X509_EXTENSIONS *e) const { sk_X509_EXTENSION_pop_free(e, X509_EXTENSION_free); }
};
using ExtsPtr = std::unique_ptr<X509_EXTENSIONS, ExtsFree>;

const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

AttrPtr password(const char *pw) {
  return AttrPtr(X509_ATTRIBUTE_create_by_NID(nullptr, kNidChallengePassword, V_ASN1_UTF8STRING, pw,
                                              static_cast<int>(std::strlen(pw))));
}

// The newest record as library, reason and text; the queue is emptied.
qtest::OneError last_error() {
  const auto errs = qtest::drain_errors();
  if (errs.empty()) return {0, 0, "no error"};
  return {ERR_GET_LIB(errs.back().code), ERR_GET_REASON(errs.back().code), errs.back().data};
}

// Takes the untyped pointer that the data getters return, which has to point to a string type
// since the cast is not checked. Null becomes "<null>" so that a failed look-up gives a readable
// mismatch, and the length is used instead of a terminator.
std::string text_of(const void *s) {
  const auto *str = static_cast<const ASN1_STRING *>(s);
  return str == nullptr ? "<null>" : std::string(reinterpret_cast<const char *>(str->data), str->length);
}

TEST(AttributeList, SecondChallengePasswordIsADuplicate) {
  AttrList *raw = nullptr;
  AttrPtr first = password("one");
  AttrPtr second = password("two");
  // raw starts as null, so the first add creates the list and stores it there. The attribute is
  // copied, and first still owns its own.
  ASSERT_NE(X509at_add1_attr(&raw, first.get()), nullptr);
  // list takes over the release while raw stays as a second name for the same stack, needed
  // because the add calls take a pointer to the pointer.
  ListPtr list(raw);
  EXPECT_EQ(X509at_add1_attr(&raw, second.get()), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_DUPLICATE_ATTRIBUTE, "name=challengePassword"}));
  EXPECT_EQ(X509at_add1_attr_by_NID(&raw, kNidChallengePassword, V_ASN1_UTF8STRING, bytes("x"), 1), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_DUPLICATE_ATTRIBUTE, "name=challengePassword"}));
  // The dotted form names the same object as the number does, so the check works on the kind and
  // not on how it was written.
  EXPECT_EQ(X509at_add1_attr_by_txt(&raw, "1.2.840.113549.1.9.7", V_ASN1_UTF8STRING, bytes("x"), 1), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_DUPLICATE_ATTRIBUTE, "name=challengePassword"}));

  // Without the check, a second one of the kind is kept.
  ASSERT_EQ(krvn_x509at_add1_attr(&raw, second.get()), list.get());
  EXPECT_EQ(X509at_attr_count(list.get()), 2);
  const ASN1_OBJECT *obj = OBJ_nid2obj(kNidChallengePassword);
  // The position -2 asks for a value whose attribute occurs only once. With two in the list it
  // gives null, while -1 in the next check simply takes the first, "one".
  EXPECT_EQ(X509at_get0_data_by_OBJ(list.get(), obj, -2, V_ASN1_UTF8STRING), nullptr);
  EXPECT_EQ(text_of(X509at_get0_data_by_OBJ(list.get(), obj, -1, V_ASN1_UTF8STRING)), "one");
  // A search starts after the given position, and any negative one means from the beginning. So -7
  // finds index 0, 0 finds index 1, and 1 finds nothing more.
  EXPECT_EQ(X509at_find_attr_by_object(list.get(), obj, -7), 0);
  EXPECT_EQ(X509at_find_attr_by_object(list.get(), obj, 0), 1);
  EXPECT_EQ(X509at_find_attr_by_object(list.get(), obj, 1), -1);
  // A copy of the list copies through the checked add, so it fails here.
  EXPECT_EQ(krvn_x509at_dup(list.get()), nullptr);
  ERR_clear_error();
}

TEST(AttributeList, LookUpsAndIndexErrors) {
  struct Case {
    int got;
    int want;
  };
  // The last two rows differ in their reason: -1 means the kind is not in the list, and -2 means
  // the number itself is unknown.
  const Case cases[] = {
      {X509at_attr_count(nullptr), -1},
      {X509at_find_attr_by_nid(nullptr, kNidChallengePassword, -1), -1},
      {X509at_find_attr_by_nid(nullptr, 99999, -1), -2},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
  ERR_clear_error();  // the object table's own record of the unknown number

  AttrList *raw = nullptr;
  ASSERT_NE(X509at_add1_attr_by_NID(&raw, kNidChallengePassword, V_ASN1_UTF8STRING, bytes("pw"), 2), nullptr);
  ListPtr list(raw);
  EXPECT_EQ(X509at_get_attr(nullptr, 0), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
  // The list holds one attribute, so only index 0 is valid and these are the nearest values on
  // either side of it.
  for (int bad : {-1, 1}) {
    EXPECT_EQ(X509at_get_attr(list.get(), bad), nullptr);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT), ""}));
    EXPECT_EQ(X509at_delete_attr(list.get(), bad), nullptr);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT), ""}));
  }
  // The object table records first; the newest record is this module's.
  EXPECT_EQ(X509at_add1_attr_by_NID(&raw, 99999, V_ASN1_UTF8STRING, bytes("x"), 1), nullptr);
  EXPECT_EQ(last_error(), (qtest::OneError{ERR_LIB_X509, X509_R_UNKNOWN_NID, ""}));
  EXPECT_EQ(X509at_add1_attr_by_txt(&raw, "no such name", V_ASN1_UTF8STRING, bytes("x"), 1), nullptr);
  EXPECT_EQ(last_error(), (qtest::OneError{ERR_LIB_X509, X509_R_INVALID_FIELD_NAME, "name=no such name"}));

  // The removed attribute now belongs to the caller. That it is still there also shows that the
  // refused deletions above left the list alone.
  AttrPtr gone(X509at_delete_attr(list.get(), 0));
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(X509at_attr_count(list.get()), 0);
}

TEST(Attribute, ValuesByTypeAndCharacterSet) {
  // A character-set code becomes the string type the identifier asks for
  // (a directory string, UTF-8 under the default mask).
  AttrPtr pw(X509_ATTRIBUTE_create_by_NID(nullptr, kNidChallengePassword, MBSTRING_ASC, "abc", 3));
  ASSERT_NE(pw, nullptr);
  ASSERT_EQ(X509_ATTRIBUTE_value_count(pw.get()), 1);
  EXPECT_EQ(ASN1_TYPE_get(X509_ATTRIBUTE_get0_type(pw.get(), 0)), V_ASN1_UTF8STRING);
  EXPECT_EQ(text_of(X509_ATTRIBUTE_get0_data(pw.get(), 0, V_ASN1_UTF8STRING, nullptr)), "abc");
  EXPECT_EQ(X509_ATTRIBUTE_get0_type(pw.get(), 1), nullptr);
  // The stored value is a UTF8String; asking for another string type is refused and does not
  // convert it.
  EXPECT_EQ(X509_ATTRIBUTE_get0_data(pw.get(), 0, V_ASN1_PRINTABLESTRING, nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_WRONG_TYPE, ""}));

  // A BOOLEAN holds no value pointer and is always refused.
  const ASN1_BOOLEAN yes = 0xff;
  // Setting data appends a value and does not replace the one present, so the count goes from 1 to
  // 2. The length -1 says that the pointer leads to a typed value and not to raw bytes.
  ASSERT_EQ(X509_ATTRIBUTE_set1_data(pw.get(), V_ASN1_BOOLEAN, &yes, -1), 1);
  EXPECT_EQ(X509_ATTRIBUTE_value_count(pw.get()), 2);
  EXPECT_EQ(X509_ATTRIBUTE_get0_data(pw.get(), 1, V_ASN1_BOOLEAN, nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_WRONG_TYPE, ""}));

  // Type 0: an attribute without values.
  AttrPtr empty(X509_ATTRIBUTE_create_by_NID(nullptr, kNidChallengePassword, 0, nullptr, 0));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(X509_ATTRIBUTE_value_count(empty.get()), 0);

  // The simple constructor takes the value it is given.
  ASN1_INTEGER *n = ASN1_INTEGER_new();
  ASN1_INTEGER_set(n, 5);
  // n now belongs to the attribute and is not released separately.
  AttrPtr made(X509_ATTRIBUTE_create(kNidChallengePassword, V_ASN1_INTEGER, n));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(static_cast<ASN1_INTEGER *>(X509_ATTRIBUTE_get0_data(made.get(), 0, V_ASN1_INTEGER,
                                                                                 nullptr))),
            5);
  EXPECT_EQ(X509_ATTRIBUTE_create(99999, V_ASN1_NULL, nullptr), nullptr);
  ERR_clear_error();
}

// Builds a list with one non-critical extension around the given DER. The extension keeps its own
// copy of the value, so value is released here; the list belongs to the caller.
X509_EXTENSIONS *one_extension(int nid, const unsigned char *der, int len) {
  ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(value, der, len);
  X509_EXTENSIONS *exts = sk_X509_EXTENSION_new_null();
  sk_X509_EXTENSION_push(exts, X509_EXTENSION_create_by_NID(nullptr, nid, 0, value));
  ASN1_OCTET_STRING_free(value);
  return exts;
}

TEST(RequestExtensions, MergingReplacesAndKeepsOneAttribute) {
  ReqPtr req(X509_REQ_new());
  // A request without extensions gives an empty list, which keeps it apart from the null that
  // reports an error.
  ExtsPtr none(X509_REQ_extensions_decoded(req.get()));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(sk_X509_EXTENSION_num(none.get()), 0);

  // A BIT STRING of two content bytes: the count of unused bits, then the bits from the top. Here
  // 7 are unused and 0x80 sets bit 0; below, 2 are unused and 0x04 sets bit 5.
  static const unsigned char kFirst[] = {0x03, 0x02, 0x07, 0x80};  // digitalSignature
  static const unsigned char kLater[] = {0x03, 0x02, 0x02, 0x04};  // keyCertSign
  // An empty SEQUENCE: the authority flag is left at its default, false.
  static const unsigned char kNotCa[] = {0x30, 0x00};
  ExtsPtr first(one_extension(kNidKeyUsage, kFirst, sizeof kFirst));
  ExtsPtr later(one_extension(kNidKeyUsage, kLater, sizeof kLater));
  ExtsPtr other(one_extension(kNidBasicConstraints, kNotCa, sizeof kNotCa));
  // The first call creates the attribute, the second replaces the key usage inside it, and the
  // third adds a different kind. Three additions thus leave one attribute with two extensions.
  ASSERT_EQ(X509_REQ_add_extensions(req.get(), first.get()), 1);
  ASSERT_EQ(X509_REQ_add_extensions(req.get(), later.get()), 1);
  ASSERT_EQ(X509_REQ_add_extensions(req.get(), other.get()), 1);
  // A null list counts as nothing to add and succeeds.
  EXPECT_EQ(X509_REQ_add_extensions(req.get(), nullptr), 1);
  EXPECT_EQ(X509_REQ_get_attr_count(req.get()), 1);

  ExtsPtr got(X509_REQ_extensions_decoded(req.get()));
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(sk_X509_EXTENSION_num(got.get()), 2);
  const X509_EXTENSION *ku = sk_X509_EXTENSION_value(got.get(), 0);
  EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(ku)), kNidKeyUsage);
  const ASN1_OCTET_STRING *v = X509_EXTENSION_get0_value(ku);
  // The value must be that of the later addition, not the first one.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(v->data), v->length),
            std::string(reinterpret_cast<const char *>(kLater), sizeof kLater));
  EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(sk_X509_EXTENSION_value(got.get(), 1))), kNidBasicConstraints);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(RequestExtensions, AnAttributeValueThatIsASetIsTheWrongType) {
  ReqPtr req(X509_REQ_new());
  static const unsigned char kSet[] = {0x31, 0x00};
  // A value of type SET is kept as its complete encoding, so the string holds tag and length too:
  // 0x31 0x00 is an empty set.
  ASN1_STRING *set = ASN1_STRING_type_new(V_ASN1_SET);
  ASN1_STRING_set(set, kSet, sizeof kSet);
  AttrPtr attr(X509_ATTRIBUTE_create(kNidExtReq, V_ASN1_SET, set));
  ASSERT_EQ(X509_REQ_add1_attr(req.get(), attr.get()), 1);
  // The attribute is present but does not hold the expected SEQUENCE, so the result is null and
  // not the empty list a request without extensions gives.
  EXPECT_EQ(X509_REQ_extensions_decoded(req.get()), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_WRONG_TYPE, ""}));
}

TEST(RequestExtensions, TheKindsAreTheOpenersArray) {
  EXPECT_EQ(X509_REQ_extension_nid(kNidExtReq), 1);
  EXPECT_EQ(X509_REQ_extension_nid(171), 1);
  // Zero ends the array and is never a kind itself.
  EXPECT_EQ(X509_REQ_extension_nid(0), 0);
  // The array is a setting shared by the whole program, so it is saved here and put back before
  // the test ends.
  int *old = X509_REQ_get_extension_nids();
  int mine[] = {kNidChallengePassword, 0};
  // The library keeps the pointer and copies nothing, as the next check shows. mine is a local
  // array, so it must be replaced before it goes out of scope.
  X509_REQ_set_extension_nids(mine);
  EXPECT_EQ(X509_REQ_get_extension_nids(), mine);
  EXPECT_EQ(X509_REQ_extension_nid(kNidExtReq), 0);
  EXPECT_EQ(X509_REQ_extension_nid(kNidChallengePassword), 1);
  X509_REQ_set_extension_nids(old);
  EXPECT_EQ(X509_REQ_extension_nid(kNidExtReq), 1);
}

TEST(KeyAttributes, CountAddAndRefuseTheSameKind) {
  EVP_PKEY *key = EVP_PKEY_new();
  ASSERT_NE(key, nullptr);
  // A new key has no list at all, which is reported as -1 and not as 0.
  EXPECT_EQ(EVP_PKEY_get_attr_count(key), -1);
  EXPECT_EQ(EVP_PKEY_add1_attr_by_NID(key, kNidChallengePassword, V_ASN1_UTF8STRING, bytes("pw"), 2), 1);
  EXPECT_EQ(EVP_PKEY_get_attr_count(key), 1);
  EXPECT_EQ(EVP_PKEY_add1_attr_by_txt(key, "challengePassword", V_ASN1_UTF8STRING, bytes("pw"), 2), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509_R_DUPLICATE_ATTRIBUTE);
  EXPECT_EQ(EVP_PKEY_get_attr_by_NID(key, kNidChallengePassword, -1), 0);
  // The search starts after index 0, where the only match is, so it finds nothing.
  EXPECT_EQ(EVP_PKEY_get_attr_by_OBJ(key, OBJ_nid2obj(kNidChallengePassword), 0), -1);
  ASSERT_NE(EVP_PKEY_get_attr(key, 0), nullptr);
  AttrPtr gone(EVP_PKEY_delete_attr(key, 0));
  ASSERT_NE(gone, nullptr);
  // Once the attribute is removed, its kind may be added again. The key takes a copy, and gone
  // still releases the original.
  EXPECT_EQ(EVP_PKEY_add1_attr(key, gone.get()), 1);
  EXPECT_EQ(EVP_PKEY_add1_attr_by_OBJ(key, OBJ_nid2obj(kNidChallengePassword), V_ASN1_UTF8STRING, bytes("x"), 1),
            0);
  ERR_clear_error();
  // The refused addition has left the count as it was.
  EXPECT_EQ(EVP_PKEY_get_attr_count(key), 1);
  EVP_PKEY_free(key);
}

TEST(Pkcs8Attributes, AddAndReadBackThroughTheEncoding) {
  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  ASSERT_NE(p8, nullptr);
  // Sets an algorithm without parameters and an empty key, enough for the structure to be encoded
  // below.
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(1087), 0, V_ASN1_UNDEF, nullptr, nullptr, 0), 1);
  EXPECT_EQ(PKCS8_pkey_add1_attr_by_NID(p8, kNidChallengePassword, V_ASN1_UTF8STRING, bytes("pw"), 2), 1);
  EXPECT_EQ(PKCS8_pkey_add1_attr_by_OBJ(p8, OBJ_nid2obj(kNidChallengePassword), V_ASN1_UTF8STRING, bytes("x"), 1), 0);
  ERR_clear_error();
  // A different kind from the challenge password, so the duplicate check lets it through.
  AttrPtr other(X509_ATTRIBUTE_create_by_txt(nullptr, "friendlyName", MBSTRING_ASC, bytes("k"), 1));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(PKCS8_pkey_add1_attr(p8, other.get()), 1);
  EXPECT_EQ(X509at_attr_count(PKCS8_pkey_get0_attrs(p8)), 2);

  unsigned char *der = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
  // The original is released before decoding, so the checks below can only see what the encoding
  // carried.
  PKCS8_PRIV_KEY_INFO_free(p8);
  ASSERT_GT(n, 0);
  // p moves during decoding, and der keeps the address that has to be released.
  const unsigned char *p = der;
  p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, n);
  KRVN_free(der);
  ASSERT_NE(p8, nullptr);
  const auto *attrs = PKCS8_pkey_get0_attrs(p8);
  EXPECT_EQ(X509at_attr_count(attrs), 2);
  EXPECT_EQ(X509at_find_attr_by_nid(attrs, kNidChallengePassword, -1), 0);
  PKCS8_PRIV_KEY_INFO_free(p8);
}

}  // namespace
