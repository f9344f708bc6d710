// The handshake state of a connection and the calls that every part of the
// TLS library makes on it: the in-init and in-handshake flags, the error
// state and the fatal-error routine that sends the one alert of a failed
// handshake. The handshake driver and its role functions build on these.
#ifndef QUORIX_SSL_STATEM_STATEM_H
#define QUORIX_SSL_STATEM_STATEM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/korvane/types.h"
#include "include/internal/wpacket.h"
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
// CR/CW: the client reads/writes the message; SR/SW: the server does.
enum : int32_t {
  KRVN_HS_BEFORE = 0,
  KRVN_HS_OK = 1,
  KRVN_HS_CR_HELLO_VERIFY_REQUEST = 2,
  KRVN_HS_CR_SERVER_HELLO = 3,
  KRVN_HS_CR_CERTIFICATE = 4,
  KRVN_HS_CR_COMPRESSED_CERTIFICATE = 5,
  KRVN_HS_CR_CERTIFICATE_STATUS = 6,
  KRVN_HS_CR_KEY_EXCHANGE = 7,
  KRVN_HS_CR_CERTIFICATE_REQUEST = 8,
  KRVN_HS_CR_SERVER_DONE = 9,
  KRVN_HS_CR_SESSION_TICKET = 10,
  KRVN_HS_CR_CHANGE_CIPHER_SPEC = 11,
  KRVN_HS_CR_FINISHED = 12,
  KRVN_HS_CW_CLIENT_HELLO = 13,
  KRVN_HS_CW_CERTIFICATE = 14,
  KRVN_HS_CW_COMPRESSED_CERTIFICATE = 15,
  KRVN_HS_CW_KEY_EXCHANGE = 16,
  KRVN_HS_CW_CERTIFICATE_VERIFY = 17,
  KRVN_HS_CW_CHANGE_CIPHER_SPEC = 18,
  KRVN_HS_CW_NEXT_PROTO = 19,
  KRVN_HS_CW_FINISHED = 20,
  KRVN_HS_SW_HELLO_REQUEST = 21,
  KRVN_HS_SR_CLIENT_HELLO = 22,
  KRVN_HS_SW_HELLO_VERIFY_REQUEST = 23,
  KRVN_HS_SW_SERVER_HELLO = 24,
  KRVN_HS_SW_CERTIFICATE = 25,
  KRVN_HS_SW_COMPRESSED_CERTIFICATE = 26,
  KRVN_HS_SW_KEY_EXCHANGE = 27,
  KRVN_HS_SW_CERTIFICATE_REQUEST = 28,
  KRVN_HS_SW_SERVER_DONE = 29,
  KRVN_HS_SR_CERTIFICATE = 30,
  KRVN_HS_SR_COMPRESSED_CERTIFICATE = 31,
  KRVN_HS_SR_KEY_EXCHANGE = 32,
  KRVN_HS_SR_CERTIFICATE_VERIFY = 33,
  KRVN_HS_SR_NEXT_PROTO = 34,
  KRVN_HS_SR_CHANGE_CIPHER_SPEC = 35,
  KRVN_HS_SR_FINISHED = 36,
  KRVN_HS_SW_SESSION_TICKET = 37,
  KRVN_HS_SW_CERTIFICATE_STATUS = 38,
  KRVN_HS_SW_CHANGE_CIPHER_SPEC = 39,
  KRVN_HS_SW_FINISHED = 40,
  KRVN_HS_SW_ENCRYPTED_EXTENSIONS = 41,
  KRVN_HS_CR_ENCRYPTED_EXTENSIONS = 42,
  KRVN_HS_CR_CERTIFICATE_VERIFY = 43,
  KRVN_HS_SW_CERTIFICATE_VERIFY = 44,
  KRVN_HS_CR_HELLO_REQUEST = 45,
  KRVN_HS_SW_KEY_UPDATE = 46,
  KRVN_HS_CW_KEY_UPDATE = 47,
  KRVN_HS_SR_KEY_UPDATE = 48,
  KRVN_HS_CR_KEY_UPDATE = 49,
  KRVN_HS_EARLY_DATA = 50,
  KRVN_HS_PENDING_EARLY_DATA_END = 51,
  KRVN_HS_CW_END_OF_EARLY_DATA = 52,
  KRVN_HS_SR_END_OF_EARLY_DATA = 53,
  KRVN_HS_COUNT = 54,
};

