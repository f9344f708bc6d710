// TLS calls that are built and work for code linked with the toolkit, but
// that interface "main" cannot offer yet: its slot count is fixed, and
// every free slot is taken. Programs of the library file cannot call them,
// so the public header does not declare them; they move back to
// include/korvane/ssl.h when they get slots.
#ifndef QUORIX_INCLUDE_INTERNAL_SSL_UNOFFERED_H
#define QUORIX_INCLUDE_INTERNAL_SSL_UNOFFERED_H

#include "include/korvane/ssl.h"

#ifdef __cplusplus
extern "C" {
#endif

// The record layer: the read-buffer length new read layers start with,
// and the read layer's state ("RH"/"read header", "RB"/"read body").
void SSL_CTX_set_default_read_buffer_length(SSL_CTX *ctx, size_t len);
void SSL_set_default_read_buffer_length(SSL *s, size_t len);
const char *SSL_get_read_state_string(const SSL *s);
const char *SSL_get_read_state_string_long(const SSL *s);

// The QUIC connection and stream calls. A TLS or DTLS connection (or a
// null object) has no streams: it answers each with the fixed value of a
// connection without QUIC.
int SSL_get_rpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc);
int SSL_get_wpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc);
int SSL_set_blocking_mode(SSL *s, int blocking);
int SSL_get_blocking_mode(SSL *s);
int SSL_set1_initial_peer_addr(SSL *s, const BIO_ADDR *peer_addr);
int SSL_stream_conclude(SSL *s, uint64_t flags);
SSL *SSL_new_stream(SSL *s, uint64_t flags);
SSL *SSL_get0_connection(SSL *s);
int SSL_is_connection(SSL *s);
int SSL_get_stream_type(SSL *s);
uint64_t SSL_get_stream_id(SSL *s);
int SSL_is_stream_local(SSL *s);
int SSL_set_default_stream_mode(SSL *s, uint32_t mode);
int SSL_set_incoming_stream_policy(SSL *s, int policy, uint64_t aec);
SSL *SSL_accept_stream(SSL *s, uint64_t flags);
size_t SSL_get_accept_stream_queue_len(SSL *s);
int SSL_stream_reset(SSL *s, const SSL_STREAM_RESET_ARGS *args, size_t args_len);
int SSL_get_stream_read_state(SSL *s);
int SSL_get_stream_write_state(SSL *s);
int SSL_get_stream_read_error_code(SSL *s, uint64_t *app_error_code);
int SSL_get_stream_write_error_code(SSL *s, uint64_t *app_error_code);
int SSL_get_conn_close_info(SSL *s, SSL_CONN_CLOSE_INFO *info, size_t info_len);
int SSL_get_value_uint(SSL *s, uint32_t class_, uint32_t id, uint64_t *value);
int SSL_set_value_uint(SSL *s, uint32_t class_, uint32_t id, uint64_t value);
int SSL_handle_events(SSL *s);
/* The time until the next event wants handling; "infinite" (reported as
 * 1000000 seconds) when nothing waits. */
int SSL_get_event_timeout(SSL *s, struct timeval *tv, int *is_infinite);
int SSL_shutdown_ex(SSL *ssl, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args, size_t args_len);

/* The application's own TLS extensions: the callbacks of the current form
 * (the message context, the certificate and its place in the chain are
 * passed) and of the older form (TLS 1.2 hellos only), and the calls that
 * register them on a context. An add callback answers above 0 to send
 * the data it set, 0 to send nothing, below 0 to fail with *al set; a
 * parse callback answers above 0 to accept, else fails with *al set. */
typedef int (*SSL_custom_ext_add_cb_ex)(SSL *s, unsigned int ext_type, unsigned int context,
                                        const unsigned char **out, size_t *outlen, X509 *x, size_t chainidx,
                                        int *al, void *add_arg);
typedef void (*SSL_custom_ext_free_cb_ex)(SSL *s, unsigned int ext_type, unsigned int context,
                                          const unsigned char *out, void *add_arg);
typedef int (*SSL_custom_ext_parse_cb_ex)(SSL *s, unsigned int ext_type, unsigned int context,
                                          const unsigned char *in, size_t inlen, X509 *x, size_t chainidx, int *al,
                                          void *parse_arg);
typedef int (*custom_ext_add_cb)(SSL *s, unsigned int ext_type, const unsigned char **out, size_t *outlen, int *al,
                                 void *add_arg);
typedef void (*custom_ext_free_cb)(SSL *s, unsigned int ext_type, const unsigned char *out, void *add_arg);
typedef int (*custom_ext_parse_cb)(SSL *s, unsigned int ext_type, const unsigned char *in, size_t inlen, int *al,
                                   void *parse_arg);
int SSL_CTX_add_custom_ext(SSL_CTX *ctx, unsigned int ext_type, unsigned int context, SSL_custom_ext_add_cb_ex add_cb,
                           SSL_custom_ext_free_cb_ex free_cb, void *add_arg, SSL_custom_ext_parse_cb_ex parse_cb,
                           void *parse_arg);
int SSL_CTX_add_client_custom_ext(SSL_CTX *ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void *add_arg, custom_ext_parse_cb parse_cb,
                                  void *parse_arg);
int SSL_CTX_add_server_custom_ext(SSL_CTX *ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void *add_arg, custom_ext_parse_cb parse_cb,
                                  void *parse_arg);
int SSL_CTX_has_client_custom_ext(const SSL_CTX *ctx, unsigned int ext_type);
int SSL_extension_supported(unsigned int ext_type);

/* The handshake's progress: the handshake state (0 for an object that is
 * no connection), and 1 once a handshake is complete and none runs. */
int SSL_get_state(const SSL *ssl);
int SSL_is_init_finished(const SSL *s);

/* The connection's suites, in list order, that its enabled versions, its
 * PSK and SRP settings, its signature schemes and the security level let
 * it use now: a new list (the suites are not copied), null when none. */
KORVANE_STACK_OF(SSL_CIPHER) *SSL_get1_supported_ciphers(SSL *s);

#ifdef __cplusplus
}
#endif

#endif
