// The QUIC packet receiver.
#include "include/internal/quic_record_rx.h"

#include <cstring>

#include "include/internal/packet.h"
#include "include/internal/quic_dlist.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

// One received packet; its payload (after a copy of an Initial's token)
// follows the record in the same allocation.
struct KRVN_QRX_RXE {
  KRVN_QRX_PKT pkt;  // first: a reader's packet is its record
  KRVN_QRX_RXE *next, *prev;
  // Bytes of payload only; an Initial's token in front of it is not counted.
  size_t data_len;
  // Room behind the record, without the record itself. It can exceed what the current packet
  // needs, as records are reused.
  size_t alloc_len;
  // Set to 1 when a reader gets the packet; it has no meaning while the record is on a list.
  uint32_t refcount;
  // Once the packet is ready, its data and token pointers aim into this same allocation, so it
  // outlives the datagram it came from.
  QUIC_PKT_HDR hdr;
  uint64_t pn;
  BIO_ADDR peer, local;
  KRVN_TIME time;
  size_t datagram_len;
  uint64_t key_epoch;
  uint64_t datagram_id;

  unsigned char *data() { return reinterpret_cast<unsigned char *>(this + 1); }
};

namespace {

// Each packet of a datagram has one bit in 64-bit masks, so a larger limit would shift past the
// end of the mask.
constexpr size_t kMaxPktsPerDatagram = 64;
// Below this a datagram cannot hold another packet.
constexpr size_t kMinPktLen = 7;

void urxe_list_release(KRVN_QRX *qrx, QUIC_RX_DATAGRAM_LIST *l) {
  while (QUIC_RX_DATAGRAM *e = l->head) {
    krvn_quic_dlist_unlink(l, e);
    krvn_quic_demux_release_datagram(qrx->demux, e);
  }
}

// Gives waiting datagrams another pass, in their old order. Their deferred mark stays set, so they
// keep their place in the deferred count meanwhile.
void requeue_deferred(KRVN_QRX *qrx) {
  while (QUIC_RX_DATAGRAM *e = qrx->urx_deferred.head) {
    krvn_quic_dlist_unlink(&qrx->urx_deferred, e);
    krvn_quic_dlist_push_tail(&qrx->urx_pending, e);
  }
}

// The head of rx_free, unlinked, or a new record of alloc_len bytes.
KRVN_QRX_RXE *rxe_take(KRVN_QRX *qrx, size_t alloc_len) {
  KRVN_QRX_RXE *rxe = qrx->rx_free.head;
  if (rxe != nullptr) {
    krvn_quic_dlist_unlink(&qrx->rx_free, rxe);
    return rxe;
  }
  const size_t size = krvn_quic_dlist_elem_size<KRVN_QRX_RXE>(alloc_len);
  if (size == 0) return nullptr;
  rxe = static_cast<KRVN_QRX_RXE *>(KRVN_malloc(size));
  if (rxe == nullptr) return nullptr;
  std::memset(rxe, 0, sizeof(*rxe));
  rxe->alloc_len = alloc_len;
  return rxe;
}

// Grows an unlinked record; its header's token is pointed at the new
// buffer when it pointed into the old one. The old record stays valid on
// failure.
KRVN_QRX_RXE *rxe_reserve(KRVN_QRX_RXE *rxe, size_t n) {
  if (rxe->alloc_len >= n) return rxe;
  const size_t size = krvn_quic_dlist_elem_size<KRVN_QRX_RXE>(n);
  if (size == 0) return nullptr;
  // Must be worked out before the reallocation, while the old address can still be compared.
  const bool token_inside = rxe->hdr.token != nullptr && rxe->hdr.token == rxe->data();
  auto *grown = static_cast<KRVN_QRX_RXE *>(KRVN_realloc(rxe, size));
  if (grown == nullptr) return nullptr;
  grown->alloc_len = n;
  if (token_inside) grown->hdr.token = grown->data();
  return grown;
}

void rxe_to_free(KRVN_QRX *qrx, KRVN_QRX_RXE *rxe) {
  rxe->pkt.hdr = nullptr;
  rxe->pkt.peer = rxe->pkt.local = nullptr;
  krvn_quic_dlist_insert_after(&qrx->rx_free, static_cast<KRVN_QRX_RXE *>(nullptr), rxe);
}

// Copies what a reader needs from the datagram, which may be released or reused as soon as its
// walk ends.
void rxe_to_pending(KRVN_QRX *qrx, KRVN_QRX_RXE *rxe, const QUIC_RX_DATAGRAM *e) {
  rxe->datagram_len = e->data_len;
  rxe->peer = e->peer;
  rxe->local = e->local;
  rxe->time = e->time;
  rxe->datagram_id = e->datagram_id;
  krvn_quic_dlist_push_tail(&qrx->rx_pending, rxe);
}

// The leading 0 marks the bytes as received, not sent.
void report(KRVN_QRX *qrx, int content_type, const unsigned char *buf, size_t len) {
  if (qrx->msg_callback != nullptr)
    qrx->msg_callback(0, KRVN_QUIC_VERSION_1, content_type, buf, len, qrx->msg_callback_ssl, qrx->msg_callback_arg);
}

// Opens the payload in place into dst; 1 with its length and key epoch.
int qrx_decrypt(KRVN_QRX *qrx, uint32_t enc_level, const QUIC_PKT_HDR &hdr, uint64_t pn, const unsigned char *aad,
                size_t aad_len, unsigned char *dst, size_t *dst_len, uint64_t *rx_key_epoch) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qrx->el_set, enc_level, 1);
  // A packet must hold at least one byte beyond its tag, so an empty payload is refused here too.
  if (el == nullptr || hdr.len <= el->tag_len) return 0;
  // Once the failures reach the suite's limit nothing more is decrypted, since further tries would
  // weaken the AEAD's protection against forgery.
  if (qrx->forged_pkt_count >= krvn_qrl_get_suite_max_forged_pkt(el->suite_id)) return 0;

  // Levels other than 1-RTT have no key phases and use slot 0 and epoch 0.
  size_t slot = 0;
  uint64_t epoch = 0;
  if (enc_level == KRVN_QUIC_ENC_LEVEL_1RTT) {
    const unsigned int phase = hdr.key_phase();
    const bool differs = phase != (el->key_epoch & 1);
    switch (el->state) {
      case EL_STATE_READY:
        // The key phase bit picks the slot, and a differing bit means the peer has moved to the
        // next epoch. At epoch 4, phase 0 is read with slot 0 as epoch 4, and phase 1 with slot 1
        // as epoch 5.
        slot = phase;
        epoch = el->key_epoch + (differs ? 1 : 0);
        break;
      case EL_STATE_UPDATING:
        // An old-phase packet sent after the peer's update would be a
        // replay under a key the peer no longer uses.
        if (differs && pn >= qrx->cur_epoch_start_pn) return 0;
        // The previous key is still kept for late packets. At epoch 5, phase 1 is epoch 5, and
        // phase 0 is epoch 4 if its number is below the one that began epoch 5.
        slot = phase;
        epoch = el->key_epoch - (differs ? 1 : 0);
        break;
      case EL_STATE_COOLDOWN:
        // Only the current key is used here, whatever the phase bit says; a packet protected with
        // another key fails its tag check.
        slot = el->key_epoch & 1;
        epoch = el->key_epoch;
        break;
      default:
        return 0;
    }
  }

  EVP_CIPHER_CTX *ctx = el->cctx[slot];
  unsigned char nonce[KRVN_QRL_MAX_IV_LEN];
  if (ctx == nullptr || !krvn_qrl_enc_level_nonce(el, slot, pn, nonce)) return 0;

  // The packet's data is ciphertext followed by the tag, so the tag starts at this offset.
  const size_t ct_len = hdr.len - el->tag_len;
  int l = 0, f = 0;
  if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, nonce, 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(el->tag_len),
                          const_cast<unsigned char *>(hdr.data + ct_len)) != 1 ||
      EVP_CipherUpdate(ctx, nullptr, &l, aad, static_cast<int>(aad_len)) != 1 ||
      EVP_CipherUpdate(ctx, dst, &l, hdr.data, static_cast<int>(ct_len)) != 1)
    return 0;
  // The final step checks the tag. Only a failure here counts as a forgery; setup errors do not.
  // The output in dst must not be used before this passes.
  if (EVP_CipherFinal_ex(ctx, dst + l, &f) != 1) {
    ++qrx->forged_pkt_count;
    return 0;
  }
  *dst_len = static_cast<size_t>(l) + static_cast<size_t>(f);
  *rx_key_epoch = epoch;
  return 1;
}

