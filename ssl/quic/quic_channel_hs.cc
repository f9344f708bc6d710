// The channel's side of the TLS handshake: the shim's callbacks (handshake
// bytes in and out, secrets, the peer's transport parameters, completion,
// alerts), the encryption levels and their discarding, confirmation,
// Retry, key updates in both directions, and our own transport
// parameters.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

// The two kLocal values go out in our own transport parameters. The minimum and maximum limits
// after them are checked against what the peer sends in its parameters.
constexpr uint64_t kLocalMaxUdpPayload = 1200;
constexpr uint64_t kLocalActiveConnIdLimit = 2;
// QUIC expects each path to carry datagrams of 1200 bytes, so a smaller limit from the peer is
// malformed.
constexpr uint64_t kMinUdpPayload = 1200;
constexpr uint64_t kMaxAckDelayExp = 20;
constexpr uint64_t kMaxAckDelayLimit = 16384;  // 2^14 ms, exclusive
// A stream ID has 62 bits and its two low bits give the type, which leaves 2^60 streams of one
// type. The value itself is still accepted; only a greater one is refused.
constexpr uint64_t kMaxStreamsLimit = uint64_t{1} << 60;
constexpr uint64_t kMinActiveConnIdLimit = 2;
// Packet numbers end at 2^62 - 1, so ch_trigger_txku refuses an update whose first packet would be
// numbered 2^62.
constexpr uint64_t kMaxKuPn = uint64_t{1} << 62;
// CRYPTO_ERROR for the TLS alert missing_extension (109).
constexpr uint64_t kErrMissingExtension = KRVN_QUIC_ERR_CRYPTO_ERR_BEGIN + 109;
// The alert codes that ch_on_handshake_alert looks into further once the handshake is complete.
constexpr unsigned char kAlertUnexpectedMessage = 10;
constexpr unsigned char kAlertIllegalParameter = 47;

// The short names of the transport parameters in messages, by identifier.
const char *const kTpName[] = {
    "ORIG_DCID",
    "MAX_IDLE_TIMEOUT",
    "STATELESS_RESET_TOKEN",
    "MAX_UDP_PAYLOAD_SIZE",
    "INITIAL_MAX_DATA",
    "INITIAL_MAX_STREAM_DATA_BIDI_LOCAL",
    "INITIAL_MAX_STREAM_DATA_BIDI_REMOTE",
    "INITIAL_MAX_STREAM_DATA_UNI",
    "INITIAL_MAX_STREAMS_BIDI",
    "INITIAL_MAX_STREAMS_UNI",
    "ACK_DELAY_EXP",
    "MAX_ACK_DELAY",
    "DISABLE_ACTIVE_MIGRATION",
    "PREFERRED_ADDR",
    "ACTIVE_CONN_ID_LIMIT",
    "INITIAL_SCID",
    "RETRY_SCID",
};


// The callbacks get the channel as an untyped argument. Nothing here checks it, so they must be
// registered with a QUIC_CHANNEL.
QUIC_CHANNEL *of(void *arg) { return static_cast<QUIC_CHANNEL *>(arg); }

// Streams are kept by packet number space, not by level: 0-RTT and 1-RTT share the application
// space and so one stream. The result is null once ch_discard_el has freed the stream of a space.
QUIC_RSTREAM *recv_of_level(QUIC_CHANNEL *ch, uint32_t enc_level) {
  return ch->crypto_recv[krvn_quic_enc_level_to_pn_space(enc_level)];
}

// Handshake bytes left unread at a level the peer has moved on from.
bool crypto_ensure_empty(QUIC_RSTREAM *rstream) {
  // A discarded space has no stream and counts as empty. A failed query counts as not empty, so
  // the caller refuses to go on.
  if (rstream == nullptr) return true;
  size_t avail = 0;
  int fin = 0;
  return krvn_quic_rstream_available(rstream, &avail, &fin) && avail == 0;
}

// Looks at the levels below enc_level, not at enc_level itself. Reads at 1-RTT must leave 0-RTT
// out, because both share a stream and the bytes about to be read would count as leftovers. When
// 1-RTT keys are installed nothing may be waiting there yet, so that caller includes it.
bool lower_levels_empty(QUIC_CHANNEL *ch, uint32_t enc_level, bool include_0rtt) {
  for (uint32_t i = 0; i < enc_level; i++) {
    if (i == KRVN_QUIC_ENC_LEVEL_0RTT && !include_0rtt) continue;
    if (!crypto_ensure_empty(recv_of_level(ch, i))) {
      krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, KRVN_QUIC_FRAME_TYPE_CRYPTO,
                                             "crypto stream data in wrong EL");
      return false;
    }
  }
  return true;
}

