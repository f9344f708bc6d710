// The client's transitions: which server message may come next in each
// state, which message the client writes next, how large each incoming
// message may be, and which function processes it. TLS 1.3 has tables of
// its own; TLS 1.2 and below, every DTLS version and the first flight
// before the version is known share the others.
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::method_is_dtls;
using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

// ChangeCipherSpec is a record type of its own in TLS, not a handshake message. Giving it a
// message number lets the tables match it through mt like the others.
constexpr int kCcs = SSL3_MT_CHANGE_CIPHER_SPEC;
// Key exchanges whose server always sends ServerKeyExchange.
constexpr uint32_t kSkeRequired = SSL_kDHE | SSL_kECDHE | SSL_kDHEPSK | SSL_kECDHEPSK | SSL_kSRP;
// The body limits of the incoming messages.
constexpr size_t kHelloVerifyRequestMax = 258;
constexpr size_t kServerHelloMax = 65607;
constexpr size_t kCertificateVerifyMax = 65539;
constexpr size_t kCertificateStatusMax = 16384;
constexpr size_t kKeyExchangeMax = 102400;
constexpr size_t kTls13TicketMax = 131338;
constexpr size_t kTicketMax = 65541;
constexpr size_t kDtlsBadVersionCcsMax = 3;
constexpr size_t kCcsMax = 1;
constexpr size_t kFinishedMax = 64;
constexpr size_t kEncryptedExtensionsMax = 20000;
constexpr size_t kKeyUpdateMax = 1;

