// Reading and writing stream data on QUIC objects.
// Not built yet: each operation checks its object and refuses.
#include "ssl/quic/quic_impl_local.h"

int quic_impl_conn_stream_conclude(SSL *s, uint64_t) {
  return quic_unbuilt<int>(s, "krvn_quic_conn_stream_conclude", 0);
}
int quic_impl_has_pending(const SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_has_pending", 0); }
int quic_impl_stream_reset(SSL *s, const SSL_STREAM_RESET_ARGS *, size_t) {
  return quic_unbuilt<int>(s, "krvn_quic_stream_reset", 0);
}
int quic_impl_write_flags(SSL *s, const void *, size_t, uint64_t, size_t *) {
  return quic_unbuilt<int>(s, "krvn_quic_write_flags", 0);
}

extern "C" {

int krvn_quic_read(SSL *s, void *, size_t, size_t *) { return quic_unbuilt<int>(s, "krvn_quic_read", 0); }
int krvn_quic_peek(SSL *s, void *, size_t, size_t *) { return quic_unbuilt<int>(s, "krvn_quic_peek", 0); }
int krvn_quic_write(SSL *s, const void *, size_t, size_t *) { return quic_unbuilt<int>(s, "krvn_quic_write", 0); }
size_t krvn_quic_pending(const SSL *s) { return quic_unbuilt<size_t>(s, "krvn_quic_pending", 0); }
int krvn_quic_set_write_buffer_size(SSL *s, size_t) {
  return quic_unbuilt<int>(s, "krvn_quic_set_write_buffer_size", 0);
}

}  // extern "C"
