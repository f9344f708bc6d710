// Named SSL configurations read from files on the volume "Quorix:" (a
// fresh host folder per test): "system_default" on every new context, and
// SSL_CTX_config / SSL_config by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "include/korvane/conf.h"
#include "include/korvane/lib_ctx.h"
#include "tests/ssl/conf/conf_support.h"
#include "tests/support/err_records.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::conf::CtxPtr;
using qtest::conf::SslPtr;

constexpr const char *kAes128Only =
    "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256:AES128-SHA";

class NamedConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    // The library's own start-up configuration runs before the test's.
    CtxPtr warm(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(warm, nullptr);
    qx_dos_set_volumes(("Quorix=" + folder_.path().string() + "/;Vectors=" QUORIX_VECTORS_DIR "/").c_str());
    ERR_clear_error();
  }
  void TearDown() override {
    CONF_modules_unload(1);
    KRVN_LIB_CTX_set_conf_diagnostics(nullptr, 0);
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
  }
  // Writes the file and runs its modules: "ssl_conf" keeps the lists.
  void load(const std::string &text) {
    std::ofstream(folder_.path() / "ssl.cnf", std::ios::binary) << text;
    // An unload takes the modules with it.
    KORVANE_load_builtin_modules();
    ASSERT_EQ(CONF_modules_load_file("Quorix:ssl.cnf", nullptr, 0), 1);
    ERR_clear_error();
  }
  static std::string with_lists(const std::string &head, const std::string &lists) {
    return head + "korvane_conf = mods\n[mods]\nssl_conf = ssl_sect\n[ssl_sect]\n" + lists;
  }

  qtest::TempFolder folder_{"qx_ssl_conf"};
};

TEST_F(NamedConfig, SystemDefaultSetsUpEveryNewContext) {
  load(with_lists("", "system_default = sys\n[sys]\nCipherString = AES128-SHA\nGroups = P-256\n"
                      "MinProtocol = TLSv1.2\nOptions = -SessionTicket\nNumTickets = 4\n"));
  // The system configuration has no certificate commands.
  CtxPtr server(SSL_CTX_new(TLS_any_version_server_method()));
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(qtest::conf::cipher_names(SSL_CTX_get_ciphers(server.get())), kAes128Only);
  EXPECT_EQ(server->min_proto_version, TLS1_2_VERSION);
  EXPECT_NE(server->options & SSL_OP_NO_TICKET, 0u);
  EXPECT_EQ(server->num_tickets, 4u);
  // "NumTickets" is a server command: a client context passes over it.
  CtxPtr client(SSL_CTX_new(TLS_any_version_client_method()));
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->min_proto_version, TLS1_2_VERSION);
  EXPECT_EQ(client->num_tickets, 2u);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_EQ(server->ext.supportedgroups_len, 1u);
  EXPECT_EQ(server->ext.supportedgroups[0], 23);  // P-256
}

