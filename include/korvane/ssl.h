/* TLS and DTLS: protocol methods, the objects every connection starts with,
 * the library's initialisation, and the texts of handshake states and
 * alerts. */
#ifndef KORVANE_SSL_H
#define KORVANE_SSL_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "korvane/comp.h"
#include "korvane/ct.h"
#include "korvane/init.h"
#include "korvane/types.h"
#include "korvane/lhash.h"
#include "korvane/x509.h"
#include "korvane/x509_vfy.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Protocol versions as they travel; the any-version values are the
 * methods' own, never on the wire. */
#define SSL3_VERSION 0x0300
#define TLS1_VERSION 0x0301
#define TLS1_1_VERSION 0x0302
#define TLS1_2_VERSION 0x0303
#define TLS1_3_VERSION 0x0304
#define DTLS1_VERSION 0xFEFF
#define DTLS1_2_VERSION 0xFEFD
#define DTLS1_BAD_VER 0x0100
#define TLS_ANY_VERSION 0x10000
#define DTLS_ANY_VERSION 0x1FFFF

/* Alert levels and the descriptions the library sends itself. */
#define SSL3_AL_WARNING 1
#define SSL3_AL_FATAL 2
#define SSL_AD_CLOSE_NOTIFY 0
#define SSL_AD_UNEXPECTED_MESSAGE 10
#define SSL_AD_HANDSHAKE_FAILURE 40
#define SSL_AD_NO_CERTIFICATE 41
#define SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE 113
#define SSL_AD_NO_RENEGOTIATION 100
#define SSL_AD_UNSUPPORTED_EXTENSION 110
#define SSL_AD_ILLEGAL_PARAMETER 47
#define SSL_AD_DECODE_ERROR 50
#define SSL_AD_PROTOCOL_VERSION 70
#define SSL_AD_INSUFFICIENT_SECURITY 71
#define SSL_AD_INTERNAL_ERROR 80
#define SSL_AD_MISSING_EXTENSION 109
#define SSL_AD_UNKNOWN_PSK_IDENTITY 115
#define SSL_AD_CERTIFICATE_REQUIRED 116
#define SSL_AD_NO_APPLICATION_PROTOCOL 120
#define SSL_AD_BAD_CERTIFICATE 42
#define SSL_AD_UNSUPPORTED_CERTIFICATE 43
#define SSL_AD_CERTIFICATE_REVOKED 44
#define SSL_AD_CERTIFICATE_EXPIRED 45
#define SSL_AD_CERTIFICATE_UNKNOWN 46
#define SSL_AD_UNKNOWN_CA 48
#define SSL_AD_DECRYPT_ERROR 51
#define SSL_AD_UNRECOGNIZED_NAME 112
#define SSL_AD_INAPPROPRIATE_FALLBACK 86
/* A handshake failure that sends no alert. */
#define SSL_AD_NO_ALERT (-1)
/* What the servername, status and ALPN callbacks answer. */
#define SSL_TLSEXT_ERR_OK 0
#define SSL_TLSEXT_ERR_ALERT_WARNING 1
#define SSL_TLSEXT_ERR_ALERT_FATAL 2
#define SSL_TLSEXT_ERR_NOACK 3

/* What the information callback is told: an alert read or written. */
#define SSL_CB_READ 0x04
#define SSL_CB_WRITE 0x08
#define SSL_CB_ALERT 0x4000
#define SSL_CB_READ_ALERT (SSL_CB_ALERT | SSL_CB_READ)
#define SSL_CB_WRITE_ALERT (SSL_CB_ALERT | SSL_CB_WRITE)

/* Protocol method rows: constant, never freed. */
const SSL_METHOD *TLS_any_version_method(void);
const SSL_METHOD *TLS_any_version_server_method(void);
const SSL_METHOD *TLS_any_version_client_method(void);
const SSL_METHOD *DTLS_any_version_method(void);
const SSL_METHOD *DTLS_any_version_server_method(void);
const SSL_METHOD *DTLS_any_version_client_method(void);
const SSL_METHOD *TLSv1_method(void);
const SSL_METHOD *TLSv1_server_method(void);
const SSL_METHOD *TLSv1_client_method(void);

/* Options (64 bits), modes and session-cache modes a context starts with. */
#define SSL_OP_NO_TICKET ((uint64_t)1 << 14)
#define SSL_OP_NO_COMPRESSION ((uint64_t)1 << 17)
#define SSL_OP_ENABLE_MIDDLEBOX_COMPAT ((uint64_t)1 << 20)
#define SSL_OP_PRIORITIZE_CHACHA ((uint64_t)1 << 21)
#define SSL_OP_CIPHER_SERVER_PREFERENCE ((uint64_t)1 << 22)
#define SSL_OP_NO_ANTI_REPLAY ((uint64_t)1 << 24)
#define SSL_OP_LEGACY_SERVER_CONNECT ((uint64_t)1 << 2)
#define SSL_OP_NO_CA_NAMES ((uint64_t)1 << 9)
#define SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION ((uint64_t)1 << 18)
/* Certificate chains are sent as configured, never built from the store. */
#define SSL_MODE_NO_AUTO_CHAIN 0x00000008U
/* The server's handshake: the client-fingerprint check, renegotiation
 * started by a client, no resumption when renegotiating, renegotiation
 * with a peer that cannot signal it safely, no compressed certificates
 * sent. */
#define SSL_OP_SAFARI_ECDHE_ECDSA_BUG ((uint64_t)1 << 6)
#define SSL_OP_ALLOW_CLIENT_RENEGOTIATION ((uint64_t)1 << 8)
#define SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION ((uint64_t)1 << 16)
#define SSL_OP_NO_TX_CERTIFICATE_COMPRESSION ((uint64_t)1 << 32)
#define SSL_OP_NO_EXTENDED_MASTER_SECRET ((uint64_t)1 << 0)
#define SSL_OP_ALLOW_NO_DHE_KEX ((uint64_t)1 << 10)
#define SSL_OP_NO_ENCRYPT_THEN_MAC ((uint64_t)1 << 19)
#define SSL_OP_CRYPTOPRO_TLSEXT_BUG ((uint64_t)1 << 31)
#define SSL_OP_PREFER_NO_DHE_KEX ((uint64_t)1 << 35)
#define SSL_OP_TLSEXT_PADDING ((uint64_t)1 << 4)
#define SSL_MODE_AUTO_RETRY 0x00000004U
#define SSL_SESS_CACHE_SERVER 0x0002
#define TLSEXT_STATUSTYPE_NONE (-1)
#define TLSEXT_STATUSTYPE_ocsp 1
/* The largest plaintext of one record. */
#define SSL3_RT_MAX_PLAIN_LENGTH 16384
#define SSL_MAX_SID_CTX_LENGTH 32
/* key_update of a connection: no update pending. */
#define SSL_KEY_UPDATE_NONE (-1)

/* Contexts are shared by reference. A context fetches its algorithms in
 * the library context (null: the default) with the property query. */
SSL_CTX *SSL_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq, const SSL_METHOD *meth);
SSL_CTX *SSL_CTX_new(const SSL_METHOD *meth);
int SSL_CTX_set_ssl_version(SSL_CTX *ctx, const SSL_METHOD *meth);
int SSL_CTX_set_session_id_context(SSL_CTX *ctx, const unsigned char *sid_ctx, unsigned int sid_ctx_len);
int SSL_CTX_up_ref(SSL_CTX *ctx);
void SSL_CTX_free(SSL_CTX *ctx);
const SSL_METHOD *SSL_CTX_get_ssl_method(const SSL_CTX *ctx);

/* Connections (and every QUIC object) behind the common header. */
SSL *SSL_new(SSL_CTX *ctx);
int SSL_up_ref(SSL *s);
void SSL_free(SSL *s);
const SSL_METHOD *SSL_get_ssl_method(const SSL *s);
SSL_CTX *SSL_get_SSL_CTX(const SSL *s);
int SSL_set_ssl_method(SSL *s, const SSL_METHOD *method);
int SSL_is_dtls(const SSL *s);
int SSL_is_tls(const SSL *s);
int SSL_is_quic(const SSL *s);

/* Cipher suites: constant rows, found by their two wire bytes or their
 * standard name. A null row reads as "(NONE)" where a text is asked for. */
const SSL_CIPHER *SSL_CIPHER_find(SSL *ssl, const unsigned char *ptr);
const char *SSL_CIPHER_get_name(const SSL_CIPHER *c);
const char *SSL_CIPHER_standard_name(const SSL_CIPHER *c);
const char *KORVANE_cipher_name(const char *stdname);
uint32_t SSL_CIPHER_get_id(const SSL_CIPHER *c);
uint16_t SSL_CIPHER_get_protocol_id(const SSL_CIPHER *c);
int SSL_CIPHER_get_bits(const SSL_CIPHER *c, int *alg_bits);
const char *SSL_CIPHER_get_version(const SSL_CIPHER *c);
const char *SSL_CIPHER_get_kx_name(const SSL_CIPHER *c);
const char *SSL_CIPHER_get_auth_name(const SSL_CIPHER *c);
const char *SSL_CIPHER_get_enc_name(const SSL_CIPHER *c);
const char *SSL_CIPHER_get_mac_name(const SSL_CIPHER *c);
/* Without a buffer a new one of 128 bytes (freed with KRVN_free);
 * a buffer below 128 bytes is refused. */
char *SSL_CIPHER_description(const SSL_CIPHER *c, char *buf, int size);
/* The object identifiers of a suite's algorithms, 0 for a null suite or a
 * field that names no single algorithm. */
int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER *c);
int SSL_CIPHER_get_digest_nid(const SSL_CIPHER *c);
int SSL_CIPHER_get_kx_nid(const SSL_CIPHER *c);
int SSL_CIPHER_get_auth_nid(const SSL_CIPHER *c);
const EVP_MD *SSL_CIPHER_get_handshake_digest(const SSL_CIPHER *c);
int SSL_CIPHER_is_aead(const SSL_CIPHER *c);

/* Cipher lists hold borrowed rows. The TLS 1.3 suites are set from
 * standard names separated by ':' and head the list; the two default
 * strings are constant texts. */
KRVN_DEFINE_STACK_OF_CONST(SSL_CIPHER)
int SSL_CTX_set_ciphersuites(SSL_CTX *ctx, const char *str);
int SSL_set_ciphersuites(SSL *s, const char *str);
const char *KRVN_default_cipher_list(void);
const char *KRVN_default_ciphersuites(void);

/* The compression methods a TLS connection may negotiate: one list per
 * opener, held by the default library context, ordered by identifier.
 * Adding answers 0 on success and 1 on failure. */
KRVN_DEFINE_STACK_OF(SSL_COMP)
KORVANE_STACK_OF(SSL_COMP) *SSL_COMP_get_compression_methods(void);
KORVANE_STACK_OF(SSL_COMP) *SSL_COMP_set0_compression_methods(KORVANE_STACK_OF(SSL_COMP) *meths);
int SSL_COMP_add_compression_method(int id, COMP_METHOD *cm);
const char *SSL_COMP_get_name(const COMP_METHOD *comp);
const char *SSL_COMP_get0_name(const SSL_COMP *comp);
int SSL_COMP_get_id(const SSL_COMP *comp);
long SSL_get_default_timeout(const SSL *s);
int SSL_in_init(const SSL *s);
/* Back to the state of a new connection, on its default method; streams,
 * settings and the session context stay. */
int SSL_clear(SSL *s);
/* A copy of a connection that has not started (one that has is shared
 * by reference: the same object comes back). */
SSL *SSL_dup(SSL *s);
/* Moves a connection to another context (null: its session context). */
SSL_CTX *SSL_set_SSL_CTX(SSL *ssl, SSL_CTX *ctx);
int SSL_set_session_id_context(SSL *ssl, const unsigned char *sid_ctx, unsigned int sid_ctx_len);
int SSL_copy_session_id(SSL *to, const SSL *from);

/* Streams. The set0 forms take the caller's reference; SSL_set_bio takes
 * one per side (one BIO for both sides costs one reference). */
void SSL_set0_rbio(SSL *s, BIO *rbio);
void SSL_set0_wbio(SSL *s, BIO *wbio);
void SSL_set_bio(SSL *s, BIO *rbio, BIO *wbio);
BIO *SSL_get_rbio(const SSL *s);
BIO *SSL_get_wbio(const SSL *s);
/* Socket descriptors, left open when the connection is freed; the get
 * forms answer -1 when no descriptor is attached. */
int SSL_set_fd(SSL *s, int fd);
int SSL_set_rfd(SSL *s, int fd);
int SSL_set_wfd(SSL *s, int fd);
int SSL_get_fd(const SSL *s);
int SSL_get_rfd(const SSL *s);
int SSL_get_wfd(const SSL *s);
/* The role of the next handshake. */
void SSL_set_accept_state(SSL *s);
void SSL_set_connect_state(SSL *s);
int SSL_in_before(const SSL *s);

/* Numbered control commands of connections and contexts, and the ones
 * that carry a function. */
long SSL_control(SSL *s, int cmd, long larg, void *parg);
long SSL_CTX_control(SSL_CTX *ctx, int cmd, long larg, void *parg);
long SSL_callback_ctrl(SSL *s, int cmd, void (*fp)(void));
long SSL_CTX_callback_ctrl(SSL_CTX *ctx, int cmd, void (*fp)(void));
void SSL_set_msg_callback(SSL *s, void (*cb)(int write_p, int version, int content_type, const void *buf,
                                             size_t len, SSL *ssl, void *arg));
void SSL_CTX_set_msg_callback(SSL_CTX *ctx, void (*cb)(int write_p, int version, int content_type,
                                                       const void *buf, size_t len, SSL *ssl, void *arg));
void SSL_set_not_resumable_session_callback(SSL *s, int (*cb)(SSL *ssl, int is_forward_secure));
void SSL_CTX_set_not_resumable_session_callback(SSL_CTX *ctx, int (*cb)(SSL *ssl, int is_forward_secure));

/* The control commands by number, and the settings they carry as calls.
 * A connection command goes to SSL_control, a context command to
 * SSL_CTX_control, one that carries a function to SSL_callback_ctrl or
 * SSL_CTX_callback_ctrl. Three numbers mean one thing on a connection
 * or in a callback and another in a context: 76, 78 and 79. The DTLS
 * commands (SSL_CTRL_SET_MTU, DTLS_CTRL_*) are with the DTLS calls. */
