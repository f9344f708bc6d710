// The channel's start and its first ClientHello with our transport
// parameters, the order of work in a tick (terminated, inhibited, idle),
// and termination by protocol errors and closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/support/err_records.h"

namespace qtest::chan {
namespace {

using Bytes = std::vector<unsigned char>;

class QuicChannel : public RuntimeTest {};

// What a send buffer holds, from offset 0.
Bytes queued(QUIC_SSTREAM *qss) {
  // A null stream, or one with no frame to give, yields an empty result. The data can come back in
  // up to two pieces: num goes in as the room in iov and then bounds the loop that joins the
  // pieces in order.
  Bytes out;
  KRVN_QUIC_FRAME_STREAM hdr{};
  QUIC_QTX_IOVEC iov[2];
  size_t num = 2;
  if (qss == nullptr || !krvn_quic_sstream_get_stream_frame(qss, 0, &hdr, iov, &num)) return out;
  for (size_t i = 0; i < num; i++) out.insert(out.end(), iov[i].buf, iov[i].buf + iov[i].buf_len);
  return out;
}

// The body of extension `type` of a ClientHello message; empty when the
// message does not parse or lacks it.
Bytes client_hello_extension(const Bytes &m, unsigned type) {
  // A cursor p walks the message field by field. Before a length is read, need checks that its
  // bytes are there, so a truncated message returns empty instead of being read past its end.
  size_t p = 0;
  auto need = [&](size_t n) { return p + n <= m.size(); };
  auto u16 = [&](size_t at) { return static_cast<size_t>(m[at] << 8 | m[at + 1]); };
  if (!need(4) || m[0] != 1) return {};
  // 4 + 2 + 32 = 38 is the offset of the session ID's length byte. From there each variable field
  // is skipped by its own length plus the size of that length.
  p = 4 + 2 + 32;  // header, legacy version, random
  if (!need(1)) return {};
  p += 1 + m[p];  // session ID
  if (!need(2)) return {};
  p += 2 + u16(p);  // cipher suites
  if (!need(1)) return {};
  p += 1 + m[p];  // compression methods
  if (!need(2)) return {};
  // The end is worked out from a length inside the message and may lie beyond the bytes held, so
  // the loop below checks both this limit and the real size.
  const size_t end = p + 2 + u16(p);
  for (p += 2; p + 4 <= end && need(4);) {
    const size_t t = u16(p), len = u16(p + 2);
    if (!need(4 + len)) return {};
    // A present extension with an empty body returns the same empty vector as a missing one, so
    // callers can't tell the two apart.
    if (t == type) return Bytes(m.begin() + p + 4, m.begin() + p + 4 + len);
    p += 4 + len;
  }
  return {};
}

// Our transport parameters, as a client sends them.
const Bytes kClientParams = {
    0x0c, 0x00,                                // DISABLE_ACTIVE_MIGRATION
    0x0f, 0x00,                                // INITIAL_SCID, empty
    0x01, 0x04, 0x80, 0x00, 0x75, 0x30,        // MAX_IDLE_TIMEOUT 30000
    0x03, 0x02, 0x44, 0xb0,                    // MAX_UDP_PAYLOAD_SIZE 1200
    0x0e, 0x01, 0x02,                          // ACTIVE_CONN_ID_LIMIT 2
    0x04, 0x04, 0x80, 0x0c, 0x00, 0x00,        // INITIAL_MAX_DATA 786432
    0x05, 0x04, 0x80, 0x08, 0x00, 0x00,        // ..._BIDI_LOCAL 524288
    0x06, 0x04, 0x80, 0x08, 0x00, 0x00,        // ..._BIDI_REMOTE 524288
    0x07, 0x04, 0x80, 0x08, 0x00, 0x00,        // ..._UNI 524288
    0x08, 0x02, 0x40, 0x64,                    // INITIAL_MAX_STREAMS_BIDI 100
    0x09, 0x02, 0x40, 0x64,                    // INITIAL_MAX_STREAMS_UNI 100
};
TEST_F(QuicChannel, StartQueuesClientHelloWithTransportParameters) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.client();
  // The client has a random-length-8 destination ID from its creation, before any start, and the
  // packetiser must already address packets to it. Our own source ID is empty, which is why
  // INITIAL_SCID has length 0 in kClientParams.
  EXPECT_EQ(ch->init_dcid.id_len, 8);
  EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &ch->init_dcid));
  EXPECT_EQ(env.txp(ch)->args.cur_scid.id_len, 0);
  EXPECT_FALSE(krvn_quic_channel_have_generated_transport_params(ch));

  ASSERT_EQ(krvn_quic_channel_start(ch), 1) << drain_errors().size();
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
  EXPECT_TRUE(krvn_quic_channel_have_generated_transport_params(ch));
  EXPECT_EQ(krvn_qtx_is_enc_level_provisioned(ch->qtx, KRVN_QUIC_ENC_LEVEL_INITIAL), 1);
  // The start's reactor tick reached the channel through engine and port.
  EXPECT_EQ(steps().rx, 1);
  EXPECT_EQ(steps().tx, 1);

  const Bytes hello = queued(ch->crypto_send[KRVN_QUIC_PN_SPACE_INITIAL]);
  ASSERT_FALSE(hello.empty());

  // Extension 57 carries the QUIC transport parameters. The comparison is byte for byte, so the
  // order and the integer widths count as well: 1200 is 0x04b0, and with the two-byte prefix 0x40
  // it becomes 44 b0.
  EXPECT_EQ(client_hello_extension(hello, 57), kClientParams);

  // A second start changes nothing.
  EXPECT_EQ(krvn_quic_channel_start(ch), 1);
  EXPECT_EQ(queued(ch->crypto_send[KRVN_QUIC_PN_SPACE_INITIAL]), hello);
  // The count still stands at 1, so the repeated start did not run another tick either.
  EXPECT_EQ(steps().rx, 1);
}