// A "system_default" with a bad command, and a configuration that names
// none: both are taken silently, but with diagnostics on each fails the new
// context, the bad command's own error first.
TEST_F(NamedConfig, ABrokenOrMissingSystemDefaultIsSilentUnlessDiagnosticsAreOn) {
  struct Row {
    const char *name;
    std::string lists;
    bool good_line_applied;
    std::vector<std::pair<int, std::string>> errors;  // reason and data, oldest first
  };
  const Row rows[] = {
      {"a bad command", "system_default = sys\n[sys]\nNoSuchCommand = 1\nCipherString = AES128-SHA\n", true,
       {{SSL_R_UNKNOWN_CMD_NAME, "cmd=NoSuchCommand"}, {SSL_R_ERROR_IN_SYSTEM_DEFAULT_CONFIG, ""}}},
      {"no system_default", "server = srv\n[srv]\nCipherString = AES128-SHA\n", false,
       {{SSL_R_ERROR_IN_SYSTEM_DEFAULT_CONFIG, ""}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    load(with_lists("", r.lists));
    CtxPtr quiet(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(qtest::conf::cipher_names(SSL_CTX_get_ciphers(quiet.get())) == kAes128Only, r.good_line_applied);
    EXPECT_EQ(ERR_peek_error(), 0u);
    CONF_modules_unload(1);

    load(with_lists("config_diagnostics = 1\n", r.lists));
    EXPECT_EQ(SSL_CTX_new(TLS_any_version_method()), nullptr);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), r.errors.size());
    for (size_t i = 0; i < errs.size(); ++i) {
      EXPECT_EQ(ERR_GET_REASON(errs[i].code), r.errors[i].first);
      EXPECT_EQ(errs[i].data, r.errors[i].second);
    }
    EXPECT_EQ(errs.back().func, "SSL_CTX_new_ex");
    CONF_modules_unload(1);
    KRVN_LIB_CTX_set_conf_diagnostics(nullptr, 0);
  }
}

// Diagnostics are the target's library context's.
TEST_F(NamedConfig, DiagnosticsOfTheContextsOwnLibraryContext) {
  load(with_lists("", "system_default = sys\n[sys]\nMinProtocol = TLSv9\n"));
  KRVN_LIB_CTX *own = KRVN_LIB_CTX_new();
  ASSERT_NE(own, nullptr);
  KRVN_LIB_CTX_set_conf_diagnostics(own, 1);
  EXPECT_EQ(SSL_CTX_new_ex(own, nullptr, TLS_any_version_method()), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_ERROR_IN_SYSTEM_DEFAULT_CONFIG);
  ERR_clear_error();
  CtxPtr fine(SSL_CTX_new(TLS_any_version_method()));
  EXPECT_NE(fine, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  KRVN_LIB_CTX_free(own);
}

TEST_F(NamedConfig, ByNameOnContextsAndConnections) {
  load(with_lists("", "server = srv\nbroken = bad\n[srv]\nCertificate = Vectors:ssl/conf/rsa_leaf_with_key.pem\n"
                      "ServerInfoFile = Vectors:ssl/cert/serverinfo_v1.pem\nVerifyMode = Require\n"
                      "[bad]\nVerifyMode = Peer\n"));
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_server_method()));
  ASSERT_NE(ctx, nullptr);
  // Certificate commands run, and the key comes from the certificate file.
  ASSERT_EQ(SSL_CTX_config(ctx.get(), "server"), 1);
  EXPECT_EQ(ctx->verify_mode, 3u);
  EXPECT_NE(ctx->cert->pkeys[SSL_PKEY_RSA].privatekey, nullptr);
  EXPECT_NE(ctx->cert->pkeys[SSL_PKEY_RSA].serverinfo_length, 0u) << "server-info goes with the certificate's slot";

  CtxPtr plain(SSL_CTX_new(TLS_any_version_server_method()));
  ASSERT_NE(plain, nullptr);
  SslPtr ssl(SSL_new(plain.get()));
  ASSERT_NE(ssl, nullptr);
  ASSERT_EQ(SSL_config(ssl.get(), "server"), 1);
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl.get());
  EXPECT_EQ(sc->verify_mode, 3u);
  EXPECT_NE(sc->cert->pkeys[SSL_PKEY_RSA].privatekey, nullptr);
  EXPECT_EQ(sc->cert->pkeys[SSL_PKEY_RSA].serverinfo_length, 0u) << "server-info is the context's alone";
  EXPECT_EQ(plain->cert->pkeys[SSL_PKEY_RSA].privatekey, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // "Peer" is a client mode: a failing line fails a named configuration.
  EXPECT_EQ(SSL_CTX_config(ctx.get(), "broken"), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "without diagnostics nothing is shown";
}

TEST_F(NamedConfig, UnknownNamesAndNoTarget) {
  load(with_lists("", "server = srv\n[srv]\nCipherString = AES128-SHA\n"));
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_CTX_config(ctx.get(), "absent"), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_INVALID_CONFIGURATION_NAME, "name=absent"}));
  EXPECT_EQ(SSL_CTX_config(ctx.get(), "Server"), 0) << "names are exact";
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_config(nullptr, "server"), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(SSL_config(nullptr, "server"), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

}  // namespace