#define SSL_CTRL_SET_TMP_DH 3
#define SSL_CTRL_SET_TMP_ECDH 4
#define SSL_CTRL_SET_TMP_DH_CB 6
#define SSL_CTRL_GET_CLIENT_RENEGOTIATIONS 10
#define SSL_CTRL_CLEAR_RENEGOTIATIONS 11
#define SSL_CTRL_GET_TOTAL_RENEGOTIATIONS 12
#define SSL_CTRL_GET_FLAGS 13
#define SSL_CTRL_EXTRA_CHAIN_CERT 14
#define SSL_CTRL_SET_MSG_CALLBACK 15
#define SSL_CTRL_SET_MSG_CALLBACK_ARG 16
#define SSL_CTRL_SESS_NUMBER 20
#define SSL_CTRL_SESS_CONNECT 21
#define SSL_CTRL_SESS_CONNECT_GOOD 22
#define SSL_CTRL_SESS_CONNECT_RENEGOTIATE 23
#define SSL_CTRL_SESS_ACCEPT 24
#define SSL_CTRL_SESS_ACCEPT_GOOD 25
#define SSL_CTRL_SESS_ACCEPT_RENEGOTIATE 26
#define SSL_CTRL_SESS_HIT 27
#define SSL_CTRL_SESS_CB_HIT 28
#define SSL_CTRL_SESS_MISSES 29
#define SSL_CTRL_SESS_TIMEOUTS 30
#define SSL_CTRL_SESS_CACHE_FULL 31
#define SSL_CTRL_MODE 33
#define SSL_CTRL_GET_READ_AHEAD 40
#define SSL_CTRL_SET_READ_AHEAD 41
#define SSL_CTRL_SET_SESS_CACHE_SIZE 42
#define SSL_CTRL_GET_SESS_CACHE_SIZE 43
#define SSL_CTRL_SET_SESS_CACHE_MODE 44
#define SSL_CTRL_GET_SESS_CACHE_MODE 45
#define SSL_CTRL_GET_MAX_CERT_LIST 50
#define SSL_CTRL_SET_MAX_CERT_LIST 51
#define SSL_CTRL_SET_MAX_SEND_FRAGMENT 52
#define SSL_CTRL_SET_TLSEXT_SERVERNAME_CB 53
#define SSL_CTRL_SET_TLSEXT_SERVERNAME_ARG 54
#define SSL_CTRL_SET_TLSEXT_HOSTNAME 55
#define SSL_CTRL_SET_TLSEXT_DEBUG_CB 56
#define SSL_CTRL_SET_TLSEXT_DEBUG_ARG 57
#define SSL_CTRL_GET_TLSEXT_TICKET_KEYS 58
#define SSL_CTRL_SET_TLSEXT_TICKET_KEYS 59
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB 63
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG 64
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE 65
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_EXTS 66
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_EXTS 67
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_IDS 68
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_IDS 69
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP 70
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_OCSP_RESP 71
#define SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB 72
#define SSL_CTRL_SET_SRP_USERNAME_CB 75
#define SSL_CTRL_SET_SRP_VERIFY_PARAM_CB 76
#define SSL_CTRL_GET_RI_SUPPORT 76
#define SSL_CTRL_SET_SRP_GIVE_CLIENT_PWD_CB 77
#define SSL_CTRL_SET_SRP_ARG 78
#define SSL_CTRL_CLEAR_MODE 78
#define SSL_CTRL_SET_TLS_EXT_SRP_USERNAME 79
#define SSL_CTRL_SET_NOT_RESUMABLE_SESS_CB 79
#define SSL_CTRL_SET_TLS_EXT_SRP_STRENGTH 80
#define SSL_CTRL_SET_TLS_EXT_SRP_PASSWORD 81
#define SSL_CTRL_GET_EXTRA_CHAIN_CERTS 82
#define SSL_CTRL_CLEAR_EXTRA_CHAIN_CERTS 83
#define SSL_CTRL_CHAIN 88
#define SSL_CTRL_CHAIN_CERT 89
#define SSL_CTRL_GET_GROUPS 90
#define SSL_CTRL_SET_GROUPS 91
#define SSL_CTRL_SET_GROUPS_LIST 92
#define SSL_CTRL_GET_SHARED_GROUP 93
#define SSL_CTRL_SET_SIGALGS 97
#define SSL_CTRL_SET_SIGALGS_LIST 98
#define SSL_CTRL_CERT_FLAGS 99
#define SSL_CTRL_CLEAR_CERT_FLAGS 100
#define SSL_CTRL_SET_CLIENT_SIGALGS 101
#define SSL_CTRL_SET_CLIENT_SIGALGS_LIST 102
#define SSL_CTRL_GET_CLIENT_CERT_TYPES 103
#define SSL_CTRL_SET_CLIENT_CERT_TYPES 104
#define SSL_CTRL_BUILD_CERT_CHAIN 105
#define SSL_CTRL_SET_VERIFY_CERT_STORE 106
#define SSL_CTRL_SET_CHAIN_CERT_STORE 107
#define SSL_CTRL_GET_PEER_SIGNATURE_NID 108
#define SSL_CTRL_GET_PEER_TMP_KEY 109
#define SSL_CTRL_GET_RAW_CIPHERLIST 110
#define SSL_CTRL_GET_EC_POINT_FORMATS 111
#define SSL_CTRL_GET_CHAIN_CERTS 115
#define SSL_CTRL_SELECT_CURRENT_CERT 116
#define SSL_CTRL_SET_CURRENT_CERT 117
#define SSL_CTRL_SET_DH_AUTO 118
#define SSL_CTRL_GET_EXTMS_SUPPORT 122
#define SSL_CTRL_SET_MIN_PROTO_VERSION 123
#define SSL_CTRL_SET_MAX_PROTO_VERSION 124
#define SSL_CTRL_SET_SPLIT_SEND_FRAGMENT 125
#define SSL_CTRL_SET_MAX_PIPELINES 126
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_TYPE 127
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB 128
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB_ARG 129
#define SSL_CTRL_GET_MIN_PROTO_VERSION 130
#define SSL_CTRL_GET_MAX_PROTO_VERSION 131
#define SSL_CTRL_GET_SIGNATURE_NID 132
#define SSL_CTRL_GET_TMP_KEY 133
#define SSL_CTRL_GET_NEGOTIATED_GROUP 134
#define SSL_CTRL_GET_IANA_GROUPS 135
#define SSL_CTRL_SET_RETRY_VERIFY 136
#define SSL_CTRL_GET_VERIFY_CERT_STORE 137
#define SSL_CTRL_GET_CHAIN_CERT_STORE 138

/* The commands as calls. Each answers as its command does (a long: 1 or
 * 0, a count, a number or the old value). Objects a getter stores through
 * its pointer are borrowed, except the temporary keys, which come with a
 * reference of their own; set0/add0 hand over the caller's reference,
 * set1/add1 take one of their own. SSL_CTRL_CB_ casts a callback to the
 * form the callback control calls carry. */
#define SSL_CTRL_CB_(fn) ((void (*)(void))(fn))

/* The server name a client sends (null: none), the host-name callback a
 * server asks (answering SSL_TLSEXT_ERR_*) and its argument. */
#define SSL_set_tlsext_host_name(s, name) \
  SSL_control((s), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, (void *)(name))
#define SSL_CTX_set_tlsext_servername_callback(ctx, cb) \
  SSL_CTX_callback_ctrl((ctx), SSL_CTRL_SET_TLSEXT_SERVERNAME_CB, SSL_CTRL_CB_(cb))
#define SSL_CTX_set_tlsext_servername_arg(ctx, arg) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_TLSEXT_SERVERNAME_ARG, 0, (void *)(arg))
#define SSL_set_tlsext_debug_callback(s, cb) SSL_callback_ctrl((s), SSL_CTRL_SET_TLSEXT_DEBUG_CB, SSL_CTRL_CB_(cb))
#define SSL_set_tlsext_debug_arg(s, arg) SSL_control((s), SSL_CTRL_SET_TLSEXT_DEBUG_ARG, 0, (void *)(arg))

/* Protocol version bounds (0: no bound; TLS1_2_VERSION and the rest). */
#define SSL_CTX_set_min_proto_version(ctx, version) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_MIN_PROTO_VERSION, (version), NULL)
#define SSL_CTX_set_max_proto_version(ctx, version) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_MAX_PROTO_VERSION, (version), NULL)
#define SSL_CTX_get_min_proto_version(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_MIN_PROTO_VERSION, 0, NULL)
#define SSL_CTX_get_max_proto_version(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_MAX_PROTO_VERSION, 0, NULL)
#define SSL_set_min_proto_version(s, version) SSL_control((s), SSL_CTRL_SET_MIN_PROTO_VERSION, (version), NULL)
#define SSL_set_max_proto_version(s, version) SSL_control((s), SSL_CTRL_SET_MAX_PROTO_VERSION, (version), NULL)
#define SSL_get_min_proto_version(s) SSL_control((s), SSL_CTRL_GET_MIN_PROTO_VERSION, 0, NULL)
#define SSL_get_max_proto_version(s) SSL_control((s), SSL_CTRL_GET_MAX_PROTO_VERSION, 0, NULL)

/* Mode words (SSL_MODE_*): set and clear answer the new word. */
#define SSL_CTX_set_mode(ctx, op) SSL_CTX_control((ctx), SSL_CTRL_MODE, (op), NULL)
#define SSL_CTX_clear_mode(ctx, op) SSL_CTX_control((ctx), SSL_CTRL_CLEAR_MODE, (op), NULL)
#define SSL_CTX_get_mode(ctx) SSL_CTX_control((ctx), SSL_CTRL_MODE, 0, NULL)
#define SSL_set_mode(s, op) SSL_control((s), SSL_CTRL_MODE, (op), NULL)
#define SSL_clear_mode(s, op) SSL_control((s), SSL_CTRL_CLEAR_MODE, (op), NULL)
#define SSL_get_mode(s) SSL_control((s), SSL_CTRL_MODE, 0, NULL)
#define SSL_CTX_get_read_ahead(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_READ_AHEAD, 0, NULL)
#define SSL_CTX_set_read_ahead(ctx, m) SSL_CTX_control((ctx), SSL_CTRL_SET_READ_AHEAD, (m), NULL)

/* Record sizes: the largest fragment sent (512 to 16384), the size
 * writes are split at, the records handed to the cipher at once (1 to
 * 32); the longest certificate list taken from the peer. */
#define SSL_CTX_set_max_send_fragment(ctx, m) SSL_CTX_control((ctx), SSL_CTRL_SET_MAX_SEND_FRAGMENT, (m), NULL)
#define SSL_set_max_send_fragment(s, m) SSL_control((s), SSL_CTRL_SET_MAX_SEND_FRAGMENT, (m), NULL)
#define SSL_CTX_set_split_send_fragment(ctx, m) SSL_CTX_control((ctx), SSL_CTRL_SET_SPLIT_SEND_FRAGMENT, (m), NULL)
#define SSL_set_split_send_fragment(s, m) SSL_control((s), SSL_CTRL_SET_SPLIT_SEND_FRAGMENT, (m), NULL)
#define SSL_CTX_set_max_pipelines(ctx, m) SSL_CTX_control((ctx), SSL_CTRL_SET_MAX_PIPELINES, (m), NULL)
#define SSL_set_max_pipelines(s, m) SSL_control((s), SSL_CTRL_SET_MAX_PIPELINES, (m), NULL)
#define SSL_CTX_get_max_cert_list(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_MAX_CERT_LIST, 0, NULL)
#define SSL_CTX_set_max_cert_list(ctx, m) SSL_CTX_control((ctx), SSL_CTRL_SET_MAX_CERT_LIST, (m), NULL)
#define SSL_get_max_cert_list(s) SSL_control((s), SSL_CTRL_GET_MAX_CERT_LIST, 0, NULL)
#define SSL_set_max_cert_list(s, m) SSL_control((s), SSL_CTRL_SET_MAX_CERT_LIST, (m), NULL)

/* The session cache (SSL_SESS_CACHE_* modes): its size and mode, which
 * the setters answer as they were, and its counters. */
#define SSL_CTX_sess_set_cache_size(ctx, t) SSL_CTX_control((ctx), SSL_CTRL_SET_SESS_CACHE_SIZE, (t), NULL)
#define SSL_CTX_sess_get_cache_size(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_SESS_CACHE_SIZE, 0, NULL)
#define SSL_CTX_set_session_cache_mode(ctx, m) SSL_CTX_control((ctx), SSL_CTRL_SET_SESS_CACHE_MODE, (m), NULL)
#define SSL_CTX_get_session_cache_mode(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_SESS_CACHE_MODE, 0, NULL)
#define SSL_CTX_sess_number(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_NUMBER, 0, NULL)
#define SSL_CTX_sess_connect(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_CONNECT, 0, NULL)
#define SSL_CTX_sess_connect_good(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_CONNECT_GOOD, 0, NULL)
#define SSL_CTX_sess_connect_renegotiate(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_CONNECT_RENEGOTIATE, 0, NULL)
#define SSL_CTX_sess_accept(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_ACCEPT, 0, NULL)
#define SSL_CTX_sess_accept_good(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_ACCEPT_GOOD, 0, NULL)
#define SSL_CTX_sess_accept_renegotiate(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_ACCEPT_RENEGOTIATE, 0, NULL)
#define SSL_CTX_sess_hits(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_HIT, 0, NULL)
#define SSL_CTX_sess_cb_hits(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_CB_HIT, 0, NULL)
#define SSL_CTX_sess_misses(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_MISSES, 0, NULL)
#define SSL_CTX_sess_timeouts(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_TIMEOUTS, 0, NULL)
#define SSL_CTX_sess_cache_full(ctx) SSL_CTX_control((ctx), SSL_CTRL_SESS_CACHE_FULL, 0, NULL)

/* Session tickets: the 80-byte key block (name, HMAC secret, cipher key;
 * with a null block the length it needs) and the older key callback. */
