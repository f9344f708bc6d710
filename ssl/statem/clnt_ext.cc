// The client's side of the TLS 1.2-era extensions: renegotiation_info,
// server_name, max_fragment_length, SRP, encrypt_then_mac,
// signed_certificate_timestamp, extended_master_secret, post_handshake_auth,
// the two certificate-type extensions, session_ticket, status_request, NPN,
// ALPN, use_srtp, the server's point formats and signature_algorithms. Each
// constructor decides whether the ClientHello carries its extension; each
// parser checks the server's answer against what was sent.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ssl.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/clnt_ext.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_groups.h"

namespace {

// Set in s->options, this bit keeps encrypt_then_mac out of the ClientHello and makes the parser
// accept the server's answer without acting on it. The next bit does the same for
// extended_master_secret.
constexpr uint64_t kOpNoEncryptThenMac = uint64_t{1} << 19;
constexpr uint64_t kOpNoExtendedMasterSecret = uint64_t{1} << 0;
// suites whose record protection takes no separate MAC step
constexpr uint32_t kNoEtmEncryption = SSL_RC4 | SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12 | SSL_MAGMA | SSL_KUZNYECHIK;
constexpr unsigned int kHostNameType = 0;
constexpr unsigned int kStatusTypeOcsp = 1;
// The NPN callback reports success with zero, the reverse of the session-ticket callback, where
// zero means failure.
constexpr int kNpnOk = 0;

// Nonzero only while a later handshake runs on a connection. It decides whether the renegotiation
// extension carries the previous Finished value or a bare zero length.
bool renegotiating(const SSL_CONNECTION *s) { return s->renegotiate != 0; }

// The type, then the body written by body() behind a 2-byte length.
template <class F>
EXT_RETURN write_extension(SSL_CONNECTION *s, WPACKET *pkt, unsigned int type, F body) {
  // The chain stops at the first failed step, so body() runs only once the type and the open
  // length are in place. body() must close each sub-packet it opened itself, because the one close
  // here is meant for the extension's own length. A zero or false result from body() is fatal to
  // the handshake, so a decision to leave the extension out has to be made before this call.
  if (!wpacket_put_bytes(pkt, type, 2) || !wpacket_start_sub_packet_len(pkt, 2) || !body() || !wpacket_close(pkt)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_FAIL;
  }
  return EXTRET_SENT;
}

// Writes four bytes in all: the type and a zero length. For extended_master_secret, type 23, that
// is 00 17 00 00.
EXT_RETURN write_empty(SSL_CONNECTION *s, WPACKET *pkt, unsigned int type) {
  return write_extension(s, pkt, type, [] { return 1; });
}

// One DER value behind a 2-byte length, encoded in place.
template <class T>
bool put_der16(WPACKET *pkt, const T *value, int (*i2d)(const T *, unsigned char **)) {
  // i2d runs twice: with a null target it only reports the size, then it writes into the space
  // reserved in the packet. The second result must equal the first, or the length already set
  // aside would not match the bytes. An encoding of zero or negative length counts as failure.
  const int len = i2d(value, nullptr);
  unsigned char *at = nullptr;
  return len > 0 && wpacket_sub_allocate_bytes(pkt, static_cast<size_t>(len), &at, 2) && i2d(value, &at) == len;
}

// A certificate-type preference list, offered with a 1-byte length.
EXT_RETURN construct_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int type, const unsigned char *list,
                               size_t list_len, int &sent_state) {
  // Reset before anything can return, so the state never says GOOD for an extension that this
  // ClientHello left out. parse_cert_type relies on it to refuse an answer to an offer that was
  // not made.
  sent_state = KRVN_CERT_TYPE_CTOS_NONE;
  if (list == nullptr) return EXTRET_NOT_SENT;
  EXT_RETURN ret = write_extension(s, pkt, type, [&] { return wpacket_sub_memcpy(pkt, list, list_len, 1); });
  if (ret == EXTRET_SENT) sent_state = KRVN_CERT_TYPE_CTOS_GOOD;
  return ret;
}

