// The extension cache and the purposes over certificates made by an
// independent tool, and variants of them with one extension changed.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509v3err.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "tests/x509v3/cert_names.h"
#include "tests/x509v3/exts/cert_file.h"

namespace {

const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_purp/";

qtest::Cert load(const char *name) { return qtest::load_cert(name, kDir); }

// Loads a fresh certificate and sets one extension in it before anything has asked it a question:
// the cache is filled from the extensions once, so a change must come first. An empty holder means
// that loading or setting failed, which callers check with ASSERT_TRUE.
qtest::Cert changed(const char *name, int nid, const char *value) {
  qtest::Cert x = load(name);
  if (!x || !qtest::set_ext(x.get(), nid, value)) return qtest::Cert();
  return x;
}

TEST(ExtensionCache, CertificatesAsTheToolMadeThem) {
  qtest::Cert v1 = load("v1.der"), ca = load("ca.der"), server = load("server.der");
  ASSERT_TRUE(v1 && ca && server);

  // The answer says why a certificate counts as a CA: 3 for a self-signed version 1 certificate,
  // which has no extensions to say so, 1 for basic constraints, and 0 for no CA. The call also
  // fills the cache that the flags below are read from.
  EXPECT_EQ(X509_check_ca(v1.get()), 3);
  EXPECT_EQ(X509_check_purpose_by_id(v1.get(), X509_PURPOSE_SMIME_SIGN, 1), 3);
  const uint32_t v1_flags = X509_cached_extension_flags(v1.get());
  EXPECT_EQ(v1_flags & (EXFLAG_V1 | EXFLAG_SI | EXFLAG_SS | EXFLAG_SET), EXFLAG_V1 | EXFLAG_SI | EXFLAG_SS | EXFLAG_SET);
  // No usage extension means no limit, reported as all bits set. An invalid usage gives 0 instead,
  // as InvalidAndUnsupportedExtensions shows.
  EXPECT_EQ(X509_key_usage_bits(v1.get()), UINT32_MAX);

  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  const uint32_t ca_flags = X509_cached_extension_flags(ca.get());
  EXPECT_NE(ca_flags & EXFLAG_SS, 0u);
  EXPECT_NE(ca_flags & EXFLAG_BCONS_CRITICAL, 0u);
  EXPECT_EQ(ca_flags & (EXFLAG_INVALID | EXFLAG_CRITICAL), 0u);
  EXPECT_EQ(X509_key_usage_bits(ca.get()), static_cast<uint32_t>(KU_KEY_CERT_SIGN | KU_CRL_SIGN));
  EXPECT_EQ(X509_get_pathlen(ca.get()), -1);
  EXPECT_EQ(X509_check_purpose_by_id(ca.get(), X509_PURPOSE_SSL_SERVER, 1), 1);
  ASSERT_NE(ca->nc, nullptr);
  EXPECT_EQ(sk_GENERAL_SUBTREE_num(ca->nc->permittedSubtrees), 2);

  EXPECT_EQ(X509_check_ca(server.get()), 0);
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), X509_PURPOSE_SSL_SERVER, 0), 1);
  // Server authentication is the sole extended usage, so client use is a plain 0. An id outside
  // the table, such as 99, is an error and gives -1.
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), X509_PURPOSE_SSL_CLIENT, 0), 0);
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), X509_PURPOSE_ANY, 0), 1);
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), 99, 0), -1);
  EXPECT_EQ(X509_get_extended_key_usage(server.get()), static_cast<uint32_t>(XKU_SSL_SERVER));
  EXPECT_EQ(X509_cached_extension_flags(server.get()) & EXFLAG_SS, 0u);
  ASSERT_NE(X509_get0_subject_key_id(server.get()), nullptr);
  ASSERT_NE(X509_get0_authority_key_id(server.get()), nullptr);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(X509_get0_authority_key_id(server.get()), X509_get0_subject_key_id(ca.get())), 0);
  EXPECT_EQ(sk_GENERAL_NAME_num(server->altname), 4);
}

