// A connection's streams: the read and write BIO chains it owns, the
// buffering stream the handshake pushes in front of the write side, the
// socket descriptors a program attaches instead of BIOs, and the role
// setters that arm the handshake.
#include "include/internal/err.h"
#include "include/internal/quic_entry.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

using krvn::ssl::is_quic_object;
using krvn::ssl::tls_connection_only;

namespace {

// The socket kind a descriptor is wrapped in: datagrams for a QUIC
// connection, a stream socket for TLS and DTLS.
int socket_kind(const SSL *s) { return s->type == KRVN_SSL_TYPE_QUIC_CONNECTION ? BIO_TYPE_DGRAM : BIO_TYPE_SOCKET; }

// A socket BIO of the object's kind over fd, left open when freed: the
// descriptor stays the program's. Null (0x80007 recorded) when none can be made.
BIO *socket_bio(const SSL *s, int fd) {
  BIO *bio = BIO_new(socket_kind(s) == BIO_TYPE_DGRAM ? BIO_s_datagram() : BIO_s_socket());
  KRVN_RAISE_RETURN_IF(bio == nullptr, ERR_LIB_SSL, ERR_R_BUF_LIB, nullptr);
  BIO_set_fd(bio, fd, BIO_NOCLOSE);
  return bio;
}

// Descriptors are attached to connections; a QUIC stream has none of its own.
bool refuse_stream(const SSL *s) {
  KRVN_RAISE_RETURN_IF(s->type == KRVN_SSL_TYPE_QUIC_XSO, ERR_LIB_SSL, SSL_R_CONN_USE_ONLY, true);
  return false;
}

// One side's descriptor: the other side's socket BIO when it already
// carries fd (both sides then share it), else a new one.
int set_side_fd(SSL *s, int fd, BIO *(*other_side)(const SSL *), void (*install)(SSL *, BIO *)) {
  if (refuse_stream(s)) return 0;
  BIO *other = other_side(s);
  if (other != nullptr && BIO_method_type(other) == socket_kind(s) && BIO_get_fd(other, nullptr) == fd) {
    BIO_up_ref(other);
    install(s, other);
    return 1;
  }
  BIO *bio = socket_bio(s, fd);
  if (bio == nullptr) return 0;
  install(s, bio);
  return 1;
}

int chain_fd(BIO *chain) {
  int fd = -1;
  BIO *b = BIO_find_type(chain, BIO_TYPE_DESCRIPTOR);
  if (b != nullptr) BIO_get_fd(b, &fd);
  return fd;
}

// The BIO is the caller's reference given away: when the QUIC layer does
// not take it, nobody else will free it.
void give_to_quic(SSL *s, BIO *bio, int (*set0)(SSL *, BIO *)) {
  if (set0(s, bio) == 0) BIO_free_all(bio);
}

void set_role(SSL *s, int server) {
  if (is_quic_object(s)) {
    if (server != 0)
      krvn_quic_set_accept_state(s);
    else
      krvn_quic_set_connect_state(s);
    return;
  }
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return;
  sc->server = server;
  sc->shutdown = 0;
  krvn_statem_clear(sc);
  sc->handshake_func = server != 0 ? s->method->ssl_accept : s->method->ssl_connect;
  RECORD_LAYER_reset(&sc->rlayer);
}

}  // namespace

extern "C" {

void SSL_set0_rbio(SSL *s, BIO *rbio) {
  if (is_quic_object(s)) return give_to_quic(s, rbio, krvn_quic_conn_set0_net_rbio);
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return;
  BIO_free_all(sc->rbio);
  sc->rbio = rbio;
  RECORD_LAYER_set_rbio(&sc->rlayer, rbio);
}

void SSL_set0_wbio(SSL *s, BIO *wbio) {
  if (is_quic_object(s)) return give_to_quic(s, wbio, krvn_quic_conn_set0_net_wbio);
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return;
  // The buffering stream outlives the BIO behind it.
  if (sc->bbio != nullptr) sc->wbio = BIO_pop(sc->wbio);
  BIO_free_all(sc->wbio);
  sc->wbio = wbio;
  if (sc->bbio != nullptr) sc->wbio = BIO_push(sc->bbio, sc->wbio);
  RECORD_LAYER_set_wbio(&sc->rlayer, sc->wbio);
}

BIO *SSL_get_rbio(const SSL *s) {
  if (is_quic_object(s)) return krvn_quic_conn_get_net_rbio(s);
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr ? sc->rbio : nullptr;
}

BIO *SSL_get_wbio(const SSL *s) {
  if (is_quic_object(s)) return krvn_quic_conn_get_net_wbio(s);
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  if (sc == nullptr) return nullptr;
  return sc->bbio != nullptr ? BIO_next(sc->bbio) : sc->wbio;
}

// Ownership: the connection takes one reference per side it installs, so
// the same BIO for both sides costs the caller one reference, not two.
void SSL_set_bio(SSL *s, BIO *rbio, BIO *wbio) {
  if (rbio == SSL_get_rbio(s) && wbio == SSL_get_wbio(s)) return;
  if (rbio != nullptr && rbio == wbio) BIO_up_ref(rbio);
  if (rbio == SSL_get_rbio(s)) {
    SSL_set0_wbio(s, wbio);
    return;
  }
  if (wbio == SSL_get_wbio(s) && SSL_get_rbio(s) != SSL_get_wbio(s)) {
    SSL_set0_rbio(s, rbio);
    return;
  }
  SSL_set0_rbio(s, rbio);
  SSL_set0_wbio(s, wbio);
}

int SSL_set_fd(SSL *s, int fd) {
  if (refuse_stream(s)) return 0;
  BIO *bio = socket_bio(s, fd);
  if (bio == nullptr) return 0;
  SSL_set_bio(s, bio, bio);
  return 1;
}

int SSL_set_rfd(SSL *s, int fd) { return set_side_fd(s, fd, SSL_get_wbio, SSL_set0_rbio); }
int SSL_set_wfd(SSL *s, int fd) { return set_side_fd(s, fd, SSL_get_rbio, SSL_set0_wbio); }

int SSL_get_fd(const SSL *s) { return SSL_get_rfd(s); }
int SSL_get_rfd(const SSL *s) { return chain_fd(SSL_get_rbio(s)); }
int SSL_get_wfd(const SSL *s) { return chain_fd(SSL_get_wbio(s)); }

int ssl_init_wbio_buffer(SSL_CONNECTION *s) {
  if (s->bbio != nullptr) return 1;
  BIO *bbio = BIO_new(BIO_f_buffer());
  if (bbio == nullptr || BIO_set_read_buffer_size(bbio, 1) <= 0) {
    BIO_free(bbio);
    KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_BUF_LIB, 0);
  }
  s->bbio = bbio;
  s->wbio = BIO_push(bbio, s->wbio);
  RECORD_LAYER_set_wbio(&s->rlayer, s->wbio);
  return 1;
}

int ssl_free_wbio_buffer(SSL_CONNECTION *s) {
  if (s->bbio == nullptr) return 1;
  s->wbio = BIO_pop(s->wbio);
  RECORD_LAYER_set_wbio(&s->rlayer, s->wbio);
  BIO_free(s->bbio);
  s->bbio = nullptr;
  return 1;
}

void SSL_set_accept_state(SSL *s) { set_role(s, 1); }
void SSL_set_connect_state(SSL *s) { set_role(s, 0); }

}  // extern "C"
