// What every part of the TLS library asks of and sets in the handshake
// state, and the one way a handshake fails: a fatal alert, once.
#include <cstdarg>

#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

int krvn_statem_get_state(const SSL_CONNECTION *s) { return s != nullptr ? s->statem.hand_state : KRVN_HS_BEFORE; }

int krvn_statem_in_error(const SSL_CONNECTION *s) { return s->statem.state == KRVN_FLOW_ERROR ? 1 : 0; }

// The read layer of a datagram connection buffers the next epoch while a
// handshake runs, so it is told.
void krvn_statem_set_in_init(SSL_CONNECTION *s, int init) {
  s->statem.in_init = init;
  const KRVN_RECORD_METHOD *m = s->rlayer.rrlmethod;
  if (m != nullptr && m->set_in_init != nullptr) krvn_call(m->set_in_init, s->rlayer.rrl, init);
}

int krvn_statem_get_in_handshake(const SSL_CONNECTION *s) { return s->statem.in_handshake; }

void krvn_statem_set_in_handshake(SSL_CONNECTION *s, int inhand) {
  if (inhand != 0)
    s->statem.in_handshake++;
  else
    s->statem.in_handshake--;
}

void krvn_statem_clear(SSL_CONNECTION *s) {
  s->statem.state = KRVN_FLOW_UNINITED;
  s->statem.hand_state = KRVN_HS_BEFORE;
  krvn_statem_set_in_init(s, 1);
  s->statem.no_cert_verify = 0;
}

void krvn_statem_set_renegotiate(SSL_CONNECTION *s) {
  krvn_statem_set_in_init(s, 1);
  s->statem.request_state = KRVN_HS_SW_HELLO_REQUEST;
}

void krvn_statem_set_hello_verify_done(SSL_CONNECTION *s) {
  s->statem.state = KRVN_FLOW_UNINITED;
  krvn_statem_set_in_init(s, 1);
  s->statem.hand_state = KRVN_HS_SR_CLIENT_HELLO;
}

void krvn_statem_send_fatal(SSL_CONNECTION *s, int al) {
  // One alert per failed handshake.
  if (s->statem.in_init != 0 && s->statem.state == KRVN_FLOW_ERROR) return;
  krvn_statem_set_in_init(s, 1);
  s->statem.state = KRVN_FLOW_ERROR;
  if (al != -1) ssl3_send_alert(s, SSL3_AL_FATAL, al);
}

void krvn_statem_fatal(SSL_CONNECTION *s, int al, int reason, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ERR_vset_error(ERR_LIB_SSL, reason, fmt, args);
  va_end(args);
  krvn_statem_send_fatal(s, al);
}

int SSL_in_init(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? sc->statem.in_init : 0;
}

int SSL_in_before(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr && sc->statem.hand_state == KRVN_HS_BEFORE && sc->statem.state == KRVN_FLOW_UNINITED ? 1 : 0;
}

}  // extern "C"
