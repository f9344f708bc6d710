// The QUIC packet sender.
#include "include/internal/quic_record_tx.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/internal/quic_dlist.h"
#include "include/internal/wpacket.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"

// One datagram buffer; its bytes follow the record in the same allocation.
struct KRVN_QTX_TXE {
  // Links for the queue that holds the buffer, pending or free. The buffer being filled hangs off
  // cons alone and is in neither queue.
  KRVN_QTX_TXE *next, *prev;
  // Bytes written so far. It must not change while the buffer is pending, because
  // qtx_retire_pending subtracts it from pending_bytes again.
  size_t data_len;
  // Room for datagram bytes behind the record, not counting the record itself.
  size_t alloc_len;
  BIO_ADDR peer, local;

  // The bytes start right behind the record, so a realloc that moves the record moves them too and
  // earlier pointers into them are dead.
  unsigned char *data() { return reinterpret_cast<unsigned char *>(this + 1); }
};

namespace {

// With less room than this, qtx_write answers kNoRoom before it looks at keys or lengths.
constexpr size_t kMinEncryptedRoom = 21;
constexpr size_t kMinClearRoom = 7;

// Gives back a buffer with room for n bytes, and txe itself if it is large enough. The realloc may
// move the record, so txe must be in no queue when it is passed in. On failure the result is null
// and txe is still valid and still the caller's.
KRVN_QTX_TXE *txe_reserve(KRVN_QTX_TXE *txe, size_t n) {
  if (txe != nullptr && txe->alloc_len >= n) return txe;
  const size_t size = krvn_quic_dlist_elem_size<KRVN_QTX_TXE>(n);
  if (size == 0) return nullptr;
  auto *grown = static_cast<KRVN_QTX_TXE *>(KRVN_realloc(txe, size));
  if (grown == nullptr) return nullptr;
  // Only a new record is zeroed. A grown one keeps its old fields, and qtx_ensure_cons overwrites
  // those that matter.
  if (txe == nullptr) std::memset(grown, 0, sizeof(*grown));
  grown->alloc_len = n;
  return grown;
}

// These two types carry no packet protection: they need no key and get no tag.
bool is_clear_type(unsigned int type) {
  return type == KRVN_QUIC_PKT_TYPE_RETRY || type == KRVN_QUIC_PKT_TYPE_VERSION_NEG;
}

bool addr_unspecified(const BIO_ADDR *a) { return a == nullptr || BIO_ADDR_family(a) == BSD_AF_UNSPEC; }

// Null and a cleared address mean the same here. Two unspecified addresses are equal, while a set
// one never equals an unspecified one.
bool addr_eq(const BIO_ADDR *a, const BIO_ADDR *b) {
  if (addr_unspecified(a) || addr_unspecified(b)) return addr_unspecified(a) && addr_unspecified(b);
  return std::memcmp(a, b, sizeof(BIO_ADDR)) == 0;
}

// The leading 1 stands for data sent; the frame handler passes 0 in the same place for data
// received.
void report(KRVN_QTX *qtx, int content_type, const unsigned char *buf, size_t len) {
  if (qtx->msg_callback != nullptr)
    qtx->msg_callback(1, KRVN_QUIC_VERSION_1, content_type, buf, len, qtx->msg_callback_ssl, qtx->msg_callback_arg);
}

// The open datagram, or a buffer from the free queue or a new one, at
// least mdpl bytes.
KRVN_QTX_TXE *qtx_ensure_cons(KRVN_QTX *qtx, const KRVN_QTX_PKT *pkt) {
  if (qtx->cons != nullptr) return qtx->cons;
  KRVN_QTX_TXE *txe = qtx->free.head;
  // Taken out of the queue before txe_reserve, since a realloc that moves the record would leave
  // its neighbours pointing at freed memory.
  if (txe != nullptr) krvn_quic_dlist_unlink(&qtx->free, txe);
  KRVN_QTX_TXE *grown = txe_reserve(txe, qtx->mdpl);
  if (grown == nullptr) {
    // A failed realloc leaves the old buffer intact, so it goes back to the queue instead of
    // leaking.
    if (txe != nullptr) krvn_quic_dlist_push_tail(&qtx->free, txe);
    return nullptr;
  }
  // A recycled buffer still has the length of its last datagram.
  grown->data_len = 0;
  if (pkt->peer != nullptr)
    grown->peer = *pkt->peer;
  else
    BIO_ADDR_clear(&grown->peer);
  if (pkt->local != nullptr)
    grown->local = *pkt->local;
  else
    BIO_ADDR_clear(&grown->local);
  qtx->cons = grown;
  qtx->cons_count = 0;
  return grown;
}

// Encrypts the payload to out, puts the tag behind it and then masks the header in place. The
// header must be fully encoded by now, and out needs room for payload plus tag, which qtx_write
// has checked. op_count grows only for a packet that got through all steps.
int qtx_encrypt_into_txe(KRVN_QTX *qtx, uint32_t enc_level, const unsigned char *hdr, size_t hdr_len,
                         const KRVN_QTX_IOVEC *iovec, size_t num_iovec, uint64_t pn, unsigned char *out,
                         QUIC_PKT_HDR_PTRS *ptrs) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qtx->el_set, enc_level, 1);
  KRVN_RAISE_RETURN_IF(el == nullptr, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  // A cipher suite limits how many packets one key may protect. Once the count reaches that limit
  // nothing more is encrypted under this key.
  KRVN_RAISE_RETURN_IF(el->op_count >= krvn_qrl_get_suite_max_pkt(el->suite_id), ERR_LIB_SSL,
                       SSL_R_MAXIMUM_ENCRYPTED_PKTS_REACHED, 0);
  EVP_CIPHER_CTX *ctx = el->cctx[0];
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  unsigned char nonce[KRVN_QRL_MAX_IV_LEN];
  // The nonce comes from the packet number, so one packet number must not be used twice under the
  // same key.
  KRVN_RAISE_RETURN_IF(!krvn_qrl_enc_level_nonce(el, 0, pn, nonce), ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);

  int l = 0;
  // The context already has its cipher and key, so only the nonce is set. A null output pointer
  // feeds the header in as associated data: authenticated, not encrypted.
  KRVN_RAISE_RETURN_IF(EVP_CipherInit_ex2(ctx, nullptr, nullptr, nonce, 1, nullptr) != 1 ||
                           EVP_CipherUpdate(ctx, nullptr, &l, hdr, static_cast<int>(hdr_len)) != 1,
                       ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  size_t done = 0;
  for (size_t i = 0; i < num_iovec; ++i) {
    if (iovec[i].buf_len == 0) continue;
    KRVN_RAISE_RETURN_IF(
        EVP_CipherUpdate(ctx, out + done, &l, iovec[i].buf, static_cast<int>(iovec[i].buf_len)) != 1, ERR_LIB_SSL,
        ERR_R_EVP_LIB, 0);
    done += static_cast<size_t>(l);
  }
  KRVN_RAISE_RETURN_IF(EVP_CipherFinal_ex(ctx, out + done, &l) != 1, ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  done += static_cast<size_t>(l);
  // The tag lands directly behind the ciphertext, in the tag_len bytes that qtx_write added to the
  // payload length.
  KRVN_RAISE_RETURN_IF(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(el->tag_len), out + done) != 1,
                       ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  // This has to come last. Header protection samples the ciphertext, and it masks header bytes
  // that the AEAD had to authenticate in their plain form.
  if (!krvn_quic_hdr_protector_encrypt_fields(&el->hpr, ptrs)) return 0;
  ++el->op_count;
  return 1;
}

// kNoRoom is kept apart from kFail because it alone makes krvn_qtx_write_pkt try again in a fresh
// datagram.
enum class Write { kOk, kNoRoom, kFail };

// One attempt at writing the packet into the open datagram.
Write qtx_write(KRVN_QTX *qtx, const KRVN_QTX_PKT *pkt, int enc_level) {
  KRVN_QTX_TXE *txe = qtx_ensure_cons(qtx, pkt);
  if (txe == nullptr) return Write::kFail;

  QUIC_PKT_HDR *hdr = pkt->hdr;
  const KRVN_QTX_IOVEC *iovec = pkt->iovec;
  size_t num_iovec = pkt->num_iovec;
  // The callback may put another header and payload in place of the packet's own, so the code
  // below uses hdr and iovec. When a packet is retried in a fresh datagram, the callback runs a
  // second time for it.
  if (qtx->mutatecb != nullptr &&
      !qtx->mutatecb(pkt->hdr, pkt->iovec, pkt->num_iovec, &hdr, &iovec, &num_iovec, qtx->mutatearg))
    return Write::kFail;

  const bool clear = is_clear_type(hdr->type());
  const size_t room = txe->alloc_len - txe->data_len;
  const size_t before = txe->data_len;
  Write res = Write::kFail;
  // The loop runs once. It is there so that a break can leave early and still reach the cleanup
  // behind it.
  do {
    if (room < (clear ? kMinClearRoom : kMinEncryptedRoom)) {
      res = Write::kNoRoom;
      break;
    }
    QRL_ENC_LEVEL *el = clear ? nullptr : krvn_qrl_enc_level_set_get(&qtx->el_set, static_cast<uint32_t>(enc_level), 1);
    if (!clear && el == nullptr) break;
    // The key phase is the lowest bit of the key epoch: epoch 3 sends 1, epoch 4 sends 0.
    if (hdr->type() == KRVN_QUIC_PKT_TYPE_1RTT) hdr->set_key_phase(static_cast<unsigned int>(el->key_epoch & 1));
    size_t payload_len = 0;
    for (size_t i = 0; i < num_iovec; ++i) payload_len += iovec[i].buf_len;
    // A packet must carry at least one payload byte; the frame handler treats an empty one as a
    // protocol violation.
    if (payload_len == 0) break;
    // The length in the header covers the tag as well: 1000 bytes with a 16-byte tag are announced
    // as 1016.
    if (!clear) payload_len += el->tag_len;
    if (payload_len > UINT32_MAX) break;
    hdr->data = nullptr;
    hdr->len = static_cast<uint32_t>(payload_len);
    const size_t hdr_len = krvn_quic_wire_get_encoded_pkt_hdr_len(hdr->dst_conn_id.id_len, hdr);
    if (hdr_len == 0) break;
    // Tested before a byte is written. With 1200 bytes of room, a 30-byte header and a payload of
    // 1180 need 1210, and the result is kNoRoom.
    if (hdr_len + payload_len > room) {
      res = Write::kNoRoom;
      break;
    }
    if (!clear && !krvn_quic_wire_encode_pkt_hdr_pn(pkt->pn, hdr->pn, hdr->pn_len())) break;

    unsigned char *start = txe->data() + txe->data_len;
    WPACKET w;
    QUIC_PKT_HDR_PTRS ptrs{};
    size_t written = 0;
    if (!wpacket_init_static_len(&w, start, room, 0)) break;
    const int encoded = krvn_quic_wire_encode_pkt_hdr(&w, hdr->dst_conn_id.id_len, hdr, &ptrs) &&
                        wpacket_get_total_written(&w, &written);
    // Cleaned up whether or not the encoding worked, which is why the result is tested only
    // afterwards.
    wpacket_cleanup(&w);
    if (!encoded) break;
    // Reported at this point because the header is still readable; the encryption step masks it in
    // place.
    report(qtx, KRVN_SSL3_RT_QUIC_PACKET, start, written);
    txe->data_len += written;

    if (clear) {
      for (size_t i = 0; i < num_iovec; ++i) {
        if (iovec[i].buf_len > 0) std::memcpy(txe->data() + txe->data_len, iovec[i].buf, iovec[i].buf_len);
        txe->data_len += iovec[i].buf_len;
      }
    } else {
      if (!qtx_encrypt_into_txe(qtx, static_cast<uint32_t>(enc_level), start, written, iovec, num_iovec, pkt->pn,
                                start + written, &ptrs))
        break;
      txe->data_len += payload_len;
    }
    if (qtx->get_qlog_cb != nullptr) qtx->get_qlog_cb(qtx->get_qlog_cb_arg);
    res = Write::kOk;
  } while (false);

  // Runs after success and failure alike, as the counterpart of the mutatecb call above.
  if (qtx->finishmutatecb != nullptr) qtx->finishmutatecb(qtx->mutatearg);
  // Cuts a half-written packet off again. Packets written earlier into the same datagram are not
  // touched.
  if (res != Write::kOk) txe->data_len = before;
  return res;
}

// The cast from sink to sender is right only as long as sink is the first member of KRVN_QTX.
int qtx_sink_provide(QRL_SECRET_SINK *sink, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                     const unsigned char *secret, size_t secret_len) {
  return krvn_qtx_provide_secret(reinterpret_cast<KRVN_QTX *>(sink), enc_level, suite_id, md, secret, secret_len);
}

// The pending datagram taken off the queue and its buffer put on free.
void qtx_retire_pending(KRVN_QTX *qtx, KRVN_QTX_TXE *txe) {
  krvn_quic_dlist_unlink(&qtx->pending, txe);
  --qtx->pending_count;
  qtx->pending_bytes -= txe->data_len;
  // The bytes stay as they are until qtx_ensure_cons takes the buffer again; krvn_qtx_pop_net
  // depends on that.
  krvn_quic_dlist_push_tail(&qtx->free, txe);
}

// The message borrows its data and address pointers from the buffer and owns nothing. An
// unspecified address is passed as null.
void fill_msg(KRVN_QTX_TXE *txe, BIO_MSG *msg) {
  msg->data = txe->data();
  msg->data_len = static_cast<uint32_t>(txe->data_len);
  msg->peer = addr_unspecified(&txe->peer) ? nullptr : &txe->peer;
  msg->local = addr_unspecified(&txe->local) ? nullptr : &txe->local;
  msg->flags = 0;
}

}  // namespace

KRVN_QTX *krvn_qtx_new(const KRVN_QTX_ARGS *args) {
  if (args->mdpl < KRVN_QUIC_MIN_INITIAL_DGRAM_LEN) return nullptr;
  // Zeroed memory is the valid starting state: empty queues, no open datagram, no callbacks.
  auto *qtx = static_cast<KRVN_QTX *>(KRVN_zalloc(sizeof(KRVN_QTX)));
  if (qtx == nullptr) return nullptr;
  qtx->sink.provide_secret = qtx_sink_provide;
  qtx->libctx = args->libctx;
  qtx->propq = args->propq;
  qtx->bio = args->bio;
  qtx->mdpl = args->mdpl;
  qtx->get_qlog_cb = args->get_qlog_cb;
  qtx->get_qlog_cb_arg = args->get_qlog_cb_arg;
  return qtx;
}

void krvn_qtx_free(KRVN_QTX *qtx) {
  if (qtx == nullptr) return;
  krvn_quic_dlist_free(&qtx->pending);
  krvn_quic_dlist_free(&qtx->free);
  // The open datagram is in neither queue and has to be freed by itself. Datagrams still pending
  // are dropped unsent, and the BIO is left to its owner.
  KRVN_free(qtx->cons);
  for (uint32_t i = 0; i < KRVN_QUIC_ENC_LEVEL_NUM; ++i) krvn_qrl_enc_level_set_discard(&qtx->el_set, i);
  KRVN_free(qtx);
}

void krvn_qtx_set_mutator(KRVN_QTX *qtx, krvn_qtx_mutatecb mutatecb, krvn_qtx_finishmutatecb finishmutatecb,
                          void *mutatearg) {
  qtx->mutatecb = mutatecb;
  qtx->finishmutatecb = finishmutatecb;
  qtx->mutatearg = mutatearg;
}

void krvn_qtx_set_qlog_cb(KRVN_QTX *qtx, krvn_qtx_qlog_cb get_qlog_cb, void *get_qlog_cb_arg) {
  qtx->get_qlog_cb = get_qlog_cb;
  qtx->get_qlog_cb_arg = get_qlog_cb_arg;
}

int krvn_qtx_set_bio(KRVN_QTX *qtx, BIO *bio) {
  qtx->bio = bio;
  return 1;
}

int krvn_qtx_set_mdpl(KRVN_QTX *qtx, size_t mdpl) {
  if (mdpl < KRVN_QUIC_MIN_INITIAL_DGRAM_LEN) return 0;
  // Used when the next buffer is set up; a datagram already open keeps the size it has.
  qtx->mdpl = mdpl;
  return 1;
}

size_t krvn_qtx_get_mdpl(KRVN_QTX *qtx) { return qtx->mdpl; }

int krvn_qtx_provide_secret(KRVN_QTX *qtx, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                            const unsigned char *secret, size_t secret_len) {
  if (enc_level >= KRVN_QUIC_ENC_LEVEL_NUM) return 0;
  return krvn_qrl_enc_level_set_provide_secret(&qtx->el_set, qtx->libctx, qtx->propq, enc_level, suite_id, md, secret,
                                               secret_len, 0, 1);
}

int krvn_qtx_discard_enc_level(KRVN_QTX *qtx, uint32_t enc_level) {
  if (enc_level >= KRVN_QUIC_ENC_LEVEL_NUM) return 0;
  krvn_qrl_enc_level_set_discard(&qtx->el_set, enc_level);
  return 1;
}

int krvn_qtx_is_enc_level_provisioned(KRVN_QTX *qtx, uint32_t enc_level) {
  return krvn_qrl_enc_level_set_get(&qtx->el_set, enc_level, 1) != nullptr;
}

int krvn_qtx_calculate_ciphertext_payload_len(KRVN_QTX *qtx, uint32_t enc_level, size_t plaintext_len,
                                              size_t *ciphertext_len) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qtx->el_set, enc_level, 1);
  *ciphertext_len = 0;
  if (el == nullptr) return 0;
  *ciphertext_len = plaintext_len + el->tag_len;
  return 1;
}

