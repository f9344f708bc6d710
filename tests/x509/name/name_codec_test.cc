// Names in DER: certtool-made names decode and re-encode byte for byte,
// the canonical encoding, the kept bytes until a change, the input cap,
// copies and the item list rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509/name/name_fixture.h"

namespace {

using qtest::decode_name;
using qtest::NamePtr;
using qtest::unhex;

// Checks how a name moves between DER bytes, the entry list and the canonical form. Most tests
// decode hex or build a name, then compare what der_of, canon_of and oneline from the fixture give
// back. The state they watch is the modified flag: 0 after decoding, 1 after a change, and 0 again
// once an encoding has been made. Decoded bytes are therefore returned as they came, even when
// they are not valid DER, until a change forces a new encoding. Other tests cover failed decodes,
// the size limit, copying and lookup in the item list.
constexpr int kNidCommonName = 13;

// Reads the file again on each call and returns the cases by value. The loop below binds to that
// temporary, which lives until the loop ends.
std::vector<qtest::KatCase> names() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_name/names.txt");
}

TEST(NameCodec, CerttoolNamesReencodeAndCanonicalise) {
  for (const qtest::KatCase &c : names()) {
    SCOPED_TRACE(c.where());
    NamePtr n = decode_name(unhex(c["Der"]));
    ASSERT_NE(n, nullptr);
    // A fresh decode counts as up to date, so the next check gets the bytes that were read and not
    // a rebuilt encoding.
    EXPECT_EQ(n->modified, 0);
    EXPECT_EQ(qtest::der_of(n.get()), c["Der"]);
    EXPECT_EQ(qtest::canon_of(n.get()), c["Canonical"]);
    EXPECT_EQ(qtest::oneline(n.get()), c["Oneline"]);
    // A copy is made by encoding and decoding, so it is the same name.
    NamePtr copy(X509_NAME_dup(n.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qtest::der_of(copy.get()), c["Der"]);
    EXPECT_EQ(qtest::canon_of(copy.get()), c["Canonical"]);
  }
}

TEST(NameCodec, NamesEqualAfterCanonicalisationShareOneEncoding) {
  // "  Foo   Bar " as a PrintableString and "foo bar" as a UTF8String.
  const std::string spaced = "3017311530130603550403130c2020466f6f20202042617220";
  const std::string plain = "30123110300e06035504030c07666f6f20626172";
  // The two differ in case, spacing and string type. Canonicalising trims the ends, folds each
  // inner run of spaces to one, lowers the letters and writes a UTF8String, so both values become
  // "foo bar" with length 07.
  NamePtr a = decode_name(unhex(spaced));
  NamePtr b = decode_name(unhex(plain));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The canonical form starts at the SET (31 10) and has no outer SEQUENCE header, unlike the DER
  // form, which starts with 30 12.
  EXPECT_EQ(qtest::canon_of(a.get()), "3110300e06035504030c07666f6f20626172");
  EXPECT_EQ(qtest::canon_of(a.get()), qtest::canon_of(b.get()));
  // Making the canonical form must not disturb the ordinary encoding: each name still gives back
  // its own bytes.
  EXPECT_EQ(qtest::der_of(a.get()), spaced);
  EXPECT_EQ(qtest::der_of(b.get()), plain);
}

// In the first row, tab, A, LF, CR, space, B, VT, FF becomes the three bytes 61 20 62, "a b".
// Lowering touches ASCII letters alone: C3 89 stays while X becomes 78. A NumericString is not
// rewritten at all, so it keeps tag 12 and both inner spaces. A value of nothing but spaces still
// leaves an entry, with an empty UTF8String (0c 00).
TEST(NameCodec, CanonicalValues) {
  struct Case {
    const char *what;
    int type;
    std::vector<unsigned char> value;
    const char *canon;
  } const cases[] = {
      {"white space of every kind", V_ASN1_UTF8STRING,
       {'\t', 'A', '\n', '\r', ' ', 'B', '\x0b', '\x0c'}, "310c300a06035504030c03612062"},
      {"BMPString to UTF-8", V_ASN1_BMPSTRING, {0, 'A', 0, 0xE9}, "310c300a06035504030c0361c3a9"},
      {"top-bit bytes unchanged", V_ASN1_UTF8STRING, {0xC3, 0x89, 'X'},
       "310c300a06035504030c03c38978"},
      {"NumericString kept", V_ASN1_NUMERICSTRING, {'1', ' ', ' ', '2'},
       "310d300b0603550403120431202032"},
      {"only white space", V_ASN1_PRINTABLESTRING, {' ', ' '}, "3109300706035504030c00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NamePtr n(X509_NAME_new());
    // The length is passed explicitly because the BMPString row begins with a zero byte and cannot
    // be measured as a C string.
    ASSERT_EQ(X509_NAME_add_entry_by_NID(n.get(), kNidCommonName, c.type, c.value.data(),
                                         static_cast<int>(c.value.size()), -1, 0),
              1);
    EXPECT_EQ(qtest::canon_of(n.get()), c.canon);
  }
}

TEST(NameCodec, EmptyNameHasNoCanonicalBlock) {
  NamePtr made(X509_NAME_new());
  EXPECT_EQ(qtest::der_of(made.get()), "3000");
  NamePtr n = decode_name({0x30, 0x00});
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(X509_NAME_count_entries(n.get()), 0);
  // No entries means a null pointer with length 0, not an encoded empty block, so a reader must go
  // by the length before touching the pointer.
  EXPECT_EQ(n->canon_enc, nullptr);
  EXPECT_EQ(n->canon_enclen, 0);
  EXPECT_EQ(qtest::der_of(n.get()), "3000");
}

// One RDN holding UID=y before CN=x: not in DER order, kept as it came
// until the name changes.
constexpr const char *kUnsortedRdn =
    "301d311b300f060a0992268993f22c6401010c0179300806035504030c0178";

TEST(NameCodec, DecodedBytesAreKeptUntilAChange) {
  NamePtr n = decode_name(unhex(kUnsortedRdn));
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(X509_NAME_count_entries(n.get()), 2);
  // Both entries carry set number 0, which is what marks them as members of one RDN.
  EXPECT_EQ(X509_NAME_ENTRY_set_number(X509_NAME_entry_at(n.get(), 0)), 0);
  EXPECT_EQ(X509_NAME_ENTRY_set_number(X509_NAME_entry_at(n.get(), 1)), 0);
  EXPECT_EQ(qtest::der_of(n.get()), kUnsortedRdn);
  EXPECT_EQ(qtest::oneline(n.get()), "/UID=y+CN=x");

  // A change re-encodes: still one SET, now in DER order.
  X509_NAME_ENTRY_free(X509_NAME_delete_entry(n.get(), 1));
  // Location -1 appends and set -1 joins the RDN of the entry before, so the entry list is again
  // UID, CN. Only the encoding is sorted: the entry starting 30 08 (CN) goes before the one
  // starting 30 0f (UID), as DER orders a SET OF by its encoded bytes.
  ASSERT_EQ(X509_NAME_add_entry_by_NID(n.get(), kNidCommonName, V_ASN1_UTF8STRING,
                                       reinterpret_cast<const unsigned char *>("x"), 1, -1, -1),
            1);
  EXPECT_EQ(n->modified, 1);
  EXPECT_EQ(qtest::der_of(n.get()),
            "301d311b300806035504030c0178300f060a0992268993f22c6401010c0179");
  // Encoding clears the flag even though der_of takes the name as const, so reading a name's DER
  // can write to it.
  EXPECT_EQ(n->modified, 0);
}

TEST(NameCodec, GetDerBringsTheBytesUpToDate) {
  NamePtr n = qtest::build_name({{"C", "DE", false, V_ASN1_PRINTABLESTRING}});
  const unsigned char *der = nullptr;
  size_t len = 0;
  // A built name has no current encoding yet, so this call has to make one. The pointer it returns
  // belongs to the name and is not freed here.
  ASSERT_EQ(X509_NAME_get0_der(n.get(), &der, &len), 1);
  EXPECT_EQ(qtest::hex(der, len), "300d310b3009060355040613024445");
  // Either output may be left out, and the call still succeeds. A null name is a failure.
  EXPECT_EQ(X509_NAME_get0_der(n.get(), nullptr, nullptr), 1);
  EXPECT_EQ(X509_NAME_get0_der(nullptr, &der, &len), 0);
}

// Definite lengths are read straight into the entry list and any other
// form through the nested lists; both must number the RDNs alike (an empty
// one included) and keep the bytes they read.
TEST(NameCodec, EveryHeaderFormNumbersTheRdns) {
  // In the first row the SETs are CN=a with O=b, then an empty one, then C=DE. The empty SET adds
  // no entry but uses up number 1, so C=DE gets 2. The next two rows use headers that DER would
  // not choose, and still come back byte for byte.
  const struct {
    const char *what;
    std::string der;
    std::vector<int> sets;
  } cases[] = {
      {"multi-valued and empty RDNs",
       "30253114300806035504030c0161300806035504" "0a0c01623100310b3009060355040613024445",
       {0, 0, 2}},
      {"an indefinite length", "3080310a300806035504030c01610000", {0}},
      {"a length in long form", "30810c310a300806035504030c0161", {0}},
      {"no RDN", "3000", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NamePtr n = decode_name(unhex(c.der));
    ASSERT_NE(n, nullptr);
    std::vector<int> sets;
    for (int i = 0; i < sk_X509_NAME_ENTRY_num(n->entries); i++)
      sets.push_back(sk_X509_NAME_ENTRY_value(n->entries, i)->set);
    EXPECT_EQ(sets, c.sets);
    EXPECT_EQ(qtest::der_of(n.get()), c.der);
  }
}

// An RDN that does not decode is reported the same whether the name around
// it has a definite length or not: an identifier cut in the middle of a
// sub-identifier, and an end-of-contents inside a definite-length SET.
TEST(NameCodec, ABadEntryIsReportedAlikeInEveryForm) {
  // Decodes input that must fail and returns the code and data of each queued error. The queue is
  // cleared first so that records from earlier calls do not enter the comparison. The caller's
  // pointer must stay at the start after a failure.
  auto errors_of = [](const std::string &hex) {
    const std::vector<unsigned char> der = unhex(hex);
    const unsigned char *p = der.data();
    ERR_clear_error();
    EXPECT_EQ(d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size())), nullptr);
    EXPECT_EQ(p, der.data());
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const qtest::ErrRecord &e : qtest::drain_errors()) out.emplace_back(e.code, e.data);
    return out;
  };
  // In the first row the identifier is the single byte 80, whose top bit promises another byte
  // that never comes. In the second, a SET of length 2 holds 00 00.
  const struct {
    const char *what;
    std::string header;  // the name's, in definite length
    std::string rdn;     // a whole SET
  } cases[] = {
      {"a cut identifier", "300a", "310830060601800c0161"},
      {"an end-of-contents", "3004", "31020000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto definite = errors_of(c.header + c.rdn);
    // Without this check, two empty error lists would compare equal and the test would prove
    // nothing.
    ASSERT_FALSE(definite.empty());
    EXPECT_EQ(definite, errors_of("3080" + c.rdn + "0000"));
  }
}

// A name of one common name whose value has `n` bytes.
std::vector<unsigned char> name_of_length(size_t n) {
  // Wraps a body in a tag and a length. Bodies under 0x80 bytes get a one-byte length and longer
  // ones get 83 plus three bytes, high byte first: 1048536 becomes 83 0f ff d8. That is the
  // shortest form only from 0x10000 up, and three bytes cannot hold 0x1000000 or more.
  auto tlv = [](unsigned char tag, const std::vector<unsigned char> &body) {
    const size_t len = body.size();
    std::vector<unsigned char> out;
    out.reserve(len + 5);
    out.push_back(tag);
    if (len < 0x80) {
      out.push_back(static_cast<unsigned char>(len));
    } else {
      out.push_back(0x83);
      for (int shift = 16; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(len >> shift));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  std::vector<unsigned char> entry = tlv(V_ASN1_OBJECT, {0x55, 0x04, 0x03});
  const std::vector<unsigned char> value = tlv(V_ASN1_UTF8STRING, std::vector<unsigned char>(n, 'a'));
  entry.insert(entry.end(), value.begin(), value.end());
  // From the inside out: the entry SEQUENCE, the SET that forms its RDN, and the SEQUENCE of the
  // name.
  return tlv(0x30, tlv(0x31, tlv(0x30, entry)));
}

TEST(NameCodec, InputIsCutAtOneMebibyte) {
  // For values this long the wrapping adds 25 bytes: four headers of 5 and the 5-byte identifier.
  // The total is 1048536 + 25 = 1048561, which is 15 under the limit, while the name below comes
  // to 1048601.
  const std::vector<unsigned char> fits = name_of_length(1024 * 1024 - 40);
  ASSERT_LE(fits.size(), 1024u * 1024u);
  EXPECT_NE(decode_name(fits), nullptr);

  const std::vector<unsigned char> over = name_of_length(1024 * 1024);
  const unsigned char *p = over.data();
  EXPECT_EQ(d2i_X509_NAME(nullptr, &p, static_cast<long>(over.size())), nullptr);
  EXPECT_EQ(p, over.data());
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
}

TEST(NameCodec, SetCopy) {
  NamePtr a = qtest::build_name({{"CN", "a"}});
  X509_NAME *slot = a.get();
  // Copying a name onto itself succeeds and leaves the slot alone. Freeing the old name before
  // copying would destroy the source here.
  EXPECT_EQ(X509_NAME_set_copy(&slot, a.get()), 1);
  EXPECT_EQ(slot, a.get());

  X509_NAME *empty = nullptr;
  // A null source fails and the slot stays null, so the same slot can be used for the next call.
  EXPECT_EQ(X509_NAME_set_copy(&empty, nullptr), 0);
  ASSERT_EQ(X509_NAME_set_copy(&empty, a.get()), 1);
  NamePtr held(empty);
  EXPECT_NE(empty, a.get());
  EXPECT_EQ(qtest::der_of(empty), qtest::der_of(a.get()));
}

TEST(NameCodec, ItemListRows) {
  // Lookup by name and by position must reach the same items. The positions are pinned, so adding
  // an item ahead of these two breaks the test.
  EXPECT_EQ(ASN1_ITEM_lookup("X509_NAME"), X509_NAME_it());
  EXPECT_EQ(ASN1_ITEM_lookup("X509_NAME_ENTRY"), X509_NAME_ENTRY_it());
  EXPECT_EQ(ASN1_ITEM_get(129), X509_NAME_ENTRY_it());
  EXPECT_EQ(ASN1_ITEM_get(130), X509_NAME_it());
}

TEST(NameCodec, EntryItemRoundTrip) {
  const std::vector<unsigned char> der = unhex("3009060355040613024445");
  const unsigned char *p = der.data();
  qtest::EntryPtr e(d2i_X509_NAME_ENTRY(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get0_object(e.get())), 14);
  qtest::EntryPtr copy(X509_NAME_ENTRY_dup(e.get()));
  ASSERT_NE(copy, nullptr);
  unsigned char *out = nullptr;
  // With a null output pointer the encoder allocates the buffer, which the caller releases with
  // KRVN_free.
  const int len = i2d_X509_NAME_ENTRY(copy.get(), &out);
  ASSERT_GT(len, 0);
  EXPECT_EQ(qtest::hex(out, static_cast<size_t>(len)), "3009060355040613024445");
  KRVN_free(out);
}

}  // namespace