#define SSL_CTX_get_tlsext_ticket_keys(ctx, keys, keylen) \
  SSL_CTX_control((ctx), SSL_CTRL_GET_TLSEXT_TICKET_KEYS, (keylen), (void *)(keys))
#define SSL_CTX_set_tlsext_ticket_keys(ctx, keys, keylen) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_TLSEXT_TICKET_KEYS, (keylen), (void *)(keys))
#define SSL_CTX_set_tlsext_ticket_key_cb(ctx, cb) \
  SSL_CTX_callback_ctrl((ctx), SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB, SSL_CTRL_CB_(cb))

/* Certificate status (OCSP stapling, TLSEXT_STATUSTYPE_ocsp): a client
 * asks for it by type, a server's callback staples the response it sets;
 * the responder ids and request extensions are those of the ocsp header. */
#define SSL_CTX_set_tlsext_status_type(ctx, type) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE, (type), NULL)
#define SSL_CTX_get_tlsext_status_type(ctx) SSL_CTX_control((ctx), SSL_CTRL_GET_TLSEXT_STATUS_REQ_TYPE, 0, NULL)
#define SSL_set_tlsext_status_type(s, type) SSL_control((s), SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE, (type), NULL)
#define SSL_get_tlsext_status_type(s) SSL_control((s), SSL_CTRL_GET_TLSEXT_STATUS_REQ_TYPE, 0, NULL)
#define SSL_CTX_set_tlsext_status_cb(ctx, cb) \
  SSL_CTX_callback_ctrl((ctx), SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB, SSL_CTRL_CB_(cb))
#define SSL_CTX_get_tlsext_status_cb(ctx, pcb) \
  SSL_CTX_control((ctx), SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB, 0, (void *)(pcb))
#define SSL_CTX_set_tlsext_status_arg(ctx, arg) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG, 0, (void *)(arg))
#define SSL_CTX_get_tlsext_status_arg(ctx, parg) \
  SSL_CTX_control((ctx), SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB_ARG, 0, (void *)(parg))
#define SSL_get_tlsext_status_exts(s, pexts) SSL_control((s), SSL_CTRL_GET_TLSEXT_STATUS_REQ_EXTS, 0, (void *)(pexts))
#define SSL_set_tlsext_status_exts(s, exts) SSL_control((s), SSL_CTRL_SET_TLSEXT_STATUS_REQ_EXTS, 0, (void *)(exts))
#define SSL_get_tlsext_status_ids(s, pids) SSL_control((s), SSL_CTRL_GET_TLSEXT_STATUS_REQ_IDS, 0, (void *)(pids))
#define SSL_set_tlsext_status_ids(s, ids) SSL_control((s), SSL_CTRL_SET_TLSEXT_STATUS_REQ_IDS, 0, (void *)(ids))
/* The response received (a client) or to be sent (a server, which hands
 * over a buffer of KRVN_malloc): its length, -1 when there is none. */
#define SSL_get_tlsext_status_ocsp_resp(s, presp) \
  SSL_control((s), SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, (void *)(presp))
#define SSL_set_tlsext_status_ocsp_resp(s, resp, len) \
  SSL_control((s), SSL_CTRL_SET_TLSEXT_STATUS_REQ_OCSP_RESP, (len), (void *)(resp))

/* Key-exchange groups: lists of object numbers or of names separated by
 * ':' ("X25519:P-256"), the peer's list, the shared ones (n = -1: how
 * many), the negotiated group and the peer's raw codes. */
#define SSL_CTX_set1_groups(ctx, glist, glistlen) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_GROUPS, (glistlen), (void *)(glist))
#define SSL_CTX_set1_groups_list(ctx, list) SSL_CTX_control((ctx), SSL_CTRL_SET_GROUPS_LIST, 0, (void *)(list))
#define SSL_set1_groups(s, glist, glistlen) SSL_control((s), SSL_CTRL_SET_GROUPS, (glistlen), (void *)(glist))
#define SSL_set1_groups_list(s, list) SSL_control((s), SSL_CTRL_SET_GROUPS_LIST, 0, (void *)(list))
#define SSL_get1_groups(s, glist) SSL_control((s), SSL_CTRL_GET_GROUPS, 0, (void *)(glist))
#define SSL_get_shared_group(s, n) SSL_control((s), SSL_CTRL_GET_SHARED_GROUP, (n), NULL)
#define SSL_get_negotiated_group(s) SSL_control((s), SSL_CTRL_GET_NEGOTIATED_GROUP, 0, NULL)
#define SSL_get0_iana_groups(s, plst) SSL_control((s), SSL_CTRL_GET_IANA_GROUPS, 0, (void *)(plst))

/* Signature schemes, as pairs of object numbers (digest, key type) or a
 * list of names ("ed25519:rsa_pss_rsae_sha256"); the client forms are
 * those a server asks a client certificate to be signed with. */
#define SSL_CTX_set1_sigalgs(ctx, slist, slistlen) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_SIGALGS, (slistlen), (void *)(slist))
#define SSL_CTX_set1_sigalgs_list(ctx, s) SSL_CTX_control((ctx), SSL_CTRL_SET_SIGALGS_LIST, 0, (void *)(s))
#define SSL_set1_sigalgs(s, slist, slistlen) SSL_control((s), SSL_CTRL_SET_SIGALGS, (slistlen), (void *)(slist))
#define SSL_set1_sigalgs_list(s, str) SSL_control((s), SSL_CTRL_SET_SIGALGS_LIST, 0, (void *)(str))
#define SSL_CTX_set1_client_sigalgs(ctx, slist, slistlen) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_CLIENT_SIGALGS, (slistlen), (void *)(slist))
#define SSL_CTX_set1_client_sigalgs_list(ctx, s) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_CLIENT_SIGALGS_LIST, 0, (void *)(s))
#define SSL_set1_client_sigalgs(s, slist, slistlen) \
  SSL_control((s), SSL_CTRL_SET_CLIENT_SIGALGS, (slistlen), (void *)(slist))
#define SSL_set1_client_sigalgs_list(s, str) SSL_control((s), SSL_CTRL_SET_CLIENT_SIGALGS_LIST, 0, (void *)(str))
#define SSL_get_peer_signature_nid(s, pn) SSL_control((s), SSL_CTRL_GET_PEER_SIGNATURE_NID, 0, (void *)(pn))
#define SSL_get_signature_nid(s, pn) SSL_control((s), SSL_CTRL_GET_SIGNATURE_NID, 0, (void *)(pn))

/* The ephemeral keys of the key exchange (get1: a new reference), the
 * raw cipher list and point formats the peer sent, whether it offered
 * secure renegotiation and the extended master secret (-1: not known
 * yet), and the renegotiation counts. */
#define SSL_get_peer_tmp_key(s, pk) SSL_control((s), SSL_CTRL_GET_PEER_TMP_KEY, 0, (void *)(pk))
#define SSL_get_tmp_key(s, pk) SSL_control((s), SSL_CTRL_GET_TMP_KEY, 0, (void *)(pk))
#define SSL_get0_raw_cipherlist(s, plst) SSL_control((s), SSL_CTRL_GET_RAW_CIPHERLIST, 0, (void *)(plst))
#define SSL_get0_ec_point_formats(s, plst) SSL_control((s), SSL_CTRL_GET_EC_POINT_FORMATS, 0, (void *)(plst))
#define SSL_get_secure_renegotiation_support(s) SSL_control((s), SSL_CTRL_GET_RI_SUPPORT, 0, NULL)
#define SSL_get_extms_support(s) SSL_control((s), SSL_CTRL_GET_EXTMS_SUPPORT, 0, NULL)
#define SSL_num_renegotiations(s) SSL_control((s), SSL_CTRL_GET_CLIENT_RENEGOTIATIONS, 0, NULL)
#define SSL_clear_num_renegotiations(s) SSL_control((s), SSL_CTRL_CLEAR_RENEGOTIATIONS, 0, NULL)
#define SSL_total_renegotiations(s) SSL_control((s), SSL_CTRL_GET_TOTAL_RENEGOTIATIONS, 0, NULL)
/* A verification callback that asked to be called again (it answered
 * -1) lets the handshake go on. */
#define SSL_set_retry_verify(s) ((int)SSL_control((s), SSL_CTRL_SET_RETRY_VERIFY, 0, NULL))
#define SSL_CTX_set_msg_callback_arg(ctx, arg) SSL_CTX_control((ctx), SSL_CTRL_SET_MSG_CALLBACK_ARG, 0, (void *)(arg))
#define SSL_set_msg_callback_arg(s, arg) SSL_control((s), SSL_CTRL_SET_MSG_CALLBACK_ARG, 0, (void *)(arg))

/* Temporary Diffie-Hellman parameters and elliptic-curve keys, and the
 * automatic choice of DH parameters by the key's strength. */
#define SSL_CTX_set_tmp_dh(ctx, dh) SSL_CTX_control((ctx), SSL_CTRL_SET_TMP_DH, 0, (void *)(dh))
#define SSL_set_tmp_dh(s, dh) SSL_control((s), SSL_CTRL_SET_TMP_DH, 0, (void *)(dh))
#define SSL_CTX_set_tmp_ecdh(ctx, ecdh) SSL_CTX_control((ctx), SSL_CTRL_SET_TMP_ECDH, 0, (void *)(ecdh))
#define SSL_set_tmp_ecdh(s, ecdh) SSL_control((s), SSL_CTRL_SET_TMP_ECDH, 0, (void *)(ecdh))
#define SSL_CTX_set_dh_auto(ctx, onoff) SSL_CTX_control((ctx), SSL_CTRL_SET_DH_AUTO, (onoff), NULL)
#define SSL_set_dh_auto(s, onoff) SSL_control((s), SSL_CTRL_SET_DH_AUTO, (onoff), NULL)

/* The own certificate chain of the current key slot (set0/add0 take the
 * caller's reference), its building (SSL_BUILD_CHAIN_FLAG_*), the slot
 * made current by its certificate or by SSL_CERT_SET_*, the context's
 * extra chain certificates, and the stores that verify the peer and
 * build the own chain. */
#define SSL_CTX_set0_chain(ctx, sk) SSL_CTX_control((ctx), SSL_CTRL_CHAIN, 0, (void *)(sk))
#define SSL_CTX_set1_chain(ctx, sk) SSL_CTX_control((ctx), SSL_CTRL_CHAIN, 1, (void *)(sk))
#define SSL_CTX_add0_chain_cert(ctx, x509) SSL_CTX_control((ctx), SSL_CTRL_CHAIN_CERT, 0, (void *)(x509))
#define SSL_CTX_add1_chain_cert(ctx, x509) SSL_CTX_control((ctx), SSL_CTRL_CHAIN_CERT, 1, (void *)(x509))
#define SSL_CTX_get0_chain_certs(ctx, px509) SSL_CTX_control((ctx), SSL_CTRL_GET_CHAIN_CERTS, 0, (void *)(px509))
#define SSL_CTX_clear_chain_certs(ctx) SSL_CTX_set0_chain((ctx), NULL)
#define SSL_CTX_build_cert_chain(ctx, flags) SSL_CTX_control((ctx), SSL_CTRL_BUILD_CERT_CHAIN, (flags), NULL)
#define SSL_CTX_select_current_cert(ctx, x509) \
  SSL_CTX_control((ctx), SSL_CTRL_SELECT_CURRENT_CERT, 0, (void *)(x509))
#define SSL_CTX_set_current_cert(ctx, op) SSL_CTX_control((ctx), SSL_CTRL_SET_CURRENT_CERT, (op), NULL)
#define SSL_set0_chain(s, sk) SSL_control((s), SSL_CTRL_CHAIN, 0, (void *)(sk))
#define SSL_set1_chain(s, sk) SSL_control((s), SSL_CTRL_CHAIN, 1, (void *)(sk))
#define SSL_add0_chain_cert(s, x509) SSL_control((s), SSL_CTRL_CHAIN_CERT, 0, (void *)(x509))
#define SSL_add1_chain_cert(s, x509) SSL_control((s), SSL_CTRL_CHAIN_CERT, 1, (void *)(x509))
#define SSL_get0_chain_certs(s, px509) SSL_control((s), SSL_CTRL_GET_CHAIN_CERTS, 0, (void *)(px509))
#define SSL_clear_chain_certs(s) SSL_set0_chain((s), NULL)
#define SSL_build_cert_chain(s, flags) SSL_control((s), SSL_CTRL_BUILD_CERT_CHAIN, (flags), NULL)
#define SSL_select_current_cert(s, x509) SSL_control((s), SSL_CTRL_SELECT_CURRENT_CERT, 0, (void *)(x509))
#define SSL_set_current_cert(s, op) SSL_control((s), SSL_CTRL_SET_CURRENT_CERT, (op), NULL)
#define SSL_CTX_add_extra_chain_cert(ctx, x509) SSL_CTX_control((ctx), SSL_CTRL_EXTRA_CHAIN_CERT, 0, (void *)(x509))
#define SSL_CTX_get_extra_chain_certs(ctx, px509) \
  SSL_CTX_control((ctx), SSL_CTRL_GET_EXTRA_CHAIN_CERTS, 0, (void *)(px509))
#define SSL_CTX_get_extra_chain_certs_only(ctx, px509) \
  SSL_CTX_control((ctx), SSL_CTRL_GET_EXTRA_CHAIN_CERTS, 1, (void *)(px509))
#define SSL_CTX_clear_extra_chain_certs(ctx) SSL_CTX_control((ctx), SSL_CTRL_CLEAR_EXTRA_CHAIN_CERTS, 0, NULL)
#define SSL_CTX_set0_verify_cert_store(ctx, st) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_VERIFY_CERT_STORE, 0, (void *)(st))
#define SSL_CTX_set1_verify_cert_store(ctx, st) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_VERIFY_CERT_STORE, 1, (void *)(st))
#define SSL_CTX_get0_verify_cert_store(ctx, st) \
  SSL_CTX_control((ctx), SSL_CTRL_GET_VERIFY_CERT_STORE, 0, (void *)(st))
