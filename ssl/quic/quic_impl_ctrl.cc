// The control commands and values of QUIC objects.
// Not built yet: each operation checks its object and refuses.
#include "ssl/quic/quic_impl_local.h"

uint64_t quic_impl_get_options(const SSL *s) { return quic_unbuilt<uint64_t>(s, "krvn_quic_get_options", 0); }
uint64_t quic_impl_set_options(SSL *s, uint64_t) { return quic_unbuilt<uint64_t>(s, "krvn_quic_set_options", 0); }
uint64_t quic_impl_clear_options(SSL *s, uint64_t) { return quic_unbuilt<uint64_t>(s, "krvn_quic_clear_options", 0); }
int quic_impl_get_value_uint(SSL *s, uint32_t, uint32_t, uint64_t *) {
  return quic_unbuilt<int>(s, "krvn_quic_get_value_uint", 0);
}
int quic_impl_set_value_uint(SSL *s, uint32_t, uint32_t, uint64_t) {
  return quic_unbuilt<int>(s, "krvn_quic_set_value_uint", 0);
}

extern "C" {

long krvn_quic_ctrl(SSL *s, int, long, void *) { return quic_unbuilt<long>(s, "krvn_quic_ctrl", 0); }
long krvn_quic_callback_ctrl(SSL *s, int, void (*)(void)) {
  return quic_unbuilt<long>(s, "krvn_quic_callback_ctrl", 0);
}

}  // extern "C"
