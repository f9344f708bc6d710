// The operations on a QUIC connection as a whole.
#include "ssl/quic/quic_impl_local.h"

int quic_impl_conn_get_blocking_mode(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_conn_get_blocking_mode", -1); }
BIO *quic_impl_conn_get_net_rbio(const SSL *s) {
  return quic_unbuilt<BIO *>(s, "krvn_quic_conn_get_net_rbio", nullptr);
}
BIO *quic_impl_conn_get_net_wbio(const SSL *s) {
  return quic_unbuilt<BIO *>(s, "krvn_quic_conn_get_net_wbio", nullptr);
}
int quic_impl_conn_set0_net_rbio(SSL *s, BIO *) { return quic_unbuilt<int>(s, "krvn_quic_conn_set0_net_rbio", 0); }
int quic_impl_conn_set0_net_wbio(SSL *s, BIO *) { return quic_unbuilt<int>(s, "krvn_quic_conn_set0_net_wbio", 0); }
int quic_impl_conn_set_blocking_mode(SSL *s, int) {
  return quic_unbuilt<int>(s, "krvn_quic_conn_set_blocking_mode", 0);
}
int quic_impl_conn_set_initial_peer_addr(SSL *s, const BIO_ADDR *) {
  return quic_unbuilt<int>(s, "krvn_quic_conn_set_initial_peer_addr", 0);
}
int quic_impl_conn_shutdown(SSL *s, uint64_t, const SSL_SHUTDOWN_EX_ARGS *, size_t) {
  return quic_unbuilt<int>(s, "krvn_quic_conn_shutdown", -1);
}
int quic_impl_do_handshake(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_do_handshake", -1); }
int quic_impl_get_conn_close_info(SSL *s, SSL_CONN_CLOSE_INFO *, size_t) {
  return quic_unbuilt<int>(s, "krvn_quic_get_conn_close_info", -1);
}
int quic_impl_get_error(const SSL *s, int) { return quic_unbuilt<int>(s, "krvn_quic_get_error", 0); }
int quic_impl_get_event_timeout(SSL *s, struct timeval *, int *) {
  return quic_unbuilt<int>(s, "krvn_quic_get_event_timeout", 0);
}
int quic_impl_get_net_read_desired(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_get_net_read_desired", 0); }
int quic_impl_get_net_write_desired(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_get_net_write_desired", 0); }
int quic_impl_get_rpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *) {
  return quic_unbuilt<int>(s, "krvn_quic_get_rpoll_descriptor", 0);
}
int quic_impl_get_wpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *) {
  return quic_unbuilt<int>(s, "krvn_quic_get_wpoll_descriptor", 0);
}
int quic_impl_get_shutdown(const SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_get_shutdown", 0); }
int quic_impl_handle_events(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_handle_events", 0); }
int quic_impl_key_update(SSL *s, int) { return quic_unbuilt<int>(s, "krvn_quic_key_update", 0); }
SSL *quic_impl_set_connect_state(SSL *s) { return quic_unbuilt<SSL *>(s, "krvn_quic_set_connect_state", nullptr); }
SSL *quic_impl_set_accept_state(SSL *s) { return quic_unbuilt<SSL *>(s, "krvn_quic_set_accept_state", nullptr); }
int quic_impl_want(const SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_want", 1 /* nothing */); }

int quic_do_handshake(QUIC_OP_CTX *ctx) { return quic_unbuilt<int>(&ctx->qc->ssl, "quic_do_handshake", -1); }
int quic_tls_wants_callback(QUIC_CONNECTION *, int *) { return 0; }

extern "C" {

int krvn_quic_connect(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_connect", -1); }
int krvn_quic_accept(SSL *s) { return quic_unbuilt<int>(s, "krvn_quic_accept", -1); }
int krvn_quic_inject_net_dgram(SSL *s, const unsigned char *, size_t, const BIO_ADDR *, const BIO_ADDR *) {
  return quic_unbuilt<int>(s, "krvn_quic_inject_net_dgram", 0);
}

}  // extern "C"