// The server's one certificate type, which must be among those offered.
int parse_cert_type(SSL_CONNECTION *s, PACKET *pkt, const unsigned char *list, size_t list_len, int sent_state,
                    unsigned char &agreed) {
  uint32_t type = 0;
  // The answer is a bare byte with no list length, unlike the offer. A server that answers when
  // nothing was offered gets the same decode error as a malformed body.
  if (packet_remaining(pkt) != 1 || sent_state != KRVN_CERT_TYPE_CTOS_GOOD || list == nullptr ||
      !packet_get_1(pkt, &type)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // A value outside the offered list is fatal. With an offer of the bytes 2, 0, an answer of 0 is
  // stored in agreed, while an answer of 1 ends the handshake and leaves agreed untouched.
  if (memchr(list, static_cast<int>(type), list_len) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_VALUE);
    return 0;
  }
  agreed = static_cast<unsigned char>(type);
  return 1;
}

// The ticket a ClientHello offers: the session's (not a TLS 1.3 one, which
// goes as a PSK), else the application's data, which becomes the session's,
// else none (an empty extension asks for one). 0 when the application set a
// record without data: the extension is then left out. -1 after a failure.
int ticket_to_send(SSL_CONNECTION *s, const unsigned char **tick, size_t *ticklen) {
  // The pointer handed back through tick belongs to the session, in both the resumption and the
  // application-data case. The caller must write it out before the session's ticket is replaced,
  // and must not free it.
  SSL_SESSION *ss = s->session;
  *tick = nullptr;
  *ticklen = 0;
  // A session's own ticket is offered only when resuming, so new_session rules it out even if the
  // session object still holds one.
  if (!s->new_session && ss != nullptr && ss->ext.tick != nullptr && ss->ssl_version != TLS1_3_VERSION) {
    *tick = ss->ext.tick;
    *ticklen = ss->ext.ticklen;
    return 1;
  }
  // Returns 1 with a null ticket and zero length, which the caller turns into an empty extension.
  if (s->session_ticket == nullptr) return 1;
  if (s->session_ticket->data == nullptr) return 0;
  const size_t len = s->session_ticket->length;
  // The old ticket is freed and its length zeroed before the copy, so a failed copy leaves a null
  // pointer with length 0 rather than a stale size.
  KRVN_free(ss->ext.tick);
  ss->ext.ticklen = 0;
  // A record that has data but length 0 takes the null branch and so ends as a fatal error, not as
  // an empty extension.
  ss->ext.tick = len != 0 ? static_cast<unsigned char *>(KRVN_memdup(s->session_ticket->data, len)) : nullptr;
  if (ss->ext.tick == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  ss->ext.ticklen = len;
  *tick = ss->ext.tick;
  *ticklen = len;
  return 1;
}

// Compares the algorithm name of a group. The X25519 and X448 names are matched separately because
// they are not listed under "EC"; a group with another name, such as a finite-field one, does not
// count for use_ecc.
bool is_ec_algorithm(const char *algorithm) {
  return strcmp(algorithm, "EC") == 0 || strcmp(algorithm, "X25519") == 0 || strcmp(algorithm, "X448") == 0;
}

// Whether name (with its length) is one of a wire-form protocol list.
bool in_protocol_list(const unsigned char *list, size_t list_len, const PACKET &name) {
  // Walks entries that each start with a 1-byte length. In 02 h2 08 http/1.1 the first pass yields
  // the two bytes h2 and the second the eight bytes http/1.1. Lengths are compared before the
  // bytes, so a name that is only a prefix of an entry does not match. A list that ends or breaks
  // off without a match gives false.
  PACKET all, one;
  if (!packet_buf_init(&all, list, list_len)) return false;
  while (packet_get_length_prefixed_1(&all, &one))
    if (packet_remaining(&one) == packet_remaining(&name) &&
        memcmp(packet_data(&one), packet_data(&name), packet_remaining(&one)) == 0)
      return true;
  return false;
}

}  // namespace

