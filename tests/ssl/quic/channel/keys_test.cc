// The channel's encryption levels as a test drives the shim's callbacks:
// secrets in order, CRYPTO data left behind at a lower level, completion
// and confirmation with the levels they discard, Retry (the RFC 9001
// appendix A.4 packet), and key updates in both directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/ssl/quic/wire_pkt/pkt_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace qtest::chan {
namespace {

using Bytes = std::vector<unsigned char>;

class QuicChannelKeys : public RuntimeTest {};

// One secret serves both directions and all levels, since most tests here look at order and state.
// 32 bytes is the SHA-256 output size that goes with AES-128-GCM.
const Bytes kSecret(32, 0x5a);

// Plays the shim handing over a secret; send is 1 for our sending direction and 0 for receiving.
// Returns what the channel's callback returns, 0 when it refuses.
int secret(QUIC_CHANNEL *ch, uint32_t level, int send) {
  return ch_on_handshake_yield_secret(level, send, KRVN_QRL_SUITE_AES128GCM, nullptr, kSecret.data(), kSecret.size(),
                                      ch);
}

// As the frame handler takes a CRYPTO frame: counted, then queued.
void queue_crypto(QUIC_CHANNEL *ch, uint32_t space, const Bytes &b) {
  // The bytes are placed at offset 0, so their count is also the end offset that flow control
  // takes. A second call for the same space would overlap the first instead of extending it.
  ASSERT_EQ(krvn_quic_recv_fc_on_data(&ch->crypto_rxfc[space], b.size(), 0), 1);
  ASSERT_EQ(krvn_quic_rstream_queue_data(ch->crypto_recv[space], nullptr, 0, b.data(), b.size(), 0), 1);
}

TEST_F(QuicChannelKeys, SecretsOnlyInAscendingOrder) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  // The rows run in order on one channel, each starting from the levels the last one left. The
  // directions climb separately: {3, 0} lifts receiving from 1 to 3 while sending stays at 1. A
  // repeat of {1, 1} is refused because the level must rise, {2, 0} because 2 is below 3, and
  // level 4 because it is out of range.
  const struct {
    uint32_t level;
    int send, ok;
    unsigned tx_after, rx_after;
  } rows[] = {
      {0, 1, 0, 0, 0},  // Initial keys are derived, never yielded
      {4, 1, 0, 0, 0},  {1, 1, 1, 1, 0}, {1, 1, 0, 1, 0}, {1, 0, 1, 1, 1}, {3, 0, 1, 1, 3},
      {2, 0, 0, 1, 3},  {3, 1, 1, 3, 3}, {2, 1, 0, 3, 3},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "level " << r.level << " send " << r.send);
    // Cleared before each row so that the check below shows this call's effect alone: only an
    // accepted receive secret sets it.
    ch->have_new_rx_secret = 0;
    EXPECT_EQ(secret(ch, r.level, r.send), r.ok);
    EXPECT_EQ(ch->tx_enc_level, r.tx_after);
    EXPECT_EQ(ch->rx_enc_level, r.rx_after);
    EXPECT_EQ(ch->have_new_rx_secret, r.ok && !r.send ? 1u : 0u);
  }
  EXPECT_EQ(krvn_qtx_is_enc_level_provisioned(ch->qtx, KRVN_QUIC_ENC_LEVEL_1RTT), 1);
  // The refused secrets returned 0 without terminating the channel.
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
}