// Write sub-states: where a write resumes after it would block.
enum : int32_t {
  KRVN_WRITE_TRANSITION = 0,
  KRVN_WRITE_PRE_WORK = 1,
  KRVN_WRITE_SEND = 2,
  KRVN_WRITE_POST_WORK = 3,
};

// Read sub-states.
enum : int32_t {
  KRVN_READ_HEADER = 0,
  KRVN_READ_BODY = 1,
  KRVN_READ_POST_PROCESS = 2,
};

// Results of pre-work, post-work and post-processing. The MORE values
// are stored and handed back on the next entry, which resumes there.
enum : int32_t {
  KRVN_WORK_ERROR = 0,
  KRVN_WORK_DONE_STOP = 1,
  KRVN_WORK_DONE_CONTINUE = 2,
  KRVN_WORK_MORE_A = 3,
  KRVN_WORK_MORE_B = 4,
  KRVN_WORK_MORE_C = 5,
};

// Results of a write transition: on CONTINUE the handshake state has moved
// to the message to write; FINISHED turns the machine to reading.
enum : int32_t {
  KRVN_WTRAN_ERROR = 0,
  KRVN_WTRAN_CONTINUE = 1,
  KRVN_WTRAN_FINISHED = 2,
};

// Results of message processing; any other nonzero value reads on.
enum : int32_t {
  KRVN_PROCESS_ERROR = 0,
  KRVN_PROCESS_FINISHED_READING = 1,
  KRVN_PROCESS_CONTINUE_PROCESSING = 2,
  KRVN_PROCESS_CONTINUE_READING = 3,
};

// Results of a message construction function.
enum : int32_t {
  KRVN_CONSTRUCT_ERROR = 0,
  KRVN_CONSTRUCT_SUCCESS = 1,
  KRVN_CONSTRUCT_DONT_SEND = 2,
};

// Results of the read and write sub-machines.
enum : int32_t {
  KRVN_SUB_ERROR = 0,
  KRVN_SUB_FINISHED = 1,
  KRVN_SUB_END_HANDSHAKE = 2,
};

// The message type a construction selector gives for a state that sends
// nothing.
constexpr int KRVN_MT_DUMMY = -1;

// Handshake message types (the ChangeCipherSpec pseudo type is with the
// method records, ssl/ssl_method.h).
constexpr int SSL3_MT_HELLO_REQUEST = 0;
constexpr int SSL3_MT_CLIENT_HELLO = 1;
constexpr int SSL3_MT_SERVER_HELLO = 2;
constexpr int DTLS1_MT_HELLO_VERIFY_REQUEST = 3;
constexpr int SSL3_MT_NEWSESSION_TICKET = 4;
constexpr int SSL3_MT_END_OF_EARLY_DATA = 5;
constexpr int SSL3_MT_ENCRYPTED_EXTENSIONS = 8;
constexpr int SSL3_MT_CERTIFICATE = 11;
constexpr int SSL3_MT_SERVER_KEY_EXCHANGE = 12;
constexpr int SSL3_MT_CERTIFICATE_REQUEST = 13;
constexpr int SSL3_MT_SERVER_DONE = 14;
constexpr int SSL3_MT_CERTIFICATE_VERIFY = 15;
constexpr int SSL3_MT_CLIENT_KEY_EXCHANGE = 16;
constexpr int SSL3_MT_FINISHED = 20;
constexpr int SSL3_MT_CERTIFICATE_URL = 21;
constexpr int SSL3_MT_CERTIFICATE_STATUS = 22;
constexpr int SSL3_MT_SUPPLEMENTAL_DATA = 23;
constexpr int SSL3_MT_KEY_UPDATE = 24;
constexpr int SSL3_MT_COMPRESSED_CERTIFICATE = 25;
constexpr int SSL3_MT_NEXT_PROTO = 67;
constexpr int SSL3_MT_MESSAGE_HASH = 254;

