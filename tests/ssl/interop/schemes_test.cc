// Signature schemes one at a time with GnuTLS, both ways: the tool
// restricted by its priority string to one scheme, or our end by its scheme
// list, and given or facing the certificate that scheme needs; the scheme
// as the tool prints it, and the key type and digest we report for it.
#include "include/korvane/objects.h"
#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

class GnutlsSchemes : public ToolTest {};

// A certificate and its key, under tests/vectors.
struct Cert {
  const char *pem, *key;
};
const Cert kRsa{"x509_verify/rsa_leaf.pem", "x509_verify/rsa_leaf.key"};
const Cert kPss{"x509_verify/pss_leaf.pem", "x509_verify/pss_leaf.key"};
const Cert kP256{"x509_verify/ec_leaf.pem", "x509_verify/ec_leaf.key"};
const Cert kEd25519{"x509_verify/ed_leaf.pem", "x509_verify/ed_leaf.key"};
const Cert kEd448{"ssl/cert/ed448.pem", "ssl/cert/ed448.key"};

struct Row {
  int version;
  const char *priority;
  const Cert &cert;
  const char *gnutls_name;
  const char *key_type, *digest;    // short names of what we report; "" for none
  const char *ours_list = nullptr;  // our own scheme list, with the tool unrestricted
};

const Row kRows[] = {
    {TLS1_3_VERSION, "+SIGN-ECDSA-SECP256R1-SHA256", kP256, "ECDSA-SECP256R1-SHA256", "id-ecPublicKey", "SHA256"},
    {TLS1_3_VERSION, "+SIGN-RSA-PSS-RSAE-SHA256", kRsa, "RSA-PSS-RSAE-SHA256", "RSASSA-PSS", "SHA256"},
    {TLS1_3_VERSION, "+SIGN-RSA-PSS-SHA256", kPss, "RSA-PSS-SHA256", "RSASSA-PSS", "SHA256"},
    {TLS1_3_VERSION, "+SIGN-EDDSA-ED25519", kEd25519, "EdDSA-Ed25519", "ED25519", ""},
    {TLS1_3_VERSION, "+SIGN-EDDSA-ED448", kEd448, "EdDSA-Ed448", "ED448", ""},
    {TLS1_3_VERSION, "+SIGN-RSA-PSS-RSAE-SHA384", kRsa, "RSA-PSS-RSAE-SHA384", "RSASSA-PSS", "SHA384"},
    {TLS1_3_VERSION, "+SIGN-RSA-PSS-RSAE-SHA512", kRsa, "RSA-PSS-RSAE-SHA512", "RSASSA-PSS", "SHA512"},
    {TLS1_2_VERSION, "+SIGN-RSA-SHA256", kRsa, "RSA-SHA256", "rsaEncryption", "SHA256"},
    {TLS1_2_VERSION, "+SIGN-RSA-SHA384", kRsa, "RSA-SHA384", "rsaEncryption", "SHA384"},
    {TLS1_2_VERSION, "+SIGN-RSA-SHA512", kRsa, "RSA-SHA512", "rsaEncryption", "SHA512"},
    {TLS1_2_VERSION, "+SIGN-RSA-PSS-RSAE-SHA256", kRsa, "RSA-PSS-RSAE-SHA256", "RSASSA-PSS", "SHA256"},
    {TLS1_2_VERSION, "+SIGN-ECDSA-SHA256", kP256, "ECDSA-SHA256", "id-ecPublicKey", "SHA256"},
    {TLS1_2_VERSION, "+SIGN-EDDSA-ED25519", kEd25519, "EdDSA-Ed25519", "ED25519", ""},
    // Our end limited to one scheme, the tool at its defaults.
    {TLS1_3_VERSION, "", kRsa, "RSA-PSS-RSAE-SHA384", "RSASSA-PSS", "SHA384", "rsa_pss_rsae_sha384"},
    {TLS1_3_VERSION, "", kP256, "ECDSA-SECP256R1-SHA256", "id-ecPublicKey", "SHA256", "ECDSA+SHA256"},
    {TLS1_2_VERSION, "", kRsa, "RSA-SHA512", "rsaEncryption", "SHA512", "RSA+SHA512"},
    {TLS1_2_VERSION, "", kP256, "ECDSA-SHA384", "id-ecPublicKey", "SHA384", "ECDSA+SHA384"},
};

std::string priority_of(const Row &r) {
  const std::string version = r.version == TLS1_3_VERSION
                                  ? "NORMAL:-VERS-ALL:+VERS-TLS1.3"
                                  : "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:+ECDHE-ECDSA";
  return r.ours_list != nullptr ? version : version + ":-SIGN-ALL:" + r.priority;
}

// Our scheme list, when the row limits our end.
bool limit_ours(SSL_CTX *ctx, const Row &r) {
  return r.ours_list == nullptr ||
         ctx_control(ctx, krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, const_cast<char *>(r.ours_list)) == 1;
}

std::string short_name(int nid) { return nid == 0 ? "" : OBJ_nid2sn(nid); }

// The key type and digest of the scheme our end signed with (own) or
// the peer signed with.
std::pair<std::string, std::string> reported(SSL *s, bool own) {
  int type = 0, digest = 0;
  const int got = own ? SSL_get_signature_type_nid(s, &type) : SSL_get_peer_signature_type_nid(s, &type);
  namespace c = krvn::ssl::ctrl;
  const long got_digest = SSL_control(s, own ? c::GET_SIGNATURE_NID : c::GET_PEER_SIGNATURE_NID, 0, &digest);
  if (got != 1 || got_digest != 1) return {"not reported", ""};
  return {short_name(type), short_name(digest)};
}

TEST_F(GnutlsSchemes, OurClientReportsTheSchemeGnutlsServSignedWith) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(std::string(r.gnutls_name) + (r.ours_list != nullptr ? ", ours limited" : ""));
    ClientRun run("--priority=" + priority_of(r) + " --x509certfile=" + vectors(r.cert.pem) +
                  " --x509keyfile=" + vectors(r.cert.key));
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    ASSERT_TRUE(limit_ours(run.ctx.get(), r));
    ASSERT_TRUE(run.handshake());
    ASSERT_TRUE(run.wait_for("- Options:")) << run.out();
    EXPECT_EQ(tool_value(run.out(), "- Server Signature: "), r.gnutls_name);
    EXPECT_EQ(reported(run.ssl.get(), false), std::make_pair(std::string(r.key_type), std::string(r.digest)));
  }
}

TEST_F(GnutlsSchemes, GnutlsCliReportsTheSchemeOurServerSignedWith) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(std::string(r.gnutls_name) + (r.ours_list != nullptr ? ", ours limited" : ""));
    ServerRun run("--insecure --priority=" + priority_of(r));
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    ASSERT_TRUE(use_cert(run.ctx.get(), "../" + std::string(r.cert.pem), "../" + std::string(r.cert.key)));
    ASSERT_TRUE(limit_ours(run.ctx.get(), r));
    ASSERT_TRUE(run.handshake());
    ASSERT_TRUE(run.wait_for("- Handshake was completed")) << run.out();
    const std::string description = tool_value(run.out(), "- Description: ");
    EXPECT_NE(description.find(std::string("-(") + r.gnutls_name + ")-"), std::string::npos) << description;
    EXPECT_EQ(reported(run.ssl.get(), true), std::make_pair(std::string(r.key_type), std::string(r.digest)));
  }
}

}  // namespace