// Release callback for the token copy made in ch_retry; the cast only undoes the const in the
// callback's signature.
void ch_free_token(const unsigned char *buf, size_t, void *) { KRVN_free(const_cast<unsigned char *>(buf)); }

// Visited for each stream in the map, so it has to pick out those the limit is meant for: with uni
// false a unidirectional stream is passed over, with uni true a bidirectional one. This gives send
// credit to streams opened before the parameters came.
void txfc_bump_cwm(QUIC_STREAM *s, uint64_t limit, bool uni) {
  // The streams we open as a client; their credit is the peer's to give.
  if ((s->type & QUIC_STREAM_INITIATOR_SERVER) != 0 || ((s->type & QUIC_STREAM_DIR_UNI) != 0) != uni) return;
  krvn_quic_send_fc_raise_limit(&s->txfc, limit);
}
void txfc_bump_cwm_bidi(QUIC_STREAM *s, void *arg) {
  txfc_bump_cwm(s, of(arg)->rx_init_max_stream_data_bidi_local, false);
}
void txfc_bump_cwm_uni(QUIC_STREAM *s, void *arg) { txfc_bump_cwm(s, of(arg)->rx_init_max_stream_data_uni, true); }
void ch_update_stream_visit(QUIC_STREAM *s, void *arg) { krvn_quic_stream_map_update_state(&of(arg)->qsm, s); }

// The peer's transport parameters, read one by one; each refusal raises
// its error and answers false.
class PeerParams {
 public:
  explicit PeerParams(QUIC_CHANNEL *ch) : ch_(ch) {}

  // The false becomes 0 in ch_on_transport_params, which can therefore return the result directly.
  // That method passes another code for its internal failures.
  bool fail(const char *reason, uint64_t code = KRVN_QUIC_ERR_TRANSPORT_PARAMETER_ERROR) {
    krvn_quic_channel_raise_protocol_error(ch_, code, 0, reason);
    return false;
  }
  // The id indexes kTpName unchecked, so only the identifiers 0 to 16 may come here; unknown ones
  // go to plain fail. The longest name has 35 characters and the longest text 30, which fits in
  // msg.
  bool fail_named(uint64_t id, const char *what) {
    char msg[96];
    BIO_snprintf(msg, sizeof msg, "%s%s", kTpName[id], what);
    return fail(msg);
  }
  // Each known parameter at most once.
  bool first_time(uint64_t id) {
    // One bit for each identifier: id 4 sets 0x10, and a second id 4 finds it set and fails. An id
    // of 32 or more must not get here, as the shift would be undefined.
    const uint32_t bit = uint32_t{1} << id;
    if ((seen_ & bit) != 0) return fail_named(id, " appears multiple times");
    seen_ |= bit;
    return true;
  }
  // The bit is set before the value is decoded, but a failed decode ends the parse. After the loop
  // a set bit therefore means that the parameter was accepted.
  bool seen(uint64_t id) const { return (seen_ & (uint32_t{1} << id)) != 0; }
  bool malformed(uint64_t id) { return fail_named(id, " is malformed"); }
  bool not_from_client(uint64_t id) {
    if (!ch_->is_server) return true;
    return fail_named(id, " may not be sent by a client");
  }
  bool read_int(PACKET *pkt, uint64_t id, uint64_t *v) {
    if (!first_time(id)) return false;
    // The caller only peeked at the identifier, so the decoder reads it again with the value. This
    // second copy is dropped.
    uint64_t got_id = 0;
    return krvn_quic_wire_decode_transport_param_int(pkt, &got_id, v) ? true : malformed(id);
  }
  bool read_cid(PACKET *pkt, uint64_t id, const QUIC_CONN_ID *expect) {
    if (!first_time(id)) return false;
    QUIC_CONN_ID cid{};
    uint64_t got_id = 0;
    if (!krvn_quic_wire_decode_transport_param_cid(pkt, &got_id, &cid)) return malformed(id);
    // The handshake authenticates the parameters but not the long headers of the first packets.
    // Comparing the two shows that the IDs in the headers arrived as they were sent.
    if (!krvn_quic_conn_id_eq(&cid, expect)) return fail_named(id, " does not match expected value");
    return true;
  }

 private:
  QUIC_CHANNEL *ch_;
  uint32_t seen_ = 0;
};

