// What every part of the TLS library asks of and sets in the handshake
// state, and the one way a handshake fails: a fatal alert, once.
#include <cstdarg>

#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

// A null connection reads as one that has not started.
int krvn_statem_get_state(const SSL_CONNECTION *s) { return s != nullptr ? s->statem.hand_state : KRVN_HS_BEFORE; }

int krvn_statem_in_error(const SSL_CONNECTION *s) { return s->statem.state == KRVN_FLOW_ERROR ? 1 : 0; }

// The read layer of a datagram connection buffers the next epoch while a
// handshake runs, so it is told.
void krvn_statem_set_in_init(SSL_CONNECTION *s, int init) {
  s->statem.in_init = init;
  const KRVN_RECORD_METHOD *m = s->rlayer.rrlmethod;
  // Both the record method and its hook are optional, and the flag is already stored when the hook
  // runs.
  if (m != nullptr && m->set_in_init != nullptr) krvn_call(m->set_in_init, s->rlayer.rrl, init);
}

int krvn_statem_get_in_handshake(const SSL_CONNECTION *s) { return s->statem.in_handshake; }

void krvn_statem_set_in_handshake(SSL_CONNECTION *s, int inhand) {
  // This is a depth, not a flag: nested entries raise it to 2 and bring it back, so it reaches 0
  // only when the outermost one leaves. Each nonzero call needs a matching zero call.
  if (inhand != 0)
    s->statem.in_handshake++;
  else
    s->statem.in_handshake--;
}

void krvn_statem_clear(SSL_CONNECTION *s) {
  s->statem.state = KRVN_FLOW_UNINITED;
  s->statem.hand_state = KRVN_HS_BEFORE;
  // Goes through the setter rather than the field, so that the record layer hears of the change
  // too.
  krvn_statem_set_in_init(s, 1);
  s->statem.no_cert_verify = 0;
}

void krvn_statem_set_renegotiate(SSL_CONNECTION *s) {
  krvn_statem_set_in_init(s, 1);
  // Only the request is noted here; the handshake state itself does not move.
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
  // The error state is set before the alert goes out, so if sending fails and comes back here, the
  // test at the top ends it without a second alert.
  s->statem.state = KRVN_FLOW_ERROR;
  if (al != -1) ssl3_send_alert(s, SSL3_AL_FATAL, al);
}

void krvn_statem_fatal(SSL_CONNECTION *s, int al, int reason, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The reason is recorded before the alert is sent, so errors from the sending come after it in
  // the queue.
  ERR_vset_error(ERR_LIB_SSL, reason, fmt, args);
  va_end(args);
  krvn_statem_send_fatal(s, al);
}

void krvn_statem_check_finish_init(SSL_CONNECTION *s, int sending) {
  const int hs = s->statem.hand_state;
  const bool early = hs == KRVN_HS_EARLY_DATA;
  const bool early_or_end = early || hs == KRVN_HS_PENDING_EARLY_DATA_END;
  bool resume = false;
  // Once early data may no longer be written, a waiting writer is done.
  bool writing_ends = false;
  if (sending == -1) {
    // The handshake calls always push an early-data handshake on, whichever side they run on.
    resume = early_or_end;
    writing_ends = true;
  } else if (s->server != 0) {
    // A server goes back into init only when it has read all the early data, for writes and reads
    // alike.
    resume = s->early_data_state == SSL_EARLY_DATA_FINISHED_READING && early;
  } else if (sending != 0) {
    // A client write made while early data is being written is that early data, so it must not
    // restart the handshake. In state WRITE_RETRY it does restart it, and the state then becomes
    // FINISHED_WRITING.
    resume = early_or_end && s->early_data_state != SSL_EARLY_DATA_WRITING;
    writing_ends = true;
  } else {
    resume = early;
  }
  if (!resume) return;
  krvn_statem_set_in_init(s, 1);
  if (writing_ends && s->early_data_state == SSL_EARLY_DATA_WRITE_RETRY)
    s->early_data_state = SSL_EARLY_DATA_FINISHED_WRITING;
}

