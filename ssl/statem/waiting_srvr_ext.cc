// Stand-ins for the server-side extensions (issue 118), so that the extension table links until
// they are built; each fails the handshake.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

// waiting: tls_parse_ctos_cookie (srv2).
int tls_parse_ctos_cookie(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: tls_construct_stoc_cookie (srv2).
EXT_RETURN tls_construct_stoc_cookie(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

}  // extern "C"