TEST_F(QuicChannelKeys, CryptoDataLeftAtLowerLevel) {
  // A new receive secret while Initial data is unread.
  {
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    queue_crypto(ch, KRVN_QUIC_PN_SPACE_INITIAL, {1, 2, 3});
    ERR_clear_error();
    // The unread bytes are noticed before the level moves, so receiving stays at Initial and the
    // channel ends with the error blamed on the CRYPTO frame.
    EXPECT_EQ(secret(ch, KRVN_QUIC_ENC_LEVEL_HANDSHAKE, 0), 0);
    EXPECT_EQ(ch->rx_enc_level, 0u);
    EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_PROTOCOL_VIOLATION);
    EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->frame_type, uint64_t{KRVN_QUIC_FRAME_TYPE_CRYPTO});
    EXPECT_EQ(reason_of(ch), "crypto stream data in wrong EL");
    ERR_clear_error();
  }
  // Reading at Handshake while Initial data is unread; nothing left there
  // hands the Handshake record out.
  for (bool leftover : {true, false}) {
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    // The secret is accepted because the Initial stream is still empty. The stray byte comes only
    // afterwards, so this time the read has to catch it.
    ASSERT_EQ(secret(ch, KRVN_QUIC_ENC_LEVEL_HANDSHAKE, 0), 1);
    if (leftover) queue_crypto(ch, KRVN_QUIC_PN_SPACE_INITIAL, {9});
    queue_crypto(ch, KRVN_QUIC_PN_SPACE_HANDSHAKE, {4, 5});
    const unsigned char *rec = nullptr;
    size_t len = 0;
    // The read looks at the lower level first: with a leftover it fails and gives length 0,
    // although two Handshake bytes are ready.
    EXPECT_EQ(ch_on_crypto_recv_record(&rec, &len, ch), leftover ? 0 : 1);
    EXPECT_EQ(len, leftover ? 0u : 2u);
    EXPECT_EQ(reason_of(ch), leftover ? "crypto stream data in wrong EL" : "(not terminated)");
    if (!leftover) {
      EXPECT_EQ(ch_on_crypto_release_record(2, ch), 1);
      // Releasing the record is what returns its two bytes to flow control as retired; reading it
      // alone is not enough for the shim to be done with it.
      EXPECT_EQ(krvn_quic_recv_fc_get_retired(&ch->crypto_rxfc[KRVN_QUIC_PN_SPACE_HANDSHAKE]), 2u);
    }
    ERR_clear_error();
  }
}

// A client at 1-RTT in both directions with the peer's parameters taken.
QUIC_CHANNEL *at_1rtt(ChannelEnv &env) {
  QUIC_CHANNEL *ch = env.started_client();
  // Handshake comes before 1-RTT because a lower level is refused once a higher one is set.
  for (uint32_t level : {KRVN_QUIC_ENC_LEVEL_HANDSHAKE, KRVN_QUIC_ENC_LEVEL_1RTT})
    for (int send : {1, 0}) EXPECT_EQ(secret(ch, level, send), 1);
  // No peer parameters are parsed in these tests, so the flag is set by hand; completion fails
  // without it.
  ch->got_remote_transport_params = 1;
  return ch;
}