#define SSL_CTX_set0_chain_cert_store(ctx, st) SSL_CTX_control((ctx), SSL_CTRL_SET_CHAIN_CERT_STORE, 0, (void *)(st))
#define SSL_CTX_set1_chain_cert_store(ctx, st) SSL_CTX_control((ctx), SSL_CTRL_SET_CHAIN_CERT_STORE, 1, (void *)(st))
#define SSL_CTX_get0_chain_cert_store(ctx, st) SSL_CTX_control((ctx), SSL_CTRL_GET_CHAIN_CERT_STORE, 0, (void *)(st))
#define SSL_set0_verify_cert_store(s, st) SSL_control((s), SSL_CTRL_SET_VERIFY_CERT_STORE, 0, (void *)(st))
#define SSL_set1_verify_cert_store(s, st) SSL_control((s), SSL_CTRL_SET_VERIFY_CERT_STORE, 1, (void *)(st))
#define SSL_get0_verify_cert_store(s, st) SSL_control((s), SSL_CTRL_GET_VERIFY_CERT_STORE, 0, (void *)(st))
#define SSL_set0_chain_cert_store(s, st) SSL_control((s), SSL_CTRL_SET_CHAIN_CERT_STORE, 0, (void *)(st))
#define SSL_set1_chain_cert_store(s, st) SSL_control((s), SSL_CTRL_SET_CHAIN_CERT_STORE, 1, (void *)(st))
#define SSL_get0_chain_cert_store(s, st) SSL_control((s), SSL_CTRL_GET_CHAIN_CERT_STORE, 0, (void *)(st))

/* Certificate types a server asks a client certificate of (at most 255
 * bytes), those a client was asked for, and the certificate checks'
 * flags (SSL_CERT_FLAG_*). */
#define SSL_CTX_set1_client_certificate_types(ctx, clist, clistlen) \
  SSL_CTX_control((ctx), SSL_CTRL_SET_CLIENT_CERT_TYPES, (clistlen), (void *)(clist))
#define SSL_set1_client_certificate_types(s, clist, clistlen) \
  SSL_control((s), SSL_CTRL_SET_CLIENT_CERT_TYPES, (clistlen), (void *)(clist))
#define SSL_get0_certificate_types(s, clist) SSL_control((s), SSL_CTRL_GET_CLIENT_CERT_TYPES, 0, (void *)(clist))
#define SSL_CTX_set_cert_flags(ctx, op) SSL_CTX_control((ctx), SSL_CTRL_CERT_FLAGS, (op), NULL)
#define SSL_CTX_clear_cert_flags(ctx, op) SSL_CTX_control((ctx), SSL_CTRL_CLEAR_CERT_FLAGS, (op), NULL)
#define SSL_set_cert_flags(s, op) SSL_control((s), SSL_CTRL_CERT_FLAGS, (op), NULL)
#define SSL_clear_cert_flags(s, op) SSL_control((s), SSL_CTRL_CLEAR_CERT_FLAGS, (op), NULL)
#define SSL_CERT_FLAG_TLS_STRICT 0x00000001U
#define SSL_CERT_FLAG_SUITEB_128_LOS_ONLY 0x00010000U
#define SSL_CERT_FLAG_SUITEB_192_LOS 0x00020000U
#define SSL_CERT_FLAG_SUITEB_128_LOS 0x00030000U

/* DTLS: the path MTU (at least 208) and the link's (at least 256), the
 * time left on the retransmission timer (a struct timeval) and its
 * expiry handled. */
#define SSL_set_mtu(s, mtu) SSL_control((s), SSL_CTRL_SET_MTU, (mtu), NULL)
#define DTLS_set_link_mtu(s, mtu) SSL_control((s), DTLS_CTRL_SET_LINK_MTU, (mtu), NULL)
#define DTLS_get_link_min_mtu(s) SSL_control((s), DTLS_CTRL_GET_LINK_MIN_MTU, 0, NULL)
#define DTLSv1_get_timeout(s, arg) SSL_control((s), DTLS_CTRL_GET_TIMEOUT, 0, (void *)(arg))
#define DTLSv1_handle_timeout(s) SSL_control((s), DTLS_CTRL_HANDLE_TIMEOUT, 0, NULL)

/* The mode bits not named with the settings above: a retried write may
 * come from a buffer that moved, record buffers are freed while idle, the
 * hello randoms begin with the time, and a client that falls back below
 * its highest version says so. */
#define SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER 0x00000002U
#define SSL_MODE_RELEASE_BUFFERS 0x00000010U
#define SSL_MODE_SEND_CLIENTHELLO_TIME 0x00000020U
#define SSL_MODE_SEND_SERVERHELLO_TIME 0x00000040U
#define SSL_MODE_SEND_FALLBACK_SCSV 0x00000080U

/* The option bits not named with the settings above: plaintext wiped
 * once read, protocol versions switched off, the interoperability
 * work-arounds (SSL_OP_ALL), an end of stream without close_notify read as
 * an end, and what this platform accepts and does not act on (kernel TLS). */
#define SSL_OP_CLEANSE_PLAINTEXT ((uint64_t)1 << 1)
#define SSL_OP_ENABLE_KTLS ((uint64_t)1 << 3)
#define SSL_OP_IGNORE_UNEXPECTED_EOF ((uint64_t)1 << 7)
#define SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS ((uint64_t)1 << 11)
#define SSL_OP_NO_SSLv3 ((uint64_t)1 << 25)
#define SSL_OP_NO_TLSv1 ((uint64_t)1 << 26)
#define SSL_OP_NO_TLSv1_2 ((uint64_t)1 << 27)
#define SSL_OP_NO_TLSv1_1 ((uint64_t)1 << 28)
#define SSL_OP_NO_TLSv1_3 ((uint64_t)1 << 29)
#define SSL_OP_NO_DTLSv1 ((uint64_t)1 << 26)
#define SSL_OP_NO_DTLSv1_2 ((uint64_t)1 << 27)
#define SSL_OP_NO_SSL_MASK \
  (SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2 | SSL_OP_NO_TLSv1_3)
#define SSL_OP_NO_DTLS_MASK (SSL_OP_NO_DTLSv1 | SSL_OP_NO_DTLSv1_2)
#define SSL_OP_NO_RX_CERTIFICATE_COMPRESSION ((uint64_t)1 << 33)
#define SSL_OP_ENABLE_KTLS_TX_ZEROCOPY_SENDFILE ((uint64_t)1 << 34)
#define SSL_OP_ALL \
  (SSL_OP_CRYPTOPRO_TLSEXT_BUG | SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS | SSL_OP_SAFARI_ECDHE_ECDSA_BUG | \
   SSL_OP_TLSEXT_PADDING)

/* Extension types on the wire, as the client-hello calls name them. */
#define TLSEXT_TYPE_server_name 0U
#define TLSEXT_TYPE_max_fragment_length 1U
#define TLSEXT_TYPE_status_request 5U
#define TLSEXT_TYPE_supported_groups 10U
#define TLSEXT_TYPE_ec_point_formats 11U
#define TLSEXT_TYPE_srp 12U
#define TLSEXT_TYPE_signature_algorithms 13U
#define TLSEXT_TYPE_use_srtp 14U
#define TLSEXT_TYPE_application_layer_protocol_negotiation 16U
#define TLSEXT_TYPE_signed_certificate_timestamp 18U
#define TLSEXT_TYPE_client_cert_type 19U
#define TLSEXT_TYPE_server_cert_type 20U
#define TLSEXT_TYPE_padding 21U
#define TLSEXT_TYPE_encrypt_then_mac 22U
#define TLSEXT_TYPE_extended_master_secret 23U
#define TLSEXT_TYPE_compress_certificate 27U
#define TLSEXT_TYPE_session_ticket 35U
#define TLSEXT_TYPE_psk 41U
#define TLSEXT_TYPE_early_data 42U
#define TLSEXT_TYPE_supported_versions 43U
#define TLSEXT_TYPE_cookie 44U
#define TLSEXT_TYPE_psk_kex_modes 45U
#define TLSEXT_TYPE_certificate_authorities 47U
#define TLSEXT_TYPE_post_handshake_auth 49U
#define TLSEXT_TYPE_signature_algorithms_cert 50U
#define TLSEXT_TYPE_key_share 51U
#define TLSEXT_TYPE_next_proto_neg 13172U
#define TLSEXT_TYPE_cryptopro_bug 65000U
#define TLSEXT_TYPE_renegotiate 65281U

/* The ticket-key callback of the envelope form. */
int SSL_CTX_set_tlsext_ticket_key_evp_cb(SSL_CTX *ctx,
                                         int (*fp)(SSL *s, unsigned char key_name[16], unsigned char iv[16],
                                                   EVP_CIPHER_CTX *ctx, EVP_MAC_CTX *hctx, int enc));

/* The older interfaces: the engine that loads client certificates (one
 * functional reference held while set) and the temporary-DH callbacks. */
int SSL_CTX_set_client_cert_engine(SSL_CTX *ctx, ENGINE *e);
void SSL_CTX_set_tmp_dh_callback(SSL_CTX *ctx, DH *(*dh)(SSL *ssl, int is_export, int keylength));
void SSL_set_tmp_dh_callback(SSL *ssl, DH *(*dh)(SSL *ssl, int is_export, int keylength));

/* Option words: the set and clear forms answer the new word; a
 * connection's record layers follow each change. */
uint64_t SSL_CTX_get_options(const SSL_CTX *ctx);
uint64_t SSL_CTX_set_options(SSL_CTX *ctx, uint64_t op);
uint64_t SSL_CTX_clear_options(SSL_CTX *ctx, uint64_t op);
uint64_t SSL_get_options(const SSL *s);
uint64_t SSL_set_options(SSL *s, uint64_t op);
uint64_t SSL_clear_options(SSL *s, uint64_t op);
void SSL_set_read_ahead(SSL *s, int yes);
int SSL_get_read_ahead(const SSL *s);

/* Certificates and keys (one slot per key type, the current slot used by
 * the handshake) and the security levels they are held to. */
#define SSL_FILETYPE_PEM 1
#define SSL_FILETYPE_ASN1 2
/* The current-slot operations and the chain-building flags. */
#define SSL_CERT_SET_FIRST 1
#define SSL_CERT_SET_NEXT 2
#define SSL_CERT_SET_SERVER 3
#define SSL_BUILD_CHAIN_FLAG_UNTRUSTED 0x1
#define SSL_BUILD_CHAIN_FLAG_NO_ROOT 0x2
#define SSL_BUILD_CHAIN_FLAG_CHAIN_CHECK 0x4
#define SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR 0x8
#define SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR 0x10
/* What the security callback is asked about: the operation, with 0x1000
 * added for the peer's certificates. */
#define SSL_SECOP_OTHER_CIPHER (1 << 16)
#define SSL_SECOP_OTHER_CURVE (2 << 16)
#define SSL_SECOP_OTHER_DH (3 << 16)
#define SSL_SECOP_OTHER_PKEY (4 << 16)
#define SSL_SECOP_OTHER_SIGALG (5 << 16)
#define SSL_SECOP_OTHER_CERT (6 << 16)
#define SSL_SECOP_PEER 0x1000
#define SSL_SECOP_CIPHER_SUPPORTED (1 | SSL_SECOP_OTHER_CIPHER)
#define SSL_SECOP_CIPHER_SHARED (2 | SSL_SECOP_OTHER_CIPHER)
#define SSL_SECOP_CIPHER_CHECK (3 | SSL_SECOP_OTHER_CIPHER)
#define SSL_SECOP_CURVE_SUPPORTED (4 | SSL_SECOP_OTHER_CURVE)
#define SSL_SECOP_CURVE_SHARED (5 | SSL_SECOP_OTHER_CURVE)
#define SSL_SECOP_CURVE_CHECK (6 | SSL_SECOP_OTHER_CURVE)
#define SSL_SECOP_TMP_DH (7 | SSL_SECOP_OTHER_PKEY)
#define SSL_SECOP_VERSION (9 | SSL_SECOP_OTHER_NONE)
#define SSL_SECOP_TICKET (10 | SSL_SECOP_OTHER_NONE)
#define SSL_SECOP_SIGALG_SUPPORTED (11 | SSL_SECOP_OTHER_SIGALG)
#define SSL_SECOP_SIGALG_SHARED (12 | SSL_SECOP_OTHER_SIGALG)
#define SSL_SECOP_SIGALG_CHECK (13 | SSL_SECOP_OTHER_SIGALG)
#define SSL_SECOP_SIGALG_MASK (14 | SSL_SECOP_OTHER_SIGALG)
#define SSL_SECOP_COMPRESSION (15 | SSL_SECOP_OTHER_NONE)
#define SSL_SECOP_EE_KEY (16 | SSL_SECOP_OTHER_CERT)
#define SSL_SECOP_CA_KEY (17 | SSL_SECOP_OTHER_CERT)
#define SSL_SECOP_CA_MD (18 | SSL_SECOP_OTHER_CERT)
#define SSL_SECOP_OTHER_NONE 0

/* Installing the own certificate, key and chain (1 done, 0 refused). A
 * certificate or key fills the slot of its key type and makes it current;
 * file names are AmigaOS names, of SSL_FILETYPE_PEM or _ASN1 content. */
int SSL_use_certificate(SSL *ssl, X509 *x);
int SSL_CTX_use_certificate(SSL_CTX *ctx, X509 *x);
int SSL_use_PrivateKey(SSL *ssl, EVP_PKEY *pkey);
int SSL_CTX_use_PrivateKey(SSL_CTX *ctx, EVP_PKEY *pkey);
int SSL_use_cert_and_key(SSL *ssl, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain, int override);
int SSL_CTX_use_cert_and_key(SSL_CTX *ctx, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain,
                             int override);
