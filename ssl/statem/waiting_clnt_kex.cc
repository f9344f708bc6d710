// Placeholders until the client's key exchange and certificates are built;
// this file goes when they are.
// waiting: the client's processing of the server's certificate and key
// exchange, its key exchange and certificate (cli3, issue 114).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"

extern "C" {

// The message body is left unread, so no certificate is parsed or stored on s before PROCESS_ERROR
// is returned.
MSG_PROCESS_RETURN tls_process_server_certificate(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return PROCESS_ERROR;
}

// wst is ignored, so a first call and a resumed one both end in WORK_ERROR and the caller is never
// asked to retry.
WORK_STATE tls_post_process_server_certificate(SSL_CONNECTION *s, WORK_STATE wst) {
  (void)wst;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return WORK_ERROR;
}

int tls_process_cert_status_body(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

MSG_PROCESS_RETURN tls_process_key_exchange(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return PROCESS_ERROR;
}

// *pkey is not written, so a caller that later reads or frees it must have initialised it
// beforehand.
int tls_process_ske_ecdhe(SSL_CONNECTION *s, PACKET *pkt, EVP_PKEY **pkey) {
  (void)pkt;
  (void)pkey;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

MSG_PROCESS_RETURN tls_process_server_done(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return PROCESS_ERROR;
}

int tls_process_initial_server_flight(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

int ssl3_check_cert_and_algorithm(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

CON_FUNC_RETURN tls_construct_client_key_exchange(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return CONSTRUCT_ERROR;
}

int tls_construct_cke_gost(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

int tls_construct_cke_gost18(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// Unlike most functions here, this one raises no error on s. The 0 equals NID_undef, so a caller
// must test for it and report the failure itself.
int gost18_cke_cipher_nid(const SSL_CONNECTION *s) {
  (void)s;
  return 0;
}

// Returns 0 with dgst_buf untouched and no error raised. The caller must check the result before
// using the buffer, whose contents are whatever they were before the call.
int gost_ukm(const SSL_CONNECTION *s, unsigned char *dgst_buf) {
  (void)dgst_buf;
  (void)s;
  return 0;
}

int tls_client_key_exchange_post_work(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

WORK_STATE tls_prepare_client_certificate(SSL_CONNECTION *s, WORK_STATE wst) {
  (void)wst;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return WORK_ERROR;
}

// Neither output pointer is written, so on this 0 the caller receives no certificate or key to own
// or free.
int ssl_do_client_cert_cb(SSL_CONNECTION *s, X509 **px509, EVP_PKEY **ppkey) {
  (void)px509;
  (void)ppkey;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

CON_FUNC_RETURN tls_construct_client_certificate(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The failure comes before any write, so pkt holds just what the caller had put there.
  return CONSTRUCT_ERROR;
}

}  // extern "C"