struct DatagramWalk {
  QUIC_RX_DATAGRAM *e;
  PACKET pkt;
  // Destination ID of the first packet, which the later packets of the datagram must share.
  QUIC_CONN_ID first_dcid;
  // Set when a packet has to wait for keys, and makes the whole datagram wait.
  bool need_defer;
};

enum class Step { kNext, kEnd };

// Handles the packet at the walk's position, which the decode moves past
// it; a record taken for it goes to rx_pending or back to rx_free.
Step qrx_process_pkt(KRVN_QRX *qrx, DatagramWalk *w, size_t i) {
  QUIC_RX_DATAGRAM *e = w->e;
  const uint64_t bit = uint64_t{1} << i;
  KRVN_QRX_RXE *rxe = rxe_take(qrx, packet_remaining(&w->pkt));
  if (rxe == nullptr) return Step::kNext;

  // Kept because the header from here to the payload is the AEAD's associated data, and because
  // header protection is removed in place.
  unsigned char *start = const_cast<unsigned char *>(packet_data(&w->pkt));
  // A packet seen in an earlier pass may have been unmasked already. It is decoded again to find
  // the next packet and must then be read without protection.
  const bool hp_on = (e->hpr_removed & bit) == 0;
  QUIC_PKT_HDR_PTRS ptrs{};
  // Without a readable header the next packet's start is unknown, so the rest of the datagram is
  // given up.
  if (!krvn_quic_wire_decode_pkt_hdr(&w->pkt, qrx->short_conn_id_len, hp_on, 0, &rxe->hdr, &ptrs)) {
    e->processed |= bit;
    rxe_to_free(qrx, rxe);
    return Step::kEnd;
  }
  const unsigned char *end = packet_data(&w->pkt);
  const unsigned int type = rxe->hdr.type();
  auto drop = [&]() {
    e->processed |= bit;
    rxe_to_free(qrx, rxe);
    return Step::kNext;
  };

  // Must come before the test for processed packets: on a second pass the first packet is often
  // done already, but its ID is still needed for the others.
  if (i == 0) w->first_dcid = rxe->hdr.dst_conn_id;
  // Finished in an earlier pass. With an Initial done and a Handshake packet waiting, the mask is
  // 0b01, and the next pass skips bit 0 and tries bit 1.
  if ((e->processed & bit) != 0) {
    rxe_to_free(qrx, rxe);
    return Step::kNext;
  }
  const bool no_keys_type = type == KRVN_QUIC_PKT_TYPE_RETRY || type == KRVN_QUIC_PKT_TYPE_VERSION_NEG;
  if (type == KRVN_QUIC_PKT_TYPE_0RTT) return drop();
  // Retry and version negotiation packets cannot share a datagram with others, and coalesced
  // packets must all carry the same destination ID.
  if (i > 0 && (no_keys_type || !krvn_quic_conn_id_eq(&rxe->hdr.dst_conn_id, &w->first_dcid))) return drop();

  // These packets have no packet number or encrypted payload, so their data is copied as it stands
  // and passed on without the steps below.
  if (no_keys_type) {
    KRVN_QRX_RXE *grown = rxe_reserve(rxe, rxe->hdr.len);
    if (grown == nullptr) return drop();
    rxe = grown;
    if (rxe->hdr.len > 0) std::memcpy(rxe->data(), rxe->hdr.data, rxe->hdr.len);
    rxe->hdr.data = rxe->data();
    rxe->data_len = rxe->hdr.len;
    rxe->pn = KRVN_QUIC_PN_INVALID;
    rxe->key_epoch = 0;
    e->processed |= bit;
    rxe_to_pending(qrx, rxe, e);
    return Step::kNext;
  }

  const uint32_t enc_level = static_cast<uint32_t>(krvn_qrl_enc_level_of_pkt_type(type));
  const int have = krvn_qrl_enc_level_set_have_el(&qrx->el_set, enc_level);
  // The processed bit is left clear so that a later pass tries again. 1-RTT packets wait even when
  // their keys are there, until processing of them is allowed.
  if (have == 0 || (have == 1 && enc_level == KRVN_QUIC_ENC_LEVEL_1RTT && !qrx->allow_1rtt)) {
    w->need_defer = true;
    rxe_to_free(qrx, rxe);
    return Step::kNext;
  }
  // A negative answer drops the packet for good, where 0 above keeps it for later.
  if (have < 0) return drop();
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qrx->el_set, enc_level, 1);

  // The packet number, its length and the key phase are masked until now, so the header is decoded
  // a second time. The new decode is limited to this packet's bytes.
  if (hp_on) {
    if (!krvn_quic_hdr_protector_decrypt_fields(&el->hpr, &ptrs)) return drop();
    e->hpr_removed |= bit;
    PACKET again;
    if (!packet_buf_init(&again, start, static_cast<size_t>(end - start)) ||
        !krvn_quic_wire_decode_pkt_hdr(&again, qrx->short_conn_id_len, 0, 0, &rxe->hdr, nullptr))
      return drop();
  }

  const int space = static_cast<int>(krvn_quic_enc_level_to_pn_space(enc_level));
  uint64_t pn = 0;
  // The header carries only the low bytes of the number; the rest is rebuilt from the largest
  // number seen in this space. The result is unproven until decryption succeeds.
  if (!krvn_quic_wire_decode_pkt_hdr_pn(rxe->hdr.pn, rxe->hdr.pn_len(), qrx->largest_pn[space], &pn)) return drop();
  report(qrx, KRVN_SSL3_RT_QUIC_PACKET, start, static_cast<size_t>(rxe->hdr.data - start));

  // An Initial's token is kept in front of the payload.
  const size_t token_len = rxe->hdr.token != nullptr ? rxe->hdr.token_len : 0;
  if (token_len > 0) {
    KRVN_QRX_RXE *grown = rxe_reserve(rxe, token_len);
    if (grown == nullptr) return drop();
    rxe = grown;
    std::memcpy(rxe->data(), rxe->hdr.token, token_len);
    rxe->hdr.token = rxe->data();
  }
  // The length still includes the tag, so this is more than the plaintext needs. With a 20-byte
  // token, 1180 bytes of data and a 16-byte tag, 1200 bytes are reserved and 1164 bytes of
  // plaintext start at offset 20.
  KRVN_QRX_RXE *grown = token_len + rxe->hdr.len < token_len ? nullptr : rxe_reserve(rxe, token_len + rxe->hdr.len);
  if (grown == nullptr) {
    e->processed |= bit;
    rxe_to_free(qrx, rxe);
    return Step::kEnd;
  }
  rxe = grown;

  size_t dec_len = 0;
  uint64_t key_epoch = 0;
  // Taken only after the last reservation, because growing the record can move it.
  unsigned char *dst = rxe->data() + token_len;
  if (!qrx_decrypt(qrx, enc_level, rxe->hdr, pn, start, static_cast<size_t>(rxe->hdr.data - start), dst, &dec_len,
                   &key_epoch))
    return drop();
  // Asked after decryption, so the callback judges only numbers that were authenticated.
  if (qrx->validation_cb != nullptr && !qrx->validation_cb(pn, space, qrx->validation_cb_arg)) return drop();

  // The packet has passed its tag check, so a forged phase bit cannot start a key update. If the
  // update is not accepted, the start number and the callback are left alone.
  if (enc_level == KRVN_QUIC_ENC_LEVEL_1RTT && rxe->hdr.key_phase() != (el->key_epoch & 1) &&
      krvn_qrl_enc_level_set_key_update(&qrx->el_set, enc_level)) {
    qrx->cur_epoch_start_pn = pn;
    if (qrx->key_update_cb != nullptr) qrx->key_update_cb(pn, qrx->key_update_cb_arg);
  }

  e->processed |= bit;
  rxe->key_epoch = key_epoch;
  // Until here the header pointed into the datagram; now it points at the plaintext in the record.
  rxe->hdr.data = dst;
  rxe->hdr.len = static_cast<uint32_t>(dec_len);
  rxe->data_len = dec_len;
  rxe->pn = pn;
  // Raised only by accepted packets; a forged number would otherwise spoil the rebuilding of later
  // ones.
  if (pn > qrx->largest_pn[space]) qrx->largest_pn[space] = pn;
  rxe_to_pending(qrx, rxe, e);
  return Step::kNext;
}

