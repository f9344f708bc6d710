// Stand-ins for the client-side extensions (issue 115), so that the extension table links until
// they are built; each fails the handshake.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

// waiting: tls_construct_ctos_renegotiate (cli3).
EXT_RETURN tls_construct_ctos_renegotiate(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  // The error is raised on s before the return, so the connection already holds the alert and the
  // reason when the caller sees EXTRET_FAIL. The other four parameters are unnamed because the
  // body uses none of them, and the packet gets no bytes.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_server_name (cli3).
EXT_RETURN tls_construct_ctos_server_name(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // s is not searched for a host name, so a client that set none gets the same failure as one that
  // did.
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_maxfragmentlen (cli3).
EXT_RETURN tls_construct_ctos_maxfragmentlen(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The result does not depend on a configured fragment limit: with or without one, the call ends
  // here.
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_srp (cli3).
EXT_RETURN tls_construct_ctos_srp(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  // No preprocessor guard surrounds this function, so the file defines the symbol whatever the
  // build's SRP setting is.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_ec_pt_formats (cli3).
EXT_RETURN tls_construct_ctos_ec_pt_formats(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_supported_groups (cli3).
EXT_RETURN tls_construct_ctos_supported_groups(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Failing before any group is written means no half-filled list is left in the packet for the
  // caller to undo.
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_session_ticket (cli3).
EXT_RETURN tls_construct_ctos_session_ticket(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The body does not look at the session held by s, so a new connection and a resumption with a
  // ticket end the same way.
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_status_request (cli3).
EXT_RETURN tls_construct_ctos_status_request(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_npn (cli3).
EXT_RETURN tls_construct_ctos_npn(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_alpn (cli3).
EXT_RETURN tls_construct_ctos_alpn(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // No protocol list is read or copied here, so there is nothing to release on this path.
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_use_srtp (cli3).
EXT_RETURN tls_construct_ctos_use_srtp(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_etm (cli3).
EXT_RETURN tls_construct_ctos_etm(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_sct (cli3).
EXT_RETURN tls_construct_ctos_sct(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  // The X509 and the index beside it go unread, so the outcome is the same for each certificate
  // the caller may pass, null included.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_ems (cli3).
EXT_RETURN tls_construct_ctos_ems(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_post_handshake_auth (cli3).
EXT_RETURN tls_construct_ctos_post_handshake_auth(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The failure does not depend on the protocol version or on whether the application enabled this
  // feature, as neither is tested first.
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_client_cert_type (cli3).
EXT_RETURN tls_construct_ctos_client_cert_type(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_server_cert_type (cli3).
EXT_RETURN tls_construct_ctos_server_cert_type(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_sig_algs (cli3).
EXT_RETURN tls_construct_ctos_sig_algs(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_parse_stoc_renegotiate (cli3).
int tls_parse_stoc_renegotiate(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // From here on the functions read a PACKET and return int, not EXT_RETURN. Failure is therefore
  // a plain 0, and EXTRET_FAIL must not be carried over from the constructors above.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_server_name (cli3).
int tls_parse_stoc_server_name(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // The PACKET is never read, so its position does not move, and an empty, malformed or
  // well-formed body gives the same result.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_maxfragmentlen (cli3).
int tls_parse_stoc_maxfragmentlen(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // The alert is internal_error rather than one about decoding, because the server's bytes were
  // not examined. The failure says nothing about whether the peer sent a valid value.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_ec_pt_formats (cli3).
int tls_parse_stoc_ec_pt_formats(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_session_ticket (cli3).
int tls_parse_stoc_session_ticket(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Nothing about a ticket is noted on s before the failure, so later code cannot take this call
  // as a sign that the server will send one.
  return 0;
}

// waiting: tls_parse_stoc_status_request (cli3).
int tls_parse_stoc_status_request(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_npn (cli3).
int tls_parse_stoc_npn(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_alpn (cli3).
int tls_parse_stoc_alpn(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The selected protocol is not stored, so the caller must go by the 0 and not look for a
  // negotiated name afterwards.
  return 0;
}

// waiting: tls_parse_stoc_use_srtp (cli3).
int tls_parse_stoc_use_srtp(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_etm (cli3).
int tls_parse_stoc_etm(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // This body does not switch on encrypt-then-MAC. A server's answer ends the handshake instead of
  // being quietly ignored, which would leave the two sides protecting records differently.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_sct (cli3).
int tls_parse_stoc_sct(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_ems (cli3).
int tls_parse_stoc_ems(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Returning 1 here instead would let the handshake go on with the server's agreement unrecorded,
  // and the two sides could then derive different master secrets.
  return 0;
}

// waiting: tls_parse_stoc_client_cert_type (cli3).
int tls_parse_stoc_client_cert_type(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_server_cert_type (cli3).
int tls_parse_stoc_server_cert_type(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // These functions have C linkage, so the linker matches them by name alone. A changed parameter
  // list has to be kept in step with the declaration and the callers, since linking will not
  // reveal a mismatch.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
