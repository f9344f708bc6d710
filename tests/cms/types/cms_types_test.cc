// Independent encodings of every message-syntax type decode into the
// member their type selects and encode again byte for byte; the two forms
// of a signed-attribute set, the attribute families and their rules, the
// shared information of key agreement, and the hooks that release (and
// wipe) the working fields.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::Bytes;
using qtest::Value;

// These NIDs are fixed by hand, so a renumbering of the library's object table would make the
// tests below fail instead of being followed silently.
constexpr int kNidData = 21;
constexpr int kNidContentType = 50;
constexpr int kNidMessageDigest = 51;
constexpr int kNidSigningTime = 52;
constexpr int kNidCountersignature = 53;

TEST(CmsTypes, IndependentEncodingsRoundTripThroughEveryItem) {
  const auto cases = qtest::cms_structures();
  // The floor keeps an empty or badly read vector list from passing the test with a loop that
  // never runs.
  ASSERT_GE(cases.size(), 20u);
  for (const auto &c : cases) {
    SCOPED_TRACE(c["Name"]);
    const ASN1_ITEM *it = qtest::cms_item(c["Item"]);
    // An ASSERT inside the loop ends the whole test, so cases after the first unknown item name or
    // undecodable structure are not tried.
    ASSERT_NE(it, nullptr);
    const Bytes der = qtest::unhex(c["Der"]);
    Value v = qtest::decode_item(der, it);
    ASSERT_TRUE(v);
    EXPECT_EQ(qtest::item_der(v.get(), it), der);
    // The duplicate goes into a Value of its own with the same item, because the item is what
    // tells the owner how to free it. Encoding the copy as well as the original shows that no
    // field is lost in copying.
    Value copy(static_cast<ASN1_VALUE *>(ASN1_item_dup(it, v.get())), it);
    ASSERT_TRUE(copy);
    EXPECT_EQ(qtest::item_der(copy.get(), it), der);
    BIO *out = BIO_new(BIO_s_mem());
    // Only success is checked here, for each item type; what the printer writes is compared with
    // stored text in ContentInfoPrintsAsStored.
    EXPECT_GT(ASN1_item_print(out, v.get(), 0, it, nullptr), 0);
    BIO_free(out);
  }
}

// The bytes become a string so that a mismatch is shown by the test framework as readable text
// instead of a list of numbers.
std::string printed(const std::string &name) {
  const Bytes b = qtest::read_vector("cms/print/" + name + ".txt");
  return std::string(b.begin(), b.end());
}

// The text form of whole messages, against stored text: each field by its
// template name, with the values the item printer gives them.
TEST(CmsTypes, ContentInfoPrintsAsStored) {
  for (const char *name : {"signed", "enveloped", "auth-enveloped"}) {
    SCOPED_TRACE(name);
    Value v = qtest::load_structure(name);
    ASSERT_TRUE(v);
    qtest::BioPtr out = qtest::new_mem();
    EXPECT_EQ(CMS_ContentInfo_print_ctx(out.get(), v.as<CMS_ContentInfo>(), 0, nullptr), 1);
    const Bytes text = qtest::mem_bytes(out.get());
    EXPECT_EQ(std::string(text.begin(), text.end()), printed(name));
  }
}

TEST(CmsTypes, StreamedFormsReadBackAsTheirDer) {
  int streamed = 0;
  for (const auto &c : qtest::cms_structures()) {
    // Only some structures have a streamed form. Those that do are read as a whole ContentInfo
    // here, whatever their Item entry says.
    if (!c.has("Ber")) continue;
    SCOPED_TRACE(c["Name"]);
    ++streamed;
    Value v = qtest::decode_item(qtest::unhex(c["Ber"]), CMS_ContentInfo_it());
    ASSERT_TRUE(v);
    EXPECT_EQ(qtest::item_der(v.get(), CMS_ContentInfo_it()), qtest::unhex(c["Der"]));
    // Our own indefinite form reads back to the same DER.
    unsigned char *out = nullptr;
    const int n = ASN1_item_ndef_i2d(v.get(), &out, CMS_ContentInfo_it());
    // At least two bytes are needed because ours[1] is read below, and an error return of zero or
    // less must not reach the pointer arithmetic.
    ASSERT_GT(n, 1);
    const Bytes ours(out, out + n);
    KRVN_free(out);
    // 0x80 right after the one-byte tag is BER's mark for indefinite length. Without this check a
    // definite-length encoding would read back to the same DER and the test would pass without any
    // streaming.
    EXPECT_EQ(ours[1], 0x80);
    Value again = qtest::decode_item(ours, CMS_ContentInfo_it());
    ASSERT_TRUE(again);
    EXPECT_EQ(qtest::item_der(again.get(), CMS_ContentInfo_it()), qtest::unhex(c["Der"]));
  }
  // Cases without a Ber entry are skipped, so the count makes sure the loop body ran for a fair
  // number of them.
  EXPECT_GE(streamed, 4);
}