extern "C" {

// These run while a ClientHello is made, after its suite list set the
// version range it offers (ssl_set_client_disabled): they read the range
// there rather than work it out again.
EXT_RETURN tls_construct_ctos_renegotiate(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  // On a first handshake the body is one zero byte, an empty verify value. With a TLS minimum of
  // 1.2 it is sent; with a minimum of 1.0 that the security level permits, or of 1.3, it is left
  // out. DTLS sends it whatever the minimum.
  if (!renegotiating(s)) {
    const int min_version = s->s3.tmp.min_ver;
    // A first ClientHello that may be TLS 1.0 signals with the suite
    // instead; TLS 1.3 has no renegotiation.
    if (!krvn::ssl::is_dtls_connection(s) &&
        (min_version >= TLS1_3_VERSION ||
         (ssl_security(s, SSL_SECOP_VERSION, 0, TLS1_VERSION, nullptr) && min_version <= TLS1_VERSION)))
      return EXTRET_NOT_SENT;
    return write_extension(s, pkt, TLSEXT_TYPE_renegotiate, [&] { return wpacket_put_bytes(pkt, 0, 1); });
  }
  // A renegotiating ClientHello proves it continues the same connection by repeating the client's
  // Finished value from the previous handshake, behind a 1-byte length.
  return write_extension(s, pkt, TLSEXT_TYPE_renegotiate, [&] {
    return wpacket_sub_memcpy(pkt, s->s3.previous_client_finished, s->s3.previous_client_finished_len, 1);
  });
}

// The server must echo the client's previous Finished value followed by its own. On a first
// handshake both are empty, so the sole valid body is a single 0. After a TLS 1.2 handshake with
// 12-byte values, the length byte must be 24 and the two halves are compared in that order.
int tls_parse_stoc_renegotiate(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  const size_t expected_client = s->s3.previous_client_finished_len;
  const size_t expected_server = s->s3.previous_server_finished_len;
  // Both values come from the same finished handshake, so one without the other means the
  // connection's own state is inconsistent. That is an internal error, not the peer's.
  if ((expected_client == 0) != (expected_server == 0)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  uint32_t ilen = 0;
  if (!packet_get_1(pkt, &ilen) || packet_remaining(pkt) != ilen) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_RENEGOTIATION_ENCODING_ERR);
    return 0;
  }
  const unsigned char *data = packet_data(pkt);
  // The total length is tested first, since the two comparisons read expected_client and then
  // expected_server bytes from data and depend on that many being there.
  if (ilen != expected_client + expected_server ||
      memcmp(data, s->s3.previous_client_finished, expected_client) != 0 ||
      memcmp(data + expected_client, s->s3.previous_server_finished, expected_server) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_RENEGOTIATION_MISMATCH);
    return 0;
  }
  // Set only after the whole value matched, on first and later handshakes alike.
  s->s3.send_connection_binding = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_server_name(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const char *host = s->ext.hostname;
  if (host == nullptr) return EXTRET_NOT_SENT;
  // Three nested lengths: the extension's, the name list's and the name's. For example.com the
  // name is 11 bytes, the list 1 + 2 + 11 = 14, and the extension body 16.
  return write_extension(s, pkt, TLSEXT_TYPE_server_name, [&] {
    return wpacket_start_sub_packet_len(pkt, 2) && wpacket_put_bytes(pkt, kHostNameType, 1) &&
           wpacket_sub_memcpy(pkt, host, strlen(host), 2) && wpacket_close(pkt);
  });
}