int SSL_use_certificate_ASN1(SSL *ssl, const unsigned char *d, int len);
int SSL_CTX_use_certificate_ASN1(SSL_CTX *ctx, int len, const unsigned char *d);
int SSL_use_PrivateKey_ASN1(int type, SSL *ssl, const unsigned char *d, long len);
int SSL_CTX_use_PrivateKey_ASN1(int type, SSL_CTX *ctx, const unsigned char *d, long len);
int SSL_use_certificate_file(SSL *ssl, const char *file, int type);
int SSL_CTX_use_certificate_file(SSL_CTX *ctx, const char *file, int type);
int SSL_use_PrivateKey_file(SSL *ssl, const char *file, int type);
int SSL_CTX_use_PrivateKey_file(SSL_CTX *ctx, const char *file, int type);
int SSL_use_certificate_chain_file(SSL *ssl, const char *file);
int SSL_CTX_use_certificate_chain_file(SSL_CTX *ctx, const char *file);
int SSL_use_RSAPrivateKey(SSL *ssl, RSA *rsa);
int SSL_CTX_use_RSAPrivateKey(SSL_CTX *ctx, RSA *rsa);
int SSL_use_RSAPrivateKey_ASN1(SSL *ssl, const unsigned char *d, long len);
int SSL_CTX_use_RSAPrivateKey_ASN1(SSL_CTX *ctx, const unsigned char *d, long len);
int SSL_use_RSAPrivateKey_file(SSL *ssl, const char *file, int type);
int SSL_CTX_use_RSAPrivateKey_file(SSL_CTX *ctx, const char *file, int type);

/* Server-info: extension data a server sends with the current slot's
 * certificate, as version-1 records (type, length, data) or version-2
 * records (a 4-byte context in front), from buffers or from PEM files of
 * "SERVERINFO FOR " and "SERVERINFOV2 FOR " blocks. */
#define SSL_SERVERINFOV1 1
#define SSL_SERVERINFOV2 2
int SSL_CTX_use_serverinfo_ex(SSL_CTX *ctx, unsigned int version, const unsigned char *serverinfo,
                              size_t serverinfo_length);
int SSL_CTX_use_serverinfo(SSL_CTX *ctx, const unsigned char *serverinfo, size_t serverinfo_length);
int SSL_CTX_use_serverinfo_file(SSL_CTX *ctx, const char *file);

/* Lists of certificate-authority names: a context's CA list (sent in the
 * certificate_authorities extension) and client CA list (sent in a
 * CertificateRequest), which a connection may override, and the names the
 * peer sent. Setting a list frees the old one with its names. */
void SSL_CTX_set0_CA_list(SSL_CTX *ctx, KORVANE_STACK_OF(X509_NAME) *name_list);
void SSL_set0_CA_list(SSL *s, KORVANE_STACK_OF(X509_NAME) *name_list);
const KORVANE_STACK_OF(X509_NAME) *SSL_CTX_get0_CA_list(const SSL_CTX *ctx);
const KORVANE_STACK_OF(X509_NAME) *SSL_get0_CA_list(const SSL *s);
void SSL_CTX_set_client_CA_list(SSL_CTX *ctx, KORVANE_STACK_OF(X509_NAME) *name_list);
void SSL_set_client_CA_list(SSL *s, KORVANE_STACK_OF(X509_NAME) *name_list);
KORVANE_STACK_OF(X509_NAME) *SSL_CTX_get_client_CA_list(const SSL_CTX *ctx);
KORVANE_STACK_OF(X509_NAME) *SSL_get_client_CA_list(const SSL *s);
const KORVANE_STACK_OF(X509_NAME) *SSL_get0_peer_CA_list(const SSL *s);
int SSL_CTX_add1_to_CA_list(SSL_CTX *ctx, const X509 *x);
int SSL_add1_to_CA_list(SSL *s, const X509 *x);
int SSL_CTX_add_client_CA(SSL_CTX *ctx, X509 *x);
int SSL_add_client_CA(SSL *s, X509 *x);
KORVANE_STACK_OF(X509_NAME) *SSL_dup_CA_list(const KORVANE_STACK_OF(X509_NAME) *sk);
/* The distinct subject names of a PEM file's certificates (null: none). */
KORVANE_STACK_OF(X509_NAME) *SSL_load_client_CA_file_ex(const char *file, KRVN_LIB_CTX *libctx, const char *propq);
KORVANE_STACK_OF(X509_NAME) *SSL_load_client_CA_file(const char *file);
/* Append the subject names not yet in the list; a directory cannot be
 * listed on this platform, so the directory form always fails. */
int SSL_add_file_cert_subjects_to_stack(KORVANE_STACK_OF(X509_NAME) *stack, const char *file);
int SSL_add_dir_cert_subjects_to_stack(KORVANE_STACK_OF(X509_NAME) *stack, const char *dir);
int SSL_add_store_cert_subjects_to_stack(KORVANE_STACK_OF(X509_NAME) *stack, const char *store);

/* The extra-data index under which a verification context points back to
 * its connection; -1 when it cannot be made. */
int SSL_get_ex_data_X509_STORE_CTX_idx(void);

/* Certificate compression: no algorithm is built in, so each answers 0. */
int SSL_CTX_set1_cert_comp_preference(SSL_CTX *ctx, int *algs, size_t len);
int SSL_set1_cert_comp_preference(SSL *ssl, int *algs, size_t len);
int SSL_CTX_compress_certs(SSL_CTX *ctx, int alg);
int SSL_compress_certs(SSL *ssl, int alg);
int SSL_CTX_set1_compressed_cert(SSL_CTX *ctx, int algorithm, unsigned char *comp_data, size_t comp_length,
                                 size_t orig_length);
int SSL_set1_compressed_cert(SSL *ssl, int algorithm, unsigned char *comp_data, size_t comp_length,
                             size_t orig_length);
size_t SSL_CTX_get1_compressed_cert(SSL_CTX *ctx, int alg, unsigned char **data, size_t *orig_len);
size_t SSL_get1_compressed_cert(SSL *ssl, int alg, unsigned char **data, size_t *orig_len);

/* The TLS library's own initialisation stages (its reason texts load as
 * ERR_load_SSL_strings of korvane/err.h loads them). */
int KORVANE_init_ssl(uint64_t opts, const KORVANE_INIT_SETTINGS *settings);

/* Texts of the handshake state and of alert values (level in the high
 * byte, description in the low byte); constant, never freed. */
const char *SSL_state_string(const SSL *s);
const char *SSL_state_string_long(const SSL *s);
const char *SSL_alert_type_string(int value);
const char *SSL_alert_type_string_long(int value);
const char *SSL_alert_desc_string(int value);
const char *SSL_alert_desc_string_long(int value);

/* Sessions: shared by reference between connections, the context's cache
 * and the application. Times and timeouts are whole seconds here. */
typedef struct ssl_session_st SSL_SESSION;
#define SSL_MAX_SSL_SESSION_ID_LENGTH 32
#define SSL_MAX_MASTER_KEY_LENGTH 48
/* Session-cache modes beyond the server's, and the verify mode's peer bit. */
#define SSL_SESS_CACHE_OFF 0x0000
#define SSL_SESS_CACHE_CLIENT 0x0001
#define SSL_SESS_CACHE_BOTH (SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_SERVER)
#define SSL_SESS_CACHE_NO_AUTO_CLEAR 0x0080
#define SSL_SESS_CACHE_NO_INTERNAL_LOOKUP 0x0100
#define SSL_SESS_CACHE_NO_INTERNAL_STORE 0x0200
#define SSL_SESS_CACHE_NO_INTERNAL (SSL_SESS_CACHE_NO_INTERNAL_LOOKUP | SSL_SESS_CACHE_NO_INTERNAL_STORE)
#define SSL_SESS_CACHE_UPDATE_TIME 0x0400
#define SSL_VERIFY_NONE 0x00
#define SSL_VERIFY_PEER 0x01

typedef int (*GEN_SESSION_CB)(SSL *ssl, unsigned char *id, unsigned int *id_len);
typedef int (*tls_session_secret_cb_fn)(SSL *s, void *secret, int *secret_len,
                                        KORVANE_STACK_OF(SSL_CIPHER) *peer_ciphers, const SSL_CIPHER **cipher,
                                        void *arg);
typedef int (*tls_session_ticket_ext_cb_fn)(SSL *s, const unsigned char *data, int len, void *arg);
typedef int (*SSL_client_cert_cb_fn)(SSL *ssl, X509 **x509, EVP_PKEY **pkey);
typedef int (*SSL_cookie_generate_cb_fn)(SSL *ssl, unsigned char *cookie, unsigned int *cookie_len);
typedef int (*SSL_cookie_verify_cb_fn)(SSL *ssl, const unsigned char *cookie, unsigned int cookie_len);
typedef int (*SSL_stateless_cookie_generate_cb_fn)(SSL *ssl, unsigned char *cookie, size_t *cookie_len);
typedef int (*SSL_stateless_cookie_verify_cb_fn)(SSL *ssl, const unsigned char *cookie, size_t cookie_len);

SSL_SESSION *SSL_SESSION_new(void);
void SSL_SESSION_free(SSL_SESSION *ses);
int SSL_SESSION_up_ref(SSL_SESSION *ses);
SSL_SESSION *SSL_SESSION_dup(const SSL_SESSION *src);
int SSL_SESSION_get_protocol_version(const SSL_SESSION *s);
int SSL_SESSION_set_protocol_version(SSL_SESSION *s, int version);
const SSL_CIPHER *SSL_SESSION_get0_cipher(const SSL_SESSION *s);
int SSL_SESSION_set_cipher(SSL_SESSION *s, const SSL_CIPHER *cipher);
const unsigned char *SSL_SESSION_get_id(const SSL_SESSION *s, unsigned int *len);
int SSL_SESSION_set1_id(SSL_SESSION *s, const unsigned char *sid, unsigned int sid_len);
const unsigned char *SSL_SESSION_get0_id_context(const SSL_SESSION *s, unsigned int *len);
int SSL_SESSION_set1_id_context(SSL_SESSION *s, const unsigned char *sid_ctx, unsigned int sid_ctx_len);
unsigned int SSL_SESSION_get_compress_id(const SSL_SESSION *s);
long SSL_SESSION_get_time(const SSL_SESSION *s);
long SSL_SESSION_set_time(SSL_SESSION *s, long t);
time_t SSL_SESSION_get_time_ex(const SSL_SESSION *s);
time_t SSL_SESSION_set_time_ex(SSL_SESSION *s, time_t t);
long SSL_SESSION_get_timeout(const SSL_SESSION *s);
long SSL_SESSION_set_timeout(SSL_SESSION *s, long t);
const char *SSL_SESSION_get0_hostname(const SSL_SESSION *s);
int SSL_SESSION_set1_hostname(SSL_SESSION *s, const char *hostname);
void SSL_SESSION_get0_alpn_selected(const SSL_SESSION *s, const unsigned char **alpn, size_t *len);
int SSL_SESSION_set1_alpn_selected(SSL_SESSION *s, const unsigned char *alpn, size_t len);
int SSL_SESSION_has_ticket(const SSL_SESSION *s);
unsigned long SSL_SESSION_get_ticket_lifetime_hint(const SSL_SESSION *s);
void SSL_SESSION_get0_ticket(const SSL_SESSION *s, const unsigned char **tick, size_t *len);
uint32_t SSL_SESSION_get_max_early_data(const SSL_SESSION *s);
int SSL_SESSION_set_max_early_data(SSL_SESSION *s, uint32_t max_early_data);
X509 *SSL_SESSION_get0_peer(SSL_SESSION *s);
EVP_PKEY *SSL_SESSION_get0_peer_rpk(SSL_SESSION *s);
int SSL_SESSION_get0_ticket_appdata(SSL_SESSION *ss, void **data, size_t *len);
int SSL_SESSION_set1_ticket_appdata(SSL_SESSION *ss, const void *data, size_t len);
int SSL_SESSION_is_resumable(const SSL_SESSION *s);
int SSL_SESSION_set_ex_data(SSL_SESSION *ss, int idx, void *data);
void *SSL_SESSION_get_ex_data(const SSL_SESSION *ss, int idx);

/* A session's DER form and its PEM block "SSL SESSION PARAMETERS" (never
 * encrypted), and the session as text and as a key-log line. */
int i2d_SSL_SESSION(const SSL_SESSION *in, unsigned char **pp);
SSL_SESSION *d2i_SSL_SESSION(SSL_SESSION **a, const unsigned char **pp, long length);
SSL_SESSION *d2i_SSL_SESSION_ex(SSL_SESSION **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                                const char *propq);
SSL_SESSION *PEM_read_bio_SSL_SESSION(BIO *bp, SSL_SESSION **x, pem_password_cb *cb, void *u);
int PEM_write_bio_SSL_SESSION(BIO *bp, const SSL_SESSION *x);
int SSL_SESSION_print(BIO *fp, const SSL_SESSION *ses);
int SSL_SESSION_print_keylog(BIO *bp, const SSL_SESSION *x);

/* A connection's session: attached with a reference of its own; get0
 * borrows, get1 takes a reference. */
int SSL_set_session(SSL *s, SSL_SESSION *session);
SSL_SESSION *SSL_get0_current_session(const SSL *s);
SSL_SESSION *SSL_get1_session(SSL *s);
int SSL_set_session_secret_cb(SSL *s, tls_session_secret_cb_fn session_secret_cb, void *arg);
int SSL_set_session_ticket_ext_cb(SSL *s, tls_session_ticket_ext_cb_fn cb, void *arg);
int SSL_set_session_ticket_ext(SSL *s, void *ext_data, int ext_len);
int SSL_set_generate_session_id(SSL *s, GEN_SESSION_CB cb);
int SSL_has_matching_session_id(const SSL *s, const unsigned char *id, unsigned int id_len);

/* A context's session cache and its callbacks. */
int SSL_CTX_add_session(SSL_CTX *ctx, SSL_SESSION *session);
int SSL_CTX_remove_session(SSL_CTX *ctx, SSL_SESSION *session);
void SSL_CTX_flush_sessions_ex(SSL_CTX *ctx, time_t tm);
void SSL_CTX_flush_sessions(SSL_CTX *ctx, long tm);
long SSL_CTX_set_timeout(SSL_CTX *ctx, long t);
long SSL_CTX_get_timeout(const SSL_CTX *ctx);
int SSL_CTX_set_generate_session_id(SSL_CTX *ctx, GEN_SESSION_CB cb);
void SSL_CTX_sess_set_new_cb(SSL_CTX *ctx, int (*new_session_cb)(SSL *ssl, SSL_SESSION *sess));
int (*SSL_CTX_sess_get_new_cb(SSL_CTX *ctx))(SSL *ssl, SSL_SESSION *sess);
void SSL_CTX_sess_set_remove_cb(SSL_CTX *ctx, void (*remove_session_cb)(SSL_CTX *ctx, SSL_SESSION *sess));
void (*SSL_CTX_sess_get_remove_cb(SSL_CTX *ctx))(SSL_CTX *ctx, SSL_SESSION *sess);
void SSL_CTX_sess_set_get_cb(SSL_CTX *ctx,
                             SSL_SESSION *(*get_session_cb)(SSL *ssl, const unsigned char *data, int len, int *copy));
