// The canonical encoding written directly against the same form built the
// general way: each value converted to UTF-8, normalised, placed in a
// canonical entry and encoded through the name item, whose SET OF writer
// sorts each RDN. The table holds the values where a shortcut could differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"
#include "tests/x509/name/name_fixture.h"

namespace {

using qtest::NamePtr;

using Bytes = std::vector<unsigned char>;

struct Value {
  const char *field;
  int type;
  Bytes bytes;
  bool join = false;  // joins the RDN of the value before
};

bool is_text_type(int type) { return (ASN1_tag2bit(type) & 0x2956UL) != 0; }

// Normalised the plain way, one step after the other.
std::string normalise(std::string s) {
  auto space = [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); };
  size_t first = 0;
  while (first < s.size() && space(static_cast<unsigned char>(s[first]))) first++;
  s.erase(0, first);
  while (!s.empty() && space(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::string out;
  bool in_run = false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (space(c)) {
      if (!in_run) out += ' ';
      in_run = true;
    } else {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      in_run = false;
    }
  }
  return out;
}

NamePtr make_name(const std::vector<Value> &values) {
  NamePtr n(X509_NAME_new());
  for (const Value &v : values)
    EXPECT_EQ(X509_NAME_add_entry_by_txt(n.get(), v.field, v.type, v.bytes.data(),
                                         static_cast<int>(v.bytes.size()), -1, v.join ? -1 : 0),
              1)
        << v.field;
  return n;
}

// The canonical encoding the general way: the DER of a name of canonical
// entries, without its outer SEQUENCE header.
std::string general_canon(const X509_NAME *name) {
  NamePtr ref(X509_NAME_new());
  int32_t prev = -1;
  for (int i = 0; i < X509_NAME_count_entries(name); i++) {
    const X509_NAME_ENTRY *e = X509_NAME_entry_at(name, i);
    const ASN1_STRING *v = e->value;
    int type = v->type;
    std::string text(reinterpret_cast<const char *>(v->data), static_cast<size_t>(v->length));
    if (is_text_type(type)) {
      unsigned char *utf8 = nullptr;
      const int len = ASN1_STRING_to_UTF8(&utf8, v);
      if (len < 0) return "<fail>";
      text = normalise(std::string(reinterpret_cast<const char *>(utf8), static_cast<size_t>(len)));
      KRVN_free(utf8);
      type = V_ASN1_UTF8STRING;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    EXPECT_EQ(X509_NAME_add_entry_by_OBJ(ref.get(), e->object, type, bytes,
                                         static_cast<int>(text.size()), -1,
                                         i > 0 && e->set == prev ? -1 : 0),
              1);
    prev = e->set;
  }
  if (X509_NAME_count_entries(name) == 0) return "";
  unsigned char *der = nullptr;
  const int len = i2d_X509_NAME(ref.get(), &der);
  if (len <= 0) return "<fail>";
  const unsigned char *p = der;
  int32_t body = 0;
  int tag = 0;
  int cls = 0;
  ASN1_get_object(&p, &body, &tag, &cls, len);
  std::string h = qtest::hex(p, static_cast<size_t>(body));
  KRVN_free(der);
  return h;
}

Bytes b(const char *s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// Every ASCII byte, so that the plain-ASCII shortcut sees each class.
Bytes all_ascii() {
  Bytes v;
  for (int c = 0; c < 128; c++) v.push_back(static_cast<unsigned char>(c));
  return v;
}

// One RDN of `count` members in falling order: a hostile name can hold
// thousands, and each must land in its DER place.
std::vector<Value> many_members(int count) {
  std::vector<Value> v;
  for (int i = count; i > 0; i--) {
    const std::string text = "m" + std::to_string(i);
    v.push_back({"CN", V_ASN1_UTF8STRING, Bytes(text.begin(), text.end()), i != count});
  }
  return v;
}

}  // namespace

TEST(NameCanon, DirectEncodingMatchesTheGeneralPath) {
  const Bytes bmp_mixed = {0, ' ', 0, 'A', 0, ' ', 0, ' ', 0, 0xE9, 0, 'Z', 0, '\t'};
  const Bytes univ = {0, 0, 0, ' ', 0, 0, 0, 'Q', 0, 0, 0x20, 0xAC, 0, 0, 0, ' '};
  struct Case {
    const char *what;
    std::vector<Value> values;
  } const cases[] = {
      {"leading, trailing and inner runs",
       {{"CN", V_ASN1_PRINTABLESTRING, b("  Foo   Bar ")},
        {"O", V_ASN1_IA5STRING, b("\tA\r\n\x0b\x0c" "B\t")}}},
      {"empty and all-space values",
       {{"CN", V_ASN1_UTF8STRING, b("")}, {"OU", V_ASN1_PRINTABLESTRING, b("     ")},
        {"O", V_ASN1_T61STRING, b("\t\n")}}},
      {"every ASCII byte",
       {{"CN", V_ASN1_PRINTABLESTRING, all_ascii()}, {"O", V_ASN1_IA5STRING, all_ascii()},
        {"OU", V_ASN1_UTF8STRING, all_ascii()}, {"ST", V_ASN1_T61STRING, all_ascii()}}},
      {"non-ASCII UTF-8",
       {{"CN", V_ASN1_UTF8STRING, b("  J\xC3\xBCRGEN  M\xC3\xBCller ")},
        {"O", V_ASN1_UTF8STRING, b("\xE2\x82\xAC \xF0\x9F\x98\x80 X")}}},
      {"T61String bytes above 127",
       {{"CN", V_ASN1_T61STRING, b(" Caf\xE9  AU LAIT ")}}},
      {"BMPString and UniversalString",
       {{"CN", V_ASN1_BMPSTRING, bmp_mixed}, {"O", V_ASN1_UNIVERSALSTRING, univ}}},
      {"types kept as they are",
       {{"serialNumber", V_ASN1_NUMERICSTRING, b("  12  3 ")},
        {"OU", V_ASN1_BIT_STRING, b("  X  ")}}},
      {"multi-valued RDNs sorted by encoding",
       {{"CN", V_ASN1_UTF8STRING, b("zz")}, {"OU", V_ASN1_PRINTABLESTRING, b("A"), true},
        {"CN", V_ASN1_IA5STRING, b("AB"), true}, {"CN", V_ASN1_UTF8STRING, b("a"), true},
        {"C", V_ASN1_PRINTABLESTRING, b("DE")}, {"O", V_ASN1_BMPSTRING, {0, 'X'}, true},
        {"O", V_ASN1_NUMERICSTRING, b("1"), true}}},
      {"members equal once canonical",
       {{"CN", V_ASN1_PRINTABLESTRING, b(" X ")}, {"CN", V_ASN1_UTF8STRING, b("x"), true}}},
      {"one RDN of many members", many_members(3000)},
      {"values on either side of a one-octet entry length",
       {{"CN", V_ASN1_UTF8STRING, Bytes(120, 'A')}, {"CN", V_ASN1_UTF8STRING, Bytes(121, 'A')},
        {"O", V_ASN1_PRINTABLESTRING, b((" " + std::string(121, 'b') + "   ").c_str())}}},
      {"a long value with a long-form length",
       {{"CN", V_ASN1_PRINTABLESTRING, Bytes(300, 'Q')},
        {"O", V_ASN1_UTF8STRING, Bytes(70000, ' ')}, {"OU", V_ASN1_IA5STRING, Bytes(200, 'a')}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NamePtr n = make_name(c.values);
    const std::string want = general_canon(n.get());
    ASSERT_NE(want, "<fail>");
    EXPECT_EQ(qtest::canon_of(n.get()), want);
    // The decode path builds the same bytes.
    unsigned char *der = nullptr;
    const int len = i2d_X509_NAME(n.get(), &der);
    ASSERT_GT(len, 0);
    NamePtr decoded = qtest::decode_name(Bytes(der, der + len));
    KRVN_free(der);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(qtest::hex(decoded->canon_enc, static_cast<size_t>(decoded->canon_enclen)), want);
  }
}

TEST(NameCanon, MalformedTextFailsTheBuild) {
  NamePtr n = make_name({{"CN", V_ASN1_UTF8STRING, b("ok")}, {"O", V_ASN1_UTF8STRING, b("A\xC3")}});
  EXPECT_EQ(qtest::canon_of(n.get()), "<fail>");
  EXPECT_EQ(n->canon_enc, nullptr);
}

// The entry item holds no VisibleString, but a caller's entry may: it
// canonicalises as text like any other.
TEST(NameCanon, VisibleStringIsText) {
  const Bytes value = all_ascii();
  NamePtr utf8 = make_name({{"CN", V_ASN1_UTF8STRING, value}});
  NamePtr visible = make_name({{"CN", V_ASN1_UTF8STRING, value}});
  X509_NAME_entry_at(visible.get(), 0)->value->type = V_ASN1_VISIBLESTRING;
  visible->modified = 1;
  EXPECT_EQ(qtest::canon_of(visible.get()), qtest::canon_of(utf8.get()));
  EXPECT_EQ(qtest::canon_of(utf8.get()), general_canon(utf8.get()));
}
