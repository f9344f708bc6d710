// The packetiser test fixture and the frame decoder of what it sends.
#include "tests/ssl/quic/txp/txp_fixture.h"

#include <cstdio>

namespace txp_test {

// Runs a packetiser over real collaborators and reads back what it sends as lists of frames. SetUp
// builds the parts and points args_ at them; make_txp then creates the packetiser from args_. A
// test calls provide for the levels it uses, changes state through the write, queue_frame, receive
// and acknowledge helpers, and calls generate. After that, datagrams passes the output through a
// receiver holding the same secrets and decodes it.
std::string Packet::kinds() const {
  std::string out;
  char t[8];
  for (const Frame &f : frames) {
    std::snprintf(t, sizeof t, "%02x", static_cast<unsigned>(f.is_stream() ? KRVN_QUIC_FRAME_TYPE_STREAM : f.type));
    out += (out.empty() ? "" : " ") + std::string(t);
  }
  return out;
}

// Decodes until the buffer is empty. A frame that cannot be read fails the test and ends the loop,
// since the position of the next one is then unknown; the frames decoded before it are still
// returned.
std::vector<Frame> decode_frames(const unsigned char *buf, size_t len) {
  std::vector<Frame> out;
  PACKET p;
  EXPECT_TRUE(packet_buf_init(&p, buf, len));
  while (packet_remaining(&p) > 0) {
    Frame f;
    // Only peeks at the type, because each decoder below reads the frame from its type onwards.
    if (!krvn_quic_wire_peek_frame_header(&p, &f.type, nullptr)) {
      ADD_FAILURE() << "no frame type";
      return out;
    }
    bool ok = true;
    switch (f.type) {
      // The decoder's result is kept as the amount of padding, not as success, so ok stays true
      // here.
      case KRVN_QUIC_FRAME_TYPE_PADDING: f.padding = krvn_quic_wire_decode_padding(&p); break;
      case KRVN_QUIC_FRAME_TYPE_PING: ok = krvn_quic_wire_decode_frame_ping(&p); break;
      case KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN:
      case KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN: {
        KRVN_QUIC_ACK_RANGE ranges[32];
        KRVN_QUIC_FRAME_ACK ack{};
        ack.ack_ranges = ranges;
        ack.num_ack_ranges = 32;
        // The exponent 3 matches args_.ack_delay_exponent. The ranges live in this case's own
        // array, so the one value kept is taken out before the block ends.
        ok = krvn_quic_wire_decode_frame_ack(&p, 3, &ack, nullptr);
        f.largest_acked = ranges[0].end;
        break;
      }
      case KRVN_QUIC_FRAME_TYPE_CRYPTO: {
        KRVN_QUIC_FRAME_CRYPTO c{};
        ok = krvn_quic_wire_decode_frame_crypto(&p, 0, &c);
        f.offset = c.offset;
        f.len = c.len;
        // The bytes are copied so that the Frame outlives the packet, which datagrams releases
        // right after decoding.
        if (ok) f.data.assign(c.data, c.data + c.len);
        break;
      }
      case KRVN_QUIC_FRAME_TYPE_MAX_DATA: ok = krvn_quic_wire_decode_frame_max_data(&p, &f.value); break;
      case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI:
      case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI: ok = krvn_quic_wire_decode_frame_max_streams(&p, &f.value); break;
      case KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA:
        ok = krvn_quic_wire_decode_frame_max_stream_data(&p, &f.stream_id, &f.value);
        break;
      case KRVN_QUIC_FRAME_TYPE_STOP_SENDING: {
        KRVN_QUIC_FRAME_STOP_SENDING s{};
        ok = krvn_quic_wire_decode_frame_stop_sending(&p, &s);
        f.stream_id = s.stream_id;
        f.value = s.app_error_code;
        break;
      }
      case KRVN_QUIC_FRAME_TYPE_RESET_STREAM: {
        KRVN_QUIC_FRAME_RESET_STREAM r{};
        ok = krvn_quic_wire_decode_frame_reset_stream(&p, &r);
        f.stream_id = r.stream_id;
        f.value = r.app_error_code;
        // A reset carries no data offset, so the field holds the stream's final size instead.
        f.offset = r.final_size;
        break;
      }
      case KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID: ok = krvn_quic_wire_decode_frame_retire_conn_id(&p, &f.value); break;
      case KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE: ok = krvn_quic_wire_decode_frame_path_response(&p, &f.value); break;
      case KRVN_QUIC_FRAME_TYPE_NEW_TOKEN: {
        const unsigned char *token = nullptr;
        size_t token_len = 0;
        ok = krvn_quic_wire_decode_frame_new_token(&p, &token, &token_len);
        if (ok) f.data.assign(token, token + token_len);
        break;
      }
      case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT:
      case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP: {
        KRVN_QUIC_FRAME_CONN_CLOSE c{};
        ok = krvn_quic_wire_decode_frame_conn_close(&p, &c);
        f.value = c.error_code;
        f.frame_type = c.frame_type;
        f.reason_len = c.reason_len;
        break;
      }
      case KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE: ok = krvn_quic_wire_decode_frame_handshake_done(&p); break;
      default:
        // The low bits of a STREAM type are flags, so the type is a range of values and is tested
        // here instead of having a case label.
        if (f.is_stream()) {
          KRVN_QUIC_FRAME_STREAM s{};
          ok = krvn_quic_wire_decode_frame_stream(&p, 0, &s);
          f.stream_id = s.stream_id;
          f.offset = s.offset;
          f.len = s.len;
          f.fin = s.is_fin;
          f.explicit_len = s.has_explicit_len;
          if (ok) f.data.assign(s.data, s.data + s.len);
        } else {
          ADD_FAILURE() << "unexpected frame type " << f.type;
          return out;
        }
    }
    if (!ok) {
      ADD_FAILURE() << "frame type " << f.type << " does not decode";
      return out;
    }
    out.push_back(f);
  }
  return out;
}

// Creates the parts in dependency order: the ACK manager needs cc_ and statm_, the receiver needs
// the demuxer, and the stream map needs both stream-count controllers. A failed ASSERT leaves
// early, but GoogleTest still runs TearDown, which must therefore cope with a partial setup.
void TxpTest::SetUp() {
  krvn_statm_init(&statm_);
  cc_ = krvn_cc_newreno_method.new_cc(now, this);
  ASSERT_NE(cc_, nullptr);
  ackm_ = krvn_ackm_new(now, this, &statm_, &krvn_cc_newreno_method, cc_);
  KRVN_QTX_ARGS ta{};
  ta.mdpl = mdpl_;
  qtx_ = krvn_qtx_new(&ta);
  demux_ = krvn_quic_demux_new(nullptr, 8, nullptr, nullptr);
  ASSERT_TRUE(ackm_ != nullptr && qtx_ != nullptr && demux_ != nullptr);
  KRVN_QRX_ARGS ra{};
  ra.demux = demux_;
  // A short header does not carry its connection ID's length, so the receiver is told it; it must
  // equal cur_dcid.id_len below.
  ra.short_conn_id_len = 8;
  ra.max_deferred = 32;
  qrx_ = krvn_qrx_new(&ra);
  ASSERT_NE(qrx_, nullptr);
  // Sends datagrams with no registered connection ID to the receiver. The lambda captures nothing
  // so that it converts to a plain function pointer; qrx_ travels as its argument and must already
  // exist.
  krvn_quic_demux_set_default_handler(
      demux_, [](QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *) { krvn_qrx_inject_urxe(static_cast<KRVN_QRX *>(arg), e); },
      qrx_);
  ASSERT_NE(txpim_ = krvn_quic_txpim_new(), nullptr);
  ASSERT_NE(cfq_ = krvn_quic_cfq_new(), nullptr);
  ASSERT_EQ(krvn_quic_send_fc_init(&conn_txfc_, nullptr), 1);
  // About 1.1e12 bytes, so a stream's own smaller credit runs out before the connection's.
  krvn_quic_send_fc_raise_limit(&conn_txfc_, UINT64_C(1) << 40);
  ASSERT_EQ(krvn_quic_recv_fc_init(&conn_rxfc_, nullptr, 1 << 20, 1 << 24, now, this), 1);
  ASSERT_EQ(krvn_quic_recv_fc_init_standalone(&bidi_rxfc_, 100, now, this), 1);
  ASSERT_EQ(krvn_quic_recv_fc_init_standalone(&uni_rxfc_, 100, now, this), 1);
  ASSERT_EQ(krvn_quic_stream_map_init(&qsm_, stream_limit, this, &bidi_rxfc_, &uni_rxfc_, 0), 1);
  // Tells TearDown that the map, a member and not a pointer, has something to clean up.
  qsm_ready_ = true;
  for (QUIC_SSTREAM *&c : crypto_) ASSERT_NE(c = krvn_quic_sstream_new(4096), nullptr);

  args_.cur_dcid.id_len = 8;
  for (int i = 0; i < 8; ++i) args_.cur_dcid.id[i] = static_cast<unsigned char>(0xd0 + i);
  args_.cur_scid.id_len = 8;
  for (int i = 0; i < 8; ++i) args_.cur_scid.id[i] = static_cast<unsigned char>(0x50 + i);
  args_.ack_delay_exponent = 3;
  args_.qtx = qtx_;
  args_.txpim = txpim_;
  args_.cfq = cfq_;
  args_.ackm = ackm_;
  args_.qsm = &qsm_;
  args_.conn_txfc = &conn_txfc_;
  args_.conn_rxfc = &conn_rxfc_;
  args_.max_streams_bidi_rxfc = &bidi_rxfc_;
  args_.max_streams_uni_rxfc = &uni_rxfc_;
  args_.cc_method = &cc_method_;
  args_.cc_data = cc_;
  args_.now = now;
  args_.now_arg = this;
  for (uint32_t i = 0; i < QUIC_PN_SPACE_NUM; ++i) args_.crypto[i] = crypto_[i];
}

void TxpTest::make_txp() {
  // Releasing the previous packetiser lets a test change args_ and call this again.
  krvn_quic_tx_packetiser_free(txp_);
  ASSERT_NE(txp_ = krvn_quic_tx_packetiser_new(&args_), nullptr);
}

void TxpTest::discard_all() {
  if (ackm_ != nullptr)
    for (int space = 0; space < QUIC_PN_SPACE_NUM; ++space) krvn_ackm_on_pkt_space_discarded(ackm_, space);
}

// Goes from users to what they use: the packetiser before the parts in args_, the ACK manager
// before cc_ and statm_, the receiver before its demuxer. Packet spaces are discarded first, while
// all those parts still exist.
void TxpTest::TearDown() {
  discard_all();
  krvn_quic_tx_packetiser_free(txp_);
  krvn_ackm_free(ackm_);
  if (qsm_ready_) krvn_quic_stream_map_cleanup(&qsm_);
  krvn_quic_cfq_free(cfq_);
  // The control frame queue was given raw pointers into these buffers, so they go only after it.
  for (Bytes *b : queued_) delete b;
  krvn_quic_txpim_free(txpim_);
  for (QUIC_SSTREAM *c : crypto_) krvn_quic_sstream_free(c);
  krvn_qrx_free(qrx_);
  krvn_qtx_free(qtx_);
  krvn_quic_demux_free(demux_);
  if (cc_ != nullptr) krvn_cc_newreno_method.free(cc_);
  krvn_statm_destroy(&statm_);
}

// Gives sender and receiver the same secret, so the receiver can decrypt what the packetiser
// sends. Its bytes differ by level: level 3 gets 32 bytes of 0x43. The length is that of a SHA-256
// output, the hash of the AES-128-GCM suite.
void TxpTest::provide(uint32_t enc_level) {
  const Bytes secret(32, static_cast<unsigned char>(0x40 + enc_level));
  ASSERT_EQ(krvn_qtx_provide_secret(qtx_, enc_level, KRVN_QRL_SUITE_AES128GCM, nullptr, secret.data(), secret.size()),
            1);
  ASSERT_EQ(krvn_qrx_provide_secret(qrx_, enc_level, KRVN_QRL_SUITE_AES128GCM, nullptr, secret.data(), secret.size()),
            1);
  if (enc_level == k1Rtt) krvn_qrx_allow_1rtt_processing(qrx_);
}

// The status starts zeroed and is returned even when the result is not the expected one.
QUIC_TXP_STATUS TxpTest::generate(int expect_rc) {
  QUIC_TXP_STATUS status{};
  EXPECT_EQ(krvn_quic_tx_packetiser_generate(txp_, &status), expect_rc);
  return status;
}

// Takes all pending datagrams from the sender, so a second call returns only newer ones. Each is
// injected and read out before the next is popped, which keeps its packets grouped under it;
// coalesced packets become several entries in d.pkts.
std::vector<Datagram> TxpTest::datagrams() {
  std::vector<Datagram> out;
  BIO_MSG m{};
  while (krvn_qtx_pop_net(qtx_, &m)) {
    Datagram d;
    d.len = m.data_len;
    EXPECT_EQ(krvn_quic_demux_inject(demux_, static_cast<const unsigned char *>(m.data), m.data_len, nullptr, nullptr),
              1);
    KRVN_QRX_PKT *pkt = nullptr;
    while (krvn_qrx_read_pkt(qrx_, &pkt)) {
      Packet p;
      p.type = pkt->hdr->type();
      p.pn = pkt->pn;
      p.payload_len = pkt->hdr->len;
      p.frames = decode_frames(pkt->hdr->data, pkt->hdr->len);
      d.pkts.push_back(p);
      krvn_qrx_pkt_release(pkt);
    }
    out.push_back(d);
  }
  return out;
}

QUIC_STREAM *TxpTest::stream(uint64_t id, uint64_t credit) {
  // The low two bits of a stream ID give its initiator and direction: ID 6 yields 2, a
  // client-initiated unidirectional stream.
  QUIC_STREAM *s = krvn_quic_stream_map_alloc(&qsm_, id, static_cast<int>(id & 3));
  EXPECT_NE(s, nullptr);
  s->sstream = krvn_quic_sstream_new(1 << 16);
  EXPECT_NE(s->sstream, nullptr);
  // Linked to the connection's controller, so sending is bounded by both this stream's credit and
  // the connection's.
  EXPECT_EQ(krvn_quic_send_fc_init(&s->txfc, &conn_txfc_), 1);
  krvn_quic_send_fc_raise_limit(&s->txfc, credit);
  EXPECT_EQ(krvn_quic_recv_fc_init(&s->rxfc, &conn_rxfc_, 1 << 16, 1 << 20, now, this), 1);
  return s;
}

void TxpTest::write(QUIC_STREAM *s, const Bytes &data, bool fin) {
  ASSERT_EQ(krvn_quic_stream_map_ensure_send_part_id(&qsm_, s), 1);
  size_t consumed = 0;
  ASSERT_EQ(krvn_quic_sstream_append(s->sstream, data.data(), data.size(), &consumed), 1);
  // A partial append fails the test instead of silently shortening the data; the stream's buffer
  // was created with 65536 bytes.
  ASSERT_EQ(consumed, data.size());
  if (fin) krvn_quic_sstream_fin(s->sstream);
  // The append and the fin went straight to the send buffer, so the map has to be told to look at
  // the stream again.
  krvn_quic_stream_map_update_state(&qsm_, s);
}

// The data must fit in what is left of the space's 4096-byte buffer, or an assertion fails.
void TxpTest::write_crypto(uint32_t pn_space, const Bytes &data) {
  size_t consumed = 0;
  ASSERT_EQ(krvn_quic_sstream_append(crypto_[pn_space], data.data(), data.size(), &consumed), 1);
  ASSERT_EQ(consumed, data.size());
}

// The queue gets a pointer to the bytes and no callback to free them. They are therefore held on
// the heap by queued_ until TearDown, at an address that stays put when more frames are queued.
void TxpTest::queue_frame(uint32_t pn_space, uint64_t frame_type, Bytes encoded, uint32_t priority, uint32_t flags) {
  auto *b = new Bytes(std::move(encoded));
  queued_.push_back(b);
  ASSERT_NE(krvn_quic_cfq_add_frame(cfq_, priority, pn_space, frame_type, flags, b->data(), b->size(), nullptr, nullptr),
            nullptr);
}

// Reports a packet as received at time t_ directly to the ACK manager; no datagram is involved.
void TxpTest::receive(uint32_t pn_space, uint64_t pn, bool ack_eliciting) {
  KRVN_ACKM_RX_PKT rx{};
  rx.pkt_num = pn;
  rx.time = t_;
  rx.pkt_space = pn_space;
  rx.is_ack_eliciting = ack_eliciting;
  ASSERT_EQ(krvn_ackm_on_rx_packet(ackm_, &rx), 1);
}

// Acts as the peer's ACK of one range with both ends included: lo 2 and hi 4 acknowledge packets
// 2, 3 and 4.
void TxpTest::acknowledge(uint32_t pn_space, uint64_t lo, uint64_t hi) {
  KRVN_QUIC_ACK_RANGE r{lo, hi};
  KRVN_QUIC_FRAME_ACK f{};
  f.ack_ranges = &r;
  f.num_ack_ranges = 1;
  ASSERT_EQ(krvn_ackm_on_rx_ack_frame(ackm_, &f, static_cast<int>(pn_space)), 1);
}

}  // namespace txp_test
