// The peer's transport parameters as a client takes them: each bound,
// repeat and missing parameter with its TRANSPORT_PARAMETER_ERROR text,
// and what accepted parameters change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/ssl/quic/channel/peer_side.h"
#include "tests/support/err_records.h"

namespace qtest::chan {
namespace {

using Bytes = std::vector<unsigned char>;

// Tests hand a hand-built parameter block straight to the channel's handler through feed(), so no
// TLS handshake runs. server_block() builds the block from the channel's own IDs, which means the
// channel has to be started, or adopted for a server, before the block is made.
class QuicChannelTparams : public RuntimeTest {};

const QUIC_CONN_ID kRetryScid = conn_id({9, 8, 7, 6, 5, 4, 3, 2});

// The flags act in two places. The no_ flags leave an ID out in server_block(), while after_retry
// and remote_dcid are applied to the channel by the Table test before it feeds the block.
// server_block() ignores those last two, so setting them in another test has no effect.
struct Row {
  const char *name;
  // Adds to a block; the server's required IDs come first unless told.
  std::function<void(Block &, const QUIC_CHANNEL *)> add;
  const char *error;  // null: accepted
  // Leaving an ID out also lets a row add a wrong one in its place. With the right one still
  // present, the row would send the parameter twice.
  bool no_orig_dcid = false, no_initial_scid = false, after_retry = false;
  bool remote_dcid = false;  // the server's ID towards it is not empty
};

// A preferred_address value whose connection ID is cid_len bytes.
Bytes preferred_addr(size_t cid_len) {
  // IPv4 address and port, then IPv6 address and port: 24 bytes. The ID's length byte, the ID and
  // a 16-byte reset token follow, so an ID of 4 bytes gives 24 + 1 + 4 + 16 = 45 bytes and an
  // empty one 41.
  Bytes v(4 + 2 + 16 + 2, 0);
  v.push_back(static_cast<unsigned char>(cid_len));
  v.insert(v.end(), cid_len, 0x42);
  v.insert(v.end(), 16, 0x24);
  return v;
}

int feed(QUIC_CHANNEL *ch, const Bytes &b) { return ch_on_transport_params(b.data(), b.size(), ch); }

// The row's own parameters go in last, so a row that adds ORIG_DCID again makes a repeat of the
// one already written here.
Bytes server_block(const QUIC_CHANNEL *ch, const Row &r) {
  Block b;
  if (!r.no_orig_dcid) b.cid(KRVN_QUIC_TPARAM_ORIG_DCID, ch->init_dcid);
  if (!r.no_initial_scid) b.cid(KRVN_QUIC_TPARAM_INITIAL_SCID, ch->init_scid);
  r.add(b, ch);
  return b.take();
}

TEST_F(QuicChannelTparams, Table) {
  // server_block() calls add unconditionally, and an empty std::function would throw, so rows with
  // nothing to add need this do-nothing callable.
  const auto none = [](Block &, const QUIC_CHANNEL *) {};
  // Numeric bounds mostly come in pairs, the last accepted value and the first refused one, such
  // as 1200 and 1199. The trailing bools are positional, in the order of Row's flags. The
  // cut-short address has 30 bytes: 24 of addresses, a zero length byte, and 5 left where the
  // token needs 16.
  const Row rows[] = {
      {"plain", none, nullptr},
      {"repeat", [](Block &b, auto) { b.num(1, 5000).num(1, 6000); }, "MAX_IDLE_TIMEOUT appears multiple times"},
      {"repeat id", [](Block &b, const QUIC_CHANNEL *ch) { b.cid(KRVN_QUIC_TPARAM_ORIG_DCID, ch->init_dcid); },
       "ORIG_DCID appears multiple times"},
      {"udp 1199", [](Block &b, auto) { b.num(3, 1199); }, "MAX_UDP_PAYLOAD_SIZE is malformed"},
      {"udp 1200", [](Block &b, auto) { b.num(3, 1200); }, nullptr},
      {"ack exp 21", [](Block &b, auto) { b.num(0x0a, 21); }, "ACK_DELAY_EXP is malformed"},
      {"ack exp 20", [](Block &b, auto) { b.num(0x0a, 20); }, nullptr},
      {"ack delay 16384", [](Block &b, auto) { b.num(0x0b, 16384); }, "MAX_ACK_DELAY is malformed"},
      {"ack delay 16383", [](Block &b, auto) { b.num(0x0b, 16383); }, nullptr},
      {"streams 2^60", [](Block &b, auto) { b.num(8, uint64_t{1} << 60); }, nullptr},
      {"streams 2^60+1", [](Block &b, auto) { b.num(8, (uint64_t{1} << 60) + 1); },
       "INITIAL_MAX_STREAMS_BIDI is malformed"},
      {"uni streams 2^60+1", [](Block &b, auto) { b.num(9, (uint64_t{1} << 60) + 1); },
       "INITIAL_MAX_STREAMS_UNI is malformed"},
      {"cid limit 1", [](Block &b, auto) { b.num(0x0e, 1); }, "ACTIVE_CONN_ID_LIMIT is malformed"},
      {"migration not empty", [](Block &b, auto) { b.bytes(0x0c, {1}); }, "DISABLE_ACTIVE_MIGRATION is malformed"},
      {"short token", [](Block &b, auto) { b.bytes(2, Bytes(15, 0xaa)); }, "STATELESS_RESET_TOKEN is malformed"},
      {"unknown skipped", [](Block &b, auto) { b.bytes(0x3a3a, {1, 2, 3}); }, nullptr},
      {"preferred address, empty cid in use", [](Block &b, auto) { b.bytes(0x0d, Bytes(41, 0)); },
       "PREFERRED_ADDR provided for zero-length CID"},
      {"preferred address", [](Block &b, auto) { b.bytes(0x0d, preferred_addr(4)); }, nullptr, false, false, false,
       true},
      {"preferred address, empty cid", [](Block &b, auto) { b.bytes(0x0d, preferred_addr(0)); },
       "zero-length CID in PREFERRED_ADDR", false, false, false, true},
      {"preferred address cut short", [](Block &b, auto) { b.bytes(0x0d, Bytes(30, 0)); },
       "PREFERRED_ADDR is malformed", false, false, false, true},
      {"no orig dcid", none, "ORIG_DCID was not sent but is required", true},
      {"wrong orig dcid", [](Block &b, auto) { b.cid(0, conn_id({1, 2, 3, 4, 5, 6, 7, 8})); },
       "ORIG_DCID does not match expected value", true},
      {"no initial scid", none, "INITIAL_SCID was not sent but is required", false, true},
      {"wrong initial scid", [](Block &b, auto) { b.cid(0x0f, conn_id({1})); },
       "INITIAL_SCID does not match expected value", false, true},
      {"retry scid without retry", [](Block &b, auto) { b.cid(0x10, kRetryScid); },
       "RETRY_SCID sent when not performing a retry"},
      {"retry scid missing", none, "RETRY_SCID was not sent but is required", false, false, true},
      {"retry scid wrong", [](Block &b, auto) { b.cid(0x10, conn_id({1, 2, 3, 4, 5, 6, 7, 8})); },
       "RETRY_SCID does not match expected value", false, false, true},
      {"retry scid", [](Block &b, auto) { b.cid(0x10, kRetryScid); }, nullptr, false, false, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A new channel for each row, because an accepted block may not be followed by another and a
    // refused one ends the connection.
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    // A started client still has an empty destination ID, and with that a preferred address is
    // refused whatever it holds.
    if (r.remote_dcid) ch->cur_remote_dcid = conn_id({7, 7, 7, 7});
    // The retry is faked by setting its two traces on the channel, which must happen before the
    // block is fed.
    if (r.after_retry) {
      ch->doing_retry = 1;
      ch->retry_scid = kRetryScid;
    }
    // Drops errors left by the setup or by an earlier refused row, so the empty-queue check below
    // speaks for this block alone.
    ERR_clear_error();
    const int ok = feed(ch, server_block(ch, r));
    if (r.error == nullptr) {
      EXPECT_EQ(ok, 1);
      EXPECT_TRUE(krvn_quic_channel_is_active(ch));
      EXPECT_EQ(ch->got_remote_transport_params, 1u);
      EXPECT_EQ(ERR_peek_error(), 0u);
      continue;
    }
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_TRANSPORT_PARAMETER_ERROR);
    EXPECT_EQ(reason_of(ch), r.error);
    EXPECT_EQ(kept_text(ch),
              std::string("QUIC error code: 0x8 (TRANSPORT_PARAMETER_ERROR), reason: \"") + r.error + "\"");
  }
}

// The same handler on a server channel: these four parameters are refused for who sent them.
TEST_F(QuicChannelTparams, ServerRefusesServerOnlyParameters) {
  const struct {
    uint64_t id;
    Bytes value;
    const char *error;
  } rows[] = {
      {0x00, {1, 2, 3, 4, 5, 6, 7, 8}, "ORIG_DCID may not be sent by a client"},
      {0x02, Bytes(16, 1), "STATELESS_RESET_TOKEN may not be sent by a client"},
      {0x0d, preferred_addr(4), "PREFERRED_ADDR may not be sent by a client"},
      {0x10, {1, 2, 3, 4}, "RETRY_SCID may not be sent by a client"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.error);
    ChannelEnv env(true, true);
    QUIC_CHANNEL *ch = adopted_server(env);
    Block b;
    b.cid(KRVN_QUIC_TPARAM_INITIAL_SCID, ch->init_scid).bytes(r.id, r.value);
    EXPECT_EQ(feed(ch, b.take()), 0);
    EXPECT_EQ(reason_of(ch), r.error);
    // The server makes its own parameters once it has accepted the client's, so a refusal must
    // leave them unmade.
    EXPECT_EQ(ch->got_local_transport_params, 0u);
    // The test frees an adopted server channel itself, while env is still alive; the client tests
    // leave theirs to env.
    krvn_quic_channel_free(ch);
    ERR_clear_error();
  }
}

TEST_F(QuicChannelTparams, ServerAnswersWithItsOwn) {
  ChannelEnv env(true, true);
  QUIC_CHANNEL *ch = adopted_server(env);
  Block b;
  b.cid(KRVN_QUIC_TPARAM_INITIAL_SCID, ch->init_scid).num(1, 20000);
  ASSERT_EQ(feed(ch, b.take()), 1);
  ASSERT_EQ(ch->got_local_transport_params, 1u);
  // Its own start: migration off, the client's first destination ID, then
  // the ID the client must use.
  Block expect;
  expect.bytes(KRVN_QUIC_TPARAM_DISABLE_ACTIVE_MIGRATION, {})
      .cid(KRVN_QUIC_TPARAM_ORIG_DCID, ch->init_dcid)
      .cid(KRVN_QUIC_TPARAM_INITIAL_SCID, ch->cur_local_cid);
  const Bytes head = expect.take();
  ASSERT_NE(ch->local_transport_params, nullptr);
  // Compares just the first head.size() bytes, so whatever follows these three parameters is left
  // open.
  EXPECT_EQ(Bytes(ch->local_transport_params, ch->local_transport_params + head.size()), head);
  krvn_quic_channel_free(ch);
}

// Feeds identical bytes twice. The first pass shows the content is acceptable, so the refusal is
// due to the second arrival, unlike the table's repeats inside one block.
TEST_F(QuicChannelTparams, SecondBlockRefused) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  const Row r{"", [](Block &, auto) {}, nullptr};
  const Bytes b = server_block(ch, r);
  ASSERT_EQ(feed(ch, b), 1);
  EXPECT_EQ(feed(ch, b), 0);
  EXPECT_EQ(reason_of(ch), "multiple transport parameter extensions");
  ERR_clear_error();
}

// The numbers all differ, so a value stored in the wrong field shows up.
TEST_F(QuicChannelTparams, AcceptedValuesTakeEffect) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  const unsigned char token[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Row r{"", [&](Block &b, auto) {
                b.num(1, 10000)
                    .num(3, 1472)
                    .num(4, 70000)
                    .num(5, 1111)
                    .num(6, 2222)
                    .num(7, 3333)
                    .num(8, 10)
                    .num(9, 3)
                    .num(0x0a, 5)
                    .num(0x0b, 40)
                    .num(0x0e, 4)
                    .bytes(0x0c, {})
                    .bytes(2, Bytes(token, token + 16));
              },
              nullptr};
  // Moves the clock on after the start, so the idle deadline has to be counted from the arrival of
  // the parameters.
  env.now += 1000;
  ASSERT_EQ(feed(ch, server_block(ch, r)), 1);
  EXPECT_EQ(ch->max_idle_timeout_remote_req, 10000u);
  EXPECT_EQ(ch->max_idle_timeout, 10000u);
  // The parameter is in milliseconds and the clock in nanoseconds: 10000 becomes 10000000000, ten
  // seconds.
  EXPECT_EQ(ch->idle_deadline, env.now + 10000 * uint64_t{1000000});
  EXPECT_EQ(ch->rx_max_udp_payload_size, 1472u);
  EXPECT_EQ(krvn_quic_send_fc_get_limit(&ch->conn_txfc), 70000u);
  EXPECT_EQ(ch->rx_init_max_stream_data_bidi_remote, 1111u);  // streams the peer opens
  // Local and remote swap sides: the peer's parameter 6 covers streams that are remote to it,
  // which are the ones this client opens.
  EXPECT_EQ(ch->rx_init_max_stream_data_bidi_local, 2222u);
  EXPECT_EQ(ch->rx_init_max_stream_data_uni, 3333u);
  EXPECT_EQ(ch->max_local_streams_bidi, 10u);
  EXPECT_EQ(ch->max_local_streams_uni, 3u);
  EXPECT_EQ(ch->rx_ack_delay_exp, 5u);
  EXPECT_EQ(ch->rx_max_ack_delay, 40u);
  EXPECT_EQ(ch->rx_active_conn_id_limit, 4u);
  void *owner = nullptr;
  // The reset token must now lead back to this channel, or a stateless reset from the peer would
  // go unrecognised.
  EXPECT_EQ(krvn_quic_srtm_lookup(ch->srtm, token, 0, &owner, nullptr), 1);
  EXPECT_EQ(owner, ch);
}

// Zero means the peer sets no idle timeout. Taking the smaller of 30000 and 0 would wrongly give
// 0, so our 30000 must stand while the peer's 0 is still recorded.
TEST_F(QuicChannelTparams, PeerIdleTimeoutZeroKeepsOurs) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  const Row r{"", [](Block &b, auto) { b.num(1, 0); }, nullptr};
  ASSERT_EQ(feed(ch, server_block(ch, r)), 1);
  EXPECT_EQ(ch->max_idle_timeout, 30000u);
  EXPECT_EQ(ch->max_idle_timeout_remote_req, 0u);
}

}  // namespace
}  // namespace qtest::chan
