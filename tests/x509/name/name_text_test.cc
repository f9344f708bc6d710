// Names as text: the slash form into a caller's buffer or a grown one, its
// escapes and limits, the older printer that cuts it at entry keys, the
// flag-driven printer and the item printer's hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "tests/support/bio_sink.h"
#include "tests/support/kat_file.h"
#include "tests/x509/name/name_fixture.h"

namespace {

using qtest::NamePtr;
using qtest::oneline;

// The entry goes in as it is: a value type that names do not encode
// (GeneralString) would not survive the copy that adding makes.
NamePtr with_value(const char *field, int type, const std::vector<unsigned char> &v) {
  NamePtr n(X509_NAME_new());
  X509_NAME_ENTRY *e =
      X509_NAME_ENTRY_create_by_txt(nullptr, field, type, v.data(), static_cast<int>(v.size()));
  EXPECT_NE(e, nullptr);
  if (e != nullptr) {
    // The name's list now holds the entry and frees it along with the name.
    sk_X509_NAME_ENTRY_push(n->entries, e);
    // Pushing straight onto the list bypasses X509_NAME_add_entry, so the flag that asks for a new
    // encoding has to be set by hand.
    n->modified = 1;
  }
  return n;
}

// A name and the text it is expected to give.
struct TextCase {
  const char *what;
  // Each case owns its name, so a row can be built in place and is freed with the table. Null is
  // allowed and stands for no name.
  NamePtr name;
  const char *text;
};

// A slash or plus inside a value gets a backslash, since the bare characters separate entries.
// Bytes outside printable ASCII become \x and two capital hex digits. A GeneralString is read in
// groups of four only if its length divides by four and the first three bytes of each group are
// zero: 0 0 0 A 0 0 0 B prints "AB", while 0 0 1 A prints every byte.
TEST(NameOneline, Escapes) {
  const TextCase cases[] = {
      {"slash in a value", qtest::build_name({{"C", "DE"}, {"O", "Acme"}, {"CN", "a/b"}}),
       "/C=DE/O=Acme/CN=a\\/b"},
      {"multi-valued RDN", qtest::build_name({{"CN", "x"}, {"UID", "y", true}}), "/CN=x+UID=y"},
      {"plus in a value", qtest::build_name({{"CN", "a+b"}}), "/CN=a\\+b"},
      {"top-bit byte", with_value("CN", V_ASN1_UTF8STRING, {'a', 0xE9}), "/CN=a\\xE9"},
      {"control byte", with_value("CN", V_ASN1_UTF8STRING, {'\n'}), "/CN=\\x0A"},
      {"BMPString", with_value("CN", V_ASN1_BMPSTRING, {0, 'A'}), "/CN=\\x00A"},
      {"narrow GeneralString", with_value("CN", 27, {0, 0, 0, 'A', 0, 0, 0, 'B'}), "/CN=AB"},
      {"wide GeneralString", with_value("CN", 27, {0, 0, 1, 'A'}), "/CN=\\x00\\x00\\x01A"},
      {"GeneralString not of four", with_value("CN", 27, {0, 'A'}), "/CN=\\x00A"},
      {"unknown attribute", qtest::build_name({{"1.2.3.4", "v"}}), "/1.2.3.4=v"},
      {"empty name", NamePtr(X509_NAME_new()), ""},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(oneline(c.name.get()), c.text);
  }
}

TEST(NameOneline, CallersBuffer) {
  char buf[16];
  // For a null name the fixed text is cut to the buffer: size 5 holds "NO X" and the terminator.
  EXPECT_EQ(X509_NAME_oneline(nullptr, buf, 5), buf);
  EXPECT_STREQ(buf, "NO X");
  EXPECT_EQ(oneline(nullptr), "NO X509_NAME");

  // The second entry does not fit and is left out whole.
  NamePtr n = qtest::build_name({{"C", "DE"}, {"O", "Acme Corporation"}});
  EXPECT_EQ(X509_NAME_oneline(n.get(), buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "/C=DE");
  NamePtr big = qtest::build_name({{"O", "Acme Corporation"}});
  // When even the first entry does not fit, the call still succeeds and leaves an empty string, so
  // a non-null result does not mean the text is complete.
  EXPECT_EQ(X509_NAME_oneline(big.get(), buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "");
  // Six bytes are just enough for the five characters of "/C=DE" and the terminator.
  char exact[6];
  EXPECT_EQ(X509_NAME_oneline(n.get(), exact, sizeof exact), exact);
  EXPECT_STREQ(exact, "/C=DE");

  // A buffer with no room for a terminator is a failure, unlike one that is merely too small.
  EXPECT_EQ(X509_NAME_oneline(n.get(), buf, 0), nullptr);
  EXPECT_EQ(X509_NAME_oneline(n.get(), buf, -1), nullptr);
}

TEST(NameOneline, LongTextsGrowAndStopAtOneMebibyte) {
  const size_t mib = 1024 * 1024;
  // Well past the 200 characters the text starts with.
  NamePtr grows = with_value("CN", V_ASN1_UTF8STRING, std::vector<unsigned char>(5000, 'a'));
  EXPECT_EQ(oneline(grows.get()), "/CN=" + std::string(5000, 'a'));

  // The second value is at the limit itself, and "/CN=" takes the text over it. In the third,
  // 262145 bytes grow to four characters each, 1048580 in all, which is 4 over.
  struct Case {
    const char *what;
    size_t len;
    unsigned char byte;
  } const cases[] = {
      {"value too long", mib + 1, 'a'},
      {"text too long", mib, 'a'},
      {"escapes make it too long", mib / 4 + 1, 0x01},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NamePtr n = with_value("CN", V_ASN1_T61STRING, std::vector<unsigned char>(c.len, c.byte));
    ERR_clear_error();
    char buf[64];
    EXPECT_EQ(X509_NAME_oneline(n.get(), nullptr, 0), nullptr);
    EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_X509, 0, X509_R_NAME_TOO_LONG));
    // The limit holds for a caller's buffer too: the result is null, not a text with the entry
    // left out.
    EXPECT_EQ(X509_NAME_oneline(n.get(), buf, sizeof buf), nullptr);
    ERR_clear_error();
  }
}

class NamePrint : public qtest::SinkTest {
 protected:
  // Clears the sink, prints, and returns what arrived there, with the printer's result in ret. The
  // 7 leaves no trace in the expected texts.
  std::string print(const X509_NAME *n, int *ret) {
    reset();
    *ret = X509_NAME_print(bio_, n, 7);
    return sink_.got;
  }
};

// The leading slash is dropped, and a slash before a one- or two-letter key becomes a comma and a
// space. "/UID=" has three letters and stays as it is, while "/C=" after it is cut. An escaped
// slash in a value is kept with its backslash.
TEST_F(NamePrint, CutsAtEntryKeys) {
  const TextCase cases[] = {
      {"slash in a value", qtest::build_name({{"CN", "a/b"}, {"OU", "x"}}), "CN=a\\/b, OU=x"},
      {"three-letter key stays", qtest::build_name({{"DC", "org"}, {"UID", "y"}, {"C", "DE"}}),
       "DC=org/UID=y, C=DE"},
      {"multi-valued RDN", qtest::build_name({{"CN", "x"}, {"OU", "y", true}}), "CN=x+OU=y"},
      {"empty name", NamePtr(X509_NAME_new()), ""},
      {"no name", nullptr, "NO X509_NAME"},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.what);
    int ret = 0;
    EXPECT_EQ(print(c.name.get(), &ret), c.text);
    EXPECT_EQ(ret, 1);
  }
}

