// Printing extensions: the titled list with each fallback for values that
// have no method or do not decode, compared byte for byte with golden
// files; every text form of a method; the key-identifier filter and write
// failures. Test methods sit on distinguished-name attribute NIDs, which
// no standard method takes, and the unknown extensions on private OIDs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/bio_sink.h"
#include "tests/support/kat_file.h"

namespace {

constexpr int kNidText = 13;    // CN: i2s
constexpr int kNidLine = 14;    // C: i2v on one line
constexpr int kNidLines = 15;   // L: i2v one pair a line
constexpr int kNidEmpty = 16;   // ST: i2v giving no pairs
constexpr int kNidRaw = 17;     // O: i2r
constexpr int kNidNoForms = 18; // OU: no value-to-text form

std::string text_of(void *value) {
  const auto *s = static_cast<const ASN1_STRING *>(value);
  return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                     static_cast<size_t>(ASN1_STRING_length(s)));
}

char *text_i2s(const X509V3_EXT_METHOD *, void *value) { return KRVN_strdup(text_of(value).c_str()); }
// The text is itself a one-line list.
KORVANE_STACK_OF(CONF_VALUE) *list_i2v(const X509V3_EXT_METHOD *, void *value,
                                       KORVANE_STACK_OF(CONF_VALUE) *) {
  // Splits at commas, and within an item at the first colon only: "a:b,c,URI:x:y" gives a with b,
  // c with no value, and URI with x:y.
  return X509V3_parse_list(text_of(value).c_str());
}
KORVANE_STACK_OF(CONF_VALUE) *empty_i2v(const X509V3_EXT_METHOD *, void *,
                                        KORVANE_STACK_OF(CONF_VALUE) *) {
  return sk_CONF_VALUE_new_null();
}
// An i2r method writes its own indent, unlike the i2s and i2v functions above, which only return
// their result: indent 2 and "as is" give two spaces and raw[as is].
int raw_i2r(const X509V3_EXT_METHOD *, void *value, BIO *out, int indent) {
  return BIO_printf(out, "%*sraw[%s]", indent, "", text_of(value).c_str()) > 0;
}

X509V3_EXT_METHOD method(int nid) {
  X509V3_EXT_METHOD m{};
  m.nid = nid;
  m.item = ASN1_IA5STRING_it;
  return m;
}

struct ExtsFree {
  void operator()(X509_EXTENSIONS *sk) const { sk_X509_EXTENSION_pop_free(sk, X509_EXTENSION_free); }
};
using Exts = std::unique_ptr<X509_EXTENSIONS, ExtsFree>;

// IA5String DER of text.
std::string ia5(const std::string &text) {
  // Tag, one length byte, then the text. The short length form holds up to 127 bytes, so "hello"
  // becomes 0x16, 0x05 and its five characters.
  return std::string(1, '\x16') + static_cast<char>(text.size()) + text;
}

// Appends one extension to the list, which then owns it. The object and the octets are freed here
// because the extension keeps copies. ASSERT_NE needs a void function, and it returns from this
// helper, not from its caller.
void add(X509_EXTENSIONS **list, const char *oid, int crit, const std::string &der) {
  ASN1_OBJECT *obj = OBJ_txt2obj(oid, 1);
  ASN1_OCTET_STRING *octets = ASN1_OCTET_STRING_new();
  ASN1_STRING_set(octets, der.data(), static_cast<int>(der.size()));
  X509_EXTENSION *ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, crit, octets);
  ASSERT_NE(ext, nullptr);
  sk_X509_EXTENSION_push(*list, ext);
  ASN1_OBJECT_free(obj);
  ASN1_OCTET_STRING_free(octets);
}

