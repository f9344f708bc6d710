// One network endpoint of a QUIC engine: the pair of network BIOs, the
// datagram demultiplexer that reads from one of them, the connection IDs
// and reset tokens of all the port's channels, and the channels
// themselves. The engine ticks its ports; a port reads the network (once
// there is something to hear), routes each datagram to its channel and
// ticks every channel.
//
// A port fails for good on a permanent network error: it routes nothing
// more, its channels are terminated and the error queue of that moment is
// kept for them to give back.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_PORT_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_PORT_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_demux.h"
#include "include/internal/quic_lcidm.h"
#include "include/internal/quic_reactor.h"
#include "include/internal/quic_srtm.h"
#include "include/internal/threads.h"
#include "include/internal/time.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"

struct QUIC_ENGINE;
struct QUIC_CHANNEL;

// A port that takes connections from any number of peers; without it
// the port carries one connection.
#define KRVN_QUIC_PORT_FLAG_MULTI_CONN 1u

struct QUIC_PORT_ARGS {
  QUIC_ENGINE *engine;
  // The context the port's channels make their TLS connections from.
  SSL_CTX *channel_ctx;
  uint32_t flags;
};

struct QUIC_CHANNEL_LIST {
  QUIC_CHANNEL *head, *tail;
  size_t num;
};

// The port's flag word, from its top bit.
#define KRVN_QUIC_PORT_FAILED 0x80000000u
#define KRVN_QUIC_PORT_IS_MULTI_CONN 0x40000000u
#define KRVN_QUIC_PORT_HAVE_SENT_ANY_PKT 0x20000000u
#define KRVN_QUIC_PORT_ALLOW_INCOMING 0x10000000u
#define KRVN_QUIC_PORT_ON_ENGINE_LIST 0x08000000u

struct QUIC_PORT {
  QUIC_ENGINE *engine;
  // On the engine's list, from the port's making to its freeing.
  QUIC_PORT *next, *prev;
  SSL_CTX *channel_ctx;      // borrowed
  BIO *net_rbio, *net_wbio;  // borrowed, may be null
  QUIC_DEMUX *demux;
  // In creation order.
  QUIC_CHANNEL_LIST channel_list;
  // The server channel that adopts the next new connection, or null.
  QUIC_CHANNEL *tserver_ch;
  QUIC_LCIDM *lcidm;
  QUIC_SRTM *srtm;
  // The error queue as it stood when the port failed.
  ERR_STATE *err_state;
  uint8_t rx_short_dcid_len;
  uint8_t tx_init_dcid_len;
  uint32_t flags;
};

// Null when the port cannot be made; else the port, on args->engine's
// list.
QUIC_PORT *krvn_quic_port_new(const QUIC_PORT_ARGS *args);
// Its channels must have been freed before; unlinks it from its engine.
void krvn_quic_port_free(QUIC_PORT *port);

// A channel over tls (null: one made from the port's context), client or
// server; null when it cannot be made. A server channel waits to adopt
// the next new connection.
QUIC_CHANNEL *krvn_quic_port_create_outgoing(QUIC_PORT *port, SSL *tls);
QUIC_CHANNEL *krvn_quic_port_create_incoming(QUIC_PORT *port, SSL *tls);

// The same BIO again changes nothing; a BIO whose poll descriptor cannot
// be waited on is refused and the previous one kept.
int krvn_quic_port_set_net_rbio(QUIC_PORT *port, BIO *net_rbio);
int krvn_quic_port_set_net_wbio(QUIC_PORT *port, BIO *net_wbio);
// Both descriptors are tried; 1 only when both were taken.
int krvn_quic_port_update_poll_descriptors(QUIC_PORT *port);

// Reads the network when reading is wanted, then ticks each channel: the
// union of their wishes and the earliest deadline in res (handed in
// zeroed). Flags go on to every channel.
void krvn_quic_port_subtick(QUIC_PORT *port, QUIC_TICK_RESULT *res, uint32_t flags);

// Fails the port for good, once: the error recorded and kept, then every
// channel terminated, the triggering one (may be null) first.
void krvn_quic_port_raise_net_error(QUIC_PORT *port, QUIC_CHANNEL *triggering_ch);
// The caller's queue replaced by the errors kept when the port failed.
void krvn_quic_port_restore_err_state(const QUIC_PORT *port);

int krvn_quic_port_is_running(const QUIC_PORT *port);
QUIC_ENGINE *krvn_quic_port_get0_engine(QUIC_PORT *port);
QUIC_REACTOR *krvn_quic_port_get0_reactor(QUIC_PORT *port);
QUIC_DEMUX *krvn_quic_port_get0_demux(QUIC_PORT *port);
CRYPTO_MUTEX *krvn_quic_port_get0_mutex(QUIC_PORT *port);
KRVN_TIME krvn_quic_port_get_time(QUIC_PORT *port);
size_t krvn_quic_port_get_rx_short_dcid_len(const QUIC_PORT *port);
size_t krvn_quic_port_get_tx_init_dcid_len(const QUIC_PORT *port);
BIO *krvn_quic_port_get_net_rbio(QUIC_PORT *port);
BIO *krvn_quic_port_get_net_wbio(QUIC_PORT *port);

#endif
