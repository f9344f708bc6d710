// Policies, constraints, mappings and proxy information through their
// method records: texts (with the sections of pol.cnf) build the DER an
// independent encoder writes, the DER prints as the formats give, refused
// texts leave their reason and data; a certtool-made certificate's
// policies decode and print; explicit texts get the string types asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "include/internal/x509_policy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/exts/cert_file.h"
#include "tests/x509v3/ext_text.h"
#include "tests/x509v3/pol/pol_vectors.h"

namespace {

using qtest::ItemValue;

// Drives the policy, constraint, mapping and proxy methods in both directions and compares the
// results with vector files. decoded and encoded turn hex into ASN.1 values and back, and
// check_forms joins them into the round trip that two of the tests share. The other tests call
// v2i, r2i or the configuration entry point directly, or start from a loaded certificate. Each
// PolConf has to stay alive while its context is in use, because the context points to the CONF it
// holds. The error queue is shared state, so tests clear or drain it around the calls whose
// reasons they read.
ItemValue decoded(const ASN1_ITEM *it, const std::string &hex) {
  const auto der = qtest::unhex(hex);
  const unsigned char *in = der.data();
  return ItemValue{it, ASN1_item_d2i(nullptr, &in, static_cast<long>(der.size()), it)};
}

std::string encoded(const ASN1_ITEM *it, void *v) {
  unsigned char *der = nullptr;
  const int n = ASN1_item_i2d(static_cast<ASN1_VALUE *>(v), &der, it);
  std::string out = n > 0 ? qtest::hex(der, static_cast<size_t>(n)) : "<none>";
  KRVN_free(der);
  return out;
}

// Every record needs Nid and Der, while Text and Out are optional. A failed ASSERT returns from
// this function, so the records after it are not run.
void check_forms(const std::string &file) {
  qtest::PolConf pc;
  ASSERT_TRUE(pc.loaded);
  for (const auto &c : qtest::read_kat(qtest::kPolVectors + file)) {
    SCOPED_TRACE(c.where());
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(std::stoi(c["Nid"]));
    ASSERT_NE(m, nullptr);
    const ASN1_ITEM *it = m->item();
    // A record with no Text skips the building step and tests only decoding, encoding again and
    // printing.
    if (auto text = c.get("Text")) {
      ItemValue built{it, qtest::from_text(m, &pc.ctx, *text)};
      ASSERT_NE(built.v, nullptr) << qtest::one_error().reason;
      EXPECT_EQ(encoded(it, built.v), c["Der"]);
    }
    // The value is read from the expected DER and not taken from built, so printing is tested on
    // decoded data even where a text was given.
    ItemValue read = decoded(it, c["Der"]);
    ASSERT_NE(read.v, nullptr);
    EXPECT_EQ(encoded(it, read.v), c["Der"]);
    if (auto out = c.get("Out")) {
      EXPECT_EQ(qtest::to_text(m, read.v), qtest::unescape(*out));
    }
    // Leaves no error behind that the next record's failure message could pick up.
    ERR_clear_error();
  }
}

TEST(PolicyForms, TextDerTextRoundTrips) { check_forms("forms.txt"); }

TEST(PolicyForms, SectionsBuildTheirStructures) { check_forms("sections.txt"); }

TEST(PolicyForms, RefusedTextsLeaveTheirReason) {
  qtest::PolConf pc;
  ASSERT_TRUE(pc.loaded);
  for (const auto &c : qtest::read_kat(qtest::kPolVectors + "refused.txt")) {
    SCOPED_TRACE(c.where());
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(std::stoi(c["Nid"]));
    ASSERT_NE(m, nullptr);
    // Looking up the method or an earlier record may have queued errors; after this, the drained
    // list holds only what from_text reports.
    ERR_clear_error();
    EXPECT_EQ(qtest::from_text(m, &pc.ctx, c["Text"]), nullptr);
    const auto errs = qtest::drain_errors();
    // This has to be fatal, because back() on an empty list is undefined. Only the last record is
    // compared, so errors queued before it can be of any kind.
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_X509V3);
    EXPECT_EQ(ERR_GET_REASON(errs.back().code), std::stoi(c["Reason"]));
    EXPECT_EQ(errs.back().data, c["Data"]);
    if (auto func = c.get("Func")) {
      EXPECT_EQ(errs.back().func, *func);
    }
  }
}