TEST(CmsTypes, ContentTypeSelectsTheMember) {
  Value signed_ci = qtest::load_structure("signed");
  ASSERT_TRUE(signed_ci);
  const CMS_SignedData *sd = signed_ci.as<CMS_ContentInfo>()->d.signedData;
  EXPECT_EQ(sd->version, 3);
  EXPECT_EQ(OBJ_obj2nid(sd->encapContentInfo->eContentType), kNidData);
  EXPECT_EQ(qtest::octets(sd->encapContentInfo->eContent), qtest::read_vector("pkcs7/content.txt"));
  // This has to be an ASSERT, since the loop below takes elements 0 and 1 without checking them.
  ASSERT_EQ(sk_CMS_CertificateChoices_num(sd->certificates), 2);
  // The kinds are collected and then searched, so the test does not depend on the order in which
  // the set holds its two certificates.
  std::vector<int> kinds;
  for (int i = 0; i < 2; ++i) kinds.push_back(sk_CMS_CertificateChoices_value(sd->certificates, i)->type);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), CMS_CERTCHOICE_CERT), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), CMS_CERTCHOICE_OTHER), kinds.end());
  ASSERT_EQ(sk_CMS_RevocationInfoChoice_num(sd->crls), 1);
  EXPECT_EQ(sk_CMS_RevocationInfoChoice_value(sd->crls, 0)->type, CMS_REVCHOICE_OTHER);
  ASSERT_EQ(sk_CMS_SignerInfo_num(sd->signerInfos), 2);
  for (int i = 0; i < 2; ++i) {
    const CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    // Version and identifier kind go together: a version 3 signer is named by key identifier, any
    // other here by issuer and serial number. Testing the pair for each signer leaves their order
    // in the set open.
    EXPECT_EQ(si->sid->type, si->version == 3 ? CMS_SIGNERINFO_KEYIDENTIFIER : CMS_SIGNERINFO_ISSUER_SERIAL);
    // Decoding does not look for the signer's certificate. The field stays null until
    // CMS_set1_signers_certs fills it.
    EXPECT_EQ(si->signer, nullptr);
  }

  Value detached = qtest::load_structure("signed-detached");
  ASSERT_TRUE(detached);
  // Detached content is a null pointer, not an empty string, so code can tell "no content here"
  // from "content of length zero".
  EXPECT_EQ(detached.as<CMS_ContentInfo>()->d.signedData->encapContentInfo->eContent, nullptr);

  Value enveloped = qtest::load_structure("enveloped");
  ASSERT_TRUE(enveloped);
  const CMS_EnvelopedData *env = enveloped.as<CMS_ContentInfo>()->d.envelopedData;
  ASSERT_EQ(sk_CMS_RecipientInfo_num(env->recipientInfos), 5);
  // A small histogram with the recipient type, 0 to 4, as its index. Five recipients that give
  // {1,1,1,1,1} are one of each kind in any order; two of type 0 and none of type 4 would give
  // {2,1,1,1,0}. A type outside the range makes at() throw instead of writing past the array.
  std::array<int, 5> seen{};
  for (int i = 0; i < 5; ++i) ++seen.at(static_cast<size_t>(sk_CMS_RecipientInfo_value(env->recipientInfos, i)->type));
  EXPECT_EQ(seen, (std::array<int, 5>{1, 1, 1, 1, 1}));
  ASSERT_NE(env->originatorInfo, nullptr);
  EXPECT_EQ(ASN1_STRING_length(env->encryptedContentInfo->encryptedContent), 32);

  // A type without a member keeps its value as it came.
  Value other = qtest::load_structure("other-integer");
  ASSERT_TRUE(other);
  ASSERT_NE(other.as<CMS_ContentInfo>()->d.other, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(other.as<CMS_ContentInfo>()->d.other), V_ASN1_INTEGER);
}

