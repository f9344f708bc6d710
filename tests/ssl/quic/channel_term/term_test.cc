// How a channel that has spoken ends, by every route, and its idle and
// keep-alive timers: over a finished handshake between a client and a
// server channel.
#include <gtest/gtest.h>

#include <string>

#include "ssl/quic/quic_txp_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel_rxtx/pair_env.h"

namespace qtest::rxtx {
namespace {

class QuicChannelTerm : public RuntimeTest {};

constexpr KRVN_TIME kSecond = 1000000000;

void handshake(PairEnv &env) {
  ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
  ASSERT_TRUE(env.run([&] { return env.both_active(); })) << env.describe();
}

TEST_F(QuicChannelTerm, EveryRouteFromActive) {
  enum Route { kLocalClose, kRemoteClose, kProtocolError, kNetError, kStatelessReset, kIdle };
  const struct {
    const char *name;
    Route route;
    unsigned state;
    uint64_t code;
    bool remote, close_frame;
  } rows[] = {
      {"local close", kLocalClose, QUIC_CHANNEL_STATE_TERMINATING_CLOSING, 9, false, true},
      {"peer's close", kRemoteClose, QUIC_CHANNEL_STATE_TERMINATING_DRAINING, 5, true, false},
      {"protocol error", kProtocolError, QUIC_CHANNEL_STATE_TERMINATING_CLOSING, KRVN_QUIC_ERR_PROTOCOL_VIOLATION,
       false, true},
      {"network error", kNetError, QUIC_CHANNEL_STATE_TERMINATED, KRVN_QUIC_ERR_INTERNAL_ERROR, false, false},
      {"stateless reset", kStatelessReset, QUIC_CHANNEL_STATE_TERMINATING_DRAINING, KRVN_QUIC_ERR_NO_ERROR, true,
       false},
      {"idle timeout", kIdle, QUIC_CHANNEL_STATE_TERMINATED, ~uint64_t{0}, false, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    handshake(env);
    QUIC_CHANNEL *ch = env.cli.ch;
    KRVN_QUIC_FRAME_CONN_CLOSE peer_close{};
    peer_close.error_code = 5;
    switch (r.route) {
      case kLocalClose: krvn_quic_channel_local_close(ch, 9, "done"); break;
      case kRemoteClose: krvn_quic_channel_on_remote_conn_close(ch, &peer_close); break;
      case kProtocolError:
        krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0, "first");
        // Only the first one counts.
        krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_KEY_UPDATE_ERROR, 0, "second");
        break;
      case kNetError: krvn_quic_channel_raise_net_error(ch); break;
      case kStatelessReset: krvn_quic_channel_on_stateless_reset(ch); break;
      case kIdle:
        env.now = ch->idle_deadline;
        env.tick(env.cli);
        break;
    }
    EXPECT_EQ(ch->state, r.state);
    const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(ch);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->error_code, r.code);
    EXPECT_EQ(c->remote, r.remote ? 1u : 0u);
    EXPECT_EQ(ch->txp->want_conn_close, r.close_frame ? 1u : 0u);
    if (r.route == kProtocolError) {
      EXPECT_EQ(std::string(c->reason, c->reason_len), "first");
    }
    if (r.state != QUIC_CHANNEL_STATE_TERMINATED) {
      // The period is 3 PTO, then the tick ends it.
      EXPECT_EQ(ch->terminate_deadline, env.now + 3 * krvn_ackm_get_pto_duration(ch->ackm));
      env.now = ch->terminate_deadline;
      env.tick(env.cli);
      EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
    }
  }
}

// The receiver counts packets that fail their tag; once the count reaches
// what the suite allows, the connection must end (its keys can no longer be
// trusted). The count is set near the limit as if the peer had kept forging.
TEST_F(QuicChannelTerm, ForgedPacketsUpToTheSuiteLimitEndTheConnection) {
  for (const uint64_t already_forged_below_limit : {2u, 1u}) {
    SCOPED_TRACE(already_forged_below_limit);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    handshake(env);
    QUIC_CHANNEL *ch = env.cli.ch;
    const uint64_t limit = krvn_qrx_get_max_forged_pkt_count(ch->qrx, KRVN_QUIC_ENC_LEVEL_1RTT);
    ASSERT_LT(limit, UINT64_MAX);
    ch->qrx->forged_pkt_count = limit - already_forged_below_limit;

    ASSERT_EQ(krvn_quic_channel_ping(env.srv.ch), 1);
    env.tick(env.srv);
    unsigned char buf[2048];
    const int len = BIO_read(env.srv.wire, buf, sizeof buf);
    ASSERT_GT(len, 0);
    buf[len - 1] ^= 1;  // the tag no longer matches
    ASSERT_EQ(BIO_write(env.cli.wire, buf, len), len);
    env.tick(env.cli);

    EXPECT_EQ(krvn_qrx_get_cur_forged_pkt_count(ch->qrx), limit - already_forged_below_limit + 1);
    if (already_forged_below_limit > 1) {
      EXPECT_TRUE(krvn_quic_channel_is_active(ch));
      continue;
    }
    EXPECT_EQ(ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_TERMINATING_CLOSING));
    const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(ch);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->error_code, KRVN_QUIC_ERR_AEAD_LIMIT_REACHED);
    EXPECT_EQ(c->remote, 0u);
    // The tick already sent the CONNECTION_CLOSE that tells the peer why.
    ASSERT_GT(env.carry(env.cli, env.srv), 0);
    env.tick(env.srv);
    const QUIC_TERMINATE_CAUSE *peer = krvn_quic_channel_get_terminate_cause(env.srv.ch);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->error_code, KRVN_QUIC_ERR_AEAD_LIMIT_REACHED);
    EXPECT_EQ(peer->remote, 1u);
  }
}

