// RFC 5755 targeting information and attribute lists, the admission syntax
// and the IETF attribute syntax, as python3-asn1crypto encodes them: each
// decodes, encodes back to the same bytes and prints as the printing rules
// give; the NULL-valued extensions come from any text; the IETF syntax
// keeps to one kind of value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/internal/x509v3_ext_callbacks.h"
#include "include/korvane/x509v3.h"
#include "tests/support/der_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The text between the quotes (which keep its leading blanks), with "\n"
// for each line break.
std::string unescape(const std::string &quoted) {
  // The value must hold both quotes, since two characters are taken off its length: a quoted text
  // of five characters leaves the three between them.
  return qtest::unescape_newlines(quoted.substr(1, quoted.size() - 2));
}

// One kind of value: its codec and its printer.
struct Kind {
  const char *name;
  // The template both encodes and frees the value, so it has to describe the same type that d2i in
  // the same row returns.
  const ASN1_ITEM *(*it)();
  void *(*d2i)(const unsigned char **p, long n);
  int (*print)(BIO *b, void *v, int indent);
};

// Lambdas without captures convert to plain function pointers, which lets one test drive four
// unrelated types. Each printer casts the void pointer back to the type its own row decoded;
// mixing the functions of two rows would read a value as the wrong type.
const Kind kKinds[] = {
    {"targets", KRVN_TARGETING_INFORMATION_it,
     [](const unsigned char **p, long n) -> void * { return d2i_KRVN_TARGETING_INFORMATION(nullptr, p, n); },
     [](BIO *b, void *v, int indent) {
       return i2r_TARGETING_INFORMATION(nullptr, static_cast<KRVN_TARGETING_INFORMATION *>(v), b, indent);
     }},
    {"attributes", KRVN_ATTRIBUTES_SYNTAX_it,
     [](const unsigned char **p, long n) -> void * { return d2i_KRVN_ATTRIBUTES_SYNTAX(nullptr, p, n); },
     [](BIO *b, void *v, int indent) {
       return i2r_ATTRIBUTES_SYNTAX(nullptr, static_cast<KRVN_ATTRIBUTES_SYNTAX *>(v), b, indent);
     }},
    {"admission", ADMISSION_SYNTAX_it,
     [](const unsigned char **p, long n) -> void * { return d2i_ADMISSION_SYNTAX(nullptr, p, n); },
     [](BIO *b, void *v, int indent) {
       return i2r_ADMISSION_SYNTAX(nullptr, static_cast<ADMISSION_SYNTAX *>(v), b, indent);
     }},
    {"ietf", KRVN_IETF_ATTR_SYNTAX_it,
     [](const unsigned char **p, long n) -> void * { return d2i_KRVN_IETF_ATTR_SYNTAX(nullptr, p, n); },
     [](BIO *b, void *v, int indent) {
       return KRVN_IETF_ATTR_SYNTAX_print(b, static_cast<KRVN_IETF_ATTR_SYNTAX *>(v), indent);
     }},
};

const Kind *kind_of(const std::string &name) {
  for (const Kind &k : kKinds)
    if (name == k.name) return &k;
  // An unknown kind gives null, which the test turns into a failure for that case.
  return nullptr;
}

