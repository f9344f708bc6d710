// Driving a connection's handshakes: the handshake and its role-specific
// starts, the stateless server start, shutdown, renegotiation, TLS 1.3 key
// update, extra tickets and post-handshake client authentication.
#include "runtime/runtime.h"
#include "ssl/ssl_io.h"

using krvn::ssl::connection_of;
using krvn::ssl::init_finished;
using krvn::ssl::is_quic_object;
using krvn::ssl::tls_connection_only;
using krvn::ssl::treat_as_tls13;

namespace {

// TLS 1.3 dropped renegotiation from the protocol, so the version is tested before the option.
int can_renegotiate(const SSL_CONNECTION *sc) {
  KRVN_RAISE_RETURN_IF(treat_as_tls13(sc), ERR_LIB_SSL, SSL_R_WRONG_SSL_VERSION, 0);
  KRVN_RAISE_RETURN_IF((sc->options & SSL_OP_NO_RENEGOTIATION) != 0, ERR_LIB_SSL, SSL_R_NO_RENEGOTIATION, 0);
  return 1;
}

// Both fields are set before the method slot runs, so the slot can read them. new_session is 1 for
// a full handshake and 0 for one that may resume the session.
int renegotiate(SSL *s, int new_session) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr || can_renegotiate(sc) == 0) return 0;
  sc->renegotiate = 1;
  sc->new_session = new_session;
  return krvn_call(s->method->ssl_renegotiate, s);
}

// SSL_accept and SSL_connect: a connection without a role takes the one
// asked for.
int start_in_role(SSL *s, int (*SSL_METHOD::*slot)(SSL *), void (*set_role)(SSL *)) {
  // A QUIC object starts through its own method.
  if (is_quic_object(s)) return krvn_call(s->method->*slot, s);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  // A role already chosen wins: SSL_accept on a connection set up with SSL_set_connect_state goes
  // on as a client.
  if (sc->handshake_func == nullptr) set_role(s);
  return SSL_do_handshake(s);
}

// The post-handshake authentication state a request cannot start from,
// with its reason.
int pha_refusal(int state) {
  // SSL_PHA_EXT_RECEIVED is the one state a request may start from; the caller tests for it before
  // using the reason, so it has no case here.
  switch (state) {
    case SSL_PHA_NONE:
      return SSL_R_EXTENSION_NOT_RECEIVED;
    case SSL_PHA_REQUEST_PENDING:
      return SSL_R_REQUEST_PENDING;
    case SSL_PHA_REQUESTED:
      return SSL_R_REQUEST_SENT;
    default:
      return ERR_R_INTERNAL_ERROR;
  }
}

}  // namespace

extern "C" {

int ssl_do_handshake_intern(void *vargs) {
  SSL *s = static_cast<krvn_ssl_async_args *>(vargs)->s;
  SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? krvn_call(sc->handshake_func, s) : -1;
}

// Returns the handshake function's own result, 1 at once when there is nothing to do, or -1 when
// no role has been set.
int SSL_do_handshake(SSL *s) {
  if (is_quic_object(s)) return krvn_quic_do_handshake(s);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return -1;
  KRVN_RAISE_RETURN_IF(sc->handshake_func == nullptr, ERR_LIB_SSL, SSL_R_CONNECTION_TYPE_NOT_SET, -1);
  krvn_statem_check_finish_init(sc, -1);
  // This comes before the test for a finished handshake, so that a renegotiation begun by the
  // check is carried out by this same call. Its result is not needed.
  krvn_call(s->method->ssl_renegotiate_check, s, 0);
  if (SSL_in_init(s) == 0 && SSL_in_before(s) == 0) return 1;
  if (krvn::ssl::wants_async_job(sc)) {
    krvn_ssl_async_args args{};
    // The handshake body reads nothing but s, so the type and function fields stay zero.
    args.s = s;
    return ssl_start_async_job(s, &args, ssl_do_handshake_intern);
  }
  return krvn_call(sc->handshake_func, s);
}

int SSL_accept(SSL *s) { return start_in_role(s, &SSL_METHOD::ssl_accept, SSL_set_accept_state); }

int SSL_connect(SSL *s) { return start_in_role(s, &SSL_METHOD::ssl_connect, SSL_set_connect_state); }

int SSL_stateless(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  // The connection is cleared first so that nothing from an earlier client affects this attempt.
  if (sc == nullptr || SSL_clear(s) == 0) return 0;
  ERR_clear_error();
  sc->s3.flags |= TLS1_FLAGS_STATELESS;
  const int ret = SSL_accept(s);
  // The flag covers just this one accept and is removed whatever the result, so later handshakes
  // on the connection run normally.
  sc->s3.flags &= ~TLS1_FLAGS_STATELESS;
  // 1 means the client returned a good cookie. 0 means a retry request is outstanding and the
  // client has to come back, though a failed clear also gives 0. Anything else is -1.
  if (ret > 0 && sc->cookieok != 0) return 1;
  if (sc->hello_retry_request == SSL_HRR_PENDING && krvn_statem_in_error(sc) == 0) return 0;
  return -1;
}

int SSL_shutdown(SSL *s) {
  if (is_quic_object(s)) return krvn_quic_conn_shutdown(s, 0, nullptr, 0);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr || !krvn::ssl::has_role(sc)) return -1;
  // Closing in the middle of a handshake is refused; the caller has to finish the handshake first.
  KRVN_RAISE_RETURN_IF(SSL_in_init(s) != 0, ERR_LIB_SSL, SSL_R_SHUTDOWN_WHILE_IN_INIT, -1);
  if (krvn::ssl::wants_async_job(sc)) {
    krvn_ssl_async_args args{};
    args.s = s;
    args.type = KRVN_ASYNC_OTHER;
    args.f.func_other = s->method->ssl_shutdown;
    return ssl_start_async_job(s, &args, ssl_io_intern);
  }
  return krvn_call(s->method->ssl_shutdown, s);
}

