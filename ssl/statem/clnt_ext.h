// The client-extension calls that the extension table does not name: the
// check of a next-protocol list and whether an EC key exchange is possible.
#ifndef QUORIX_SSL_STATEM_CLNT_EXT_H
#define QUORIX_SSL_STATEM_CLNT_EXT_H

#include "include/internal/packet.h"
#include "ssl/ssl_local.h"

extern "C" {

// 1 when the list is names each with a 1-byte length, none empty, covering
// it exactly; else 0 after the fatal routine.
int ssl_next_proto_validate(SSL_CONNECTION *s, PACKET *pkt);
// 1 when a suite the client offers uses ECDHE or ECDSA (or is a TLS 1.3
// suite) and an elliptic-curve group is usable for the version range.
// Called while a ClientHello is made, after its suite list set the
// client's masks (ssl_set_client_disabled).
int use_ecc(SSL_CONNECTION *s, int min_version, int max_version);

}  // extern "C"

#endif