int tls_parse_stoc_server_name(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  // An answer is only expected after a name was sent, so a missing hostname here is treated as a
  // fault in local state.
  if (s->ext.hostname == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The server acknowledges the name with an empty body and does not repeat it.
  if (packet_remaining(pkt) > 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // A full handshake records the name in its new session, which must not have one yet. A resumed
  // session keeps the name it was created with. The session gets its own copy, separate from the
  // connection's.
  if (!s->hit) {
    if (s->session->ext.hostname != nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    s->session->ext.hostname = KRVN_strdup(s->ext.hostname);
    if (s->session->ext.hostname == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_maxfragmentlen(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const uint8_t code = s->ext.max_fragment_len_mode;
  // Code 0 stands for no request. The protocol's codes run from 1, for 512 bytes, to 4, for 4096.
  if (code == 0) return EXTRET_NOT_SENT;
  return write_extension(s, pkt, TLSEXT_TYPE_max_fragment_length, [&] { return wpacket_put_bytes(pkt, code, 1); });
}

int tls_parse_stoc_maxfragmentlen(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  uint32_t value = 0;
  if (!packet_get_1(pkt, &value) || packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // The server may only repeat the client's code: after an offer of 2, an answer of 1 is refused
  // although it is a valid code. The range test also rejects 0, which would otherwise equal the
  // mode of a client that asked for nothing.
  if (value < 1 || value > 4 || value != s->ext.max_fragment_len_mode) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH);
    return 0;
  }
  // Kept in the session rather than the connection, so it is stored with the session's other
  // parameters.
  s->session->ext.max_fragment_len_mode = static_cast<uint8_t>(value);
  return 1;
}

EXT_RETURN tls_construct_ctos_srp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const char *login = s->srp_ctx.login;
  if (login == nullptr) return EXTRET_NOT_SENT;
  const size_t len = strlen(login);
  // an empty login cannot be sent: the extension's name is at least a byte
  return write_extension(s, pkt, TLSEXT_TYPE_srp, [&] {
    // The zero-length test sits inside the body, so an empty login fails the handshake rather than
    // silently dropping the extension.
    return len != 0 && wpacket_start_sub_packet_len(pkt, 1) && wpacket_memcpy(pkt, login, len) && wpacket_close(pkt);
  });
}

EXT_RETURN tls_construct_ctos_etm(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoEncryptThenMac) != 0) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_encrypt_then_mac);
}

int tls_parse_stoc_etm(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // With the option set the extension was not offered, and an answer is passed over without an
  // error.
  if ((s->options & kOpNoEncryptThenMac) != 0) return 1;
  // Needs the server's suite to be chosen already, since whether the answer means anything depends
  // on it. An AEAD suite has no separate MAC to reorder, and the listed ciphers are excluded too.
  // For those the answer is accepted but use_etm is not set here.
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  if ((c->algorithm_mac & SSL_AEAD) == 0 && (c->algorithm_enc & kNoEtmEncryption) == 0) s->use_etm = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_sct(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *x, size_t) {
  // Offered only when a callback will judge the timestamps, and only in the ClientHello: a
  // non-null x means the call concerns a certificate entry.
  if (s->ct_validation_callback == nullptr || x != nullptr) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_signed_certificate_timestamp);
}

int tls_parse_stoc_sct(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  // In a CertificateRequest the extension is the server's request, not a list of timestamps, so
  // there is nothing to store.
  if (context == EXT_CTX_TLS1_3_CERTIFICATE_REQUEST) return 1;
  if (s->ct_validation_callback != nullptr) {
    const size_t size = packet_remaining(pkt);
    // The earlier list is dropped and its length zeroed first, so a repeated call does not leak
    // and a failed allocation does not leave an old length behind.
    KRVN_free(s->ext_scts);
    s->ext_scts = nullptr;
    s->ext_scts_len = 0;
    // An empty list is a list: it stays empty, with nothing to copy.
    if (size > 0) {
      s->ext_scts = static_cast<unsigned char *>(KRVN_malloc(size));
      if (s->ext_scts == nullptr || !packet_copy_bytes(pkt, s->ext_scts, size)) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
        return 0;
      }
      s->ext_scts_len = static_cast<uint16_t>(size);
    }
    return 1;
  }
  // Without a validation callback the answer can only belong to an extension the application
  // registered itself. In a TLS 1.2 ServerHello the lookup is limited to client-side
  // registrations; elsewhere one for both roles is asked for. Finding none means the extension was
  // unsolicited.
  const ENDPOINT role = context == EXT_CTX_TLS1_2_SERVER_HELLO ? EXT_ROLE_CLIENT : EXT_ROLE_BOTH;
  if (custom_ext_find(&s->cert->custext, role, TLSEXT_TYPE_signed_certificate_timestamp, nullptr) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  return custom_ext_parse(s, context, TLSEXT_TYPE_signed_certificate_timestamp, packet_data(pkt),
                          packet_remaining(pkt), x, chainidx);
}

EXT_RETURN tls_construct_ctos_ems(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoExtendedMasterSecret) != 0) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_extended_master_secret);
}

int tls_parse_stoc_ems(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoExtendedMasterSecret) != 0) return 1;
  // The connection flag records what this handshake's server said, even on resumption. The session
  // flag is written only for a new session, so a resumed one still shows how its master secret was
  // first made and the two can be compared.
  s->s3.flags |= TLS1_FLAGS_RECEIVED_EXTMS;
  if (!s->hit) s->session->flags |= SSL_SESS_FLAG_EXTMS;
  return 1;
}

EXT_RETURN tls_construct_ctos_post_handshake_auth(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if (!s->pha_enabled) return EXTRET_NOT_SENT;
  EXT_RETURN ret = write_empty(s, pkt, TLSEXT_TYPE_post_handshake_auth);
  // Recorded only once the extension is in the packet, so the state does not claim an offer that
  // failed to be written.
  if (ret == EXTRET_SENT) s->post_handshake_auth = SSL_PHA_EXT_SENT;
  return ret;
}

