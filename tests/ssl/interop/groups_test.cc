// Key-exchange groups one at a time with GnuTLS, both ways: the tool
// restricted to a single group by its priority string, our end left at its
// defaults (so that a TLS 1.3 group outside our first key share costs a
// retry), and the group as GnuTLS prints it and as we report it.
#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

class GnutlsGroups : public ToolTest {};

struct Row {
  int version;
  const char *priority;
  const char *gnutls_says;  // the key-exchange part of the tool's description
  const char *ours;         // our name of the negotiated group
  System system = System::kSettings;
};

const Row kRows[] = {
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-X25519", "-(ECDHE-X25519)-", "x25519"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-X448", "-(ECDHE-X448)-", "x448"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP256R1", "-(ECDHE-SECP256R1)-", "secp256r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP384R1", "-(ECDHE-SECP384R1)-", "secp384r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP521R1", "-(ECDHE-SECP521R1)-", "secp521r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-FFDHE2048", "-(DHE-FFDHE2048)-", "ffdhe2048",
     System::kNone},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-SECP384R1",
     "-(ECDHE-SECP384R1)-", "secp384r1"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X25519", "-(ECDHE-X25519)-",
     "x25519"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X448", "-(ECDHE-X448)-",
     "x448"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-SECP521R1",
     "-(ECDHE-SECP521R1)-", "secp521r1"},
    // TLS 1.2 DHE parameters travel without a group name; GnuTLS calls
    // them by their size, and we name no group.
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA", "-(DHE-CUSTOM2048)-", "", System::kNone},
};

std::string our_group(SSL *s) {
  const char *name = SSL_get0_group_name(s);
  return name != nullptr ? name : "";
}

TEST_F(GnutlsGroups, OurClientAgainstGnutlsServOneGroupEach) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.priority);
    ClientRun run(std::string("--priority=") + r.priority + " --x509certfile=" + vectors("ssl/" + std::string(kRsaCert)) +
                  " --x509keyfile=" + vectors("ssl/" + std::string(kRsaKey)),
                  r.system);
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    ASSERT_TRUE(run.handshake());
    ASSERT_TRUE(run.wait_for("- Description: ")) << run.out();
    ASSERT_TRUE(run.wait_for("- Options:")) << run.out();
    EXPECT_NE(tool_value(run.out(), "- Description: ").find(r.gnutls_says), std::string::npos) << run.out();
    EXPECT_EQ(our_group(run.ssl.get()), r.ours);
    EXPECT_TRUE(run.wire().write("grouped\n"));
    EXPECT_TRUE(run.wire().read_until("grouped\n")) << run.out();
  }
}

TEST_F(GnutlsGroups, GnutlsCliAgainstOurServerOneGroupEach) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.priority);
    ServerRun run(std::string("--insecure --priority=") + r.priority, r.system);
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    ASSERT_TRUE(use_cert(run.ctx.get(), kRsaCert, kRsaKey));
    // DHE with parameters chosen by the key's strength.
    ASSERT_EQ(ctx_control(run.ctx.get(), krvn::ssl::ctrl::SET_DH_AUTO, 1), 1);
    ASSERT_TRUE(run.handshake());
    ASSERT_TRUE(run.wait_for("- Handshake was completed")) << run.out();
    EXPECT_NE(tool_value(run.out(), "- Description: ").find(r.gnutls_says), std::string::npos) << run.out();
    EXPECT_EQ(our_group(run.ssl.get()), r.ours);
    run.send_to_tool("grouped\n");
    EXPECT_TRUE(run.wire().read_until("grouped\n")) << run.out();
  }
}

}  // namespace