bool is_dtls(const SSL_CONNECTION *s) { return method_is_dtls(method_of(s)); }
// In compatibility mode a TLS 1.3 client also sends a ChangeCipherSpec, which switches no keys.
// The write tables place it so that it goes out once: after the first ClientHello with early data,
// before the second ClientHello, or after the server's Finished.
bool middlebox(const SSL_CONNECTION *s) { return (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0; }

// Returns 1 so that it can stand at the right of a && after the test on mt. When the test fails
// the move is not evaluated, and a refused message leaves hand_state as it was.
int move_to(SSL_CONNECTION *s, int state) {
  s->statem.hand_state = state;
  return 1;
}
// Reports CONTINUE even for a move to KRVN_HS_OK. The KRVN_WTRAN_FINISHED returns in the write
// tables leave hand_state alone, so the next read transition starts from the last message written.
int write_next(SSL_CONNECTION *s, int state) {
  s->statem.hand_state = state;
  return KRVN_WTRAN_CONTINUE;
}

// A server that authenticates with a certificate may be asked for nothing
// else by an anonymous suite above SSL 3.0, nor by PSK or SRP.
bool cert_req_allowed(const SSL_CONNECTION *s) {
  // new_cipher is read without a null test, so the suite must have been chosen from the
  // ServerHello before this is called.
  const uint32_t auth = s->s3.tmp.new_cipher->algorithm_auth;
  if (s->version > SSL3_VERSION && (auth & SSL_aNULL) != 0) return false;
  return (auth & (SSL_aSRP | SSL_aPSK)) == 0;
}

// Where the server's flight goes after its Certificate (and
// CertificateStatus): ServerKeyExchange, CertificateRequest, ServerHelloDone.
enum class After { kStatus, kKeyExchange, kRequest };

// from says how far the flight has got, and the tests run in flight order, so an optional message
// is skipped by falling to the next test. With plain RSA key exchange, from kStatus, a
// ServerHelloDone passes both earlier tests and is accepted by the last line. With ECDHE the same
// message is refused, because ServerKeyExchange is still due.
bool read_rest_of_flight(SSL_CONNECTION *s, int mt, After from) {
  if (from == After::kStatus) {
    const uint32_t mkey = s->s3.tmp.new_cipher->algorithm_mkey;
    const bool required = (mkey & kSkeRequired) != 0;
    // For a PSK suite outside kSkeRequired the ServerKeyExchange is optional. The branch is then
    // entered only when that message is what arrived; anything else goes on to the tests below.
    if (required || ((mkey & SSL_PSK) != 0 && mt == SSL3_MT_SERVER_KEY_EXCHANGE))
      return mt == SSL3_MT_SERVER_KEY_EXCHANGE && move_to(s, KRVN_HS_CR_KEY_EXCHANGE);
    from = After::kKeyExchange;
  }
  // A CertificateRequest the suite does not permit ends in false here. Coming from kRequest this
  // test is skipped, so a second CertificateRequest is refused too.
  if (from == After::kKeyExchange && mt == SSL3_MT_CERTIFICATE_REQUEST)
    return cert_req_allowed(s) && move_to(s, KRVN_HS_CR_CERTIFICATE_REQUEST);
  return mt == SSL3_MT_SERVER_DONE && move_to(s, KRVN_HS_CR_SERVER_DONE);
}

// After ServerHello without resumption.
bool read_after_server_hello(SSL_CONNECTION *s, int mt) {
  if (is_dtls(s) && mt == DTLS1_MT_HELLO_VERIFY_REQUEST) return move_to(s, KRVN_HS_CR_HELLO_VERIFY_REQUEST);
  // A server that takes the offered ticket may resume under a new session
  // id; only the session-secret callback can tell.
  if (s->version > SSL3_VERSION && s->session_secret_cb != nullptr && s->session->ext.tick != nullptr &&
      mt == kCcs) {
    // The rest of the handshake now follows the resumed order. After the server's Finished, the
    // write transition sees hit and sends the client's own ChangeCipherSpec and Finished; with hit
    // still 0 it would go straight to KRVN_HS_OK without them.
    s->hit = 1;
    return move_to(s, KRVN_HS_CR_CHANGE_CIPHER_SPEC);
  }
  // Suites authenticated by nothing, SRP or PSK have no server Certificate, so the flight begins
  // at the ServerKeyExchange position. For the others Certificate is mandatory.
  if ((s->s3.tmp.new_cipher->algorithm_auth & (SSL_aNULL | SSL_aSRP | SSL_aPSK)) == 0)
    return mt == SSL3_MT_CERTIFICATE && move_to(s, KRVN_HS_CR_CERTIFICATE);
  return read_rest_of_flight(s, mt, After::kStatus);
}

// hand_state holds the last message read or written, and true means it has moved to the message
// now arriving. In a full handshake the server's first flight is read from KRVN_HS_CR_SERVER_HELLO
// to ServerHelloDone, and its second from KRVN_HS_CW_FINISHED.
bool client12_read_transition(SSL_CONNECTION *s, int mt) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CW_CLIENT_HELLO:
      if (mt == SSL3_MT_SERVER_HELLO) return move_to(s, KRVN_HS_CR_SERVER_HELLO);
      return is_dtls(s) && mt == DTLS1_MT_HELLO_VERIFY_REQUEST && move_to(s, KRVN_HS_CR_HELLO_VERIFY_REQUEST);
    case KRVN_HS_EARLY_DATA:
      // The ServerHello may also be a HelloRetryRequest.
      return mt == SSL3_MT_SERVER_HELLO && move_to(s, KRVN_HS_CR_SERVER_HELLO);
    case KRVN_HS_CR_SERVER_HELLO:
      if (s->hit == 0) return read_after_server_hello(s, mt);
      // Once ticket_expected is set the NewSessionTicket is mandatory: a ChangeCipherSpec in its
      // place is refused, and is accepted only after the ticket. The full handshake applies the
      // same rule after the client's Finished.
      if (s->ticket_expected != 0) return mt == SSL3_MT_NEWSESSION_TICKET && move_to(s, KRVN_HS_CR_SESSION_TICKET);
      return mt == kCcs && move_to(s, KRVN_HS_CR_CHANGE_CIPHER_SPEC);
    case KRVN_HS_CR_CERTIFICATE:
      // CertificateStatus stays optional even when expected. A server that leaves it out is
      // handled by the next line, as if the status had already been read.
      if (s->ext.status_expected != 0 && mt == SSL3_MT_CERTIFICATE_STATUS)
        return move_to(s, KRVN_HS_CR_CERTIFICATE_STATUS);
      return read_rest_of_flight(s, mt, After::kStatus);
    case KRVN_HS_CR_CERTIFICATE_STATUS:
      return read_rest_of_flight(s, mt, After::kStatus);
    case KRVN_HS_CR_KEY_EXCHANGE:
      return read_rest_of_flight(s, mt, After::kKeyExchange);
    case KRVN_HS_CR_CERTIFICATE_REQUEST:
      return read_rest_of_flight(s, mt, After::kRequest);
    case KRVN_HS_CW_FINISHED:
      if (s->ticket_expected != 0) return mt == SSL3_MT_NEWSESSION_TICKET && move_to(s, KRVN_HS_CR_SESSION_TICKET);
      return mt == kCcs && move_to(s, KRVN_HS_CR_CHANGE_CIPHER_SPEC);
    case KRVN_HS_CR_SESSION_TICKET:
      return mt == kCcs && move_to(s, KRVN_HS_CR_CHANGE_CIPHER_SPEC);
    case KRVN_HS_CR_CHANGE_CIPHER_SPEC:
      return mt == SSL3_MT_FINISHED && move_to(s, KRVN_HS_CR_FINISHED);
    case KRVN_HS_OK:
      // Accepting the message does not yet start a renegotiation; the write transition decides
      // that from KRVN_HS_CR_HELLO_REQUEST.
      return mt == SSL3_MT_HELLO_REQUEST && move_to(s, KRVN_HS_CR_HELLO_REQUEST);
    default:
      return false;
  }
}

