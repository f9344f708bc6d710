// The datagram builder the QUIC packetiser benchmarks time, on the host and
// on the target: a packetiser over a QTX keyed for 1-RTT under one suite
// (datagram payload limit 1472), the ACK manager with NewReno, and one
// stream with unlimited credit that is kept full. Each call generates one
// datagram and takes it off the QTX's queue; every 32 datagrams the peer
// acknowledges everything sent, which frees the stream's buffer for more
// data, so the cost of a datagram includes its share of that. The
// packetiser sees a congestion controller that always allows sending (the
// ACK manager keeps NewReno), so that only the packetiser is measured.
#ifndef QUORIX_BENCH_QUIC_TXP_SENDER_H
#define QUORIX_BENCH_QUIC_TXP_SENDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "include/internal/quic_txp.h"

namespace qbench::quic {

class TxpSender {
 public:
  static constexpr size_t kMdpl = 1472;
  static constexpr unsigned kAckEvery = 32;

  explicit TxpSender(uint32_t suite) : pattern_(1 << 16, 0x5a) {
    krvn_statm_init(&statm_);
    cc_ = krvn_cc_newreno_method.new_cc(now, this);
    ackm_ = krvn_ackm_new(now, this, &statm_, &krvn_cc_newreno_method, cc_);
    KRVN_QTX_ARGS ta{};
    ta.mdpl = kMdpl;
    qtx_ = krvn_qtx_new(&ta);
    txpim_ = krvn_quic_txpim_new();
    cfq_ = krvn_quic_cfq_new();
    if (cc_ == nullptr || ackm_ == nullptr || qtx_ == nullptr || txpim_ == nullptr || cfq_ == nullptr) return;
    const std::vector<unsigned char> secret(krvn_qrl_get_suite_secret_len(suite), 0x42);
    if (krvn_qtx_provide_secret(qtx_, KRVN_QUIC_ENC_LEVEL_1RTT, suite, nullptr, secret.data(), secret.size()) != 1)
      return;
    krvn_quic_send_fc_init(&conn_txfc_, nullptr);
    krvn_quic_send_fc_raise_limit(&conn_txfc_, UINT64_C(1) << 62);
    krvn_quic_recv_fc_init(&conn_rxfc_, nullptr, 1 << 20, 1 << 24, now, this);
    krvn_quic_recv_fc_init_standalone(&bidi_rxfc_, 100, now, this);
    krvn_quic_recv_fc_init_standalone(&uni_rxfc_, 100, now, this);
    if (!krvn_quic_stream_map_init(&qsm_, stream_limit, nullptr, &bidi_rxfc_, &uni_rxfc_, 0)) return;
    qsm_ready_ = true;
    stream_ = krvn_quic_stream_map_alloc(&qsm_, 0, 0);
    if (stream_ == nullptr || (stream_->sstream = krvn_quic_sstream_new(1 << 20)) == nullptr) return;
    krvn_quic_send_fc_init(&stream_->txfc, &conn_txfc_);
    krvn_quic_send_fc_raise_limit(&stream_->txfc, UINT64_C(1) << 62);
    krvn_quic_recv_fc_init(&stream_->rxfc, &conn_rxfc_, 1 << 16, 1 << 20, now, this);
    krvn_quic_stream_map_ensure_send_part_id(&qsm_, stream_);

    cc_method_ = krvn_cc_newreno_method;
    cc_method_.get_tx_allowance = [](KRVN_CC_DATA *) -> uint64_t { return UINT64_MAX; };
    QUIC_TX_PACKETISER_ARGS a{};
    a.cur_dcid.id_len = 8;
    a.cur_scid.id_len = 8;
    a.ack_delay_exponent = 3;
    a.qtx = qtx_;
    a.txpim = txpim_;
    a.cfq = cfq_;
    a.ackm = ackm_;
    a.qsm = &qsm_;
    a.conn_txfc = &conn_txfc_;
    a.conn_rxfc = &conn_rxfc_;
    a.max_streams_bidi_rxfc = &bidi_rxfc_;
    a.max_streams_uni_rxfc = &uni_rxfc_;
    a.cc_method = &cc_method_;
    a.cc_data = cc_;
    a.now = now;
    a.now_arg = this;
    if ((txp_ = krvn_quic_tx_packetiser_new(&a)) == nullptr) return;
    krvn_quic_tx_packetiser_notify_handshake_complete(txp_);
    ok_ = fill();
  }
  ~TxpSender() {
    if (ackm_ != nullptr)
      for (int space = 0; space < QUIC_PN_SPACE_NUM; ++space) krvn_ackm_on_pkt_space_discarded(ackm_, space);
    krvn_quic_tx_packetiser_free(txp_);
    krvn_ackm_free(ackm_);
    if (qsm_ready_) krvn_quic_stream_map_cleanup(&qsm_);
    krvn_quic_cfq_free(cfq_);
    krvn_quic_txpim_free(txpim_);
    krvn_qtx_free(qtx_);
    if (cc_ != nullptr) krvn_cc_newreno_method.free(cc_);
    krvn_statm_destroy(&statm_);
  }
  TxpSender(const TxpSender &) = delete;
  TxpSender &operator=(const TxpSender &) = delete;
  bool ok() const { return ok_; }

