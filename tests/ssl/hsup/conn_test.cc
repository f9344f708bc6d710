// What a connection answers of its negotiated protocol (fragment sizes,
// the version's name), the length of a key-log line, and the server-info
// extensions the add callbacks send with the chosen certificate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_keysched.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

// Sets the fields of a connection directly, with no handshake, and checks what the getters and
// callbacks make of them. The fragment tests write the session's mode and the connection's own
// sizes, the version test writes the version, and the key-log test catches its line in g_lines
// through a callback. The server-info tests hang a certificate slot on the connection through
// ChosenCertificate and search its buffer by extension type.
TEST(FragmentSizes, ANegotiatedLimitCapsBothSizes) {
  const struct {
    // Modes 1, 2 and 4 allow 512, 1024 and 4096 bytes, that is 512 << (mode - 1); 0 and 5 set no
    // limit.
    uint8_t mode;
    size_t max_send, split;
    // The limit lowers a size but never raises it: mode 4 cuts 16384 to 4096 and leaves a split of
    // 2048 alone.
    unsigned int want_max, want_split;
  } cases[] = {
      {2, 16384, 16384, 1024, 1024}, {1, 16384, 16384, 512, 512},  {4, 16384, 2048, 4096, 2048},
      {0, 16384, 16384, 16384, 16384}, {5, 8192, 16384, 8192, 8192}, {0, 16384, 1000, 16384, 1000},
  };
  qtest::Endpoint e(TLS_any_version_client_method());
  SSL_SESSION *s = SSL_SESSION_new();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SSL_set_session(e.ssl, s), 1);
  // The connection keeps its own reference, so the loop can still write through sc->session.
  SSL_SESSION_free(s);
  for (const auto &c : cases) {
    e.sc->session->ext.max_fragment_len_mode = c.mode;
    e.sc->max_send_fragment = c.max_send;
    e.sc->split_send_fragment = c.split;
    EXPECT_EQ(ssl_get_max_send_fragment(e.sc), c.want_max) << int{c.mode};
    EXPECT_EQ(ssl_get_split_send_fragment(e.sc), c.want_split) << int{c.mode};
  }
}

TEST(VersionName, TheConnectionsVersionOrQuic) {
  qtest::Endpoint e(TLS_any_version_client_method());
  const struct {
    int version;
    const char *name;
  } cases[] = {{TLS1_3_VERSION, "TLSv1.3"}, {TLS1_VERSION, "TLSv1"}, {DTLS1_BAD_VER, "DTLSv0.9"}, {0x0305, "unknown"}};
  for (const auto &c : cases) {
    e.sc->version = c.version;
    EXPECT_STREQ(SSL_get_version(e.ssl), c.name);
  }
  EXPECT_EQ(SSL_get_version(nullptr), nullptr);
  // A QUIC stream object is known by its tag alone.
  SSL stream{};
  stream.type = KRVN_SSL_TYPE_QUIC_XSO;
  EXPECT_STREQ(SSL_get_version(&stream), "QUICv1");
}

std::vector<std::string> g_lines;
void keep_line(const SSL *, const char *line) { g_lines.emplace_back(line); }

TEST(KeyLog, AClientRandomLineOfAFortyEightByteSecret) {
  qtest::Endpoint e(TLS_any_version_client_method());
  SSL_CTX_set_keylog_callback(e.ctx, keep_line);
  const unsigned char secret[48] = {0x5A};
  g_lines.clear();
  ASSERT_EQ(ssl_log_secret(e.sc, "CLIENT_RANDOM", secret, sizeof secret), 1);
  ASSERT_EQ(g_lines.size(), 1u);
  // Label, space, 64 hex digits for the 32-byte client random, space, 96 hex digits for the
  // 48-byte secret: 175 characters.
  EXPECT_EQ(g_lines[0].size(), 13u + 1 + 64 + 1 + 96);
  // Offset 78 is 13 + 1 + 64, the second space; 5a is the first secret byte and the 0 begins the
  // next.
  EXPECT_EQ(g_lines[0].substr(78, 4), " 5a0");
}