EXT_RETURN tls_construct_ctos_client_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  return construct_cert_type(s, pkt, TLSEXT_TYPE_client_cert_type, s->client_cert_type, s->client_cert_type_len,
                             s->ext.client_cert_type_ctos);
}

EXT_RETURN tls_construct_ctos_server_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  return construct_cert_type(s, pkt, TLSEXT_TYPE_server_cert_type, s->server_cert_type, s->server_cert_type_len,
                             s->ext.server_cert_type_ctos);
}

int tls_parse_stoc_client_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  return parse_cert_type(s, pkt, s->client_cert_type, s->client_cert_type_len, s->ext.client_cert_type_ctos,
                         s->negotiated_client_cert_type);
}

int tls_parse_stoc_server_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  return parse_cert_type(s, pkt, s->server_cert_type, s->server_cert_type_len, s->ext.server_cert_type_ctos,
                         s->negotiated_server_cert_type);
}

EXT_RETURN tls_construct_ctos_session_ticket(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if (!tls_use_ticket(s)) return EXTRET_NOT_SENT;
  const unsigned char *tick = nullptr;
  size_t ticklen = 0;
  const int which = ticket_to_send(s, &tick, &ticklen);
  if (which < 0) return EXTRET_FAIL;
  if (which == 0) return EXTRET_NOT_SENT;
  // A zero length writes no body, which asks the server for a new ticket. The test also keeps the
  // null pointer of that case away from the copy.
  return write_extension(s, pkt, TLSEXT_TYPE_session_ticket,
                         [&] { return ticklen == 0 || wpacket_memcpy(pkt, tick, ticklen) != 0; });
}

