// The init callbacks of the extension table: before a message's
// extensions are parsed, each relevant row forgets what an earlier
// handshake (or an earlier message of this one) left, so that an absent
// extension reads as absent. And compress_certificate, which we accept
// but never ask for: no compression algorithm is built.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"

namespace {

template <class T>
void drop(T *&p) {
  KRVN_free(p);
  p = nullptr;
}
template <class T>
void drop(T *&p, size_t &len) {
  drop(p);
  len = 0;
}

}  // namespace

extern "C" {

int init_server_name(SSL_CONNECTION *s, unsigned int) {
  if (s->server) {
    s->ext.servername_done = 0;
    drop(s->ext.hostname);
  }
  return 1;
}

int init_srp(SSL_CONNECTION *s, unsigned int) {
  drop(s->srp_ctx.login);
  return 1;
}

int init_ec_point_formats(SSL_CONNECTION *s, unsigned int) {
  drop(s->ext.peer_ecpointformats, s->ext.peer_ecpointformats_len);
  return 1;
}

int init_session_ticket(SSL_CONNECTION *s, unsigned int) {
  if (!s->server) s->ticket_expected = 0;
  return 1;
}

int init_status_request(SSL_CONNECTION *s, unsigned int) {
  if (s->server)
    s->ext.status_type = TLSEXT_STATUSTYPE_NONE;
  else
    drop(s->ext.ocsp.resp, s->ext.ocsp.resp_len);
  return 1;
}

int init_npn(SSL_CONNECTION *s, unsigned int) {
  s->s3.npn_seen = 0;
  return 1;
}

int init_alpn(SSL_CONNECTION *s, unsigned int) {
  drop(s->s3.alpn_selected, s->s3.alpn_selected_len);
  if (s->server) drop(s->s3.alpn_proposed, s->s3.alpn_proposed_len);
  return 1;
}

int init_srtp(SSL_CONNECTION *s, unsigned int) {
  if (s->server) s->srtp_profile = nullptr;
  return 1;
}

int init_etm(SSL_CONNECTION *s, unsigned int) {
  s->use_etm = 0;
  return 1;
}

// A renegotiation that drops the extension after the first handshake had
// it is refused by final_ems.
int init_ems(SSL_CONNECTION *s, unsigned int) {
  if ((s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) != 0) {
    s->s3.flags &= ~TLS1_FLAGS_RECEIVED_EXTMS;
    s->s3.flags |= TLS1_FLAGS_REQUIRED_EXTMS;
  }
  return 1;
}

int init_sig_algs_cert(SSL_CONNECTION *s, unsigned int) {
  drop(s->s3.tmp.peer_cert_sigalgs, s->s3.tmp.peer_cert_sigalgslen);
  return 1;
}

int init_post_handshake_auth(SSL_CONNECTION *s, unsigned int) {
  s->post_handshake_auth = SSL_PHA_NONE;
  return 1;
}

int init_client_cert_type(SSL_CONNECTION *s, unsigned int) {
  if (s->server) {
    s->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_NONE;
    s->negotiated_client_cert_type = TLSEXT_cert_type_x509;
  }
  return 1;
}

int init_server_cert_type(SSL_CONNECTION *s, unsigned int) {
  if (s->server) {
    s->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_NONE;
    s->negotiated_server_cert_type = TLSEXT_cert_type_x509;
  }
  return 1;
}

int init_sig_algs(SSL_CONNECTION *s, unsigned int) {
  drop(s->s3.tmp.peer_sigalgs, s->s3.tmp.peer_sigalgslen);
  return 1;
}

int init_psk_kex_modes(SSL_CONNECTION *s, unsigned int) {
  s->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_NONE;
  return 1;
}

int init_compress_certificate(SSL_CONNECTION *s, unsigned int) {
  memset(s->ext.compress_certificate_from_peer, 0, sizeof s->ext.compress_certificate_from_peer);
  return 1;
}

EXT_RETURN tls_construct_compress_certificate(SSL_CONNECTION *, WPACKET *, unsigned int, X509 *, size_t) {
  return EXTRET_NOT_SENT;
}

int tls_parse_compress_certificate(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t) { return 1; }

}  // extern "C"