// Takes one whole parameter off pkt, so that the next one is then at the front. Values take effect
// on the channel at once: a block refused halfway has already changed some fields, and the error
// raised with the refusal is what stops the connection.
bool read_one_param(QUIC_CHANNEL *ch, PeerParams &p, PACKET *pkt, uint64_t id, bool *reeval) {
  uint64_t v = 0;
  size_t len = 0;
  switch (id) {
    case KRVN_QUIC_TPARAM_ORIG_DCID:
      // ch_retry leaves init_dcid alone, so even after a Retry this compares with the destination
      // ID of the very first Initial.
      return p.not_from_client(id) && p.read_cid(pkt, id, &ch->init_dcid);
    case KRVN_QUIC_TPARAM_RETRY_SCID:
      if (!p.not_from_client(id)) return false;
      if (!ch->doing_retry) return p.fail("RETRY_SCID sent when not performing a retry");
      return p.read_cid(pkt, id, &ch->retry_scid);
    case KRVN_QUIC_TPARAM_INITIAL_SCID:
      return p.read_cid(pkt, id, &ch->init_scid);
    case KRVN_QUIC_TPARAM_MAX_IDLE_TIMEOUT:
      if (!p.read_int(pkt, id, &v)) return false;
      ch->max_idle_timeout_remote_req = v;
      // A zero request does not count.
      ch->max_idle_timeout = ch->max_idle_timeout_local_req;
      // The smaller nonzero request wins: 30000 here and 10000 from the peer give 10000, 30000 and
      // 0 give 30000, and 0 and 5000 give 5000.
      if (v != 0 && (ch->max_idle_timeout == 0 || v < ch->max_idle_timeout)) ch->max_idle_timeout = v;
      ch_update_idle(ch);
      return true;
    case KRVN_QUIC_TPARAM_MAX_UDP_PAYLOAD_SIZE:
      if (!p.read_int(pkt, id, &v)) return false;
      if (v < kMinUdpPayload) return p.malformed(id);
      ch->rx_max_udp_payload_size = v;
      return true;
    case KRVN_QUIC_TPARAM_ACTIVE_CONN_ID_LIMIT:
      if (!p.read_int(pkt, id, &v)) return false;
      if (v < kMinActiveConnIdLimit) return p.malformed(id);
      ch->rx_active_conn_id_limit = v;
      return true;
    case KRVN_QUIC_TPARAM_INITIAL_MAX_DATA:
      if (!p.read_int(pkt, id, &v)) return false;
      // This credit is for the connection as a whole, so streams that were blocked may now be able
      // to send. Their states are worked out again after the loop.
      krvn_quic_send_fc_raise_limit(&ch->conn_txfc, v);
      *reeval = true;
      return true;
    case KRVN_QUIC_TPARAM_ACK_DELAY_EXP:
      if (!p.read_int(pkt, id, &v)) return false;
      // The exponent is a power of two for the delay field of an ACK: 3 means units of 8
      // microseconds. The bound also makes the cast below lossless.
      if (v > kMaxAckDelayExp) return p.malformed(id);
      ch->rx_ack_delay_exp = static_cast<unsigned char>(v);
      return true;
    case KRVN_QUIC_TPARAM_MAX_ACK_DELAY:
      if (!p.read_int(pkt, id, &v)) return false;
      if (v >= kMaxAckDelayLimit) return p.malformed(id);
      ch->rx_max_ack_delay = v;
      // The peer sends milliseconds and the ACK manager takes a time value. The largest that gets
      // here is 16383.
      krvn_ackm_set_rx_max_ack_delay(ch->ackm, krvn_time_multiply(kChNsPerMs, v));
      return true;
    case KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_LOCAL:
      // The peer's local streams are the ones it opens.
      if (!p.read_int(pkt, id, &v)) return false;
      ch->rx_init_max_stream_data_bidi_remote = v;
      return true;
    case KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_REMOTE:
      if (!p.read_int(pkt, id, &v)) return false;
      // The mirror of the case above: streams remote to the peer are the ones we open. The store
      // must come before the visit, because txfc_bump_cwm_bidi reads the limit from the channel.
      ch->rx_init_max_stream_data_bidi_local = v;
      krvn_quic_stream_map_visit(&ch->qsm, txfc_bump_cwm_bidi, ch);
      *reeval = true;
      return true;
    case KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_UNI:
      if (!p.read_int(pkt, id, &v)) return false;
      ch->rx_init_max_stream_data_uni = v;
      krvn_quic_stream_map_visit(&ch->qsm, txfc_bump_cwm_uni, ch);
      return true;
    case KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_BIDI:
    case KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_UNI:
      if (!p.read_int(pkt, id, &v)) return false;
      if (v > kMaxStreamsLimit) return p.malformed(id);
      (id == KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_BIDI ? ch->max_local_streams_bidi : ch->max_local_streams_uni) = v;
      *reeval = true;
      return true;
    case KRVN_QUIC_TPARAM_DISABLE_ACTIVE_MIGRATION:
      if (!p.first_time(id)) return false;
      // The parameter is a flag: being there is the whole message, and a value of even one byte
      // makes it malformed.
      if (krvn_quic_wire_decode_transport_param_bytes(pkt, nullptr, &len) == nullptr || len != 0)
        return p.malformed(id);
      return true;
    case KRVN_QUIC_TPARAM_STATELESS_RESET_TOKEN: {
      if (!p.not_from_client(id) || !p.first_time(id)) return false;
      const unsigned char *token = krvn_quic_wire_decode_transport_param_bytes(pkt, nullptr, &len);
      if (token == nullptr || len != KRVN_QUIC_STATELESS_RESET_TOKEN_LEN) return p.malformed(id);
      // Filed under the current sequence number, so that ch_enqueue_retire_conn_id removes the
      // token when that ID is retired.
      if (!krvn_quic_srtm_add(ch->srtm, ch, ch->cur_remote_seq_num, token))
        return p.fail("STATELESS_RESET_TOKEN encountered internal error");
      return true;
    }
    case KRVN_QUIC_TPARAM_PREFERRED_ADDR: {
      if (!p.not_from_client(id) || !p.first_time(id)) return false;
      if (ch->cur_remote_dcid.id_len == 0) return p.fail("PREFERRED_ADDR provided for zero-length CID");
      KRVN_QUIC_PREFERRED_ADDR pfa{};
      // Decoding checks the form and moves pkt past the parameter; nothing of pfa is kept.
      if (!krvn_quic_wire_decode_transport_param_preferred_addr(pkt, &pfa)) return p.malformed(id);
      if (pfa.cid.id_len == 0) return p.fail("zero-length CID in PREFERRED_ADDR");
      return true;
    }
    // These do not go through first_time, whose bits cover only small identifiers, so a repeated
    // unknown parameter passes.
    default:
      // Unknown parameters are skipped.
      if (krvn_quic_wire_decode_transport_param_bytes(pkt, nullptr, &len) == nullptr)
        return p.fail("bad transport parameter");
      return true;
  }
}

