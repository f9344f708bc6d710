// The two questions the record layer asks of a datagram connection's
// message queues. Alone in their file: tests stand queues of their own in
// their place.
#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/ssl_local.h"

extern "C" {

int krvn_dtls_sent_messages_pending(SSL_CONNECTION *s) {
  return s->d1 != nullptr && pqueue_peek(s->d1->sent_messages) != nullptr ? 1 : 0;
}

void krvn_dtls_drop_received_messages(SSL_CONNECTION *s) {
  if (s->d1 != nullptr) dtls1_clear_received_buffer(s);
}

}  // extern "C"