TEST_F(QuicChannel, FirstFlightIsOnePaddedInitial) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  const Bytes hello = queued(ch->crypto_send[KRVN_QUIC_PN_SPACE_INITIAL]);
  // The start's own tick only counted a transmit step, so the packet has to be generated
  // explicitly here.
  EXPECT_EQ(generate(ch).sent_pkt, 1u);
  const std::vector<SentInitial> sent = sent_initials(ch, ch->init_dcid);
  ASSERT_EQ(sent.size(), 1u);
  // A client must pad a datagram carrying an Initial to at least 1200 bytes, which is also the
  // MAX_UDP_PAYLOAD_SIZE we announce.
  EXPECT_EQ(sent[0].datagram_len, 1200u);
  EXPECT_EQ(sent[0].packets, 1);
  EXPECT_EQ(sent[0].pn, 0u);
  EXPECT_TRUE(krvn_quic_conn_id_eq(&sent[0].dcid, &ch->init_dcid));
  EXPECT_TRUE(sent[0].token.empty());
  EXPECT_EQ(sent[0].crypto, hello);
  EXPECT_EQ(client_hello_extension(sent[0].crypto, 57), kClientParams);
}

TEST_F(QuicChannel, ShimFailureAtStartEndsTheChannel) {
  ChannelEnv env;
  SSL *s = SSL_new(env.ctx.client.get());  // no ALPN: the shim refuses
  // Creation succeeds without ALPN; the refusal comes only when the start runs the handshake.
  QUIC_CHANNEL *ch = krvn_quic_port_create_outgoing(env.port, s);
  ASSERT_NE(ch, nullptr);
  env.owned.push_back({s, ch});
  // Empties the queue first, so that the two records counted below can only come from the start.
  ERR_clear_error();
  EXPECT_EQ(krvn_quic_channel_start(ch), 0);
  EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
  // A TLS alert becomes 0x100 plus its number: 0x178 is 0x100 + 120, the alert
  // no_application_protocol.
  EXPECT_EQ(code_of(ch), 0x178u);
  EXPECT_EQ(reason_of(ch), "ALPN must be configured when using QUIC");
  // The shim's own error lies beneath the channel's.
  krvn_quic_channel_restore_err_state(ch);
  const auto errs = drain_errors();
  // The records come out oldest first: the shim's cause at index 0, then the channel's summary at
  // index 1.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].file, "ssl/quic/quic_tls");
  EXPECT_EQ(errs[1].data, "QUIC error code: 0x178, reason: \"ALPN must be configured when using QUIC\"");
  EXPECT_EQ(errs[1].file, "ssl/quic/quic_channel");
}