// The server comes here straight from completion, the client through HANDSHAKE_DONE. Handshake
// keys and streams go, and key updates become possible, since txku_allowed asks for
// handshake_confirmed.
void ch_confirm(QUIC_CHANNEL *ch) {
  ch_discard_el(ch, KRVN_QUIC_ENC_LEVEL_HANDSHAKE);
  ch->handshake_confirmed = 1;
  ch_record_state_transition(ch, ch->state);
  krvn_ackm_on_handshake_confirmed(ch->ackm);
}

bool txku_allowed(QUIC_CHANNEL *ch) {
  // txku_in_progress comes last because it does more than answer: it may close an update that has
  // been acknowledged and start the cooldown.
  return ch->tx_enc_level == KRVN_QUIC_ENC_LEVEL_1RTT && ch->handshake_confirmed && !txku_in_progress(ch);
}

}  // namespace

int ch_on_crypto_send(const unsigned char *buf, size_t buf_len, size_t *consumed, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  // Bytes go to the level of the newest send secret, so TLS has to hand over a level's secret
  // before it writes at that level.
  QUIC_SSTREAM *sstream = ch->crypto_send[krvn_quic_enc_level_to_pn_space(ch->tx_enc_level)];
  if (sstream == nullptr) return 0;
  return krvn_quic_sstream_append(sstream, buf, buf_len, consumed);
}

int ch_on_crypto_recv_record(const unsigned char **buf, size_t *bytes_read, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  // Checked on each read and not just when keys change, as bytes for a lower level can still
  // arrive until that level is discarded.
  if (!lower_levels_empty(ch, ch->rx_enc_level, false)) return 0;
  QUIC_RSTREAM *rstream = recv_of_level(ch, ch->rx_enc_level);
  if (rstream == nullptr) return 0;
  int fin = 0;
  // This only lends the bytes out; ch_on_crypto_release_record takes them off the stream once TLS
  // has read them.
  return krvn_quic_rstream_get_record(rstream, buf, bytes_read, &fin);
}

int ch_on_crypto_release_record(size_t bytes_read, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  // The release goes to the current receive level. A record must therefore be released before a
  // new read secret raises rx_enc_level, or the wrong stream would be asked.
  QUIC_RSTREAM *rstream = recv_of_level(ch, ch->rx_enc_level);
  if (rstream == nullptr) return 0;
  KRVN_RTT_INFO rtt;
  krvn_statm_get_rtt_info(&ch->statm, &rtt);
  // Flow control counts the bytes as read first; if that fails, the stream keeps them.
  if (!krvn_quic_recv_fc_on_retire(&ch->crypto_rxfc[krvn_quic_enc_level_to_pn_space(ch->rx_enc_level)], bytes_read,
                                   rtt.smoothed_rtt))
    return 0;
  return krvn_quic_rstream_release_record(rstream, bytes_read);
}