int SSL_renegotiate(SSL *s) { return renegotiate(s, 1); }

int SSL_renegotiate_abbreviated(SSL *s) { return renegotiate(s, 0); }

int SSL_renegotiate_pending(const SSL *s) {
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr && sc->renegotiate != 0 ? 1 : 0;
}

int SSL_key_update(SSL *s, int updatetype) {
  if (is_quic_object(s)) return krvn_quic_key_update(s, updatetype);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(!treat_as_tls13(sc), ERR_LIB_SSL, SSL_R_WRONG_SSL_VERSION, 0);
  KRVN_RAISE_RETURN_IF(updatetype != SSL_KEY_UPDATE_NOT_REQUESTED && updatetype != SSL_KEY_UPDATE_REQUESTED,
                       ERR_LIB_SSL, SSL_R_INVALID_KEY_UPDATE_TYPE, 0);
  KRVN_RAISE_RETURN_IF(!init_finished(sc), ERR_LIB_SSL, SSL_R_STILL_IN_INIT, 0);
  // A record that is partly written was protected under the present keys and must be completed
  // before they change.
  KRVN_RAISE_RETURN_IF(RECORD_LAYER_write_pending(&sc->rlayer) != 0, ERR_LIB_SSL, SSL_R_BAD_WRITE_RETRY, 0);
  // Nothing is sent here. Marking the connection as in init makes the state machine run again, and
  // key_update tells it what to send.
  krvn_statem_set_in_init(sc, 1);
  sc->key_update = updatetype;
  return 1;
}

int SSL_get_key_update_type(const SSL *s) {
  if (is_quic_object(s)) return krvn_quic_get_key_update_type();
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->key_update : 0;
}

int SSL_new_session_ticket(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  const bool in_init = SSL_in_init(s) != 0;
  // Both Finished lengths are nonzero only once the first handshake has exchanged both messages,
  // which sets a later in-init phase apart from the first one.
  const bool first_done = sc->s3.tmp.finish_md_len != 0 && sc->s3.tmp.peer_finish_md_len != 0;
  if ((in_init && sc->extra_tickets_expected == 0) || !first_done || sc->server == 0 || !treat_as_tls13(sc))
    return 0;
  // Requests add up. Starting from 0 on an idle connection, the first call makes the count 1 and
  // enters init; a second call before the tickets go out is allowed because the count is nonzero,
  // and makes it 2.
  sc->extra_tickets_expected++;
  // With a write pending the request is only counted, so the unfinished record can be completed
  // first.
  if (RECORD_LAYER_write_pending(&sc->rlayer) == 0 && !in_init) krvn_statem_set_in_init(sc, 1);
  return 1;
}

int SSL_verify_client_post_handshake(SSL *s) {
  KRVN_RAISE_RETURN_IF(is_quic_object(s), ERR_LIB_SSL, SSL_R_WRONG_SSL_VERSION, 0);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(!treat_as_tls13(sc), ERR_LIB_SSL, SSL_R_WRONG_SSL_VERSION, 0);
  KRVN_RAISE_RETURN_IF(sc->server == 0, ERR_LIB_SSL, SSL_R_NOT_SERVER, 0);
  KRVN_RAISE_RETURN_IF(!init_finished(sc), ERR_LIB_SSL, SSL_R_STILL_IN_INIT, 0);
  KRVN_RAISE_RETURN_IF(sc->post_handshake_auth != SSL_PHA_EXT_RECEIVED, ERR_LIB_SSL,
                       pha_refusal(sc->post_handshake_auth), 0);
  // The pending state is set before the question is put to the state machine. If no certificate
  // request would be sent, the state is put back, so the application can correct its settings and
  // ask again.
  sc->post_handshake_auth = SSL_PHA_REQUEST_PENDING;
  if (krvn_statem_server_sends_certificate_request(sc) == 0) {
    sc->post_handshake_auth = SSL_PHA_EXT_RECEIVED;
    KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_INVALID_CONFIG, 0);
  }
  krvn_statem_set_in_init(sc, 1);
  return 1;
}

void SSL_set_post_handshake_auth(SSL *s, int val) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc != nullptr) sc->pha_enabled = val;
}

// Changes the context's own setting; connections have a separate pha_enabled field, set by the
// function above.
void SSL_CTX_set_post_handshake_auth(SSL_CTX *ctx, int val) { ctx->pha_enabled = val; }

}  // extern "C"
