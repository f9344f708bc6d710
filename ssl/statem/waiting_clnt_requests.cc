// Placeholders until the client's requests, tickets and encrypted extensions
// are built; this file goes when they are.
// waiting: the client's processing of requests, tickets and encrypted
// extensions (cli3, issue 115).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"

extern "C" {

int tls_process_certificate_request(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int tls_process_new_session_ticket(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int tls_process_encrypted_extensions(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int dtls_process_hello_verify(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int tls_process_hello_req(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

}  // extern "C"
