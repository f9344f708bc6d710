// The server's side of the handshake machine: which message may arrive and
// which is written next in each state, what happens around each written
// message, which function builds or takes apart each message, and how
// large a message may be. TLS 1.3 has tables of its own; TLS 1.2 and
// below share theirs with every DTLS version.
#include "include/internal/rt_errno.h"
#include "include/korvane/bio.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"

namespace {

// The largest bodies a server reads: a ClientHello of the largest
// extension block, a ClientKeyExchange of any kind, a CertificateVerify
// of the largest signature, a NextProtocol with its padding, a Finished.
constexpr size_t kClientHelloMax = 131396;
constexpr size_t kClientKeyExchangeMax = 2048;
constexpr size_t kCertVerifyMax = 65539;
constexpr size_t kNextProtoMax = 514;
constexpr size_t kFinishedMax = 64;

bool is_dtls(const SSL_CONNECTION *s) { return krvn::ssl::method_is_dtls(krvn::ssl::method_of(s)); }

bool is_tls13(const SSL_CONNECTION *s) { return krvn::ssl::treat_as_tls13(s); }

// A handshake finished before on this connection.
bool renegotiating_hello(const SSL_CONNECTION *s) { return !krvn::ssl::first_handshake(s); }

// With no cipher chosen yet the mask is 0, so send_server_key_exchange finds no bit set and
// answers false.
uint32_t kex_of(const SSL_CONNECTION *s) {
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  return c != nullptr ? c->algorithm_mkey : 0;
}

// A mask of 0, as with no cipher chosen, carries none of the certificate-free bits, so
// after_server_hello would read it as a suite that needs a Certificate.
uint32_t auth_of(const SSL_CONNECTION *s) {
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  return c != nullptr ? c->algorithm_auth : 0;
}

// The client identified itself with a certificate or with a raw public key. Either one obliges it
// to prove possession, so both read tables use this to decide whether a CertificateVerify must
// come next.
bool session_has_client_key(const SSL_CONNECTION *s) {
  return s->session != nullptr && (s->session->peer != nullptr || s->session->peer_rpk != nullptr);
}

// The ServerKeyExchange carries something for this key exchange.
bool send_server_key_exchange(const SSL_CONNECTION *s) {
  const uint32_t k = kex_of(s);
  // Ephemeral exchanges have a fresh public key to send, so the message is needed whatever the
  // authentication.
  if ((k & (SSL_kDHE | SSL_kECDHE)) != 0) return true;
  // Plain PSK and RSA-PSK have nothing to send but the identity hint, and without one the message
  // is left out. Plain RSA matches none of the three tests and ends with false.
  if ((k & (SSL_kPSK | SSL_kRSAPSK)) != 0 && s->cert->psk_identity_hint != nullptr) return true;
  return (k & (SSL_kDHEPSK | SSL_kECDHEPSK | SSL_kSRP)) != 0;
}

bool certificate_requested(SSL_CONNECTION *s) { return krvn_statem_server_sends_certificate_request(s) != 0; }

int refuse(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
  return 0;
}

// Returns the read tables' code for a taken message, so a table row can accept and answer in one
// expression. The state changes on acceptance alone; a refused message leaves it as it was.
int move_to(SSL_CONNECTION *s, int state) {
  s->statem.hand_state = state;
  return 1;
}

// Looks up the last state reached and the type of the message that has arrived. A result of 0
// raises no alert here; krvn_statem_server_read_transition turns it into the fatal one.
int read_transition_tls13(SSL_CONNECTION *s, int mt) {
  HANDSHAKE_STATEM *st = &s->statem;
  switch (st->hand_state) {
    case KRVN_HS_OK:
      if (s->early_data_state == SSL_EARLY_DATA_READING) return 0;
      // A Certificate after the handshake is an answer to a CertificateRequest, so it is taken
      // once write_transition_tls13 has moved post_handshake_auth to SSL_PHA_REQUESTED, and not
      // before.
      if (mt == SSL3_MT_CERTIFICATE && s->post_handshake_auth == SSL_PHA_REQUESTED)
        return move_to(s, KRVN_HS_SR_CERTIFICATE);
      // QUIC changes its packet keys by its own means and forbids the TLS KeyUpdate message, hence
      // the flag test.
      if (mt == SSL3_MT_KEY_UPDATE && (s->s3.flags & TLS1_FLAGS_QUIC) == 0) return move_to(s, KRVN_HS_SR_KEY_UPDATE);
      return 0;
    case KRVN_HS_EARLY_DATA:
      // After a HelloRetryRequest the one thing that may follow is the second ClientHello. This
      // comes ahead of the early data test because the handshake has no further flight to read
      // yet.
      if (s->hello_retry_request == SSL_HRR_PENDING)
        return mt == SSL3_MT_CLIENT_HELLO ? move_to(s, KRVN_HS_SR_CLIENT_HELLO) : 0;
      // Accepted early data has to be closed by EndOfEarlyData before the client's second flight.
      // If it was not accepted there is no such message, and the flight is judged by the rows
      // below.
      if (s->early_data_status == KRVN_EARLY_DATA_ACCEPTED)
        return mt == SSL3_MT_END_OF_EARLY_DATA ? move_to(s, KRVN_HS_SR_END_OF_EARLY_DATA) : 0;
      [[fallthrough]];
    case KRVN_HS_SR_END_OF_EARLY_DATA:
    case KRVN_HS_SW_FINISHED:
      // Once a certificate was requested, a Certificate message is compulsory: a TLS 1.3 client
      // without one sends an empty list. Going straight to Finished is therefore refused.
      if (s->s3.tmp.cert_request != 0) return mt == SSL3_MT_CERTIFICATE ? move_to(s, KRVN_HS_SR_CERTIFICATE) : 0;
      return mt == SSL3_MT_FINISHED ? move_to(s, KRVN_HS_SR_FINISHED) : 0;
    case KRVN_HS_SR_CERTIFICATE:
    case KRVN_HS_SR_COMPRESSED_CERTIFICATE:
      // An empty Certificate leaves no key in the session, so there is nothing to verify and
      // Finished comes next. With a key present, Finished without CertificateVerify is refused.
      if (session_has_client_key(s))
        return mt == SSL3_MT_CERTIFICATE_VERIFY ? move_to(s, KRVN_HS_SR_CERTIFICATE_VERIFY) : 0;
      return mt == SSL3_MT_FINISHED ? move_to(s, KRVN_HS_SR_FINISHED) : 0;
    case KRVN_HS_SR_CERTIFICATE_VERIFY:
      return mt == SSL3_MT_FINISHED ? move_to(s, KRVN_HS_SR_FINISHED) : 0;
    default:
      return 0;
  }
}

// 1 taken, 0 not acceptable, -1 fatal already.
int read_transition_tls12(SSL_CONNECTION *s, int mt) {
  HANDSHAKE_STATEM *st = &s->statem;
  switch (st->hand_state) {
    case KRVN_HS_BEFORE:
    case KRVN_HS_OK:
    case KRVN_HS_SW_HELLO_VERIFY_REQUEST:
      return mt == SSL3_MT_CLIENT_HELLO ? move_to(s, KRVN_HS_SR_CLIENT_HELLO) : 0;
    case KRVN_HS_SW_SERVER_DONE:
      // Skipping Certificate is fine if none was requested. If one was, TLS 1.0 and later must
      // send at least an empty Certificate first, so the result is 0.
      if (mt == SSL3_MT_CLIENT_KEY_EXCHANGE) {
        if (s->s3.tmp.cert_request == 0) return move_to(s, KRVN_HS_SR_KEY_EXCHANGE);
        // An SSL 3.0 client without a certificate sends no Certificate at all.
        if (s->version == SSL3_VERSION) {
          // Both bits are needed to insist on a certificate. With SSL_VERIFY_PEER alone the masked
          // value differs from need, and the client goes on without one.
          const uint32_t need = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
          if ((s->verify_mode & need) == need) {
            KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
            // The alert has been raised already; -1 keeps krvn_statem_server_read_transition from
            // calling refuse and raising a second one over it.
            return -1;
          }
          return move_to(s, KRVN_HS_SR_KEY_EXCHANGE);
        }
        return 0;
      }
      return mt == SSL3_MT_CERTIFICATE && s->s3.tmp.cert_request != 0 ? move_to(s, KRVN_HS_SR_CERTIFICATE) : 0;
    case KRVN_HS_SR_CERTIFICATE:
      return mt == SSL3_MT_CLIENT_KEY_EXCHANGE ? move_to(s, KRVN_HS_SR_KEY_EXCHANGE) : 0;
    case KRVN_HS_SR_KEY_EXCHANGE:
      // A client key normally demands a CertificateVerify, but no_cert_verify waives it, and then
      // ChangeCipherSpec is next even though the session holds a peer.
      if (session_has_client_key(s) && st->no_cert_verify == 0)
        return mt == SSL3_MT_CERTIFICATE_VERIFY ? move_to(s, KRVN_HS_SR_CERTIFICATE_VERIFY) : 0;
      return mt == SSL3_MT_CHANGE_CIPHER_SPEC ? move_to(s, KRVN_HS_SR_CHANGE_CIPHER_SPEC) : 0;
    case KRVN_HS_SR_CERTIFICATE_VERIFY:
    // Reading after the server's own Finished happens in a resumed handshake, where the server
    // finishes first and the client's ChangeCipherSpec and Finished close the exchange.
    case KRVN_HS_SW_FINISHED:
      return mt == SSL3_MT_CHANGE_CIPHER_SPEC ? move_to(s, KRVN_HS_SR_CHANGE_CIPHER_SPEC) : 0;
    case KRVN_HS_SR_CHANGE_CIPHER_SPEC:
      // NextProtocol travels encrypted, between ChangeCipherSpec and Finished. Once npn_seen is
      // set it is mandatory, so a Finished in its place is refused.
      if (s->s3.npn_seen != 0) return mt == SSL3_MT_NEXT_PROTO ? move_to(s, KRVN_HS_SR_NEXT_PROTO) : 0;
      return mt == SSL3_MT_FINISHED ? move_to(s, KRVN_HS_SR_FINISHED) : 0;
    case KRVN_HS_SR_NEXT_PROTO:
      return mt == SSL3_MT_FINISHED ? move_to(s, KRVN_HS_SR_FINISHED) : 0;
    default:
      return 0;
  }
}

// The writing counterpart of move_to: it sets the state whose message is to be written next and
// tells the driver to carry on. States without a message, such as KRVN_HS_OK, are entered the same
// way.
int write_to(SSL_CONNECTION *s, int state) {
  s->statem.hand_state = state;
  return KRVN_WTRAN_CONTINUE;
}

int write_internal_error(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WTRAN_ERROR;
}

// After the client's Finished: tickets while more are wanted, else done.
int tickets_or_done_tls13(SSL_CONNECTION *s) {
  // With num_tickets 2 and sent_tickets 0 this enters the ticket state, which then repeats itself
  // until the two counts meet. A num_tickets of 0 goes straight to KRVN_HS_OK.
  if (s->ticket_expected != 0 && s->num_tickets > s->sent_tickets) return write_to(s, KRVN_HS_SW_SESSION_TICKET);
  return write_to(s, KRVN_HS_OK);
}

int write_transition_tls13(SSL_CONNECTION *s) {
  HANDSHAKE_STATEM *st = &s->statem;
  switch (st->hand_state) {
    case KRVN_HS_OK:
      // Work after the handshake is taken one item at a time, a key update first, then an
      // authentication request, then extra tickets. Each item leads back to KRVN_HS_OK, where the
      // next pending one is found.
      if (s->key_update != SSL_KEY_UPDATE_NONE) return write_to(s, KRVN_HS_SW_KEY_UPDATE);
      if (s->post_handshake_auth == SSL_PHA_REQUEST_PENDING) return write_to(s, KRVN_HS_SW_CERTIFICATE_REQUEST);
      if (s->extra_tickets_expected > 0) return write_to(s, KRVN_HS_SW_SESSION_TICKET);
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_SR_CLIENT_HELLO:
      return write_to(s, KRVN_HS_SW_SERVER_HELLO);
    case KRVN_HS_SW_SERVER_HELLO:
      // The compatibility ChangeCipherSpec follows the server's first hello, be it a ServerHello
      // or a HelloRetryRequest. At SSL_HRR_COMPLETE it has gone out already, so the second hello
      // leads directly to the encrypted flight.
      if ((s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0 && s->hello_retry_request != SSL_HRR_COMPLETE)
        return write_to(s, KRVN_HS_SW_CHANGE_CIPHER_SPEC);
      [[fallthrough]];
    case KRVN_HS_SW_CHANGE_CIPHER_SPEC:
      // A HelloRetryRequest ends the flight. KRVN_HS_EARLY_DATA stops the writing, and the read
      // table waits there for the second ClientHello.
      if (s->hello_retry_request == SSL_HRR_PENDING) return write_to(s, KRVN_HS_EARLY_DATA);
      return write_to(s, KRVN_HS_SW_ENCRYPTED_EXTENSIONS);
    case KRVN_HS_SW_ENCRYPTED_EXTENSIONS:
      // A resumed session is authenticated by its pre-shared key, so CertificateRequest,
      // Certificate and CertificateVerify are all skipped.
      if (s->hit != 0) return write_to(s, KRVN_HS_SW_FINISHED);
      if (certificate_requested(s)) return write_to(s, KRVN_HS_SW_CERTIFICATE_REQUEST);
      return write_to(s, KRVN_HS_SW_CERTIFICATE);
    case KRVN_HS_SW_CERTIFICATE_REQUEST:
      if (s->post_handshake_auth == SSL_PHA_REQUEST_PENDING) {
        // This step opens the Certificate row for KRVN_HS_OK in read_transition_tls13. Without it
        // the client's answer would be refused as unexpected.
        s->post_handshake_auth = SSL_PHA_REQUESTED;
        return write_to(s, KRVN_HS_OK);
      }
      return write_to(s, KRVN_HS_SW_CERTIFICATE);
    case KRVN_HS_SW_CERTIFICATE:
    case KRVN_HS_SW_COMPRESSED_CERTIFICATE:
      return write_to(s, KRVN_HS_SW_CERTIFICATE_VERIFY);
    case KRVN_HS_SW_CERTIFICATE_VERIFY:
      return write_to(s, KRVN_HS_SW_FINISHED);
    case KRVN_HS_SW_FINISHED:
      s->handshake_write_time = krvn_time_now();
      // The server's flight is done but the client's Finished is still owed, so the machine passes
      // to the state that stops writing, not to KRVN_HS_OK.
      return write_to(s, KRVN_HS_EARLY_DATA);
    case KRVN_HS_EARLY_DATA:
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_SR_FINISHED:
      s->handshake_read_time = krvn_time_now();
      // After post-handshake authentication new tickets carry the client's
      // identity, so they follow whether or not the handshake promised any.
      if (s->post_handshake_auth == SSL_PHA_REQUESTED) {
        s->post_handshake_auth = SSL_PHA_EXT_RECEIVED;
        if (s->num_tickets > s->sent_tickets) return write_to(s, KRVN_HS_SW_SESSION_TICKET);
        return write_to(s, KRVN_HS_OK);
      }
      return tickets_or_done_tls13(s);
    case KRVN_HS_SW_SESSION_TICKET:
      // Tickets asked for after the handshake are counted by extra_tickets_expected alone, without
      // regard to num_tickets. Returning continue with the state unchanged means another ticket is
      // written.
      if (!krvn::ssl::first_handshake(s) && s->extra_tickets_expected > 0) return KRVN_WTRAN_CONTINUE;
      // A resumed handshake issues one ticket and stops. A full one goes on: with num_tickets 2, a
      // sent_tickets of 1 repeats the state and 2 ends it.
      if (s->hit != 0 || s->num_tickets <= s->sent_tickets) return write_to(s, KRVN_HS_OK);
      return KRVN_WTRAN_CONTINUE;
    case KRVN_HS_SW_KEY_UPDATE:
    case KRVN_HS_SR_KEY_UPDATE:
      return write_to(s, KRVN_HS_OK);
    default:
      return write_internal_error(s);
  }
}

// The first flight of a full TLS 1.2 handshake from the step named on.
int after_server_hello(SSL_CONNECTION *s, int from) {
  // Each case asks whether its optional message is due and otherwise falls to the next, so the
  // caller enters at the first step still open. For an anonymous ECDHE suite entering at
  // ServerHello, Certificate is skipped and ServerKeyExchange is chosen.
  switch (from) {
    case KRVN_HS_SW_SERVER_HELLO:
      if ((auth_of(s) & (SSL_aNULL | SSL_aSRP | SSL_aPSK)) == 0) return write_to(s, KRVN_HS_SW_CERTIFICATE);
      [[fallthrough]];
    case KRVN_HS_SW_CERTIFICATE_STATUS:
      if (send_server_key_exchange(s)) return write_to(s, KRVN_HS_SW_KEY_EXCHANGE);
      [[fallthrough]];
    default:
      if (certificate_requested(s)) return write_to(s, KRVN_HS_SW_CERTIFICATE_REQUEST);
      return write_to(s, KRVN_HS_SW_SERVER_DONE);
  }
}

// Serves full and resumed handshakes from one table. They differ in who finishes first: with hit
// set the server sends ChangeCipherSpec and Finished right after its hello, otherwise it waits for
// the client's Finished.
int write_transition_tls12(SSL_CONNECTION *s) {
  HANDSHAKE_STATEM *st = &s->statem;
  switch (st->hand_state) {
    case KRVN_HS_BEFORE:
    case KRVN_HS_SW_HELLO_VERIFY_REQUEST:
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_OK:
      if (st->request_state == KRVN_HS_SW_HELLO_REQUEST) {
        // The request is cleared before the message is written, so that the return to KRVN_HS_OK
        // does not send another HelloRequest but prepares for the client's hello.
        st->request_state = KRVN_HS_BEFORE;
        return write_to(s, KRVN_HS_SW_HELLO_REQUEST);
      }
      // Being asked to write in KRVN_HS_OK with no request pending means a new handshake is
      // starting. It is set up here, and then writing stops so that the ClientHello can be read.
      if (tls_setup_handshake(s) == 0) return KRVN_WTRAN_ERROR;
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_SW_HELLO_REQUEST:
      return write_to(s, KRVN_HS_OK);
    case KRVN_HS_SR_CLIENT_HELLO:
      // With cookie exchange on, a DTLS client must echo a cookie before the server commits to a
      // ServerHello. The new hello passes here once cookie_verified is set.
      if (is_dtls(s) && s->d1->cookie_verified == 0 && (s->options & SSL_OP_COOKIE_EXCHANGE) != 0)
        return write_to(s, KRVN_HS_SW_HELLO_VERIFY_REQUEST);
      // A hello on a connection that has already finished a handshake gets no ServerHello unless
      // renegotiate is set; the machine returns to KRVN_HS_OK instead.
      if (s->renegotiate == 0 && renegotiating_hello(s)) return write_to(s, KRVN_HS_OK);
      return write_to(s, KRVN_HS_SW_SERVER_HELLO);
    case KRVN_HS_SW_SERVER_HELLO:
      if (s->hit != 0)
        return write_to(s, s->ticket_expected != 0 ? KRVN_HS_SW_SESSION_TICKET : KRVN_HS_SW_CHANGE_CIPHER_SPEC);
      return after_server_hello(s, KRVN_HS_SW_SERVER_HELLO);
    case KRVN_HS_SW_CERTIFICATE:
      // A certificate status belongs directly after Certificate. If none is expected,
      // after_server_hello is entered as though it had been sent, which leads on to the same later
      // steps.
      if (s->ext.status_expected != 0) return write_to(s, KRVN_HS_SW_CERTIFICATE_STATUS);
      return after_server_hello(s, KRVN_HS_SW_CERTIFICATE_STATUS);
    case KRVN_HS_SW_CERTIFICATE_STATUS:
      return after_server_hello(s, KRVN_HS_SW_CERTIFICATE_STATUS);
    case KRVN_HS_SW_KEY_EXCHANGE:
      return after_server_hello(s, KRVN_HS_SW_KEY_EXCHANGE);
    case KRVN_HS_SW_CERTIFICATE_REQUEST:
      return write_to(s, KRVN_HS_SW_SERVER_DONE);
    case KRVN_HS_SW_SERVER_DONE:
      s->handshake_write_time = krvn_time_now();
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_SR_FINISHED:
      s->handshake_read_time = krvn_time_now();
      // In a resumed handshake the client's Finished is the last message. In a full one the server
      // still owes its ticket, if promised, then ChangeCipherSpec and Finished.
      if (s->hit != 0) return write_to(s, KRVN_HS_OK);
      return write_to(s, s->ticket_expected != 0 ? KRVN_HS_SW_SESSION_TICKET : KRVN_HS_SW_CHANGE_CIPHER_SPEC);
    case KRVN_HS_SW_SESSION_TICKET:
      return write_to(s, KRVN_HS_SW_CHANGE_CIPHER_SPEC);
    case KRVN_HS_SW_CHANGE_CIPHER_SPEC:
      return write_to(s, KRVN_HS_SW_FINISHED);
    case KRVN_HS_SW_FINISHED:
      if (s->hit != 0) return KRVN_WTRAN_FINISHED;
      return write_to(s, KRVN_HS_OK);
    default:
      return write_internal_error(s);
  }
}

int finish_handshake(SSL_CONNECTION *s, int wst, int clearbufs, int stop) {
  return tls_finish_handshake(s, wst, clearbufs, stop);
}

int pre_work_change_cipher_spec(SSL_CONNECTION *s) {
  // In TLS 1.3 the message is a compatibility gesture that changes no keys, so there is no cipher
  // to settle and no key block to derive.
  if (is_tls13(s)) return KRVN_WORK_DONE_CONTINUE;
  SSL_SESSION *sess = s->session;
  // A new session takes the negotiated cipher here. A resumed one already has its cipher, and any
  // difference from the negotiated one means inconsistent state, so the handshake ends before keys
  // are derived.
  if (sess->cipher == nullptr) {
    sess->cipher = s->s3.tmp.new_cipher;
  } else if (sess->cipher != s->s3.tmp.new_cipher) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_WORK_ERROR;
  }
  // The key block must exist before post_work_change_cipher_spec switches the write side to it.
  if (s->ssl.method->ssl3_enc->setup_key_block(s) == 0) return KRVN_WORK_ERROR;
  if (is_dtls(s)) s->statem.use_timer = 0;
  return KRVN_WORK_DONE_CONTINUE;
}

// The certificate will not be compressed for sending, so nothing the peer
// offered for it is kept.
void drop_cert_compression(SSL_CONNECTION *s) {
  if (!is_tls13(s) || (s->options & SSL_OP_NO_TX_CERTIFICATE_COMPRESSION) != 0)
    s->ext.compress_certificate_from_peer[0] = 0;
}

// For steps that have nothing left but to push the flight out. KRVN_WORK_MORE_A reports an
// unfinished flush, so whatever a caller does before this must bear being repeated.
int flushed(SSL_CONNECTION *s) { return statem_flush(s) == 1 ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_MORE_A; }

int post_work_change_cipher_spec(SSL_CONNECTION *s) {
  // A HelloRetryRequest settles no shared secret, so there are no handshake keys to install and
  // the flight just has to reach the client.
  if (s->hello_retry_request == SSL_HRR_PENDING) return flushed(s);
  const SSL_ENC_METHOD *enc = s->ssl.method->ssl3_enc;
  if (is_tls13(s)) {
    // The handshake secrets have to be derived before either direction can switch. What follows,
    // from EncryptedExtensions on, is written under the new key.
    if (enc->setup_key_block(s) == 0 ||
        enc->change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_WRITE) == 0)
      return KRVN_WORK_ERROR;
    // Accepted early data still arrives under the early traffic key, so the read side stays there,
    // and tls_process_end_of_early_data makes this same switch later. Switching now would make
    // that data undecryptable.
    if (s->early_data_status != KRVN_EARLY_DATA_ACCEPTED &&
        enc->change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_READ) == 0)
      return KRVN_WORK_ERROR;
    const KRVN_RECORD_METHOD *m = s->rlayer.rrlmethod;
    // A client that fails on the ServerHello may have no handshake keys yet and sends its alert in
    // the clear, so the record layer is told to accept such alerts.
    if (m != nullptr && m->set_plain_alerts != nullptr) krvn_call(m->set_plain_alerts, s->rlayer.rrl, 1);
    return KRVN_WORK_DONE_CONTINUE;
  }
  if (enc->change_cipher_state(s, SSL3_CHANGE_CIPHER_SERVER_WRITE) == 0) return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

