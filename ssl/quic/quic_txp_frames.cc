// The TX packetiser's frames: what one staged packet carries, in order of
// priority and within its permissions. Regenerated frames are built from
// current state and noted in the packet's record; queued control frames
// and stream data are pointed at where they lie.
#include "ssl/quic/quic_txp_local.h"

namespace {

// Space a frame needs before it is tried.
constexpr size_t kMinHandshakeDone = 1;
constexpr size_t kMinMaxData = 2;
// A type byte, a stream ID and one byte of data, with the offset and length fields left out.
// Passing this test does not promise that the frame fits; the exact lengths are worked out
// afterwards.
constexpr size_t kMinStream = 3;
constexpr size_t kMinCrypto = 4;
// One byte each for the type, largest acknowledged, delay, range count and first range. Larger
// numbers take more, so the encoder can still run out of room and be rolled back.
constexpr size_t kMinAck = 5;

// Payload lengths are sizes, 32 bits on the smallest target; longer
// ranges are sent in parts on every build alike.
constexpr uint64_t kMaxPayloadLen = UINT32_MAX;

// The transport close that stands in for an application close outside the
// application space, where the peer may not know the application yet.
constexpr uint64_t kApplicationError = 0x0c;

// QUIC packet numbers end at 2^62 - 1. A space that has reached this value can number no further
// packet, so txp_generate_for_el refuses to stage one.
constexpr uint64_t kPnLimit = UINT64_C(1) << 62;

uint32_t bit_of(uint32_t pn_space) { return 1u << pn_space; }

// Follows RFC 9000: a frame type not listed here, including one unknown to this code, counts as
// ack-eliciting and so makes its packet one the peer must acknowledge.
bool frame_is_ack_eliciting(uint64_t frame_type) {
  switch (frame_type) {
    case KRVN_QUIC_FRAME_TYPE_PADDING:
    case KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN:
    case KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN:
    case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT:
    case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP: return false;
    default: return true;
  }
}

struct FrameState {
  int have_ack_eliciting = 0;
  // Holds while the packet has nothing but ACKs. A CONNECTION_CLOSE clears it, and so does any
  // ack-eliciting frame at the end of txp_generate_for_el; its inverse becomes is_inflight.
  int can_be_non_inflight = 1;
};

// One small frame written whole: encode is given the writer. 1 written,
// 0 did not fit (rolled back), -1 the writer failed.
template <typename Encode>
int write_frame(txp_frame_writer *w, Encode &&encode) {
  WPACKET *wpkt = txp_fw_begin(w);
  if (wpkt == nullptr) return -1;
  if (!encode(wpkt)) {
    txp_fw_rollback(w);
    return 0;
  }
  return txp_fw_commit(w) ? 1 : -1;
}

// ---- ACK and CONNECTION_CLOSE ----

int txp_generate_pre_token(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt, FrameState *fs) {
  const QUIC_TX_PACKETISER_ARGS &a = txp->args;
  txp_frame_writer *w = &pkt->h;
  QUIC_TXPIM_PKT *tpkt = pkt->tpkt;
  const uint32_t pn_space = txp_enc_level_to_pn_space(w->enc_level);
  // UINT64_MAX marks a packet that acknowledges nothing. It is replaced only once an ACK frame
  // with at least one range has been committed.
  tpkt->ackm_pkt.largest_acked = UINT64_MAX;

  if ((pkt->perms & TXP_PERM_ACK) != 0 && txp_fw_space_left(w) >= kMinAck &&
      ((txp->want_ack & bit_of(pn_space)) != 0 || krvn_ackm_is_ack_desired(a.ackm, static_cast<int>(pn_space)))) {
    const KRVN_QUIC_FRAME_ACK *ack = krvn_ackm_get_ack_frame(a.ackm, static_cast<int>(pn_space));
    if (ack != nullptr) {
      WPACKET *wpkt = txp_fw_begin(w);
      if (wpkt == nullptr) return 0;
      // ECN counts are never sent: nothing here reads the marks.
      KRVN_QUIC_FRAME_ACK copy = *ack;
      copy.ecn_present = 0;
      if (krvn_quic_wire_encode_frame_ack(wpkt, a.ack_delay_exponent, &copy)) {
        // The reserve is not lifted here, unlike after the ack-eliciting frames: an ACK elicits
        // nothing, so the packet may still need its PING.
        if (!txp_fw_commit(w)) return 0;
        tpkt->had_ack_frame = 1;
        // Ranges run from the highest packet numbers down, so the end of the first one is the
        // largest number acknowledged.
        if (copy.num_ack_ranges > 0) tpkt->ackm_pkt.largest_acked = copy.ack_ranges[0].end;
        if (txp->ack_tx_cb != nullptr) txp->ack_tx_cb(&copy, pn_space, txp->ack_tx_cb_arg);
      } else {
        txp_fw_rollback(w);
      }
    }
  }

  if ((pkt->perms & TXP_PERM_CONN_CLOSE) == 0 || !txp->want_conn_close) return 1;
  WPACKET *wpkt = txp_fw_begin(w);
  if (wpkt == nullptr) return 0;
  // Works on a copy, so that the substitution below applies to this packet alone and the stored
  // frame keeps the application's code for packets in the application space.
  KRVN_QUIC_FRAME_CONN_CLOSE f = txp->conn_close_frame;
  if (pn_space != QUIC_PN_SPACE_APP && f.is_app) {
    // Clearing the whole frame drops the reason text and the is_app mark along with the
    // application's own code.
    f = KRVN_QUIC_FRAME_CONN_CLOSE{};
    f.error_code = kApplicationError;
  }
  size_t n = 0;
  if (!krvn_quic_wire_encode_frame_conn_close(wpkt, &f) || !wpacket_get_total_written(wpkt, &n)) {
    txp_fw_rollback(w);
    return 1;
  }
  // While closing, a CONNECTION_CLOSE sent again may amount to at most
  // three times the bytes received. The first always goes: a few bytes
  // of the peer's that arrived before it would otherwise hold it back,
  // and the peer would never hear of the close.
  if (txp->closing_bytes_recv > 0) {
    const uint64_t limit = txp->closing_bytes_recv > UINT64_MAX / 3 ? UINT64_MAX : txp->closing_bytes_recv * 3;
    // With 100 bytes received the limit is 300; if 250 have been sent, a frame of 60 is held back
    // because only 50 remain. The first close is counted without being tested, so the total may
    // already exceed the limit, and that comparison has to come first or the subtraction would
    // wrap.
    if (txp->conn_close_sent && (txp->closing_bytes_xmit > limit || n > limit - txp->closing_bytes_xmit)) {
      txp_fw_rollback(w);
      return 1;
    }
    txp->closing_bytes_xmit += n;
  }
  if (!txp_fw_commit(w)) return 0;
  txp->conn_close_sent = 1;
  tpkt->had_conn_close = 1;
  fs->can_be_non_inflight = 0;
  return 1;
}

// ---- CRYPTO ----

int txp_generate_crypto_frames(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt, int *have_ack_eliciting) {
  txp_frame_writer *w = &pkt->h;
  const uint32_t pn_space = txp_enc_level_to_pn_space(w->enc_level);
  QUIC_SSTREAM *sstream = txp->args.crypto[pn_space];
  if (sstream == nullptr) return 1;
  for (size_t k = 0;; ++k) {
    if (txp_fw_space_left(w) < kMinCrypto) return 1;
    KRVN_QUIC_FRAME_STREAM shdr{};
    QUIC_QTX_IOVEC iov[2];
    size_t num_iov = 2;
    if (!krvn_quic_sstream_get_stream_frame(sstream, k, &shdr, iov, &num_iov)) return 1;
    if (shdr.len == 0 || shdr.len > kMaxPayloadLen) return 1;
    // Measured with a length of zero, whose field takes one byte. That byte is taken off again
    // below, since txp_determine_len adds a length field of the width it chooses. At offset 0 the
    // header is three bytes, giving a base of two.
    KRVN_QUIC_FRAME_CRYPTO chdr{shdr.offset, 0, nullptr};
    const size_t hdr_len0 = krvn_quic_wire_get_encoded_frame_len_crypto_hdr(&chdr);
    if (hdr_len0 == 0) return 1;
    size_t hdr_len = 0;
    uint64_t len = 0;
    if (!txp_determine_len(txp_fw_space_left(w), shdr.len, hdr_len0 - 1, &hdr_len, &len)) return 1;
    chdr.len = len;
    krvn_quic_sstream_adjust_iov(static_cast<size_t>(len), iov, num_iov);
    // One vector for the header and up to two for the data. Making room before the header is
    // written means the appends after the commit cannot run short and leave a header without its
    // data.
    if (!txp_fw_ensure_iovec(w, w->iovec_used + 3)) return 0;
    WPACKET *wpkt = txp_fw_begin(w);
    if (wpkt == nullptr) return 0;
    if (!krvn_quic_wire_encode_frame_crypto_hdr(wpkt, &chdr)) {
      txp_fw_rollback(w);
      return 1;
    }
    if (!txp_fw_commit(w)) return 0;
    for (size_t i = 0; i < num_iov; ++i) (void)txp_fw_append_iovec(w, iov[i].buf, iov[i].buf_len);
    *have_ack_eliciting = 1;
    txp_fw_unrestrict(w);
    QUIC_TXPIM_CHUNK chunk{};
    chunk.stream_id = QUIC_TXPIM_CRYPTO_STREAM_ID;
    chunk.start = chdr.offset;
    // Chunk ends are inclusive: 50 bytes at offset 100 are recorded as 100 to 149.
    chunk.end = chdr.offset + chdr.len - 1;
    if (!krvn_quic_txpim_pkt_append_chunk(pkt->tpkt, &chunk)) return 0;
  }
}

// ---- STREAM ----

// One range of a stream planned for the packet.
struct ChunkInfo {
  KRVN_QUIC_FRAME_STREAM shdr;
  uint64_t orig_len;  // before it was cut to fit
  QUIC_QTX_IOVEC iov[2];
  size_t num_stream_iovec;
  int valid;
};

// Fetches the range numbered skip and cuts it to flow control credit. It returns 0 only for a
// malformed range, one with neither data nor FIN; having nothing to send is a success with valid
// cleared.
int txp_plan_stream_chunk(QUIC_SSTREAM *sstream, QUIC_SEND_FC *txfc, size_t skip, ChunkInfo *chunk,
                          uint64_t consumed) {
  chunk->num_stream_iovec = 2;
  chunk->valid = krvn_quic_sstream_get_stream_frame(sstream, skip, &chunk->shdr, chunk->iov, &chunk->num_stream_iovec);
  if (!chunk->valid) return 1;
  if (chunk->shdr.len == 0 && !chunk->shdr.is_fin) return 0;
  chunk->orig_len = chunk->shdr.len;
  // An absolute stream offset. With 1000 bytes sent and 200 of credit the limit is 1200, so a
  // range of 300 at offset 1100 is cut to 100 and loses its FIN. Ranges below 1000 are
  // retransmissions and pass whole even when no credit is left.
  const uint64_t limit = krvn_quic_send_fc_get_sent(txfc) + krvn_quic_send_fc_get_credit(txfc, consumed);
  if (chunk->shdr.len > 0 && chunk->shdr.offset + chunk->shdr.len > limit) {
    chunk->shdr.len = limit > chunk->shdr.offset ? limit - chunk->shdr.offset : 0;
    chunk->shdr.is_fin = 0;
  }
  // The later ranges lie higher still, so none of them can go either.
  if (chunk->shdr.len == 0 && !chunk->shdr.is_fin) chunk->valid = 0;
  return 1;
}

// For a frame with an explicit length, the header is measured with a zero length and that field's
// single byte is removed, because txp_determine_len adds the field back at the width that suits
// the payload.
int determine_stream_len(size_t space_left, const KRVN_QUIC_FRAME_STREAM *shdr, size_t *hdr_len,
                         uint64_t *payload_len) {
  if (shdr->len > kMaxPayloadLen) return 0;
  KRVN_QUIC_FRAME_STREAM zero = *shdr;
  zero.len = 0;
  size_t base = krvn_quic_wire_get_encoded_frame_len_stream_hdr(&zero);
  if (base == 0) return 0;
  if (shdr->has_explicit_len) --base;
  return txp_determine_len(space_left, shdr->len, base, hdr_len, payload_len);
}

struct StreamFramesResult {
  int packet_full = 0;
  uint64_t new_credit_consumed = 0;
};

// Writes as many of one stream's ranges as fit, keeping two plans in turn: the range being written
// and the one after it. The look ahead shows whether anything could follow the current frame. A
// result of 0 is fatal to the packet; a lack of room or credit is not.
int txp_generate_stream_frames(QUIC_TX_PACKETISER *, TXP_PKT *pkt, uint64_t id, QUIC_SSTREAM *sstream,
                               QUIC_SEND_FC *txfc, int next_stream_exists, uint64_t conn_consumed,
                               int *have_ack_eliciting, StreamFramesResult *res) {
  txp_frame_writer *w = &pkt->h;
  const uint64_t sent = krvn_quic_send_fc_get_sent(txfc);
  // The highest offset reached, starting from what was sent before, so only new bytes use credit.
  // With 1000 sent, resending 500 to 599 consumes nothing, while sending 1000 to 1199 consumes
  // 200.
  uint64_t new_high = sent;
  int rc = 1;
  ChunkInfo chunks[2];
  for (ChunkInfo &c : chunks) {
    c = ChunkInfo{};
    c.shdr.stream_id = id;
  }

  if (!txp_plan_stream_chunk(sstream, txfc, 0, &chunks[0], conn_consumed)) {
    rc = 0;
  } else if (chunks[0].valid && !txp_plan_stream_chunk(sstream, txfc, 1, &chunks[1], conn_consumed)) {
    rc = 0;
  }

  for (size_t i = 0; rc == 1; ++i) {
    ChunkInfo *cur = &chunks[i % 2];
    ChunkInfo *other = &chunks[(i + 1) % 2];
    if (!cur->valid) break;
    if (txp_fw_space_left(w) < kMinStream) {
      res->packet_full = 1;
      break;
    }
    // A frame without a length takes in every byte after it, so a further frame would be read as
    // its data. Reaching this point with one already written is treated as an error.
    if (w->has_implicit_len) {
      rc = 0;
      break;
    }
    // The first two ranges are planned before the loop. From then on each pass refills the slot
    // just used, so pass 1 writes range 1 while range 2 is planned into slot 0.
    if (i > 0) {
      *other = ChunkInfo{};
      other->shdr.stream_id = id;
      if (!txp_plan_stream_chunk(sstream, txfc, i + 1, other, conn_consumed)) {
        rc = 0;
        break;
      }
    }

    // Without a length field the frame runs to the end of the packet: only
    // when it fills the packet anyway or nothing else could follow, and
    // never when padding is to come.
    cur->shdr.has_explicit_len = 0;
    size_t hdr_len = 0;
    uint64_t payload_len = 0;
    if (!determine_stream_len(txp_fw_space_left(w), &cur->shdr, &hdr_len, &payload_len)) {
      res->packet_full = 1;
      break;
    }
    const bool can_fill = hdr_len + payload_len >= txp_fw_space_left(w);
    const bool could_follow = next_stream_exists || other->valid;
    const bool implicit = (can_fill || !could_follow) && !pkt->force_pad;
    if (implicit) {
      // The frame runs to the end of the packet, so the packet is full even if bytes remain, and
      // the caller must not move on to another stream.
      res->packet_full = 1;
    } else {
      cur->shdr.has_explicit_len = 1;
      if (!determine_stream_len(txp_fw_space_left(w), &cur->shdr, &hdr_len, &payload_len)) {
        res->packet_full = 1;
        break;
      }
    }
    cur->shdr.len = payload_len;
    // No stream data lies beyond a FIN, so the planned range is dropped.
    if (cur->shdr.is_fin) other->valid = 0;
    // The FIN belongs to the last byte of the range. If 300 bytes are cut to 120, sending it would
    // declare a final size 180 bytes too small; it goes with the remainder later.
    if (cur->shdr.len < cur->orig_len) cur->shdr.is_fin = 0;

    krvn_quic_sstream_adjust_iov(static_cast<size_t>(cur->shdr.len), cur->iov, cur->num_stream_iovec);
    if (!txp_fw_ensure_iovec(w, w->iovec_used + 3)) {
      rc = 0;
      break;
    }
    WPACKET *wpkt = txp_fw_begin(w);
    if (wpkt == nullptr) {
      rc = 0;
      break;
    }
    if (!krvn_quic_wire_encode_frame_stream_hdr(wpkt, &cur->shdr)) {
      txp_fw_rollback(w);
      res->packet_full = 1;
      break;
    }
    if (!txp_fw_commit(w)) {
      rc = 0;
      break;
    }
    for (size_t j = 0; j < cur->num_stream_iovec; ++j) (void)txp_fw_append_iovec(w, cur->iov[j].buf, cur->iov[j].buf_len);
    *have_ack_eliciting = 1;
    txp_fw_unrestrict(w);
    if (implicit) w->has_implicit_len = 1;

    const uint64_t end = cur->shdr.offset + cur->shdr.len;
    if (cur->shdr.len > 0 && end > new_high) new_high = end;
    QUIC_TXPIM_CHUNK chunk{};
    chunk.stream_id = id;
    chunk.start = cur->shdr.offset;
    // Inclusive, so a bare FIN has an end one below its start; at offset 0 this wraps to
    // UINT64_MAX. The has_fin mark is what records such a frame.
    chunk.end = end - 1;
    chunk.has_fin = cur->shdr.is_fin;
    if (!krvn_quic_txpim_pkt_append_chunk(pkt->tpkt, &chunk)) {
      rc = 0;
      break;
    }
    // The rest of this range comes before any later one, so the stream stops here. This alone does
    // not mark the packet full: when credit rather than space cut the range, other streams may
    // still use the room.
    if (cur->shdr.len < cur->orig_len) break;
  }

  res->new_credit_consumed = new_high - sent;
  return rc;
}

// Puts the stream at the head of the packet's list. There is a single link per stream, so linking
// it twice would make the list loop onto itself; each path in txp_generate_stream_related links a
// stream at most once.
void link_stream(TXP_PKT *pkt, QUIC_STREAM *s) {
  s->txp_next = pkt->stream_head;
  pkt->stream_head = s;
}

int txp_generate_stream_related(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt, int *have_ack_eliciting) {
  txp_frame_writer *w = &pkt->h;
  uint64_t conn_consumed = 0;
  QUIC_STREAM_ITER it;
  krvn_quic_stream_iter_init(&it, txp->args.qsm, 1);
  while (it.stream != nullptr) {
    QUIC_STREAM *s = it.stream;
    // Advanced before the stream is handled, so that it.stream then tells whether another stream
    // follows. That decides whether the last STREAM frame may leave out its length.
    krvn_quic_stream_iter_next(&it);
    // These fields describe the packet being staged. They are cleared before any early return, or
    // marks from an earlier packet would be taken for frames in this one.
    s->txp_txfc_new_credit_consumed = 0;
    s->txp_sent_fc = 0;
    s->txp_sent_stop_sending = 0;
    s->txp_sent_reset_stream = 0;
    s->txp_blocked = 0;

    // A per-stream frame that does not fit ends the packet's stream
    // frames.
    const auto one_frame = [&](auto &&encode) -> int {
      const int r = write_frame(w, encode);
      if (r == 1) {
        *have_ack_eliciting = 1;
        txp_fw_unrestrict(w);
      } else if (r == 0) {
        // Linked even though this frame did not fit, because frames written earlier for the same
        // stream are already in the packet and their marks must be found through the list.
        link_stream(pkt, s);
      }
      return r;
    };

    if (s->want_stop_sending) {
      const KRVN_QUIC_FRAME_STOP_SENDING f{s->id, s->stop_sending_aec};
      const int r = one_frame([&f](WPACKET *p) { return krvn_quic_wire_encode_frame_stop_sending(p, &f); });
      // No room (0) becomes success, ending the stream frames but keeping the packet; a writer
      // failure (-1) becomes 0, which makes the caller discard it.
      if (r != 1) return r == 0;
      s->txp_sent_stop_sending = 1;
    }

    if (s->want_reset_stream) {
      if (s->send_state != QUIC_SSTREAM_STATE_RESET_SENT) return 0;
      const KRVN_QUIC_FRAME_RESET_STREAM f{s->id, s->reset_stream_aec, s->send_final_size};
      const int r = one_frame([&f](WPACKET *p) { return krvn_quic_wire_encode_frame_reset_stream(p, &f); });
      if (r != 1) return r == 0;
      s->txp_sent_reset_stream = 1;
      // The final size is what was counted against the peer's credit, so
      // the reset takes none of its own.
      if (s->send_final_size > krvn_quic_send_fc_get_sent(&s->txfc)) return 0;
    }

    // Once the final size is known or the stream has been reset, the peer has no use for more
    // credit, so only the receiving state sends this.
    if (s->recv_state == QUIC_RSTREAM_STATE_RECV &&
        (s->want_max_stream_data || krvn_quic_recv_fc_take_limit_changed(&s->rxfc, 0))) {
      const uint64_t limit = krvn_quic_recv_fc_get_limit(&s->rxfc);
      const uint64_t id = s->id;
      const int r =
          one_frame([id, limit](WPACKET *p) { return krvn_quic_wire_encode_frame_max_stream_data(p, id, limit); });
      if (r != 1) return r == 0;
      s->txp_sent_fc = 1;
    }

    // DATA_SENT is included because lost ranges may still need sending again after the FIN has
    // gone out. A reset stream sends no more data.
    if (s->send_state == QUIC_SSTREAM_STATE_READY || s->send_state == QUIC_SSTREAM_STATE_SEND ||
        s->send_state == QUIC_SSTREAM_STATE_DATA_SENT) {
      StreamFramesResult res;
      const int ok = txp_generate_stream_frames(txp, pkt, s->id, s->sstream, &s->txfc, it.stream != nullptr,
                                                conn_consumed, have_ack_eliciting, &res);
      s->txp_txfc_new_credit_consumed = res.new_credit_consumed;
      if (!ok) {
        link_stream(pkt, s);
        return 0;
      }
      // Each stream's credit is worked out against what earlier streams in this packet took. If
      // the connection has 500 bytes left and the first stream uses 300, the next can use no more
      // than 200.
      conn_consumed += res.new_credit_consumed;
      if (res.packet_full) {
        link_stream(pkt, s);
        return 1;
      }
    }
    link_stream(pkt, s);
  }
  return 1;
}

// ---- connection frames ----

// MAX_DATA (uni < 0) or MAX_STREAMS when wanted or when the controller's
// limit moved. 1 written, 0 not, -1 the writer failed.
struct LimitFrame {
  bool wanted;
  QUIC_RECV_FC *rxfc;
  int uni;
};

// Lack of permission, need or room all give 0, so the caller records the frame as present only on
// 1 and gives up on the packet only on -1.
int limit_frame(TXP_PKT *pkt, const LimitFrame &lf, FrameState *fs) {
  if ((pkt->perms & TXP_PERM_CONN_FC) == 0 || !(lf.wanted || krvn_quic_recv_fc_take_limit_changed(lf.rxfc, 0)) ||
      txp_fw_space_left(&pkt->h) < kMinMaxData)
    return 0;
  const uint64_t limit = krvn_quic_recv_fc_get_limit(lf.rxfc);
  const int r = write_frame(&pkt->h, [&lf, limit](WPACKET *p) {
    return lf.uni < 0 ? krvn_quic_wire_encode_frame_max_data(p, limit)
                      : krvn_quic_wire_encode_frame_max_streams(p, static_cast<char>(lf.uni), limit);
  });
  if (r == 1) {
    fs->have_ack_eliciting = 1;
    txp_fw_unrestrict(&pkt->h);
  }
  return r;
}

}  // namespace