TEST_F(NamePrint, ShortWriteFails) {
  NamePtr n = qtest::build_name({{"C", "DE"}, {"O", "Acme"}});
  reset(1);
  ERR_clear_error();
  // A failed write shows up both as result 0 and as a queued buffer error.
  EXPECT_EQ(X509_NAME_print(bio_, n.get(), 0), 0);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_X509, 0, ERR_R_BUF_LIB));
  ERR_clear_error();
}

TEST_F(NamePrint, CerttoolNames) {
  for (const qtest::KatCase &c :
       qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_name/names.txt")) {
    SCOPED_TRACE(c.where());
    NamePtr n = qtest::decode_name(qtest::unhex(c["Der"]));
    ASSERT_NE(n, nullptr);
    int ret = 0;
    EXPECT_EQ(print(n.get(), &ret), c["Print"]);
    reset();
    const int count = X509_NAME_print_ex(bio_, n.get(), 0, XN_FLAG_ONELINE);
    EXPECT_EQ(sink_.got, c["PrintOneline"]);
    // With these flags the result is the number of characters written, not a plain 1 for success.
    EXPECT_EQ(count, static_cast<int>(sink_.got.size()));
  }
}

TEST_F(NamePrint, FlagsChooseThePrinter) {
  NamePtr n = qtest::build_name({{"C", "GB"}, {"O", "Example"}});
  reset();
  // The compat flag gives the older printer's behaviour: the indent of 4 does not appear, and the
  // result is 1 although 15 characters are written.
  EXPECT_EQ(X509_NAME_print_ex(bio_, n.get(), 4, XN_FLAG_COMPAT), 1);
  EXPECT_EQ(sink_.got, "C=GB, O=Example");
  reset();
  // Here the indent does appear and is counted: 2 spaces, 9 for O=Example, a comma and 4 for C=GB
  // make 16. The entries come out last to first.
  EXPECT_EQ(X509_NAME_print_ex(bio_, n.get(), 2, XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_DN_REV), 16);
  EXPECT_EQ(sink_.got, "  O=Example,C=GB");
}

TEST_F(NamePrint, ItemPrinterHook) {
  ASN1_PCTX *pctx = ASN1_PCTX_new();
  ASSERT_NE(pctx, nullptr);
  // The print context is how the name flags get through the generic item printer, which has no
  // parameter for them.
  ASN1_PCTX_set_nm_flags(pctx, XN_FLAG_ONELINE);
  NamePtr n = qtest::build_name({{"C", "GB"}, {"O", "Example"}});
  reset();
  EXPECT_EQ(ASN1_item_print(bio_, reinterpret_cast<const ASN1_VALUE *>(n.get()), 0, X509_NAME_it(),
                            pctx),
            1);
  // Searches for the text instead of comparing the whole output, so anything the item printer puts
  // around it is not pinned.
  EXPECT_NE(sink_.got.find("C = GB, O = Example\n"), std::string::npos) << sink_.got;
  // An empty name prints nothing and that is not a failure.
  NamePtr empty(X509_NAME_new());
  reset();
  EXPECT_EQ(ASN1_item_print(bio_, reinterpret_cast<const ASN1_VALUE *>(empty.get()), 0,
                            X509_NAME_it(), pctx),
            1);
  // One context serves both prints, so it is released only after the second.
  ASN1_PCTX_free(pctx);
}

}  // namespace