int krvn_qtx_calculate_plaintext_payload_len(KRVN_QTX *qtx, uint32_t enc_level, size_t ciphertext_len,
                                             size_t *plaintext_len) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qtx->el_set, enc_level, 1);
  *plaintext_len = 0;
  // The ciphertext must be longer than the tag. With a 16-byte tag, 17 bytes give a plaintext of
  // 1, while 16 bytes are refused and leave the result at 0.
  if (el == nullptr || ciphertext_len <= el->tag_len) return 0;
  *plaintext_len = ciphertext_len - el->tag_len;
  return 1;
}

int krvn_qtx_write_pkt(KRVN_QTX *qtx, const KRVN_QTX_PKT *pkt) {
  if (pkt->hdr == nullptr) return 0;
  const unsigned int type = pkt->hdr->type();
  const int enc_level = krvn_qrl_enc_level_of_pkt_type(type);
  if (is_clear_type(type)) {
    // Retry and Version Negotiation travel alone: the open datagram is closed here, and their own
    // is closed after the write.
    krvn_qtx_finish_dgram(qtx);
  } else {
    if (enc_level < 0 || !krvn_qtx_is_enc_level_provisioned(qtx, static_cast<uint32_t>(enc_level))) return 0;
    // A datagram goes to one pair of addresses, so a packet for another pair closes the one that
    // has data.
    if (qtx->cons != nullptr && qtx->cons->data_len > 0 &&
        (!addr_eq(pkt->peer, &qtx->cons->peer) || !addr_eq(pkt->local, &qtx->cons->local)))
      krvn_qtx_finish_dgram(qtx);
  }

  // Recorded before the write. A retry helps only if earlier packets used up the room; an empty
  // buffer would give the same answer again.
  const bool was_open = qtx->cons != nullptr && qtx->cons->data_len > 0;
  Write res = qtx_write(qtx, pkt, enc_level);
  if (res == Write::kNoRoom && was_open) {
    krvn_qtx_finish_dgram(qtx);
    res = qtx_write(qtx, pkt, enc_level);
  }
  if (res != Write::kOk) return 0;

  ++qtx->cons_count;
  // A 1-RTT packet has a short header without a length field, so nothing can follow it in the
  // datagram.
  if (is_clear_type(type) || type == KRVN_QUIC_PKT_TYPE_1RTT || (pkt->flags & KRVN_QTX_PKT_FLAG_COALESCE) == 0)
    krvn_qtx_finish_dgram(qtx);
  return 1;
}