// Tries each width of the QUIC variable-length integer and keeps the one that carries the most
// payload. With 70 bytes of space, a base of 3 and 100 bytes of data, one byte allows 63 (its
// cap), two allow 65, four 63 and eight 59, so the result is a header of 5 and a payload of 65.
int txp_determine_len(size_t space_left, uint64_t len, size_t base_hdr_len, size_t *hdr_len, uint64_t *payload_len) {
  static constexpr struct {
    size_t field;
    uint64_t cap;
  } kFields[] = {{1, 63}, {2, 16383}, {4, (UINT64_C(1) << 30) - 1}, {8, UINT64_MAX}};
  bool found = false;
  size_t best_hdr = 0;
  uint64_t best_payload = 0;
  // Widest field first, so that on a tie the narrowest wins.
  for (size_t i = sizeof kFields / sizeof kFields[0]; i-- > 0;) {
    const size_t h = base_hdr_len + kFields[i].field;
    uint64_t p = 0;
    bool valid;
    // An empty payload is a valid answer only when it was asked for, as with a bare FIN. For a
    // frame with data, a payload of zero means that this width does not fit.
    if (len == 0 && h <= space_left) {
      valid = true;
    } else {
      p = len < kFields[i].cap ? len : kFields[i].cap;
      if (h > space_left)
        p = 0;
      else if (p > space_left - h)
        p = space_left - h;
      valid = p > 0;
    }
    // With 68 bytes of space in the same example, one and two bytes both allow 63; the narrower
    // wins and a byte stays unused. This also matches the shortest encoding of the chosen length.
    if (valid && (!found || p >= best_payload)) {
      found = true;
      best_hdr = h;
      best_payload = p;
    }
  }
  if (!found) return 0;
  *hdr_len = best_hdr;
  *payload_len = best_payload;
  return 1;
}