TEST(ExtensionCache, IssuerChecks) {
  qtest::Cert ca = load("ca.der"), server = load("server.der");
  ASSERT_TRUE(ca && server);
  EXPECT_EQ(X509_check_issuer_of(ca.get(), server.get()), X509_V_OK);
  EXPECT_EQ(X509_check_issuer_of(server.get(), ca.get()), X509_V_ERR_SUBJECT_ISSUER_MISMATCH);
  // The server's own key identifiers disagree: it did not issue itself.
  EXPECT_EQ(X509_check_akid(server.get(), server->akid), X509_V_ERR_AKID_SKID_MISMATCH);
  EXPECT_EQ(X509_check_akid(server.get(), nullptr), X509_V_OK);
  // The issuer comes first. Swapping the pair moves the question to the server's key, whose usage
  // lacks certificate signing.
  EXPECT_EQ(krvn_x509_signing_allowed(server.get(), ca.get()), X509_V_ERR_KEYUSAGE_NO_CERTSIGN);
  EXPECT_EQ(krvn_x509_signing_allowed(ca.get(), server.get()), X509_V_OK);

  // A signature algorithm nobody knows, and one of another key kind.
  qtest::Cert unknown = load("server.der");
  ASSERT_TRUE(unknown);
  // The algorithm takes over the new object, and -1 leaves its parameters out. The change is made
  // before the first question, on a certificate of its own, so that server stays as loaded.
  ASSERT_EQ(X509_ALGOR_set0(&unknown->sig_alg, OBJ_txt2obj("1.3.6.1.4.1.99999.2", 1), -1, nullptr), 1);
  EXPECT_EQ(krvn_x509_likely_issued(ca.get(), unknown.get()), X509_V_ERR_UNSUPPORTED_SIGNATURE_ALGORITHM);
  qtest::Cert rsa_signed = load("server.der");
  ASSERT_TRUE(rsa_signed);
  ASSERT_EQ(X509_ALGOR_set0(&rsa_signed->sig_alg, OBJ_nid2obj(668), -1, nullptr), 1);  // sha256WithRSA
  EXPECT_EQ(krvn_x509_likely_issued(ca.get(), rsa_signed.get()), X509_V_ERR_SIGNATURE_ALGORITHM_MISMATCH);
  ERR_clear_error();
}

TEST(ExtensionCache, InvalidAndUnsupportedExtensions) {
  qtest::Cert empty_ku = changed("server.der", 83, "critical,DER:03:01:00");
  ASSERT_TRUE(empty_ku);
  // Cleared so that the two reads after the call see just what it raised: one reason, then an
  // empty queue.
  ERR_clear_error();
  EXPECT_EQ(krvn_x509v3_cache_extensions(empty_ku.get()), 0);
  // The empty-usage reason is dropped with the mark; only the verdict stays.
  const uint32_t verdict = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(verdict), X509V3_R_INVALID_CERTIFICATE);
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(X509_key_usage_bits(empty_ku.get()), 0u);
  // Purpose -1 tests no purpose: it only has the extensions cached, giving 1 when they are valid
  // and -1 when not. The flags stay readable after a failure.
  EXPECT_EQ(X509_check_purpose_by_id(empty_ku.get(), -1, 0), -1);
  EXPECT_NE(X509_cached_extension_flags(empty_ku.get()) & EXFLAG_INVALID, 0u);
  ERR_clear_error();

  // Basic constraints of a CA with path length -1: the last byte, 0xFF, is read as a signed
  // integer.
  qtest::Cert negative = changed("ca.der", 87, "critical,DER:30:06:01:01:FF:02:01:FF");
  ASSERT_TRUE(negative);
  EXPECT_EQ(X509_check_purpose_by_id(negative.get(), -1, 0), -1);
  ERR_clear_error();

  qtest::Cert proxy_ca = changed("ca.der", 663, "DER:30:00");
  ASSERT_TRUE(proxy_ca);
  EXPECT_EQ(X509_check_purpose_by_id(proxy_ca.get(), -1, 0), -1);
  EXPECT_NE(X509_cached_extension_flags(proxy_ca.get()) & EXFLAG_PROXY, 0u);
  ERR_clear_error();

  qtest::Cert unknown = load("server.der");
  ASSERT_TRUE(unknown);
  ASN1_OCTET_STRING *null_der = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(null_der, reinterpret_cast<const unsigned char *>("\x05\x00"), 2);
  ASN1_OBJECT *oid = OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1);
  qtest::Ext ext(X509_EXTENSION_create_by_OBJ(nullptr, oid, 1, null_der));
  ASN1_OBJECT_free(oid);
  ASN1_OCTET_STRING_free(null_der);
  ASSERT_TRUE(ext);
  // The certificate takes a copy at the end of its list, so ext stays owned here and can be asked
  // about below.
  ASSERT_EQ(X509_add_ext(unknown.get(), ext.get(), -1), 1);
  // An unknown critical extension does not make the certificate invalid: the check still gives 1,
  // and the flag records the extension for whoever has to judge it.
  EXPECT_EQ(X509_check_purpose_by_id(unknown.get(), -1, 0), 1);
  EXPECT_NE(X509_cached_extension_flags(unknown.get()) & EXFLAG_CRITICAL, 0u);
  EXPECT_EQ(X509_supported_extension(ext.get()), 0);
}