TEST(PolicyForms, EmptyConstraintsAreRefused) {
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(401);
  ASSERT_NE(m, nullptr);
  // The list is present but has no entries, so the refusal comes from v2i itself and not from the
  // parsing of a text.
  qtest::ConfList none(sk_CONF_VALUE_new_null());
  EXPECT_EQ(m->v2i(m, nullptr, none.get()), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_ILLEGAL_EMPTY_EXTENSION);
}

// Looks only at the first policy. The qualifier id is not checked before d.usernotice is read, so
// qual must pick a user notice that has an explicit text. The string still belongs to pols.
const ASN1_STRING *notice_text(const CERTIFICATEPOLICIES *pols, int qual) {
  const POLICYINFO *pi = sk_POLICYINFO_value(pols, 0);
  return sk_POLICYQUALINFO_value(pi->qualifiers, qual)->d.usernotice->exptext;
}

TEST(PolicyForms, ExplicitTextsGetTheirStringTypes) {
  qtest::PolConf pc;
  ASSERT_TRUE(pc.loaded);
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(89);
  ItemValue v{m->item(), m->r2i(m, &pc.ctx, "@pol_texts")};
  ASSERT_NE(v.v, nullptr);
  const auto *pols = static_cast<const CERTIFICATEPOLICIES *>(v.v);
  // Rows follow the order of the qualifiers in the first policy. The second row expects "utf8:" to
  // stay in the text as ordinary characters, not to be taken as a type prefix.
  const struct {
    int type;
    // Held as a std::string because the BMPString contains zero bytes: seven characters of two
    // bytes each make the explicit length of 14, where a C string would end at the first byte.
    std::string bytes;
  } want[] = {
      {V_ASN1_VISIBLESTRING, "plain text: with colon"},
      {V_ASN1_VISIBLESTRING, "utf8:Hello"},
      // "Grüße €" as UTF-16BE code units.
      {V_ASN1_BMPSTRING, std::string("\0G\0r\0\xfc\0\xdf\0e\0 \x20\xac", 14)},
      {V_ASN1_VISIBLESTRING, "Seen"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const ASN1_STRING *s = notice_text(pols, i);
    EXPECT_EQ(s->type, want[i].type);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->data), static_cast<size_t>(s->length)),
              want[i].bytes);
  }

  ItemValue utf8{m->item(), m->r2i(m, &pc.ctx, "@pol1")};
  ASSERT_NE(utf8.v, nullptr);
  EXPECT_EQ(notice_text(static_cast<const CERTIFICATEPOLICIES *>(utf8.v), 2)->type,
            V_ASN1_UTF8STRING);

  ERR_clear_error();
  EXPECT_EQ(m->r2i(m, &pc.ctx, "@pol_badutf8"), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509V3_R_INVALID_SYNTAX);
}