// A nonzero direction means sending, zero receiving, and the two climb independently. Initial
// secrets do not come this way, as they are derived from a connection ID.
int ch_on_handshake_yield_secret(uint32_t enc_level, int direction, uint32_t suite_id, EVP_MD *md,
                                 const unsigned char *secret, size_t secret_len, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  if (enc_level < KRVN_QUIC_ENC_LEVEL_HANDSHAKE || enc_level > KRVN_QUIC_ENC_LEVEL_1RTT) return 0;
  if (direction) {
    // Levels only rise: Handshake and then 1-RTT is accepted, while Handshake twice or after 1-RTT
    // is refused.
    if (enc_level <= ch->tx_enc_level) return 0;
    if (!krvn_qtx_provide_secret(ch->qtx, enc_level, suite_id, md, secret, secret_len)) return 0;
    // Raised only when the keys are in place, because ch_on_crypto_send picks its stream by this
    // level.
    ch->tx_enc_level = enc_level;
    return 1;
  }
  if (enc_level <= ch->rx_enc_level) return 0;
  if (!lower_levels_empty(ch, enc_level, true)) return 0;
  if (!krvn_qrx_provide_secret(ch->qrx, enc_level, suite_id, md, secret, secret_len)) return 0;
  ch->have_new_rx_secret = 1;
  ch->rx_enc_level = enc_level;
  return 1;
}

int ch_on_transport_params(const unsigned char *params, size_t params_len, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  PeerParams p(ch);
  if (ch->got_remote_transport_params) return p.fail("multiple transport parameter extensions");
  PACKET pkt;
  if (!packet_buf_init(&pkt, params, params_len))
    return p.fail("internal error (packet buf init)", KRVN_QUIC_ERR_INTERNAL_ERROR);
  bool reeval = false;
  while (packet_remaining(&pkt) > 0) {
    uint64_t id = 0;
    if (!krvn_quic_wire_peek_transport_param(&pkt, &id)) return p.fail("bad transport parameter");
    if (!read_one_param(ch, p, &pkt, id, &reeval)) return 0;
  }
  // The parameters may come in any order, so a missing one shows only after the loop. Both sides
  // must send INITIAL_SCID, a server the others as well.
  if (!p.seen(KRVN_QUIC_TPARAM_INITIAL_SCID)) return p.fail("INITIAL_SCID was not sent but is required");
  if (!ch->is_server && !p.seen(KRVN_QUIC_TPARAM_ORIG_DCID))
    return p.fail("ORIG_DCID was not sent but is required");
  if (!ch->is_server && ch->doing_retry && !p.seen(KRVN_QUIC_TPARAM_RETRY_SCID))
    return p.fail("RETRY_SCID was not sent but is required");
  // Set only after the required parameters were found; ch_on_handshake_complete refuses to finish
  // without it.
  ch->got_remote_transport_params = 1;
  // Done once at the end, so that the streams are judged with all the limits of the block in
  // place.
  if (reeval) krvn_quic_stream_map_visit(&ch->qsm, ch_update_stream_visit, ch);
  if (ch->is_server && !ch_generate_transport_params(ch))
    return p.fail("internal error", KRVN_QUIC_ERR_INTERNAL_ERROR);
  return 1;
}