SSL_SESSION *(*SSL_CTX_sess_get_get_cb(SSL_CTX *ctx))(SSL *ssl, const unsigned char *data, int len, int *copy);
void SSL_CTX_set_info_callback(SSL_CTX *ctx, void (*cb)(const SSL *ssl, int type, int val));
void (*SSL_CTX_get_info_callback(SSL_CTX *ctx))(const SSL *ssl, int type, int val);
void SSL_CTX_set_client_cert_cb(SSL_CTX *ctx, SSL_client_cert_cb_fn client_cert_cb);
SSL_client_cert_cb_fn SSL_CTX_get_client_cert_cb(SSL_CTX *ctx);
void SSL_CTX_set_cookie_generate_cb(SSL_CTX *ctx, SSL_cookie_generate_cb_fn app_gen_cookie_cb);
void SSL_CTX_set_cookie_verify_cb(SSL_CTX *ctx, SSL_cookie_verify_cb_fn app_verify_cookie_cb);
void SSL_CTX_set_stateless_cookie_generate_cb(SSL_CTX *ctx, SSL_stateless_cookie_generate_cb_fn gen_stateless_cookie_cb);
void SSL_CTX_set_stateless_cookie_verify_cb(SSL_CTX *ctx, SSL_stateless_cookie_verify_cb_fn verify_stateless_cookie_cb);

/* DANE: the matching types of a context, the TLSA records of a
 * connection, and the record and depth the peer's chain matched. */
int SSL_CTX_dane_enable(SSL_CTX *ctx);
int SSL_CTX_dane_mtype_set(SSL_CTX *ctx, const EVP_MD *md, uint8_t mtype, uint8_t ord);
unsigned long SSL_CTX_dane_set_flags(SSL_CTX *ctx, unsigned long flags);
unsigned long SSL_CTX_dane_clear_flags(SSL_CTX *ctx, unsigned long flags);
unsigned long SSL_dane_set_flags(SSL *ssl, unsigned long flags);
unsigned long SSL_dane_clear_flags(SSL *ssl, unsigned long flags);
int SSL_dane_enable(SSL *s, const char *basedomain);
int SSL_dane_tlsa_add(SSL *s, uint8_t usage, uint8_t selector, uint8_t mtype, const unsigned char *data, size_t dlen);
int SSL_add_expected_rpk(SSL *s, EVP_PKEY *rpk);
SSL_DANE *SSL_get0_dane(SSL *s);
int SSL_get0_dane_authority(SSL *s, X509 **mcert, EVP_PKEY **mspki);
int SSL_get0_dane_tlsa(SSL *s, uint8_t *usage, uint8_t *selector, uint8_t *mtype, const unsigned char **data,
                       size_t *dlen);

/* Certificate transparency: the validation callback or a built-in policy,
 * the log store, and the SCTs the peer sent. */
typedef int (*ssl_ct_validation_cb)(const CT_POLICY_EVAL_CTX *ctx, const KORVANE_STACK_OF(SCT) *scts, void *arg);
#define SSL_CT_VALIDATION_PERMISSIVE 0
#define SSL_CT_VALIDATION_STRICT 1
int SSL_CTX_set_ct_validation_callback(SSL_CTX *ctx, ssl_ct_validation_cb callback, void *arg);
int SSL_set_ct_validation_callback(SSL *s, ssl_ct_validation_cb callback, void *arg);
int SSL_CTX_enable_ct(SSL_CTX *ctx, int validation_mode);
int SSL_enable_ct(SSL *s, int validation_mode);
int SSL_ct_is_enabled(const SSL *s);
int SSL_CTX_ct_is_enabled(const SSL_CTX *ctx);
int SSL_CTX_set_default_ctlog_list_file(SSL_CTX *ctx);
int SSL_CTX_set_ctlog_list_file(SSL_CTX *ctx, const char *path);
void SSL_CTX_set0_ctlog_store(SSL_CTX *ctx, CTLOG_STORE *logs);
const CTLOG_STORE *SSL_CTX_get0_ctlog_store(const SSL_CTX *ctx);
const KORVANE_STACK_OF(SCT) *SSL_get0_peer_scts(SSL *s);

/* SRP: the password state of a context or connection. */
int SSL_CTX_SRP_CTX_init(SSL_CTX *ctx);
int SSL_CTX_SRP_CTX_free(SSL_CTX *ctx);
int SSL_SRP_CTX_init(SSL *s);
int SSL_SRP_CTX_free(SSL *s);
int SSL_srp_server_param_with_username(SSL *s, int *ad);
int SSL_set_srp_server_param_pw(SSL *s, const char *user, const char *pass, const char *grp);
int SSL_set_srp_server_param(SSL *s, const BIGNUM *N, const BIGNUM *g, BIGNUM *sa, BIGNUM *v, char *info);
int SSL_SRP_CALC_A_PARAM(SSL *s);
BIGNUM *SSL_get_srp_g(SSL *s);
BIGNUM *SSL_get_srp_N(SSL *s);
char *SSL_get_srp_username(SSL *s);
char *SSL_get_srp_userinfo(SSL *s);
int SSL_CTX_set_srp_username(SSL_CTX *ctx, char *name);
int SSL_CTX_set_srp_password(SSL_CTX *ctx, char *password);
int SSL_CTX_set_srp_strength(SSL_CTX *ctx, int strength);
int SSL_CTX_set_srp_cb_arg(SSL_CTX *ctx, void *arg);
int SSL_CTX_set_srp_username_callback(SSL_CTX *ctx, int (*cb)(SSL *s, int *ad, void *arg));
int SSL_CTX_set_srp_verify_param_callback(SSL_CTX *ctx, int (*cb)(SSL *s, void *arg));
int SSL_CTX_set_srp_client_pwd_callback(SSL_CTX *ctx, char *(*cb)(SSL *s, void *arg));

/* Settings and callbacks of contexts and connections. The connection
 * forms reach the TLS connection behind a QUIC connection object and do
 * nothing (or answer 0 or null) for a QUIC stream object. */
typedef int (*SSL_verify_cb)(int preverify_ok, X509_STORE_CTX *x509_ctx);
void SSL_CTX_set_verify(SSL_CTX *ctx, int mode, SSL_verify_cb callback);
void SSL_set_verify(SSL *s, int mode, SSL_verify_cb callback);
int SSL_CTX_get_verify_mode(const SSL_CTX *ctx);
int SSL_get_verify_mode(const SSL *s);
SSL_verify_cb SSL_CTX_get_verify_callback(const SSL_CTX *ctx);
SSL_verify_cb SSL_get_verify_callback(const SSL *s);
void SSL_CTX_set_verify_depth(SSL_CTX *ctx, int depth);
void SSL_set_verify_depth(SSL *s, int depth);
int SSL_CTX_get_verify_depth(const SSL_CTX *ctx);
int SSL_get_verify_depth(const SSL *s);
void SSL_CTX_set_cert_verify_callback(SSL_CTX *ctx, int (*cb)(X509_STORE_CTX *xs, void *arg), void *arg);
void SSL_set_verify_result(SSL *ssl, long v);
long SSL_get_verify_result(const SSL *ssl);
int SSL_CTX_set_purpose(SSL_CTX *ctx, int purpose);
int SSL_set_purpose(SSL *ssl, int purpose);
int SSL_CTX_set_trust(SSL_CTX *ctx, int trust);
int SSL_set_trust(SSL *ssl, int trust);
int SSL_CTX_set1_param(SSL_CTX *ctx, X509_VERIFY_PARAM *vpm);
int SSL_set1_param(SSL *ssl, X509_VERIFY_PARAM *vpm);
X509_VERIFY_PARAM *SSL_CTX_get0_param(SSL_CTX *ctx);
X509_VERIFY_PARAM *SSL_get0_param(SSL *ssl);
/* A name that reads as an IP address is the expected address; only one
 * address may be expected. */
int SSL_set1_host(SSL *s, const char *host);
int SSL_add1_host(SSL *s, const char *host);
void SSL_set_hostflags(SSL *s, unsigned int flags);
const char *SSL_get0_peername(SSL *s);
KORVANE_STACK_OF(X509) *SSL_get0_verified_chain(const SSL *s);

/* A context's trusted-certificate store. The default locations drop their
 * own errors: a missing default file or directory is not a failure. */
X509_STORE *SSL_CTX_get_cert_store(const SSL_CTX *ctx);
void SSL_CTX_set_cert_store(SSL_CTX *ctx, X509_STORE *store);
void SSL_CTX_set1_cert_store(SSL_CTX *ctx, X509_STORE *store);
int SSL_CTX_set_default_verify_paths(SSL_CTX *ctx);
int SSL_CTX_set_default_verify_dir(SSL_CTX *ctx);
int SSL_CTX_set_default_verify_file(SSL_CTX *ctx);
int SSL_CTX_set_default_verify_store(SSL_CTX *ctx);
int SSL_CTX_load_verify_file(SSL_CTX *ctx, const char *CAfile);
int SSL_CTX_load_verify_dir(SSL_CTX *ctx, const char *CApath);
int SSL_CTX_load_verify_store(SSL_CTX *ctx, const char *CAstore);
int SSL_CTX_load_verify_locations(SSL_CTX *ctx, const char *CAfile, const char *CApath);

/* Passwords, certificates and keys. */
void SSL_CTX_set_default_passwd_cb(SSL_CTX *ctx, pem_password_cb *cb);
void SSL_CTX_set_default_passwd_cb_userdata(SSL_CTX *ctx, void *u);
pem_password_cb *SSL_CTX_get_default_passwd_cb(SSL_CTX *ctx);
void *SSL_CTX_get_default_passwd_cb_userdata(SSL_CTX *ctx);
void SSL_set_default_passwd_cb(SSL *s, pem_password_cb *cb);
void SSL_set_default_passwd_cb_userdata(SSL *s, void *u);
pem_password_cb *SSL_get_default_passwd_cb(SSL *s);
void *SSL_get_default_passwd_cb_userdata(SSL *s);
void SSL_CTX_set_cert_cb(SSL_CTX *c, int (*cb)(SSL *ssl, void *arg), void *arg);
void SSL_set_cert_cb(SSL *s, int (*cb)(SSL *ssl, void *arg), void *arg);
X509 *SSL_get_certificate(const SSL *s);
EVP_PKEY *SSL_get_privatekey(const SSL *s);
X509 *SSL_CTX_get0_certificate(const SSL_CTX *ctx);
EVP_PKEY *SSL_CTX_get0_privatekey(const SSL_CTX *ctx);
void SSL_certs_clear(SSL *s);
int SSL_CTX_check_private_key(const SSL_CTX *ctx);
int SSL_check_private_key(const SSL *s);
/* Takes the key only on success: a key the security level refuses stays
 * the caller's. */
int SSL_CTX_set0_tmp_dh_pkey(SSL_CTX *ctx, EVP_PKEY *dhpkey);
int SSL_set0_tmp_dh_pkey(SSL *s, EVP_PKEY *dhpkey);
typedef int (*SSL_security_cb)(const SSL *s, const SSL_CTX *ctx, int op, int bits, int nid, void *other, void *ex);
void SSL_CTX_set_security_level(SSL_CTX *ctx, int level);
int SSL_CTX_get_security_level(const SSL_CTX *ctx);
void SSL_CTX_set_security_callback(SSL_CTX *ctx, SSL_security_cb cb);
SSL_security_cb SSL_CTX_get_security_callback(const SSL_CTX *ctx);
void SSL_CTX_set0_security_ex_data(SSL_CTX *ctx, void *ex);
void *SSL_CTX_get0_security_ex_data(const SSL_CTX *ctx);
void SSL_set_security_level(SSL *s, int level);
int SSL_get_security_level(const SSL *s);
void SSL_set_security_callback(SSL *s, SSL_security_cb cb);
SSL_security_cb SSL_get_security_callback(const SSL *s);
void SSL_set0_security_ex_data(SSL *s, void *ex);
void *SSL_get0_security_ex_data(const SSL *s);

/* Pre-shared keys: the identity hint (at most 256 characters) and the
 * callbacks the handshake asks. */
#define PSK_MAX_IDENTITY_LEN 256
typedef unsigned int (*SSL_psk_client_cb_func)(SSL *ssl, const char *hint, char *identity,
                                               unsigned int max_identity_len, unsigned char *psk,
                                               unsigned int max_psk_len);
typedef unsigned int (*SSL_psk_server_cb_func)(SSL *ssl, const char *identity, unsigned char *psk,
                                               unsigned int max_psk_len);
typedef int (*SSL_psk_find_session_cb_func)(SSL *ssl, const unsigned char *identity, size_t identity_len,
                                            SSL_SESSION **sess);
typedef int (*SSL_psk_use_session_cb_func)(SSL *ssl, const EVP_MD *md, const unsigned char **id, size_t *idlen,
                                           SSL_SESSION **sess);
int SSL_CTX_use_psk_identity_hint(SSL_CTX *ctx, const char *identity_hint);
int SSL_use_psk_identity_hint(SSL *s, const char *identity_hint);
void SSL_CTX_set_psk_client_callback(SSL_CTX *ctx, SSL_psk_client_cb_func cb);
void SSL_CTX_set_psk_server_callback(SSL_CTX *ctx, SSL_psk_server_cb_func cb);
void SSL_CTX_set_psk_find_session_callback(SSL_CTX *ctx, SSL_psk_find_session_cb_func cb);
void SSL_CTX_set_psk_use_session_callback(SSL_CTX *ctx, SSL_psk_use_session_cb_func cb);
void SSL_set_psk_client_callback(SSL *s, SSL_psk_client_cb_func cb);
void SSL_set_psk_server_callback(SSL *s, SSL_psk_server_cb_func cb);
void SSL_set_psk_find_session_callback(SSL *s, SSL_psk_find_session_cb_func cb);
void SSL_set_psk_use_session_callback(SSL *s, SSL_psk_use_session_cb_func cb);