TEST(PolicyForms, CerttoolPoliciesDecodeAndPrint) {
  auto cert = qtest::load_cert("pol.der", qtest::kPolVectors);
  ASSERT_TRUE(cert);
  int crit = 0;
  // The decoded value is a separate structure owned by the test, hence the free at the end, and
  // crit receives the criticality flag.
  auto *pols = static_cast<CERTIFICATEPOLICIES *>(X509V3_get_ext_decoded(X509_get0_extensions(cert.get()), 89, &crit, nullptr));
  ASSERT_NE(pols, nullptr);
  EXPECT_EQ(crit, 0);
  ASSERT_EQ(sk_POLICYINFO_num(pols), 3);
  const POLICYINFO *first = sk_POLICYINFO_value(pols, 0);
  ASSERT_EQ(sk_POLICYQUALINFO_num(first->qualifiers), 2);
  const POLICYQUALINFO *unotice = sk_POLICYQUALINFO_value(first->qualifiers, 0);
  // The qualifier id tells which member of d is in use, so it is compared ahead of the usernotice
  // fields.
  EXPECT_EQ(OBJ_obj2nid(unotice->pqualid), 165);
  EXPECT_EQ(unotice->d.usernotice->noticeref, nullptr);
  EXPECT_EQ(unotice->d.usernotice->exptext->type, V_ASN1_UTF8STRING);
  EXPECT_EQ(OBJ_obj2nid(sk_POLICYQUALINFO_value(first->qualifiers, 1)->pqualid), 164);
  // A policy without qualifiers decodes to a null stack, not an empty one.
  EXPECT_EQ(sk_POLICYINFO_value(pols, 2)->qualifiers, nullptr);

  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(89);
  std::ifstream golden(qtest::kPolVectors + "pol_print.txt", std::ios::binary);
  // The stream buffer iterators keep whitespace and the binary mode keeps line ends, so the
  // comparison is byte for byte. The extra parentheses stop the line from being parsed as a
  // function declaration.
  const std::string want((std::istreambuf_iterator<char>(golden)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(qtest::to_text(m, pols), want);
  CERTIFICATEPOLICIES_free(pols);
}

TEST(PolicyForms, PolicyNodePrintsItsCriticalityAndQualifiers) {
  auto cert = qtest::load_cert("pol.der", qtest::kPolVectors);
  ASSERT_TRUE(cert);
  auto *pols = static_cast<CERTIFICATEPOLICIES *>(X509V3_get_ext_decoded(X509_get0_extensions(cert.get()), 89, nullptr, nullptr));
  ASSERT_NE(pols, nullptr);
  const POLICYINFO *second = sk_POLICYINFO_value(pols, 1);
  // The node data borrows the policy id and the qualifiers from pols, so pols may be freed only
  // after the last print.
  X509_POLICY_DATA data{POLICY_DATA_FLAG_CRITICAL, second->policyid, second->qualifiers, nullptr};
  X509_POLICY_NODE node{&data, nullptr, 0};
  // An indent of 2 puts the policy line at column 2 and its details at 4; the second print below,
  // with indent 0, gives 0 and 2.
  EXPECT_EQ(qtest::printed([&](BIO *b) { X509_POLICY_NODE_print(b, &node, 2); }),
            "  Policy: 1.3.6.1.4.1.5484.1.10.99.1.1\n    Critical\n"
            "    CPS: http://pki.example.org/cps2.html\n");
  // Assigning the flags drops the critical bit, and the null qualifier set selects the "No
  // Qualifiers" line.
  data.flags = POLICY_DATA_FLAG_MAPPED;
  data.qualifier_set = nullptr;
  EXPECT_EQ(qtest::printed([&](BIO *b) { X509_POLICY_NODE_print(b, &node, 0); }),
            "Policy: 1.3.6.1.4.1.5484.1.10.99.1.1\n  Non Critical\n  No Qualifiers\n");
  CERTIFICATEPOLICIES_free(pols);
}

TEST(PolicyForms, ConfigurationLinesMakeTheExtensions) {
  qtest::PolConf pc;
  ASSERT_TRUE(pc.loaded);
  // The der column is the content of the extension's octet string, without that string's own
  // header. For requireExplicitPolicy:1 it reads 30 03 for the sequence, then 80 01 01 for context
  // tag 0, length 1, value 1. The "critical" word shows only in crit, not in these bytes.
  const struct {
    const char *name, *value;
    int crit;
    const char *der;
  } cases[] = {
      {"certificatePolicies", "ia5org, @pol_org", 0,
       "3023302106032a0308301a301806082b06010505070202300c300a16034f72673003020101"},
      {"policyConstraints", "critical, requireExplicitPolicy:1", 1, "3003800101"},
      {"policyMappings", "1.2.3:1.2.4", 0, "300a300806022a0306022a04"},
      {"proxyCertInfo", "critical, @proxy1", 1, "300f020100300a06082b06010505071501"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qtest::Ext ext(X509V3_EXT_nconf(pc.conf.get(), &pc.ctx, c.name, c.value));
    ASSERT_TRUE(ext) << qtest::one_error().reason;
    EXPECT_EQ(X509_EXTENSION_is_critical(ext.get()), c.crit);
    const ASN1_OCTET_STRING *data = X509_EXTENSION_get0_value(ext.get());
    EXPECT_EQ(qtest::hex(data->data, static_cast<size_t>(data->length)), c.der);
  }
}

}  // namespace
