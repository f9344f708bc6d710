// Installing a key schedule's keys into a new record layer. Alone in its
// file: the key-schedule tests stand a recording layer in its place.
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem.h"

extern "C" {

int ssl_set_new_record_layer(SSL_CONNECTION *s, int, int, int, unsigned char *, size_t, unsigned char *, size_t,
                             unsigned char *, size_t, unsigned char *, size_t, const EVP_CIPHER *, size_t, int,
                             const EVP_MD *, const SSL_COMP *, const EVP_MD *) {
  // waiting: the connection's record-method choice and the layer's
  // creation; until then no record method is available.
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

}  // extern "C"