/* Record padding, early data and tickets. A block size of 1 means no
 * padding; sizes above 16384 are refused. */
typedef size_t (*SSL_record_padding_cb)(SSL *s, int type, size_t len, void *arg);
void SSL_CTX_set_record_padding_callback(SSL_CTX *ctx, SSL_record_padding_cb cb);
void SSL_CTX_set_record_padding_callback_arg(SSL_CTX *ctx, void *arg);
void *SSL_CTX_get_record_padding_callback_arg(const SSL_CTX *ctx);
int SSL_set_record_padding_callback(SSL *s, SSL_record_padding_cb cb);
void SSL_set_record_padding_callback_arg(SSL *s, void *arg);
void *SSL_get_record_padding_callback_arg(const SSL *s);
int SSL_CTX_set_block_padding(SSL_CTX *ctx, size_t block_size);
int SSL_CTX_set_block_padding_ex(SSL_CTX *ctx, size_t app_block_size, size_t hs_block_size);
int SSL_set_block_padding(SSL *s, size_t block_size);
int SSL_set_block_padding_ex(SSL *s, size_t app_block_size, size_t hs_block_size);
int SSL_CTX_set_max_early_data(SSL_CTX *ctx, uint32_t max_early_data);
uint32_t SSL_CTX_get_max_early_data(const SSL_CTX *ctx);
int SSL_set_max_early_data(SSL *s, uint32_t max_early_data);
uint32_t SSL_get_max_early_data(const SSL *s);
int SSL_CTX_set_recv_max_early_data(SSL_CTX *ctx, uint32_t recv_max_early_data);
uint32_t SSL_CTX_get_recv_max_early_data(const SSL_CTX *ctx);
int SSL_set_recv_max_early_data(SSL *s, uint32_t recv_max_early_data);
uint32_t SSL_get_recv_max_early_data(const SSL *s);
typedef int (*SSL_allow_early_data_cb_fn)(SSL *s, void *arg);
void SSL_CTX_set_allow_early_data_cb(SSL_CTX *ctx, SSL_allow_early_data_cb_fn cb, void *arg);
void SSL_set_allow_early_data_cb(SSL *s, SSL_allow_early_data_cb_fn cb, void *arg);
typedef int SSL_TICKET_STATUS;
typedef int SSL_TICKET_RETURN;
typedef int (*SSL_CTX_generate_session_ticket_fn)(SSL *s, void *arg);
typedef SSL_TICKET_RETURN (*SSL_CTX_decrypt_session_ticket_fn)(SSL *s, SSL_SESSION *ss, const unsigned char *keyname,
                                                               size_t keyname_length, SSL_TICKET_STATUS status,
                                                               void *arg);
int SSL_CTX_set_session_ticket_cb(SSL_CTX *ctx, SSL_CTX_generate_session_ticket_fn gen_cb,
                                  SSL_CTX_decrypt_session_ticket_fn dec_cb, void *arg);
int SSL_CTX_set_num_tickets(SSL_CTX *ctx, size_t num_tickets);
size_t SSL_CTX_get_num_tickets(const SSL_CTX *ctx);
int SSL_set_num_tickets(SSL *s, size_t num_tickets);
size_t SSL_get_num_tickets(const SSL *s);
typedef void (*SSL_CTX_keylog_cb_func)(const SSL *ssl, const char *line);
void SSL_CTX_set_keylog_callback(SSL_CTX *ctx, SSL_CTX_keylog_cb_func cb);
SSL_CTX_keylog_cb_func SSL_CTX_get_keylog_callback(const SSL_CTX *ctx);

/* Other callbacks, application data and switches. */
typedef int (*SSL_client_hello_cb_fn)(SSL *s, int *al, void *arg);
void SSL_CTX_set_client_hello_cb(SSL_CTX *c, SSL_client_hello_cb_fn cb, void *arg);
void SSL_set_info_callback(SSL *s, void (*cb)(const SSL *ssl, int type, int val));
void (*SSL_get_info_callback(const SSL *s))(const SSL *ssl, int type, int val);
int SSL_set_ex_data(SSL *s, int idx, void *data);
void *SSL_get_ex_data(const SSL *s, int idx);
int SSL_CTX_set_ex_data(SSL_CTX *ctx, int idx, void *data);
void *SSL_CTX_get_ex_data(const SSL_CTX *ctx, int idx);
void SSL_CTX_set_quiet_shutdown(SSL_CTX *ctx, int mode);
int SSL_CTX_get_quiet_shutdown(const SSL_CTX *ctx);
void SSL_set_quiet_shutdown(SSL *s, int mode);
int SSL_get_quiet_shutdown(const SSL *s);
KORVANE_LHASH_OF(SSL_SESSION) *SSL_CTX_sessions(SSL_CTX *ctx);
typedef int (*SSL_CTX_npn_advertised_cb_func)(SSL *ssl, const unsigned char **out, unsigned int *outlen, void *arg);
typedef int (*SSL_CTX_npn_select_cb_func)(SSL *s, unsigned char **out, unsigned char *outlen, const unsigned char *in,
                                          unsigned int inlen, void *arg);
typedef int (*SSL_CTX_alpn_select_cb_func)(SSL *ssl, const unsigned char **out, unsigned char *outlen,
                                           const unsigned char *in, unsigned int inlen, void *arg);
void SSL_CTX_set_next_protos_advertised_cb(SSL_CTX *s, SSL_CTX_npn_advertised_cb_func cb, void *arg);
void SSL_CTX_set_next_proto_select_cb(SSL_CTX *s, SSL_CTX_npn_select_cb_func cb, void *arg);
void SSL_CTX_set_alpn_select_cb(SSL_CTX *ctx, SSL_CTX_alpn_select_cb_func cb, void *arg);
/* 0 on success, 1 on failure; a null list or length 0 clears the list. */
int SSL_CTX_set_alpn_protos(SSL_CTX *ctx, const unsigned char *protos, unsigned int protos_len);
int SSL_set_alpn_protos(SSL *ssl, const unsigned char *protos, unsigned int protos_len);
int SSL_free_buffers(SSL *ssl);
int SSL_alloc_buffers(SSL *ssl);
const COMP_METHOD *SSL_get_current_compression(const SSL *s);
const COMP_METHOD *SSL_get_current_expansion(const SSL *s);
void SSL_no_operation(void);

/* What a handshake negotiated, peer information and the lists it
 * negotiates from. */
int SSL_version(const SSL *s);
int SSL_client_version(const SSL *s);
int SSL_is_server(const SSL *s);
int SSL_session_reused(const SSL *s);
/* Microseconds between the last handshake message written and the last
 * read: 1 stored, 0 not measured yet, -1 none to give. */
int SSL_get_handshake_rtt(const SSL *s, uint64_t *rtt);
X509 *SSL_get0_peer_certificate(const SSL *s);
X509 *SSL_get1_peer_certificate(const SSL *s);
KORVANE_STACK_OF(X509) *SSL_get_peer_cert_chain(const SSL *s);
EVP_PKEY *SSL_get0_peer_rpk(const SSL *s);
const SSL_CIPHER *SSL_get_current_cipher(const SSL *s);
const SSL_CIPHER *SSL_get_pending_cipher(const SSL *s);
const char *SSL_get_psk_identity_hint(const SSL *s);
const char *SSL_get_psk_identity(const SSL *s);
size_t SSL_get_finished(const SSL *s, void *buf, size_t count);
size_t SSL_get_peer_finished(const SSL *s, void *buf, size_t count);
size_t SSL_get_client_random(const SSL *ssl, unsigned char *out, size_t outlen);
size_t SSL_get_server_random(const SSL *ssl, unsigned char *out, size_t outlen);
size_t SSL_SESSION_get_master_key(const SSL_SESSION *sess, unsigned char *out, size_t outlen);
int SSL_SESSION_set1_master_key(SSL_SESSION *sess, const unsigned char *in, size_t len);
#define TLSEXT_NAMETYPE_host_name 0
const char *SSL_get_servername(const SSL *s, const int type);
int SSL_get_servername_type(const SSL *s);
void SSL_get0_next_proto_negotiated(const SSL *s, const unsigned char **data, unsigned int *len);
void SSL_get0_alpn_selected(const SSL *ssl, const unsigned char **data, unsigned int *len);
#define TLSEXT_cert_type_x509 0
#define TLSEXT_cert_type_rpk 2
int SSL_get_negotiated_client_cert_type(const SSL *s);
int SSL_get_negotiated_server_cert_type(const SSL *s);
int SSL_export_keying_material(SSL *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                               const unsigned char *context, size_t contextlen, int use_context);
int SSL_export_keying_material_early(SSL *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                                     const unsigned char *context, size_t contextlen);
/* Certificate-type lists: each of 0 (X.509) and 2 (raw public key) at
 * most once. */
int SSL_CTX_set1_client_cert_type(SSL_CTX *ctx, const unsigned char *val, size_t len);
int SSL_CTX_set1_server_cert_type(SSL_CTX *ctx, const unsigned char *val, size_t len);
int SSL_set1_client_cert_type(SSL *s, const unsigned char *val, size_t len);
int SSL_set1_server_cert_type(SSL *s, const unsigned char *val, size_t len);
int SSL_CTX_get0_client_cert_type(const SSL_CTX *ctx, unsigned char **t, size_t *len);
int SSL_CTX_get0_server_cert_type(const SSL_CTX *ctx, unsigned char **t, size_t *len);
int SSL_get0_client_cert_type(const SSL *s, unsigned char **t, size_t *len);
int SSL_get0_server_cert_type(const SSL *s, unsigned char **t, size_t *len);
int SSL_CTX_set_cipher_list(SSL_CTX *ctx, const char *str);
int SSL_set_cipher_list(SSL *s, const char *str);
KORVANE_STACK_OF(SSL_CIPHER) *SSL_CTX_get_ciphers(const SSL_CTX *ctx);
KORVANE_STACK_OF(SSL_CIPHER) *SSL_get_ciphers(const SSL *s);
KORVANE_STACK_OF(SSL_CIPHER) *SSL_get_client_ciphers(const SSL *s);
const char *SSL_get_cipher_list(const SSL *s, int n);
char *SSL_get_shared_ciphers(const SSL *s, char *buf, int size);
#define KORVANE_NPN_UNSUPPORTED 0
#define KORVANE_NPN_NEGOTIATED 1
#define KORVANE_NPN_NO_OVERLAP 2
int SSL_select_next_proto(unsigned char **out, unsigned char *outlen, const unsigned char *server,
                          unsigned int server_len, const unsigned char *client, unsigned int client_len);

/* A received cipher-suite list (3-byte entries in the old format) as the
 * suites known here and the signalling suites; either output may be null. */
int SSL_bytes_to_cipher_list(SSL *s, const unsigned char *bytes, int len, int isv2format,
                             KORVANE_STACK_OF(SSL_CIPHER) **sk, KORVANE_STACK_OF(SSL_CIPHER) **scsvs);
/* The connection's protocol version as text ("TLSv1.3", ..., "QUICv1"). */
const char *SSL_get_version(const SSL *s);

/* The records and constants of the QUIC connection and stream calls (the
 * records are the QUIC layer's). */
typedef struct ssl_shutdown_ex_args_st SSL_SHUTDOWN_EX_ARGS;
typedef struct ssl_stream_reset_args_st SSL_STREAM_RESET_ARGS;
typedef struct ssl_conn_close_info_st SSL_CONN_CLOSE_INFO;
/* What a staged shutdown closes the connection with: the application's
 * error code and reason text (zero-terminated, or null). */
struct ssl_shutdown_ex_args_st {
  uint64_t quic_error_code;
  const char *quic_reason;
};
/* Why a connection ended: the error code, the frame type that caused it
 * (0: none), the reason text and its length, and the flags 1 (a transport
 * error, not an application's close) and 2 (not started by the peer). */
struct ssl_conn_close_info_st {
  uint64_t error_code;
  uint64_t frame_type;
  const char *reason;
  size_t reason_len;
  uint32_t flags;
};
struct timeval;
#define SSL_STREAM_TYPE_NONE 0
#define SSL_STREAM_TYPE_READ 1
#define SSL_STREAM_TYPE_WRITE 2
#define SSL_STREAM_TYPE_BIDI (SSL_STREAM_TYPE_READ | SSL_STREAM_TYPE_WRITE)
/* The QUIC connection and stream calls. A TLS or DTLS connection (or a
 * null object) has no streams: it answers each with the fixed value of a
 * connection without QUIC. */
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
/* The application error code the reset carries to the peer (0 without
 * the record). */
struct ssl_stream_reset_args_st {
  uint64_t quic_error_code;
};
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

/* Immediate polling: which readiness events each QUIC connection or stream
 * object of an array has right now. An item is a poll descriptor (type
 * BIO_POLL_DESCRIPTOR_TYPE_SSL with the object in value.custom) followed by
 * the events asked for and the events found; the caller's items lie
 * stride bytes apart, so they may sit inside larger records of its own.
 * The timeout must be given and be zero: the call never waits. */
#define BIO_POLL_DESCRIPTOR_TYPE_SSL 2
typedef struct ssl_poll_item_st {
  BIO_POLL_DESCRIPTOR desc;
  uint64_t events;
  uint64_t revents;
} SSL_POLL_ITEM;
/* On the item that made the call fail. */
#define SSL_POLL_EVENT_F 0x1
/* Connections: terminating or terminated (EC), terminated (ECD). */
#define SSL_POLL_EVENT_EC 0x4
#define SSL_POLL_EVENT_ECD 0x8
/* Streams: the peer reset the receiving part (ER) or asked the sending
 * part to stop (EW). */
#define SSL_POLL_EVENT_ER 0x10
#define SSL_POLL_EVENT_EW 0x20
#define SSL_POLL_EVENT_R 0x40
#define SSL_POLL_EVENT_W 0x80
/* Connections: an incoming stream waits to be accepted (bidirectional,
 * unidirectional); another local stream may be opened. */