TEST_F(QuicChannelKeys, CompletionAndConfirmation) {
  {
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    ERR_clear_error();
    // Too early a completion is merely refused and the channel lives on, whereas the early
    // confirmation below ends it with a protocol violation blamed on HANDSHAKE_DONE.
    EXPECT_EQ(ch_on_handshake_complete(ch), 0);  // not at 1-RTT yet
    EXPECT_TRUE(krvn_quic_channel_is_active(ch));
    EXPECT_EQ(krvn_quic_channel_on_handshake_confirmed(ch), 0);
    EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_PROTOCOL_VIOLATION);
    EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->frame_type, uint64_t{KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE});
    EXPECT_EQ(reason_of(ch), "handshake cannot be confirmed before it is completed");
    ERR_clear_error();
  }
  {
    ChannelEnv env;
    QUIC_CHANNEL *ch = at_1rtt(env);
    // Takes back what at_1rtt set, leaving the missing parameters as the only obstacle to
    // completion.
    ch->got_remote_transport_params = 0;
    EXPECT_EQ(ch_on_handshake_complete(ch), 0);
    // 0x16d is 0x100 + 109, the TLS alert missing_extension.
    EXPECT_EQ(code_of(ch), 0x16du);
    EXPECT_EQ(reason_of(ch), "no transport parameters received");
    ERR_clear_error();
  }
  ChannelEnv env;
  QUIC_CHANNEL *ch = at_1rtt(env);
  ASSERT_EQ(ch_on_handshake_complete(ch), 1);
  EXPECT_TRUE(krvn_quic_channel_is_handshake_complete(ch));
  EXPECT_FALSE(krvn_quic_channel_is_handshake_confirmed(ch));
  // Our encoded parameters are no longer kept once the handshake is complete.
  EXPECT_EQ(ch->local_transport_params, nullptr);
  EXPECT_EQ(env.txp(ch)->handshake_complete, 1u);
  EXPECT_EQ(env.txp(ch)->want_handshake_done, 0u);  // the server's to send
  // Completion happens once; a repeat is refused. A repeated confirmation further down succeeds
  // instead, without doing anything more.
  EXPECT_EQ(ch_on_handshake_complete(ch), 0);

  ASSERT_EQ(krvn_quic_channel_on_handshake_confirmed(ch), 1);
  EXPECT_TRUE(krvn_quic_channel_is_handshake_confirmed(ch));
  // Confirmation discards the Handshake level and leaves Initial alone here, so only bit 1 is set,
  // value 2. The explicit Initial discard further down adds bit 0 and makes it 3.
  EXPECT_EQ(ch->el_discarded, 1u << KRVN_QUIC_ENC_LEVEL_HANDSHAKE);
  EXPECT_EQ(ch->crypto_send[KRVN_QUIC_PN_SPACE_HANDSHAKE], nullptr);
  EXPECT_EQ(ch->crypto_recv[KRVN_QUIC_PN_SPACE_HANDSHAKE], nullptr);
  // The packetiser has its own pointer to the Handshake send stream, which must be cleared along
  // with the channel's or it would refer to a freed stream.
  EXPECT_EQ(env.txp(ch)->args.crypto[KRVN_QUIC_PN_SPACE_HANDSHAKE], nullptr);
  EXPECT_EQ(krvn_qtx_is_enc_level_provisioned(ch->qtx, KRVN_QUIC_ENC_LEVEL_HANDSHAKE), 0);
  EXPECT_EQ(krvn_quic_channel_on_handshake_confirmed(ch), 1);
  // The 1-RTT level carries the connection itself and can't be discarded.
  EXPECT_EQ(ch_discard_el(ch, KRVN_QUIC_ENC_LEVEL_1RTT), 0);
  EXPECT_EQ(ch_discard_el(ch, KRVN_QUIC_ENC_LEVEL_INITIAL), 1);
  EXPECT_EQ(ch->el_discarded, 3u);
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
}

TEST_F(QuicChannelKeys, AlertsBecomeCryptoErrors) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  EXPECT_EQ(ch_on_handshake_alert(ch, 40), 1);
  // Alert 40 is 0x28, and 0x100 + 0x28 gives 0x128. No frame type goes with an alert, so the kept
  // text has no frame clause.
  EXPECT_EQ(code_of(ch), 0x128u);
  EXPECT_EQ(reason_of(ch), "handshake alert");
  EXPECT_EQ(kept_text(ch), "QUIC error code: 0x128, reason: \"handshake alert\"");
}

// The RFC's Retry and the destination ID of the Initial it answers.
struct RfcRetry {
  Bytes packet;
  QUIC_CONN_ID odcid;
  QUIC_PKT_HDR hdr{};
  RfcRetry() {
    const auto cases = read_kat(pkt::vectors("rfc9001_retry.txt"));
    packet = unhex(cases.at(0)["Packet"]);
    odcid = pkt::cid(unhex(cases.at(0)["Odcid"]));
    PACKET r;
    EXPECT_TRUE(packet_buf_init(&r, packet.data(), packet.size()) &&
                krvn_quic_wire_decode_pkt_hdr(&r, 0, 0, 0, &hdr, nullptr));
  }
};

// A packet record registered with the ACK manager without anything being sent. Its callbacks get
// this object's address through cb_arg, so the object must not move while the packet is in flight;
// only losses are counted.
struct FakeInitial {
  KRVN_ACKM_TX_PKT pkt{};
  int lost = 0;
  static void on_lost(void *arg) { static_cast<FakeInitial *>(arg)->lost++; }
  static void on_other(void *) {}
  // The client's first Initial, packet 0, in flight.
  void send(QUIC_CHANNEL *ch, KRVN_TIME now) {
    pkt.pkt_num = 0;
    // Counted as in flight, so the congestion allowance rises by exactly this much when the packet
    // is taken out again.
    pkt.num_bytes = 1200;
    pkt.time = now;
    // The packet carries no ACK frame, so there is no largest acknowledged number to record.
    pkt.largest_acked = KRVN_QUIC_PN_INVALID;
    pkt.pkt_space = QUIC_PN_SPACE_INITIAL;
    pkt.is_inflight = 1;
    pkt.is_ack_eliciting = 1;
    pkt.on_lost = on_lost;
    pkt.on_acked = pkt.on_discarded = on_other;
    pkt.cb_arg = this;
    ASSERT_EQ(krvn_ackm_on_tx_packet(ch->ackm, &pkt), 1);
  }
};

