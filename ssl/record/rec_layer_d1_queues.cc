// The two questions the record layer asks of a datagram connection's
// message queues. Alone in their file: tests stand queues of their own in
// their place.
#include "ssl/ssl_local.h"

extern "C" {

int krvn_dtls_sent_messages_pending(SSL_CONNECTION *) {
  // waiting: the DTLS connection state's sent-message queue (until then a
  // datagram connection keeps no sent message).
  return 0;
}

void krvn_dtls_drop_received_messages(SSL_CONNECTION *) {
  // waiting: the DTLS connection state's received-message queue (until
  // then a datagram connection keeps no received message).
}

}  // extern "C"