int tls_parse_stoc_session_ticket(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  // The application sees the raw body before any check below, so it may be called for an answer
  // that is then rejected. packet_data leaves the packet's position alone, so the length test that
  // follows still sees the full body.
  if (s->session_ticket_cb != nullptr &&
      !krvn_call(s->session_ticket_cb, s->user_ssl, packet_data(pkt), static_cast<int>(packet_remaining(pkt)),
                 s->session_ticket_cb_arg)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (!tls_use_ticket(s)) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // The ServerHello extension only announces a ticket; the ticket itself comes later in its own
  // message. That is why the body must be empty and only ticket_expected is set.
  if (packet_remaining(pkt) > 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  s->ticket_expected = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_status_request(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *x, size_t) {
  if (x != nullptr || s->ext.status_type != TLSEXT_STATUSTYPE_ocsp) return EXTRET_NOT_SENT;
  // The body is the status type, a list of responder IDs behind a 2-byte length, then the request
  // extensions behind another. With no IDs and no extensions it is 01 00 00 00 00: both lengths
  // must appear even when empty.
  return write_extension(s, pkt, TLSEXT_TYPE_status_request, [&] {
    if (!wpacket_put_bytes(pkt, kStatusTypeOcsp, 1) || !wpacket_start_sub_packet_len(pkt, 2)) return false;
    for (int i = 0; i < sk_OCSP_RESPID_num(s->ext.ocsp.ids); ++i)
      if (!put_der16(pkt, sk_OCSP_RESPID_value(s->ext.ocsp.ids, i), i2d_OCSP_RESPID)) return false;
    if (!wpacket_close(pkt)) return false;
    if (s->ext.ocsp.exts == nullptr) return wpacket_put_bytes(pkt, 0, 2) != 0;
    return put_der16(pkt, s->ext.ocsp.exts, i2d_X509_EXTENSIONS);
  });
}

int tls_parse_stoc_status_request(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *, size_t chainidx) {
  // Here the server is asking for a status from the client, which is accepted and ignored.
  if (context == EXT_CTX_TLS1_3_CERTIFICATE_REQUEST) return 1;
  if (s->ext.status_type != TLSEXT_STATUSTYPE_ocsp) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (!krvn::ssl::treat_as_tls13(s)) {
    // Before TLS 1.3 an empty answer only promises a later CertificateStatus message, so the flag
    // is set and no response is read here.
    if (packet_remaining(pkt) > 0) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
      return 0;
    }
    s->ext.status_expected = 1;
    return 1;
  }
  // In TLS 1.3 the status of the end-entity certificate rides in its entry.
  if (chainidx != 0) return 1;
  return tls_process_cert_status_body(s, pkt);
}

EXT_RETURN tls_construct_ctos_npn(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  // Offered on the first handshake only, as the protocol choice is not renegotiated. The parser
  // below likewise ignores the extension on later ones.
  if (s->ssl.ctx->npn_select_cb == nullptr || !krvn::ssl::first_handshake(s)) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_next_proto_neg);
}

int ssl_next_proto_validate(SSL_CONNECTION *s, PACKET *pkt) {
  // Works on a copy of the packet, so the caller can still hand the complete list to the selection
  // callback. 02 h2 passes; a 00 length, or a length running past the end, is fatal. An empty list
  // passes, since the loop does not run.
  PACKET tmp = *pkt, name;
  while (packet_remaining(&tmp) > 0) {
    if (!packet_get_length_prefixed_1(&tmp, &name) || packet_remaining(&name) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
      return 0;
    }
  }
  return 1;
}

int tls_parse_stoc_npn(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  if (!krvn::ssl::first_handshake(s)) return 1;
  SSL_CTX *ctx = s->ssl.ctx;
  if (ctx->npn_select_cb == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // The list is checked before the callback sees it, so application code can step through the
  // length bytes without meeting an empty or truncated name.
  if (!ssl_next_proto_validate(s, pkt)) return 0;
  unsigned char *selected = nullptr;
  unsigned char selected_len = 0;
  if (krvn_call(ctx->npn_select_cb, s->user_ssl, &selected, &selected_len, packet_data(pkt),
                static_cast<unsigned int>(packet_remaining(pkt)), ctx->npn_select_cb_arg) != kNpnOk ||
      selected_len == 0) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // The callback only points at its choice, so the connection takes its own copy and frees the one
  // from before. The length is set after the copy succeeds and zeroed when it fails, to stay in
  // step with the pointer.
  KRVN_free(s->npn_negotiated);
  s->npn_negotiated = static_cast<unsigned char *>(KRVN_memdup(selected, selected_len));
  if (s->npn_negotiated == nullptr) {
    s->npn_negotiated_len = 0;
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  s->npn_negotiated_len = selected_len;
  s->s3.npn_seen = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_alpn(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  // Cleared before the early return, so a flag from an earlier ClientHello cannot make an
  // unsolicited answer look expected.
  s->s3.alpn_sent = 0;
  if (s->ext.alpn == nullptr || !krvn::ssl::first_handshake(s)) return EXTRET_NOT_SENT;
  EXT_RETURN ret = write_extension(s, pkt, TLSEXT_TYPE_application_layer_protocol_negotiation,
                                   [&] { return wpacket_sub_memcpy(pkt, s->ext.alpn, s->ext.alpn_len, 2); });
  if (ret == EXTRET_SENT) s->s3.alpn_sent = 1;
  return ret;
}

int tls_parse_stoc_alpn(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  if (!s->s3.alpn_sent) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  PACKET list, name;
  // Both lengths must cover their contents exactly, which allows just one name. For h2 the body is
  // 00 03 02 68 32: a list of 3 bytes holding a name of 2. The name must also be one the client
  // offered.
  if (!packet_as_length_prefixed_2(pkt, &list) || packet_remaining(&list) == 0 ||
      !packet_as_length_prefixed_1(&list, &name) ||
      !in_protocol_list(s->ext.alpn, s->ext.alpn_len, name)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  const size_t len = packet_remaining(&name);
  // The length is zeroed along with the free and set again only after the copy succeeds, so a
  // failure leaves no length without data.
  KRVN_free(s->s3.alpn_selected);
  s->s3.alpn_selected_len = 0;
  s->s3.alpn_selected = static_cast<unsigned char *>(KRVN_memdup(packet_data(&name), len));
  if (s->s3.alpn_selected == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  s->s3.alpn_selected_len = len;
  SSL_SESSION *ss = s->session;
  // Early data was offered for the session's protocol; another one ends it.
  if (ss->ext.alpn_selected == nullptr || ss->ext.alpn_selected_len != len ||
      memcmp(ss->ext.alpn_selected, s->s3.alpn_selected, len) != 0)
    s->ext.early_data_ok = 0;
  // This must follow the early-data comparison, which needs the protocol the session held before
  // this handshake. A new session must not have one yet; it receives a second copy of its own, so
  // session and connection can be freed independently.
  if (!s->hit) {
    if (ss->ext.alpn_selected != nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    ss->ext.alpn_selected = static_cast<unsigned char *>(KRVN_memdup(s->s3.alpn_selected, len));
    if (ss->ext.alpn_selected == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    ss->ext.alpn_selected_len = len;
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_use_srtp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *clnt = SSL_get_srtp_profiles(&s->ssl);
  if (clnt == nullptr) return EXTRET_NOT_SENT;
  return write_extension(s, pkt, TLSEXT_TYPE_use_srtp, [&] {
    // Each profile takes two bytes. Two profiles give a list length of 4 and a body of 2 + 4 + 1 =
    // 7 bytes, the last one being the empty MKI's length.
    if (!wpacket_start_sub_packet_len(pkt, 2)) return false;
    for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(clnt); i++)
      if (!wpacket_put_bytes(pkt, sk_SRTP_PROTECTION_PROFILE_value(clnt, i)->id, 2)) return false;
    // no MKI
    return wpacket_close(pkt) && wpacket_put_bytes(pkt, 0, 1);
  });
}

int tls_parse_stoc_use_srtp(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  uint32_t list_len = 0, id = 0, mki = 0;
  // The server picks exactly one profile, so the list length must be 2 and the whole body five
  // bytes, as in 00 02 00 01 00 for profile 1.
  if (!packet_get_net_2(pkt, &list_len) || list_len != 2 || !packet_get_net_2(pkt, &id) ||
      !packet_get_1(pkt, &mki) || packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
    return 0;
  }
  if (mki != 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRTP_MKI_VALUE);
    return 0;
  }
  KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *clnt = SSL_get_srtp_profiles(&s->ssl);
  if (clnt == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_NO_SRTP_PROFILES);
    return 0;
  }
  // The choice has to be one of the client's own profiles. The stored pointer is the list's
  // element, not a copy, so it depends on that element staying alive.
  for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(clnt); i++) {
    const SRTP_PROTECTION_PROFILE *prof = sk_SRTP_PROTECTION_PROFILE_value(clnt, i);
    if (prof->id == id) {
      s->srtp_profile = prof;
      return 1;
    }
  }
  KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
  return 0;
}

int tls_parse_stoc_ec_pt_formats(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  PACKET formats;
  if (!packet_as_length_prefixed_1(pkt, &formats)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // A resumed handshake keeps the formats it already has, but only after the encoding was checked.
  // The empty-list error therefore applies to full handshakes alone.
  if (s->hit) return 1;
  if (packet_remaining(&formats) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
    return 0;
  }
  KRVN_free(s->ext.peer_ecpointformats);
  s->ext.peer_ecpointformats = nullptr;
  s->ext.peer_ecpointformats_len = 0;
  if (!packet_memdup(&formats, &s->ext.peer_ecpointformats, &s->ext.peer_ecpointformats_len)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_sig_algs(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const int cv = s->client_version;
  // DTLS 1.0 is 0xfeff and DTLS 1.2 is 0xfefd, so "greater than 1.2" rejects the older one.
  // DTLS1_BAD_VER is a small number that this comparison would let through, hence its own test.
  // Signature algorithms are offered only from version 1.2 on, in either protocol.
  const bool dtls = krvn::ssl::is_dtls_connection(s);
  // DTLS versions count down: a larger number is an older version.
  if (dtls ? (cv == DTLS1_BAD_VER || cv > DTLS1_2_VERSION) : cv < TLS1_2_VERSION) return EXTRET_NOT_SENT;
  const uint16_t *sigalgs = nullptr;
  const size_t count = tls12_get_psigalgs(s, 1, &sigalgs);
  return write_extension(s, pkt, TLSEXT_TYPE_signature_algorithms, [&] {
    return wpacket_start_sub_packet_len(pkt, 2) && tls12_copy_sigalgs(s, pkt, sigalgs, count) && wpacket_close(pkt);
  });
}

int use_ecc(SSL_CONNECTION *s, int min_version, int max_version) {
  if (s->version == SSL3_VERSION) return 0;
  // The ClientHello's suite list set the masks of what the client cannot
  // use a moment ago, so the suites are filtered here as the supported
  // list would be, without making that list.
  const KORVANE_STACK_OF(SSL_CIPHER) *ciphers = SSL_get_ciphers(&s->ssl);
  // The scan stops at the first suite that qualifies and is not disabled. TLS 1.3 suites are
  // recognised by their minimum version because they name no key exchange, yet may run with an
  // elliptic-curve group.
  bool ec_suite = false;
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers) && !ec_suite; i++) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(ciphers, i);
    ec_suite = ((c->algorithm_mkey & (SSL_kECDHE | SSL_kECDHEPSK)) != 0 || (c->algorithm_auth & SSL_aECDSA) != 0 ||
                c->min_tls >= TLS1_3_VERSION) &&
               ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_SUPPORTED, 0) == 0;
  }
  if (!ec_suite) return 0;
  const uint16_t *groups = nullptr;
  size_t num_groups = 0;
  tls1_get_supported_groups(s, &groups, &num_groups);
  // One group is enough, but it must pass every test: known to the context, valid in the version
  // range, permitted by the security level, and elliptic-curve. A client limited to finite-field
  // groups gets 0 here even with ECDHE suites enabled.
  for (size_t j = 0; j < num_groups; j++) {
    const TLS_GROUP_INFO *info = tls1_group_id_lookup(s->ssl.ctx, groups[j]);
    if (info != nullptr && tls_valid_group(s, groups[j], min_version, max_version, 0, nullptr) &&
        tls_group_allowed(s, groups[j], SSL_SECOP_CURVE_SUPPORTED) && is_ec_algorithm(info->algorithm))
      return 1;
  }
  return 0;
}

EXT_RETURN tls_construct_ctos_ec_pt_formats(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const int min_version = s->s3.tmp.min_ver, max_version = s->s3.tmp.max_ver;
  // Point formats matter only to elliptic curves, so use_ecc alone decides. supported_groups below
  // has a wider condition.
  if (!use_ecc(s, min_version, max_version)) return EXTRET_NOT_SENT;
  const unsigned char *formats = nullptr;
  size_t num_formats = 0;
  tls1_get_formatlist(s, &formats, &num_formats);
  return write_extension(s, pkt, TLSEXT_TYPE_ec_point_formats,
                         [&] { return wpacket_sub_memcpy(pkt, formats, num_formats, 1); });
}

EXT_RETURN tls_construct_ctos_supported_groups(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const int min_version = s->s3.tmp.min_ver, max_version = s->s3.tmp.max_ver;
  // TLS 1.3 also negotiates finite-field groups here, so the list goes out even when use_ecc is 0.
  // With only ffdhe2048 enabled, a TLS client whose maximum is 1.3 sends it and one whose maximum
  // is 1.2 does not.
  if (!use_ecc(s, min_version, max_version) &&
      (krvn::ssl::is_dtls_connection(s) || max_version < TLS1_3_VERSION))
    return EXTRET_NOT_SENT;
  const uint16_t *groups = nullptr;
  size_t num_groups = 0;
  tls1_get_supported_groups(s, &groups, &num_groups);
  // Two lengths are opened, the extension's and the list's inside it, and both closes at the end
  // are needed. Three groups give a list length of 6 and an extension length of 8.
  if (!wpacket_put_bytes(pkt, TLSEXT_TYPE_supported_groups, 2) || !wpacket_start_sub_packet_len(pkt, 2) ||
      !wpacket_start_sub_packet_len(pkt, 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_FAIL;
  }
  // Groups are filtered while being written, so these counts are the only record of what was sent.
  // The order of the configured list is kept, which is the client's preference order on the wire.
  size_t added = 0, tls13_added = 0;
  for (size_t i = 0; i < num_groups; i++) {
    int ok_for_tls13 = 0;
    if (!tls_valid_group(s, groups[i], min_version, max_version, 0, &ok_for_tls13) ||
        !tls_group_allowed(s, groups[i], SSL_SECOP_CURVE_SUPPORTED))
      continue;
    if (!wpacket_put_bytes(pkt, groups[i], 2)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return EXTRET_FAIL;
    }
    added++;
    if (ok_for_tls13 && max_version == TLS1_3_VERSION) tls13_added++;
  }
  // An empty list is an error, and so is one that TLS 1.3 cannot use when that is the maximum. If
  // the one enabled group is valid only up to TLS 1.2, added is 1 and tls13_added is 0: the
  // handshake fails here instead of offering a version it could not complete.
  if (added == 0 || (tls13_added == 0 && max_version == TLS1_3_VERSION)) {
    KRVN_SSLFATAL_DATA(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_GROUPS,
                       "No groups enabled for max supported SSL/TLS version");
    return EXTRET_FAIL;
  }
  if (!wpacket_close(pkt) || !wpacket_close(pkt)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_FAIL;
  }
  return EXTRET_SENT;
}

}  // extern "C"