// A client whose first Initial went to the RFC's destination ID.
QUIC_CHANNEL *client_for_rfc_retry(ChannelEnv &env, const RfcRetry &rt) {
  QUIC_CHANNEL *ch = env.client();
  // The RFC's integrity tag is computed over this original destination ID, so the channel must
  // believe it used it. The packetiser holds a separate copy, and both must change before the
  // start, whose first packet is protected with keys derived from the ID.
  ch->init_dcid = rt.odcid;
  EXPECT_EQ(krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &rt.odcid), 1);
  EXPECT_EQ(krvn_quic_channel_start(ch), 1);
  return ch;
}

// One Initial packet written by a QTX, as it goes on the wire.
Bytes initial_from(KRVN_QTX *qtx, const QUIC_CONN_ID &dcid) {
  // Header, payload and packet arguments are the same on every call with the same destination, so
  // two transmitters give equal bytes only when their keys are equal.
  QUIC_PKT_HDR h{};
  h.set_type(KRVN_QUIC_PKT_TYPE_INITIAL);
  h.set_fixed(1);
  h.set_pn_len(2);
  h.version = KRVN_QUIC_VERSION_1;
  h.dst_conn_id = dcid;
  const Bytes payload(40, 0x01);
  const KRVN_QTX_IOVEC iov{payload.data(), payload.size()};
  const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, 1, 0};
  EXPECT_EQ(krvn_qtx_write_pkt(qtx, &p), 1);
  BIO_MSG m{};
  EXPECT_EQ(krvn_qtx_pop_net(qtx, &m), 1);
  const auto *b = static_cast<const unsigned char *>(m.data);
  // Copied out because the bytes belong to the transmitter, which the caller may free.
  return Bytes(b, b + m.data_len);
}

TEST_F(QuicChannelKeys, RetryTakenOnce) {
  const RfcRetry rt;
  ChannelEnv env;
  QUIC_CHANNEL *ch = client_for_rfc_retry(env, rt);
  FakeInitial first;
  first.send(ch, env.now);
  // Read with packet 0 already in flight, so its 1200 bytes are missing from this figure.
  const uint64_t allowance = ch->cc_method->get_tx_allowance(ch->cc_data);

  ch_retry(ch, &rt.hdr);
  ASSERT_EQ(ch->doing_retry, 1u);
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->retry_scid, &rt.hdr.src_conn_id));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &rt.hdr.src_conn_id));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(env.txp(ch)->initial_token), env.txp(ch)->initial_token_len),
            "token");
  // Packet 0 is sent again without a congestion event: only its bytes
  // leave the flight.
  EXPECT_EQ(first.lost, 1);
  // A congestion event would also shrink the window, and the allowance would then rise by less
  // than 1200.
  EXPECT_EQ(ch->cc_method->get_tx_allowance(ch->cc_data), allowance + 1200);

  // The Initial keys now come from the Retry's source ID.
  KRVN_QTX_ARGS qa{};
  qa.mdpl = 1200;
  // A separate transmitter, keyed directly from the Retry's source ID, shows what the channel's
  // output should be. Equal protected packets prove equal keys without looking at the keys
  // themselves.
  KRVN_QTX *expect = krvn_qtx_new(&qa);
  ASSERT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &rt.hdr.src_conn_id, 0, nullptr, &expect->sink), 1);
  EXPECT_EQ(initial_from(ch->qtx, rt.hdr.src_conn_id), initial_from(expect, rt.hdr.src_conn_id));
  krvn_qtx_free(expect);

  // A second Retry, even a good one, is ignored.
  const QUIC_CONN_ID before = env.txp(ch)->args.cur_dcid;
  QUIC_PKT_HDR again = rt.hdr;
  again.src_conn_id.id[0] ^= 1;
  ch_retry(ch, &again);
  EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &before));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->retry_scid, &rt.hdr.src_conn_id));
}