TEST(AttributeCertExtensions, IndependentEncodingsRoundTripAndPrint) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509v3_ac/ac.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const Kind *k = kind_of(c["Kind"]);
    ASSERT_NE(k, nullptr);
    const Bytes der = qtest::unhex(c["Der"]);
    // Decoding advances the pointer it is given, so a separate one is used and der stays whole for
    // the comparison below.
    const unsigned char *p = der.data();
    // Clears what earlier cases left, so the error examined after a refusal comes from this
    // decode.
    ERR_clear_error();
    void *v = k->d2i(&p, static_cast<long>(der.size()));
    // Result is either the word "refused" or the number the printer should return. A refused case
    // has no value to encode, print or free, so it ends here.
    if (c["Result"] == "refused") {
      EXPECT_EQ(v, nullptr);
      const auto err = qtest::one_error();
      EXPECT_EQ(err.lib, ERR_LIB_X509V3);
      // Packing the constant and taking the reason out again gives it the form that a reason read
      // from an error code has.
      EXPECT_EQ(err.reason, ERR_GET_REASON(ERR_PACK(ERR_LIB_X509V3, 0, ERR_R_PASSED_INVALID_ARGUMENT)));
      continue;
    }
    ASSERT_NE(v, nullptr);
    // A null pointer makes the encoder allocate the buffer, which is then the test's to free.
    unsigned char *out = nullptr;
    const int n = ASN1_item_i2d(static_cast<ASN1_VALUE *>(v), &out, k->it());
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(out, out + n), der);
    KRVN_free(out);
    int result = -1;
    // printed() returns the text, so the printer's own return value is carried out through a
    // captured variable. It starts at -1 so that a printer that was not called is not taken for
    // one that returned 0 or 1.
    const std::string text = qtest::printed([&](BIO *b) { result = k->print(b, v, std::stoi(c["Indent"])); });
    EXPECT_EQ(text, unescape(c["Print"]));
    EXPECT_EQ(result, std::stoi(c["Result"]));
    ASN1_item_free(static_cast<ASN1_VALUE *>(v), k->it());
  }
}

// Any text makes the extension; its value is the NULL and reads "NULL".
TEST(AttributeCertExtensions, NullValuedExtensionsFromAnyText) {
  X509V3_CTX ctx;
  // No issuer, subject, request or CRL is supplied, so these extensions are made without any of
  // them.
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, X509V3_CTX_TEST);
  for (const int nid : {403, 1302, 1306, 1309}) {
    SCOPED_TRACE(nid);
    qtest::Ext ex(X509V3_EXT_nconf_nid(nullptr, &ctx, nid, "yes"));
    ASSERT_NE(ex, nullptr);
    const ASN1_OCTET_STRING *value = X509_EXTENSION_get0_value(ex.get());
    // The extension holds a tag of 0x05 and a length of 0, and nothing of the text "yes" is kept.
    EXPECT_EQ(Bytes(ASN1_STRING_get0_data(value), ASN1_STRING_get0_data(value) + ASN1_STRING_length(value)),
              (Bytes{0x05, 0x00}));
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(nid);
    ASSERT_NE(m, nullptr);
    void *v = X509V3_EXT_d2i(ex.get());
    char *s = m->i2s(m, v);
    EXPECT_STREQ(s, "NULL");
    // i2r succeeds but writes nothing, even with an indent of 4; the word "NULL" comes from i2s
    // alone.
    EXPECT_EQ(qtest::printed([&](BIO *b) { EXPECT_EQ(m->i2r(m, v, b, 4), 1); }), "");
    KRVN_free(s);
    ASN1_item_free(static_cast<ASN1_VALUE *>(v), m->item());
  }
}

// Values are added in the syntax's one kind; another kind is refused and
// the caller keeps its data.
TEST(AttributeCertExtensions, IetfSyntaxAddsValuesOfOneKind) {
  KRVN_IETF_ATTR_SYNTAX *a = KRVN_IETF_ATTR_SYNTAX_new();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(KRVN_IETF_ATTR_SYNTAX_get_value_num(a), 0);
  // A null value is refused even while the syntax is empty and has no kind yet, and the OID added
  // next still succeeds.
  EXPECT_EQ(KRVN_IETF_ATTR_SYNTAX_add1_value(a, KRVN_IETF_ATTR_OID, nullptr), 0);
  // The first value fixes the kind. The test keeps no pointer to this object, because on success
  // it belongs to the syntax.
  ASSERT_EQ(KRVN_IETF_ATTR_SYNTAX_add1_value(a, KRVN_IETF_ATTR_OID, OBJ_txt2obj("1.2.3.4", 1)), 1);
  ASN1_UTF8STRING *s = ASN1_UTF8STRING_new();
  ASN1_STRING_set(s, "ops", 3);
  // The null value refused above may have left an error, and the check below is about the refusal
  // of the string.
  ERR_clear_error();
  EXPECT_EQ(KRVN_IETF_ATTR_SYNTAX_add1_value(a, KRVN_IETF_ATTR_STRING, s), 0);
  const auto err = qtest::one_error();
  EXPECT_EQ(err.lib, ERR_LIB_X509V3);
  EXPECT_EQ(ASN1_STRING_length(s), 3);  // still the caller's
  // The refused string did not change hands, so it has to be freed here.
  ASN1_UTF8STRING_free(s);
  int type = -1;
  ASSERT_NE(KRVN_IETF_ATTR_SYNTAX_get0_value(a, 0, &type), nullptr);
  EXPECT_EQ(type, KRVN_IETF_ATTR_OID);
  // Index 1 is just past the single value and gives null.
  EXPECT_EQ(KRVN_IETF_ATTR_SYNTAX_get0_value(a, 1, &type), nullptr);
  // The two refused additions left nothing behind.
  EXPECT_EQ(KRVN_IETF_ATTR_SYNTAX_get_value_num(a), 1);
  KRVN_IETF_ATTR_SYNTAX_free(a);
}

