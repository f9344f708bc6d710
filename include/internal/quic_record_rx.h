// The receiving half of the QUIC record layer of one connection. Datagrams
// from the demultiplexer are split into their coalesced packets, header
// protection is removed, the packet number expanded and the payload opened
// with the keys of the packet's encryption level; a datagram whose packets
// wait for keys is held back until they arrive. Decrypted packets are read
// one at a time and shared by reference count with whatever points into
// their payload.
//
// Malformed, undecryptable or unwanted packets are dropped silently and the
// rest of the datagram is still read; the QRX records no error of its own.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_RECORD_RX_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_RECORD_RX_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_demux.h"
#include "include/internal/quic_record_shared.h"
#include "include/internal/quic_wire_pkt.h"

// The packet-number spaces.
#define KRVN_QUIC_PN_SPACE_INITIAL 0
#define KRVN_QUIC_PN_SPACE_HANDSHAKE 1
#define KRVN_QUIC_PN_SPACE_APP 2
#define KRVN_QUIC_PN_SPACE_NUM 3

// 0-RTT and 1-RTT share the application space.
inline uint32_t krvn_quic_enc_level_to_pn_space(uint32_t enc_level) {
  return enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL     ? KRVN_QUIC_PN_SPACE_INITIAL
         : enc_level == KRVN_QUIC_ENC_LEVEL_HANDSHAKE ? KRVN_QUIC_PN_SPACE_HANDSHAKE
                                                      : KRVN_QUIC_PN_SPACE_APP;
}

struct KRVN_QRX_ARGS {
  KRVN_LIB_CTX *libctx;  // borrowed
  const char *propq;     // borrowed
  QUIC_DEMUX *demux;     // required
  size_t short_conn_id_len;
  size_t max_deferred;  // datagrams held back at most; nonzero
  uint64_t init_largest_pn[KRVN_QUIC_PN_SPACE_NUM];
  unsigned char init_key_phase_bit;
};

struct KRVN_QRX;

// What a reader receives. The header's data and len are the decrypted
// payload; its token points into the record.
struct KRVN_QRX_PKT {
  QUIC_PKT_HDR *hdr;
  const BIO_ADDR *peer;   // null when unspecified
  const BIO_ADDR *local;  // null when unspecified
  size_t datagram_len;
  uint64_t pn;  // all ones for Retry and Version Negotiation
  KRVN_TIME time;
  KRVN_QRX *qrx;
  uint64_t key_epoch;
  uint64_t datagram_id;
};

struct KRVN_QRX_RXE;

struct KRVN_QRX_RXE_LIST {
  KRVN_QRX_RXE *head, *tail;
  size_t num;
};

typedef int (*krvn_qrx_late_validation_cb)(uint64_t pn, int pn_space, void *arg);
typedef void (*krvn_qrx_key_update_cb)(uint64_t pn, void *arg);

struct KRVN_QRX {
  QRL_SECRET_SINK sink;  // what krvn_quic_provide_initial_secret is given
  KRVN_LIB_CTX *libctx;
  const char *propq;
  QUIC_DEMUX *demux;
  size_t short_conn_id_len;
  size_t max_deferred;
  size_t num_deferred;
  QUIC_RX_DATAGRAM_LIST urx_pending;
  QUIC_RX_DATAGRAM_LIST urx_deferred;
  KRVN_QRX_RXE_LIST rx_free;
  KRVN_QRX_RXE_LIST rx_pending;
  uint64_t largest_pn[KRVN_QUIC_PN_SPACE_NUM];
  QRL_ENC_LEVEL_SET el_set;
  uint64_t bytes_received;
  uint64_t forged_pkt_count;
  uint64_t cur_epoch_start_pn;
  krvn_qrx_late_validation_cb validation_cb;
  void *validation_cb_arg;
  krvn_qrx_key_update_cb key_update_cb;
  void *key_update_cb_arg;
  unsigned char init_key_phase_bit;
  unsigned char allow_1rtt;
  krvn_qrl_msg_cb_fn msg_callback;
  void *msg_callback_arg;
  SSL *msg_callback_ssl;
};

KRVN_QRX *krvn_qrx_new(const KRVN_QRX_ARGS *args);
void krvn_qrx_free(KRVN_QRX *qrx);
// The datagram now belongs to the QRX until it goes back to the demultiplexer.
void krvn_qrx_inject_urxe(KRVN_QRX *qrx, QUIC_RX_DATAGRAM *urxe);
// md as krvn_qrl_enc_level_set_provide_secret takes it.
int krvn_qrx_provide_secret(KRVN_QRX *qrx, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                            const unsigned char *secret, size_t secret_len);
int krvn_qrx_discard_enc_level(KRVN_QRX *qrx, uint32_t enc_level);
int krvn_qrx_allow_1rtt_processing(KRVN_QRX *qrx);
// 1 and a packet holding one reference, or 0 when none is ready.
int krvn_qrx_read_pkt(KRVN_QRX *qrx, KRVN_QRX_PKT **pkt);
void krvn_qrx_pkt_up_ref(KRVN_QRX_PKT *pkt);
void krvn_qrx_pkt_release(KRVN_QRX_PKT *pkt);
int krvn_qrx_processed_read_pending(KRVN_QRX *qrx);
int krvn_qrx_unprocessed_read_pending(KRVN_QRX *qrx);
uint64_t krvn_qrx_get_bytes_received(KRVN_QRX *qrx, int clear);
// All ones while 1-RTT has no keys.
uint64_t krvn_qrx_get_key_epoch(KRVN_QRX *qrx);
int krvn_qrx_key_update_timeout(KRVN_QRX *qrx, int normal);
uint64_t krvn_qrx_get_cur_forged_pkt_count(KRVN_QRX *qrx);
uint64_t krvn_qrx_get_max_forged_pkt_count(KRVN_QRX *qrx, uint32_t enc_level);
void krvn_qrx_set_late_validation_cb(KRVN_QRX *qrx, krvn_qrx_late_validation_cb cb, void *cb_arg);
void krvn_qrx_set_key_update_cb(KRVN_QRX *qrx, krvn_qrx_key_update_cb cb, void *cb_arg);
void krvn_qrx_set_msg_callback(KRVN_QRX *qrx, krvn_qrl_msg_cb_fn cb, SSL *msg_callback_ssl);
void krvn_qrx_set_msg_callback_arg(KRVN_QRX *qrx, void *arg);

#endif