void qrx_process_datagram(KRVN_QRX *qrx, QUIC_RX_DATAGRAM *e) {
  qrx->bytes_received += e->data_len;
  DatagramWalk w{e, {}, {}, false};
  if (e->data_len >= kMinPktLen && packet_buf_init(&w.pkt, e->data(), e->data_len)) {
    for (size_t i = 0; i < kMaxPktsPerDatagram && packet_remaining(&w.pkt) >= kMinPktLen; ++i)
      if (qrx_process_pkt(qrx, &w, i) == Step::kEnd) break;
  }

  krvn_quic_dlist_unlink(&qrx->urx_pending, e);
  // A datagram already counted may wait again even at the limit. With a limit of 2 and two
  // waiting, a third is released, while either of the two can return after another pass.
  if (w.need_defer && (e->deferred || qrx->num_deferred < qrx->max_deferred)) {
    if (!e->deferred) {
      e->deferred = 1;
      ++qrx->num_deferred;
    }
    krvn_quic_dlist_push_tail(&qrx->urx_deferred, e);
    return;
  }
  // No longer waiting, so its place in the count is freed before the datagram goes back.
  if (e->deferred) {
    e->deferred = 0;
    --qrx->num_deferred;
  }
  krvn_quic_demux_release_datagram(qrx->demux, e);
}