TEST(CmsTypes, ReceiptTypesHoldTheirChoices) {
  Value tier = qtest::load_structure("receipt-request-tier");
  ASSERT_TRUE(tier);
  // The type field says which member of d is valid: 0 goes with the allOrFirstTier number and 1
  // with receiptList, so type is checked before the member is read.
  const CMS_ReceiptsFrom *from = tier.as<CMS_ReceiptRequest>()->receiptsFrom;
  EXPECT_EQ(from->type, 0);
  EXPECT_EQ(from->d.allOrFirstTier, 1);
  Value list = qtest::load_structure("receipt-request-list");
  ASSERT_TRUE(list);
  ASSERT_EQ(list.as<CMS_ReceiptRequest>()->receiptsFrom->type, 1);
  EXPECT_EQ(sk_GENERAL_NAMES_num(list.as<CMS_ReceiptRequest>()->receiptsFrom->d.receiptList), 2);
  EXPECT_EQ(sk_GENERAL_NAMES_num(list.as<CMS_ReceiptRequest>()->receiptsTo), 2);

  // The public codec functions of the request.
  const Bytes der = qtest::structure_der("receipt-request-list");
  // The decoder moves the pointer it is given past what it read, so it gets a copy and der stays
  // whole for the comparison.
  const unsigned char *p = der.data();
  CMS_ReceiptRequest *rr = d2i_CMS_ReceiptRequest(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(qtest::der_with(i2d_CMS_ReceiptRequest, static_cast<const CMS_ReceiptRequest *>(rr)), der);
  CMS_ReceiptRequest_free(rr);
  CMS_ReceiptRequest_free(nullptr);

  Value receipt = qtest::load_structure("receipt");
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt.as<CMS_Receipt>()->version, 1);
}

TEST(CmsTypes, ItemListRowsTakeTheGetters) {
  // The rows are fetched by number, so an entry put in ahead of them in the item list shifts them
  // and fails here. The last check finds one of them by name instead.
  EXPECT_EQ(ASN1_ITEM_get(37), CMS_ContentInfo_it());
  EXPECT_EQ(ASN1_ITEM_get(38), CMS_EnvelopedData_it());
  EXPECT_EQ(ASN1_ITEM_get(39), CMS_ReceiptRequest_it());
  EXPECT_EQ(ASN1_ITEM_lookup("CMS_ReceiptRequest"), CMS_ReceiptRequest_it());
}

TEST(CmsTypes, NewSignedDataIsEmptyAndFreeTakesNull) {
  CMS_SignedData *sd = CMS_SignedData_new();
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->version, 0);
  // Zero means the set exists and is empty. A null stack counts as -1, as the attribute tests
  // below show, so this also proves that the constructor allocated it.
  EXPECT_EQ(sk_CMS_SignerInfo_num(sd->signerInfos), 0);
  CMS_SignedData_free(sd);
  CMS_SignedData_free(nullptr);
}

