// Whole handshakes between our client channel and a server channel the
// port makes for the client's first Initial: for each TLS 1.3 suite,
// with one datagram in ten lost, the probe after a lost first Initial,
// and a local close the peer hears.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel_rxtx/pair_env.h"

namespace qtest::rxtx {
namespace {

class QuicChannelHandshake : public RuntimeTest, public testing::WithParamInterface<const char *> {};

constexpr unsigned kInitialAndHandshake = (1u << KRVN_QUIC_ENC_LEVEL_INITIAL) | (1u << KRVN_QUIC_ENC_LEVEL_HANDSHAKE);

void expect_done(const PairEnv &env) {
  for (const PairEnv::Side *s : {&env.cli, &env.srv}) {
    SCOPED_TRACE(s->ch->is_server ? "server" : "client");
    EXPECT_TRUE(krvn_quic_channel_is_active(s->ch));
    EXPECT_TRUE(s->ch->handshake_complete);
    EXPECT_TRUE(s->ch->handshake_confirmed);
    EXPECT_EQ(s->ch->el_discarded & kInitialAndHandshake, kInitialAndHandshake);
  }
}

TEST_P(QuicChannelHandshake, CompletesAndConfirms) {
  PairEnv env(GetParam());
  ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
  EXPECT_TRUE(env.run([&] { return env.both_active(); })) << env.describe();
  expect_done(env);
}

// A handshake is a handful of datagrams, so one seed may lose none: many
// seeds, and the first datagram of each direction lost for certain.
TEST_P(QuicChannelHandshake, CompletesThroughLoss) {
  int dropped = 0;
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    PairEnv env(GetParam());
    env.rng = seed;
    env.drop = PairEnv::drop_one_in_ten;
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    EXPECT_TRUE(env.run([&] { return env.both_active(); }, 4000)) << env.describe();
    expect_done(env);
    dropped += env.dropped;
  }
  EXPECT_GT(dropped, 0);
  for (const bool server_first : {false, true}) {
    SCOPED_TRACE(server_first ? "server's first datagram lost" : "client's first datagram lost");
    PairEnv env(GetParam());
    env.drop = server_first ? PairEnv::drop_first_of_server : PairEnv::drop_first_of_client;
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    EXPECT_TRUE(env.run([&] { return env.both_active(); }, 4000)) << env.describe();
    expect_done(env);
    EXPECT_EQ(env.dropped, 1);
  }
}

// When the client's first Initial is lost, the probe that follows it
// carries the ClientHello again rather than a PING alone: a server that
// never saw the first one (and keeps no connection for a PING) gets its
// keys from the client's second datagram.
TEST_P(QuicChannelHandshake, ProbeAfterLostFirstInitialCarriesClientHello) {
  PairEnv env(GetParam());
  env.drop = PairEnv::drop_first_of_client;
  ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
  ASSERT_TRUE(env.run([&] { return krvn_qtx_is_enc_level_provisioned(env.srv.ch->qtx, KRVN_QUIC_ENC_LEVEL_HANDSHAKE); }))
      << env.describe();
  EXPECT_EQ(env.sent_by_client, 2);
  EXPECT_TRUE(env.run([&] { return env.both_active(); })) << env.describe();
}

TEST_P(QuicChannelHandshake, LocalCloseReachesPeer) {
  PairEnv env(GetParam());
  ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
  ASSERT_TRUE(env.run([&] { return env.both_active(); }));
  krvn_quic_channel_local_close(env.cli.ch, 0x42, "bye");
  EXPECT_TRUE(krvn_quic_channel_is_closing(env.cli.ch));
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_term_any(env.srv.ch); }));
  const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(env.srv.ch);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(env.srv.ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_TERMINATING_DRAINING));
  EXPECT_EQ(c->remote, 1u);
  EXPECT_EQ(c->app, 1u);
  EXPECT_EQ(c->error_code, 0x42u);
  EXPECT_EQ(std::string(c->reason, c->reason_len), "bye");
  // Both periods end, and then nothing is left to do.
  EXPECT_TRUE(env.run([&] {
    return krvn_quic_channel_is_terminated(env.cli.ch) && krvn_quic_channel_is_terminated(env.srv.ch);
  }));
}

INSTANTIATE_TEST_SUITE_P(Suites, QuicChannelHandshake,
                         testing::Values("TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384",
                                         "TLS_CHACHA20_POLY1305_SHA256"));

}  // namespace
}  // namespace qtest::rxtx
