// The QUIC connection and stream calls of the common interface. A QUIC
// connection or stream object hands each to the QUIC layer with its
// arguments; a TLS or DTLS connection answers as one without QUIC: it has
// no streams, one connection (its own), no QUIC values, and its only
// events are a DTLS connection's retransmission timer.
#include <type_traits>

#include "include/internal/err.h"
#include "include/internal/quic_entry.h"
#include "include/internal/ssl_ctrl.h"
#include "ssl/ssl_local.h"

namespace {

using krvn::ssl::is_quic_object;
using krvn::ssl::store_timeval;
using krvn::ssl::tls_connection_only;
namespace ctrl = krvn::ssl::ctrl;

bool is_dtls_connection(SSL *s) {
  // When tls_connection_only gives null the answer is false, so the event calls below fall through
  // to what they say for a connection without a timer.
  const SSL_CONNECTION *sc = tls_connection_only(s);
  return sc != nullptr && krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc));
}

// The QUIC layer's answer for a QUIC object, else the value a connection
// without QUIC gives.
template <class R, class... P, class... A>
R quic_or(SSL *s, std::type_identity_t<R> otherwise, R (*entry)(SSL *, P...), A... args) {
  // R is deduced from the entry alone, because type_identity_t keeps the fallback out of
  // deduction. A plain 0 therefore becomes a size_t for the queue length, and nullptr becomes an
  // SSL * for the stream calls. The fallback raises no error.
  return is_quic_object(s) ? entry(s, args...) : otherwise;
}

}  // namespace

extern "C" {

int SSL_get_rpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc) {
  if (is_quic_object(s)) return krvn_quic_get_rpoll_descriptor(s, desc);
  SSL_CONNECTION *sc = tls_connection_only(s);
  // A connection whose read BIO is not yet set has nothing to poll, which is reported as 0 with
  // desc untouched.
  if (sc == nullptr || sc->rbio == nullptr) return 0;
  return BIO_get_rpoll_descriptor(sc->rbio, desc);
}

int SSL_get_wpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc) {
  if (is_quic_object(s)) return krvn_quic_get_wpoll_descriptor(s, desc);
  BIO *wbio = SSL_get_wbio(s);
  if (wbio == nullptr) return 0;
  return BIO_get_wpoll_descriptor(wbio, desc);
}

int SSL_set_blocking_mode(SSL *s, int blocking) {
  return quic_or(s, 0, krvn_quic_conn_set_blocking_mode, blocking);
}
// The fallback is -1 rather than 0, since 0 is a real answer here: non-blocking.
int SSL_get_blocking_mode(SSL *s) { return quic_or(s, -1, krvn_quic_conn_get_blocking_mode); }
int SSL_set1_initial_peer_addr(SSL *s, const BIO_ADDR *peer_addr) {
  return quic_or(s, 0, krvn_quic_conn_set_initial_peer_addr, peer_addr);
}
int SSL_stream_conclude(SSL *s, uint64_t flags) { return quic_or(s, 0, krvn_quic_conn_stream_conclude, flags); }
SSL *SSL_new_stream(SSL *s, uint64_t flags) { return quic_or(s, nullptr, krvn_quic_conn_stream_new, flags); }
// Without QUIC the object is its own connection, so s itself comes back. The result is borrowed
// and must not be freed by the caller.
SSL *SSL_get0_connection(SSL *s) { return quic_or(s, s, krvn_quic_get0_connection); }
// Follows from the call above: a QUIC stream gets its parent, which differs from s, so 0; a TLS
// connection gets s back, so 1.
int SSL_is_connection(SSL *s) { return SSL_get0_connection(s) == s ? 1 : 0; }
// A TLS connection carries data both ways, hence the bidirectional type as its fallback.
int SSL_get_stream_type(SSL *s) { return quic_or(s, SSL_STREAM_TYPE_BIDI, krvn_quic_get_stream_type); }
// QUIC stream IDs have at most 62 bits and 0 is a valid one, so UINT64_MAX cannot be mistaken for
// an ID.
uint64_t SSL_get_stream_id(SSL *s) { return quic_or(s, UINT64_MAX, krvn_quic_get_stream_id); }
// Three answers: 1 local, 0 opened by the peer, -1 not a QUIC object.
int SSL_is_stream_local(SSL *s) { return quic_or(s, -1, krvn_quic_is_stream_local); }
int SSL_set_default_stream_mode(SSL *s, uint32_t mode) {
  return quic_or(s, 0, krvn_quic_set_default_stream_mode, mode);
}
int SSL_set_incoming_stream_policy(SSL *s, int policy, uint64_t aec) {
  return quic_or(s, 0, krvn_quic_set_incoming_stream_policy, policy, aec);
}
SSL *SSL_accept_stream(SSL *s, uint64_t flags) { return quic_or(s, nullptr, krvn_quic_accept_stream, flags); }
size_t SSL_get_accept_stream_queue_len(SSL *s) { return quic_or(s, 0, krvn_quic_get_accept_stream_queue_len); }
// A connection without QUIC shuts down as SSL_shutdown does; the flags and
// arguments are the QUIC layer's.
int SSL_shutdown_ex(SSL *s, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args, size_t args_len) {
  if (is_quic_object(s)) return krvn_quic_conn_shutdown(s, flags, args, args_len);
  return SSL_shutdown(s);
}