// Harmless when no datagram is open. An empty buffer returns to the free queue, as there is
// nothing to send.
void krvn_qtx_finish_dgram(KRVN_QTX *qtx) {
  KRVN_QTX_TXE *txe = qtx->cons;
  if (txe == nullptr) return;
  if (txe->data_len > 0) {
    krvn_quic_dlist_push_tail(&qtx->pending, txe);
    ++qtx->pending_count;
    qtx->pending_bytes += txe->data_len;
  } else {
    krvn_quic_dlist_push_tail(&qtx->free, txe);
  }
  qtx->cons = nullptr;
  qtx->cons_count = 0;
  ++qtx->datagram_count;
}

// Returns 1 if nothing was pending or something was sent, -1 if the BIO took nothing for now, and
// -2 without a BIO or after a lasting error.
int krvn_qtx_flush_net(KRVN_QTX *qtx) {
  if (qtx->pending.head == nullptr) return 1;
  if (qtx->bio == nullptr) return -2;
  bool sent_any = false;
  while (qtx->pending.head != nullptr) {
    BIO_MSG msg[KRVN_QUIC_MMSG_BATCH];
    size_t num = 0;
    for (KRVN_QTX_TXE *t = qtx->pending.head; t != nullptr && num < KRVN_QUIC_MMSG_BATCH; t = t->next)
      fill_msg(t, &msg[num++]);
    // The mark lets a transient error be removed from the error queue without touching older
    // entries; a lasting error stays there for the caller.
    ERR_set_mark();
    size_t written = 0;
    if (!BIO_sendmmsg(qtx->bio, msg, sizeof(BIO_MSG), num, 0, &written)) {
      if (BIO_err_is_non_fatal(ERR_peek_last_error())) {
        ERR_pop_to_mark();
        break;
      }
      ERR_clear_last_mark();
      return -2;
    }
    ERR_clear_last_mark();
    // No progress without an error: stopping here keeps the loop from spinning.
    if (written == 0) break;
    // The BIO may take fewer than num messages. Those it took come off the head, so the rest stay
    // queued in order.
    for (size_t i = 0; i < written; ++i) {
      KRVN_QTX_TXE *t = qtx->pending.head;
      report(qtx, KRVN_SSL3_RT_QUIC_DATAGRAM, t->data(), t->data_len);
      qtx_retire_pending(qtx, t);
    }
    sent_any = true;
  }
  return sent_any ? 1 : -1;
}

