// The datagram demultiplexer.
#include "include/internal/quic_demux.h"

#include <cstring>

#include "include/internal/quic_dlist.h"
#include "include/internal/quic_wire_pkt.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Reads datagrams from a BIO in batches, or takes them from a caller's buffer, and passes each to
// the default handler with its destination connection ID. Entries are reused: they wait on the
// free list, move to the pending list once filled, and are on neither list while the handler holds
// them. The handler's side returns an entry by releasing it, or reinjects it to have it dispatched
// again. The pump reads from the network only when nothing is pending.
QUIC_RX_DATAGRAM *demux_alloc_datagram(QUIC_DEMUX *demux, size_t alloc_len) {
  const size_t size = krvn_quic_dlist_elem_size<QUIC_RX_DATAGRAM>(alloc_len);
  if (size == 0) return nullptr;
  auto *e = static_cast<QUIC_RX_DATAGRAM *>(KRVN_malloc(size));
  if (e == nullptr) return nullptr;
  // Zeroes the header only, not the payload behind it. This also sets the state that
  // demux_resize_datagram later checks against FREE.
  std::memset(e, 0, sizeof(*e));
  e->alloc_len = alloc_len;
  krvn_quic_dlist_push_tail(&demux->free_list, e);
  return e;
}

// A free entry grown to alloc_len, in its old place on the free list; null,
// with the old entry left there, on failure.
QUIC_RX_DATAGRAM *demux_resize_datagram(QUIC_DEMUX *demux, QUIC_RX_DATAGRAM *e, size_t alloc_len) {
  if (e->demux_state != KRVN_QUIC_DEMUX_STATE_FREE) return nullptr;
  const size_t size = krvn_quic_dlist_elem_size<QUIC_RX_DATAGRAM>(alloc_len);
  if (size == 0) return nullptr;
  QUIC_RX_DATAGRAM *prev = e->prev;
  // Unlinked first because realloc may move the entry, which would leave its neighbours pointing
  // at freed memory.
  krvn_quic_dlist_unlink(&demux->free_list, e);
  auto *grown = static_cast<QUIC_RX_DATAGRAM *>(KRVN_realloc(e, size));
  if (grown == nullptr) {
    krvn_quic_dlist_insert_after(&demux->free_list, prev, e);
    return nullptr;
  }
  grown->alloc_len = alloc_len;
  krvn_quic_dlist_insert_after(&demux->free_list, prev, grown);
  return grown;
}

// Entries allocated before a failure stay on the free list for a later call.
int demux_ensure_free(QUIC_DEMUX *demux, size_t min_num) {
  while (demux->free_list.num < min_num)
    if (demux_alloc_datagram(demux, demux->mtu) == nullptr) return 0;
  return 1;
}

KRVN_TIME demux_now(const QUIC_DEMUX *demux) { return demux->now != nullptr ? demux->now(demux->now_arg) : 0; }

void demux_make_pending(QUIC_DEMUX *demux, QUIC_RX_DATAGRAM *e, KRVN_TIME now) {
  e->time = now;
  e->datagram_id = demux->next_datagram_id++;
  krvn_quic_dlist_unlink(&demux->free_list, e);
  krvn_quic_dlist_push_tail(&demux->pending, e);
  e->demux_state = KRVN_QUIC_DEMUX_STATE_PENDING;
}

