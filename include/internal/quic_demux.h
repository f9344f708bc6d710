// The receive end of a QUIC port: reads datagrams from the network BIO in
// batches of up to 32, stamps each with its receive time and a running
// number, reads the destination connection ID of its first packet and hands
// it to one default handler. It routes nothing itself.
//
// Every entry is one allocation, the record followed by its payload. The
// demultiplexer owns the entries on its free and pending lists; one handed
// to the handler belongs to the receiver until it is released or
// re-injected. Entries are recycled, never freed before the demultiplexer,
// so steady reception allocates nothing.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_DEMUX_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_DEMUX_H

#include <cstddef>
#include <cstdint>

#include "include/internal/bio_addr.h"
#include "include/internal/quic_types.h"
#include "include/internal/time.h"
#include "include/korvane/bio.h"

// Where an entry is.
#define KRVN_QUIC_DEMUX_STATE_FREE 0
#define KRVN_QUIC_DEMUX_STATE_PENDING 1
#define KRVN_QUIC_DEMUX_STATE_ISSUED 2

struct QUIC_RX_DATAGRAM {
  QUIC_RX_DATAGRAM *next, *prev;
  size_t data_len;
  size_t alloc_len;
  // The packet reader's own per-packet bookkeeping; cleared when it takes
  // the datagram.
  uint64_t processed, hpr_removed;
  uint64_t datagram_id;
  BIO_ADDR peer;
  BIO_ADDR local;  // cleared unless local addressing is in use
  KRVN_TIME time;
  unsigned char deferred;  // the packet reader's
  unsigned char demux_state;

  unsigned char *data() { return reinterpret_cast<unsigned char *>(this + 1); }
  const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(this + 1); }
};

struct QUIC_RX_DATAGRAM_LIST {
  QUIC_RX_DATAGRAM *head, *tail;
  size_t num;
};

typedef KRVN_TIME (*krvn_quic_demux_now_fn)(void *arg);
typedef void (*krvn_quic_demux_cb_fn)(QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *dcid);

struct QUIC_DEMUX {
  BIO *net_bio;  // not owned
  size_t short_conn_id_len;
  size_t mtu;  // payload size of new entries
  uint64_t next_datagram_id;
  krvn_quic_demux_now_fn now;
  void *now_arg;
  krvn_quic_demux_cb_fn default_cb;
  void *default_cb_arg;
  QUIC_RX_DATAGRAM_LIST free_list;
  QUIC_RX_DATAGRAM_LIST pending;
  int use_local_addr;
};

// What a pump or a dispatch reports.
#define KRVN_QUIC_DEMUX_PUMP_RES_OK 1
#define KRVN_QUIC_DEMUX_PUMP_RES_TRANSIENT_FAIL (-1)
#define KRVN_QUIC_DEMUX_PUMP_RES_PERMANENT_FAIL (-2)

// net_bio may be null; now may be null (receive times are then 0).
QUIC_DEMUX *krvn_quic_demux_new(BIO *net_bio, size_t short_conn_id_len, krvn_quic_demux_now_fn now,
                                void *now_arg);
void krvn_quic_demux_free(QUIC_DEMUX *demux);
void krvn_quic_demux_set_bio(QUIC_DEMUX *demux, BIO *net_bio);
// 0, and nothing changed, below 1200.
int krvn_quic_demux_set_mtu(QUIC_DEMUX *demux, size_t mtu);
void krvn_quic_demux_set_default_handler(QUIC_DEMUX *demux, krvn_quic_demux_cb_fn cb, void *cb_arg);
// Receives one batch (only when nothing is pending) and dispatches every
// pending datagram: 1, -1 on a transient failure (no BIO, a non-fatal
// receive error, whose errors are removed), -2 on a permanent one (memory,
// a fatal receive error, left queued).
int krvn_quic_demux_pump(QUIC_DEMUX *demux);
// Queues one datagram as if received and dispatches; 0 when memory runs out.
int krvn_quic_demux_inject(QUIC_DEMUX *demux, const unsigned char *buf, size_t buf_len, const BIO_ADDR *peer,
                           const BIO_ADDR *local);
void krvn_quic_demux_release_datagram(QUIC_DEMUX *demux, QUIC_RX_DATAGRAM *e);
// The entry is dispatched first at the next dispatch.
void krvn_quic_demux_reinject_datagram(QUIC_DEMUX *demux, QUIC_RX_DATAGRAM *e);
int krvn_quic_demux_has_pending(const QUIC_DEMUX *demux);

#endif