int krvn_qtx_pop_net(KRVN_QTX *qtx, BIO_MSG *msg) {
  KRVN_QTX_TXE *txe = qtx->pending.head;
  if (txe == nullptr) return 0;
  fill_msg(txe, msg);
  // The buffer is on the free queue when the caller sees msg, so the data must be used before
  // another packet is written or the sender is freed.
  qtx_retire_pending(qtx, txe);
  return 1;
}

size_t krvn_qtx_get_queue_len_datagrams(KRVN_QTX *qtx) { return qtx->pending_count; }

size_t krvn_qtx_get_queue_len_bytes(KRVN_QTX *qtx) { return static_cast<size_t>(qtx->pending_bytes); }

size_t krvn_qtx_get_cur_dgram_len_bytes(KRVN_QTX *qtx) { return qtx->cons != nullptr ? qtx->cons->data_len : 0; }

size_t krvn_qtx_get_unflushed_pkt_count(KRVN_QTX *qtx) { return qtx->cons_count; }

int krvn_qtx_trigger_key_update(KRVN_QTX *qtx) {
  return krvn_qrl_enc_level_set_key_update(&qtx->el_set, KRVN_QUIC_ENC_LEVEL_1RTT);
}

uint64_t krvn_qtx_get_cur_epoch_pkt_count(KRVN_QTX *qtx, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qtx->el_set, enc_level, 1);
  // Without a key for the level, both this count and the maximum below read UINT64_MAX.
  return el != nullptr ? el->op_count : UINT64_MAX;
}

uint64_t krvn_qtx_get_max_epoch_pkt_count(KRVN_QTX *qtx, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qtx->el_set, enc_level, 1);
  return el != nullptr ? krvn_qrl_get_suite_max_pkt(el->suite_id) : UINT64_MAX;
}

uint64_t krvn_qtx_get_key_epoch(KRVN_QTX *qtx) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(&qtx->el_set, KRVN_QUIC_ENC_LEVEL_1RTT, 1);
  // The result 0 also stands for missing 1-RTT keys, so it does not prove that a key exists.
  return el != nullptr ? el->key_epoch : 0;
}

void krvn_qtx_set_msg_callback(KRVN_QTX *qtx, krvn_qrl_msg_cb_fn cb, SSL *msg_callback_ssl) {
  qtx->msg_callback = cb;
  qtx->msg_callback_ssl = msg_callback_ssl;
}

void krvn_qtx_set_msg_callback_arg(KRVN_QTX *qtx, void *arg) { qtx->msg_callback_arg = arg; }