// A client that resets the connection right after its Finished leaves the
// tickets unsent; the handshake itself is complete by then.
int post_work_session_ticket(SSL_CONNECTION *s) {
  // Cleared first so that an error number left by an earlier call is not mistaken for the outcome
  // of this flush.
  rt_set_errno(0);
  // Before TLS 1.3 the ticket is followed by ChangeCipherSpec and Finished, so it is not flushed
  // by itself.
  if (!is_tls13(s) || statem_flush(s) == 1) return KRVN_WORK_DONE_CONTINUE;
  const int32_t err = rt_get_errno();
  if (SSL_get_error_kind(krvn::ssl::object_of(s), 0) == SSL_ERROR_SYSCALL && (err == KRVN_EPIPE || err == KRVN_ECONNRESET)) {
    // The failed flush is treated as done, so the connection must not go on reporting that it
    // waits to write.
    s->rwstate = SSL_NOTHING;
    return KRVN_WORK_DONE_CONTINUE;
  }
  return KRVN_WORK_MORE_A;
}

int post_work_finished(SSL_CONNECTION *s) {
  // Finished has to leave under the handshake key, so the flush completes before the write side
  // moves to application keys below.
  if (statem_flush(s) != 1) return KRVN_WORK_MORE_A;
  if (!is_tls13(s)) return KRVN_WORK_DONE_CONTINUE;
  size_t dummy = 0;
  const SSL_ENC_METHOD *enc = s->ssl.method->ssl3_enc;
  // The read side is left alone: the client's second flight still arrives under earlier keys. The
  // write side is ready for application data before that flight is in.
  if (enc->generate_master_secret(s, s->master_secret, s->handshake_secret, 0, &dummy) == 0 ||
      enc->change_cipher_state(s, SSL3_CC_APPLICATION | SSL3_CHANGE_CIPHER_SERVER_WRITE) == 0)
    return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

int process_internal_error(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

}  // namespace

extern "C" {

int krvn_statem_server_read_transition(SSL_CONNECTION *s, int mt) {
  const int r = is_tls13(s) ? read_transition_tls13(s, mt) : read_transition_tls12(s, mt);
  if (r == 1) return 1;
  if (r < 0) return 0;
  // A ChangeCipherSpec out of order in a datagram is a retransmission or
  // a reordering, not an attack: it is dropped and reading goes on.
  if (mt == SSL3_MT_CHANGE_CIPHER_SPEC && is_dtls(s)) {
    // The partial message is discarded and the connection is made to look like one waiting for
    // input. The 0 returned then reads as a retry and not as a failure, since no alert was raised.
    s->init_num = 0;
    s->rwstate = SSL_READING;
    BIO *rbio = s->rbio;
    BIO_clear_retry_flags(rbio);
    BIO_set_retry_read(rbio);
    return 0;
  }
  return refuse(s);
}

int krvn_statem_server_write_transition(SSL_CONNECTION *s) {
  return is_tls13(s) ? write_transition_tls13(s) : write_transition_tls12(s);
}

int krvn_statem_server_pre_work(SSL_CONNECTION *s, int wst) {
  HANDSHAKE_STATEM *st = &s->statem;
  switch (st->hand_state) {
    case KRVN_HS_SW_HELLO_REQUEST:
      s->shutdown = 0;
      // Messages of an earlier flight must not be kept, or a retransmission would send them along
      // with the new one.
      if (is_dtls(s)) dtls1_clear_sent_buffer(s);
      break;
    case KRVN_HS_SW_HELLO_VERIFY_REQUEST:
      s->shutdown = 0;
      if (is_dtls(s)) {
        dtls1_clear_sent_buffer(s);
        // The client repeats its hello if this answer is lost, so the server runs no
        // retransmission timer for it.
        st->use_timer = 0;
      }
      break;
    case KRVN_HS_SW_SERVER_HELLO:
      // From ServerHello on the flight waits for a reply and is retransmitted on timeout. Later
      // steps turn the timer off again for the closing flight.
      if (is_dtls(s)) st->use_timer = 1;
      break;
    case KRVN_HS_SW_SESSION_TICKET:
      if (is_dtls(s)) st->use_timer = 0;
      // The handshake is complete before the first ticket goes out, so
      // that application data may already flow.
      if (is_tls13(s) && s->sent_tickets == 0 && s->extra_tickets_expected == 0) return finish_handshake(s, wst, 0, 0);
      break;
    case KRVN_HS_SW_CHANGE_CIPHER_SPEC:
      return pre_work_change_cipher_spec(s);
    case KRVN_HS_EARLY_DATA:
      // Normally the handshake is not over in this state and nothing is finished. When the
      // application is to accept early data, or the exchange is stateless, control has to go back
      // to the caller now, so the case falls into the one below.
      if (s->early_data_state != SSL_EARLY_DATA_ACCEPTING && (s->s3.flags & TLS1_FLAGS_STATELESS) == 0) break;
      [[fallthrough]];
    case KRVN_HS_OK:
      // The machine comes to rest here, so both flags are 1; ahead of the first TLS 1.3 ticket
      // both are 0, because that ticket is still to be written.
      return finish_handshake(s, wst, 1, 1);
    default:
      break;
  }
  return KRVN_WORK_DONE_CONTINUE;
}

int krvn_statem_server_post_work(SSL_CONNECTION *s, int wst) {
  (void)wst;
  HANDSHAKE_STATEM *st = &s->statem;
  s->init_num = 0;
  const bool middlebox = (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0;
  switch (st->hand_state) {
    case KRVN_HS_SW_HELLO_REQUEST:
      if (statem_flush(s) != 1) return KRVN_WORK_MORE_A;
      // HelloRequest is no part of the handshake transcript, so the hash starts afresh for the
      // ClientHello that follows.
      if (ssl3_init_finished_mac(s) == 0) return KRVN_WORK_ERROR;
      break;
    case KRVN_HS_SW_HELLO_VERIFY_REQUEST:
      if (statem_flush(s) != 1) return KRVN_WORK_MORE_A;
      // The first ClientHello and this message stay out of the transcript in standard DTLS, so it
      // restarts with the client's second hello. DTLS1_BAD_VER keeps its running hash.
      if (s->version != DTLS1_BAD_VER && ssl3_init_finished_mac(s) == 0) return KRVN_WORK_ERROR;
      s->first_packet = 1;
      break;
    case KRVN_HS_SW_SERVER_HELLO:
      if (!is_tls13(s)) break;
      // With middlebox compatibility on, the ChangeCipherSpec comes next and its own post-work
      // does the flushing; otherwise this is the end of the flight.
      if (s->hello_retry_request == SSL_HRR_PENDING) return middlebox ? KRVN_WORK_DONE_CONTINUE : flushed(s);
      // The coming ChangeCipherSpec must go out in the clear, so the switch to handshake keys
      // waits for that state. Without one, the switch is made here.
      if (middlebox && s->hello_retry_request != SSL_HRR_COMPLETE) break;
      return post_work_change_cipher_spec(s);
    case KRVN_HS_SW_CHANGE_CIPHER_SPEC:
      return post_work_change_cipher_spec(s);
    case KRVN_HS_SW_SERVER_DONE:
      return flushed(s);
    case KRVN_HS_SW_CERTIFICATE_REQUEST:
      // A request after the handshake stands alone, with no later message to carry it out, so it
      // is flushed at once.
      if (s->post_handshake_auth == SSL_PHA_REQUEST_PENDING) return flushed(s);
      drop_cert_compression(s);
      break;
    case KRVN_HS_SW_ENCRYPTED_EXTENSIONS:
      // If a CertificateRequest follows, the same decision is made after that message instead, so
      // each path to Certificate passes it once.
      if (s->hit == 0 && !certificate_requested(s)) drop_cert_compression(s);
      break;
    case KRVN_HS_SW_SESSION_TICKET:
      return post_work_session_ticket(s);
    case KRVN_HS_SW_FINISHED:
      return post_work_finished(s);
    case KRVN_HS_SW_KEY_UPDATE:
      // The KeyUpdate itself travels under the old key. Changing the key before the flush is
      // complete would leave the peer unable to read the announcement.
      if (statem_flush(s) != 1) return KRVN_WORK_MORE_A;
      if (tls13_update_key(s, 1) == 0) return KRVN_WORK_ERROR;
      break;
    default:
      break;
  }
  return KRVN_WORK_DONE_CONTINUE;
}

// Hands back the builder and the message type for the current state. A null builder is a valid
// answer: KRVN_HS_EARLY_DATA writes no message, and HelloRequest has an empty body.
int krvn_statem_server_construct_message(SSL_CONNECTION *s, krvn_construct_fn *confunc, int *mt) {
  switch (s->statem.hand_state) {
    case KRVN_HS_SW_CHANGE_CIPHER_SPEC:
      *confunc = is_dtls(s) ? dtls_construct_change_cipher_spec : tls_construct_change_cipher_spec;
      *mt = SSL3_MT_CHANGE_CIPHER_SPEC;
      return 1;
    case KRVN_HS_EARLY_DATA:
      *confunc = nullptr;
      *mt = KRVN_MT_DUMMY;
      return 1;
    case KRVN_HS_SW_HELLO_REQUEST:
      *confunc = nullptr;
      *mt = SSL3_MT_HELLO_REQUEST;
      return 1;
    default:
      break;
  }
  struct Row {
    int state;
    krvn_construct_fn fn;
    int mt;
  };
  static constexpr Row kRows[] = {
      {KRVN_HS_SW_HELLO_VERIFY_REQUEST, dtls_construct_hello_verify_request, DTLS1_MT_HELLO_VERIFY_REQUEST},
      {KRVN_HS_SW_SERVER_HELLO, tls_construct_server_hello, SSL3_MT_SERVER_HELLO},
      {KRVN_HS_SW_CERTIFICATE, tls_construct_server_certificate, SSL3_MT_CERTIFICATE},
      {KRVN_HS_SW_KEY_EXCHANGE, tls_construct_server_key_exchange, SSL3_MT_SERVER_KEY_EXCHANGE},
      {KRVN_HS_SW_CERTIFICATE_REQUEST, tls_construct_certificate_request, SSL3_MT_CERTIFICATE_REQUEST},
      {KRVN_HS_SW_SERVER_DONE, tls_construct_server_done, SSL3_MT_SERVER_DONE},
      {KRVN_HS_SW_SESSION_TICKET, tls_construct_new_session_ticket, SSL3_MT_NEWSESSION_TICKET},
      {KRVN_HS_SW_CERTIFICATE_STATUS, tls_construct_cert_status, SSL3_MT_CERTIFICATE_STATUS},
      {KRVN_HS_SW_FINISHED, tls_construct_finished, SSL3_MT_FINISHED},
      {KRVN_HS_SW_ENCRYPTED_EXTENSIONS, tls_construct_encrypted_extensions, SSL3_MT_ENCRYPTED_EXTENSIONS},
      {KRVN_HS_SW_CERTIFICATE_VERIFY, tls_construct_cert_verify, SSL3_MT_CERTIFICATE_VERIFY},
      {KRVN_HS_SW_KEY_UPDATE, tls_construct_key_update, SSL3_MT_KEY_UPDATE},
  };
  for (const Row &r : kRows) {
    if (r.state != s->statem.hand_state) continue;
    *confunc = r.fn;
    *mt = r.mt;
    return 1;
  }
  // A state that has no row writes no message, so reaching this point means the transition tables
  // and this one disagree.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_STATE);
  return 0;
}

// The limit follows the state that the read transition has just entered, so it must be asked for
// after that transition.
size_t krvn_statem_server_max_message_size(SSL_CONNECTION *s) {
  switch (s->statem.hand_state) {
    case KRVN_HS_SR_CLIENT_HELLO:
      return kClientHelloMax;
    case KRVN_HS_SR_CERTIFICATE:
    case KRVN_HS_SR_COMPRESSED_CERTIFICATE:
      return s->max_cert_list;
    case KRVN_HS_SR_KEY_EXCHANGE:
      return kClientKeyExchangeMax;
    case KRVN_HS_SR_CERTIFICATE_VERIFY:
      return kCertVerifyMax;
    case KRVN_HS_SR_NEXT_PROTO:
      return kNextProtoMax;
    case KRVN_HS_SR_CHANGE_CIPHER_SPEC:
    case KRVN_HS_SR_KEY_UPDATE:
      return 1;
    case KRVN_HS_SR_FINISHED:
      return kFinishedMax;
    default:
      // EndOfEarlyData ends up here as well, and 0 is the right limit for it because its body is
      // empty.
      return 0;
  }
}

// Dispatches on the state alone, since the read transition has already checked the message type
// against it.
int krvn_statem_server_process_message(SSL_CONNECTION *s, PACKET *pkt) {
  switch (s->statem.hand_state) {
    case KRVN_HS_SR_CLIENT_HELLO:
      return tls_process_client_hello(s, pkt);
    case KRVN_HS_SR_END_OF_EARLY_DATA:
      return tls_process_end_of_early_data(s, pkt);
    case KRVN_HS_SR_CERTIFICATE:
      return tls_process_client_certificate(s, pkt);
    case KRVN_HS_SR_KEY_EXCHANGE:
      return tls_process_client_key_exchange(s, pkt);
    case KRVN_HS_SR_CERTIFICATE_VERIFY:
      return tls_process_cert_verify(s, pkt);
    case KRVN_HS_SR_NEXT_PROTO:
      return tls_process_next_proto(s, pkt);
    case KRVN_HS_SR_CHANGE_CIPHER_SPEC:
      return tls_process_change_cipher_spec(s, pkt);
    case KRVN_HS_SR_FINISHED:
      return tls_process_finished(s, pkt);
    case KRVN_HS_SR_KEY_UPDATE:
      return tls_process_key_update(s, pkt);
    default:
      return process_internal_error(s);
  }
}

// Just these two messages have a second, resumable stage, with wst telling it where to resume. A
// process function for any other state must not ask for post-processing.
int krvn_statem_server_post_process_message(SSL_CONNECTION *s, int wst) {
  switch (s->statem.hand_state) {
    case KRVN_HS_SR_CLIENT_HELLO:
      return tls_post_process_client_hello(s, wst);
    case KRVN_HS_SR_KEY_EXCHANGE:
      return tls_post_process_client_key_exchange(s, wst);
    default:
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_WORK_ERROR;
  }
}

// EndOfEarlyData switches the read key, so nothing may follow it in the
// record that carried it.
int tls_process_end_of_early_data(SSL_CONNECTION *s, PACKET *pkt) {
  if (packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  if (s->early_data_state != SSL_EARLY_DATA_READING && s->early_data_state != SSL_EARLY_DATA_READ_RETRY)
    return process_internal_error(s);
  // Records already read but not yet processed were protected with the early key, so the key must
  // not change while any are waiting.
  if (RECORD_LAYER_processed_read_pending(&s->rlayer) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY);
    return KRVN_PROCESS_ERROR;
  }
  s->early_data_state = SSL_EARLY_DATA_FINISHED_READING;
  // Makes the read switch that post_work_change_cipher_spec held back, so the client's remaining
  // handshake messages are read under the handshake key.
  if (s->ssl.method->ssl3_enc->change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_READ) == 0)
    return KRVN_PROCESS_ERROR;
  return KRVN_PROCESS_CONTINUE_READING;
}

}  // extern "C"
