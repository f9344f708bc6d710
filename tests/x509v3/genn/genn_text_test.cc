// General names: each kind's configuration text builds the DER an
// independent encoder writes, and that DER reads back to the pair and the
// one-line forms; IP texts parse to their bytes or are refused; directory
// names come from a section with multi-valued RDNs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/conf.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/der_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

// Takes general names through their forms: Pair turns "name:value" text into the CONF_VALUE that
// the v2i functions read, and the resulting name is encoded, listed as pairs or printed on one
// line. The first test checks the builder against DER from names.txt, then feeds the same DER to
// the decoder and printers. Other tests cover refusals, lists, addresses with and without masks,
// directory names from a configuration section, and the accessors. Refusals are checked by the
// reason left in the error queue, which is emptied as it is read.
const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_genn/";

// A pair as a configuration line names it: "name:value".
struct Pair {
  std::string name, value;
  // The result points into this Pair's own strings, so the Pair must outlive it and stay unchanged
  // meanwhile; callers therefore keep it in a variable.
  CONF_VALUE cv() { return CONF_VALUE{nullptr, name.data(), value.data()}; }
};
Pair split(const std::string &text) {
  const size_t c = text.find(':');
  return {text.substr(0, c), text.substr(c + 1)};
}

TEST(GeneralNameText, EveryKindRoundTripsThroughDerPairsAndOneLine) {
  for (const auto &c : qtest::read_kat(kDir + "names.txt")) {
    SCOPED_TRACE(c.where());
    Pair p = split(c["Text"]);
    CONF_VALUE cv = p.cv();
    qtest::Gen built(v2i_GENERAL_NAME(nullptr, nullptr, &cv));
    ASSERT_TRUE(built) << qtest::one_error().reason;
    EXPECT_EQ(qtest::encoded_hex(built.get(), i2d_GENERAL_NAME), c["Der"]);

    const auto der = qtest::unhex(c["Der"]);
    const unsigned char *in = der.data();
    qtest::Gen read(d2i_GENERAL_NAME(nullptr, &in, static_cast<long>(der.size())));
    ASSERT_TRUE(read);
    qtest::ConfList pairs(i2v_GENERAL_NAME(nullptr, read.get(), nullptr));
    // A null list counts as empty text, so a case with an empty Pair accepts it.
    EXPECT_EQ(pairs ? qtest::pairs_text(pairs.get()) : "", c["Pair"]);
    ERR_clear_error();
    EXPECT_EQ(qtest::printed([&](BIO *b) { GENERAL_NAME_print_text(b, read.get()); }), c["Line"]);
  }
}