// The accessors build the record an independent encoder writes; each set0
// frees what it replaces.
TEST(AttributeCertExtensions, AdmissionBuiltByItsAccessors) {
  std::string expected;
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509v3_ac/ac.txt"))
    if (c["Name"] == "admission built by the accessors") expected = c["Der"];
  // Without this check a renamed or missing vector would show up only as a mismatch against an
  // empty string.
  ASSERT_FALSE(expected.empty());

  auto ia5 = [](const char *text) {
    ASN1_IA5STRING *s = ASN1_IA5STRING_new();
    // Length -1 makes ASN1_STRING_set measure the text itself.
    ASN1_STRING_set(s, text, -1);
    return s;
  };
  NAMING_AUTHORITY *na = NAMING_AUTHORITY_new();
  NAMING_AUTHORITY_set0_authorityURL(na, ia5("http://old.example/"));
  // Replaces the URL set just before, so the encoding must show the second one. The first is not
  // freed by the test, as the setter does that.
  NAMING_AUTHORITY_set0_authorityURL(na, ia5("http://na.example/"));
  // An optional field that was not set reads as null.
  EXPECT_EQ(NAMING_AUTHORITY_get0_authorityId(na), nullptr);

  PROFESSION_INFO *pi = PROFESSION_INFO_new();
  KORVANE_STACK_OF(ASN1_STRING) *items = sk_ASN1_STRING_new_null();
  ASN1_STRING *item = ASN1_UTF8STRING_new();
  ASN1_STRING_set(item, "C", 1);
  // From here each object passes to its parent: the item to items, items to pi, pi to infos, infos
  // to adm, adm to contents and contents to the syntax. The test must not free any of them itself
  // after that.
  sk_ASN1_STRING_push(items, item);
  PROFESSION_INFO_set0_professionItems(pi, items);
  ASN1_PRINTABLESTRING *reg = ASN1_PRINTABLESTRING_new();
  ASN1_STRING_set(reg, "7", 1);
  PROFESSION_INFO_set0_registrationNumber(pi, reg);
  // The same pointer comes back, so the setter stored the object itself and not a copy.
  EXPECT_EQ(PROFESSION_INFO_get0_registrationNumber(pi), reg);

  ADMISSIONS *adm = ADMISSIONS_new();
  ADMISSIONS_set0_namingAuthority(adm, na);
  PROFESSION_INFOS *infos = sk_PROFESSION_INFO_new_null();
  sk_PROFESSION_INFO_push(infos, pi);
  ADMISSIONS_set0_professionInfos(adm, infos);

  ADMISSION_SYNTAX *as = ADMISSION_SYNTAX_new();
  GENERAL_NAME *gen = GENERAL_NAME_new();
  GENERAL_NAME_set0_value(gen, GEN_DNS, ia5("auth.example"));
  ADMISSION_SYNTAX_set0_admissionAuthority(as, gen);
  KORVANE_STACK_OF(ADMISSIONS) *contents = sk_ADMISSIONS_new_null();
  sk_ADMISSIONS_push(contents, adm);
  ADMISSION_SYNTAX_set0_contentsOfAdmissions(as, contents);
  EXPECT_EQ(sk_ADMISSIONS_num(ADMISSION_SYNTAX_get0_contentsOfAdmissions(as)), 1);

  EXPECT_EQ(qtest::encoded_hex(as, i2d_ADMISSION_SYNTAX), expected);
  // Frees the whole tree, since each part was handed to its parent on the way up.
  ADMISSION_SYNTAX_free(as);
}

}  // namespace
