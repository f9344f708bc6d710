// Every standard extension of this family through its method record: the
// configuration text builds the DER an independent encoder writes, the DER
// decodes to the text form the method prints, and refused texts leave
// their reason and data.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

// Takes extension methods, looked up by NID, through configuration text, structure and DER:
// from_text builds a value, to_text prints one, and Value keeps it together with the item that
// describes it. Cases come from exts.txt and refused.txt, while the later tests bring their own
// inputs. The error queue is common to all steps, so errors are taken or cleared before a later
// check could mistake them for its own.
const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_exts/";

using qtest::from_text;
using qtest::to_text;
using qtest::unescape;
using Value = qtest::ItemValue;

TEST(ExtensionForms, TextDerTextRoundTrips) {
  X509V3_CTX ctx;
  // There is no certificate to read, so the test flag lets methods that need one build an empty
  // value; a subject key identifier from "hash" then encodes as 0400.
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, X509V3_CTX_TEST);
  for (const auto &c : qtest::read_kat(kDir + "exts.txt")) {
    SCOPED_TRACE(c.where());
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(std::stoi(c["Nid"]));
    ASSERT_NE(m, nullptr);
    const ASN1_ITEM *it = m->item();
    // Without a Text the case runs only the decoding half below.
    if (auto text = c.get("Text")) {
      Value built{it, from_text(m, &ctx, *text)};
      ASSERT_NE(built.v, nullptr) << qtest::one_error().reason;
      unsigned char *der = nullptr;
      const int n = ASN1_item_i2d(static_cast<ASN1_VALUE *>(built.v), &der, it);
      ASSERT_GT(n, 0);
      EXPECT_EQ(qtest::hex(der, static_cast<size_t>(n)), c["Der"]);
      KRVN_free(der);
    }
    const auto der = qtest::unhex(c["Der"]);
    const unsigned char *in = der.data();
    // Decoding starts from the file's DER, not from the value built above, so the two directions
    // are checked independently.
    Value read{it, ASN1_item_d2i(nullptr, &in, static_cast<long>(der.size()), it)};
    ASSERT_NE(read.v, nullptr);
    EXPECT_EQ(to_text(m, read.v), qtest::unescape_newlines(c["Out"]));
    // Errors queued while printing must not carry over into the next case.
    ERR_clear_error();
  }
}

TEST(ExtensionForms, RefusedTextsLeaveTheirReason) {
  for (const auto &c : qtest::read_kat(kDir + "refused.txt")) {
    SCOPED_TRACE(c.where());
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(std::stoi(c["Nid"]));
    ASSERT_NE(m, nullptr);
    ERR_clear_error();
    EXPECT_EQ(from_text(m, nullptr, c["Text"]), nullptr);
    // A refusal may queue several records, oldest first; the last one is compared with the case.
    const auto errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_X509V3);
    // Base 0 accepts decimal as well as 0x-prefixed numbers, so 0x10 reads as 16.
    EXPECT_EQ(ERR_GET_REASON(errs.back().code), std::stoi(c["Reason"], nullptr, 0));
    EXPECT_EQ(errs.back().data, c["Data"]);
    if (auto func = c.get("Func")) {
      EXPECT_EQ(errs.back().func, *func);
    }
  }
}

TEST(ExtensionForms, SxnetUsersAndZones) {
  const std::string u64(64, 'u');
  SXNET *sx = nullptr;
  // The first call creates the SXNET because sx is null. Length -1 has the text measured, and 64
  // characters are still accepted.
  ASSERT_EQ(SXNET_add_id_asc(&sx, "1", u64.c_str(), -1), 1);
  ASSERT_EQ(SXNET_add_id_ulong(&sx, 7, "seven", 5), 1);
  // 65 characters are one too many. Zone 2 must stay absent, as the lookup further down expects.
  EXPECT_EQ(SXNET_add_id_asc(&sx, "2", (u64 + "u").c_str(), -1), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_USER_TOO_LONG);
  EXPECT_EQ(SXNET_add_id_ulong(&sx, 7, "again", -1), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_DUPLICATE_ZONE_ID);
  EXPECT_EQ(SXNET_add_id_INTEGER(&sx, nullptr, "x", 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_INVALID_NULL_ARGUMENT);

  // Zones match by number, not by spelling: "0x7" finds the user added under 7.
  const ASN1_OCTET_STRING *user = SXNET_get_id_asc(sx, "0x7");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(user)),
                        static_cast<size_t>(ASN1_STRING_length(user))),
            "seven");
  // This compares pointers: both lookups return the same stored string.
  EXPECT_EQ(SXNET_get_id_ulong(sx, 1), SXNET_get_id_asc(sx, "1"));
  EXPECT_EQ(SXNET_get_id_ulong(sx, 2), nullptr);
  // An absent zone gives a plain null, but text that is no number also leaves an error.
  EXPECT_EQ(SXNET_get_id_asc(sx, "one"), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_ERROR_CONVERTING_ZONE);
  SXNET_free(sx);
}

TEST(ExtensionForms, EmptyStringsHaveNoStringForm) {
  ASN1_IA5STRING *ia5 = ASN1_IA5STRING_new();
  EXPECT_EQ(i2s_ASN1_IA5STRING(nullptr, ia5), nullptr);
  ASN1_IA5STRING_free(ia5);
  ASN1_UTF8STRING *utf8 = ASN1_UTF8STRING_new();
  EXPECT_EQ(i2s_ASN1_UTF8STRING(nullptr, utf8), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
  ASN1_UTF8STRING_free(utf8);
  EXPECT_EQ(s2i_ASN1_UTF8STRING(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_INVALID_NULL_ARGUMENT);
}

TEST(ExtensionForms, LongObjectNamesAreCutTo79Characters) {
  // An OID whose dotted text is 83 characters long.
  const std::string dotted =
      "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31";
  ASSERT_GT(dotted.size(), 79u);
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(126);
  ASSERT_NE(m, nullptr);
  qtest::ConfList values(X509V3_parse_list(dotted.c_str()));
  Value eku{m->item(), m->v2i(m, nullptr, values.get())};
  ASSERT_NE(eku.v, nullptr);
  // Of the 83 characters the last four, "0.31", are lost, so the printed text ends in ".29.3".
  EXPECT_EQ(to_text(m, eku.v), dotted.substr(0, 79));
}

}  // namespace