std::string golden(const std::string &name) {
  const std::string path = std::string(QUORIX_VECTORS_DIR) + "/x509v3/print/" + name;
  std::ifstream in(path, std::ios::binary);
  // EXPECT rather than ASSERT, since the function returns a value; a missing file gives an empty
  // string, and the test goes on to its comparison.
  EXPECT_TRUE(in.good()) << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Printing : public qtest::SinkTest {
 protected:
  void SetUp() override {
    SinkTest::SetUp();
    // The table of added methods outlives a test, so it is emptied before these are added and
    // again in TearDown, before the methods_ array it points into is destroyed.
    X509V3_EXT_cleanup();
    methods_[0].i2s = text_i2s;
    methods_[1].i2v = list_i2v;
    methods_[2].i2v = list_i2v;
    methods_[2].flags = X509V3_EXT_MULTILINE;
    methods_[3].i2v = empty_i2v;
    methods_[4].i2r = raw_i2r;
    for (X509V3_EXT_METHOD &m : methods_) ASSERT_EQ(X509V3_EXT_add(&m), 1);
    X509_EXTENSIONS *l = sk_X509_EXTENSION_new_null();
    // The fixture owns the list from here; add pushes through l without replacing it, so both keep
    // naming the same stack. The order of the calls fixes the indexes used in OneExtensionResults.
    exts_.reset(l);
    add(&l, "1.3.6.1.4.1.99999.1", 1, std::string("\x30\x03\x02\x01\x05", 5));
    add(&l, "2.5.4.3", 0, ia5("hello"));
    // Same method as the entry before, but the tag is not that of an IA5String, so this value does
    // not decode.
    add(&l, "2.5.4.3", 1, std::string("\x04\x01\x00", 3));
    add(&l, "2.5.4.6", 0, ia5("a:b,c,URI:x:y"));
    add(&l, "2.5.4.7", 0, ia5("a:b,c,URI:x:y"));
    add(&l, "2.5.4.8", 0, ia5("ignored"));
    add(&l, "2.5.4.10", 0, ia5("as is"));
    add(&l, "2.5.4.11", 0, ia5("unprintable"));
    add(&l, "1.3.6.1.4.1.99999.2", 0, std::string("\x00\x41\x7f\x42\x0a", 5));
    ERR_clear_error();
  }
  void TearDown() override {
    X509V3_EXT_cleanup();
    SinkTest::TearDown();
  }

  X509V3_EXT_METHOD methods_[6] = {method(kNidText),  method(kNidLine), method(kNidLines),
                                   method(kNidEmpty), method(kNidRaw),  method(kNidNoForms)};
  Exts exts_;
};

TEST_F(Printing, ListUnderEachFallbackMatchesItsGoldenFile) {
  const struct {
    unsigned long flags;
    const char *file;
  } modes[] = {{X509V3_EXT_DEFAULT, "default.txt"},
               {X509V3_EXT_ERROR_UNKNOWN, "error_unknown.txt"},
               {X509V3_EXT_PARSE_UNKNOWN, "parse_unknown.txt"},
               {X509V3_EXT_DUMP_UNKNOWN, "dump_unknown.txt"},
               {4UL << 16, "other_unknown.txt"}};
  for (const auto &m : modes) {
    SCOPED_TRACE(m.file);
    reset();
    EXPECT_EQ(X509V3_print_extension_list(bio_, "X509v3 extensions", exts_.get(), m.flags, 8), 1);
    EXPECT_EQ(sink_.got, golden(m.file));
  }
}

TEST_F(Printing, OneExtensionResults) {
  // The field at is the index from SetUp. A result of 0 with no output leaves the fallback to the
  // caller. ERROR_UNKNOWN puts a note in place of a missing method or a failed decoding, but not
  // of a missing text form: entry 7 still returns 0.
  const struct {
    int at;
    unsigned long flags;
    int result;
    const char *text;
  } cases[] = {
      {0, X509V3_EXT_DEFAULT, 0, ""},
      {0, X509V3_EXT_ERROR_UNKNOWN, 1, "  <Not Supported>"},
      {2, X509V3_EXT_ERROR_UNKNOWN, 1, "  <Parse Error>"},
      {2, X509V3_EXT_DEFAULT, 0, ""},
      {1, X509V3_EXT_DEFAULT, 1, "  hello"},
      {3, X509V3_EXT_DEFAULT, 1, "  a:b, c, URI:x:y"},
      {4, X509V3_EXT_DEFAULT, 1, "  a:b\n  c\n  URI:x:y"},
      {5, X509V3_EXT_DEFAULT, 1, "  <EMPTY>\n"},
      {6, X509V3_EXT_DEFAULT, 1, "  raw[as is]"},
      {7, X509V3_EXT_ERROR_UNKNOWN, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at);
    reset();
    EXPECT_EQ(X509V3_EXT_print_one(bio_, sk_X509_EXTENSION_value(exts_.get(), c.at), c.flags, 2),
              c.result);
    EXPECT_EQ(sink_.got, c.text);
  }
}

TEST_F(Printing, ValueListForms) {
  KORVANE_STACK_OF(CONF_VALUE) *list = nullptr;
  X509V3_add_value("n", "v", &list);
  X509V3_add_value("name only", nullptr, &list);
  X509V3_add_value(nullptr, "value only", &list);
  const struct {
    int ml;
    const char *text;
  } cases[] = {{0, "   n:v, name only, value only"}, {1, "   n:v\n   name only\n   value only"}};
  for (const auto &c : cases) {
    reset();
    X509V3_EXT_print_value_list(bio_, list, 3, c.ml);
    EXPECT_EQ(sink_.got, c.text);
  }
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  reset();
  // A null list writes nothing and an empty one writes the mark, so the single line expected below
  // covers both calls.
  X509V3_EXT_print_value_list(bio_, nullptr, 3, 0);
  KORVANE_STACK_OF(CONF_VALUE) *empty = sk_CONF_VALUE_new_null();
  X509V3_EXT_print_value_list(bio_, empty, 1, 1);
  sk_CONF_VALUE_free(empty);
  EXPECT_EQ(sink_.got, " <EMPTY>\n");
}

TEST_F(Printing, KeyIdentifiersOnlyAndEmptyLists) {
  X509_EXTENSIONS *l = exts_.get();
  add(&l, "2.5.29.14", 0, std::string("\x04\x01\x07", 3));
  reset();
  EXPECT_EQ(X509V3_print_extension_list(bio_, nullptr, l, X509V3_EXT_PRINT_KEYIDS_ONLY, 0), 1);
  // Only the start is pinned: rfind with position 0 tests for a prefix. With no title, the output
  // opens with the extension's own name.
  EXPECT_EQ(sink_.got.rfind("X509v3 Subject Key Identifier: \n", 0), 0u) << sink_.got;
  EXPECT_EQ(sink_.got.find("1.3.6.1"), std::string::npos);
  EXPECT_EQ(sink_.got.find("commonName"), std::string::npos);

  reset();
  X509_EXTENSIONS *none = sk_X509_EXTENSION_new_null();
  // Neither an empty nor a null list is a failure, and neither prints the title; the sink is
  // compared once for both calls.
  EXPECT_EQ(X509V3_print_extension_list(bio_, "title", none, 0, 4), 1);
  EXPECT_EQ(X509V3_print_extension_list(bio_, "title", nullptr, 0, 4), 1);
  sk_X509_EXTENSION_free(none);
  EXPECT_EQ(sink_.got, "");
}

TEST_F(Printing, RefusedWriteEndsTheList) {
  reset(0);
  // Once with an indent and once without, so that padding comes first in one case and is absent in
  // the other.
  EXPECT_EQ(X509V3_print_extension_list(bio_, nullptr, exts_.get(), 0, 2), 0);
  reset(0);
  EXPECT_EQ(X509V3_print_extension_list(bio_, nullptr, exts_.get(), 0, 0), 0);
  ERR_clear_error();
}

}  // namespace