// Writes the block into a growing buffer, gives it to TLS and keeps the memory until
// ch_on_handshake_complete frees it. It succeeds once per channel: got_local_transport_params
// stays set after the memory is gone, so a later call still returns 0.
int ch_generate_transport_params(QUIC_CHANNEL *ch) {
  if (ch->got_local_transport_params || ch->local_transport_params != nullptr) return 0;
  BUF_MEM *buf = BUF_MEM_new();
  if (buf == nullptr) return 0;
  WPACKET wpkt;
  if (!wpacket_init(&wpkt, buf)) {
    BUF_MEM_free(buf);
    return 0;
  }
  bool ok =
      krvn_quic_wire_encode_transport_param_bytes(&wpkt, KRVN_QUIC_TPARAM_DISABLE_ACTIVE_MIGRATION, nullptr, 0) !=
      nullptr;
  // The server names the ID the client first sent to and its own, which the client compares in
  // read_cid. A client announces an empty source ID.
  if (ch->is_server)
    ok = ok && krvn_quic_wire_encode_transport_param_cid(&wpkt, KRVN_QUIC_TPARAM_ORIG_DCID, &ch->init_dcid) &&
         krvn_quic_wire_encode_transport_param_cid(&wpkt, KRVN_QUIC_TPARAM_INITIAL_SCID, &ch->cur_local_cid);
  else
    ok = ok && krvn_quic_wire_encode_transport_param_bytes(&wpkt, KRVN_QUIC_TPARAM_INITIAL_SCID, nullptr, 0) != nullptr;
  // The receive limits come from the flow controllers themselves, so what we announce is what they
  // hold. MAX_ACK_DELAY is left out at its default, which a peer assumes when the parameter is
  // absent.
  const struct {
    uint64_t id, value;
    bool send;
  } ints[] = {
      {KRVN_QUIC_TPARAM_MAX_IDLE_TIMEOUT, ch->max_idle_timeout_local_req, true},
      {KRVN_QUIC_TPARAM_MAX_UDP_PAYLOAD_SIZE, kLocalMaxUdpPayload, true},
      {KRVN_QUIC_TPARAM_ACTIVE_CONN_ID_LIMIT, kLocalActiveConnIdLimit, true},
      {KRVN_QUIC_TPARAM_MAX_ACK_DELAY, ch->tx_max_ack_delay, ch->tx_max_ack_delay != kChDefaultMaxAckDelayMs},
      {KRVN_QUIC_TPARAM_INITIAL_MAX_DATA, krvn_quic_recv_fc_get_limit(&ch->conn_rxfc), true},
      {KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_LOCAL, ch->tx_init_max_stream_data_bidi_local, true},
      {KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_REMOTE, ch->tx_init_max_stream_data_bidi_remote, true},
      {KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_UNI, ch->tx_init_max_stream_data_uni, true},
      {KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_BIDI, krvn_quic_recv_fc_get_limit(&ch->max_streams_bidi_rxfc), true},
      {KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_UNI, krvn_quic_recv_fc_get_limit(&ch->max_streams_uni_rxfc), true},
  };
  for (const auto &p : ints)
    if (p.send) ok = ok && krvn_quic_wire_encode_transport_param_int(&wpkt, p.id, p.value);
  size_t len = 0;
  ok = ok && wpacket_get_total_written(&wpkt, &len) && wpacket_finish(&wpkt);
  if (!ok) {
    wpacket_cleanup(&wpkt);
    BUF_MEM_free(buf);
    return 0;
  }
  // The block is the channel's from here on.
  ch->local_transport_params = reinterpret_cast<unsigned char *>(buf->data);
  // Detaching the bytes leaves only the shell for BUF_MEM_free; otherwise the channel's pointer
  // would dangle.
  buf->data = nullptr;
  BUF_MEM_free(buf);
  krvn_quic_tls_set_transport_params(ch->qtls, ch->local_transport_params, len);
  ch->got_local_transport_params = 1;
  return 1;
}

// 1-RTT cannot be discarded and gives 0. Discarding a level again is a success with no effect.
int ch_discard_el(QUIC_CHANNEL *ch, uint32_t enc_level) {
  if (enc_level > KRVN_QUIC_ENC_LEVEL_0RTT) return 0;
  if ((ch->el_discarded & (1u << enc_level)) != 0) return 1;
  krvn_quic_tx_packetiser_discard_enc_level(ch->txp, enc_level);
  krvn_qrx_discard_enc_level(ch->qrx, enc_level);
  krvn_qtx_discard_enc_level(ch->qtx, enc_level);
  // 0-RTT has no space of its own: going on here would free the crypto streams and end the ACK
  // tracking that 1-RTT still uses.
  if (enc_level != KRVN_QUIC_ENC_LEVEL_0RTT) {
    const uint32_t space = krvn_quic_enc_level_to_pn_space(enc_level);
    krvn_ackm_on_pkt_space_discarded(ch->ackm, static_cast<int>(space));
    if (ch->crypto_send[space] == nullptr || ch->crypto_recv[space] == nullptr) return 0;
    krvn_quic_sstream_free(ch->crypto_send[space]);
    // The null is what ch_on_crypto_send and crypto_ensure_empty test for later.
    ch->crypto_send[space] = nullptr;
    krvn_quic_rstream_free(ch->crypto_recv[space]);
    ch->crypto_recv[space] = nullptr;
  }
  ch->el_discarded |= 1u << enc_level;
  return 1;
}

int ch_on_handshake_complete(void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  if (ch->handshake_complete || ch->tx_enc_level != KRVN_QUIC_ENC_LEVEL_1RTT) return 0;
  if (!ch->got_remote_transport_params) {
    krvn_quic_channel_raise_protocol_error(ch, kErrMissingExtension, KRVN_QUIC_FRAME_TYPE_CRYPTO,
                                           "no transport parameters received");
    return 0;
  }
  KRVN_free(ch->local_transport_params);
  ch->local_transport_params = nullptr;
  // 1-RTT keys can be there earlier, but until TLS completes the peer's Finished has not been
  // verified.
  krvn_qrx_allow_1rtt_processing(ch->qrx);
  krvn_quic_tx_packetiser_notify_handshake_complete(ch->txp);
  ch->handshake_complete = 1;
  if (ch->is_server) {
    // The server knows at once; the client learns it from HANDSHAKE_DONE.
    ch_confirm(ch);
    krvn_quic_tx_packetiser_schedule_handshake_done(ch->txp);
  }
  ch_record_state_transition(ch, ch->state);
  return 1;
}