// The signer's attribute encodings in the order given, as one SET.
Bytes set_of(const std::vector<Bytes> &members) {
  Bytes body;
  for (const Bytes &m : members) body.insert(body.end(), m.begin(), m.end());
  // 0x31 is the DER tag of a SET. The members are joined as given and not sorted, which lets the
  // caller build an encoding that is not in DER order.
  Bytes out{0x31};
  if (body.size() < 128) {
    out.push_back(static_cast<unsigned char>(body.size()));
  } else {
    // A length of 128 or more needs the long form, here with one length byte: a 200-byte body
    // starts 31 81 c8. The body must therefore stay below 256 bytes.
    out.push_back(0x81);
    out.push_back(static_cast<unsigned char>(body.size()));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(CmsTypes, VerifyFormKeepsReceivedOrderAndSignFormSorts) {
  Value si = qtest::load_structure("signer-info");
  ASSERT_TRUE(si);
  const auto *attrs = si.as<CMS_SignerInfo>()->signedAttrs;
  ASSERT_EQ(sk_X509_ATTRIBUTE_num(attrs), 3);
  std::vector<Bytes> sorted;
  // Each attribute is encoded by itself, so that the expected sets can be put together by set_of
  // without either of the two item forms under test.
  for (int i = 0; i < 3; ++i) sorted.push_back(qtest::item_der(sk_X509_ATTRIBUTE_value(attrs, i), X509_ATTRIBUTE_it()));
  const Bytes der_order = set_of(sorted);
  // The three members are rotated, so that none of them keeps its place. The check that follows
  // proves the two orders really give different bytes.
  const Bytes received = set_of({sorted[2], sorted[0], sorted[1]});
  ASSERT_NE(received, der_order);

  const unsigned char *p = received.data();
  auto *list = reinterpret_cast<KORVANE_STACK_OF(X509_ATTRIBUTE) *>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(received.size()), CMS_Attributes_Verify_it()));
  ASSERT_NE(list, nullptr);
  // This has to come before the sign form is encoded, because that call reorders the list itself
  // and the received order is then gone.
  EXPECT_EQ(qtest::item_der(list, CMS_Attributes_Verify_it()), received);
  EXPECT_EQ(qtest::item_der(list, CMS_Attributes_Sign_it()), der_order);
  // Signing left the list in the order it signed.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(qtest::item_der(sk_X509_ATTRIBUTE_value(list, i), X509_ATTRIBUTE_it()), sorted[static_cast<size_t>(i)]);
  // The verify form writes the list as it now stands, so after the sign form has run it gives the
  // sorted bytes too. Code that must hash the received order cannot encode the sign form first.
  EXPECT_EQ(qtest::item_der(list, CMS_Attributes_Verify_it()), der_order);
  // The decoder returned a bare stack with no Value around it, so the attributes and the stack are
  // freed together by hand.
  sk_X509_ATTRIBUTE_pop_free(list, X509_ATTRIBUTE_free);
}

// ---- the attribute families ----

struct Family {
  // One row holds the functions of one attribute set, so a single test body can run on both. The
  // field member points at the set inside the signer, which lets the test look at it without going
  // through the functions being tested.
  const char *name;
  int (*count)(const CMS_SignerInfo *);
  // The last argument is the position after which the search starts: -1 searches from the first
  // attribute, and passing the previous hit finds the next.
  int (*by_nid)(const CMS_SignerInfo *, int, int);
  int (*by_obj)(const CMS_SignerInfo *, const ASN1_OBJECT *, int);
  X509_ATTRIBUTE *(*get)(const CMS_SignerInfo *, int);
  // The attribute comes out of the set and belongs to the caller, who must free it.
  X509_ATTRIBUTE *(*del)(CMS_SignerInfo *, int);
  int (*add1)(CMS_SignerInfo *, X509_ATTRIBUTE *);
  int (*add_obj)(CMS_SignerInfo *, const ASN1_OBJECT *, int, const void *, int);
  int (*add_nid)(CMS_SignerInfo *, int, int, const void *, int);
  int (*add_txt)(CMS_SignerInfo *, const char *, int, const void *, int);
  // The third argument is a start position, or -3 to demand that the type occur exactly once. The
  // last is the ASN.1 type the value must have.
  void *(*data)(const CMS_SignerInfo *, const ASN1_OBJECT *, int, int);
  KORVANE_STACK_OF(X509_ATTRIBUTE) * CMS_SignerInfo::*field;
};