TEST(GeneralNameText, RefusedTextsGiveTheirReasons) {
  struct Case {
    const char *text;
    int reason;
  };
  // Each text fails for its own cause: an unknown name, an other name with no value after its OID,
  // one whose OID does not parse, an address with a leading zero, and an unknown object.
  const Case cases[] = {
      {"DNSX:a.b", X509V3_R_UNSUPPORTED_OPTION},
      {"otherName:1.2.3.4", X509V3_R_OTHERNAME_ERROR},
      {"otherName:not an oid;UTF8:x", X509V3_R_OTHERNAME_ERROR},
      {"IP:1.2.3.04", X509V3_R_BAD_IP_ADDRESS},
      {"RID:no.such.object", X509V3_R_BAD_OBJECT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Pair p = split(c.text);
    CONF_VALUE cv = p.cv();
    EXPECT_EQ(v2i_GENERAL_NAME(nullptr, nullptr, &cv), nullptr);
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
  // Built by hand because split() gives a string for the value, never null.
  CONF_VALUE no_value{nullptr, const_cast<char *>("DNS"), nullptr};
  EXPECT_EQ(v2i_GENERAL_NAME(nullptr, nullptr, &no_value), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_MISSING_VALUE);
  // X400 and EDI party names have no text form.
  EXPECT_EQ(a2i_GENERAL_NAME(nullptr, nullptr, nullptr, GEN_X400, "x", 0), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_UNSUPPORTED_TYPE);
}

TEST(GeneralNameText, ListsKeepOrderAndFreeEverythingOnFailure) {
  // The numbers after the dots keep repeated names apart in a configuration; they are gone when
  // the list is printed back.
  qtest::ConfList ok(X509V3_parse_list("DNS.1:a.b, DNS.2:c.d"));
  ASSERT_TRUE(ok);
  qtest::Gens gens(v2i_GENERAL_NAMES(nullptr, nullptr, ok.get()));
  ASSERT_TRUE(gens);
  qtest::ConfList back(i2v_GENERAL_NAMES(nullptr, gens.get(), nullptr));
  EXPECT_EQ(qtest::pairs_text(back.get()), "DNS=a.b | DNS=c.d");
  // Indent 2 shows as four spaces before each name, and the last name has no newline after it.
  EXPECT_EQ(qtest::printed([&](BIO *b) { GENERAL_NAMES_print(b, gens.get(), 2); }),
            "    DNS:a.b\n    DNS:c.d");

  // The first name is valid and the second is not; the caller gets null for the whole list, never
  // a partial one.
  qtest::ConfList bad(X509V3_parse_list("DNS:a.b, DNSX:c.d"));
  EXPECT_EQ(v2i_GENERAL_NAMES(nullptr, nullptr, bad.get()), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_UNSUPPORTED_OPTION);

  // No names and no list: an empty list, not a failure.
  qtest::Gens none(GENERAL_NAMES_new());
  qtest::ConfList empty(i2v_GENERAL_NAMES(nullptr, none.get(), nullptr));
  ASSERT_TRUE(empty);
  EXPECT_EQ(sk_CONF_VALUE_num(empty.get()), 0);
}

TEST(GeneralNameText, IpTextsParseToTheirBytes) {
  for (const auto &c : qtest::read_kat(kDir + "ip_text.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Text"]);
    ASN1_OCTET_STRING *ip = a2i_IPADDRESS(c["Text"].c_str());
    // An empty Bytes field stands for a refused text, matching the null address here.
    EXPECT_EQ(ip != nullptr ? qtest::hex(ASN1_STRING_get0_data(ip), static_cast<size_t>(ASN1_STRING_length(ip))) : "",
              c["Bytes"]);
    ASN1_OCTET_STRING_free(ip);
  }
}

TEST(GeneralNameText, NameConstraintAddressesCarryTheirMask) {
  struct Case {
    const char *text, *bytes;
  };
  const Case cases[] = {
      {"192.0.2.0/255.255.255.0", "c0000200ffffff00"},
      {"2001:db8::/ffff:ffff::", "20010db8000000000000000000000000ffffffff000000000000000000000000"},
      {"192.0.2.0", ""},             // no mask
      {"192.0.2.0/ffff::", ""},      // families differ
      {"192.0.2.0/255.255.0", ""},  // mask no address
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_OCTET_STRING *ip = a2i_IPADDRESS_NC(c.text);
    EXPECT_EQ(ip != nullptr ? qtest::hex(ASN1_STRING_get0_data(ip), static_cast<size_t>(ASN1_STRING_length(ip))) : "",
              c.bytes);
    ASN1_OCTET_STRING_free(ip);
  }
  // In a general name the flag chooses the form, and the pair shows what
  // the printer makes of an 8-byte address.
  CONF_VALUE cv{nullptr, const_cast<char *>("IP"), const_cast<char *>("10.0.0.0/255.0.0.0")};
  // The final 1 asks for the form with a mask. Its 8 bytes are neither an IPv4 nor an IPv6 address
  // length, so the printer reports the length instead.
  qtest::Gen nc(v2i_GENERAL_NAME_ex(nullptr, nullptr, nullptr, &cv, 1));
  ASSERT_TRUE(nc);
  qtest::ConfList pair(i2v_GENERAL_NAME(nullptr, nc.get(), nullptr));
  EXPECT_EQ(qtest::pairs_text(pair.get()), "IP Address=<invalid length=8>");
}

// Frees the configuration even when a failed ASSERT leaves the test early.
struct ConfFree {
  void operator()(CONF *c) const { NCONF_free(c); }
};

// Parses text into a configuration that the caller owns. A failure is reported with EXPECT because
// ASSERT returns without a value and cannot be used in a function that returns one. The BIO is
// only needed while loading and is freed before the return.
std::unique_ptr<CONF, ConfFree> load_conf(const char *text) {
  std::unique_ptr<CONF, ConfFree> conf(NCONF_new(nullptr));
  BIO *b = BIO_new_mem_buf(text, -1);
  long eline = 0;
  EXPECT_EQ(NCONF_load_bio(conf.get(), b, &eline), 1);
  BIO_free(b);
  return conf;
}

TEST(GeneralNameText, DirectoryNamesComeFromASection) {
  // The number prefixes keep the two OU lines apart, and the leading plus puts CN into the RDN of
  // the line before it.
  auto conf = load_conf(
      "[dn]\n"
      "C = DE\n"
      "1.OU = Unit One\n"
      "+CN = Joint\n"
      "2.OU = Unit Two\n");
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  // The value of dirName is a section name, looked up in this configuration, so conf must live as
  // long as ctx is used.
  X509V3_set_nconf(&ctx, conf.get());
  CONF_VALUE cv{nullptr, const_cast<char *>("dirName"), const_cast<char *>("dn")};
  qtest::Gen gen(v2i_GENERAL_NAME(nullptr, &ctx, &cv));
  ASSERT_TRUE(gen);
  ASSERT_EQ(gen->type, GEN_DIRNAME);
  // OU and CN share one RDN; the second OU stands alone.
  const X509_NAME *nm = gen->d.directoryName;
  // The entries are C at 0, OU at 1, CN at 2 and the second OU at 3; equal set numbers mean the
  // same RDN.
  ASSERT_EQ(X509_NAME_count_entries(nm), 4);
  EXPECT_EQ(X509_NAME_ENTRY_set_number(X509_NAME_entry_at(nm, 1)),
            X509_NAME_ENTRY_set_number(X509_NAME_entry_at(nm, 2)));
  EXPECT_NE(X509_NAME_ENTRY_set_number(X509_NAME_entry_at(nm, 2)),
            X509_NAME_ENTRY_set_number(X509_NAME_entry_at(nm, 3)));
  qtest::ConfList pair(i2v_GENERAL_NAME(nullptr, gen.get(), nullptr));
  EXPECT_EQ(qtest::pairs_text(pair.get()), "DirName=/C=DE/OU=Unit One+CN=Joint/OU=Unit Two");
  EXPECT_EQ(qtest::printed([&](BIO *b) { GENERAL_NAME_print_text(b, gen.get()); }),
            "DirName:C = DE, OU = Unit One + CN = Joint, OU = Unit Two");

  CONF_VALUE missing{nullptr, const_cast<char *>("dirName"), const_cast<char *>("nosuch")};
  EXPECT_EQ(v2i_GENERAL_NAME(nullptr, &ctx, &missing), nullptr);
  const auto errs = qtest::drain_errors();
  // Two records are expected, oldest first: the missing section with its name, then the directory
  // name that failed because of it.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), X509V3_R_SECTION_NOT_FOUND);
  EXPECT_EQ(errs[0].data, "section=nosuch");
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), X509V3_R_DIRNAME_ERROR);
}

