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

void DTLS_set_timer_cb(SSL *s, DTLS_timer_cb cb);
size_t DTLS_get_data_mtu(const SSL *s);
int DTLSv1_listen(SSL *s, BIO_ADDR *client);

// The two SRTP setters return 0 on success and 1 on failure.
int SSL_CTX_set_tlsext_use_srtp(SSL_CTX *ctx, const char *profiles);
int SSL_set_tlsext_use_srtp(SSL *ssl, const char *profiles);
KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *SSL_get_srtp_profiles(SSL *ssl);
SRTP_PROTECTION_PROFILE *SSL_get_selected_srtp_profile(SSL *s);

/* Signature schemes: those the peer named and those both sides name, by
 * index (the count, 0 out of range), with the key type, digest and
 * combined algorithm numbers and the code point's two bytes; the key type
 * of the own and of the peer's signing scheme; the names of the built-in
 * schemes a library context can serve (the caller frees the text). */
int SSL_get_shared_sigalgs(SSL *s, int idx, int *psign, int *phash, int *psignhash, unsigned char *rsig,
                           unsigned char *rhash);
int SSL_get_sigalgs(SSL *s, int idx, int *psign, int *phash, int *psignhash, unsigned char *rsig,
                    unsigned char *rhash);
int SSL_get_signature_type_nid(const SSL *s, int *pnid);
int SSL_get_peer_signature_type_nid(const SSL *s, int *pnid);
char *SSL_get1_builtin_sigalgs(KRVN_LIB_CTX *libctx);

int SSL_CTX_set_tlsext_max_fragment_length(SSL_CTX *ctx, uint8_t mode);
int SSL_set_tlsext_max_fragment_length(SSL *ssl, uint8_t mode);
uint8_t SSL_SESSION_get_max_fragment_length(const SSL_SESSION *session);

int SSL_check_chain(SSL *s, X509 *x, EVP_PKEY *pk, KORVANE_STACK_OF(X509) *chain);

// The record layer: the read-buffer length new read layers start with,
// and the read layer's state ("RH"/"read header", "RB"/"read body").
void SSL_CTX_set_default_read_buffer_length(SSL_CTX *ctx, size_t len);
void SSL_set_default_read_buffer_length(SSL *s, size_t len);
const char *SSL_get_read_state_string(const SSL *s);
const char *SSL_get_read_state_string_long(const SSL *s);

int SSL_shutdown_ex(SSL *ssl, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args, size_t args_len);

#ifdef __cplusplus
}
#endif

#endif