// A CertificateRequest after the handshake is taken only when
// post_handshake_auth was offered; the transcript it extends is the one
// saved when the handshake ended.
bool read_post_handshake_request(SSL_CONNECTION *s) {
  if (s->post_handshake_auth != SSL_PHA_EXT_SENT) return false;
  // The write transition answers the request with a Certificate only in this state. It also makes
  // a further CertificateRequest fail the test above until the state is set back to
  // SSL_PHA_EXT_SENT.
  s->post_handshake_auth = SSL_PHA_REQUESTED;
  if (tls13_restore_handshake_digest_for_pha(s) == 0) return false;
  return move_to(s, KRVN_HS_CR_CERTIFICATE_REQUEST);
}

bool client13_read_transition(SSL_CONNECTION *s, int mt) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CW_CLIENT_HELLO:
      return mt == SSL3_MT_SERVER_HELLO && move_to(s, KRVN_HS_CR_SERVER_HELLO);
    case KRVN_HS_CR_SERVER_HELLO:
      return mt == SSL3_MT_ENCRYPTED_EXTENSIONS && move_to(s, KRVN_HS_CR_ENCRYPTED_EXTENSIONS);
    case KRVN_HS_CR_ENCRYPTED_EXTENSIONS:
      // A resumed session is authenticated by its pre-shared key, so Finished follows directly and
      // both Certificate and CertificateRequest are refused. Otherwise CertificateRequest is
      // optional, while Certificate and CertificateVerify must both come before Finished.
      if (s->hit != 0) return mt == SSL3_MT_FINISHED && move_to(s, KRVN_HS_CR_FINISHED);
      if (mt == SSL3_MT_CERTIFICATE_REQUEST) return move_to(s, KRVN_HS_CR_CERTIFICATE_REQUEST);
      return mt == SSL3_MT_CERTIFICATE && move_to(s, KRVN_HS_CR_CERTIFICATE);
    case KRVN_HS_CR_CERTIFICATE_REQUEST:
      return mt == SSL3_MT_CERTIFICATE && move_to(s, KRVN_HS_CR_CERTIFICATE);
    case KRVN_HS_CR_CERTIFICATE:
      return mt == SSL3_MT_CERTIFICATE_VERIFY && move_to(s, KRVN_HS_CR_CERTIFICATE_VERIFY);
    case KRVN_HS_CR_CERTIFICATE_VERIFY:
      return mt == SSL3_MT_FINISHED && move_to(s, KRVN_HS_CR_FINISHED);
    case KRVN_HS_OK:
      if (mt == SSL3_MT_NEWSESSION_TICKET) return move_to(s, KRVN_HS_CR_SESSION_TICKET);
      // QUIC carries key updates in its own packets.
      if (mt == SSL3_MT_KEY_UPDATE) return (s->s3.flags & TLS1_FLAGS_QUIC) == 0 && move_to(s, KRVN_HS_CR_KEY_UPDATE);
      return mt == SSL3_MT_CERTIFICATE_REQUEST && read_post_handshake_request(s);
    default:
      return false;
  }
}

// The round-trip estimate's two ends.
void stamp_write(SSL_CONNECTION *s) { s->handshake_write_time = krvn_time_now(); }
void stamp_read(SSL_CONNECTION *s) { s->handshake_read_time = krvn_time_now(); }

// Any non-zero cert_req calls for a Certificate, but only the value 1 is followed by
// CertificateVerify. With 2, for example, the client writes Certificate and then Finished.
int write_cert_or_finished(SSL_CONNECTION *s) {
  return write_next(s, s->s3.tmp.cert_req == 0 ? KRVN_HS_CW_FINISHED : KRVN_HS_CW_CERTIFICATE);
}

