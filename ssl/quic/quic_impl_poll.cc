// The readiness of QUIC objects, for polling.
// Not built yet: each operation checks its object and refuses.
#include "ssl/quic/quic_impl_local.h"

extern "C" {

int krvn_quic_conn_poll_events(SSL *s, uint64_t, int, uint64_t *) {
  return quic_unbuilt<int>(s, "krvn_quic_conn_poll_events", 0);
}

}  // extern "C"
