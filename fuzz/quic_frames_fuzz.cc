// Fuzz target of the QUIC frame handler: the input is the payload of one
// 1-RTT packet from the server, sent by a packet writer of the target's
// own, read by a started client channel's receiver and handled as its
// receive step handles a packet, which hands the frames to the frame
// handler; a transmit step then builds what they asked for. The channel is made
// afresh for each input, so nothing one input leaves behind meets the
// next.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/task_entries.h"
#include "fuzz/fuzz_support.h"
#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_port.h"
#include "include/korvane/ssl.h"
#include "platform/common/local_clock.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

constexpr size_t kMaxPayload = 1100;
const unsigned char kSecret[32] = {0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                   0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                   0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42};

// 1 January 2027, local time since 1978.
constexpr ULONG kWallClock = 1798761600u - QX_EPOCH_1978;

KRVN_TIME fixed_clock(void *) { return 1000000000; }

void feed(SSL_CTX *ctx, const uint8_t *data, size_t size) {
  QUIC_ENGINE_ARGS ea{};
  ea.now_cb = fixed_clock;
  QUIC_ENGINE *eng = krvn_quic_engine_new(&ea);
  QUIC_PORT_ARGS pa{};
  pa.channel_ctx = ctx;
  QUIC_PORT *port = eng != nullptr ? krvn_quic_engine_create_port(eng, &pa) : nullptr;
  SSL *tls = port != nullptr ? SSL_new(ctx) : nullptr;
  static const unsigned char h3[] = {2, 'h', '3'};
  QUIC_CHANNEL *ch = tls != nullptr && SSL_set_alpn_protos(tls, h3, sizeof h3) == 0
                         ? krvn_quic_port_create_outgoing(port, tls)
                         : nullptr;
  // What the channel sends goes into a memory pair nobody reads.
  BIO *net = nullptr, *wire = nullptr;
  const bool have_net = ch != nullptr && BIO_new_bio_dgram_pair(&net, 0, &wire, 0) &&
                        krvn_quic_port_set_net_rbio(port, net) && krvn_quic_port_set_net_wbio(port, net);
  KRVN_QTX_ARGS ta{};
  ta.mdpl = 1200;
  KRVN_QTX *qtx = have_net ? krvn_qtx_new(&ta) : nullptr;
  if (qtx != nullptr && krvn_quic_channel_start(ch) &&
      krvn_qtx_provide_secret(qtx, KRVN_QUIC_ENC_LEVEL_1RTT, KRVN_QRL_SUITE_AES128GCM, nullptr, kSecret,
                              sizeof kSecret) &&
      krvn_qrx_provide_secret(ch->qrx, KRVN_QUIC_ENC_LEVEL_1RTT, KRVN_QRL_SUITE_AES128GCM, nullptr, kSecret,
                              sizeof kSecret) &&
      krvn_qrx_allow_1rtt_processing(ch->qrx)) {
    // As if the first flight were out and the handshake had got this far.
    ch->have_sent_any_pkt = 1;
    // Short payloads are padded for the header protection's sample; the
    // handler is then given exactly the input.
    unsigned char payload[kMaxPayload + 24] = {};
    std::memcpy(payload, data, size);
    QUIC_PKT_HDR h{};
    h.set_type(KRVN_QUIC_PKT_TYPE_1RTT);
    h.set_fixed(1);
    h.set_pn_len(2);
    const KRVN_QTX_IOVEC iov{payload, size < 24 ? size + 24 : size};
    const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, 0, 0};
    BIO_MSG m{};
    if (krvn_qtx_write_pkt(qtx, &p) && krvn_qtx_pop_net(qtx, &m) &&
        krvn_quic_demux_inject(port->demux, static_cast<const unsigned char *>(m.data), m.data_len, nullptr,
                               nullptr)) {
      KRVN_QRX_PKT *pkt = nullptr;
      if (krvn_qrx_read_pkt(ch->qrx, &pkt)) {
        pkt->hdr->len = static_cast<uint32_t>(size);
        ch->qrx_pkt = pkt;
        ch_rx_handle_packet(ch, QUIC_CHANNEL_TICK_FLAG_CHANNEL_ONLY);
        ch->qrx_pkt = nullptr;
        krvn_qrx_pkt_release(pkt);
      }
    }
    // What the frames asked for is built, as the tick would.
    ch_tx(ch);
  }
  krvn_qtx_free(qtx);
  SSL_free(tls);
  krvn_quic_channel_free(ch);
  krvn_quic_port_free(port);
  krvn_quic_engine_free(eng);
  BIO_free(net);
  BIO_free(wire);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static SSL_CTX *ctx = [] {
    KORVANE_init_ssl(0, nullptr);
    if (frame_task_init(nullptr, nullptr) != 0) std::abort();
    return SSL_CTX_new(TLS_any_version_client_method());
  }();
  // The handshake's own clock reads the wall clock.
  qx_clock_freeze(kWallClock, 0);
  if (ctx != nullptr && size <= kMaxPayload) feed(ctx, data, size);
  ERR_clear_error();
  qfuzz::settle();
  return 0;
}