// Version-2 records: context, type, length, data.
const std::vector<unsigned char> kServerinfo = {0x00, 0x00, 0x01, 0xD0, 0x00, 0x12, 0x00, 0x02, 0xAB, 0xCD,
                                                0x00, 0x00, 0x01, 0xD0, 0x00, 0x05, 0x00, 0x00};

struct ChosenCertificate : qtest::Endpoint {
  ChosenCertificate() : Endpoint(TLS_any_version_server_method()) {
    slot.serverinfo = const_cast<unsigned char *>(kServerinfo.data());
    slot.serverinfo_length = kServerinfo.size();
    sc->s3.tmp.cert = &slot;
  }
  // The slot is a member and is gone before the Endpoint destructor runs, so the connection must
  // let go of it first.
  ~ChosenCertificate() { sc->s3.tmp.cert = nullptr; }
  CERT_PKEY slot{};
};

TEST(ServerinfoAdd, SendsTheChosenCertificatesExtension) {
  ChosenCertificate e;
  const struct {
    unsigned int type;
    int want;
    std::vector<unsigned char> data;
  } cases[] = {{0x12, 1, {0xAB, 0xCD}}, {0x05, 1, {}}, {0x17, 0, {}}};
  for (const auto &c : cases) {
    const unsigned char *out = nullptr;
    // Starts at 99 so that the empty extension 0x05 passes only if the callback writes a length of
    // 0.
    size_t outlen = 99;
    int al = 0;
    EXPECT_EQ(serverinfo_srv_add_cb(e.ssl, c.type, &out, &outlen, &al, nullptr), c.want) << c.type;
    if (c.want == 1) {
      EXPECT_EQ(std::vector<unsigned char>(out, out + outlen), c.data) << c.type;
    }
    EXPECT_EQ(al, 0);
  }
  // In a TLS 1.3 Certificate message only the leaf's entry carries it.
  const unsigned char *out = nullptr;
  size_t outlen = 0;
  int al = 0;
  EXPECT_EQ(serverinfoex_srv_add_cb(e.ssl, 0x12, 0x1000, &out, &outlen, nullptr, 0, &al, nullptr), 1);
  // Chain index 1 is not the leaf, so nothing is sent; in the next call another context makes the
  // index irrelevant.
  EXPECT_EQ(serverinfoex_srv_add_cb(e.ssl, 0x12, 0x1000, &out, &outlen, nullptr, 1, &al, nullptr), 0);
  EXPECT_EQ(serverinfoex_srv_add_cb(e.ssl, 0x12, 0x0100, &out, &outlen, nullptr, 1, &al, nullptr), 1);
}

TEST(ServerinfoAdd, NothingToSendOrABrokenBuffer) {
  ChosenCertificate e;
  const unsigned char *out = nullptr;
  size_t outlen = 0;
  int al = 0;
  // A record longer than what remains.
  e.slot.serverinfo_length = kServerinfo.size() - 1;
  // The first record fills ten bytes. The second needs eight and only seven remain, so the search
  // for 0x05 ends in -1, not in the 0 of an absent type.
  EXPECT_EQ(serverinfo_srv_add_cb(e.ssl, 0x05, &out, &outlen, &al, nullptr), -1);
  EXPECT_EQ(al, SSL_AD_INTERNAL_ERROR);
  al = 0;
  e.slot.serverinfo = nullptr;
  EXPECT_EQ(serverinfo_srv_add_cb(e.ssl, 0x12, &out, &outlen, &al, nullptr), 0);
  e.sc->s3.tmp.cert = nullptr;
  EXPECT_EQ(serverinfo_srv_add_cb(e.ssl, 0x12, &out, &outlen, &al, nullptr), 0);
  EXPECT_EQ(al, 0);
  EXPECT_EQ(serverinfo_srv_add_cb(nullptr, 0x12, &out, &outlen, &al, nullptr), -1);
  EXPECT_EQ(al, SSL_AD_INTERNAL_ERROR);
}

}  // namespace