int qrx_sink_provide(QRL_SECRET_SINK *sink, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                     const unsigned char *secret, size_t secret_len) {
  // The cast relies on the sink being the first member of the receiver.
  return krvn_qrx_provide_secret(reinterpret_cast<KRVN_QRX *>(sink), enc_level, suite_id, md, secret, secret_len);
}

}  // namespace

KRVN_QRX *krvn_qrx_new(const KRVN_QRX_ARGS *args) {
  // Without a demultiplexer there would be nowhere to return datagrams to.
  if (args->demux == nullptr || args->max_deferred == 0) return nullptr;
  auto *qrx = static_cast<KRVN_QRX *>(KRVN_zalloc(sizeof(KRVN_QRX)));
  if (qrx == nullptr) return nullptr;
  qrx->sink.provide_secret = qrx_sink_provide;
  qrx->libctx = args->libctx;
  qrx->propq = args->propq;
  qrx->demux = args->demux;
  qrx->short_conn_id_len = args->short_conn_id_len;
  qrx->max_deferred = args->max_deferred;
  for (int i = 0; i < KRVN_QUIC_PN_SPACE_NUM; ++i) qrx->largest_pn[i] = args->init_largest_pn[i];
  qrx->init_key_phase_bit = args->init_key_phase_bit;
  return qrx;
}

