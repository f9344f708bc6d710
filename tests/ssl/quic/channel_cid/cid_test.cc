// The channel's connection IDs: the peer's new IDs as a table of limits
// and retirements, repeats and late frames, a peer without an ID, reset
// tokens that follow a switch, a RETIRE_CONNECTION_ID that cannot be
// queued, and a server replacing its own ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/ssl/quic/channel/peer_side.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace qtest::chan {
namespace {

using Bytes = std::vector<unsigned char>;

class QuicChannelCid : public RuntimeTest {};

const QUIC_CONN_ID kFirstDcid = conn_id({0xd0, 1, 2, 3, 4, 5, 6, 7});

// A client that heard from its server: the server's ID is its destination.
QUIC_CHANNEL *connected_client(ChannelEnv &env) {
  QUIC_CHANNEL *ch = env.started_client();
  ch->cur_remote_dcid = kFirstDcid;
  EXPECT_EQ(krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &kFirstDcid), 1);
  return ch;
}

// The frame for sequence seq: ID and token are the number repeated.
KRVN_QUIC_FRAME_NEW_CONN_ID ncid(uint64_t seq, uint64_t retire_prior_to, unsigned char tag = 0) {
  KRVN_QUIC_FRAME_NEW_CONN_ID f{};
  f.seq_num = seq;
  f.retire_prior_to = retire_prior_to;
  f.conn_id.id_len = 6;
  std::memset(f.conn_id.id, static_cast<int>(seq + tag), 6);
  std::memset(f.stateless_reset, static_cast<int>(0x80 + seq + tag), sizeof f.stateless_reset);
  return f;
}

// The RETIRE_CONNECTION_ID frames queued, by sequence number, checking
// each item's place on the queue.
std::vector<uint64_t> retires(QUIC_CHANNEL *ch) {
  std::vector<uint64_t> out;
  for (QUIC_CFQ_ITEM *it = krvn_quic_cfq_get_priority_head(ch->cfq, QUIC_PN_SPACE_APP); it != nullptr;
       it = krvn_quic_cfq_item_get_priority_next(it, QUIC_PN_SPACE_APP)) {
    EXPECT_EQ(krvn_quic_cfq_item_get_frame_type(it), uint64_t{KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID});
    EXPECT_EQ(krvn_quic_cfq_item_is_unreliable(it), 0);
    PACKET pkt;
    EXPECT_TRUE(packet_buf_init(&pkt, krvn_quic_cfq_item_get_encoded(it), krvn_quic_cfq_item_get_encoded_len(it)));
    uint64_t type = 0, seq = 0;
    EXPECT_TRUE(krvn_quic_wire_peek_frame_header(&pkt, &type, nullptr));
    EXPECT_TRUE(krvn_quic_wire_decode_frame_retire_conn_id(&pkt, &seq));
    EXPECT_EQ(packet_remaining(&pkt), 0u);
    out.push_back(seq);
  }
  // Frames of one priority leave in no promised order.
  std::sort(out.begin(), out.end());
  for (uint32_t space : {QUIC_PN_SPACE_INITIAL, QUIC_PN_SPACE_HANDSHAKE})
    EXPECT_EQ(krvn_quic_cfq_get_priority_head(ch->cfq, space), nullptr);
  return out;
}

bool token_known(QUIC_CHANNEL *ch, const KRVN_QUIC_FRAME_NEW_CONN_ID &f, uint64_t *seq = nullptr) {
  void *owner = nullptr;
  return krvn_quic_srtm_lookup(ch->srtm, f.stateless_reset, 0, &owner, seq) == 1 && owner == ch;
}

TEST_F(QuicChannelCid, NewConnectionIdTable) {
  const struct {
    const char *name;
    uint64_t seq, retire;
    const char *error;  // null: accepted
    std::vector<uint64_t> retired;
  } rows[] = {
      {"next ID, nothing retired", 1, 0, nullptr, {}},
      {"next ID retiring the first", 1, 1, nullptr, {0}},
      {"two ahead, one retired", 2, 1, nullptr, {0}},
      {"three active", 2, 0, "active_connection_id limit violated", {}},
      {"ten retired", 11, 10, nullptr, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"eleven retired", 12, 11, "retiring connection id limit violated", {}},
      {"far ahead", uint64_t{1} << 40, 0, "active_connection_id limit violated", {}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    ChannelEnv env;
    QUIC_CHANNEL *ch = connected_client(env);
    const KRVN_QUIC_FRAME_NEW_CONN_ID f = ncid(r.seq, r.retire);
    krvn_quic_channel_on_new_conn_id(ch, &f);
    EXPECT_EQ(retires(ch), r.retired);
    if (r.error != nullptr) {
      EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_CONNECTION_ID_LIMIT_ERROR);
      EXPECT_EQ(reason_of(ch), r.error);
      EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->frame_type, uint64_t{KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID});
      EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &kFirstDcid));
      EXPECT_EQ(ch->cur_remote_seq_num, 0u);
      EXPECT_FALSE(token_known(ch, f));
      ERR_clear_error();
      continue;
    }
    EXPECT_TRUE(krvn_quic_channel_is_active(ch));
    EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &f.conn_id));
    EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->cur_remote_dcid, &f.conn_id));
    EXPECT_EQ(ch->cur_remote_seq_num, r.seq);
    EXPECT_EQ(ch->cur_retire_prior_to, r.retire);
    uint64_t seq = 0;
    EXPECT_TRUE(token_known(ch, f, &seq));
    EXPECT_EQ(seq, r.seq);
  }
}