TEST_F(QuicChannelKeys, RetryTokenInNextInitial) {
  const RfcRetry rt;
  ChannelEnv env;
  QUIC_CHANNEL *ch = client_for_rfc_retry(env, rt);
  generate(ch);
  // The first flight is opened with keys from the original destination ID; the one after the Retry
  // needs those from the Retry's source ID.
  const std::vector<SentInitial> first = sent_initials(ch, rt.odcid);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_FALSE(first[0].crypto.empty());
  ch_retry(ch, &rt.hdr);
  ASSERT_EQ(ch->doing_retry, 1u);
  // Packet 0's CRYPTO data goes again, under the new keys, with the token.
  generate(ch);
  const std::vector<SentInitial> again = sent_initials(ch, rt.hdr.src_conn_id);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].datagram_len, 1200u);
  // A Retry does not reset packet numbers: the repeated ClientHello goes out as packet 1.
  EXPECT_EQ(again[0].pn, 1u);
  EXPECT_TRUE(krvn_quic_conn_id_eq(&again[0].dcid, &rt.hdr.src_conn_id));
  EXPECT_EQ(std::string(again[0].token.begin(), again[0].token.end()), "token");
  EXPECT_EQ(again[0].crypto, first[0].crypto);
}

TEST_F(QuicChannelKeys, RetriesIgnored) {
  const RfcRetry rt;
  // Each row alters a copy of the good Retry, or the channel in the last case, and the outcome
  // must be the same: no change of destination, no token, no error and a live channel.
  const struct {
    const char *name;
    void (*change)(QUIC_PKT_HDR *h, Bytes *payload, const QUIC_CONN_ID &odcid);
  } rows[] = {
      {"bad tag", [](QUIC_PKT_HDR *, Bytes *p, const QUIC_CONN_ID &) { p->back() ^= 1; }},
      {"empty token", [](QUIC_PKT_HDR *h, Bytes *p, const QUIC_CONN_ID &o) {
         // The last 16 bytes are the integrity tag; all before them is the token.
         p->erase(p->begin(), p->end() - 16);
         krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, h, &o, p->data());
       }},
      {"source is our first destination", [](QUIC_PKT_HDR *h, Bytes *p, const QUIC_CONN_ID &o) {
         h->src_conn_id = o;
         // The tag covers the source ID, so it is computed again. Otherwise the row would be
         // refused for a bad tag and would prove nothing about the ID.
         krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, h, &o, p->data() + p->size() - 16);
       }},
      {"after an encrypted packet", [](QUIC_PKT_HDR *, Bytes *, const QUIC_CONN_ID &) {}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    ChannelEnv env;
    QUIC_CHANNEL *ch = client_for_rfc_retry(env, rt);
    QUIC_PKT_HDR h = rt.hdr;
    // A copy for each row keeps the changes out of rt, which all rows share.
    Bytes payload(h.data, h.data + h.len);
    r.change(&h, &payload, rt.odcid);
    h.data = payload.data();
    h.len = static_cast<uint32_t>(payload.size());
    // This row leaves the packet valid and changes the channel: once a protected packet has been
    // received, a Retry comes too late.
    if (std::string(r.name) == "after an encrypted packet") ch->have_received_enc_pkt = 1;
    ch_retry(ch, &h);
    EXPECT_EQ(ch->doing_retry, 0u);
    EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &rt.odcid));
    EXPECT_EQ(env.txp(ch)->initial_token_len, 0u);
    EXPECT_TRUE(krvn_quic_channel_is_active(ch));
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(QuicChannelKeys, OversizeRetryTokenIsInvalidToken) {
  const RfcRetry rt;
  ChannelEnv env;
  QUIC_CHANNEL *ch = client_for_rfc_retry(env, rt);
  // 1041 bytes leave an Initial of 1200 too little room.
  QUIC_PKT_HDR h = rt.hdr;
  // A token of 1041 bytes followed by room for the 16-byte tag.
  Bytes payload(1041 + 16, 0x77);
  h.data = payload.data();
  h.len = static_cast<uint32_t>(payload.size());
  // The tag is made valid so that the size of the token is the reason for refusal. Unlike the
  // Retries ignored above, this one ends the channel.
  ASSERT_EQ(krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, &h, &rt.odcid, payload.data() + 1041), 1);
  ERR_clear_error();
  ch_retry(ch, &h);
  EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_INVALID_TOKEN);
  EXPECT_EQ(reason_of(ch), "received oversize token");
  EXPECT_EQ(env.txp(ch)->initial_token_len, 0u);
  EXPECT_EQ(kept_text(ch), "QUIC error code: 0xb (INVALID_TOKEN), reason: \"received oversize token\"");
}

