// Stand-ins for the server-side extensions (issues 117 and 118), so that the extension table links until
// they are built; each fails the handshake.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

// waiting: tls_parse_ctos_renegotiate (srv2).
int tls_parse_ctos_renegotiate(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // The fatal call comes before the return because a bare 0 can't say why parsing stopped: the
  // alert and the error reason are put on the connection here, which is why s is the one parameter
  // with a name.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Zero is a parser's failure answer. A nonzero answer would let the handshake go on as though
  // the extension had been read and its result stored.
  return 0;
}

// waiting: tls_parse_ctos_server_name (srv2).
int tls_parse_ctos_server_name(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  // The packet is never read, so no host name reaches the connection or its session, and a caller
  // must not look for one after this.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_maxfragmentlen (srv2).
int tls_parse_ctos_maxfragmentlen(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // No fragment length mode is stored: what SSL_CTX_set_tlsext_max_fragment_length or
  // SSL_set_tlsext_max_fragment_length put in place stays as it was.
  return 0;
}

// waiting: tls_parse_ctos_srp (srv2).
int tls_parse_ctos_srp(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_ec_pt_formats (srv2).
int tls_parse_ctos_ec_pt_formats(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_supported_groups (srv2).
int tls_parse_ctos_supported_groups(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // No list of the peer's groups is kept, so later group choices have nothing from this call to
  // work on.
  return 0;
}

// waiting: tls_parse_ctos_session_ticket (srv2).
int tls_parse_ctos_session_ticket(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // A ticket ends the handshake here whatever it holds; there is no fall back to a full handshake.
  return 0;
}

// waiting: tls_parse_ctos_status_request (srv2).
int tls_parse_ctos_status_request(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_npn (srv2).
int tls_parse_ctos_npn(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_alpn (srv2).
int tls_parse_ctos_alpn(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The client's protocol list is not saved, so an ALPN choice made later would find no offer
  // recorded by this call.
  return 0;
}

// waiting: tls_parse_ctos_use_srtp (srv2).
int tls_parse_ctos_use_srtp(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_etm (srv2).
int tls_parse_ctos_etm(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Failing keeps encrypt-then-MAC from being quietly left off: success without recording the
  // offer would drop it with no sign to either side.
  return 0;
}

// waiting: tls_parse_ctos_ems (srv2).
int tls_parse_ctos_ems(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The same care matters more for the extended master secret, since whether it was negotiated
  // changes how both sides derive the master secret.
  return 0;
}

// waiting: tls_parse_ctos_sig_algs_cert (srv2).
int tls_parse_ctos_sig_algs_cert(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Leaves peer_cert_sigalgs unset. The chain check reads that pointer, when null along with
  // peer_sigalgs, as a peer that named no scheme, so answering success here would have
  // certificates judged by the slot defaults.
  return 0;
}

// waiting: tls_parse_ctos_sig_algs (srv2).
int tls_parse_ctos_sig_algs(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Leaves peer_sigalgs unset, the other pointer the chain check tests before it turns to the slot
  // defaults.
  return 0;
}

// waiting: tls_parse_ctos_post_handshake_auth (srv2).
int tls_parse_ctos_post_handshake_auth(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_client_cert_type (srv2).
int tls_parse_ctos_client_cert_type(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_server_cert_type (srv2).
int tls_parse_ctos_server_cert_type(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Nothing is settled about raw public keys, so the choice between a certificate and a bare key
  // is left as it was before the call.
  return 0;
}

// waiting: tls_parse_ctos_psk_kex_modes (srv2).
int tls_parse_ctos_psk_kex_modes(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // No key exchange mode is recorded, so a PSK must not be accepted on the strength of this call.
  return 0;
}

// waiting: tls_parse_ctos_key_share (srv2).
int tls_parse_ctos_key_share(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // No group is picked and no peer key is stored, so there is no shared secret to derive from
  // afterwards.
  return 0;
}

// waiting: tls_parse_ctos_cookie (srv2).
int tls_parse_ctos_cookie(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The cookie is refused without being looked at; a success answer would pass it as verified.
  return 0;
}

// waiting: tls_parse_ctos_early_data (srv2).
int tls_parse_ctos_early_data(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_ctos_psk (srv2).
int tls_parse_ctos_psk(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // No session is chosen and no binder is checked, and the failure keeps an unproven PSK from
  // being taken for a proven one.
  return 0;
}

// waiting: tls_construct_stoc_renegotiate (srv2).
EXT_RETURN tls_construct_stoc_renegotiate(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  // Constructors fail at once, without looking at what the client offered, so a client that never
  // sent the matching extension makes no difference to the answer.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // A constructor answers with an EXT_RETURN, not 0 or 1. EXTRET_FAIL stops the message, unlike an
  // answer that merely says the extension was left out.
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_server_name (srv2).
EXT_RETURN tls_construct_stoc_server_name(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The WPACKET is untouched, so no half-written extension is left in it by this failure.
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_maxfragmentlen (srv2).
EXT_RETURN tls_construct_stoc_maxfragmentlen(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_ec_pt_formats (srv2).
EXT_RETURN tls_construct_stoc_ec_pt_formats(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_supported_groups (srv2).
EXT_RETURN tls_construct_stoc_supported_groups(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_session_ticket (srv2).
EXT_RETURN tls_construct_stoc_session_ticket(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_status_request (srv2).
EXT_RETURN tls_construct_stoc_status_request(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_next_proto_neg (srv2).
EXT_RETURN tls_construct_stoc_next_proto_neg(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_alpn (srv2).
EXT_RETURN tls_construct_stoc_alpn(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Fails even if no protocol was selected, a case where an ALPN reply would have nothing to
  // carry.
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_use_srtp (srv2).
EXT_RETURN tls_construct_stoc_use_srtp(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_etm (srv2).
EXT_RETURN tls_construct_stoc_etm(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_ems (srv2).
EXT_RETURN tls_construct_stoc_ems(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_client_cert_type (srv2).
EXT_RETURN tls_construct_stoc_client_cert_type(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_server_cert_type (srv2).
EXT_RETURN tls_construct_stoc_server_cert_type(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_supported_versions (srv2).
EXT_RETURN tls_construct_stoc_supported_versions(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // A TLS 1.3 client learns the chosen version from this extension, so a ServerHello sent without
  // it would be read as an older version.
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_key_share (srv2).
EXT_RETURN tls_construct_stoc_key_share(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Without the server's share a client can't finish an (EC)DHE exchange, so the failure must not
  // be softened into leaving the extension out.
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_cookie (srv2).
EXT_RETURN tls_construct_stoc_cookie(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_cryptopro_bug (srv2).
EXT_RETURN tls_construct_stoc_cryptopro_bug(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_early_data (srv2).
EXT_RETURN tls_construct_stoc_early_data(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_stoc_psk (srv2).
EXT_RETURN tls_construct_stoc_psk(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // In TLS 1.3 this reply tells the client which offered PSK was taken; going on without it would
  // leave the two sides on different key schedules whenever one had been chosen.
  return EXTRET_FAIL;
}

}  // extern "C"
