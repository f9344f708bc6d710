// Placeholder until the DTLS message layer is built; this file goes when
// it is.
// waiting: dtls_construct_change_cipher_spec, with the DTLS message layer (hs, issue 120).
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_srvr.h"

extern "C" {

int dtls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *pkt) {
  (void)pkt;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

}  // extern "C"
