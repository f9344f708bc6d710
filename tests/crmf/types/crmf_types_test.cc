// Every request-message type read from values pyasn1 made (and a few
// written by hand) encodes again byte for byte, copies included; the
// attribute value follows its table; what the types forbid is refused.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/cmp/cmp_fixture.h"

namespace {

using qtest::Bytes;
using qtest::ItemValue;

// One row per type: the function returning its ASN.1 item, and its copy function behind an untyped
// signature. A null dup means the copy step is skipped for that type.
struct ItemRow {
  ASN1_ITEM_EXP *it;
  void *(*dup)(const void *);
};

// Wraps a typed copy function in the one signature ItemRow can hold. Dup is a template argument,
// so each instance is an ordinary function and no function pointer is cast. T has to be the type
// that the item in the same row decodes, because the cast from void is unchecked.
template <class T, T *(*Dup)(const T *)>
void *dup_of(const void *v) {
  return Dup(static_cast<const T *>(v));
}

// The keys are the Item names used in the vector file. The map is built on the first call and
// lives on, so references and iterators into it stay valid. A new row also needs a vector that
// decodes, or the count at the end of the round-trip test fails.
const std::map<std::string, ItemRow> &items() {
  static const std::map<std::string, ItemRow> rows = {
      {"MSGS", {KRVN_CRMF_MSGS_it, nullptr}},
      {"MSG", {KRVN_CRMF_MSG_it, dup_of<KRVN_CRMF_MSG, KRVN_CRMF_MSG_dup>}},
      {"CERTREQUEST", {KRVN_CRMF_CERTREQUEST_it, dup_of<KRVN_CRMF_CERTREQUEST, KRVN_CRMF_CERTREQUEST_dup>}},
      {"CERTTEMPLATE", {KRVN_CRMF_CERTTEMPLATE_it, dup_of<KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE_dup>}},
      {"OPTIONALVALIDITY", {KRVN_CRMF_OPTIONALVALIDITY_it, nullptr}},
      {"CERTID", {KRVN_CRMF_CERTID_it, dup_of<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_dup>}},
      {"ATTRIBUTETYPEANDVALUE",
       {KRVN_CRMF_ATTRIBUTETYPEANDVALUE_it,
        dup_of<KRVN_CRMF_ATTRIBUTETYPEANDVALUE, KRVN_CRMF_ATTRIBUTETYPEANDVALUE_dup>}},
      {"SINGLEPUBINFO", {KRVN_CRMF_SINGLEPUBINFO_it, nullptr}},
      {"PKIPUBLICATIONINFO",
       {KRVN_CRMF_PKIPUBLICATIONINFO_it, dup_of<KRVN_CRMF_PKIPUBLICATIONINFO, KRVN_CRMF_PKIPUBLICATIONINFO_dup>}},
      {"POPO", {KRVN_CRMF_POPO_it, nullptr}},
      {"POPOSIGNINGKEY", {KRVN_CRMF_POPOSIGNINGKEY_it, nullptr}},
      {"POPOSIGNINGKEYINPUT", {KRVN_CRMF_POPOSIGNINGKEYINPUT_it, nullptr}},
      {"POPOSIGNINGKEYINPUT_AUTHINFO", {KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO_it, nullptr}},
      {"PKMACVALUE", {KRVN_CRMF_PKMACVALUE_it, nullptr}},
      {"POPOPRIVKEY", {KRVN_CRMF_POPOPRIVKEY_it, nullptr}},
      {"PBMPARAMETER", {KRVN_CRMF_PBMPARAMETER_it, nullptr}},
      {"ENCRYPTEDVALUE", {KRVN_CRMF_ENCRYPTEDVALUE_it, nullptr}},
      {"PRIVATEKEYINFO", {KRVN_CRMF_PRIVATEKEYINFO_it, nullptr}},
      {"ENCKEYWITHID", {KRVN_CRMF_ENCKEYWITHID_it, nullptr}},
      {"ENCKEYWITHID_IDENTIFIER", {KRVN_CRMF_ENCKEYWITHID_IDENTIFIER_it, nullptr}},
  };
  return rows;
}

TEST(CrmfTypes, EveryTypeRoundTripsOrIsRefused) {
  std::map<std::string, int> seen;
  for (const auto &c : qtest::cmp_vectors("crmf.txt")) {
    SCOPED_TRACE(c["Name"]);
    const auto row = items().find(c["Item"]);
    // An Item name without a row ends the test instead of passing unnoticed.
    ASSERT_NE(row, items().end()) << c["Item"];
    const ASN1_ITEM *it = row->second.it();
    const Bytes der = qtest::unhex(c["Der"]);
    // Cleared for each vector, so the error seen after a refusal was queued by this decoding.
    ERR_clear_error();
    ItemValue v = qtest::decode_item(der, it);
    if (c.has("Refused")) {
      EXPECT_FALSE(v);
      EXPECT_NE(ERR_peek_error(), 0u);
      continue;
    }
    ASSERT_TRUE(v);
    // Only accepted vectors count, so a type that merely has refused ones still fails the coverage
    // check.
    seen[c["Item"]]++;
    EXPECT_EQ(qtest::item_der(v.get(), it), der);
    if (row->second.dup != nullptr) {
      // The copy is encoded on its own and compared with the input, so a field lost in copying
      // shows up even when the original encodes correctly.
      ItemValue copy(static_cast<ASN1_VALUE *>(row->second.dup(v.get())), it);
      ASSERT_TRUE(copy);
      EXPECT_EQ(qtest::item_der(copy.get(), it), der);
    }
  }
  // Indexing the map adds a zero for a type that was never seen, so a missing vector is reported
  // by name.
  for (const auto &row : items()) EXPECT_GE(seen[row.first], 1) << row.first;
  ERR_clear_error();
}

const qtest::KatCase &case_named(const std::string &name) {
  // Static because a reference into it is returned. A name that is not found throws, which stops
  // the test before it can decode an empty case.
  static const auto cases = qtest::cmp_vectors("crmf.txt");
  for (const auto &c : cases)
    if (c["Name"] == name) return c;
  throw qtest::KatError("no case " + name);
}

TEST(CrmfTypes, AttributeValuesFollowTheirTable) {
  ItemValue unknown =
      qtest::decode_item(qtest::unhex(case_named("unknown type kept")["Der"]), KRVN_CRMF_ATTRIBUTETYPEANDVALUE_it());
  ASSERT_TRUE(unknown);
  // A type outside the table keeps its value as a generic ASN1_TYPE, so the tag of the value is
  // still known.
  EXPECT_EQ(ASN1_TYPE_get(unknown.as<KRVN_CRMF_ATTRIBUTETYPEANDVALUE>()->value.other), V_ASN1_IA5STRING);
  ItemValue bare = qtest::decode_item(qtest::unhex(case_named("unknown type without value")["Der"]),
                                      KRVN_CRMF_ATTRIBUTETYPEANDVALUE_it());
  ASSERT_TRUE(bare);
  // A missing value is a null pointer, which keeps it apart from a value that is an ASN.1 NULL.
  EXPECT_EQ(bare.as<KRVN_CRMF_ATTRIBUTETYPEANDVALUE>()->value.other, nullptr);

  ItemValue req = qtest::decode_item(qtest::unhex(case_named("request")["Der"]), KRVN_CRMF_CERTREQUEST_it());
  ASSERT_TRUE(req);
  const auto *controls = req.as<KRVN_CRMF_CERTREQUEST>()->controls;
  ASSERT_EQ(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(controls), 2);
  const auto *token = sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(controls, 0);
  // Each control is read through the member that its type selects: a string for the first, an
  // integer for the second. The indexes follow the order in the encoding.
  EXPECT_EQ(ASN1_STRING_length(token->value.regToken), 5);
  EXPECT_EQ(ASN1_INTEGER_get(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(controls, 1)->value.rsaKeyLen), 3072);

  ItemValue key = qtest::decode_item(qtest::unhex(case_named("encrypted key as NULL")["Der"]),
                                     KRVN_CRMF_POPOPRIVKEY_it());
  ASSERT_TRUE(key);
  // The CHOICE must still record which alternative was taken when its content is only a NULL.
  EXPECT_EQ(key.as<KRVN_CRMF_POPOPRIVKEY>()->type, 4);
}

TEST(CrmfTypes, TemplateFieldsAndTags) {
  KRVN_CRMF_CERTTEMPLATE *t = KRVN_CRMF_CERTTEMPLATE_new();
  ASSERT_NE(t, nullptr);
  // With no field set, the template is an empty SEQUENCE, tag 30 and length 00.
  EXPECT_EQ(qtest::item_der(t, KRVN_CRMF_CERTTEMPLATE_it()), qtest::unhex("3000"));
  // Without an output pointer the encoder only reports the length.
  EXPECT_EQ(i2d_KRVN_CRMF_CERTTEMPLATE(t, nullptr), 2);

  const Bytes empty = qtest::unhex("3000");
  const unsigned char *p = empty.data();
  KRVN_CRMF_CERTTEMPLATE *back = d2i_KRVN_CRMF_CERTTEMPLATE(nullptr, &p, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->version, nullptr);
  EXPECT_EQ(back->issuer, nullptr);
  EXPECT_EQ(back->subject, nullptr);
  EXPECT_EQ(back->publicKey, nullptr);
  EXPECT_EQ(back->extensions, nullptr);
  KRVN_CRMF_CERTTEMPLATE_free(back);

  // The subject's tag [5] goes around the whole Name SEQUENCE.
  t->subject = X509_NAME_new();
  ASSERT_EQ(X509_NAME_add_entry_by_txt(t->subject, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char *>("x"), -1, -1, 0),
            1);
  const Bytes der = qtest::item_der(t, KRVN_CRMF_CERTTEMPLATE_it());
  // From the inside: the OID takes 5 bytes and the string "x" 3, which make a SEQUENCE of 10, a
  // SET of 12, a Name of 14, 16 with tag [5], and 18 with the outer header.
  ASSERT_EQ(der.size(), 18u);
  // Outer SEQUENCE of 16 bytes, tag a5 over 14, then the Name's own SEQUENCE of 12. Name is a
  // CHOICE, so its tag cannot replace the SEQUENCE tag and has to go around it.
  EXPECT_EQ(Bytes(der.begin(), der.begin() + 6), qtest::unhex("3010a50e300c"));
  KRVN_CRMF_CERTTEMPLATE_free(t);

  ItemValue full = qtest::decode_item(qtest::unhex(case_named("template")["Der"]), KRVN_CRMF_CERTTEMPLATE_it());
  ASSERT_TRUE(full);
  const auto *ft = full.as<KRVN_CRMF_CERTTEMPLATE>();
  EXPECT_EQ(ASN1_INTEGER_get(ft->serialNumber), 77);
  EXPECT_NE(ft->issuer, nullptr);
  EXPECT_NE(ft->subject, nullptr);
  EXPECT_NE(ft->publicKey, nullptr);
  ASSERT_NE(ft->validity, nullptr);
  EXPECT_NE(ft->validity->notBefore, nullptr);
  // Either end of the validity may be missing; this template sets only the start.
  EXPECT_EQ(ft->validity->notAfter, nullptr);
}

}  // namespace