// A confirmed client at 1-RTT.
QUIC_CHANNEL *confirmed(ChannelEnv &env) {
  // The three steps depend on each other: completion needs 1-RTT keys and the peer's parameters,
  // and confirmation needs completion.
  QUIC_CHANNEL *ch = at_1rtt(env);
  EXPECT_EQ(ch_on_handshake_complete(ch), 1);
  EXPECT_EQ(krvn_quic_channel_on_handshake_confirmed(ch), 1);
  return ch;
}

TEST_F(QuicChannelKeys, PeerKeyUpdateBeforeConfirmation) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = at_1rtt(env);
  ASSERT_EQ(ch_on_handshake_complete(ch), 1);
  // The handshake is complete but not confirmed, and until then the peer may not update its keys.
  // The channel ends before the update's state is begun, so rxku_in_progress stays 0.
  rxku_detected(5, ch);
  EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_KEY_UPDATE_ERROR);
  EXPECT_EQ(reason_of(ch), "RX key update again too soon");
  EXPECT_EQ(ch->rxku_in_progress, 0u);
  ERR_clear_error();
}

TEST_F(QuicChannelKeys, PeerKeyUpdateAnsweredAndConfirmed) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = confirmed(env);
  // The next packet number to send becomes the first one under our new key, which is why txku_pn
  // is 12 below.
  env.txp(ch)->next_pn[QUIC_PN_SPACE_APP] = 12;
  const uint64_t epoch = krvn_quic_channel_get_tx_key_epoch(ch);
  // Reports that the peer's packet 7 arrived under the next key; that number becomes the trigger
  // whose acknowledgement is awaited.
  rxku_detected(7, ch);
  EXPECT_EQ(ch->rxku_in_progress, 1u);
  EXPECT_EQ(ch->rxku_pending_confirm, 1u);
  EXPECT_EQ(ch->rxku_trigger_pn, 7u);
  // The receive update period lasts one PTO from its detection.
  EXPECT_EQ(ch->rxku_update_end_deadline, env.now + krvn_ackm_get_pto_duration(ch->ackm));
  // The peer went first: we follow at once and acknowledge.
  EXPECT_EQ(ch->txku_in_progress, 1u);
  EXPECT_EQ(ch->txku_pn, 12u);
  EXPECT_EQ(krvn_quic_channel_get_tx_key_epoch(ch), epoch + 1);
  EXPECT_EQ(env.txp(ch)->want_ack & (1u << QUIC_PN_SPACE_APP), 1u << QUIC_PN_SPACE_APP);

  // An ACK covering packet 7 confirms it; one that does not, or another
  // space's, does not.
  KRVN_QUIC_ACK_RANGE r{3, 6};
  KRVN_QUIC_FRAME_ACK ack{};
  ack.ack_ranges = &r;
  ack.num_ack_ranges = 1;
  // The range 3 to 6 stops just short of packet 7. With its end raised to 7 it covers the trigger,
  // but only an ACK in the application space counts, since packet numbers are separate in each
  // space.
  ch_on_txp_ack_tx(&ack, QUIC_PN_SPACE_APP, ch);
  EXPECT_EQ(ch->rxku_pending_confirm_done, 0u);
  r.end = 7;
  ch_on_txp_ack_tx(&ack, QUIC_PN_SPACE_HANDSHAKE, ch);
  EXPECT_EQ(ch->rxku_pending_confirm_done, 0u);
  ch_on_txp_ack_tx(&ack, QUIC_PN_SPACE_APP, ch);
  EXPECT_EQ(ch->rxku_pending_confirm_done, 1u);

  // Another update while this one waits for its confirmation.
  rxku_detected(9, ch);
  EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_KEY_UPDATE_ERROR);
  ERR_clear_error();
}