// The ten function types all differ, so a row with its entries in the wrong order does not
// compile. A signed function in the unsigned row does compile, and is caught only by the test's
// look at both sets.
const Family kFamilies[] = {
    {"signed", CMS_signed_get_attr_count, CMS_signed_get_attr_by_NID, CMS_signed_get_attr_by_OBJ,
     CMS_signed_get_attr, CMS_signed_delete_attr, CMS_signed_add1_attr, CMS_signed_add1_attr_by_OBJ,
     CMS_signed_add1_attr_by_NID, CMS_signed_add1_attr_by_txt, CMS_signed_get0_data_by_OBJ,
     &CMS_SignerInfo::signedAttrs},
    {"unsigned", CMS_unsigned_get_attr_count, CMS_unsigned_get_attr_by_NID, CMS_unsigned_get_attr_by_OBJ,
     CMS_unsigned_get_attr, CMS_unsigned_delete_attr, CMS_unsigned_add1_attr, CMS_unsigned_add1_attr_by_OBJ,
     CMS_unsigned_add1_attr_by_NID, CMS_unsigned_add1_attr_by_txt, CMS_unsigned_get0_data_by_OBJ,
     &CMS_SignerInfo::unsignedAttrs},
};

// Neither attribute set exists in a new signer: both pointers are null until something is added.
Value new_signer() { return Value(ASN1_item_new(CMS_SignerInfo_it()), CMS_SignerInfo_it()); }

TEST(CmsAttributes, EachFamilyWorksOnItsOwnSet) {
  for (const Family &f : kFamilies) {
    SCOPED_TRACE(f.name);
    Value v = new_signer();
    ASSERT_TRUE(v);
    auto *si = v.as<CMS_SignerInfo>();
    // An absent set counts -1, which differs from the 0 of a set that is present but empty.
    EXPECT_EQ(f.count(si), -1);
    ERR_clear_error();
    EXPECT_EQ(f.get(si, 0), nullptr);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_X509), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
    EXPECT_EQ(f.del(si, 0), nullptr);

    const ASN1_OBJECT *st = OBJ_nid2obj(kNidSigningTime);
    // With length -1 the pointer is taken as an object of the named type, here an ASN1_OBJECT, and
    // not as raw bytes.
    ASSERT_EQ(f.add_nid(si, kNidContentType, V_ASN1_OBJECT, OBJ_nid2obj(kNidData), -1), 1);
    ASSERT_EQ(f.add_txt(si, "signingTime", V_ASN1_UTCTIME, "251230120000Z", 13), 1);
    // A second attribute of a type is appended: the rules judge it later.
    ASSERT_EQ(f.add_obj(si, st, V_ASN1_UTCTIME, "251231120000Z", 13), 1);
    X509_ATTRIBUTE *md = X509_ATTRIBUTE_create_by_NID(nullptr, kNidMessageDigest, V_ASN1_OCTET_STRING, "abcd", 4);
    ASSERT_EQ(f.add1(si, md), 1);
    // add1 keeps its own copy, so the attribute made here is still the test's to free.
    X509_ATTRIBUTE_free(md);
    EXPECT_EQ(f.count(si), 4);
    EXPECT_EQ(sk_X509_ATTRIBUTE_num(si->*f.field), 4);
    // The other family's set must still be absent, which shows that no function in the row wrote
    // to the wrong field.
    EXPECT_EQ(sk_X509_ATTRIBUTE_num(si->*(f.field == &CMS_SignerInfo::signedAttrs ? &CMS_SignerInfo::unsignedAttrs
                                                                                 : &CMS_SignerInfo::signedAttrs)),
              -1);

    // The order is now contentType 0, signingTime 1 and 2, messageDigest 3. A search from -1 finds
    // 1, from 1 finds 2, and from 2 finds nothing and gives -1.
    EXPECT_EQ(f.by_nid(si, kNidSigningTime, -1), 1);
    EXPECT_EQ(f.by_obj(si, st, 1), 2);
    EXPECT_EQ(f.by_obj(si, st, 2), -1);
    // A NID that names no object gives -2, so a caller can tell it from a known type that is
    // merely absent.
    EXPECT_EQ(f.by_nid(si, 99999, -1), -2);
    ERR_clear_error();
    // Valid positions are 0 to 3. One past the end is an invalid argument, while the absent set
    // above was reported as a null parameter.
    EXPECT_EQ(f.get(si, 4), nullptr);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_X509), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));

    // -3 asks for the one attribute of its type: two signing times are
    // not one.
    EXPECT_EQ(f.data(si, st, -3, V_ASN1_UTCTIME), nullptr);
    // The value returned still belongs to the signer, so it is read and not freed.
    auto *digest = static_cast<ASN1_OCTET_STRING *>(f.data(si, OBJ_nid2obj(kNidMessageDigest), -3, V_ASN1_OCTET_STRING));
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(qtest::octets(digest), (Bytes{'a', 'b', 'c', 'd'}));
    // The attribute is there, but its value is an octet string; asking for an integer gives null
    // instead of a value of the wrong type.
    EXPECT_EQ(f.data(si, OBJ_nid2obj(kNidMessageDigest), -1, V_ASN1_INTEGER), nullptr);

    X509_ATTRIBUTE *gone = f.del(si, 2);
    ASSERT_NE(gone, nullptr);
    X509_ATTRIBUTE_free(gone);
    EXPECT_EQ(f.count(si), 3);
    // With the second signing time removed the type occurs once, so the same -3 request that
    // failed above now succeeds.
    EXPECT_NE(f.data(si, st, -3, V_ASN1_UTCTIME), nullptr);
  }
}

