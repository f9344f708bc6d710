// The framing, version and DTLS message calls until they are built: each
// fails as a handshake fails.
#include "ssl/statem/statem_local.h"

extern "C" {

// waiting: the handshake framing (issue 110).
int tls_close_construct_packet(SSL_CONNECTION *, WPACKET *, int) { return 0; }
// waiting: the handshake framing (issue 110).
int ssl3_do_write(SSL_CONNECTION *, int) { return -1; }
// waiting: the handshake framing (issue 110).
int ssl3_handshake_write(SSL_CONNECTION *) { return -1; }
// waiting: the handshake framing (issue 110).
int tls_get_message_header(SSL_CONNECTION *s, int *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the handshake framing (issue 110).
int tls_get_message_body(SSL_CONNECTION *s, size_t *len) {
  *len = 0;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the handshake framing (issue 110).
int ssl3_take_mac(SSL_CONNECTION *) { return 0; }
// waiting: the handshake framing (issue 110).
int create_synthetic_message_hash(SSL_CONNECTION *s, const unsigned char *, size_t, const unsigned char *, size_t) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the handshake framing (issue 110).
int tls13_save_handshake_digest_for_pha(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the handshake framing (issue 110).
int tls13_restore_handshake_digest_for_pha(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the handshake framing (issue 110).
int tls_setup_handshake(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the handshake framing (issue 110).
int tls_finish_handshake(SSL_CONNECTION *s, int, int, int) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WORK_ERROR;
}

// waiting: the version negotiation (issue 110).
const version_info tls_version_table[] = {{0, nullptr, nullptr}};
const version_info dtls_version_table[] = {{0, nullptr, nullptr}};
// waiting: the version negotiation (issue 110).
int ssl_version_cmp(const SSL_CONNECTION *, int a, int b) { return a == b ? 0 : (a < b ? -1 : 1); }
// waiting: the version negotiation (issue 110).
int ssl_get_min_max_version(const SSL_CONNECTION *, int *, int *, int *) { return ERR_R_INTERNAL_ERROR; }
// waiting: the version negotiation (issue 110).
int ssl_set_client_hello_version(SSL_CONNECTION *) { return ERR_R_INTERNAL_ERROR; }
// waiting: the version negotiation (issue 110).
int ssl_choose_client_version(SSL_CONNECTION *s, int, RAW_EXTENSION *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the version negotiation (issue 110).
int ssl_choose_server_version(SSL_CONNECTION *, CLIENTHELLO_MSG *, int *) { return ERR_R_INTERNAL_ERROR; }
// waiting: the version negotiation (issue 110).
int ssl_version_supported(const SSL_CONNECTION *, int, const SSL_METHOD **) { return 0; }
// waiting: the version negotiation (issue 110).
int ssl_check_version_downgrade(SSL_CONNECTION *) { return 0; }

// waiting: the DTLS handshake message layer (issue 120).
int dtls_get_message(SSL_CONNECTION *s, int *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the DTLS handshake message layer (issue 120).
int dtls_get_message_body(SSL_CONNECTION *s, size_t *len) {
  *len = 0;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the DTLS handshake message layer (issue 120).
int dtls1_do_write(SSL_CONNECTION *, uint8_t) { return -1; }

}  // extern "C"