TEST(Purposes, TimeStampAndCodeSigningRules) {
  struct Case {
    const char *cert;
    int nid;  // 0: as made
    const char *value;
    int purpose;
    int expect;
  };
  // A changed row replaces one extension and keeps the rest. Time stamping needs a critical
  // extended usage that names nothing else, and a key usage without keyEncipherment. Code signing
  // needs a critical key usage without keyCertSign, and rejects serverAuth or anyExtendedKeyUsage
  // beside codeSigning. The server's key may only sign, so emailProtection lets it sign mail but
  // not serve for encryption.
  const Case cases[] = {
      {"tsa.der", 0, nullptr, X509_PURPOSE_TIMESTAMP_SIGN, 0},  // its usage is not critical
      {"tsa.der", 126, "critical,timeStamping", X509_PURPOSE_TIMESTAMP_SIGN, 1},
      {"tsa.der", 126, "critical,timeStamping,serverAuth", X509_PURPOSE_TIMESTAMP_SIGN, 0},
      {"tsa.der", 83, "critical,digitalSignature,keyEncipherment", X509_PURPOSE_TIMESTAMP_SIGN, 0},
      {"codesign.der", 0, nullptr, X509_PURPOSE_CODE_SIGN, 1},
      {"codesign.der", 126, "codeSigning,serverAuth", X509_PURPOSE_CODE_SIGN, 0},
      {"codesign.der", 126, "codeSigning,anyExtendedKeyUsage", X509_PURPOSE_CODE_SIGN, 0},
      {"codesign.der", 83, "digitalSignature", X509_PURPOSE_CODE_SIGN, 0},
      {"codesign.der", 83, "critical,digitalSignature,keyCertSign", X509_PURPOSE_CODE_SIGN, 0},
      {"server.der", 0, nullptr, X509_PURPOSE_CODE_SIGN, 0},
      {"server.der", 126, "emailProtection", X509_PURPOSE_SMIME_SIGN, 1},
      {"server.der", 126, "emailProtection", X509_PURPOSE_SMIME_ENCRYPT, 0},
      {"server.der", 71, "client", X509_PURPOSE_SSL_SERVER, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " " + (c.value != nullptr ? c.value : "as made"));
    qtest::Cert x = c.nid == 0 ? load(c.cert) : changed(c.cert, c.nid, c.value);
    ASSERT_TRUE(x);
    EXPECT_EQ(X509_check_purpose_by_id(x.get(), c.purpose, 0), c.expect);
  }
}

// Mixes both inputs into the result, so a return of 41 proves that usr_data (40) and require_ca
// (1) arrived.
int custom_check(const X509_PURPOSE *xp, const X509 *, int require_ca) {
  return *static_cast<int *>(xp->usr_data) + require_ca;
}

TEST(Purposes, TableAndApplicationPurposes) {
  EXPECT_EQ(X509_PURPOSE_get_count(), 10);
  EXPECT_EQ(X509_PURPOSE_get0(-1), nullptr);
  EXPECT_EQ(X509_PURPOSE_get0(10), nullptr);
  EXPECT_STREQ(X509_PURPOSE_get0_name(X509_PURPOSE_get0(8)), "Time Stamp signing");
  EXPECT_EQ(X509_PURPOSE_get_trust(X509_PURPOSE_get0(X509_PURPOSE_get_by_id(X509_PURPOSE_CODE_SIGN))), 5);
  // The lookups return an index in the table, not an id: sslserver is at 1. Names are matched with
  // case, and a miss gives -1.
  EXPECT_EQ(X509_PURPOSE_get_by_sname("sslserver"), 1);
  EXPECT_EQ(X509_PURPOSE_get_by_sname("SSLSERVER"), -1);
  int id = 0;
  // Here the number is an id: 10 is accepted although index 10 was null above, and 11 names no
  // purpose.
  EXPECT_EQ(X509_PURPOSE_set(&id, 10), 1);
  EXPECT_EQ(id, 10);
  ERR_clear_error();
  EXPECT_EQ(X509_PURPOSE_set(&id, 11), 0);
  const uint32_t err = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(err), X509V3_R_INVALID_PURPOSE);

  qtest::Cert server = load("server.der");
  ASSERT_TRUE(server);
  // The table keeps the address, not the value, so base must live as long as a row refers to it.
  int base = 40;
  // The new row goes after the ten built-in ones, hence index 10 and a count of 11. The add sets
  // DYNAMIC_NAME by itself.
  ASSERT_EQ(X509_PURPOSE_add(1000, 7, X509_PURPOSE_DYNAMIC, custom_check, "Custom", "custom", &base), 1);
  EXPECT_EQ(X509_PURPOSE_get_count(), 11);
  EXPECT_EQ(X509_PURPOSE_get_by_id(1000), 10);
  EXPECT_EQ(X509_PURPOSE_get_by_sname("custom"), 10);
  EXPECT_EQ(X509_PURPOSE_get0(10)->flags, X509_PURPOSE_DYNAMIC | X509_PURPOSE_DYNAMIC_NAME);
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), 1000, 1), 41);

  // A built-in row changes in place: the count stays, the old check goes.
  X509_PURPOSE *row = X509_PURPOSE_get0(0);
  // Saved so that the row can be put back: the table is shared by the whole process, and later
  // tests would otherwise meet custom_check under id 1.
  const auto original = row->check_purpose;
  ASSERT_EQ(X509_PURPOSE_add(1, 2, 0, custom_check, "Replaced", "replaced", &base), 1);
  EXPECT_EQ(X509_PURPOSE_get_count(), 11);
  EXPECT_STREQ(X509_PURPOSE_get0_sname(row), "replaced");
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), 1, 0), 40);
  ASSERT_EQ(X509_PURPOSE_add(1, 2, 0, original, "SSL client", "sslclient", nullptr), 1);
  EXPECT_EQ(X509_check_purpose_by_id(server.get(), 1, 0), 0);

  X509_PURPOSE_cleanup();
  EXPECT_EQ(X509_PURPOSE_get_count(), 10);
  EXPECT_EQ(X509_PURPOSE_get_by_id(1000), -1);
  // The pointer is still good after the cleanup: added rows go, while built-in rows stay where
  // they are.
  EXPECT_STREQ(X509_PURPOSE_get0_name(row), "SSL client");
}