TEST_F(QuicChannelTerm, LocalCloseBeforeAnyPacketEndsAtOnce) {
  PairEnv env("TLS_AES_128_GCM_SHA256");
  krvn_quic_channel_local_close(env.cli.ch, 1, nullptr);
  EXPECT_TRUE(krvn_quic_channel_is_terminated(env.cli.ch));
  env.tick(env.cli);
  EXPECT_EQ(BIO_ctrl_pending(env.cli.wire), 0u);
}

TEST_F(QuicChannelTerm, RemoteCauseWhileClosingDrainsKeepingTheDeadline) {
  PairEnv env("TLS_AES_128_GCM_SHA256");
  handshake(env);
  QUIC_CHANNEL *ch = env.cli.ch;
  krvn_quic_channel_local_close(ch, 9, nullptr);
  const KRVN_TIME deadline = ch->terminate_deadline;
  env.now += kSecond / 1000;
  // The peer's CONNECTION_CLOSE is taken only while active; a reset is the
  // remote cause that still reaches a closing channel.
  KRVN_QUIC_FRAME_CONN_CLOSE peer_close{};
  krvn_quic_channel_on_remote_conn_close(ch, &peer_close);
  EXPECT_TRUE(krvn_quic_channel_is_closing(ch));
  krvn_quic_channel_on_stateless_reset(ch);
  EXPECT_EQ(ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_TERMINATING_DRAINING));
  EXPECT_EQ(ch->terminate_deadline, deadline);
  EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->error_code, 9u);
}

TEST_F(QuicChannelTerm, NoIdleTimeoutWhenNeitherSideWantsOne) {
  PairEnv env("TLS_AES_128_GCM_SHA256");
  krvn_quic_channel_set_max_idle_timeout_request(env.cli.ch, 0);
  krvn_quic_channel_set_max_idle_timeout_request(env.srv.ch, 0);
  handshake(env);
  for (QUIC_CHANNEL *ch : {env.cli.ch, env.srv.ch}) {
    EXPECT_EQ(krvn_quic_channel_get_max_idle_timeout_actual(ch), 0u);
    EXPECT_EQ(krvn_quic_channel_get_max_idle_timeout_peer_request(ch), 0u);
    EXPECT_TRUE(krvn_time_is_infinite(ch->idle_deadline));
    EXPECT_TRUE(krvn_time_is_infinite(ch->ping_deadline));
  }
  // An hour of silence later both are still there.
  env.now += 3600 * kSecond;
  env.tick(env.cli);
  env.tick(env.srv);
  EXPECT_TRUE(env.both_active());
}

TEST_F(QuicChannelTerm, PingDeadlineIsHalfTheIdlePeriodAtMost25s) {
  const struct {
    uint64_t idle_ms;
    KRVN_TIME ping_after;
  } rows[] = {{80000, 25 * kSecond}, {30000, 15 * kSecond}, {10000, 5 * kSecond}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.idle_ms);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    krvn_quic_channel_set_max_idle_timeout_request(env.cli.ch, r.idle_ms);
    krvn_quic_channel_set_max_idle_timeout_request(env.srv.ch, r.idle_ms);
    handshake(env);
    QUIC_CHANNEL *ch = env.cli.ch;
    EXPECT_EQ(krvn_quic_channel_get_max_idle_timeout_actual(ch), r.idle_ms);
    ch_update_ping_deadline(ch);
    EXPECT_EQ(ch->ping_deadline, env.now + r.ping_after);
    // When it fires an ACK-eliciting packet goes out, and the idle timer
    // never runs out while the peer answers.
    env.now = ch->ping_deadline;
    env.tick(env.cli);
    EXPECT_GE(BIO_ctrl_pending(env.cli.wire), 1u);
    const KRVN_TIME end = env.now + 4 * r.idle_ms * 1000000;
    EXPECT_TRUE(env.run([&] { return env.now >= end; }, 4000)) << env.describe();
    EXPECT_TRUE(env.both_active());
  }
}

}  // namespace
}  // namespace qtest::rxtx
