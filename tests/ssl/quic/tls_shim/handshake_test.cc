// Two shims run one TLS 1.3 handshake through their record-layer methods,
// CRYPTO data handed over in memory level by level: both complete with
// "h3", each gets the other's transport parameters, and the secrets of
// each level agree across the two directions, for each of the three
// suites; then the client takes the server's session tickets by ticks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/tls_shim/shim_pair.h"

namespace {

using qtest::qtls::Bytes;
using qtest::qtls::Recorder;
using qtest::qtls::ShimPair;

std::map<std::pair<uint32_t, int>, Bytes> secrets_of(const Recorder &r, uint32_t suite, const char *md) {
  std::map<std::pair<uint32_t, int>, Bytes> out;
  for (const auto &s : r.secrets) {
    EXPECT_EQ(s.suite, suite);
    EXPECT_EQ(s.md, md);
    EXPECT_TRUE(out.emplace(std::make_pair(s.level, s.direction), s.secret).second) << "level " << s.level;
  }
  return out;
}

std::string alpn_of(SSL *s) {
  const unsigned char *p = nullptr;
  unsigned int n = 0;
  SSL_get0_alpn_selected(s, &p, &n);
  return p != nullptr ? std::string(reinterpret_cast<const char *>(p), n) : "";
}

// The connections' clock belongs to a registered task.
using QuicTlsHandshake = qtest::RuntimeTest;

TEST_F(QuicTlsHandshake, BothSidesCompleteAndAgreeOnEverySecret) {
  const struct {
    const char *suite;
    uint32_t id;
    const char *md;
    size_t secret_len;
  } rows[] = {
      {"TLS_AES_128_GCM_SHA256", 1, "SHA2-256", 32},
      {"TLS_AES_256_GCM_SHA384", 2, "SHA2-384", 48},
      {"TLS_CHACHA20_POLY1305_SHA256", 3, "SHA2-256", 32},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.suite);
    ERR_clear_error();
    ShimPair p(row.suite);
    const ShimPair::Result r = p.run();
    ASSERT_EQ(r.client, 1) << qtest::hs::drain_errors();
    ASSERT_EQ(r.server, 1) << qtest::hs::drain_errors();
    EXPECT_EQ(p.crec.completions, 1);
    EXPECT_EQ(p.srec.completions, 1);
    EXPECT_EQ(alpn_of(p.client.get()), "h3");
    EXPECT_EQ(alpn_of(p.server.get()), "h3");
    EXPECT_EQ(p.crec.peer_params, std::vector<Bytes>{p.server_params});
    EXPECT_EQ(p.srec.peer_params, std::vector<Bytes>{p.client_params});
    EXPECT_TRUE(p.crec.alerts.empty() && p.srec.alerts.empty());

    // Handshake and 1-RTT each way; no Initial secret (QUIC's own) and no
    // 0-RTT.
    const auto c = secrets_of(p.crec, row.id, row.md), s = secrets_of(p.srec, row.id, row.md);
    ASSERT_EQ(c.size(), 4u);
    ASSERT_EQ(s.size(), 4u);
    for (uint32_t level : {1u, 3u}) {
      SCOPED_TRACE(level);
      EXPECT_EQ(c.at({level, 1}), s.at({level, 0}));
      EXPECT_EQ(c.at({level, 0}), s.at({level, 1}));
      EXPECT_NE(c.at({level, 1}), c.at({level, 0}));
      EXPECT_EQ(c.at({level, 1}).size(), row.secret_len);
    }
    // Everything sent was taken, at the level it was sent at: the client
    // sent only its ClientHello in the clear and its Finished under the
    // handshake keys.
    for (uint32_t level = 0; level < 3; level++) {
      EXPECT_EQ(p.crec.waiting(level), 0u) << level;
      EXPECT_EQ(p.srec.waiting(level), 0u) << level;
    }
    EXPECT_TRUE(p.srec.inbound[2].empty() && p.crec.inbound[2].empty());

    // The server's tickets wait at 1-RTT; ticks after completion take them
    // and then only wait.
    EXPECT_GT(p.crec.waiting(3), 0u);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 1);
      EXPECT_EQ(krvn_quic_tls_tick(p.sq.get()), 1);
    }
    EXPECT_EQ(p.crec.waiting(3), 0u);
    EXPECT_EQ(p.crec.completions, 1);
    EXPECT_EQ(ERR_peek_error(), 0u) << qtest::hs::drain_errors();
  }
}

}  // namespace