// ---- the attribute rules ----

enum Place { kSigned, kUnsigned };

struct Attr {
  Place place;
  int nid;
  // Zero is allowed and makes an attribute whose value set is empty, a form the rules must refuse.
  int values;
};

// A failed ASSERT returns from this helper only, and the calling test goes on with the attribute
// missing.
void add_attr(CMS_SignerInfo *si, const Attr &a) {
  X509_ATTRIBUTE *attr = X509_ATTRIBUTE_new();
  ASSERT_NE(attr, nullptr);
  ASSERT_EQ(X509_ATTRIBUTE_set1_object(attr, OBJ_nid2obj(a.nid)), 1);
  // Each call appends one more value. An octet string is used for every type, signingTime
  // included, so the accepted cases show that the rules look at placement and counts and not at
  // the kind of value.
  for (int i = 0; i < a.values; ++i) ASSERT_EQ(X509_ATTRIBUTE_set1_data(attr, V_ASN1_OCTET_STRING, "v", 1), 1);
  ASSERT_EQ(a.place == kSigned ? CMS_signed_add1_attr(si, attr) : CMS_unsigned_add1_attr(si, attr), 1);
  X509_ATTRIBUTE_free(attr);
}

TEST(CmsAttributes, RuleTableJudgesEveryPlacementCountAndValue) {
  // These two are in most rows because a signed set with anything in it needs both. Leaving one
  // out would make a row fail for that reason and hide the rule it is meant to test.
  const Attr ct{kSigned, kNidContentType, 1};
  const Attr md{kSigned, kNidMessageDigest, 1};
  const struct {
    const char *name;
    std::vector<Attr> attrs;
    int expected;
  } cases[] = {
      {"no attributes", {}, 1},
      {"only contentType", {ct}, 0},
      {"contentType and messageDigest", {ct, md}, 1},
      {"countersignature signed", {ct, md, {kSigned, kNidCountersignature, 1}}, 0},
      {"countersignature unsigned", {ct, md, {kUnsigned, kNidCountersignature, 1}}, 1},
      {"countersignature unsigned without signed attributes", {{kUnsigned, kNidCountersignature, 2}}, 1},
      {"signingTime signed", {ct, md, {kSigned, kNidSigningTime, 1}}, 1},
      {"signingTime unsigned", {ct, md, {kUnsigned, kNidSigningTime, 1}}, 0},
      {"two signingTime", {ct, md, {kSigned, kNidSigningTime, 1}, {kSigned, kNidSigningTime, 1}}, 0},
      {"signingTime with two values", {ct, md, {kSigned, kNidSigningTime, 2}}, 0},
      {"messageDigest with zero values", {ct, {kSigned, kNidMessageDigest, 0}}, 0},
      {"countersignature with zero values", {{kUnsigned, kNidCountersignature, 0}}, 0},
      {"two contentType", {ct, ct, md}, 0},
      {"signingCertificateV2 unsigned", {ct, md, {kUnsigned, 1086, 1}}, 0},
      {"receiptRequest signed", {ct, md, {kSigned, 212, 1}}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Value v = new_signer();
    ASSERT_TRUE(v);
    for (const Attr &a : c.attrs) add_attr(v.as<CMS_SignerInfo>(), a);
    // The queue is emptied first because the reason is checked for passing rows as well: a pass
    // must leave no CMS error behind.
    ERR_clear_error();
    EXPECT_EQ(krvn_cms_si_check_attributes(v.as<CMS_SignerInfo>()), c.expected);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), c.expected == 1 ? 0 : CMS_R_ATTRIBUTE_ERROR);
  }
}