int krvn_quic_channel_on_handshake_confirmed(QUIC_CHANNEL *ch) {
  // HANDSHAKE_DONE can be resent, so a repeat succeeds and changes nothing.
  if (ch->handshake_confirmed) return 1;
  if (!ch->handshake_complete) {
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE,
                                           "handshake cannot be confirmed before it is completed");
    return 0;
  }
  ch_confirm(ch);
  return 1;
}

// An alert normally becomes the start of the CRYPTO_ERROR range plus its code, so alert 40 gives
// the start plus 40. Two cases after completion are QUIC violations instead; the alert code alone
// does not show them, so the TLS object is asked for the cause.
int ch_on_handshake_alert(void *arg, unsigned char alert_code) {
  QUIC_CHANNEL *ch = of(arg);
  if (alert_code == kAlertUnexpectedMessage && ch->handshake_complete && krvn_quic_tls_is_cert_request(ch->qtls))
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0,
                                           "Post-handshake TLS CertificateRequest received");
  else if (alert_code == kAlertIllegalParameter && ch->handshake_complete &&
           krvn_quic_tls_has_bad_max_early_data(ch->qtls))
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0, "Bad max_early_data received");
  else
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_CRYPTO_ERR_BEGIN + alert_code, 0, "handshake alert");
  return 1;
}

void ch_retry(QUIC_CHANNEL *ch, const QUIC_PKT_HDR *hdr) {
  // Only a client takes a Retry, once, and only before it has received an encrypted packet. The
  // length test leaves at least one byte of token after the tag is cut off.
  if (ch->doing_retry || ch->is_server || ch->have_received_enc_pkt || hdr->len <= KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN)
    return;
  // A forged or damaged Retry is dropped without a trace.
  ERR_set_mark();
  // The tag is computed over the destination ID of our first Initial, so init_dcid must still hold
  // that ID. A Retry that offers the same ID again is ignored below.
  const int tag_ok = krvn_quic_validate_retry_integrity_tag(ch_libctx(ch), ch_propq(ch), hdr, &ch->init_dcid);
  ERR_pop_to_mark();
  if (!tag_ok || krvn_quic_conn_id_eq(&hdr->src_conn_id, &ch->init_dcid)) return;

  const size_t token_len = hdr->len - KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN;
  bool ok = krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &hdr->src_conn_id);
  if (ok) {
    // The packetiser keeps the token beyond this call, so it gets a copy. It owns the copy once it
    // accepts it; if it refuses, the copy is freed here.
    auto *token = static_cast<unsigned char *>(KRVN_memdup(hdr->data, token_len));
    ok = token != nullptr;
    if (ok && !krvn_quic_tx_packetiser_set_initial_token(ch->txp, token, token_len, ch_free_token, nullptr)) {
      krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_INVALID_TOKEN, 0, "received oversize token");
      KRVN_free(token);
      ok = false;
    }
  }
  if (ok) {
    // From here on the server's RETRY_SCID is required and must equal this ID. Initial keys are
    // derived from the client's destination ID, so the new ID also needs new keys.
    ch->retry_scid = hdr->src_conn_id;
    ch->doing_retry = 1;
    // The first Initial goes again under the new keys, with no congestion
    // event: nothing was lost on the path.
    ok = krvn_ackm_mark_packet_pseudo_lost(ch->ackm, QUIC_PN_SPACE_INITIAL, 0) &&
         krvn_quic_provide_initial_secret(ch_libctx(ch), ch_propq(ch), &ch->retry_scid, 0, &ch->qrx->sink,
                                          &ch->qtx->sink);
  }
  if (!ok) krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, 0, "handling retry packet");
}

// Closes a finished update as well as reporting one. With txku_pn 500, a largest acknowledged
// number of 499 leaves it open and 500 ends it. The cooldown of three probe timeouts starts when
// this call notices the acknowledgement: 300 ms from now for a timeout of 100 ms.
int txku_in_progress(QUIC_CHANNEL *ch) {
  if (ch->txku_in_progress) {
    const uint64_t largest = krvn_ackm_get_largest_acked(ch->ackm, QUIC_PN_SPACE_APP);
    // All ones: nothing of the space acknowledged yet.
    if (largest != KRVN_QUIC_PN_INVALID && largest >= ch->txku_pn) {
      ch->txku_in_progress = 0;
      ch->txku_cooldown_deadline =
          krvn_time_add(ch_get_time(ch), krvn_time_multiply(krvn_ackm_get_pto_duration(ch->ackm), 3));
    }
  }
  return ch->txku_in_progress;
}

