// Placeholders until the messages both roles share and the client
// dispatch's own messages are built; this file goes when they are.
// waiting: the common handshake messages and the client's NextProtocol,
// EndOfEarlyData and CertificateStatus (cli1, issue 112).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"

extern "C" {

int tls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  // The message writers and readers record the fatal error first, then return the error value of
  // their own kind, so the two return values must not be swapped between them.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Nothing has been written to pkt, so there is no partial message to close or send.
  return KRVN_CONSTRUCT_ERROR;
}

int tls_process_change_cipher_spec(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The packet is left unread: its position is where the caller had it.
  return KRVN_PROCESS_ERROR;
}

int tls_construct_finished(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int tls_process_finished(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

int tls_construct_key_update(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int tls_process_key_update(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

// On failure the tbs buffer and both outputs are left as the caller had them, so hdata and
// hdatalen must not be read unless the result is nonzero.
int get_cert_verify_tbs_data(SSL_CONNECTION *s, unsigned char *tls13tbs, void **hdata, size_t *hdatalen) {
  (void)tls13tbs;
  (void)hdata;
  (void)hdatalen;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

int tls_construct_cert_verify(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int tls_process_cert_verify(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

size_t construct_key_exchange_tbs(SSL_CONNECTION *s, unsigned char **ptbs, const void *param, size_t paramlen) {
  (void)ptbs;
  (void)param;
  (void)paramlen;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The result is a length, so 0 is the failure value, and *ptbs is not set: the caller has no
  // buffer here to use or free.
  return 0;
}

int ssl_allow_compression(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Zero also reads as a plain "no compression", but the connection has already been failed by the
  // line before.
  return 0;
}

int check_in_list(SSL_CONNECTION *s, uint16_t group_id, const uint16_t *groups, size_t num_groups, int checkallow) {
  (void)group_id;
  (void)groups;
  (void)num_groups;
  (void)checkallow;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Zero reads as "not in the list" too; here it comes with a fatal error, whatever the group.
  return 0;
}

int ssl_x509err2alert(int x509err) {
  (void)x509err;
  // There is no connection argument, so no error can be raised here; each verification error maps
  // to the same general alert.
  return SSL_AD_INTERNAL_ERROR;
}

int tls_construct_next_proto(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int tls_construct_end_of_early_data(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

int tls_process_cert_status(SSL_CONNECTION *s, PACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

}  // extern "C"