// Reached when a state has no write defined for it, which is an error on this side and not the
// peer's, hence internal_error.
int write_transition_error(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WTRAN_ERROR;
}

}  // namespace

// With TLS 1.3 selected.
static int krvn_statem_client13_write_transition(SSL_CONNECTION *s) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CR_CERTIFICATE_REQUEST:
      if (s->post_handshake_auth == SSL_PHA_REQUESTED) return write_next(s, KRVN_HS_CW_CERTIFICATE);
      // A request read after close_notify went out is ignored.
      if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0) return write_next(s, KRVN_HS_OK);
      return write_transition_error(s);
    case KRVN_HS_CR_FINISHED:
      stamp_read(s);
      // Early data is tested first because EndOfEarlyData must precede the client's Certificate
      // and Finished. On this path the compatibility ChangeCipherSpec has already followed the
      // first ClientHello.
      if (s->early_data_state == SSL_EARLY_DATA_WRITE_RETRY || s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING)
        return write_next(s, KRVN_HS_PENDING_EARLY_DATA_END);
      // After a HelloRetryRequest the ChangeCipherSpec was already written ahead of the second
      // ClientHello, so it is sent here only when there was no retry.
      if (middlebox(s) && s->hello_retry_request == SSL_HRR_NONE) return write_next(s, KRVN_HS_CW_CHANGE_CIPHER_SPEC);
      return write_cert_or_finished(s);
    case KRVN_HS_PENDING_EARLY_DATA_END:
      // If the server did not accept the early data, TLS 1.3 forbids EndOfEarlyData, and the
      // client goes directly to its Certificate or Finished.
      if (s->early_data_status == KRVN_EARLY_DATA_ACCEPTED) return write_next(s, KRVN_HS_CW_END_OF_EARLY_DATA);
      return write_cert_or_finished(s);
    case KRVN_HS_CW_END_OF_EARLY_DATA:
    case KRVN_HS_CW_CHANGE_CIPHER_SPEC:
      return write_cert_or_finished(s);
    case KRVN_HS_CW_CERTIFICATE:
      return write_next(s, s->s3.tmp.cert_req == 1 ? KRVN_HS_CW_CERTIFICATE_VERIFY : KRVN_HS_CW_FINISHED);
    case KRVN_HS_CW_CERTIFICATE_VERIFY:
      return write_next(s, KRVN_HS_CW_FINISHED);
    case KRVN_HS_CR_KEY_UPDATE:
    case KRVN_HS_CW_KEY_UPDATE:
    case KRVN_HS_CR_SESSION_TICKET:
    case KRVN_HS_CW_FINISHED:
      return write_next(s, KRVN_HS_OK);
    case KRVN_HS_OK:
      // A key_update of -1 means none is pending. KRVN_HS_CW_KEY_UPDATE leads back to this state,
      // so the field must be -1 again by then or another KeyUpdate would be written.
      if (s->key_update != -1) return write_next(s, KRVN_HS_CW_KEY_UPDATE);
      return KRVN_WTRAN_FINISHED;
    default:
      return write_transition_error(s);
  }
}

