// A packetiser over the real objects it drives: a QTX with keys for the
// levels a test provides, the ACK manager with NewReno, the control frame
// queue, packet records, the stream map and flow controllers, on a clock
// the test moves. What it sends is read back through a QRX with the same
// keys and its frames decoded with the wire decoders.
#ifndef QUORIX_TESTS_SSL_QUIC_TXP_TXP_FIXTURE_H
#define QUORIX_TESTS_SSL_QUIC_TXP_TXP_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/quic_demux.h"
#include "include/internal/quic_record_rx.h"
#include "include/internal/quic_txp.h"
#include "ssl/quic/quic_txp_local.h"

namespace txp_test {

using Bytes = std::vector<unsigned char>;

constexpr KRVN_TIME kMs = 1000000;
constexpr uint32_t kInitial = KRVN_QUIC_ENC_LEVEL_INITIAL, kHandshake = KRVN_QUIC_ENC_LEVEL_HANDSHAKE,
                   k0Rtt = KRVN_QUIC_ENC_LEVEL_0RTT, k1Rtt = KRVN_QUIC_ENC_LEVEL_1RTT;

// One decoded frame; only the fields of its type are set.
struct Frame {
  uint64_t type = 0;
  uint64_t stream_id = 0, offset = 0, len = 0;
  bool fin = false, explicit_len = false;
  Bytes data;              // STREAM and CRYPTO payload
  uint64_t value = 0;      // MAX_DATA, MAX_STREAMS, MAX_STREAM_DATA, RETIRE_CONN_ID, PATH_RESPONSE, codes
  uint64_t frame_type = 0;  // CONNECTION_CLOSE
  size_t reason_len = 0;
  uint64_t largest_acked = 0;  // ACK
  size_t padding = 0;
  bool is_stream() const { return type >= KRVN_QUIC_FRAME_TYPE_STREAM && type <= KRVN_QUIC_FRAME_TYPE_STREAM_OFF_LEN_FIN; }
};

struct Packet {
  unsigned int type = 0;
  uint64_t pn = 0;
  size_t payload_len = 0;
  std::vector<Frame> frames;
  // The frame types in order, stream frames as 08, padding as 00.
  std::string kinds() const;
};

struct Datagram {
  size_t len = 0;
  std::vector<Packet> pkts;
};

// The payload of one packet as frames; a payload the decoders refuse
// fails the test.
std::vector<Frame> decode_frames(const unsigned char *buf, size_t len);

class TxpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Keys for a level on both sides.
  void provide(uint32_t enc_level);
  void make_txp();
  QUIC_TXP_STATUS generate(int expect_rc = 1);
  // Every datagram the QTX holds, read back and decoded.
  std::vector<Datagram> datagrams();

  // A stream of ours (client-initiated bidirectional, ID 4 x ordinal) with
  // its buffers and controllers, credit as given.
  QUIC_STREAM *stream(uint64_t id, uint64_t credit = UINT64_C(1) << 40);
  void write(QUIC_STREAM *s, const Bytes &data, bool fin = false);
  void write_crypto(uint32_t pn_space, const Bytes &data);
  // A frame of the given bytes queued in the control frame queue.
  void queue_frame(uint32_t pn_space, uint64_t frame_type, Bytes encoded, uint32_t priority = 0, uint32_t flags = 0);
  // The receiver's side of the ACK manager: a packet received in a space.
  void receive(uint32_t pn_space, uint64_t pn, bool ack_eliciting = true);
  // The peer acknowledges [lo, hi] of a space.
  void acknowledge(uint32_t pn_space, uint64_t lo, uint64_t hi);
  // Releases what loss detection still holds so the manager ends clean.
  void discard_all();

  static KRVN_TIME now(void *arg) { return static_cast<TxpTest *>(arg)->t_; }
  static uint64_t stream_limit(int, void *) { return UINT64_C(1) << 40; }

  KRVN_TIME t_ = 1000 * kMs;
  size_t mdpl_ = 1200;
  KRVN_STATM statm_;
  KRVN_CC_DATA *cc_ = nullptr;
  KRVN_ACKM *ackm_ = nullptr;
  KRVN_QTX *qtx_ = nullptr;
  QUIC_DEMUX *demux_ = nullptr;
  KRVN_QRX *qrx_ = nullptr;
  QUIC_TXPIM *txpim_ = nullptr;
  QUIC_CFQ *cfq_ = nullptr;
  QUIC_STREAM_MAP qsm_{};
  QUIC_SEND_FC conn_txfc_{};
  QUIC_RECV_FC conn_rxfc_{}, bidi_rxfc_{}, uni_rxfc_{};
  QUIC_SSTREAM *crypto_[QUIC_PN_SPACE_NUM] = {};
  // The packetiser's view of the congestion controller: NewReno's, which
  // a test may change (the ACK manager keeps the real one).
  KRVN_CC_METHOD cc_method_ = krvn_cc_newreno_method;
  QUIC_TX_PACKETISER_ARGS args_{};
  QUIC_TX_PACKETISER *txp_ = nullptr;
  std::vector<Bytes *> queued_;  // control frame bytes, kept until released
  bool qsm_ready_ = false;
};

}  // namespace txp_test

#endif
