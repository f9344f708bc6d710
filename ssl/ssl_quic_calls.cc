// The QUIC connection and stream calls of the common interface, as a TLS
// or DTLS connection answers them: it has no streams, one connection (its
// own), no QUIC values, and its only events are a DTLS connection's
// retransmission timer.
#include <cstring>

#include "include/internal/ssl_ctrl.h"
#include "ssl/ssl_local.h"

// waiting: QUIC connection and stream objects (tags 1 and 2) hand each of
// these calls with its arguments to the QUIC layer; until it is built they
// get the answers below.

namespace {

using krvn::ssl::tls_connection_only;
namespace ctrl = krvn::ssl::ctrl;

// What a caller reads as "no timeout": a million seconds.
constexpr long kInfiniteSeconds = 1000000;

bool is_dtls_connection(SSL *s) {
  const SSL_CONNECTION *sc = tls_connection_only(s);
  return sc != nullptr && krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc));
}

// The C library's time value: seconds, then microseconds, each a long.
void store_timeval(struct timeval *tv, long sec, long usec) {
  auto *p = reinterpret_cast<unsigned char *>(tv);
  memcpy(p, &sec, sizeof sec);
  memcpy(p + sizeof sec, &usec, sizeof usec);
}

}  // namespace

extern "C" {

int SSL_get_rpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr || sc->rbio == nullptr) return 0;
  return BIO_get_rpoll_descriptor(sc->rbio, desc);
}

int SSL_get_wpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc) {
  BIO *wbio = SSL_get_wbio(s);
  if (wbio == nullptr) return 0;
  return BIO_get_wpoll_descriptor(wbio, desc);
}

int SSL_set_blocking_mode(SSL * /*s*/, int /*blocking*/) { return 0; }
int SSL_get_blocking_mode(SSL * /*s*/) { return -1; }
int SSL_set1_initial_peer_addr(SSL * /*s*/, const BIO_ADDR * /*peer_addr*/) { return 0; }
int SSL_stream_conclude(SSL * /*s*/, uint64_t /*flags*/) { return 0; }
SSL *SSL_new_stream(SSL * /*s*/, uint64_t /*flags*/) { return nullptr; }
SSL *SSL_get0_connection(SSL *s) { return s; }
int SSL_is_connection(SSL *s) { return SSL_get0_connection(s) == s ? 1 : 0; }
int SSL_get_stream_type(SSL * /*s*/) { return SSL_STREAM_TYPE_BIDI; }
uint64_t SSL_get_stream_id(SSL * /*s*/) { return UINT64_MAX; }
int SSL_is_stream_local(SSL * /*s*/) { return -1; }
int SSL_set_default_stream_mode(SSL * /*s*/, uint32_t /*mode*/) { return 0; }
int SSL_set_incoming_stream_policy(SSL * /*s*/, int /*policy*/, uint64_t /*aec*/) { return 0; }
SSL *SSL_accept_stream(SSL * /*s*/, uint64_t /*flags*/) { return nullptr; }
size_t SSL_get_accept_stream_queue_len(SSL * /*s*/) { return 0; }
// A connection without QUIC shuts down as SSL_shutdown does; the flags and
// arguments are the QUIC layer's.
int SSL_shutdown_ex(SSL *ssl, uint64_t /*flags*/, const SSL_SHUTDOWN_EX_ARGS * /*args*/, size_t /*args_len*/) {
  return SSL_shutdown(ssl);
}

int SSL_stream_reset(SSL * /*s*/, const SSL_STREAM_RESET_ARGS * /*args*/, size_t /*args_len*/) { return 0; }
int SSL_get_stream_read_state(SSL * /*s*/) { return 0; }
int SSL_get_stream_write_state(SSL * /*s*/) { return 0; }
int SSL_get_stream_read_error_code(SSL * /*s*/, uint64_t * /*app_error_code*/) { return -1; }
int SSL_get_stream_write_error_code(SSL * /*s*/, uint64_t * /*app_error_code*/) { return -1; }
int SSL_get_conn_close_info(SSL * /*s*/, SSL_CONN_CLOSE_INFO * /*info*/, size_t /*info_len*/) { return -1; }

int SSL_get_value_uint(SSL * /*s*/, uint32_t /*class_*/, uint32_t /*id*/, uint64_t * /*value*/) {
  ERR_raise(ERR_LIB_SSL, SSL_R_UNSUPPORTED_PROTOCOL);
  return 0;
}

int SSL_set_value_uint(SSL * /*s*/, uint32_t /*class_*/, uint32_t /*id*/, uint64_t /*value*/) {
  ERR_raise(ERR_LIB_SSL, SSL_R_UNSUPPORTED_PROTOCOL);
  return 0;
}

int SSL_handle_events(SSL *s) {
  if (!is_dtls_connection(s)) return 1;
  return SSL_control(s, ctrl::DTLS_HANDLE_TIMEOUT, 0, nullptr) >= 0 ? 1 : 0;
}

int SSL_get_event_timeout(SSL *s, struct timeval *tv, int *is_infinite) {
  if (is_dtls_connection(s) && SSL_control(s, ctrl::DTLS_GET_TIMEOUT, 0, tv) != 0) {
    *is_infinite = 0;
    return 1;
  }
  store_timeval(tv, kInfiniteSeconds, 0);
  *is_infinite = 1;
  return 1;
}

}  // extern "C"