int demux_recv(QUIC_DEMUX *demux) {
  BIO_MSG msg[KRVN_QUIC_MMSG_BATCH];
  QUIC_RX_DATAGRAM *entries[KRVN_QUIC_MMSG_BATCH];
  size_t num = 0;
  for (QUIC_RX_DATAGRAM *e = demux->free_list.head; e != nullptr && num < KRVN_QUIC_MMSG_BATCH; e = e->next) {
    if (e->alloc_len < demux->mtu) {
      // The MTU may have grown since this entry was allocated. The entry may move, so its
      // addresses are put into msg only after this step.
      e = demux_resize_datagram(demux, e, demux->mtu);
      if (e == nullptr) return KRVN_QUIC_DEMUX_PUMP_RES_PERMANENT_FAIL;
    }
    BIO_ADDR_clear(&e->peer);
    BIO_ADDR_clear(&e->local);
    msg[num].data = e->data();
    msg[num].data_len = static_cast<uint32_t>(e->alloc_len);
    msg[num].peer = &e->peer;
    msg[num].local = demux->use_local_addr ? &e->local : nullptr;
    msg[num].flags = 0;
    entries[num++] = e;
  }

  // The mark lets a transient failure, such as having nothing to read, drop just the errors raised
  // by this call. A permanent failure keeps them for the caller.
  ERR_set_mark();
  size_t received = 0;
  if (!BIO_recvmmsg(demux->net_bio, msg, sizeof(BIO_MSG), num, 0, &received)) {
    if (BIO_err_is_non_fatal(ERR_peek_last_error())) {
      ERR_pop_to_mark();
      return KRVN_QUIC_DEMUX_PUMP_RES_TRANSIENT_FAIL;
    }
    ERR_clear_last_mark();
    return KRVN_QUIC_DEMUX_PUMP_RES_PERMANENT_FAIL;
  }
  ERR_clear_last_mark();

  const KRVN_TIME now = demux_now(demux);
  // Entries are filled in array order and queued at the tail, so datagram IDs rise in the order
  // received. Unused entries never left the free list.
  for (size_t i = 0; i < received; ++i) {
    entries[i]->data_len = msg[i].data_len;
    demux_make_pending(demux, entries[i], now);
  }
  return KRVN_QUIC_DEMUX_PUMP_RES_OK;
}

void demux_process_pending(QUIC_DEMUX *demux) {
  QUIC_RX_DATAGRAM *e = demux->pending.head;
  QUIC_CONN_ID dcid;
  const int have_dcid = krvn_quic_wire_peek_dcid(e->data(), e->data_len, demux->short_conn_id_len, &dcid);
  krvn_quic_dlist_unlink(&demux->pending, e);
  if (demux->default_cb == nullptr) {
    e->demux_state = KRVN_QUIC_DEMUX_STATE_FREE;
    krvn_quic_dlist_push_tail(&demux->free_list, e);
    return;
  }
  e->demux_state = KRVN_QUIC_DEMUX_STATE_ISSUED;
  // The handler now owns the entry, but dcid lives on this stack frame and is valid only during
  // the call. It gets null when no connection ID could be read.
  demux->default_cb(e, demux->default_cb_arg, have_dcid ? &dcid : nullptr);
}

// The head is read afresh each time round, so a datagram that the handler reinjects is the next
// one processed.
int demux_dispatch(QUIC_DEMUX *demux) {
  while (demux->pending.head != nullptr) demux_process_pending(demux);
  return KRVN_QUIC_DEMUX_PUMP_RES_OK;
}

}  // namespace

QUIC_DEMUX *krvn_quic_demux_new(BIO *net_bio, size_t short_conn_id_len, krvn_quic_demux_now_fn now,
                                void *now_arg) {
  auto *demux = static_cast<QUIC_DEMUX *>(KRVN_zalloc(sizeof(QUIC_DEMUX)));
  if (demux == nullptr) return nullptr;
  demux->net_bio = net_bio;
  demux->short_conn_id_len = short_conn_id_len;
  demux->mtu = 1500;
  demux->now = now;
  demux->now_arg = now_arg;
  // Local addresses are requested only if the BIO both reports the capability and accepts enabling
  // it; otherwise demux_recv passes a null local address.
  if (net_bio != nullptr && BIO_ctrl(net_bio, BIO_CTRL_DGRAM_GET_LOCAL_ADDR_CAP, 0, nullptr) > 0 &&
      BIO_ctrl(net_bio, BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE, 1, nullptr) > 0)
    demux->use_local_addr = 1;
  return demux;
}

// A datagram still held by a handler is on neither list and is not reached here, so it must be
// released beforehand. The BIO is left to its owner.
void krvn_quic_demux_free(QUIC_DEMUX *demux) {
  if (demux == nullptr) return;
  krvn_quic_dlist_free(&demux->free_list);
  krvn_quic_dlist_free(&demux->pending);
  KRVN_free(demux);
}