TEST(GeneralNameAccessors, SetAndGetKindsAndOtherNames) {
  qtest::Gen gen(GENERAL_NAME_new());
  ASN1_OBJECT *oid = OBJ_txt2obj("1.2.3.4", 1);
  ASN1_TYPE *value = ASN1_TYPE_new();
  ASN1_TYPE_set(value, V_ASN1_NULL, nullptr);
  // On success the name takes over oid and value, so neither is freed here, and the getter below
  // returns these very pointers.
  ASSERT_EQ(GENERAL_NAME_set0_othername(gen.get(), oid, value), 1);
  ASN1_OBJECT *got_oid = nullptr;
  ASN1_TYPE *got_value = nullptr;
  ASSERT_EQ(GENERAL_NAME_get0_otherName(gen.get(), &got_oid, &got_value), 1);
  EXPECT_EQ(got_oid, oid);
  EXPECT_EQ(got_value, value);
  int kind = -1;
  EXPECT_NE(GENERAL_NAME_get0_value(gen.get(), &kind), nullptr);
  EXPECT_EQ(kind, GEN_OTHERNAME);
  // Tag a0 with 9 bytes: the OID 06032a0304, where 2a is 40 * 1 + 2 for "1.2", then a00205 00
  // wrapping the NULL.
  EXPECT_EQ(qtest::encoded_hex(gen.get(), i2d_GENERAL_NAME), "a00906032a0304a0020500");

  // A directory name set from nothing is an empty name; a null target is refused.
  qtest::Gen dir;
  GENERAL_NAME *raw = nullptr;
  // A null raw makes the call create the name, which dir then takes over to free.
  ASSERT_EQ(GENERAL_NAME_set1_X509_NAME(&raw, nullptr), 1);
  dir.reset(raw);
  EXPECT_EQ(qtest::encoded_hex(dir.get(), i2d_GENERAL_NAME), "a4023000");
  EXPECT_EQ(GENERAL_NAME_set1_X509_NAME(nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_INVALID_NULL_ARGUMENT);
  // dir holds a directory name, so asking it for an other name gives 0.
  EXPECT_EQ(GENERAL_NAME_get0_otherName(dir.get(), nullptr, nullptr), 0);
}

}  // namespace
