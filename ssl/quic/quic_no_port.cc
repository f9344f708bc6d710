// The library's answer while it carries no port of its own: an engine can
// make no port, so it has none to tick. Both are weak, so a port of the
// library (or a test's) takes their place wherever one is linked.
#include "include/internal/err.h"
#include "include/internal/quic_port.h"

__attribute__((weak)) QUIC_PORT *krvn_quic_port_new(const QUIC_PORT_ARGS *) {
  ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return nullptr;
}

__attribute__((weak)) void krvn_quic_port_subtick(QUIC_PORT *, QUIC_TICK_RESULT *, uint32_t) {}
