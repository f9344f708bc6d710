// Stand-ins for the client-side extensions (issue 115), so that the extension table links until
// they are built; each fails the handshake.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {

// waiting: tls_construct_ctos_ec_pt_formats (cli3).
EXT_RETURN tls_construct_ctos_ec_pt_formats(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

// waiting: tls_construct_ctos_supported_groups (cli3).
EXT_RETURN tls_construct_ctos_supported_groups(SSL_CONNECTION *s, WPACKET *, unsigned int, X509 *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_FAIL;
}

}  // extern "C"