extern "C" {

int krvn_statem_client_read_transition(SSL_CONNECTION *s, int mt) {
  const bool ok = treat_as_tls13(s) ? client13_read_transition(s, mt) : client12_read_transition(s, mt);
  if (ok) return 1;
  // A datagram ChangeCipherSpec out of place is a reordered or repeated
  // record: dropped, and the read goes on.
  if (is_dtls(s) && mt == kCcs) {
    // The dropped record must not be fatal. Clearing init_num discards what was read of it, while
    // SSL_READING and the BIO's retry flag make the 0 returned here look like a read that should
    // be tried again. hand_state has not moved, so the same message is still awaited.
    s->init_num = 0;
    s->rwstate = SSL_READING;
    BIO *rbio = SSL_get_rbio(&s->ssl);
    BIO_clear_retry_flags(rbio);
    BIO_set_retry_read(rbio);
    return 0;
  }
  KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
  return 0;
}

int krvn_statem_client_write_transition(SSL_CONNECTION *s) {
  if (treat_as_tls13(s)) return krvn_statem_client13_write_transition(s);
  switch (s->statem.hand_state) {
    case KRVN_HS_OK:
      // Not renegotiating: the server has something to say.
      if (s->renegotiate == 0) return KRVN_WTRAN_FINISHED;
      return write_next(s, KRVN_HS_CW_CLIENT_HELLO);
    case KRVN_HS_BEFORE:
    case KRVN_HS_CR_HELLO_VERIFY_REQUEST:
      return write_next(s, KRVN_HS_CW_CLIENT_HELLO);
    case KRVN_HS_CW_CLIENT_HELLO:
      // Early data is only ever TLS 1.3, before the version is chosen.
      if (s->early_data_state == SSL_EARLY_DATA_CONNECTING)
        return write_next(s, middlebox(s) ? KRVN_HS_CW_CHANGE_CIPHER_SPEC : KRVN_HS_EARLY_DATA);
      stamp_write(s);
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_EARLY_DATA:
      stamp_write(s);
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_CR_SERVER_HELLO:
      // Only after a HelloRetryRequest.
      if (middlebox(s) && s->early_data_state != SSL_EARLY_DATA_FINISHED_WRITING)
        return write_next(s, KRVN_HS_CW_CHANGE_CIPHER_SPEC);
      return write_next(s, KRVN_HS_CW_CLIENT_HELLO);
    case KRVN_HS_CR_SERVER_DONE:
      stamp_read(s);
      return write_next(s, s->s3.tmp.cert_req != 0 ? KRVN_HS_CW_CERTIFICATE : KRVN_HS_CW_KEY_EXCHANGE);
    case KRVN_HS_CW_CERTIFICATE:
      return write_next(s, KRVN_HS_CW_KEY_EXCHANGE);
    case KRVN_HS_CW_KEY_EXCHANGE:
      // CertificateVerify signs the handshake so far, including the ClientKeyExchange, so it can
      // only follow that message. It is left out when cert_req is not exactly 1, or when the skip
      // flag is set.
      if (s->s3.tmp.cert_req == 1 && (s->s3.flags & TLS1_FLAGS_SKIP_CERT_VERIFY) == 0)
        return write_next(s, KRVN_HS_CW_CERTIFICATE_VERIFY);
      return write_next(s, KRVN_HS_CW_CHANGE_CIPHER_SPEC);
    case KRVN_HS_CW_CERTIFICATE_VERIFY:
      return write_next(s, KRVN_HS_CW_CHANGE_CIPHER_SPEC);
    case KRVN_HS_CW_CHANGE_CIPHER_SPEC:
      // Three paths share this state, and the order of the tests tells them apart: a pending retry
      // needs the second ClientHello, a first flight with early data needs that data, and only
      // then is this the end of a TLS 1.2 style handshake.
      if (s->hello_retry_request == SSL_HRR_PENDING) return write_next(s, KRVN_HS_CW_CLIENT_HELLO);
      if (s->early_data_state == SSL_EARLY_DATA_CONNECTING) return write_next(s, KRVN_HS_EARLY_DATA);
      return write_next(s, !is_dtls(s) && s->s3.npn_seen != 0 ? KRVN_HS_CW_NEXT_PROTO : KRVN_HS_CW_FINISHED);
    case KRVN_HS_CW_NEXT_PROTO:
      return write_next(s, KRVN_HS_CW_FINISHED);
    case KRVN_HS_CW_FINISHED:
      // Not resumed: the server's ChangeCipherSpec and Finished follow.
      if (s->hit != 0) return write_next(s, KRVN_HS_OK);
      return KRVN_WTRAN_FINISHED;
    case KRVN_HS_CR_FINISHED:
      // In a resumed handshake the server finishes first, so the client still owes its
      // ChangeCipherSpec and Finished, after which KRVN_HS_CW_FINISHED moves to KRVN_HS_OK. In a
      // full one this Finished is the last message.
      return write_next(s, s->hit != 0 ? KRVN_HS_CW_CHANGE_CIPHER_SPEC : KRVN_HS_OK);
    case KRVN_HS_CR_HELLO_REQUEST:
      // A zero from the check drops the HelloRequest and returns to KRVN_HS_OK. Otherwise the
      // handshake is set up afresh before the new ClientHello is written.
      if (krvn_call(method_of(s)->ssl_renegotiate_check, &s->ssl, 1) == 0) return write_next(s, KRVN_HS_OK);
      if (tls_setup_handshake(s) == 0) return KRVN_WTRAN_ERROR;
      return write_next(s, KRVN_HS_CW_CLIENT_HELLO);
    default:
      return write_transition_error(s);
  }
}

// Must be called after the read transition, since hand_state then names the message being
// received. States not listed get 0, which suits ServerHelloDone and HelloRequest because their
// bodies are empty.
size_t krvn_statem_client_max_message_size(SSL_CONNECTION *s) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CR_HELLO_VERIFY_REQUEST:
      return kHelloVerifyRequestMax;
    case KRVN_HS_CR_SERVER_HELLO:
      return kServerHelloMax;
    case KRVN_HS_CR_CERTIFICATE:
    case KRVN_HS_CR_COMPRESSED_CERTIFICATE:
    case KRVN_HS_CR_CERTIFICATE_REQUEST:
      // Certificate chains have no natural size, so these messages take the connection's
      // configurable limit instead of a constant.
      return s->max_cert_list;
    case KRVN_HS_CR_CERTIFICATE_VERIFY:
      return kCertificateVerifyMax;
    case KRVN_HS_CR_CERTIFICATE_STATUS:
      return kCertificateStatusMax;
    case KRVN_HS_CR_KEY_EXCHANGE:
      return kKeyExchangeMax;
    case KRVN_HS_CR_SESSION_TICKET:
      return treat_as_tls13(s) ? kTls13TicketMax : kTicketMax;
    case KRVN_HS_CR_CHANGE_CIPHER_SPEC:
      // The pre-standard DTLS version has a longer ChangeCipherSpec body, 3 bytes instead of 1.
      return s->version == DTLS1_BAD_VER ? kDtlsBadVersionCcsMax : kCcsMax;
    case KRVN_HS_CR_FINISHED:
      return kFinishedMax;
    case KRVN_HS_CR_ENCRYPTED_EXTENSIONS:
      return kEncryptedExtensionsMax;
    case KRVN_HS_CR_KEY_UPDATE:
      return kKeyUpdateMax;
    default:
      return 0;
  }
}

