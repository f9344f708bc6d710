// Placeholder until the DTLS message layer builds the DTLS
// ChangeCipherSpec body; this file goes when it is.
// waiting: dtls_construct_change_cipher_spec, with the DTLS message layer
// (hs, issue 120).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_common.h"

extern "C" {

int dtls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
