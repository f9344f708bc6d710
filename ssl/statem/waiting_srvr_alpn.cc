// A stand-in for the server's ALPN choice, which the ALPN final callback
// of the extension table calls in TLS 1.3, so that the table links until
// the ClientHello processing that owns it lands; it fails.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_srvr.h"

extern "C" {

// waiting: tls_handle_alpn (srv1; delete this file when its definition lands).
int tls_handle_alpn(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
