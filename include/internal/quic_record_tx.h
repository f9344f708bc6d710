// The sending half of the QUIC record layer of one connection. A packet is
// written as a header and a list of payload buffers: the header encoded,
// the payload encrypted straight from the buffers into a datagram with the
// key of the packet's encryption level, the header protected. Packets are
// coalesced into one datagram while the caller asks for it; finished
// datagrams wait until they are flushed to the network in batches.
//
// Errors are recorded only where a packet is encrypted; other refusals
// return 0 without one.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_RECORD_TX_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_RECORD_TX_H

#include <cstddef>
#include <cstdint>

#include "include/internal/bio_addr.h"
#include "include/internal/quic_record_shared.h"
#include "include/internal/quic_types.h"
#include "include/internal/quic_wire_pkt.h"
#include "include/korvane/bio.h"

// The payload buffers of a packet to send.
typedef QUIC_QTX_IOVEC KRVN_QTX_IOVEC;

// The packet builder's log source; the packet-sent hook records nothing yet.
typedef void *(*krvn_qtx_qlog_cb)(void *arg);

// Replaces a packet's header and payload before it is written; 0 refuses it.
typedef int (*krvn_qtx_mutatecb)(const QUIC_PKT_HDR *hdrin, const KRVN_QTX_IOVEC *iovecin, size_t numin,
                                 QUIC_PKT_HDR **hdrout, const KRVN_QTX_IOVEC **iovecout, size_t *numout, void *arg);
typedef void (*krvn_qtx_finishmutatecb)(void *arg);

struct KRVN_QTX_ARGS {
  KRVN_LIB_CTX *libctx;  // borrowed
  const char *propq;     // borrowed
  BIO *bio;              // borrowed, may be null
  size_t mdpl;           // at least 1200
  krvn_qtx_qlog_cb get_qlog_cb;
  void *get_qlog_cb_arg;
};

// Leave the datagram open for more packets.
#define KRVN_QTX_PKT_FLAG_COALESCE (1u << 0)

struct KRVN_QTX_PKT {
  QUIC_PKT_HDR *hdr;  // len, data, the truncated pn and a 1-RTT key phase are filled in
  const KRVN_QTX_IOVEC *iovec;
  size_t num_iovec;
  const BIO_ADDR *peer;   // null: unspecified
  const BIO_ADDR *local;  // null: unspecified
  uint64_t pn;
  uint32_t flags;
};

struct KRVN_QTX_TXE;

struct KRVN_QTX_TXE_LIST {
  KRVN_QTX_TXE *head, *tail;
  size_t num;
};

struct KRVN_QTX {
  QRL_SECRET_SINK sink;  // what krvn_quic_provide_initial_secret is given
  KRVN_LIB_CTX *libctx;
  const char *propq;
  QRL_ENC_LEVEL_SET el_set;
  BIO *bio;
  krvn_qtx_qlog_cb get_qlog_cb;
  void *get_qlog_cb_arg;
  size_t mdpl;
  KRVN_QTX_TXE_LIST free;
  KRVN_QTX_TXE_LIST pending;
  size_t pending_count;
  uint64_t pending_bytes;
  KRVN_QTX_TXE *cons;
  size_t cons_count;
  uint64_t datagram_count;
  krvn_qtx_mutatecb mutatecb;
  krvn_qtx_finishmutatecb finishmutatecb;
  void *mutatearg;
  krvn_qrl_msg_cb_fn msg_callback;
  void *msg_callback_arg;
  SSL *msg_callback_ssl;
};

KRVN_QTX *krvn_qtx_new(const KRVN_QTX_ARGS *args);
void krvn_qtx_free(KRVN_QTX *qtx);
void krvn_qtx_set_mutator(KRVN_QTX *qtx, krvn_qtx_mutatecb mutatecb, krvn_qtx_finishmutatecb finishmutatecb,
                          void *mutatearg);
void krvn_qtx_set_qlog_cb(KRVN_QTX *qtx, krvn_qtx_qlog_cb get_qlog_cb, void *get_qlog_cb_arg);
int krvn_qtx_set_bio(KRVN_QTX *qtx, BIO *bio);
int krvn_qtx_set_mdpl(KRVN_QTX *qtx, size_t mdpl);
size_t krvn_qtx_get_mdpl(KRVN_QTX *qtx);
// md as krvn_qrl_enc_level_set_provide_secret takes it.
int krvn_qtx_provide_secret(KRVN_QTX *qtx, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                            const unsigned char *secret, size_t secret_len);
int krvn_qtx_discard_enc_level(KRVN_QTX *qtx, uint32_t enc_level);
int krvn_qtx_is_enc_level_provisioned(KRVN_QTX *qtx, uint32_t enc_level);
int krvn_qtx_calculate_ciphertext_payload_len(KRVN_QTX *qtx, uint32_t enc_level, size_t plaintext_len,
                                              size_t *ciphertext_len);
int krvn_qtx_calculate_plaintext_payload_len(KRVN_QTX *qtx, uint32_t enc_level, size_t ciphertext_len,
                                             size_t *plaintext_len);
int krvn_qtx_write_pkt(KRVN_QTX *qtx, const KRVN_QTX_PKT *pkt);
void krvn_qtx_finish_dgram(KRVN_QTX *qtx);
// 1 when something was sent, -1 when nothing could be for now, -2 on a
// permanent failure; 1 with nothing to send.
int krvn_qtx_flush_net(KRVN_QTX *qtx);
// The oldest finished datagram; its bytes stay readable until its buffer
// is used again.
int krvn_qtx_pop_net(KRVN_QTX *qtx, BIO_MSG *msg);
size_t krvn_qtx_get_queue_len_datagrams(KRVN_QTX *qtx);
size_t krvn_qtx_get_queue_len_bytes(KRVN_QTX *qtx);
size_t krvn_qtx_get_cur_dgram_len_bytes(KRVN_QTX *qtx);
size_t krvn_qtx_get_unflushed_pkt_count(KRVN_QTX *qtx);
int krvn_qtx_trigger_key_update(KRVN_QTX *qtx);
uint64_t krvn_qtx_get_cur_epoch_pkt_count(KRVN_QTX *qtx, uint32_t enc_level);
uint64_t krvn_qtx_get_max_epoch_pkt_count(KRVN_QTX *qtx, uint32_t enc_level);
uint64_t krvn_qtx_get_key_epoch(KRVN_QTX *qtx);
void krvn_qtx_set_msg_callback(KRVN_QTX *qtx, krvn_qrl_msg_cb_fn cb, SSL *msg_callback_ssl);
void krvn_qtx_set_msg_callback_arg(KRVN_QTX *qtx, void *arg);

#endif
