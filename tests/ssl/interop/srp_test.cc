// SRP with GnuTLS both ways, with and without the server's certificate, in
// a 2048-bit and a 3072-bit group:
// gnutls-serv holding srptool's password file against our client's user
// name and password, and gnutls-cli against our server, whose user-name
// callback finds the user in a verifier file holding the same verifier. A
// wrong password or an unknown user ends the handshake with the alert and
// reason each side gives for it.
#include "include/korvane/srp.h"

#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

constexpr const char *kPassword = "alice-password";

class GnutlsSrp : public ToolTest {};

struct Suite {
  const char *gnutls_kx;
  const char *ours;  // our cipher-list name
  const char *standard;
  bool certificate;
};

const Suite kSuites[] = {
    {"+SRP", "SRP-AES-128-CBC-SHA", "TLS_SRP_SHA_WITH_AES_128_CBC_SHA", false},
    {"+SRP-RSA", "SRP-RSA-AES-128-CBC-SHA", "TLS_SRP_SHA_RSA_WITH_AES_128_CBC_SHA", true},
};

std::string priority(const Suite &s) {
  return std::string("--priority=NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:") + s.gnutls_kx;
}

struct Login {
  const char *name;
  const char *user, *password;
  int client_reason, server_reason;  // 0: the handshake completes
  const char *cli_says;              // gnutls-cli's line when our server refuses
  int client_strength = 0;           // the smallest group our client takes; 0: its default
};

const Login kLogins[] = {
    {"right password", "alice", kPassword, 0, 0, nullptr},
    {"3072-bit group, generator 5", "bob", "bob-password", 0, 0, nullptr},
    {"wrong password", "alice", "not-her-password", SSL_R_SSL_TLS_ALERT_BAD_RECORD_MAC,
     SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC, "Received alert [20]"},
    // gnutls-serv answers an unknown user with internal_error; our server
    // with unknown_psk_identity.
    {"unknown user", "mallory", kPassword, SSL_R_TLSV1_ALERT_INTERNAL_ERROR, SSL_R_PSK_IDENTITY_NOT_FOUND,
     "Received alert [115]"},
    // Our client only: a group smaller than it takes.
    {"group below our strength", "alice", kPassword, SSL_R_INSUFFICIENT_SECURITY, 0, nullptr, 3072},
};

TEST_F(GnutlsSrp, OurClientAgainstGnutlsServ) {
  for (const Suite &suite : kSuites) {
    for (const Login &login : kLogins) {
      SCOPED_TRACE(std::string(suite.ours) + ", " + login.name);
      ClientRun run(priority(suite) + " --srppasswd=" + vectors("ssl/interop/cmp_srp_tpasswd") +
                    " --srppasswdconf=" + vectors("ssl/interop/cmp_srp_tpasswd.conf") +
                    " --x509certfile=" + vectors("ssl/" + std::string(kRsaCert)) +
                    " --x509keyfile=" + vectors("ssl/" + std::string(kRsaKey)));
      ASSERT_TRUE(set_version(run.ctx.get(), TLS1_2_VERSION));
      ASSERT_EQ(SSL_CTX_set_cipher_list(run.ctx.get(), suite.ours), 1);
      ASSERT_EQ(SSL_CTX_set_srp_username(run.ctx.get(), const_cast<char *>(login.user)), 1);
      ASSERT_EQ(SSL_CTX_set_srp_password(run.ctx.get(), const_cast<char *>(login.password)), 1);
      if (login.client_strength != 0) {
        ASSERT_EQ(SSL_CTX_set_srp_strength(run.ctx.get(), login.client_strength), 1);
      }
      const auto result = run.handshake();
      ASSERT_TRUE(run.ended_as(result, login.client_reason));
      if (login.client_reason != 0) continue;
      EXPECT_STREQ(SSL_CIPHER_standard_name(SSL_get_current_cipher(run.ssl.get())), suite.standard);
      EXPECT_EQ(SSL_get0_peer_certificate(run.ssl.get()) != nullptr, suite.certificate);
      EXPECT_TRUE(run.wire().write("password-authenticated\n"));
      EXPECT_TRUE(run.wire().read_until("password-authenticated\n")) << run.out();
    }
  }
}

// Our server's users: the verifier file, read once; the callback hands the
// connection the user's group, salt and verifier, or refuses an unknown
// user as RFC 5054 asks.
struct Users {
  SRP_VBASE *base = SRP_VBASE_new(nullptr);
  std::string seen;
  ~Users() { SRP_VBASE_free(base); }

  static int find(SSL *s, int *al, void *arg) {
    auto *self = static_cast<Users *>(arg);
    char *name = SSL_get_srp_username(s);
    self->seen = name != nullptr ? name : "";
    SRP_user_pwd *user = name != nullptr ? SRP_VBASE_get1_by_user(self->base, name) : nullptr;
    if (user == nullptr) {
      *al = SSL_AD_UNKNOWN_PSK_IDENTITY;
      return SSL3_AL_FATAL;
    }
    const int set = SSL_set_srp_server_param(s, user->N, user->g, user->s, user->v, user->info);
    SRP_user_pwd_free(user);
    if (set != 1) {
      *al = SSL_AD_INTERNAL_ERROR;
      return SSL3_AL_FATAL;
    }
    return SSL_ERROR_NONE;
  }
};

TEST_F(GnutlsSrp, GnutlsCliAgainstOurServer) {
  Users users;
  ASSERT_EQ(SRP_VBASE_init(users.base, const_cast<char *>(vectors("ssl/interop/cmp_srp_vbase.txt").c_str())),
            SRP_NO_ERROR);
  for (const Suite &suite : kSuites) {
    for (const Login &login : kLogins) {
      if (login.client_strength != 0) continue;
      SCOPED_TRACE(std::string(suite.ours) + ", " + login.name);
      ServerRun run(priority(suite) + " --insecure --srpusername=" + login.user + " --srppasswd=" + login.password);
      ASSERT_TRUE(set_version(run.ctx.get(), TLS1_2_VERSION));
      ASSERT_EQ(SSL_CTX_set_cipher_list(run.ctx.get(), suite.ours), 1);
      if (suite.certificate) {
        ASSERT_TRUE(use_cert(run.ctx.get(), kRsaCert, kRsaKey));
      }
      ASSERT_EQ(SSL_CTX_set_srp_cb_arg(run.ctx.get(), &users), 1);
      ASSERT_EQ(SSL_CTX_set_srp_username_callback(run.ctx.get(), Users::find), 1);
      const auto result = run.handshake();
      ASSERT_TRUE(run.ended_as(result, login.server_reason));
      if (login.server_reason != 0) {
        EXPECT_TRUE(run.wait_for(login.cli_says)) << run.out();
        continue;
      }
      ASSERT_TRUE(run.wait_for("- Handshake was completed")) << run.out();
      EXPECT_EQ(users.seen, login.user);
      EXPECT_STREQ(SSL_get_srp_username(run.ssl.get()), login.user);
      EXPECT_STREQ(SSL_get_srp_userinfo(run.ssl.get()), "made by srptool");
      EXPECT_STREQ(SSL_CIPHER_standard_name(SSL_get_current_cipher(run.ssl.get())), suite.standard);
      EXPECT_NE(tool_value(run.out(), "- Description: ").find(suite.certificate ? "(SRP-RSA)" : "(SRP)"),
                std::string::npos)
          << run.out();
      run.send_to_tool("password-authenticated\n");
      EXPECT_TRUE(run.wire().read_until("password-authenticated\n")) << run.out();
    }
  }
}

}  // namespace