TEST_F(QuicChannelKeys, RxUpdatePeriodEndsAfterOnePto) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = confirmed(env);
  rxku_detected(7, ch);
  // One unit before the deadline the period goes on; at the deadline itself it ends.
  env.now = ch->rxku_update_end_deadline - 1;
  ch_rxku_tick(ch);
  EXPECT_EQ(ch->rxku_in_progress, 1u);
  env.now += 1;
  ch_rxku_tick(ch);
  EXPECT_EQ(ch->rxku_in_progress, 0u);
  // With the period over, the deadline goes back to infinite.
  EXPECT_EQ(ch->rxku_update_end_deadline, krvn_time_infinite());
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
}

TEST_F(QuicChannelKeys, LocalKeyUpdate) {
  {
    ChannelEnv env;
    QUIC_CHANNEL *ch = at_1rtt(env);
    ASSERT_EQ(ch_on_handshake_complete(ch), 1);
    EXPECT_EQ(krvn_quic_channel_trigger_txku(ch), 0);  // not confirmed
  }
  ChannelEnv env;
  QUIC_CHANNEL *ch = confirmed(env);
  // Fixes the first packet under the new key at 4, so that the test can register and acknowledge a
  // packet of that number itself.
  env.txp(ch)->next_pn[QUIC_PN_SPACE_APP] = 4;
  ASSERT_EQ(krvn_quic_channel_trigger_txku(ch), 1);
  EXPECT_EQ(ch->txku_in_progress, 1u);
  EXPECT_EQ(ch->txku_pn, 4u);
  // We went first this time, so the peer is expected to follow with its own update.
  EXPECT_EQ(ch->rxku_expected, 1u);
  EXPECT_EQ(krvn_quic_channel_get_tx_key_epoch(ch), 1u);
  // Nothing of the space acknowledged yet: still in progress.
  EXPECT_EQ(krvn_quic_channel_trigger_txku(ch), 0);

  // Packet 4 acknowledged ends it, and the cool-down begins.
  KRVN_ACKM_TX_PKT p{};
  // The packet is registered by hand, as none is sent, and its number matches txku_pn.
  p.pkt_num = 4;
  p.num_bytes = 100;
  p.time = env.now;
  p.largest_acked = KRVN_QUIC_PN_INVALID;
  p.pkt_space = QUIC_PN_SPACE_APP;
  p.is_inflight = 1;
  p.is_ack_eliciting = 1;
  p.on_lost = p.on_acked = p.on_discarded = [](void *) {};
  ASSERT_EQ(krvn_ackm_on_tx_packet(ch->ackm, &p), 1);
  KRVN_QUIC_ACK_RANGE r{4, 4};
  KRVN_QUIC_FRAME_ACK ack{};
  ack.ack_ranges = &r;
  ack.num_ack_ranges = 1;
  // Moves the clock between sending and acknowledgement, giving a round trip of 1000. This changes
  // the PTO, so the cool-down is checked against the value after the ACK.
  env.now += 1000;
  ASSERT_EQ(krvn_ackm_on_rx_ack_frame(ch->ackm, &ack, QUIC_PN_SPACE_APP), 1);
  EXPECT_EQ(txku_in_progress(ch), 0);
  EXPECT_EQ(ch->txku_cooldown_deadline, env.now + 3 * krvn_ackm_get_pto_duration(ch->ackm));

  // Spontaneous updates wait for the cool-down and the threshold.
  krvn_quic_channel_set_txku_threshold_override(ch, 0);
  // A threshold of 0 is already met, so the cool-down alone holds the update back.
  ch_maybe_trigger_spontaneous_txku(ch);
  EXPECT_EQ(ch->txku_in_progress, 0u);
  env.now = ch->txku_cooldown_deadline;
  // The cool-down is over, but no packet has gone out under the current key and 0 is below the
  // threshold of 1. With the threshold back at 0, the same count is enough and the epoch goes from
  // 1 to 2.
  krvn_quic_channel_set_txku_threshold_override(ch, 1);
  ch_maybe_trigger_spontaneous_txku(ch);
  EXPECT_EQ(ch->txku_in_progress, 0u);  // no packet under the new key yet
  krvn_quic_channel_set_txku_threshold_override(ch, 0);
  ch_maybe_trigger_spontaneous_txku(ch);
  EXPECT_EQ(ch->txku_in_progress, 1u);
  EXPECT_EQ(krvn_quic_channel_get_tx_key_epoch(ch), 2u);
}

}  // namespace
}  // namespace qtest::chan