void krvn_quic_demux_set_bio(QUIC_DEMUX *demux, BIO *net_bio) {
  demux->net_bio = net_bio;
  if (net_bio == nullptr) return;
  const long mtu = BIO_ctrl(net_bio, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr);
  // A reported MTU below the minimum is ignored and the previous value stays.
  if (mtu >= KRVN_QUIC_MIN_INITIAL_DGRAM_LEN) demux->mtu = static_cast<size_t>(mtu);
}

// Entries already allocated are not touched; demux_recv grows the ones that are too small when it
// next uses them.
int krvn_quic_demux_set_mtu(QUIC_DEMUX *demux, size_t mtu) {
  if (mtu < KRVN_QUIC_MIN_INITIAL_DGRAM_LEN) return 0;
  demux->mtu = mtu;
  return 1;
}

void krvn_quic_demux_set_default_handler(QUIC_DEMUX *demux, krvn_quic_demux_cb_fn cb, void *cb_arg) {
  demux->default_cb = cb;
  demux->default_cb_arg = cb_arg;
}

int krvn_quic_demux_pump(QUIC_DEMUX *demux) {
  // Datagrams left pending, for instance by a reinjection outside a dispatch, are delivered first,
  // without reading the BIO in this call.
  if (demux->pending.head == nullptr) {
    if (!demux_ensure_free(demux, KRVN_QUIC_MMSG_BATCH)) return KRVN_QUIC_DEMUX_PUMP_RES_PERMANENT_FAIL;
    if (demux->net_bio == nullptr) return KRVN_QUIC_DEMUX_PUMP_RES_TRANSIENT_FAIL;
    const int ret = demux_recv(demux);
    if (ret != KRVN_QUIC_DEMUX_PUMP_RES_OK) return ret;
  }
  return demux_dispatch(demux);
}

int krvn_quic_demux_inject(QUIC_DEMUX *demux, const unsigned char *buf, size_t buf_len, const BIO_ADDR *peer,
                           const BIO_ADDR *local) {
  if (!demux_ensure_free(demux, 1)) return 0;
  QUIC_RX_DATAGRAM *e = demux->free_list.head;
  // A buffer larger than the entry grows it for good: 2000 bytes into a 1500-byte entry leaves a
  // 2000-byte one for reuse.
  if (e->alloc_len < buf_len) {
    e = demux_resize_datagram(demux, e, buf_len);
    if (e == nullptr) return 0;
  }
  if (buf_len > 0) std::memcpy(e->data(), buf, buf_len);
  e->data_len = buf_len;
  if (peer != nullptr)
    e->peer = *peer;
  else
    BIO_ADDR_clear(&e->peer);
  if (local != nullptr)
    e->local = *local;
  else
    BIO_ADDR_clear(&e->local);
  demux_make_pending(demux, e, demux_now(demux));
  // The handler runs before this returns, for this datagram and any others already pending.
  return demux_dispatch(demux) == KRVN_QUIC_DEMUX_PUMP_RES_OK;
}

// The entry must be on no list, as when a handler holds it; linking one that is still queued would
// corrupt both lists.
void krvn_quic_demux_release_datagram(QUIC_DEMUX *demux, QUIC_RX_DATAGRAM *e) {
  e->demux_state = KRVN_QUIC_DEMUX_STATE_FREE;
  krvn_quic_dlist_push_tail(&demux->free_list, e);
}

// Goes to the head of the pending list, ahead of later arrivals, and keeps its original time and
// ID. Nothing is dispatched until the next pump or inject, or until a dispatch already running
// gets to it.
void krvn_quic_demux_reinject_datagram(QUIC_DEMUX *demux, QUIC_RX_DATAGRAM *e) {
  e->demux_state = KRVN_QUIC_DEMUX_STATE_PENDING;
  krvn_quic_dlist_insert_after(&demux->pending, static_cast<QUIC_RX_DATAGRAM *>(nullptr), e);
}

int krvn_quic_demux_has_pending(const QUIC_DEMUX *demux) { return demux->pending.head != nullptr; }