TEST(CmsAttributes, PresentButEmptySetCountsZeroAndPasses) {
  Value v = new_signer();
  ASSERT_TRUE(v);
  auto *si = v.as<CMS_SignerInfo>();
  EXPECT_EQ(CMS_signed_get_attr_count(si), -1);
  // The signer takes over the new stack, and it is freed together with v.
  si->signedAttrs = sk_X509_ATTRIBUTE_new_null();
  ASSERT_NE(si->signedAttrs, nullptr);
  EXPECT_EQ(CMS_signed_get_attr_count(si), 0);
  // The empty set passes like an absent one. The demand for contentType and messageDigest starts
  // with the first signed attribute.
  EXPECT_EQ(krvn_cms_si_check_attributes(si), 1);
}

// ---- shared information ----

TEST(CmsSharedInfo, EncodesTheKeyLengthInBits) {
  const Bytes wrap128 = qtest::unhex("300b0609608648016503040105");
  const Bytes wrap256 = qtest::unhex("300b060960864801650304012d");
  const struct {
    const char *name;
    const Bytes &alg;
    const char *ukm;
    // The length is given in bytes and encoded in bits, so 16 must appear as 128 and 32 as 256.
    int keylen;
  } cases[] = {{"shared-info-ukm16", wrap128, "user keying material", 16}, {"shared-info-32", wrap256, nullptr, 32}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned char *p = c.alg.data();
    X509_ALGOR *alg = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(c.alg.size()));
    ASSERT_NE(alg, nullptr);
    ASN1_OCTET_STRING *ukm = nullptr;
    // The second case has no keying material and passes null, which covers the form with that
    // optional field left out.
    if (c.ukm != nullptr) {
      ukm = ASN1_OCTET_STRING_new();
      ASSERT_EQ(ASN1_OCTET_STRING_set(ukm, reinterpret_cast<const unsigned char *>(c.ukm),
                                      static_cast<int>(std::strlen(c.ukm))),
                1);
    }
    // A null pointer asks the encoder to allocate the result, which the test then has to free.
    unsigned char *out = nullptr;
    const int n = CMS_SharedInfo_encode(&out, alg, ukm, c.keylen);
    ASSERT_GT(n, 0);
    const Bytes got(out, out + n);
    EXPECT_EQ(got, qtest::structure_der(c.name));
    // Into the caller's buffer as well.
    Bytes buf(static_cast<size_t>(n));
    // The encoder writes through q and may move it, so the comparison uses buf, whose start does
    // not change.
    unsigned char *q = buf.data();
    EXPECT_EQ(CMS_SharedInfo_encode(&q, alg, ukm, c.keylen), n);
    EXPECT_EQ(buf, got);
    KRVN_free(out);
    ASN1_OCTET_STRING_free(ukm);
    X509_ALGOR_free(alg);
  }
}

// ---- hooks ----

TEST(CmsHooks, KeyAgreementRecipientComesWithItsWrapContext) {
  Value kari(ASN1_item_new(CMS_KeyAgreeRecipientInfo_it()), CMS_KeyAgreeRecipientInfo_it());
  ASSERT_TRUE(kari);
  const auto *rec = kari.as<CMS_KeyAgreeRecipientInfo>();
  ASSERT_NE(rec->ctx, nullptr);
  // A cipher context refuses key-wrap modes unless this flag is set, so the hook has to set it
  // when it creates the context.
  EXPECT_NE(EVP_CIPHER_CTX_test_flags(rec->ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW), 0);
  EXPECT_EQ(rec->pctx, nullptr);
  // A decoded one has one too.
  Value ri = qtest::load_structure("kari");
  ASSERT_TRUE(ri);
  EXPECT_NE(ri.as<CMS_RecipientInfo>()->d.kari->ctx, nullptr);
}