// Relies on the read transition having moved hand_state to the message held in pkt. A state that
// is not a read state ends in a fatal internal_error.
int krvn_statem_client_process_message(SSL_CONNECTION *s, PACKET *pkt) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CR_HELLO_VERIFY_REQUEST:
      return dtls_process_hello_verify(s, pkt);
    case KRVN_HS_CR_SERVER_HELLO:
      return tls_process_server_hello(s, pkt);
    case KRVN_HS_CR_CERTIFICATE:
      return tls_process_server_certificate(s, pkt);
    case KRVN_HS_CR_CERTIFICATE_STATUS:
      return tls_process_cert_status(s, pkt);
    case KRVN_HS_CR_KEY_EXCHANGE:
      return tls_process_key_exchange(s, pkt);
    case KRVN_HS_CR_CERTIFICATE_REQUEST:
      return tls_process_certificate_request(s, pkt);
    case KRVN_HS_CR_SERVER_DONE:
      return tls_process_server_done(s, pkt);
    case KRVN_HS_CR_SESSION_TICKET:
      return tls_process_new_session_ticket(s, pkt);
    case KRVN_HS_CR_CHANGE_CIPHER_SPEC:
      return tls_process_change_cipher_spec(s, pkt);
    case KRVN_HS_CR_FINISHED:
      return tls_process_finished(s, pkt);
    case KRVN_HS_CR_ENCRYPTED_EXTENSIONS:
      return tls_process_encrypted_extensions(s, pkt);
    case KRVN_HS_CR_CERTIFICATE_VERIFY:
      return tls_process_cert_verify(s, pkt);
    case KRVN_HS_CR_HELLO_REQUEST:
      return tls_process_hello_req(s, pkt);
    case KRVN_HS_CR_KEY_UPDATE:
      return tls_process_key_update(s, pkt);
    default:
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_PROCESS_ERROR;
  }
}

// Second stage for messages whose work may have to pause, as when the client certificate callback
// asks to be retried later. wst carries the stage of that work into the function called.
int krvn_statem_client_post_process_message(SSL_CONNECTION *s, int wst) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CR_CERTIFICATE:
    case KRVN_HS_CR_COMPRESSED_CERTIFICATE:
      return tls_post_process_server_certificate(s, wst);
    case KRVN_HS_CR_CERTIFICATE_VERIFY:
    case KRVN_HS_CR_CERTIFICATE_REQUEST:
      return tls_prepare_client_certificate(s, wst);
    default:
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_WORK_ERROR;
  }
}

}  // extern "C"
