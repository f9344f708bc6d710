// What the server's extension parsers and constructors share: the one-line
// refusal and the tests of the handshake they are in.
#ifndef QUORIX_SSL_STATEM_SRVR_EXT_LOCAL_H
#define QUORIX_SSL_STATEM_SRVR_EXT_LOCAL_H

#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"

// The handshake fails with one fatal alert and the function reports 0,
// which is a parser's failure and a constructor's EXTRET_FAIL alike.
#define KRVN_EXT_REFUSE(s, al, reason) return (KRVN_SSLFATAL((s), (al), (reason)), 0)
#define KRVN_EXT_FAIL(s, al, reason) return (KRVN_SSLFATAL((s), (al), (reason)), EXTRET_FAIL)

namespace krvn::ssl::srvr_ext {

// Neither side has finished a handshake on this connection yet. The own
// and the peer's Finished of the last handshake are what a renegotiation
// binds to, so they stand for the previous handshake's values until the
// next Finished is made.
inline bool first_handshake(const SSL_CONNECTION *s) {
  return s->s3.tmp.finish_md_len == 0 && s->s3.tmp.peer_finish_md_len == 0;
}

// The client's and the server's Finished of the previous handshake, as a
// server holds them.
inline const unsigned char *previous_client_finished(const SSL_CONNECTION *s, size_t *len) {
  *len = s->s3.tmp.peer_finish_md_len;
  return s->s3.tmp.peer_finish_md;
}
inline const unsigned char *previous_server_finished(const SSL_CONNECTION *s, size_t *len) {
  *len = s->s3.tmp.finish_md_len;
  return s->s3.tmp.finish_md;
}

// X.509 is what a certificate type falls back to, agreed on by nobody.
inline void fall_back_to_x509(unsigned char *type, int *ctos) {
  *type = TLSEXT_cert_type_x509;
  *ctos = KRVN_CERT_TYPE_CTOS_NONE;
}

}  // namespace krvn::ssl::srvr_ext

#endif
