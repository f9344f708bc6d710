// The handshake state of a connection and the calls that every part of the
// TLS library makes on it: the in-init and in-handshake flags, the error
// state and the fatal-error routine that sends the one alert of a failed
// handshake. The handshake driver and its role functions build on these.
#ifndef QUORIX_SSL_STATEM_STATEM_H
#define QUORIX_SSL_STATEM_STATEM_H

#include <cstdint>

#include "include/korvane/err.h"

typedef struct ssl_connection_st SSL_CONNECTION;

// Flow states of the machine.
enum : int32_t {
  KRVN_FLOW_UNINITED = 0,
  KRVN_FLOW_ERROR = 1,
  KRVN_FLOW_READING = 2,
  KRVN_FLOW_WRITING = 3,
  KRVN_FLOW_FINISHED = 4,
};

// The handshake states, numbered as their texts are (ssl/ssl_stat.cc).
enum : int32_t {
  KRVN_HS_BEFORE = 0,
  KRVN_HS_OK = 1,
  KRVN_HS_CW_CLIENT_HELLO = 13,
  KRVN_HS_SW_HELLO_REQUEST = 21,
  KRVN_HS_SR_CLIENT_HELLO = 22,
  KRVN_HS_EARLY_DATA = 50,
  KRVN_HS_PENDING_EARLY_DATA_END = 51,
  KRVN_HS_SR_END_OF_EARLY_DATA = 53,
  KRVN_HS_COUNT = 54,
};

// Embedded in the connection; all fields 32-bit, in this order.
struct HANDSHAKE_STATEM {
  int32_t state;
  int32_t write_state;
  int32_t write_state_work;
  int32_t read_state;
  int32_t read_state_work;
  int32_t hand_state;
  int32_t request_state;
  int32_t in_init;
  int32_t read_state_first_init;
  int32_t in_handshake;
  int32_t cleanuphand;
  int32_t no_cert_verify;
  int32_t use_timer;
};

extern "C" {

int krvn_statem_get_state(const SSL_CONNECTION *s);
int krvn_statem_in_error(const SSL_CONNECTION *s);
void krvn_statem_set_in_init(SSL_CONNECTION *s, int init);
int krvn_statem_get_in_handshake(const SSL_CONNECTION *s);
void krvn_statem_set_in_handshake(SSL_CONNECTION *s, int inhand);
void krvn_statem_clear(SSL_CONNECTION *s);
void krvn_statem_set_renegotiate(SSL_CONNECTION *s);
// A DTLS server's cookie exchange is done: the machine starts over, in
// its initial handshake, at reading the ClientHello.
void krvn_statem_set_hello_verify_done(SSL_CONNECTION *s);

// Back into init so that an early-data handshake completes: sending is 1
// from a write, 0 from a read, -1 from the handshake calls.
void krvn_statem_check_finish_init(SSL_CONNECTION *s, int sending);
// Flushes the write stream, waiting as a writer meanwhile; 1 when done.
int krvn_statem_flush(SSL_CONNECTION *s);
// 1 when this server asks its peer for a certificate now.
int krvn_statem_server_sends_certificate_request(SSL_CONNECTION *s);

// 1 while a server that rejected early data discards the records it
// cannot decrypt.
int krvn_statem_skip_early_data(SSL_CONNECTION *s);
// 1 when application data may arrive amid a renegotiation that has not
// yet got past the hellos.
int krvn_statem_app_data_allowed(SSL_CONNECTION *s);

// Records (SSL, reason) with the optional text on the error record the
// caller opened (KRVN_SSLFATAL), then, unless the connection already
// failed, enters the error state and sends the fatal alert (none for -1).
void krvn_statem_fatal(SSL_CONNECTION *s, int al, int reason, const char *fmt, ...);
// The second half alone: no error is recorded.
void krvn_statem_send_fatal(SSL_CONNECTION *s, int al);

}  // extern "C"

// A fatal handshake error at this line: the record names the function
// around it.
#define KRVN_SSLFATAL(s, al, reason) \
  (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, __func__), krvn_statem_fatal((s), (al), (reason), nullptr))
#define KRVN_SSLFATAL_DATA(s, al, reason, ...) \
  (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, __func__), krvn_statem_fatal((s), (al), (reason), __VA_ARGS__))

#endif
