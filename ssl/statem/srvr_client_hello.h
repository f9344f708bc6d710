// What the two halves of the server's ClientHello processing share.
#ifndef QUORIX_SSL_STATEM_SRVR_CLIENT_HELLO_H
#define QUORIX_SSL_STATEM_SRVR_CLIENT_HELLO_H

#include "include/internal/owned.h"
#include "ssl/ssl_local.h"

namespace krvn::ssl {

inline void free_cipher_stack(KORVANE_STACK_OF(SSL_CIPHER) *sk) { sk_SSL_CIPHER_free(sk); }
using OwnedCipherStack = krvn::Owned<KORVANE_STACK_OF(SSL_CIPHER), free_cipher_stack>;

// Records whether the hello has the exact extension layout of a client
// known to mishandle ECDHE-ECDSA suites, for the cipher choice.
void ssl_check_for_safari(SSL_CONNECTION *s, const CLIENTHELLO_MSG *hello);

}  // namespace krvn::ssl

#endif