// A packet still held by a reader is on neither record list, and its release touches the receiver,
// so readers must release their packets before this call. Unread datagrams go back to the
// demultiplexer, which must still exist.
void krvn_qrx_free(KRVN_QRX *qrx) {
  if (qrx == nullptr) return;
  krvn_quic_dlist_free(&qrx->rx_free);
  krvn_quic_dlist_free(&qrx->rx_pending);
  urxe_list_release(qrx, &qrx->urx_pending);
  urxe_list_release(qrx, &qrx->urx_deferred);
  for (uint32_t i = 0; i < KRVN_QUIC_ENC_LEVEL_NUM; ++i) krvn_qrl_enc_level_set_discard(&qrx->el_set, i);
  KRVN_free(qrx);
}

void krvn_qrx_inject_urxe(KRVN_QRX *qrx, QUIC_RX_DATAGRAM *urxe) {
  // Marks left from an earlier use of the datagram would make its packets be skipped or read as
  // unmasked.
  urxe->deferred = 0;
  urxe->processed = urxe->hpr_removed = 0;
  krvn_quic_dlist_push_tail(&qrx->urx_pending, urxe);
  report(qrx, KRVN_SSL3_RT_QUIC_DATAGRAM, urxe->data(), urxe->data_len);
}

int krvn_qrx_provide_secret(KRVN_QRX *qrx, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                            const unsigned char *secret, size_t secret_len) {
  if (enc_level >= KRVN_QUIC_ENC_LEVEL_NUM) return 0;
  if (!krvn_qrl_enc_level_set_provide_secret(&qrx->el_set, qrx->libctx, qrx->propq, enc_level, suite_id, md, secret,
                                             secret_len, qrx->init_key_phase_bit, 0))
    return 0;
  // All waiting datagrams are tried again, whatever level they wait for; those still without keys
  // are deferred once more.
  requeue_deferred(qrx);
  return 1;
}

