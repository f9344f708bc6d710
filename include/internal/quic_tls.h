// The TLS handshake of a QUIC connection, run by an ordinary TLS connection
// object whose record layer hands handshake bytes and traffic secrets to
// QUIC instead of framing and protecting records. The channel drives it by
// ticks and exchanges CRYPTO data with it only through the callbacks below,
// always at the encryption level whose keys it was given last.
//
// A failure stays inside the shim: a QUIC transport error code, a message
// and the errors that explain it, which the channel turns into a
// connection close. A tick adds nothing to the caller's error queue.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_TLS_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_TLS_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/ssl.h"

// The transport error codes a shim keeps: INTERNAL_ERROR, and
// CRYPTO_ERROR for the TLS alert no_application_protocol (120).
#define KRVN_QUIC_TLS_ERR_INTERNAL 0x01u
#define KRVN_QUIC_TLS_ERR_NO_APP_PROTO 0x178u

struct QUIC_TLS_ARGS {
  // Runs the handshake; not owned.
  SSL *s;
  // Offers handshake bytes for the current send level; may take fewer
  // than offered (*consumed). 1, or 0 on failure.
  int (*crypto_send_cb)(const unsigned char *buf, size_t buf_len, size_t *consumed, void *arg);
  void *crypto_send_cb_arg;
  // The next contiguous handshake bytes of the current receive level
  // (*bytes_read 0: none yet); they stay valid until released.
  int (*crypto_recv_rcd_cb)(const unsigned char **buf, size_t *bytes_read, void *arg);
  void *crypto_recv_rcd_cb_arg;
  // The bytes handed out last are consumed.
  int (*crypto_release_rcd_cb)(size_t bytes_read, void *arg);
  void *crypto_release_rcd_cb_arg;
  // A new traffic secret for a QUIC encryption level (0 Initial ...
  // 3 1-RTT), direction 1 write, 0 read, suite 1 AES-128-GCM, 2
  // AES-256-GCM, 3 ChaCha20-Poly1305. md is a reference that becomes the
  // callee's when it returns 1.
  int (*yield_secret_cb)(uint32_t enc_level, int direction, uint32_t suite_id, EVP_MD *md, const unsigned char *secret,
                         size_t secret_len, void *arg);
  void *yield_secret_cb_arg;
  // The peer's quic_transport_parameters; 0 rejects them.
  int (*got_transport_params_cb)(const unsigned char *params, size_t params_len, void *arg);
  void *got_transport_params_cb_arg;
  int (*handshake_complete_cb)(void *arg);
  void *handshake_complete_cb_arg;
  // A TLS alert the handshake sends (its description).
  int (*alert_cb)(void *arg, unsigned char alert_code);
  void *alert_cb_arg;
  int is_server;
};

typedef struct quic_tls_st QUIC_TLS;

// Null with "passed a null parameter" when one of the three CRYPTO
// callbacks is missing; null when memory runs out.
QUIC_TLS *krvn_quic_tls_new(const QUIC_TLS_ARGS *args);
// The TLS connection is not touched. Its record layers are the shim's and
// release a record they still hold through the shim's callbacks, so the
// connection goes first.
void krvn_quic_tls_free(QUIC_TLS *qtls);

// The block our quic_transport_parameters extension carries; it is read,
// not copied, when the ClientHello (client) or EncryptedExtensions
// (server) is built, so the caller keeps it alive until then. 1.
int krvn_quic_tls_set_transport_params(QUIC_TLS *qtls, const unsigned char *transport_params,
                                       size_t transport_params_len);

// Sets the connection up for QUIC at the first call, then advances the
// handshake (or, once it is complete, takes post-handshake messages). 1
// while healthy, waiting for data included; 0 once failed, and when the
// handshake-complete callback answers 0.
int krvn_quic_tls_tick(QUIC_TLS *qtls);

// 0 while healthy, outputs untouched; else 1 with the code, the message
// and the shim's own error state (the errors of the failure), all owned
// by the shim. Any output may be null.
int krvn_quic_tls_get_error(QUIC_TLS *qtls, uint64_t *error_code, const char **error_msg, ERR_STATE **error_state);

// Why the handshake raised its last alert: a CertificateRequest was the
// last message received; the current session's max_early_data is neither
// 0 nor 0xffffffff.
int krvn_quic_tls_is_cert_request(QUIC_TLS *qtls);
int krvn_quic_tls_has_bad_max_early_data(QUIC_TLS *qtls);

#endif