TEST_F(QuicChannel, PeerAddressOnlyWhileIdle) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.client();
  BIO_ADDR out{};
  // With no address set the getter reports failure, and it does so again below once a null address
  // has cleared the value.
  EXPECT_EQ(krvn_quic_channel_get_peer_addr(ch, &out), 0);
  BIO_ADDR addr{};
  const unsigned char ip[4] = {192, 0, 2, 1};
  // The port goes in raw and is read back raw, so byte order plays no part in the comparisons with
  // 4433.
  ASSERT_EQ(BIO_ADDR_rawmake(&addr, BSD_AF_INET, ip, 4, 4433), 1);
  EXPECT_EQ(krvn_quic_channel_set_peer_addr(ch, &addr), 1);
  EXPECT_EQ(krvn_quic_channel_get_peer_addr(ch, &out), 1);
  EXPECT_EQ(BIO_ADDR_rawport(&out), 4433);
  EXPECT_EQ(krvn_quic_channel_set_peer_addr(ch, nullptr), 1);
  EXPECT_EQ(krvn_quic_channel_get_peer_addr(ch, &out), 0);
  EXPECT_EQ(krvn_quic_channel_set_peer_addr(ch, &addr), 1);
  ASSERT_EQ(krvn_quic_channel_start(ch), 1);
  // The start hands the address on to the packetiser. From then on the setter refuses, even for
  // null.
  EXPECT_EQ(BIO_ADDR_rawport(&env.txp(ch)->args.peer), 4433);
  EXPECT_EQ(krvn_quic_channel_set_peer_addr(ch, nullptr), 0);
}

QUIC_TICK_RESULT tick(QUIC_CHANNEL *ch) {
  // The fields start at 1, 1 and 0, unlike the 0, 0 and infinite of an idle result, so a subtick
  // that left them untouched would fail expect_nothing_wanted.
  QUIC_TICK_RESULT res{1, 1, 0};
  krvn_quic_channel_subtick(ch, &res, 0);
  return res;
}

void expect_nothing_wanted(const QUIC_TICK_RESULT &res) {
  EXPECT_EQ(res.net_read_desired, 0);
  EXPECT_EQ(res.net_write_desired, 0);
  EXPECT_EQ(res.tick_deadline, krvn_time_infinite());
}

TEST_F(QuicChannel, TickDoesItsWorkInOrder) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  // Drops the counts from the tick that the start already ran.
  steps() = StepCounts{};
  steps().next_deadline = env.now + 5;
  const QUIC_TICK_RESULT res = tick(ch);
  EXPECT_EQ(steps().rx, 1);
  EXPECT_EQ(steps().tx, 1);
  EXPECT_EQ(res.net_read_desired, 1);
  EXPECT_EQ(res.net_write_desired, 0);
  EXPECT_EQ(res.tick_deadline, env.now + 5);
}

TEST_F(QuicChannel, TerminatedTickReportsNothing) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  // Nothing has been sent yet, so the close skips the closing state and terminates at once.
  krvn_quic_channel_local_close(ch, 7, "bye");
  ASSERT_TRUE(krvn_quic_channel_is_terminated(ch));
  steps() = StepCounts{};
  expect_nothing_wanted(tick(ch));
  // A sum of 0 shows that none of the three steps ran, the deadline calculation included.
  EXPECT_EQ(steps().rx + steps().tx + steps().deadline, 0);
}

TEST_F(QuicChannel, InhibitedTickDoesNoWork) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  krvn_quic_engine_set_inhibit_tick(env.eng, 1);
  steps() = StepCounts{};
  steps().next_deadline = env.now + 9;
  QUIC_TICK_RESULT res = tick(ch);
  EXPECT_EQ(steps().rx, 0);
  EXPECT_EQ(steps().tx, 0);
  // Inhibition stops the receive and transmit steps only; the deadline and the wish to read are
  // still reported.
  EXPECT_EQ(res.tick_deadline, env.now + 9);
  EXPECT_EQ(res.net_read_desired, 1);

  // No idle termination while inhibited, though nothing is reported.
  env.now = ch->idle_deadline;
  expect_nothing_wanted(tick(ch));
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
  krvn_quic_engine_set_inhibit_tick(env.eng, 0);
  // The clock has not moved since the inhibited tick, so lifting the inhibition is all that lets
  // the idle timeout take effect.
  expect_nothing_wanted(tick(ch));
  EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
  // An idle timeout has no error code to send, and the cause holds all ones in its place.
  EXPECT_EQ(code_of(ch), ~uint64_t{0});
}

