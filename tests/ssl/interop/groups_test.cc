// Key-exchange groups one at a time with GnuTLS, both ways: either the
// tool restricted to a single group by its priority string and our end at
// its defaults, or our end restricted by its group list and the tool at its
// defaults (so that a TLS 1.3 group outside the client's first key share
// costs a retry, on either side); the group as GnuTLS prints it and as we
// report it.
#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

class GnutlsGroups : public ToolTest {};

struct Row {
  int version;
  const char *priority;
  const char *ours_list;    // our group list, or null for our defaults
  const char *gnutls_says;  // the key-exchange part of the tool's description
  const char *ours;         // our name of the negotiated group
  System system = System::kSettings;
};

const Row kRows[] = {
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-X25519", nullptr, "-(ECDHE-X25519)-", "x25519"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-X448", nullptr, "-(ECDHE-X448)-", "x448"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP256R1", nullptr, "-(ECDHE-SECP256R1)-",
     "secp256r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP384R1", nullptr, "-(ECDHE-SECP384R1)-",
     "secp384r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP521R1", nullptr, "-(ECDHE-SECP521R1)-",
     "secp521r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-FFDHE2048", nullptr, "-(DHE-FFDHE2048)-",
     "ffdhe2048", System::kNone},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-SECP384R1", nullptr,
     "-(ECDHE-SECP384R1)-", "secp384r1"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X25519", nullptr,
     "-(ECDHE-X25519)-", "x25519"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X448", nullptr,
     "-(ECDHE-X448)-", "x448"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-SECP521R1", nullptr,
     "-(ECDHE-SECP521R1)-", "secp521r1"},
    // TLS 1.2 DHE parameters travel without a group name; GnuTLS calls
    // them by their size, and we name no group.
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA", nullptr, "-(DHE-CUSTOM2048)-", "",
     System::kNone},
    // Our end limited, the tool at its defaults.
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "P-384", "-(ECDHE-SECP384R1)-", "secp384r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "X448", "-(ECDHE-X448)-", "x448"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "P-521:X448", "-(ECDHE-SECP521R1)-", "secp521r1"},
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "ffdhe2048", "-(DHE-FFDHE2048)-", "ffdhe2048", System::kNone},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA", "P-521", "-(ECDHE-SECP521R1)-", "secp521r1"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA", "X448", "-(ECDHE-X448)-", "x448"},
};

std::string our_group(SSL *s) {
  const char *name = SSL_get0_group_name(s);
  return name != nullptr ? name : "";
}

TEST_F(GnutlsGroups, OurClientAgainstGnutlsServOneGroupEach) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(std::string(r.priority) + (r.ours_list != nullptr ? std::string(", ours ") + r.ours_list : ""));
    ClientRun run(std::string("--priority=") + r.priority +
                      " --x509certfile=" + vectors("ssl/" + std::string(kRsaCert)) +
                      " --x509keyfile=" + vectors("ssl/" + std::string(kRsaKey)),
                  r.system);
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    if (r.ours_list != nullptr) {
      ASSERT_TRUE(set_groups(run.ctx.get(), r.ours_list));
    }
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
    SCOPED_TRACE(std::string(r.priority) + (r.ours_list != nullptr ? std::string(", ours ") + r.ours_list : ""));
    ServerRun run(std::string("--insecure --priority=") + r.priority, r.system);
    ASSERT_TRUE(set_version(run.ctx.get(), r.version));
    ASSERT_TRUE(use_cert(run.ctx.get(), kRsaCert, kRsaKey));
    // DHE with parameters chosen by the key's strength.
    ASSERT_EQ(ctx_control(run.ctx.get(), krvn::ssl::ctrl::SET_DH_AUTO, 1), 1);
    if (r.ours_list != nullptr) {
      ASSERT_TRUE(set_groups(run.ctx.get(), r.ours_list));
    }
    ASSERT_TRUE(run.handshake());
    ASSERT_TRUE(run.wait_for("- Handshake was completed")) << run.out();
    EXPECT_NE(tool_value(run.out(), "- Description: ").find(r.gnutls_says), std::string::npos) << run.out();
    EXPECT_EQ(our_group(run.ssl.get()), r.ours);
    run.send_to_tool("grouped\n");
    EXPECT_TRUE(run.wire().read_until("grouped\n")) << run.out();
  }
}

}  // namespace
