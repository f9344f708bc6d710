// Placeholder until the server's extension parsers are built (the
// per-extension functions themselves are declared with the extension
// framework); this file goes when srv2 builds what it holds.
// waiting: tls_process_next_proto, with the server's extension parsers (srv2, issue 117).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_srvr.h"

extern "C" {

int tls_process_next_proto(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

}  // extern "C"