#define SSL_POLL_EVENT_ISB 0x200
#define SSL_POLL_EVENT_ISU 0x400
#define SSL_POLL_EVENT_OSB 0x800
#define SSL_POLL_EVENT_OSU 0x1000
/* Report what is already known: no event handling first. */
#define SSL_POLL_FLAG_NO_HANDLE_EVENTS 1
int SSL_poll(SSL_POLL_ITEM *items, size_t num_items, size_t stride, const struct timeval *timeout, uint64_t flags,
             size_t *result_count);

/* The received ClientHello, while a client-hello callback runs; 0 at any
 * other time. */
int SSL_client_hello_isv2(SSL *s);
unsigned int SSL_client_hello_get0_legacy_version(SSL *s);
size_t SSL_client_hello_get0_random(SSL *s, const unsigned char **out);
size_t SSL_client_hello_get0_session_id(SSL *s, const unsigned char **out);
size_t SSL_client_hello_get0_ciphers(SSL *s, const unsigned char **out);
size_t SSL_client_hello_get0_compression_methods(SSL *s, const unsigned char **out);
int SSL_client_hello_get1_extensions_present(SSL *s, int **out, size_t *outlen);
int SSL_client_hello_get_extension_order(SSL *s, uint16_t *exts, size_t *num_exts);
int SSL_client_hello_get0_ext(SSL *s, unsigned int type, const unsigned char **out, size_t *outlen);


/* Configuration commands: name/value settings from a command line
 * ("-cipher" value) or configuration-file sections ("CipherString = ..."),
 * applied to a context or a connection. SSL_CONF_cmd answers 2 for a
 * command applied with its value, 1 for a switch, 0 for a refused value,
 * -2 for an unknown command and -3 for a missing value. */
typedef struct ssl_conf_ctx_st SSL_CONF_CTX;
#define SSL_CONF_FLAG_CMDLINE 0x1
#define SSL_CONF_FLAG_FILE 0x2
#define SSL_CONF_FLAG_CLIENT 0x4
#define SSL_CONF_FLAG_SERVER 0x8
#define SSL_CONF_FLAG_SHOW_ERRORS 0x10
#define SSL_CONF_FLAG_CERTIFICATE 0x20
#define SSL_CONF_FLAG_REQUIRE_PRIVATE 0x40
#define SSL_CONF_TYPE_UNKNOWN 0x0
#define SSL_CONF_TYPE_STRING 0x1
#define SSL_CONF_TYPE_FILE 0x2
#define SSL_CONF_TYPE_DIR 0x3
#define SSL_CONF_TYPE_NONE 0x4
#define SSL_CONF_TYPE_STORE 0x5
SSL_CONF_CTX *SSL_CONF_CTX_new(void);
int SSL_CONF_CTX_finish(SSL_CONF_CTX *cctx);
void SSL_CONF_CTX_free(SSL_CONF_CTX *cctx);
unsigned int SSL_CONF_CTX_set_flags(SSL_CONF_CTX *cctx, unsigned int flags);
unsigned int SSL_CONF_CTX_clear_flags(SSL_CONF_CTX *cctx, unsigned int flags);
int SSL_CONF_CTX_set1_prefix(SSL_CONF_CTX *cctx, const char *pre);
void SSL_CONF_CTX_set_ssl(SSL_CONF_CTX *cctx, SSL *ssl);
void SSL_CONF_CTX_set_ssl_ctx(SSL_CONF_CTX *cctx, SSL_CTX *ctx);
int SSL_CONF_cmd(SSL_CONF_CTX *cctx, const char *cmd, const char *value);
int SSL_CONF_cmd_argv(SSL_CONF_CTX *cctx, int *pargc, char ***pargv);
int SSL_CONF_cmd_value_type(SSL_CONF_CTX *cctx, const char *cmd);
/* Apply a named SSL configuration of the loaded configuration file. */
int SSL_config(SSL *s, const char *name);
int SSL_CTX_config(SSL_CTX *ctx, const char *name);
void SSL_add_ssl_module(void);
/* Moving a connection: handshake, application data, shutdown and the
 * post-handshake operations. Each call answers as its kind of call does
 * (1 or a count on success, 0 or -1 otherwise); SSL_get_error_kind then
 * tells why a call did not succeed. */
#define SSL_ERROR_NONE 0
#define SSL_ERROR_SSL 1
#define SSL_ERROR_WANT_READ 2
#define SSL_ERROR_WANT_WRITE 3
#define SSL_ERROR_WANT_X509_LOOKUP 4
#define SSL_ERROR_SYSCALL 5
#define SSL_ERROR_ZERO_RETURN 6
#define SSL_ERROR_WANT_CONNECT 7
#define SSL_ERROR_WANT_ACCEPT 8
#define SSL_ERROR_WANT_ASYNC 9
#define SSL_ERROR_WANT_ASYNC_JOB 10
#define SSL_ERROR_WANT_CLIENT_HELLO_CB 11
#define SSL_ERROR_WANT_RETRY_VERIFY 12
#define SSL_KEY_UPDATE_NOT_REQUESTED 0
#define SSL_KEY_UPDATE_REQUESTED 1
#define SSL_READ_EARLY_DATA_ERROR 0
#define SSL_READ_EARLY_DATA_SUCCESS 1
#define SSL_READ_EARLY_DATA_FINISH 2
#define SSL_EARLY_DATA_NOT_SENT 0
#define SSL_EARLY_DATA_REJECTED 1
#define SSL_EARLY_DATA_ACCEPTED 2
#define SSL_SENT_SHUTDOWN 1
#define SSL_RECEIVED_SHUTDOWN 2
#define SSL_MODE_ENABLE_PARTIAL_WRITE 0x00000001U
#define SSL_MODE_ASYNC 0x00000100U
#define SSL_OP_NO_RENEGOTIATION ((uint64_t)1 << 30)
#define SSL_VERIFY_FAIL_IF_NO_PEER_CERT 0x02
#define SSL_VERIFY_CLIENT_ONCE 0x04
#define SSL_VERIFY_POST_HANDSHAKE 0x08
typedef int (*SSL_async_callback_fn)(SSL *s, void *arg);
int SSL_read(SSL *s, void *buf, int num);
int SSL_read_ex(SSL *s, void *buf, size_t num, size_t *readbytes);
int SSL_peek(SSL *s, void *buf, int num);
int SSL_peek_ex(SSL *s, void *buf, size_t num, size_t *readbytes);
int SSL_write(SSL *s, const void *buf, int num);
int SSL_write_ex(SSL *s, const void *buf, size_t num, size_t *written);
int SSL_write_ex2(SSL *s, const void *buf, size_t num, uint64_t flags, size_t *written);
/* Kernel sending is not available: always -1. */
ptrdiff_t SSL_sendfile(SSL *s, int fd, int64_t offset, size_t size, int flags);
int SSL_do_handshake(SSL *s);
int SSL_accept(SSL *s);
int SSL_connect(SSL *s);
int SSL_stateless(SSL *s);
int SSL_shutdown(SSL *s);
int SSL_renegotiate(SSL *s);
int SSL_renegotiate_abbreviated(SSL *s);
int SSL_renegotiate_pending(const SSL *s);
int SSL_key_update(SSL *s, int updatetype);
int SSL_get_key_update_type(const SSL *s);
int SSL_new_session_ticket(SSL *s);
int SSL_verify_client_post_handshake(SSL *s);
void SSL_set_post_handshake_auth(SSL *s, int val);
void SSL_CTX_set_post_handshake_auth(SSL_CTX *ctx, int val);
int SSL_read_early_data(SSL *s, void *buf, size_t num, size_t *readbytes);
int SSL_write_early_data(SSL *s, const void *buf, size_t num, size_t *written);
int SSL_get_early_data_status(const SSL *s);
int SSL_get_error_kind(const SSL *s, int ret_code);
int SSL_want(const SSL *s);
int SSL_net_read_desired(SSL *s);
int SSL_net_write_desired(SSL *s);
int SSL_get_shutdown(const SSL *s);
void SSL_set_shutdown_flags(SSL *s, int mode);
int SSL_pending(const SSL *s);
int SSL_has_pending(const SSL *s);
/* Asynchronous operation: the wait context's descriptors and status. */
int SSL_waiting_for_async(SSL *s);
int SSL_get_all_async_fds(SSL *s, int *fds, size_t *numfds);
int SSL_get_changed_async_fds(SSL *s, int *addfd, size_t *numaddfds, int *delfd, size_t *numdelfds);
int SSL_get_async_status(SSL *s, int *status);
int SSL_CTX_set_async_callback(SSL_CTX *ctx, SSL_async_callback_fn callback);
int SSL_CTX_set_async_callback_arg(SSL_CTX *ctx, void *arg);
int SSL_set_async_callback(SSL *s, SSL_async_callback_fn callback);
int SSL_set_async_callback_arg(SSL *s, void *arg);

/* The TLS filter stream ("ssl", BIO_TYPE_SSL) and its commands. */
#define BIO_RR_SSL_X509_LOOKUP 0x01
#define BIO_C_SET_SSL 109
#define BIO_C_GET_SSL 110
#define BIO_C_SSL_MODE 119
#define BIO_C_SET_SSL_RENEGOTIATE_BYTES 125
#define BIO_C_GET_SSL_NUM_RENEGOTIATES 126
#define BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT 127
const struct bio_method_st *BIO_f_ssl(void);
BIO *BIO_new_ssl(SSL_CTX *ctx, int client);
BIO *BIO_new_ssl_connect(SSL_CTX *ctx);
BIO *BIO_new_buffer_ssl_connect(SSL_CTX *ctx);
int BIO_ssl_copy_session_id(BIO *to, BIO *from);
void BIO_ssl_shutdown(BIO *ssl_bio);
/* The name of the negotiated key-exchange group, and of a group given by
 * its object number (or 0x1000000 with its code); null when unknown. */
const char *SSL_get0_group_name(SSL *s);
const char *SSL_group_to_name(SSL *s, int id);
/* DTLS: the retransmission timer's interval function (microseconds in,
 * microseconds out; 0 in for the first interval), the payload that fits one
 * record, the stateless cookie exchange of a server, and the options and
 * control commands of the DTLS layer. */
typedef unsigned int (*DTLS_timer_cb)(SSL *s, unsigned int timer_us);
#define SSL_OP_NO_QUERY_MTU ((uint64_t)1 << 12)
#define SSL_OP_COOKIE_EXCHANGE ((uint64_t)1 << 13)
#define SSL_OP_CISCO_ANYCONNECT ((uint64_t)1 << 15)
#define SSL_CTRL_SET_MTU 17
#define DTLS_CTRL_GET_TIMEOUT 73
#define DTLS_CTRL_HANDLE_TIMEOUT 74
#define DTLS_CTRL_SET_LINK_MTU 120
#define DTLS_CTRL_GET_LINK_MIN_MTU 121
void DTLS_set_timer_cb(SSL *s, DTLS_timer_cb cb);
size_t DTLS_get_data_mtu(const SSL *s);
int DTLSv1_listen(SSL *s, BIO_ADDR *client);

/* DTLS-SRTP protection profiles: rows of a fixed table. */
typedef struct srtp_protection_profile_st {
  const char *name;
  unsigned long id;
} SRTP_PROTECTION_PROFILE;
KRVN_DEFINE_STACK_OF(SRTP_PROTECTION_PROFILE)
#define SRTP_AES128_CM_SHA1_80 0x0001
#define SRTP_AES128_CM_SHA1_32 0x0002
#define SRTP_AEAD_AES_128_GCM 0x0007
#define SRTP_AEAD_AES_256_GCM 0x0008
#define SRTP_DOUBLE_AEAD_AES_128_GCM_AEAD_AES_128_GCM 0x0009
#define SRTP_DOUBLE_AEAD_AES_256_GCM_AEAD_AES_256_GCM 0x000A
#define SRTP_ARIA_128_CTR_HMAC_SHA1_80 0x000B
#define SRTP_ARIA_128_CTR_HMAC_SHA1_32 0x000C
#define SRTP_ARIA_256_CTR_HMAC_SHA1_80 0x000D
#define SRTP_ARIA_256_CTR_HMAC_SHA1_32 0x000E
#define SRTP_AEAD_ARIA_128_GCM 0x000F
#define SRTP_AEAD_ARIA_256_GCM 0x0010
/* The two setters return 0 on success and 1 on failure. */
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

/* Maximum fragment length modes: 0 none, 1 to 4 for 512 to 4096 bytes. */
#define TLSEXT_max_fragment_length_DISABLED 0
#define TLSEXT_max_fragment_length_512 1
#define TLSEXT_max_fragment_length_1024 2
#define TLSEXT_max_fragment_length_2048 3
#define TLSEXT_max_fragment_length_4096 4
#define TLSEXT_max_fragment_length_UNSPECIFIED 255
/* The longest host name a server takes. */
#define TLSEXT_MAXLEN_host_name 255
int SSL_CTX_set_tlsext_max_fragment_length(SSL_CTX *ctx, uint8_t mode);
int SSL_set_tlsext_max_fragment_length(SSL *ssl, uint8_t mode);
uint8_t SSL_SESSION_get_max_fragment_length(const SSL_SESSION *session);

/* The valid flags of a certificate, key and chain for this connection. */
#define CERT_PKEY_VALID 0x1
#define CERT_PKEY_SIGN 0x2
#define CERT_PKEY_EE_SIGNATURE 0x10
#define CERT_PKEY_CA_SIGNATURE 0x20
#define CERT_PKEY_EE_PARAM 0x40
#define CERT_PKEY_CA_PARAM 0x80
#define CERT_PKEY_EXPLICIT_SIGN 0x100
#define CERT_PKEY_ISSUER_NAME 0x200
#define CERT_PKEY_CERT_TYPE 0x400
#define CERT_PKEY_SUITEB 0x800
#define CERT_PKEY_RPK 0x1000
int SSL_check_chain(SSL *s, X509 *x, EVP_PKEY *pk, KORVANE_STACK_OF(X509) *chain);

/* The record layer: the read-buffer length new read layers start with,
 * and the read layer's state ("RH"/"read header", "RB"/"read body"). */
void SSL_CTX_set_default_read_buffer_length(SSL_CTX *ctx, size_t len);
void SSL_set_default_read_buffer_length(SSL *s, size_t len);
const char *SSL_get_read_state_string(const SSL *s);
const char *SSL_get_read_state_string_long(const SSL *s);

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