int SSL_stream_reset(SSL *s, const SSL_STREAM_RESET_ARGS *args, size_t args_len) {
  return quic_or(s, 0, krvn_quic_stream_reset, args, args_len);
}
int SSL_get_stream_read_state(SSL *s) { return quic_or(s, 0, krvn_quic_get_stream_read_state); }
int SSL_get_stream_write_state(SSL *s) { return quic_or(s, 0, krvn_quic_get_stream_write_state); }
// Without QUIC the result is -1 and app_error_code is not written, so callers must test the result
// before reading it.
int SSL_get_stream_read_error_code(SSL *s, uint64_t *app_error_code) {
  return quic_or(s, -1, krvn_quic_get_stream_read_error_code, app_error_code);
}
int SSL_get_stream_write_error_code(SSL *s, uint64_t *app_error_code) {
  return quic_or(s, -1, krvn_quic_get_stream_write_error_code, app_error_code);
}
// As with the stream error codes, -1 without QUIC leaves info unwritten.
int SSL_get_conn_close_info(SSL *s, SSL_CONN_CLOSE_INFO *info, size_t info_len) {
  return quic_or(s, -1, krvn_quic_get_conn_close_info, info, info_len);
}

int SSL_get_value_uint(SSL *s, uint32_t class_, uint32_t id, uint64_t *value) {
  // Unlike the calls built on quic_or, the two value calls also queue an error without QUIC, so
  // the 0 they return comes with a reason.
  if (is_quic_object(s)) return krvn_quic_get_value_uint(s, class_, id, value);
  KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_UNSUPPORTED_PROTOCOL, 0);
}

int SSL_set_value_uint(SSL *s, uint32_t class_, uint32_t id, uint64_t value) {
  if (is_quic_object(s)) return krvn_quic_set_value_uint(s, class_, id, value);
  KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_UNSUPPORTED_PROTOCOL, 0);
}

int SSL_handle_events(SSL *s) {
  if (is_quic_object(s)) return krvn_quic_handle_events(s);
  // With no timer to serve there is nothing to do, and that counts as success.
  if (!is_dtls_connection(s)) return 1;
  // The control gives 0 when no timer had expired and a positive value when one was handled; both
  // are success, and only a negative result becomes 0.
  return SSL_control(s, ctrl::DTLS_HANDLE_TIMEOUT, 0, nullptr) >= 0 ? 1 : 0;
}

int SSL_get_event_timeout(SSL *s, struct timeval *tv, int *is_infinite) {
  if (is_quic_object(s)) return krvn_quic_get_event_timeout(s, tv, is_infinite);
  // The order of the test matters: the DTLS control is sent only to a DTLS connection. A nonzero
  // result means a timer is running and tv holds the time left, so the wait is finite.
  if (is_dtls_connection(s) && SSL_control(s, ctrl::DTLS_GET_TIMEOUT, 0, tv) != 0) {
    *is_infinite = 0;
    return 1;
  }
  // Reached for TLS and for DTLS with no timer running. tv is filled here too, so it holds a
  // defined value beside the infinite flag.
  store_timeval(tv, krvn::ssl::kInfiniteEventSeconds, 0);
  *is_infinite = 1;
  return 1;
}

}  // extern "C"

