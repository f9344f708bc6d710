// Stand-ins for the client's TLS 1.3 extensions (issue 113), so that the extension table links until
// they are built; each fails the handshake.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

// waiting: tls_construct_ctos_supported_versions (cli2).
EXT_RETURN tls_construct_ctos_supported_versions(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_psk_kex_modes (cli2).
EXT_RETURN tls_construct_ctos_psk_kex_modes(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_key_share (cli2).
EXT_RETURN tls_construct_ctos_key_share(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_cookie (cli2).
EXT_RETURN tls_construct_ctos_cookie(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_early_data (cli2).
EXT_RETURN tls_construct_ctos_early_data(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_padding (cli2).
EXT_RETURN tls_construct_ctos_padding(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_psk (cli2).
EXT_RETURN tls_construct_ctos_psk(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_parse_stoc_supported_versions (cli2).
int tls_parse_stoc_supported_versions(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_key_share (cli2).
int tls_parse_stoc_key_share(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_cookie (cli2).
int tls_parse_stoc_cookie(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_early_data (cli2).
int tls_parse_stoc_early_data(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_parse_stoc_psk (cli2).
int tls_parse_stoc_psk(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
