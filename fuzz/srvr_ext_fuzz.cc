// Fuzz target of the server's parsers of a client's extensions and of the
// NextProtocol message: the first byte picks the parser (its low five bits)
// and the connection it meets (TLS 1.3 or 1.2, a resumption, the stateless
// start with cookie callbacks, key-exchange modes offered); the rest is the
// body, held in the message buffer as a ClientHello's extension would be.
// A parser either accepts, leaving the connection out of its error state,
// or refuses with one fatal alert sent.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_srvr.h"

namespace {

using Parser = int (*)(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t);

constexpr Parser kParsers[] = {
    tls_parse_ctos_renegotiate,      tls_parse_ctos_server_name,         tls_parse_ctos_maxfragmentlen,
    tls_parse_ctos_srp,              tls_parse_ctos_ec_pt_formats,       tls_parse_ctos_supported_groups,
    tls_parse_ctos_session_ticket,   tls_parse_ctos_status_request,      tls_parse_ctos_npn,
    tls_parse_ctos_alpn,             tls_parse_ctos_use_srtp,            tls_parse_ctos_etm,
    tls_parse_ctos_ems,              tls_parse_ctos_sig_algs_cert,       tls_parse_ctos_sig_algs,
    tls_parse_ctos_post_handshake_auth, tls_parse_ctos_client_cert_type, tls_parse_ctos_server_cert_type,
    tls_parse_ctos_psk_kex_modes,    tls_parse_ctos_key_share,           tls_parse_ctos_psk,
    tls_parse_ctos_early_data,       tls_parse_ctos_cookie,
};
constexpr size_t kParserCount = sizeof kParsers / sizeof kParsers[0];

int gen_cookie(SSL *, unsigned char *cookie, size_t *len) {
  cookie[0] = 1;
  *len = 1;
  return 1;
}
int verify_cookie(SSL *, const unsigned char *, size_t) { return 1; }

void prepare(SSL_CONNECTION *s, uint8_t selector) {
  static const unsigned char kTypes[] = {TLSEXT_cert_type_rpk, TLSEXT_cert_type_x509};
  s->server = 1;
  s->hit = (selector & 0x40) != 0 ? 1 : 0;
  s->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256");
  s->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE | TLSEXT_KEX_MODE_FLAG_KE_DHE;
  SSL *ssl = &s->ssl;
  SSL_set1_client_cert_type(ssl, kTypes, sizeof kTypes);
  SSL_set1_server_cert_type(ssl, kTypes, 1);
  SSL_set_tlsext_use_srtp(ssl, "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32");
  if ((selector & 0x20) != 0) s->s3.flags |= TLS1_FLAGS_STATELESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static SSL_CTX *ctx13 = SSL_CTX_new(tlsv1_3_server_method());
  static SSL_CTX *ctx12 = SSL_CTX_new(tlsv1_2_server_method());
  if (ctx13 == nullptr || ctx12 == nullptr) std::abort();
  SSL_CTX_set_stateless_cookie_generate_cb(ctx13, gen_cookie);
  SSL_CTX_set_stateless_cookie_verify_cb(ctx13, verify_cookie);
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const bool tls13 = (selector & 0x80) != 0;
  SSL *ssl = SSL_new(tls13 ? ctx13 : ctx12);
  if (ssl == nullptr) return 0;
  BIO *sink = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, sink, sink);
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  s->version = tls13 ? TLS1_3_VERSION : TLS1_2_VERSION;
  SSL_SESSION_free(s->session);
  s->session = SSL_SESSION_new();
  prepare(s, selector);

  // The body sits in the message buffer, as the binders expect it.
  s->init_buf = BUF_MEM_new();
  const size_t body_len = size - 1;
  if (s->init_buf == nullptr || BUF_MEM_grow(s->init_buf, body_len + 1) == 0) std::abort();
  if (body_len != 0) memcpy(s->init_buf->data, data + 1, body_len);
  PACKET pkt;
  packet_buf_init(&pkt, reinterpret_cast<unsigned char *>(s->init_buf->data), body_len);

  const size_t which = selector & 0x1F;
  int ok = 0;
  if (which < kParserCount)
    ok = kParsers[which](s, &pkt, EXT_CTX_CLIENT_HELLO, nullptr, 0);
  else
    ok = tls_process_next_proto(s, &pkt) != KRVN_PROCESS_ERROR ? 1 : 0;

  const bool refused = krvn_statem_in_error(s) != 0;
  const bool alerted = s->s3.send_alert[0] == SSL3_AL_FATAL || s->s3.alert_dispatch != 0;
  if ((ok != 0) == refused || (ok == 0 && !alerted)) std::abort();
  SSL_free(ssl);
  ERR_clear_error();
  return 0;
}
