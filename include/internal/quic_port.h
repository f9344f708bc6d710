// What a QUIC engine needs of its ports: the arguments a port is made
// with, the links by which the engine keeps its ports, the constructor
// (which links the port into its engine's list) and the port's tick. The
// port's own state (network streams, demultiplexer, connection IDs,
// channels) comes with the port itself.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_PORT_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_PORT_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_reactor.h"
#include "include/korvane/ssl.h"

struct QUIC_ENGINE;

// A port that takes connections from any number of peers; without it
// the port carries one connection.
#define KRVN_QUIC_PORT_FLAG_MULTI_CONN 1u

struct QUIC_PORT_ARGS {
  QUIC_ENGINE *engine;
  // The context the port's channels make their TLS connections from.
  SSL_CTX *channel_ctx;
  uint32_t flags;
};

struct QUIC_PORT {
  QUIC_ENGINE *engine;
  // On the engine's list, from the port's making to its freeing.
  QUIC_PORT *next, *prev;
};

// Null when the port cannot be made; else the port, on args->engine's
// list.
QUIC_PORT *krvn_quic_port_new(const QUIC_PORT_ARGS *args);
// Reads the network when reading is wanted, then ticks each channel: the
// union of their wishes and the earliest deadline in res (handed in
// zeroed). Flags go on to every channel.
void krvn_quic_port_subtick(QUIC_PORT *port, QUIC_TICK_RESULT *res, uint32_t flags);

#endif