// The 4-byte header of a TLS handshake message: type and 24-bit length.
constexpr size_t SSL3_HM_HEADER_LENGTH = 4;

// Writes a message body after the header the driver opened; a CONSTRUCT
// value.
typedef int (*krvn_construct_fn)(SSL_CONNECTION *s, WPACKET *pkt);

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
int statem_flush(SSL_CONNECTION *s);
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

// The handshake entry points of the method rows: 1 when the handshake is
// complete, -1 otherwise (an error, or a retry: the wait state tells).
int krvn_statem_accept(SSL *s);
int krvn_statem_connect(SSL *s);

// 1 once the server's Finished value is known and it is not being
// written now; 1 when early data was accepted, or a client tried it.
int krvn_statem_export_allowed(SSL_CONNECTION *s);
int krvn_statem_export_early_allowed(SSL_CONNECTION *s);

// The role functions the driver sequences, one set per role. Write
// transition: a WTRAN value. Pre-work, post-work and post-processing: a
// WORK value, given the one stored last. Construction selector: 1, or 0
// after a fatal error; the function may be null (bare header), the type
// KRVN_MT_DUMMY (nothing sent). Read transition: 1 when the message may
// arrive now (the state has moved to it), 0 after a fatal error. Maximum
// message size: the largest body for the current state. Processing: a
// PROCESS value.
int krvn_statem_client_write_transition(SSL_CONNECTION *s);
int krvn_statem_client_pre_work(SSL_CONNECTION *s, int wst);
int krvn_statem_client_construct_message(SSL_CONNECTION *s, krvn_construct_fn *confunc, int *mt);
int krvn_statem_client_post_work(SSL_CONNECTION *s, int wst);
int krvn_statem_client_read_transition(SSL_CONNECTION *s, int mt);
size_t krvn_statem_client_max_message_size(SSL_CONNECTION *s);
int krvn_statem_client_process_message(SSL_CONNECTION *s, PACKET *pkt);
int krvn_statem_client_post_process_message(SSL_CONNECTION *s, int wst);

int krvn_statem_server_write_transition(SSL_CONNECTION *s);
int krvn_statem_server_pre_work(SSL_CONNECTION *s, int wst);
int krvn_statem_server_construct_message(SSL_CONNECTION *s, krvn_construct_fn *confunc, int *mt);
int krvn_statem_server_post_work(SSL_CONNECTION *s, int wst);
int krvn_statem_server_read_transition(SSL_CONNECTION *s, int mt);
size_t krvn_statem_server_max_message_size(SSL_CONNECTION *s);
int krvn_statem_server_process_message(SSL_CONNECTION *s, PACKET *pkt);
int krvn_statem_server_post_process_message(SSL_CONNECTION *s, int wst);

}  // extern "C"

namespace krvn::ssl {

// The random of a HelloRetryRequest (RFC 8446, section 4.1.3: the SHA-256
// of "HelloRetryRequest").
inline constexpr unsigned char hrr_random[32] = {
    0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C, 0x02, 0x1E, 0x65, 0xB8, 0x91,
    0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB, 0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
// "DOWNGRD" and the version it marks, over the end of a server random
// (RFC 8446, section 4.1.3).
inline constexpr unsigned char downgrade_to_12[8] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44, 0x01};
inline constexpr unsigned char downgrade_to_11[8] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44, 0x00};

}  // namespace krvn::ssl

// A fatal handshake error at this line: the record names the function
// around it.
#define KRVN_SSLFATAL(s, al, reason) \
  (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, __func__), krvn_statem_fatal((s), (al), (reason), nullptr))
#define KRVN_SSLFATAL_DATA(s, al, reason, ...) \
  (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, __func__), krvn_statem_fatal((s), (al), (reason), __VA_ARGS__))

#endif