TEST_F(QuicChannelCid, RepeatsAndLateFramesChangeNothing) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = connected_client(env);
  const KRVN_QUIC_FRAME_NEW_CONN_ID two = ncid(2, 1);
  krvn_quic_channel_on_new_conn_id(ch, &two);
  ASSERT_EQ(retires(ch), std::vector<uint64_t>{0});
  // The same number again, with another ID and token; then the frame of
  // number 1 arriving late.
  const KRVN_QUIC_FRAME_NEW_CONN_ID again = ncid(2, 1, 0x10), late = ncid(1, 0);
  for (const KRVN_QUIC_FRAME_NEW_CONN_ID &f : {again, late}) {
    krvn_quic_channel_on_new_conn_id(ch, &f);
    EXPECT_TRUE(krvn_quic_channel_is_active(ch));
    EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &two.conn_id));
    EXPECT_EQ(ch->cur_remote_seq_num, 2u);
    EXPECT_EQ(ch->cur_retire_prior_to, 1u);
    EXPECT_FALSE(token_known(ch, f));
    EXPECT_EQ(retires(ch), std::vector<uint64_t>{0});
  }
}

TEST_F(QuicChannelCid, OnlyAnActivePeerWithAnIdMaySendOne) {
  const KRVN_QUIC_FRAME_NEW_CONN_ID f = ncid(1, 0);
  {
    // Its server gave it an empty ID.
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    krvn_quic_channel_on_new_conn_id(ch, &f);
    EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_PROTOCOL_VIOLATION);
    EXPECT_EQ(reason_of(ch), "zero length connection id in use");
    EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->frame_type, uint64_t{KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID});
    EXPECT_EQ(ch->cur_remote_dcid.id_len, 0u);
    ERR_clear_error();
  }
  {
    ChannelEnv env;
    QUIC_CHANNEL *ch = connected_client(env);
    krvn_quic_channel_local_close(ch, 0, "");
    const uint32_t state = ch->state;
    krvn_quic_channel_on_new_conn_id(ch, &f);
    EXPECT_EQ(ch->state, state);
    EXPECT_EQ(ch->cur_remote_seq_num, 0u);
    EXPECT_FALSE(token_known(ch, f));
  }
}

// A stateless reset: 40 bytes, the short-header bit, the token at the end.
void inject_reset(QUIC_PORT *port, const unsigned char *token) {
  Bytes d(40, 0x33);
  d[0] = 0x41;
  std::memcpy(d.data() + d.size() - 16, token, 16);
  ASSERT_EQ(krvn_quic_demux_inject(port->demux, d.data(), d.size(), nullptr, nullptr), 1);
}

TEST_F(QuicChannelCid, ResetTokensFollowTheSwitch) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = connected_client(env);
  ch->have_sent_any_pkt = 1;
  // The server's first token, from its transport parameters.
  const unsigned char first[16] = {0xf1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xf1};
  ASSERT_EQ(krvn_quic_srtm_add(ch->srtm, ch, 0, first), 1);
  const KRVN_QUIC_FRAME_NEW_CONN_ID f = ncid(1, 1);
  krvn_quic_channel_on_new_conn_id(ch, &f);
  ASSERT_EQ(retires(ch), std::vector<uint64_t>{0});
  inject_reset(env.port, first);
  EXPECT_TRUE(krvn_quic_channel_is_active(ch)) << "the retired ID's token";
  inject_reset(env.port, f.stateless_reset);
  EXPECT_EQ(ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_TERMINATING_DRAINING));
  EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->remote, 1u);
}

TEST_F(QuicChannelCid, AServerReplacesItsOwnId) {
  ChannelEnv env(true, true);
  QUIC_CHANNEL *ch = adopted_server(env);
  const QUIC_CONN_ID old = ch->cur_local_cid, fresh = conn_id({0xee, 1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(krvn_quic_channel_replace_local_cid(ch, &fresh), 1);
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->cur_local_cid, &fresh));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_scid, &fresh));
  uint64_t seq = 0;
  void *owner = nullptr;
  EXPECT_EQ(krvn_quic_lcidm_lookup(ch->lcidm, &old, nullptr, nullptr), 0);
  EXPECT_EQ(krvn_quic_lcidm_lookup(ch->lcidm, &fresh, &seq, &owner), 1);
  EXPECT_EQ(seq, 100u);
  EXPECT_EQ(owner, ch);
  // The client's first destination ID still reaches the channel.
  EXPECT_EQ(krvn_quic_lcidm_lookup(ch->lcidm, &ch->init_dcid, nullptr, &owner), 1);
  EXPECT_EQ(owner, ch);
  // An ID the LCIDM does not hold cannot be replaced.
  ch->cur_local_cid = conn_id({0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa});
  EXPECT_EQ(krvn_quic_channel_replace_local_cid(ch, &old), 0);
  krvn_quic_channel_free(ch);
}

// Without memory for the frame, the channel ends with INTERNAL_ERROR and
// retires nothing more.
TEST(QuicChannelCidAlloc, ARetireThatCannotBeQueuedEndsTheChannel) {
  FreshOpener opener;
  ASSERT_EQ(failing::install("ssl/quic/quic_channel_cid"), 1);
  {
    // A server, as a client's start needs the task's clock.
    ChannelEnv env(true, true);
    QUIC_CHANNEL *ch = adopted_server(env);
    const KRVN_QUIC_FRAME_NEW_CONN_ID f = ncid(3, 3);
    failing::after = 1;
    krvn_quic_channel_on_new_conn_id(ch, &f);
    failing::after = -1;
    EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_INTERNAL_ERROR);
    EXPECT_EQ(reason_of(ch), "internal error enqueueing retire conn id");
    EXPECT_EQ(retires(ch), std::vector<uint64_t>{0});
    EXPECT_EQ(ch->cur_retire_prior_to, 1u);
    krvn_quic_channel_free(ch);
    ERR_clear_error();
  }
}

}  // namespace
}  // namespace qtest::chan