// A secret placed in the working field is gone from memory once the
// record that holds it is freed.
void expect_wiped(const char *structure, unsigned char **(*slot)(ASN1_VALUE *), size_t *(*len)(ASN1_VALUE *)) {
  SCOPED_TRACE(structure);
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const Bytes secret = qtest::unhex("5ec2e75ec2e75ec2e75ec2e75ec2e701");
  {
    Value v = qtest::load_structure(structure);
    ASSERT_TRUE(v);
    // The record frees this buffer when it is freed itself, so it must come from the library's own
    // allocator and not from new or malloc.
    auto *key = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(secret.size())));
    ASSERT_NE(key, nullptr);
    std::memcpy(key, secret.data(), secret.size());
    *slot(v.get()) = key;
    *len(v.get()) = secret.size();
    // The watch is set as the last step of the block, so the next thing to happen is that v is
    // destroyed and its working field is freed under observation.
    qtest::freed::secret = secret;
  }
  // This must stand after the inner block, because the record is freed only when v goes out of
  // scope.
  EXPECT_EQ(qtest::freed::leaks, 0) << "a secret was left in freed memory";
  // Clearing the pattern stops the watch from matching frees in whatever runs next.
  qtest::freed::secret.clear();
}

// These casts check nothing. ri_of is right only for a RecipientInfo, and ec_of only for a
// ContentInfo whose content is encrypted data, so each has to be paired with a structure of that
// kind.
CMS_RecipientInfo *ri_of(ASN1_VALUE *v) { return reinterpret_cast<CMS_RecipientInfo *>(v); }
CMS_EncryptedContentInfo *ec_of(ASN1_VALUE *v) {
  return reinterpret_cast<CMS_ContentInfo *>(v)->d.encryptedData->encryptedContentInfo;
}

// The lambdas capture nothing and so convert to the plain function pointers expect_wiped takes.
// They return the address of the field and of its length, since the helper writes both.
TEST(CmsHooks, KeysAndPasswordsAreWipedBeforeTheyAreFreed) {
  expect_wiped(
      "kekri", [](ASN1_VALUE *v) { return &ri_of(v)->d.kekri->key; },
      [](ASN1_VALUE *v) { return &ri_of(v)->d.kekri->keylen; });
  expect_wiped(
      "pwri", [](ASN1_VALUE *v) { return &ri_of(v)->d.pwri->pass; },
      [](ASN1_VALUE *v) { return &ri_of(v)->d.pwri->passlen; });
  expect_wiped(
      "encrypted", [](ASN1_VALUE *v) { return &ec_of(v)->key; }, [](ASN1_VALUE *v) { return &ec_of(v)->keylen; });
}

// ---- read by the independent decoder ----

#ifdef QUORIX_SYSTEM_PYTHON3
TEST(CmsTypes, OurSignerInfoIsReadStrictly) {
  Value v = qtest::load_structure("signer-info");
  ASSERT_TRUE(v);
  auto *si = v.as<CMS_SignerInfo>();
  // Appended after the others; the SET is written in DER order all the
  // same, which the reader's own DER check holds.
  ASSERT_EQ(CMS_signed_add1_attr_by_txt(si, "1.2.3.1", V_ASN1_OCTET_STRING, "x", 1), 1);
  const Bytes der = qtest::item_der(si, CMS_SignerInfo_it());
  ASSERT_FALSE(der.empty());
  qtest::TempFolder dir("cms_types");
  const std::string file = (dir.path() / "si.der").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the reader opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), static_cast<long>(der.size()));
  const auto r = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                            "/cms/read_strict.py signer_info " + file);
  // This comes before the exit code is judged, since a missing Python module also makes the script
  // fail and would look like a bad encoding.
  if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(r.out.find("1.2.3.1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1.2.840.113549.1.9.4"), std::string::npos) << r.out;
  const auto shown = qtest::run("dumpasn1 " + file);
  // The second reader is optional: where the shell cannot find it, its checks are left out and the
  // test still counts.
  if (shown.out.find("not found") == std::string::npos) {
    EXPECT_EQ(shown.rc, 0) << shown.out;
    EXPECT_NE(shown.out.find("messageDigest"), std::string::npos) << shown.out;
  }
}
#endif

}  // namespace