  // The next datagram, readable until the next call; null on failure.
  const BIO_MSG *send() {
    if (++since_ack_ == kAckEvery && !acknowledge_all()) return nullptr;
    QUIC_TXP_STATUS st{};
    if (krvn_quic_tx_packetiser_generate(txp_, &st) != 1 || st.sent_pkt != 1 || krvn_qtx_pop_net(qtx_, &msg_) != 1)
      return nullptr;
    return &msg_;
  }

 private:
  static KRVN_TIME now(void *arg) { return static_cast<TxpSender *>(arg)->t_; }
  static uint64_t stream_limit(int, void *) { return UINT64_C(1) << 40; }

  bool fill() {
    for (;;) {
      const size_t room = krvn_quic_sstream_get_buffer_avail(stream_->sstream);
      if (room == 0) break;
      size_t consumed = 0;
      const size_t n = room < pattern_.size() ? room : pattern_.size();
      if (!krvn_quic_sstream_append(stream_->sstream, pattern_.data(), n, &consumed)) return false;
      if (consumed == 0) break;
    }
    krvn_quic_stream_map_update_state(&qsm_, stream_);
    return true;
  }
  bool acknowledge_all() {
    since_ack_ = 0;
    t_ += 1000000;
    const uint64_t next = krvn_quic_tx_packetiser_get_next_pn(txp_, QUIC_PN_SPACE_APP);
    if (next > acked_) {
      KRVN_QUIC_ACK_RANGE r{acked_, next - 1};
      KRVN_QUIC_FRAME_ACK f{};
      f.ack_ranges = &r;
      f.num_ack_ranges = 1;
      if (!krvn_ackm_on_rx_ack_frame(ackm_, &f, QUIC_PN_SPACE_APP)) return false;
      acked_ = next;
    }
    return fill();
  }

  KRVN_TIME t_ = 1000000000;
  std::vector<unsigned char> pattern_;
  KRVN_STATM statm_{};
  KRVN_CC_DATA *cc_ = nullptr;
  KRVN_CC_METHOD cc_method_{};
  KRVN_ACKM *ackm_ = nullptr;
  KRVN_QTX *qtx_ = nullptr;
  QUIC_TXPIM *txpim_ = nullptr;
  QUIC_CFQ *cfq_ = nullptr;
  QUIC_STREAM_MAP qsm_{};
  bool qsm_ready_ = false;
  QUIC_STREAM *stream_ = nullptr;
  QUIC_SEND_FC conn_txfc_{};
  QUIC_RECV_FC conn_rxfc_{}, bidi_rxfc_{}, uni_rxfc_{};
  QUIC_TX_PACKETISER *txp_ = nullptr;
  bool ok_ = false;
  unsigned since_ack_ = 0;
  uint64_t acked_ = 0;
  BIO_MSG msg_{};
};

}  // namespace qbench::quic

#endif