int krvn_qrx_discard_enc_level(KRVN_QRX *qrx, uint32_t enc_level) {
  if (enc_level >= KRVN_QUIC_ENC_LEVEL_NUM) return 0;
  krvn_qrl_enc_level_set_discard(&qrx->el_set, enc_level);
  return 1;
}

int krvn_qrx_allow_1rtt_processing(KRVN_QRX *qrx) {
  // Permission is never taken back, and only the first call requeues the waiting datagrams.
  if (qrx->allow_1rtt) return 1;
  qrx->allow_1rtt = 1;
  requeue_deferred(qrx);
  return 1;
}

// Decodes datagrams only when no packet is ready, and then the whole queue at once. The loop ends
// because each pass takes its datagram off the queue, either to be released or to wait for keys.
int krvn_qrx_read_pkt(KRVN_QRX *qrx, KRVN_QRX_PKT **pkt) {
  if (qrx->rx_pending.head == nullptr)
    while (QUIC_RX_DATAGRAM *e = qrx->urx_pending.head) qrx_process_datagram(qrx, e);
  KRVN_QRX_RXE *rxe = qrx->rx_pending.head;
  if (rxe == nullptr) return 0;
  krvn_quic_dlist_unlink(&qrx->rx_pending, rxe);
  // The reader holds the first reference and must release it.
  rxe->refcount = 1;
  KRVN_QRX_PKT &p = rxe->pkt;
  p.hdr = &rxe->hdr;
  p.pn = rxe->pn;
  p.time = rxe->time;
  p.datagram_len = rxe->datagram_len;
  // An address of unspecified family is reported as null.
  p.peer = BIO_ADDR_family(&rxe->peer) != BSD_AF_UNSPEC ? &rxe->peer : nullptr;
  p.local = BIO_ADDR_family(&rxe->local) != BSD_AF_UNSPEC ? &rxe->local : nullptr;
  p.key_epoch = rxe->key_epoch;
  p.datagram_id = rxe->datagram_id;
  p.qrx = qrx;
  *pkt = &p;
  return 1;
}

