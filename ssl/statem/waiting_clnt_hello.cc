// Placeholders until the ClientHello and the ServerHello are built; this
// file goes when they are.
// waiting: ClientHello construction, ServerHello and HelloRetryRequest
// processing (cli2, issue 113).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"

extern "C" {

int tls_construct_client_hello(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int ssl_cipher_list_to_bytes(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *sk, WPACKET *pkt) {
  (void)sk;
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

int tls_process_server_hello(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int tls_process_as_hello_retry_request(SSL_CONNECTION *s, PACKET *extpkt) {
  (void)extpkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int set_client_ciphersuite(SSL_CONNECTION *s, const unsigned char *cipherchars) {
  (void)cipherchars;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