TEST_F(QuicChannel, InhibitedTickStillEndsTerminatingPeriod) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  // Set by hand because no packet is generated in this test. Without it the close would terminate
  // directly and there would be no terminating period to watch.
  ch->have_sent_any_pkt = 1;
  krvn_quic_channel_local_close(ch, 7, "bye");
  ASSERT_TRUE(krvn_quic_channel_is_closing(ch));
  const KRVN_TIME end = ch->terminate_deadline;
  EXPECT_EQ(end, env.now + 3 * krvn_ackm_get_pto_duration(ch->ackm));
  krvn_quic_engine_set_inhibit_tick(env.eng, 1);
  // The channel is still closing one unit before the deadline and terminated exactly at it, so the
  // deadline itself counts as expired.
  env.now = end - 1;
  tick(ch);
  EXPECT_TRUE(krvn_quic_channel_is_closing(ch));
  env.now = end;
  expect_nothing_wanted(tick(ch));
  EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
}

TEST_F(QuicChannel, LocalCloseSendsConnectionCloseOnceSomethingWasSent) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  ch->have_sent_any_pkt = 1;
  krvn_quic_channel_local_close(ch, 0x42, "going away");
  ASSERT_TRUE(krvn_quic_channel_is_closing(ch));
  const QUIC_TX_PACKETISER *txp = env.txp(ch);
  // The close frame is handed to the packetiser as a request. is_app marks it as an application
  // close, so 0x42 is the application's code and not a transport error.
  EXPECT_EQ(txp->want_conn_close, 1u);
  EXPECT_EQ(txp->conn_close_frame.is_app, 1u);
  EXPECT_EQ(txp->conn_close_frame.error_code, 0x42u);
  EXPECT_EQ(std::string(txp->conn_close_frame.reason, txp->conn_close_frame.reason_len), "going away");
  EXPECT_EQ(ch->conn_close_queued, 1u);
  // A second close and a later error change nothing.
  krvn_quic_channel_local_close(ch, 0x43, "again");
  krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0, "late");
  EXPECT_EQ(code_of(ch), 0x42u);
  EXPECT_EQ(reason_of(ch), "going away");
  EXPECT_EQ(std::string(txp->conn_close_frame.reason, txp->conn_close_frame.reason_len), "going away");
  ERR_clear_error();
}

TEST_F(QuicChannel, ProtocolErrorTextAndFirstCauseKept) {
  // The rows cover the optional parts of the text: a known code and frame type are followed by
  // their names, frame type 0 drops the whole clause, and a code without a name, such as 0x16d, is
  // shown as a number only.
  struct Row {
    uint64_t code, frame_type;
    int reason;
    const char *text;
  } rows[] = {
      {KRVN_QUIC_ERR_PROTOCOL_VIOLATION, KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE, SSL_R_QUIC_PROTOCOL_ERROR,
       "QUIC error code: 0xa (PROTOCOL_VIOLATION) (triggered by frame type: 0x1e (HANDSHAKE_DONE)), reason: \"why\""},
      {KRVN_QUIC_ERR_INTERNAL_ERROR, 0, ERR_GET_REASON(ERR_R_INTERNAL_ERROR),
       "QUIC error code: 0x1 (INTERNAL_ERROR), reason: \"why\""},
      {0x16d, 0x6, SSL_R_QUIC_PROTOCOL_ERROR,
       "QUIC error code: 0x16d (triggered by frame type: 0x6 (CRYPTO)), reason: \"why\""},
  };
  for (const Row &r : rows) {
    // A channel keeps its first cause for good, so each row needs a fresh one.
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    ERR_clear_error();
    krvn_quic_channel_raise_protocol_error(ch, r.code, r.frame_type, "why");
    krvn_quic_channel_raise_protocol_error(ch, 0x0e, 0, "second");
    // The queue went into the channel.
    EXPECT_EQ(ERR_peek_error(), 0u);
    // Never sent anything: straight to terminated.
    EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
    EXPECT_EQ(code_of(ch), r.code);
    EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->frame_type, r.frame_type);
    EXPECT_EQ(reason_of(ch), "why");
    // Puts the saved records back on the thread's queue, where exactly one is expected: the second
    // error must have added none.
    krvn_quic_channel_restore_err_state(ch);
    EXPECT_EQ(one_error(), (OneError{ERR_LIB_SSL, r.reason, r.text}));
  }
}

}  // namespace
}  // namespace qtest::chan
