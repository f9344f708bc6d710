// The DTLS handshake message reader until the reassembly is built: each
// call fails as a handshake fails.
#include "ssl/statem/statem_local.h"

extern "C" {

// waiting: the DTLS handshake message reassembly (issue 120).
int dtls_get_message(SSL_CONNECTION *s, int *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}
// waiting: the DTLS handshake message reassembly (issue 120).
int dtls_get_message_body(SSL_CONNECTION *s, size_t *len) {
  *len = 0;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