void ch_trigger_txku(QUIC_CHANNEL *ch) {
  // Read before the keys change: this is the first packet under the new keys, and its
  // acknowledgement ends the update.
  const uint64_t next_pn = krvn_quic_tx_packetiser_get_next_pn(ch->txp, QUIC_PN_SPACE_APP);
  if (next_pn >= kMaxKuPn || !krvn_qtx_trigger_key_update(ch->qtx)) {
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, 0, "key update");
    return;
  }
  ch->txku_in_progress = 1;
  ch->txku_pn = next_pn;
  // Set if we began the update, since the peer must then update too. When we follow the peer it is
  // 0, because rxku_detected clears ku_locally_initiated before calling here.
  ch->rxku_expected = ch->ku_locally_initiated;
}

int krvn_quic_channel_trigger_txku(QUIC_CHANNEL *ch) {
  // An update on request skips the cooldown and the packet count of the spontaneous one. A result
  // of 1 means it was attempted; a failure in ch_trigger_txku shows as a channel error.
  if (!txku_allowed(ch)) return 0;
  ch->ku_locally_initiated = 1;
  ch_trigger_txku(ch);
  return 1;
}

void ch_maybe_trigger_spontaneous_txku(QUIC_CHANNEL *ch) {
  // Besides the cooldown, this waits until the peer's last update has settled and our
  // acknowledgement of it has gone out.
  if (!txku_allowed(ch) || ch_get_time(ch) < ch->txku_cooldown_deadline || ch->rxku_in_progress ||
      ch->rxku_pending_confirm)
    return;
  uint64_t threshold = ch->txku_threshold_override;
  // UINT64_MAX means no override. Half the limit leaves room for the packets sent while an update
  // has to wait: a limit of 1000 asks for new keys at 500.
  if (threshold == UINT64_MAX) threshold = krvn_qtx_get_max_epoch_pkt_count(ch->qtx, KRVN_QUIC_ENC_LEVEL_1RTT) / 2;
  if (krvn_qtx_get_cur_epoch_pkt_count(ch->qtx, KRVN_QUIC_ENC_LEVEL_1RTT) < threshold) return;
  ch->ku_locally_initiated = 1;
  ch_trigger_txku(ch);
}

void rxku_detected(uint64_t pn, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  // A further update is an error as long as our acknowledgement of the previous one is pending,
  // since the peer has to wait for it.
  if (!ch->handshake_confirmed || ch->rxku_pending_confirm) {
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_KEY_UPDATE_ERROR, 0, "RX key update again too soon");
    return;
  }
  // Saved before the flag is cleared, as it decides whether to follow. Answering the peer's reply
  // to our own update would set off updates without end.
  const bool was_ours = ch->ku_locally_initiated;
  ch->ku_locally_initiated = 0;
  ch->rxku_in_progress = 1;
  ch->rxku_pending_confirm = 1;
  ch->rxku_trigger_pn = pn;
  // For one probe timeout, packets under the old keys that arrive late can still be read;
  // ch_rxku_tick then ends that period.
  ch->rxku_update_end_deadline = krvn_time_add(ch_get_time(ch), krvn_ackm_get_pto_duration(ch->ackm));
  ch->rxku_expected = 0;
  // The peer went first: follow it at once.
  if (!was_ours) ch_trigger_txku(ch);
  // The peer's update is finished only when a packet under its new keys is acknowledged. Asking
  // for an ACK now avoids a long wait if nothing else calls for one.
  krvn_quic_tx_packetiser_schedule_ack(ch->txp, QUIC_PN_SPACE_APP);
}

void ch_rxku_tick(QUIC_CHANNEL *ch) {
  if (!ch->rxku_in_progress || ch_get_time(ch) < ch->rxku_update_end_deadline) return;
  // The deadline has been used up; infinity keeps it from coming due again.
  ch->rxku_update_end_deadline = krvn_time_infinite();
  ch->rxku_in_progress = 0;
  if (!krvn_qrx_key_update_timeout(ch->qrx, 1))
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, 0, "RXKU cooldown internal error");
}

void ch_on_txp_ack_tx(const KRVN_QUIC_FRAME_ACK *ack, uint32_t pn_space, void *arg) {
  QUIC_CHANNEL *ch = of(arg);
  // An ACK for packets 690 to 705 covers trigger packet 700, one for 690 to 699 does not. Only the
  // done flag is set here; rxku_pending_confirm itself stays as it is.
  if (pn_space == QUIC_PN_SPACE_APP && ch->rxku_pending_confirm &&
      krvn_quic_frame_ack_contains_pn(ack, ch->rxku_trigger_pn))
    ch->rxku_pending_confirm_done = 1;
}
