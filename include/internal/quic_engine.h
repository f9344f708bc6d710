// The top of the QUIC stack below the connection object: the library
// context, the clock, the one mutex under which all QUIC state is touched,
// the reactor that drives ticks and blocking waits, and the engine's ports.
// An engine carries at most one port; the connection object makes the
// engine, then the port through it, then the channel through the port.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_ENGINE_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_ENGINE_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_port.h"
#include "include/internal/quic_reactor.h"
#include "include/internal/threads.h"
#include "include/internal/time.h"
#include "include/korvane/types.h"

struct QUIC_ENGINE_ARGS {
  KRVN_LIB_CTX *libctx;
  const char *propq;
  // The creator's, held around every operation on QUIC state.
  CRYPTO_MUTEX *mutex;
  // Null: the system time.
  KRVN_TIME (*now_cb)(void *arg);
  void *now_cb_arg;
};

struct QUIC_PORT_LIST {
  QUIC_PORT *head, *tail;
  size_t num;
};

// The engine's flag word: ticks do nothing.
#define KRVN_QUIC_ENGINE_INHIBIT_TICK 0x80000000u

struct QUIC_ENGINE {
  // A copy; none of them owned.
  QUIC_ENGINE_ARGS args;
  QUIC_REACTOR rtor;
  // Ports link themselves in.
  QUIC_PORT_LIST port_list;
  uint32_t flags;
};

// Null when memory runs out. The reactor ticks the engine, its first
// deadline 0.
QUIC_ENGINE *krvn_quic_engine_new(const QUIC_ENGINE_ARGS *args);
// The engine record only: its ports must be freed before.
void krvn_quic_engine_free(QUIC_ENGINE *qeng);

QUIC_REACTOR *krvn_quic_engine_get0_reactor(QUIC_ENGINE *qeng);
CRYPTO_MUTEX *krvn_quic_engine_get0_mutex(QUIC_ENGINE *qeng);
KRVN_TIME krvn_quic_engine_get_time(QUIC_ENGINE *qeng);
void krvn_quic_engine_set_inhibit_tick(QUIC_ENGINE *qeng, int inhibit);

// The engine's one port, made from a copy of args with the engine filled
// in; null when the engine has a port already or args name an engine.
QUIC_PORT *krvn_quic_engine_create_port(QUIC_ENGINE *qeng, const QUIC_PORT_ARGS *args);

#endif