int statem_flush(SSL_CONNECTION *s) {
  // On failure rwstate stays at SSL_WRITING, which tells the application to wait until it can
  // write and try again.
  s->rwstate = SSL_WRITING;
  if (BIO_flush(s->wbio) <= 0) return 0;
  s->rwstate = SSL_NOTHING;
  return 1;
}

int krvn_statem_server_sends_certificate_request(SSL_CONNECTION *s) {
  const uint32_t mode = s->verify_mode;
  if ((mode & SSL_VERIFY_PEER) == 0) return 0;
  // With post-handshake authentication in TLS 1.3 the request is held back until the application
  // has asked for one.
  if (krvn::ssl::treat_as_tls13(s) && (mode & SSL_VERIFY_POST_HANDSHAKE) != 0 &&
      s->post_handshake_auth != SSL_PHA_REQUEST_PENDING)
    return 0;
  if (s->certreqs_sent >= 1 && (mode & SSL_VERIFY_CLIENT_ONCE) != 0) return 0;
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  if (c == nullptr) return 0;
  // Anonymous suites get no request unless the application insists on a peer certificate. SRP and
  // PSK suites, tested next, never get one.
  if ((c->algorithm_auth & SSL_aNULL) != 0 && (mode & SSL_VERIFY_FAIL_IF_NO_PEER_CERT) == 0) return 0;
  return (c->algorithm_auth & (SSL_aSRP | SSL_aPSK)) == 0 ? 1 : 0;
}

int krvn_statem_skip_early_data(SSL_CONNECTION *s) {
  if (s->early_data_status != KRVN_EARLY_DATA_REJECTED) return 0;
  // After a HelloRetryRequest the client may not offer early data again, so there is none left to
  // skip.
  if (s->hello_retry_request == SSL_HRR_COMPLETE) return 0;
  return s->statem.hand_state == KRVN_HS_EARLY_DATA ? 1 : 0;
}

int krvn_statem_export_allowed(SSL_CONNECTION *s) {
  // The length is nonzero once a server Finished has been computed. While that message is being
  // written the answer is still no.
  return s->s3.previous_server_finished_len != 0 && s->statem.hand_state != KRVN_HS_SW_FINISHED ? 1 : 0;
}

int krvn_statem_export_early_allowed(SSL_CONNECTION *s) {
  return s->early_data_status == KRVN_EARLY_DATA_ACCEPTED ||
                 (s->server == 0 && s->early_data_status != KRVN_EARLY_DATA_NOT_SENT)
             ? 1
             : 0;
}

int krvn_statem_app_data_allowed(SSL_CONNECTION *s) {
  const HANDSHAKE_STATEM &st = s->statem;
  if (st.state == KRVN_FLOW_UNINITED) return 0;
  // Application data can cross a handshake only in a renegotiation, and only while a read for such
  // data is under way.
  if (s->s3.in_read_app_data == 0 || s->s3.total_renegotiations == 0) return 0;
  // A server may still take it until it has processed the new ClientHello, a client only while its
  // own ClientHello is the latest step.
  if (s->server != 0) return st.hand_state == KRVN_HS_BEFORE || st.hand_state == KRVN_HS_SR_CLIENT_HELLO ? 1 : 0;
  return st.hand_state == KRVN_HS_CW_CLIENT_HELLO ? 1 : 0;
}

int SSL_in_init(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? sc->statem.in_init : 0;
}

int SSL_get_state(const SSL *ssl) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  return sc != nullptr ? sc->statem.hand_state : KRVN_HS_BEFORE;
}

int SSL_is_init_finished(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  // Both tests are needed: with early data, in_init can be 0 before the handshake state has
  // reached OK.
  return sc != nullptr && sc->statem.in_init == 0 && sc->statem.hand_state == KRVN_HS_OK ? 1 : 0;
}

int SSL_in_before(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr && sc->statem.hand_state == KRVN_HS_BEFORE && sc->statem.state == KRVN_FLOW_UNINITED ? 1 : 0;
}

}  // extern "C"
