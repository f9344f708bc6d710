// 1-RTT packets sent by a QTX and opened by a QRX, so that what keeps a
// packet does so with the receiver's own reference counting. records
// counts the receiver's records made so far.
#ifndef QUORIX_TESTS_SSL_QUIC_RSTREAM_RX_PACKETS_H
#define QUORIX_TESTS_SSL_QUIC_RSTREAM_RX_PACKETS_H

#include <gtest/gtest.h>

#include <vector>

#include "include/internal/quic_demux.h"
#include "include/internal/quic_record_rx.h"
#include "include/internal/quic_record_tx.h"

namespace qtest {

// Usable only while the object lives: packets handed out by open() have to be released before it
// is destroyed.
struct RxPackets {
  RxPackets() {
    KRVN_QTX_ARGS ta{};
    ta.mdpl = 1200;
    qtx = krvn_qtx_new(&ta);
    demux = krvn_quic_demux_new(nullptr, 8, nullptr, nullptr);
    KRVN_QRX_ARGS ra{};
    ra.demux = demux;
    // Has to match the ID length that open() writes into each header, as a short header does not
    // state the length itself.
    ra.short_conn_id_len = 8;
    ra.max_deferred = 8;
    qrx = krvn_qrx_new(&ra);
    EXPECT_TRUE(qtx != nullptr && demux != nullptr && qrx != nullptr);
    // Sends datagrams that match no other handler to the receiver, which is passed as the
    // handler's argument.
    krvn_quic_demux_set_default_handler(
        demux, [](QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *) {
          krvn_qrx_inject_urxe(static_cast<KRVN_QRX *>(arg), e);
        },
        qrx);
    // Both sides get the same secret and suite, so the receiver can open what the sender seals.
    const std::vector<unsigned char> secret(32, 0x42);
    EXPECT_EQ(krvn_qtx_provide_secret(qtx, KRVN_QUIC_ENC_LEVEL_1RTT, KRVN_QRL_SUITE_AES128GCM, nullptr,
                                      secret.data(), secret.size()),
              1);
    EXPECT_EQ(krvn_qrx_provide_secret(qrx, KRVN_QUIC_ENC_LEVEL_1RTT, KRVN_QRL_SUITE_AES128GCM, nullptr,
                                      secret.data(), secret.size()),
              1);
    krvn_qrx_allow_1rtt_processing(qrx);
  }
  ~RxPackets() {
    // The receiver holds a pointer to the demultiplexer, so it is freed first.
    krvn_qrx_free(qrx);
    krvn_qtx_free(qtx);
    krvn_quic_demux_free(demux);
  }
  RxPackets(const RxPackets &) = delete;
  RxPackets &operator=(const RxPackets &) = delete;

  // The packet, as the receiver hands it out, whose payload is payload.
  KRVN_QRX_PKT *open(const std::vector<unsigned char> &payload) {
    QUIC_PKT_HDR h{};
    h.set_type(KRVN_QUIC_PKT_TYPE_1RTT);
    h.set_fixed(1);
    h.set_pn_len(2);
    h.dst_conn_id.id_len = 8;
    const KRVN_QTX_IOVEC iov{payload.data(), payload.size()};
    // Every packet takes a new number, as a receiver discards one it has already seen.
    const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, next_pn++, 0};
    EXPECT_EQ(krvn_qtx_write_pkt(qtx, &p), 1);
    BIO_MSG m{};
    EXPECT_EQ(krvn_qtx_pop_net(qtx, &m), 1);
    // Has to be checked before the datagram is injected, because opening it takes a record. An
    // empty list means a new record will be made; a packet that was released lets the next one
    // reuse its record, and the count stays.
    if (qrx->rx_free.num == 0) ++records;
    EXPECT_EQ(krvn_quic_demux_inject(demux, static_cast<const unsigned char *>(m.data), m.data_len, nullptr, nullptr),
              1);
    // The caller gets the reference and must give it back with krvn_qrx_pkt_release.
    KRVN_QRX_PKT *pkt = nullptr;
    EXPECT_EQ(krvn_qrx_read_pkt(qrx, &pkt), 1);
    return pkt;
  }

  KRVN_QTX *qtx = nullptr;
  QUIC_DEMUX *demux = nullptr;
  KRVN_QRX *qrx = nullptr;
  uint64_t next_pn = 0;
  size_t records = 0;
};

}  // namespace qtest

#endif
