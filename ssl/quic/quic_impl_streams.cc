// The stream operations of QUIC connection and stream objects.
// Not built yet: each operation checks its object and refuses.
#include "ssl/quic/quic_impl_local.h"

SSL *quic_impl_accept_stream(SSL *s, uint64_t) { return quic_unbuilt<SSL *>(s, "krvn_quic_accept_stream", nullptr); }
SSL *quic_impl_conn_stream_new(SSL *s, uint64_t) {
  return quic_unbuilt<SSL *>(s, "krvn_quic_conn_stream_new", nullptr);
}
size_t quic_impl_get_accept_stream_queue_len(SSL *s) {
  return quic_unbuilt<size_t>(s, "krvn_quic_get_accept_stream_queue_len", 0);
}
uint64_t quic_impl_get_stream_id(SSL *s) { return quic_unbuilt<uint64_t>(s, "krvn_quic_get_stream_id", UINT64_MAX); }
int quic_impl_get_stream_read_error_code(SSL *s, uint64_t *) {
  return quic_unbuilt<int>(s, "krvn_quic_get_stream_read_error_code", -1);
}
int quic_impl_get_stream_write_error_code(SSL *s, uint64_t *) {
  return quic_unbuilt<int>(s, "krvn_quic_get_stream_write_error_code", -1);
}
int quic_impl_get_stream_read_state(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_get_stream_read_state", 0); }
int quic_impl_get_stream_write_state(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_get_stream_write_state", 0); }
int quic_impl_get_stream_type(SSL *s) {
  return quic_unbuilt<int>(s, "krvn_quic_get_stream_type", SSL_STREAM_TYPE_NONE);
}
int quic_impl_is_stream_local(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_is_stream_local", -1); }
int quic_impl_set_default_stream_mode(SSL *s, uint32_t) {
  return quic_unbuilt<int>(s, "krvn_quic_set_default_stream_mode", 0);
}
int quic_impl_set_incoming_stream_policy(SSL *s, int, uint64_t) {
  return quic_unbuilt<int>(s, "krvn_quic_set_incoming_stream_policy", 0);
}

int expect_quic_with_stream_lock(const SSL *s, int, int, QUIC_OP_CTX *) {
  return quic_unbuilt<int>(s, "expect_quic_with_stream_lock", 0);
}
SSL *quic_conn_stream_new(QUIC_OP_CTX *ctx, uint64_t, int) {
  return quic_unbuilt<SSL *>(&ctx->qc->ssl, "quic_conn_stream_new", nullptr);
}
