// What the handshake asks of its connection besides the key schedules: the
// peer's cipher list decoded and kept, the algorithms the server's keys
// allow, the session cache after a handshake, the record sizes a session
// permits, the server-info of the chosen certificate, and the CA name copy.
#ifndef QUORIX_SSL_SSL_HS_SUPPORT_H
#define QUORIX_SSL_SSL_HS_SUPPORT_H

#include <cstddef>

#include "ssl/ssl_local.h"

// ssl_update_cache's side.
constexpr int SSL_SESS_CACHE_MODE_CLIENT = 1;
constexpr int SSL_SESS_CACHE_MODE_SERVER = 2;

extern "C" {

// The received list into the suites known here and the signalling suites
// (either output may be null: that stack is dropped). With fatal set an
// error also fails the handshake with its alert. 1, or 0.
int krvn_bytes_to_cipher_list(SSL_CONNECTION *s, PACKET *cipher_suites, KORVANE_STACK_OF(SSL_CIPHER) **skp,
                              KORVANE_STACK_OF(SSL_CIPHER) **scsvs_out, int sslv2format, int fatal);
// The received list kept raw in s3.tmp.ciphers_raw, 2 bytes per TLS suite.
int ssl_cache_cipherlist(SSL_CONNECTION *s, PACKET *cipher_suites, int sslv2format);
KORVANE_STACK_OF(SSL_CIPHER) *ssl_get_ciphers_by_id(SSL_CONNECTION *s);

// The key-exchange and authentication masks (s3.tmp.mask_k, mask_a) the
// configured keys allow.
void ssl_set_masks(SSL_CONNECTION *s);
// 1 when the certificate may sign for the pending suite, else 0 (318).
int ssl_check_srvr_ecc_cert_and_alg(X509 *x, SSL_CONNECTION *s);
int ssl_get_server_cert_serverinfo(SSL_CONNECTION *s, const unsigned char **serverinfo, size_t *serverinfo_length);

// After a handshake of the side (SSL_SESS_CACHE_MODE_*).
void ssl_update_cache(SSL_CONNECTION *s, int mode);

unsigned int ssl_get_max_send_fragment(const SSL_CONNECTION *s);
unsigned int ssl_get_split_send_fragment(const SSL_CONNECTION *s);

// A copy of every name of src into *dst (null for a null src); 1, or 0
// with nothing left behind.
int ssl_dup_ca_names(KORVANE_STACK_OF(X509_NAME) **dst, const KORVANE_STACK_OF(X509_NAME) *src);

}  // extern "C"

namespace krvn::ssl {

// This side's own certificate types include raw public keys, so a key slot
// may serve without a certificate.
inline bool own_types_allow_rpk(const SSL_CONNECTION *s) {
  const unsigned char *types = s->server != 0 ? s->server_cert_type : s->client_cert_type;
  const size_t len = s->server != 0 ? s->server_cert_type_len : s->client_cert_type_len;
  for (size_t i = 0; i < len; ++i)
    if (types[i] == TLSEXT_cert_type_rpk) return true;
  return false;
}

// The key slot can serve: a private key, and a certificate unless raw
// public keys may stand in (rpk).
inline bool slot_has_cert(const SSL_CONNECTION *s, size_t idx, bool rpk) {
  if (idx >= s->ssl_pkey_num) return false;
  const CERT_PKEY &p = s->cert->pkeys[idx];
  return p.privatekey != nullptr && (rpk || p.x509 != nullptr);
}

}  // namespace krvn::ssl

#endif
