// What the TLS and DTLS read front ends share: running the handshake from
// a read, asking the caller to read again, and taking an alert record.
#ifndef QUORIX_SSL_RECORD_REC_LAYER_READ_LOCAL_H
#define QUORIX_SSL_RECORD_REC_LAYER_READ_LOCAL_H

#include "ssl/ssl_local.h"

namespace krvn::ssl::rec {

constexpr uint32_t kModeAutoRetry = 0x4;

// A read of a type the front ends do not give out, or a peek at anything
// but application data: fatal, 0; else 1.
int read_request_ok(SSL_CONNECTION *s, uint8_t type, int peek);

// Before the read: a connection in init outside its handshake function
// runs the handshake first; 1 to go on, else what the read returns.
int handshake_before_read(SSL *ssl, SSL_CONNECTION *s);

// Until both Finished messages of the first handshake have been seen.
bool first_handshake(const SSL_CONNECTION *s);

// The handshake function's result as a read's: 1 to go on, else what the
// read returns.
int run_handshake(SSL *ssl, SSL_CONNECTION *s);

// The caller is to read again: the transport is marked as if it wanted
// more input; -1.
int ask_read_retry(SSL_CONNECTION *s);

// Refills the held records from the read layer when all are used up; 1,
// or the read's mapped result. A datagram read also takes each record's
// epoch and sequence number.
int fill_batch(SSL_CONNECTION *s, bool dtls);

enum class Next { deliver, read_on, fail, closed };

// An alert record: what the read does next (fail: -1, closed: 0). A
// datagram connection ignores every warning but close_notify.
Next on_alert(SSL *ssl, SSL_CONNECTION *s, TLS_RECORD *rr, bool dtls);

}  // namespace krvn::ssl::rec

#endif