// A proxy certificate's path length comes from its own extension.
TEST(ExtensionCache, ProxyPathLength) {
  // Path length 1, any language, policy text "any".
  qtest::Cert proxy = changed("codesign.der", 663,
                              "DER:30:14:02:01:01:30:0F:06:08:2B:06:01:05:05:07:15:00:04:03:61:6E:79");
  ASSERT_TRUE(proxy);
  EXPECT_EQ(X509_check_purpose_by_id(proxy.get(), -1, 0), 1);
  EXPECT_NE(X509_cached_extension_flags(proxy.get()) & EXFLAG_PROXY, 0u);
  EXPECT_EQ(X509_get_proxy_pathlen(proxy.get()), 1);
  // Inherit all, no path length.
  qtest::Cert unlimited = changed("codesign.der", 663, "DER:30:0C:30:0A:06:08:2B:06:01:05:05:07:15:01");
  ASSERT_TRUE(unlimited);
  // -1 stands for no limit, as with X509_get_pathlen; 0 would be a limit.
  EXPECT_EQ(X509_get_proxy_pathlen(unlimited.get()), -1);
}

// Distribution points carry all reasons when they name none, a name
// relative to the list issuer is made whole against the certificate's
// issuer, and a point with neither name nor issuer makes it invalid.
TEST(ExtensionCache, DistributionPoints) {
  qtest::Cert full = changed("codesign.der", 103, "URI:http://crl.example/ca.crl");
  ASSERT_TRUE(full);
  ASSERT_EQ(X509_check_purpose_by_id(full.get(), -1, 0), 1);
  ASSERT_EQ(sk_DIST_POINT_num(full->crldp), 1);
  EXPECT_EQ(sk_DIST_POINT_value(full->crldp, 0)->dp_reasons, 0x807F);

  // One point named CN=x relative to the list issuer.
  qtest::Cert relative = changed("codesign.der", 103,
                                 "DER:30:10:30:0E:A0:0C:A1:0A:30:08:06:03:55:04:03:0C:01:78");
  ASSERT_TRUE(relative);
  ASSERT_EQ(X509_check_purpose_by_id(relative.get(), -1, 0), 1);
  ASSERT_EQ(sk_DIST_POINT_num(relative->crldp), 1);
  const X509_NAME *whole = sk_DIST_POINT_value(relative->crldp, 0)->distpoint->dpname;
  ASSERT_NE(whole, nullptr);
  const X509_NAME *issuer = X509_get0_issuer_name(relative.get());
  const int n = X509_NAME_count_entries(whole);
  // The relative part is appended to the entries of the issuer name, so the whole has one entry
  // more and the new one is last, at n - 1.
  ASSERT_EQ(n, X509_NAME_count_entries(issuer) + 1);
  const X509_NAME_ENTRY *last = X509_NAME_entry_at(whole, n - 1);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get0_object(last)), 13);
  const ASN1_STRING *value = X509_NAME_ENTRY_get0_value(last);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                        static_cast<size_t>(ASN1_STRING_length(value))),
            "x");

  // A list with one empty point: the encoding is well formed, so the refusal comes from the rule
  // on names and issuers.
  qtest::Cert empty_point = changed("codesign.der", 103, "DER:30:02:30:00");
  ASSERT_TRUE(empty_point);
  EXPECT_EQ(X509_check_purpose_by_id(empty_point.get(), -1, 0), -1);
  EXPECT_NE(X509_cached_extension_flags(empty_point.get()) & EXFLAG_INVALID, 0u);
  ERR_clear_error();
}

}  // namespace
