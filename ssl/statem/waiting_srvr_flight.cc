// Placeholders until the server's ServerKeyExchange and its reading of
// the client's certificate are built.
// waiting: ServerKeyExchange, the client's Certificate and raw public key (srv1, issue 119).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_srvr.h"

extern "C" {

int tls_construct_server_key_exchange(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int tls_process_client_certificate(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int tls_process_client_rpk(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

}  // extern "C"