// On success pkt->tpkt holds the filled record; on failure it is null. The frame order matters:
// small control frames go first, and stream data, which can fill whatever is left, goes last.
int txp_generate_for_el(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt) {
  const QUIC_TX_PACKETISER_ARGS &a = txp->args;
  txp_frame_writer *w = &pkt->h;
  const uint32_t pn_space = txp_enc_level_to_pn_space(w->enc_level);
  FrameState fs;

  // A record already attached would be overwritten and lost, so each staging must start with none.
  if (txp->next_pn[pn_space] >= kPnLimit || pkt->tpkt != nullptr) return 0;
  if ((pkt->tpkt = krvn_quic_txpim_pkt_alloc(a.txpim)) == nullptr) return 0;
  QUIC_TXPIM_PKT *tpkt = pkt->tpkt;

  // Every failure after the allocation must leave through here, so that the record goes back to
  // its pool and no pointer to it remains.
  const auto fatal = [txp, pkt]() {
    krvn_quic_txpim_pkt_release(txp->args.txpim, pkt->tpkt);
    pkt->tpkt = nullptr;
    return 0;
  };

  if ((pkt->perms & TXP_PERM_HANDSHAKE_DONE) != 0 && txp->want_handshake_done &&
      txp_fw_space_left(w) >= kMinHandshakeDone) {
    const int r = write_frame(w, [](WPACKET *p) { return krvn_quic_wire_encode_frame_handshake_done(p); });
    if (r < 0) return fatal();
    if (r == 1) {
      tpkt->had_handshake_done_frame = 1;
      fs.have_ack_eliciting = 1;
      txp_fw_unrestrict(w);
    }
  }

  const LimitFrame limits[] = {{txp->want_max_data != 0, a.conn_rxfc, -1},
                                {txp->want_max_streams_bidi != 0, a.max_streams_bidi_rxfc, 0},
                                {txp->want_max_streams_uni != 0, a.max_streams_uni_rxfc, 1}};
  int had[3];
  for (size_t i = 0; i < 3; ++i)
    if ((had[i] = limit_frame(pkt, limits[i], &fs)) < 0) return fatal();
  tpkt->had_max_data_frame = had[0] == 1;
  tpkt->had_max_streams_bidi_frame = had[1] == 1;
  tpkt->had_max_streams_uni_frame = had[2] == 1;

  // Queued control frames in the queue's order; one that does not fit
  // holds back those behind it.
  bool pre_token_done = false;
  for (QUIC_CFQ_ITEM *item = krvn_quic_cfq_get_priority_head(a.cfq, pn_space); item != nullptr;
       item = krvn_quic_cfq_item_get_priority_next(item, pn_space)) {
    const uint64_t frame_type = krvn_quic_cfq_item_get_frame_type(item);
    switch (frame_type) {
      case KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID:
        // The continue steps to the next queued item, so a frame this packet may not carry does
        // not hold back the others. The break on lack of space further down ends the whole loop.
        if ((pkt->perms & TXP_PERM_NEW_CONN_ID) == 0) continue;
        break;
      case KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID:
        if ((pkt->perms & TXP_PERM_RETIRE_CONN_ID) == 0) continue;
        break;
      case KRVN_QUIC_FRAME_TYPE_NEW_TOKEN:
        if ((pkt->perms & TXP_PERM_NEW_TOKEN) == 0) continue;
        // ACK and CONNECTION_CLOSE go before a token.
        if (!pre_token_done && txp_generate_pre_token(txp, pkt, &fs)) pre_token_done = true;
        break;
      case KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE:
        if ((pkt->perms & TXP_PERM_PATH_RESPONSE) == 0) continue;
        // The datagram carrying it is expanded to 1200 bytes.
        pkt->force_pad = 1;
        break;
      default:
        if ((pkt->perms & TXP_PERM_OTHER_CFQ) == 0) continue;
        break;
    }
    const size_t len = krvn_quic_cfq_item_get_encoded_len(item);
    if (len > txp_fw_space_left(w)) break;
    if (!txp_fw_append_iovec(w, krvn_quic_cfq_item_get_encoded(item), len)) return fatal();
    // Ties the queue item to this packet's record, and only after its bytes are in the packet, so
    // an item that did not fit is not noted as carried.
    krvn_quic_txpim_pkt_add_cfq_item(tpkt, item);
    if (frame_is_ack_eliciting(frame_type)) {
      fs.have_ack_eliciting = 1;
      txp_fw_unrestrict(w);
    }
  }

  if (!pre_token_done) (void)txp_generate_pre_token(txp, pkt, &fs);

  if ((pkt->perms & TXP_PERM_CRYPTO) != 0 && !txp_generate_crypto_frames(txp, pkt, &fs.have_ack_eliciting))
    return fatal();
  if ((pkt->perms & TXP_PERM_STREAM) != 0 && txp->handshake_complete &&
      !txp_generate_stream_related(txp, pkt, &fs.have_ack_eliciting))
    return fatal();

  // Only the PING is left to write, so the space kept for it is now opened. If an ack-eliciting
  // frame went in earlier, the reserve has been lifted already.
  txp_fw_unrestrict(w);
  // A packet of ACKs alone draws no reply. The PING is added only where the archetype demands one
  // or a request is pending for this space, and only if no other frame already does the job.
  if (!fs.have_ack_eliciting && (pkt->perms & TXP_PERM_PING) != 0 &&
      ((pkt->perms & TXP_PERM_REQUIRE_ACK_ELICITING) != 0 || (txp->force_ack_eliciting & bit_of(pn_space)) != 0)) {
    // The reserve kept since staging leaves room for it.
    if (write_frame(w, [](WPACKET *p) { return krvn_quic_wire_encode_frame_ping(p); }) != 1) return fatal();
    fs.have_ack_eliciting = 1;
  }
  if (fs.have_ack_eliciting) fs.can_be_non_inflight = 0;

  KRVN_ACKM_TX_PKT &ap = tpkt->ackm_pkt;
  // The encoded size of the packet, not just its frames: 1000 bytes of payload with 30 of overhead
  // count as 1030.
  ap.num_bytes = w->bytes_appended + pkt->pkt_overhead;
  // The number is only read here; next_pn is not advanced by staging.
  ap.pkt_num = txp->next_pn[pn_space];
  ap.pkt_space = pn_space;
  // An ACK-only packet is neither in flight nor ack-eliciting. One with just a CONNECTION_CLOSE is
  // in flight but not ack-eliciting, and one with a PING or data is both.
  ap.is_inflight = !fs.can_be_non_inflight;
  ap.is_ack_eliciting = fs.have_ack_eliciting;
  ap.is_pto_probe = 0;
  ap.is_mtu_probe = 0;
  ap.time = a.now(a.now_arg);
  tpkt->pkt_type = static_cast<unsigned char>(pkt->phdr.type());
  return 1;
}