// The count is a plain integer, so references must be taken and released under the caller's own
// locking.
void krvn_qrx_pkt_up_ref(KRVN_QRX_PKT *pkt) { ++reinterpret_cast<KRVN_QRX_RXE *>(pkt)->refcount; }

void krvn_qrx_pkt_release(KRVN_QRX_PKT *pkt) {
  if (pkt == nullptr) return;
  auto *rxe = reinterpret_cast<KRVN_QRX_RXE *>(pkt);
  // The last release keeps the record for reuse and does not free it. The next packet overwrites
  // its contents, so pointers into it must not be kept.
  if (--rxe->refcount == 0) rxe_to_free(pkt->qrx, rxe);
}

int krvn_qrx_processed_read_pending(KRVN_QRX *qrx) { return qrx->rx_pending.head != nullptr; }

// Also true while datagrams only wait for keys, so a true answer does not mean that reading would
// yield a packet.
int krvn_qrx_unprocessed_read_pending(KRVN_QRX *qrx) {
  return qrx->urx_pending.head != nullptr || qrx->urx_deferred.head != nullptr;
}

uint64_t krvn_qrx_get_bytes_received(KRVN_QRX *qrx, int clear) {
  const uint64_t v = qrx->bytes_received;
  if (clear) qrx->bytes_received = 0;
  return v;
}

// UINT64_MAX stands for having no 1-RTT keys.
uint64_t krvn_qrx_get_key_epoch(KRVN_QRX *qrx) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qrx->el_set, KRVN_QUIC_ENC_LEVEL_1RTT, 1);
  return el != nullptr ? el->key_epoch : UINT64_MAX;
}

// Ends the UPDATING state and, if normal is set, the COOLDOWN state as well. The state is read
// again for the second test, so one call can go through both. A call with nothing to end succeeds,
// but one without 1-RTT keys fails.
int krvn_qrx_key_update_timeout(KRVN_QRX *qrx, int normal) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qrx->el_set, KRVN_QUIC_ENC_LEVEL_1RTT, 1);
  if (el == nullptr) return 0;
  if (el->state == EL_STATE_UPDATING && !krvn_qrl_enc_level_set_key_update_done(&qrx->el_set, KRVN_QUIC_ENC_LEVEL_1RTT))
    return 0;
  if (normal && el->state == EL_STATE_COOLDOWN &&
      !krvn_qrl_enc_level_set_key_cooldown_done(&qrx->el_set, KRVN_QUIC_ENC_LEVEL_1RTT))
    return 0;
  return 1;
}

uint64_t krvn_qrx_get_cur_forged_pkt_count(KRVN_QRX *qrx) { return qrx->forged_pkt_count; }

// The limit depends on the level's cipher suite, while the count above runs over all levels
// together. Without keys there is no limit to report, hence UINT64_MAX.
uint64_t krvn_qrx_get_max_forged_pkt_count(KRVN_QRX *qrx, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qrx->el_set, enc_level, 1);
  return el != nullptr ? krvn_qrl_get_suite_max_forged_pkt(el->suite_id) : UINT64_MAX;
}

void krvn_qrx_set_late_validation_cb(KRVN_QRX *qrx, krvn_qrx_late_validation_cb cb, void *cb_arg) {
  qrx->validation_cb = cb;
  qrx->validation_cb_arg = cb_arg;
}

void krvn_qrx_set_key_update_cb(KRVN_QRX *qrx, krvn_qrx_key_update_cb cb, void *cb_arg) {
  qrx->key_update_cb = cb;
  qrx->key_update_cb_arg = cb_arg;
}

void krvn_qrx_set_msg_callback(KRVN_QRX *qrx, krvn_qrl_msg_cb_fn cb, SSL *msg_callback_ssl) {
  qrx->msg_callback = cb;
  qrx->msg_callback_ssl = msg_callback_ssl;
}

void krvn_qrx_set_msg_callback_arg(KRVN_QRX *qrx, void *arg) { qrx->msg_callback_arg = arg; }
