// The records of the TLS library: the common header every TLS, DTLS and
// QUIC object starts with, the TLS/DTLS connection behind it (with its
// version-3 state, handshake state and record-layer state), the context
// and what of a session the version-3 layer reads. Each record holds the
// fields the code built so far uses; code that needs more adds its fields
// to the record's group for it.
#ifndef QUORIX_SSL_SSL_LOCAL_H
#define QUORIX_SSL_SSL_LOCAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/dane.h"
#include "include/internal/lhash.h"
#include "include/internal/packet.h"
#include "include/internal/time.h"
#include "include/korvane/async.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ct.h"
#include "include/korvane/evp.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/pem.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "ssl/kept_hmac.h"
#include "ssl/record/record.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"


// Type tags of the common header.
enum : int {
  KRVN_SSL_TYPE_SSL_CONNECTION = 0,
  KRVN_SSL_TYPE_QUIC_CONNECTION = 1,
  KRVN_SSL_TYPE_QUIC_XSO = 2,
};

// The common header.
struct ssl_st {
  int type;
  SSL_CTX *ctx;
  const SSL_METHOD *default_method;
  const SSL_METHOD *method;
  int32_t references;
  CRYPTO_RWLOCK *lock;
  CRYPTO_EX_DATA ex_data;
};

// A QUIC connection object: its header, then the inner TLS connection it
// owns. Only that much is the TLS library's to read.
struct krvn_quic_conn_head {
  SSL ssl;
  SSL *tls;
};

// The callbacks a connection reports through.
typedef void (*krvn_ssl_msg_cb)(int write_p, int version, int content_type, const void *buf, size_t len, SSL *ssl,
                                void *arg);
typedef void (*krvn_ssl_info_cb)(const SSL *ssl, int type, int val);
// Receives each key-log line (label, client random, secret in hex).
typedef void (*krvn_ssl_keylog_cb)(const SSL *ssl, const char *line);
typedef int (*krvn_ssl_not_resumable_cb)(SSL *ssl, int is_forward_secure);
typedef void (*krvn_ssl_ext_debug_cb)(SSL *s, int client_server, int type, const unsigned char *data, int len,
                                      void *arg);
typedef int (*krvn_ssl_servername_cb)(SSL *s, int *al, void *arg);
typedef int (*krvn_ssl_status_cb)(SSL *s, void *arg);
typedef void (*krvn_ssl_generic_cb)(void);

KRVN_DEFINE_LHASH_OF(SSL_SESSION)

// The largest master key (or TLS 1.3 resumption secret) a session keeps.
constexpr size_t KRVN_SSL_MAX_MASTER_KEY_LENGTH = 512;

// The session-ticket extension a client sends as the application gave it:
// one block, the bytes right after the record.
struct tls_session_ticket_ext_st {
  uint16_t length;
  void *data;
};
typedef struct tls_session_ticket_ext_st TLS_SESSION_TICKET_EXT;

// The cache callbacks of a context.
typedef int (*krvn_ssl_new_session_cb)(SSL *ssl, SSL_SESSION *sess);
typedef void (*krvn_ssl_remove_session_cb)(SSL_CTX *ctx, SSL_SESSION *sess);
typedef SSL_SESSION *(*krvn_ssl_get_session_cb)(SSL *ssl, const unsigned char *data, int len, int *copy);
// The application's ticket callbacks: the one run before a ticket is made,
// and the one that decides on a received ticket (the results below).
typedef int (*krvn_ssl_generate_ticket_cb)(SSL *s, void *arg);
typedef int (*krvn_ssl_decrypt_ticket_cb)(SSL *s, SSL_SESSION *ss, const unsigned char *keyname,
                                          size_t keyname_length, int status, void *arg);

// The random keys of session tickets, kept in secure memory.
struct krvn_ticket_keys {
  unsigned char tick_hmac_key[32];
  unsigned char tick_aes_key[32];
};

// The SRP state of a context or connection: callbacks, the user's name,
// the group, salt, verifier and both sides' values, the user information
// or stored password, the smallest group accepted.
struct krvn_srp_ctx {
  void *SRP_cb_arg;
  int (*TLS_ext_srp_username_callback)(SSL *s, int *al, void *arg);
  int (*SRP_verify_param_callback)(SSL *s, void *arg);
  char *(*SRP_give_srp_client_pwd_callback)(SSL *s, void *arg);
  char *login;
  BIGNUM *N, *g, *s, *B, *A;
  BIGNUM *a, *b, *v;
  char *info;
  int strength;
  uint64_t srp_Mask;
};


// The TLS 1.3 schedule's kept HMAC contexts (ssl/tls13_enc.cc).
struct krvn_tls13_hmacs;

// The MAC of session tickets; the legacy half serves old-style ticket-key
// callbacks.
struct ssl_hmac_st {
  EVP_MAC_CTX *ctx;
  HMAC_CTX *old_ctx;
};
typedef struct ssl_hmac_st SSL_HMAC;

// The flags of a certificate configuration (SSL_CERT_FLAG_*) are the
// public header's.

// The built-in key types, in slot order; provider types follow them.
enum : size_t {
  SSL_PKEY_RSA = 0,
  SSL_PKEY_RSA_PSS_SIGN = 1,
  SSL_PKEY_DSA_SIGN = 2,
  SSL_PKEY_ECC = 3,
  SSL_PKEY_GOST01 = 4,
  SSL_PKEY_GOST12_256 = 5,
  SSL_PKEY_GOST12_512 = 6,
  SSL_PKEY_ED25519 = 7,
  SSL_PKEY_ED448 = 8,
  SSL_PKEY_NUM = 9,
};
// One key type: its object and its bit of the suites' authentication mask.
struct SSL_CERT_LOOKUP {
  int nid;
  uint32_t amask;
};
// One slot: what is sent and signed with for one key type.
struct CERT_PKEY {
  X509 *x509;
  EVP_PKEY *privatekey;
  KORVANE_STACK_OF(X509) *chain;
  unsigned char *serverinfo;
  size_t serverinfo_length;
};
typedef int (*krvn_ssl_security_cb)(const SSL *s, const SSL_CTX *ctx, int op, int bits, int nid, void *other,
                                    void *ex);
typedef int (*krvn_ssl_cert_cb)(SSL *ssl, void *arg);
typedef DH *(*krvn_ssl_dh_cb)(SSL *ssl, int is_export, int keylength);
typedef struct cert_st SSL_CERT;
// A signature scheme of a context's table, and one a provider offers
// (ssl/ssl_sigalgs.h).
typedef struct sigalg_lookup_st SIGALG_LOOKUP;
typedef struct tls_sigalg_info_st TLS_SIGALG_INFO;
typedef SSL_CERT CERT;
struct cert_st {
  CERT_PKEY *key;
  EVP_PKEY *dh_tmp;
  krvn_ssl_dh_cb dh_tmp_cb;
  int dh_tmp_auto;
  uint32_t cert_flags;
  CERT_PKEY *pkeys;
  size_t ssl_pkey_num;
  unsigned char *ctype;
  size_t ctype_len;
  uint16_t *conf_sigalgs;
  size_t conf_sigalgslen;
  uint16_t *client_sigalgs;
  size_t client_sigalgslen;
  krvn_ssl_cert_cb cert_cb;
  void *cert_cb_arg;
  X509_STORE *chain_store;
  X509_STORE *verify_store;
  // the application's own extensions, in registration order
  CUSTOM_EXT_METHODS custext;
  krvn_ssl_security_cb sec_cb;
  int sec_level;
  void *sec_ex;
  char *psk_identity_hint;
  int32_t references;
};

struct ssl_ctx_st {
  // identity
  KRVN_LIB_CTX *libctx;
  const SSL_METHOD *method;
  // certificate store
  X509_STORE *cert_store;
  // session cache
  KORVANE_LHASH_OF(SSL_SESSION) *sessions;
  size_t session_cache_size;
  SSL_SESSION *session_cache_head;
  SSL_SESSION *session_cache_tail;
  uint32_t session_cache_mode;
  KRVN_TIME session_timeout;
  // reference count
  int32_t references;
  // session-cache statistics
  struct {
    int sess_connect;
    int sess_connect_renegotiate;
    int sess_connect_good;
    int sess_accept;
    int sess_accept_renegotiate;
    int sess_accept_good;
    int sess_miss;
    int sess_timeout;
    int sess_cache_full;
    int sess_hit;
    int sess_cb_hit;
  } stats;
  // application data
  CRYPTO_EX_DATA ex_data;
  // fetched digests
  const EVP_MD *md5;
  const EVP_MD *sha1;
  // chains and names
  KORVANE_STACK_OF(X509) *extra_certs;
  krvn_ssl_info_cb info_callback;
  KORVANE_STACK_OF(X509_NAME) *ca_names;
  KORVANE_STACK_OF(X509_NAME) *client_ca_names;
  // defaults copied to connections
  uint64_t options;
  uint32_t mode;
  int min_proto_version;
  int max_proto_version;
  size_t max_cert_list;
  // record and messages
  int read_ahead;
  krvn_ssl_msg_cb msg_callback;
  void *msg_callback_arg;
  krvn_ssl_not_resumable_cb not_resumable_session_cb;
  // verification
  uint32_t verify_mode;
  size_t sid_ctx_length;
  unsigned char sid_ctx[SSL_MAX_SID_CTX_LENGTH];
  X509_VERIFY_PARAM *param;
  int quiet_shutdown;
  // certificate transparency
  CTLOG_STORE *ctlog_store;
  ssl_ct_validation_cb ct_validation_callback;
  void *ct_validation_callback_arg;
  // record sizes
  size_t split_send_fragment;
  size_t max_send_fragment;
  size_t max_pipelines;
  size_t default_read_buf_len;
  // extensions
  struct {
    unsigned char tick_key_name[16];
    krvn_ticket_keys *secure;
    // The ticket MAC keyed with secure->tick_hmac_key and the ticket
    // cipher keyed with secure->tick_aes_key both ways, made when the keys
    // were set; each ticket copies them rather than preparing the keys
    // again. Null: each ticket keys its own.
    HMAC_CTX *tick_hmac;
    EVP_CIPHER_CTX *tick_enc;
    EVP_CIPHER_CTX *tick_dec;
    int status_type;
    uint8_t max_fragment_len_mode;
    size_t ecpointformats_len;
    unsigned char *ecpointformats;
    size_t supportedgroups_len;
    uint16_t *supportedgroups;
    unsigned char *alpn;
    size_t alpn_len;
    unsigned char cookie_hmac_key[32];
    krvn_ssl_servername_cb servername_cb;
    void *servername_arg;
    krvn_ssl_status_cb status_cb;
    void *status_arg;
    // the ticket-key callbacks of the legacy HMAC and of the envelope form
    krvn_ssl_generic_cb ticket_key_cb;
    krvn_ssl_generic_cb ticket_key_evp_cb;
  } ext;
  // SRP
  krvn_srp_ctx srp_ctx;
  // DANE
  struct dane_ctx_st dane;
  // compression methods: the library's list, borrowed, never freed here
  KORVANE_STACK_OF(SSL_COMP) *comp_methods;
  // lock
  CRYPTO_RWLOCK *lock;
  // early data
  uint32_t max_early_data;
  uint32_t recv_max_early_data;
  // padding
  size_t block_padding;
  size_t hs_padding;
  // tickets
  size_t num_tickets;
  // post-handshake authentication
  int pha_enabled;
  // property query
  char *propq;
  // the engine that loads client certificates, one functional reference
  ENGINE *client_cert_engine;
  // certificate types
  unsigned char *client_cert_type;
  size_t client_cert_type_len;
  unsigned char *server_cert_type;
  size_t server_cert_type_len;
  // --- cipher-suite algorithms (ssl_load_ciphers, krvn_ssl_unload_ciphers) ---
  // Fetched once per context: a cipher per encryption row (null where
  // unavailable and for no encryption), a digest, MAC key type and MAC
  // secret size per digest row, and the algorithm bits of the suite masks
  // this context cannot serve.
  const EVP_CIPHER *ssl_cipher_methods[KRVN_SSL_ENC_NUM_IDX];
  const EVP_MD *ssl_digest_methods[KRVN_SSL_MD_NUM_IDX];
  int ssl_mac_pkey_id[KRVN_SSL_MD_NUM_IDX];
  size_t ssl_mac_secret_size[KRVN_SSL_MD_NUM_IDX];
  uint32_t disabled_enc_mask;
  uint32_t disabled_mac_mask;
  uint32_t disabled_mkey_mask;
  uint32_t disabled_auth_mask;
  // --- end of cipher-suite algorithms ---
  // cipher lists: stacks of borrowed rows
  KORVANE_STACK_OF(SSL_CIPHER) *cipher_list;
  KORVANE_STACK_OF(SSL_CIPHER) *cipher_list_by_id;
  KORVANE_STACK_OF(SSL_CIPHER) *tls13_ciphersuites;
  CERT *cert;
  // --- sessions (ssl/ssl_sess*.cc) ---
  krvn_ssl_new_session_cb new_session_cb;
  krvn_ssl_remove_session_cb remove_session_cb;
  krvn_ssl_get_session_cb get_session_cb;
  GEN_SESSION_CB generate_session_id;
  SSL_client_cert_cb_fn client_cert_cb;
  SSL_cookie_generate_cb_fn app_gen_cookie_cb;
  krvn_ssl_generate_ticket_cb generate_ticket_cb;
  krvn_ssl_decrypt_ticket_cb decrypt_ticket_cb;
  void *ticket_cb_data;
  SSL_cookie_verify_cb_fn app_verify_cookie_cb;
  SSL_stateless_cookie_generate_cb_fn gen_stateless_cookie_cb;
  SSL_stateless_cookie_verify_cb_fn verify_stateless_cookie_cb;
  // --- end of sessions ---
  // certificate configuration: the application's own verification, and the
  // password callback key files are read with
  int (*app_verify_callback)(X509_STORE_CTX *xs, void *arg);
  void *app_verify_arg;
  pem_password_cb *default_passwd_callback;
  void *default_passwd_callback_userdata;
  // --- settings and callbacks (ssl/ssl_settings*.cc) ---
  X509_STORE_CTX_verify_cb default_verify_callback;
  SSL_psk_client_cb_func psk_client_callback;
  SSL_psk_server_cb_func psk_server_callback;
  SSL_psk_find_session_cb_func psk_find_session_cb;
  SSL_psk_use_session_cb_func psk_use_session_cb;
  SSL_record_padding_cb record_padding_cb;
  void *record_padding_arg;
  SSL_allow_early_data_cb_fn allow_early_data_cb;
  void *allow_early_data_cb_data;
  SSL_CTX_keylog_cb_func keylog_callback;
  SSL_client_hello_cb_fn client_hello_cb;
  void *client_hello_cb_arg;
  SSL_CTX_npn_advertised_cb_func npn_advertised_cb;
  void *npn_advertised_cb_arg;
  SSL_CTX_npn_select_cb_func npn_select_cb;
  void *npn_select_cb_arg;
  SSL_CTX_alpn_select_cb_func alpn_select_cb;
  void *alpn_select_cb_arg;
  // --- end of settings and callbacks ---
  // --- I/O front ends (ssl/ssl_io*.cc) ---
  SSL_async_callback_fn async_cb;
  void *async_cb_arg;
  // --- end of I/O front ends ---
  // --- groups (ssl/t1_groups*.cc) ---
  // what the providers offer, and the default list taken from it
  struct tls_group_info_st *group_list;
  size_t group_list_len;
  size_t group_list_max_len;
  uint16_t *supported_groups_default;
  size_t supported_groups_default_len;
  // --- end of groups ---
  // --- DTLS (ssl/d1_*.cc) ---
  // the SRTP profiles connections offer or accept, borrowed table rows
  KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *srtp_profiles;
  // --- end of DTLS ---
  // --- signature algorithms (ssl/t1_sigalgs*.cc) ---
  // The providers' schemes, the context's table (built-in rows first) and
  // its preference list, one code point per row; the certificate kinds
  // the providers' schemes add after the built-in slots.
  TLS_SIGALG_INFO *sigalg_list;
  size_t sigalg_list_len;
  size_t sigalg_list_max;
  SIGALG_LOOKUP *sigalg_lookup_cache;
  uint16_t *tls12_sigalgs;
  size_t tls12_sigalgs_len;
  SSL_CERT_LOOKUP *ssl_cert_info;
  size_t sigalg_cert_kinds;
  // --- end of signature algorithms ---
};

// A session: what resuming a connection needs, shared by reference
// between connections, the context's cache and the application. Plain
// data up to and including owner, so a copy starts as one memcpy.
struct ssl_session_st {
  int ssl_version;
  size_t master_key_length;
  // TLS 1.2-and-earlier master secret or TLS 1.3 resumption secret
  unsigned char master_key[KRVN_SSL_MAX_MASTER_KEY_LENGTH];
  // an external PSK's early secret, made by its binder before the
  // handshake knows whether that PSK is used (wiped with the session)
  unsigned char early_secret[EVP_MAX_MD_SIZE];
  size_t session_id_length;
  unsigned char session_id[SSL_MAX_SSL_SESSION_ID_LENGTH];
  size_t sid_ctx_length;
  unsigned char sid_ctx[SSL_MAX_SID_CTX_LENGTH];
  char *psk_identity_hint;
  char *psk_identity;
  int not_resumable;
  EVP_PKEY *peer_rpk;
  X509 *peer;
  KORVANE_STACK_OF(X509) *peer_chain;
  long verify_result;
  KRVN_TIME timeout;
  KRVN_TIME time;
  // time + timeout, all ones when the sum overflows
  KRVN_TIME calc_timeout;
  int compress_meth;
  const SSL_CIPHER *cipher;
  uint32_t cipher_id;
  int kex_group;
  CRYPTO_EX_DATA ex_data;
  struct {
    char *hostname;
    unsigned char *tick;
    size_t ticklen;
    uint32_t tick_lifetime_hint;
    uint32_t tick_age_add;
    uint32_t max_early_data;
    unsigned char *alpn_selected;
    size_t alpn_selected_len;
    uint8_t max_fragment_len_mode;
  } ext;
  char *srp_username;
  unsigned char *ticket_appdata;
  size_t ticket_appdata_len;
  uint32_t flags;
  // the context whose cache list holds the session
  SSL_CTX *owner;
  // links of the owner's expiry-ordered list; the ends point at the
  // context's head and tail fields
  SSL_SESSION *prev;
  SSL_SESSION *next;
  int32_t references;
};

// What a received ticket came to, and what the application's decrypt
// callback answers.
enum : int {
  SSL_TICKET_FATAL_ERR_MALLOC = 0,
  SSL_TICKET_FATAL_ERR_OTHER = 1,
  SSL_TICKET_NONE = 2,
  SSL_TICKET_EMPTY = 3,
  SSL_TICKET_NO_DECRYPT = 4,
  SSL_TICKET_SUCCESS = 5,
  SSL_TICKET_SUCCESS_RENEW = 6,
};
enum : int {
  SSL_TICKET_RETURN_ABORT = 0,
  SSL_TICKET_RETURN_IGNORE = 1,
  SSL_TICKET_RETURN_IGNORE_RENEW = 2,
  SSL_TICKET_RETURN_USE = 3,
  SSL_TICKET_RETURN_USE_RENEW = 4,
};
// the length of a ticket's key name
constexpr size_t TLSEXT_KEYNAME_LENGTH = 16;

// bits of a session's flags: the extended master secret was used
constexpr uint32_t SSL_SESS_FLAG_EXTMS = 0x1;

// the most record pipelines a connection may run
constexpr long KRVN_SSL_MAX_PIPELINES = 32;

// bits of the version-3 flag word
constexpr uint32_t TLS1_FLAGS_QUIC = 0x2000;
// the ClientHello carried the extended-master-secret extension
constexpr uint32_t TLS1_FLAGS_RECEIVED_EXTMS = 0x0200;
// the client sends no CertificateVerify after its Certificate
constexpr uint32_t TLS1_FLAGS_SKIP_CERT_VERIFY = 0x0010;
// a renegotiation must carry extended_master_secret again
constexpr uint32_t TLS1_FLAGS_REQUIRED_EXTMS = 0x1000;

constexpr size_t SSL3_RANDOM_SIZE = 32;

// bits of a connection's mac_flags: a stream MAC or a tree-keyed MAC,
// per direction
constexpr uint32_t KRVN_SSL_MAC_FLAG_READ_MAC_STREAM = 0x1;
constexpr uint32_t KRVN_SSL_MAC_FLAG_WRITE_MAC_STREAM = 0x2;
constexpr uint32_t KRVN_SSL_MAC_FLAG_READ_MAC_TLSTREE = 0x4;
constexpr uint32_t KRVN_SSL_MAC_FLAG_WRITE_MAC_TLSTREE = 0x8;
// version-3 flags: encrypt-then-MAC on the read and on the write side
constexpr uint32_t TLS1_FLAGS_ENCRYPT_THEN_MAC_READ = 0x0100;
constexpr uint32_t TLS1_FLAGS_ENCRYPT_THEN_MAC_WRITE = 0x0400;

// The version-3 state of a connection: set to zero whole on reset, so
// plain data only; what it points to it owns.
struct SSL3_STATE {
  uint32_t flags;
  int renegotiate;
  int total_renegotiations;
  int num_renegotiations;
  int in_read_app_data;
  // the peer supports secure renegotiation
  int send_connection_binding;
  int alert_dispatch;
  unsigned char send_alert[2];
  // The last warning alert received.
  int warn_alert;
  // --- key schedules ---
  unsigned char server_random[SSL3_RANDOM_SIZE];
  unsigned char client_random[SSL3_RANDOM_SIZE];
  // --- end of key schedules ---
  // The transcript before and after the digest is known.
  BIO *handshake_buffer;
  EVP_MD_CTX *handshake_dgst;
  struct {
    unsigned char *key_block;
    size_t key_block_length;
    const SSL_CIPHER *new_cipher;
    uint8_t *ctype;
    size_t ctype_len;
    KORVANE_STACK_OF(X509_NAME) *peer_ca_names;
    unsigned char *ciphers_raw;
    size_t ciphers_rawlen;
    unsigned char *pms;
    size_t pmslen;
    unsigned char *psk;
    size_t psklen;
    uint16_t *peer_sigalgs;
    size_t peer_sigalgslen;
    uint16_t *peer_cert_sigalgs;
    size_t peer_cert_sigalgslen;
    uint32_t *valid_flags;
    // --- signature algorithms ---
    // a server: the authentication and key-exchange bits its configured
    // keys allow (ssl_set_masks); a client: the bits it cannot use. Then
    // the client's version range, the own and the peer's signing scheme
    // (the slot that signs is cert below)
    uint32_t mask_a;
    uint32_t mask_k;
    int min_ver;
    int max_ver;
    const SIGALG_LOOKUP *sigalg;
    const SIGALG_LOOKUP *peer_sigalg;
    // --- end of signature algorithms ---
    EVP_PKEY *pkey;
    EVP_CIPHER *new_sym_enc;
    EVP_MD *new_hash;
    // --- key schedules ---
    int new_mac_pkey_type;
    size_t new_mac_secret_size;
    const SSL_COMP *new_compression;
    // the own and the peer's Finished of the last handshake
    unsigned char finish_md[EVP_MAX_MD_SIZE];
    size_t finish_md_len;
    unsigned char peer_finish_md[EVP_MAX_MD_SIZE];
    size_t peer_finish_md_len;
    // --- end of key schedules ---
    // the own certificate and key the handshake chose (borrowed)
    CERT_PKEY *cert;
    // --- common handshake messages (ssl/statem/statem_common*.cc) ---
    // a client: 1 a certificate was asked for and one is sent, 2 asked
    // for but none is available
    int cert_req;
    // the transcript hash up to the peer's Certificate, which its
    // CertificateVerify signs
    unsigned char cert_verify_hash[EVP_MAX_MD_SIZE];
    size_t cert_verify_hash_len;
    // --- end of common handshake messages ---
    // --- server handshake (ssl/statem/srvr_*.cc) ---
    // this handshake sent a CertificateRequest
    int cert_request;
    // --- end of server handshake ---
  } tmp;
  EVP_PKEY *peer_tmp;
  // the ClientHello showed a client that mishandles ECDHE-ECDSA suites: a
  // server takes one only when nothing else is shared
  int client_mishandles_ecdhe_ecdsa;
  unsigned char *alpn_selected;
  size_t alpn_selected_len;
  unsigned char *alpn_proposed;
  size_t alpn_proposed_len;
  // the negotiated key-exchange group, and whether the key exchange is
  // done (ssl/t1_groups*.cc)
  uint16_t group_id;
  int did_kex;
  // --- record layer (ssl/record/) ---
  // ChangeCipherSpec came and Finished has not yet
  int change_cipher_spec;
  // the fatal alert the peer sent
  int fatal_alert;
  // --- end of record layer ---
  // --- common handshake messages (ssl/statem/statem_common*.cc) ---
  // both Finished values of the last handshake, for renegotiation_info
  unsigned char previous_client_finished[EVP_MAX_MD_SIZE];
  size_t previous_client_finished_len;
  unsigned char previous_server_finished[EVP_MAX_MD_SIZE];
  size_t previous_server_finished_len;
  // --- end of common handshake messages ---
  // --- extensions (ssl/statem/extensions*.cc) ---
  // the server answered next_protocol_negotiation
  int npn_seen;
  // --- end of extensions ---
  // --- client extensions (ssl/statem/clnt_ext.cc) ---
  // the ClientHello offered ALPN
  int alpn_sent;
  // --- end of client extensions ---
};

// What the connection is waiting for (rwstate).
enum : int {
  SSL_NOTHING = 1,
  SSL_WRITING = 2,
  SSL_READING = 3,
  SSL_RETRY_VERIFY = 8,
};

// bits of shutdown: SSL_SENT_SHUTDOWN and SSL_RECEIVED_SHUTDOWN (public)

// bits of mode: SSL_MODE_* (public)

// hello_retry_request
enum : int {
  SSL_HRR_NONE = 0,
  SSL_HRR_PENDING = 1,
  SSL_HRR_COMPLETE = 2,
};

// The early-data states in which alerts already speak TLS 1.3.
enum : int {
  SSL_EARLY_DATA_NONE = 0,
  SSL_EARLY_DATA_CONNECT_RETRY = 1,
  SSL_EARLY_DATA_CONNECTING = 2,
  SSL_EARLY_DATA_WRITE_RETRY = 3,
  SSL_EARLY_DATA_WRITING = 4,
};
// The rest of the early-data states; 7 is the state machine's.
enum : int {
  SSL_EARLY_DATA_WRITE_FLUSH = 5,
  SSL_EARLY_DATA_UNAUTH_WRITING = 6,
  SSL_EARLY_DATA_FINISHED_WRITING = 7,
  SSL_EARLY_DATA_ACCEPT_RETRY = 8,
  SSL_EARLY_DATA_ACCEPTING = 9,
  SSL_EARLY_DATA_READ_RETRY = 10,
  SSL_EARLY_DATA_READING = 11,
  SSL_EARLY_DATA_FINISHED_READING = 12,
};

// What became of the early data (early_data_status).
enum : int {
  KRVN_EARLY_DATA_NOT_SENT = 0,
  KRVN_EARLY_DATA_REJECTED = 1,
  KRVN_EARLY_DATA_ACCEPTED = 2,
};

// Post-handshake authentication states.
enum : int {
  SSL_PHA_NONE = 0,
  SSL_PHA_EXT_SENT = 1,
  SSL_PHA_EXT_RECEIVED = 2,
  SSL_PHA_REQUEST_PENDING = 3,
  SSL_PHA_REQUESTED = 4,
};

// The rest of what a connection can wait for (rwstate).
enum : int {
  SSL_X509_LOOKUP = 4,
  SSL_ASYNC_PAUSED = 5,
  SSL_ASYNC_NO_JOBS = 6,
  SSL_CLIENT_HELLO_CB = 7,
};

// version-3 flags: a stateless server start
constexpr uint32_t TLS1_FLAGS_STATELESS = 0x0800;

// A TLS or DTLS connection: the header, then the connection's own fields.
struct ssl_connection_st {
  SSL ssl;
  // The object callbacks are given: the connection itself, or the QUIC
  // connection it is the inner part of.
  SSL *user_ssl;
  int version;
  // streams: bbio, when present, sits in front of wbio
  BIO *rbio;
  BIO *wbio;
  BIO *bbio;
  // I/O state
  int rwstate;
  int (*handshake_func)(SSL *s);
  int server;
  int new_session;
  int quiet_shutdown;
  int shutdown;
  // handshake
  HANDSHAKE_STATEM statem;
  int early_data_state;
  BUF_MEM *init_buf;
  // keys
  size_t ssl_pkey_num;
  SSL3_STATE s3;
  krvn_ssl_msg_cb msg_callback;
  void *msg_callback_arg;
  int hit;
  X509_VERIFY_PARAM *param;
  struct ssl_dane_st dane;
  // cipher lists of its own (null: the context's), stacks of borrowed rows
  KORVANE_STACK_OF(SSL_CIPHER) *cipher_list;
  KORVANE_STACK_OF(SSL_CIPHER) *cipher_list_by_id;
  KORVANE_STACK_OF(SSL_CIPHER) *tls13_ciphersuites;
  // session
  size_t sid_ctx_length;
  unsigned char sid_ctx[SSL_MAX_SID_CTX_LENGTH];
  SSL_SESSION *session;
  // callbacks
  uint32_t verify_mode;
  krvn_ssl_info_cb info_callback;
  int error;
  long verify_result;
  // settings
  uint64_t options;
  uint32_t mode;
  int min_proto_version;
  int max_proto_version;
  size_t max_cert_list;
  int first_packet;
  int client_version;
  size_t split_send_fragment;
  size_t max_send_fragment;
  size_t max_pipelines;
  struct {
    int status_type;
    uint8_t max_fragment_len_mode;
    size_t ecpointformats_len;
    unsigned char *ecpointformats;
    size_t supportedgroups_len;
    uint16_t *supportedgroups;
    unsigned char *alpn;
    size_t alpn_len;
    unsigned char *npn;
    size_t npn_len;
    char *hostname;
    krvn_ssl_ext_debug_cb debug_cb;
    void *debug_arg;
    struct {
      KORVANE_STACK_OF(OCSP_RESPID) *ids;
      X509_EXTENSIONS *exts;
      unsigned char *resp;
      size_t resp_len;
    } ocsp;
    unsigned char *peer_ecpointformats;
    size_t peer_ecpointformats_len;
    // the peer's supported groups (ssl/t1_groups*.cc)
    uint16_t *peer_supportedgroups;
    size_t peer_supportedgroups_len;
    // --- extensions (ssl/statem/extensions*.cc) ---
    // per built-in row: EXT_FLAG_SENT once it went out in a message that
    // asks for an answer
    uint8_t extflags[TLSEXT_IDX_num_builtins];
    // a server acknowledged the received host name
    int servername_done;
    // the PSK key-exchange modes offered or accepted (TLSEXT_KEX_MODE_FLAG_*)
    int psk_kex_mode;
    // early data may be accepted (server) or was offered in a way the
    // server can accept (client)
    int early_data_ok;
    // the peer's certificate-compression preferences, 0 for none
    uint8_t compress_certificate_from_peer[4];
    // where the certificate-type extensions stand (KRVN_CERT_TYPE_CTOS_*)
    int client_cert_type_ctos;
    int server_cert_type_ctos;
    // TLS 1.3 client extensions (ssl/statem/clnt_ext_tls13.cc): the cookie
    // of a HelloRetryRequest, sent once
    unsigned char *tls13_cookie;
    size_t tls13_cookie_len;
    // --- end of extensions ---
    // a client: the server announced a CertificateStatus; a server: an
    // OCSP response will be stapled (ssl/statem/)
    int status_expected;
    // the PSK identity of the handshake: a client's offered ticket's
    // place, a server's choice in the client's list
    int tick_identity;
  } ext;
  krvn_ssl_not_resumable_cb not_resumable_session_cb;
  int hello_retry_request;
  SSL_CTX *session_ctx;
  int renegotiate;
  int key_update;
  int pha_enabled;
  RECORD_LAYER rlayer;
  uint32_t max_early_data;
  uint32_t recv_max_early_data;
  size_t num_tickets;
  size_t sent_tickets;
  unsigned char *client_cert_type;
  size_t client_cert_type_len;
  unsigned char *server_cert_type;
  size_t server_cert_type_len;
  // --- sessions (ssl/ssl_sess*.cc) ---
  GEN_SESSION_CB generate_session_id;
  tls_session_secret_cb_fn session_secret_cb;
  void *session_secret_cb_arg;
  tls_session_ticket_ext_cb_fn session_ticket_cb;
  void *session_ticket_cb_arg;
  TLS_SESSION_TICKET_EXT *session_ticket;
  // a new ticket will be sent: such a session gets no id
  int ticket_expected;
  // --- end of sessions ---
  // certificate configuration: the record, the verification of the peer
  // and its outcome, the password callback key files are read with
  CERT *cert;
  X509_STORE_CTX_verify_cb verify_callback;
  KORVANE_STACK_OF(X509) *verified_chain;
  pem_password_cb *default_passwd_callback;
  void *default_passwd_callback_userdata;
  // CA name lists of its own (null: the context's)
  KORVANE_STACK_OF(X509_NAME) *ca_names;
  KORVANE_STACK_OF(X509_NAME) *client_ca_names;
  // --- key schedules (ssl/t1_enc.cc, ssl/tls13_enc.cc) ---
  // encrypt-then-MAC was negotiated for the pending state
  int use_etm;
  // the record MAC's kind per direction (KRVN_SSL_MAC_FLAG_*), read by the
  // record layer
  uint32_t mac_flags;
  // the external PSK's session, when one is used
  SSL_SESSION *psksession;
  // the TLS 1.3 secrets; the first hash-length bytes count
  unsigned char early_secret[EVP_MAX_MD_SIZE];
  unsigned char handshake_secret[EVP_MAX_MD_SIZE];
  unsigned char master_secret[EVP_MAX_MD_SIZE];
  unsigned char resumption_master_secret[EVP_MAX_MD_SIZE];
  unsigned char client_finished_secret[EVP_MAX_MD_SIZE];
  unsigned char server_finished_secret[EVP_MAX_MD_SIZE];
  unsigned char server_finished_hash[EVP_MAX_MD_SIZE];
  unsigned char handshake_traffic_hash[EVP_MAX_MD_SIZE];
  unsigned char client_app_traffic_secret[EVP_MAX_MD_SIZE];
  unsigned char server_app_traffic_secret[EVP_MAX_MD_SIZE];
  unsigned char exporter_master_secret[EVP_MAX_MD_SIZE];
  unsigned char early_exporter_master_secret[EVP_MAX_MD_SIZE];
  // --- end of key schedules ---
  // certificate transparency: the callback, the peer's SCTs gathered once,
  // the SCT-list bytes of the peer's extension
  ssl_ct_validation_cb ct_validation_callback;
  void *ct_validation_callback_arg;
  KORVANE_STACK_OF(SCT) *scts;
  int scts_parsed;
  unsigned char *ext_scts;
  uint16_t ext_scts_len;
  // SRP
  krvn_srp_ctx srp_ctx;
  // --- settings and negotiated results (ssl/ssl_settings*.cc, ssl/ssl_negotiated*.cc) ---
  SSL_psk_client_cb_func psk_client_callback;
  SSL_psk_server_cb_func psk_server_callback;
  SSL_psk_find_session_cb_func psk_find_session_cb;
  SSL_psk_use_session_cb_func psk_use_session_cb;
  SSL_allow_early_data_cb_fn allow_early_data_cb;
  void *allow_early_data_cb_data;
  // the ciphers a client offered (a server's), borrowed rows
  KORVANE_STACK_OF(SSL_CIPHER) *peer_ciphers;
  // the negotiated NPN protocol and certificate types
  unsigned char *npn_negotiated;
  size_t npn_negotiated_len;
  unsigned char negotiated_client_cert_type;
  unsigned char negotiated_server_cert_type;
  // when the last handshake message was written and read (0: none yet)
  KRVN_TIME handshake_write_time;
  KRVN_TIME handshake_read_time;
  // the received ClientHello while the client-hello callback may run
  struct CLIENTHELLO_MSG *clienthello;
  // --- end of settings and negotiated results ---
  // --- I/O front ends (ssl/ssl_io*.cc) ---
  // the wait context and the job a call runs in, with the count that job
  // read or wrote
  ASYNC_WAIT_CTX *waitctx;
  ASYNC_JOB *job;
  size_t asyncrw;
  SSL_async_callback_fn async_cb;
  void *async_cb_arg;
  // what became of the early data (KRVN_EARLY_DATA_*)
  int early_data_status;
  // the post-handshake authentication state (SSL_PHA_*)
  int post_handshake_auth;
  // tickets the application asked for beyond the handshake's
  size_t extra_tickets_expected;
  // the stateless start met a valid cookie
  int cookieok;
  // CertificateRequests this server sent
  size_t certreqs_sent;
  // --- end of I/O front ends ---
  // --- DTLS (ssl/d1_*.cc) ---
  // the DTLS state, only on connections of a DTLS method
  struct dtls1_state_st *d1;
  // the connection's own SRTP profiles (null: the context's) and the one
  // the handshake selected, borrowed table rows
  KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *srtp_profiles;
  const SRTP_PROTECTION_PROFILE *srtp_profile;
  // --- end of DTLS ---
  // the schemes both sides name, rows of the context's table (owned array)
  const SIGALG_LOOKUP **shared_sigalgs;
  size_t shared_sigalgslen;
  // --- end of I/O front ends ---
  // --- record layer (ssl/record/) ---
  // early data sent or taken so far
  uint32_t early_data_count;
  // --- end of record layer ---
  // --- handshake framing (ssl/statem/) ---
  // the current message's body in init_buf; reading: body bytes held,
  // writing: bytes still to write from init_off
  void *init_msg;
  size_t init_num;
  size_t init_off;
  // the type (257: ChangeCipherSpec) and declared body length of the
  // message being read
  int message_type;
  size_t message_size;
  // TLS 1.3 post-handshake authentication: the transcript digest at the
  // end of the handshake
  EVP_MD_CTX *pha_dgst;
  // the PRF's KDF context with prf_kdf_md set and no secret, copied for
  // each derivation (ssl/t1_enc.cc); dropped when the context changes
  EVP_KDF_CTX *prf_kdf;
  const EVP_MD *prf_kdf_md;
  // the PRF's HMAC for a single digest, made on first use and kept with
  // the secret it was keyed with, so that the derivations under one
  // master secret prepare its key once (ssl/t1_enc.cc); wiped when the
  // connection goes
  krvn_kept_hmac prf_hmac;
  uint32_t prf_hmac_uses;
  // the TLS 1.3 schedule's HMACs, each kept with the key it holds for the
  // steps that key with it again; made on first use (ssl/tls13_enc.cc)
  krvn_tls13_hmacs *tls13_hmacs;
  // Hash("") of tls13_empty_md, which both "derived" steps take; the digest
  // is the context's, so a change of context forgets it
  const EVP_MD *tls13_empty_md;
  unsigned char tls13_empty_hash[EVP_MAX_MD_SIZE];
  // --- end of handshake framing ---
  // --- server handshake (ssl/statem/srvr_*.cc) ---
  // the TLS 1.3 client's legacy session id, echoed in ServerHello
  size_t tmp_session_id_len;
  unsigned char tmp_session_id[SSL_MAX_SSL_SESSION_ID_LENGTH];
  // the next TLS 1.3 ticket's nonce; never reset on a connection
  uint64_t next_ticket_nonce;
  // --- end of server handshake ---
  // --- certificates (ssl/statem/statem_certs.cc) ---
  // TLS 1.3: the certificate_request_context of a post-handshake
  // CertificateRequest (sent by a server, answered by a client), which
  // the Certificate in reply must echo
  unsigned char *pha_context;
  size_t pha_context_len;
  // --- end of certificates ---
  // --- client hellos (ssl/statem/clnt_*.cc) ---
  // the identity of the external PSK session
  unsigned char *psksession_id;
  size_t psksession_id_len;
  // --- end of client hellos ---
};

extern "C" {

// Fills the header: tag, lock, one reference, ex-data of class 0, one
// reference on the context, both methods. 1, or 0 with nothing left held.
int krvn_ssl_init(SSL *ssl, SSL_CTX *ctx, const SSL_METHOD *method, int type);

// The hash functions of a context's session cache: the first four id
// bytes read little-endian; equal when version, length and bytes are.
uint32_t krvn_ssl_session_hash(const SSL_SESSION *a);
int krvn_ssl_session_cmp(const SSL_SESSION *a, const SSL_SESSION *b);

// A received ClientHello; the server's handshake fills it and the
// client-hello callback reads it.
struct CLIENTHELLO_MSG {
  int isv2;
  unsigned int legacy_version;
  unsigned char random[32];
  size_t session_id_len;
  unsigned char session_id[SSL_MAX_SSL_SESSION_ID_LENGTH];
  size_t dtls_cookie_len;
  unsigned char dtls_cookie[255];
  PACKET ciphersuites;
  size_t compressions_len;
  unsigned char compressions[255];
  PACKET extensions;
  size_t pre_proc_exts_len;
  RAW_EXTENSION *pre_proc_exts;
};

// Sessions (ssl/ssl_sess*.cc): the expiry sum, copies (the ticket only
// when asked; ssl_session_dup makes the copy resumable), the handshake's
// fresh and previous sessions (1 resume, 0 full handshake, -1 fatal), the
// drop of a session a broken connection leaves, and the cache's list,
// removal and lookup (a session with a reference for the caller).
void ssl_session_calculate_timeout(SSL_SESSION *ss);
SSL_SESSION *ssl_session_dup_intern(const SSL_SESSION *src, int ticket);
SSL_SESSION *ssl_session_dup(const SSL_SESSION *src, int ticket);
// d2i_SSL_SESSION_ex through the general DER decoder alone: the public
// function reads the form i2d_SSL_SESSION writes itself and leaves every
// other input to this one.
SSL_SESSION *krvn_d2i_session_general(SSL_SESSION **a, const unsigned char **pp, long length,
                                      KRVN_LIB_CTX *libctx, const char *propq);
int ssl_get_new_session(SSL_CONNECTION *s, int session_flag);
int ssl_generate_session_id(SSL_CONNECTION *s, SSL_SESSION *ss);
int def_generate_session_id(SSL *ssl, unsigned char *id, unsigned int *id_len);
int ssl_get_prev_session(SSL_CONNECTION *s, CLIENTHELLO_MSG *hello);
int ssl_clear_bad_session(SSL_CONNECTION *s);
void SSL_SESSION_list_add(SSL_CTX *ctx, SSL_SESSION *s);
int remove_session_lock(SSL_CTX *ctx, SSL_SESSION *c, int take_lock);
SSL_SESSION *lookup_sess_in_cache(SSL_CONNECTION *s, const unsigned char *sess_id, size_t sess_id_len);

// Session tickets (ssl/t1_ticket.cc): the MAC wrapper over the envelope MAC
// or, for the legacy ticket-key callback, the old HMAC context; whether a
// connection takes tickets; a received ticket checked and opened.
SSL_HMAC *ssl_hmac_new(const SSL_CTX *ctx);
void ssl_hmac_free(SSL_HMAC *ctx);
EVP_MAC_CTX *ssl_hmac_get0_EVP_MAC_CTX(SSL_HMAC *ctx);
int ssl_hmac_init(SSL_HMAC *ctx, void *key, size_t len, char *md);
int ssl_hmac_update(SSL_HMAC *ctx, const unsigned char *data, size_t len);
int ssl_hmac_final(SSL_HMAC *ctx, unsigned char *md, size_t *len, size_t max_size);
size_t ssl_hmac_size(const SSL_HMAC *ctx);
// The context's own ticket cipher: from its table, else fetched into
// *fetched for the caller to free. Null when there is none.
const EVP_CIPHER *ssl_ticket_cipher(SSL_CTX *tctx, EVP_CIPHER **fetched);
// hctx keyed with the context's own ticket MAC key.
int ssl_ticket_hmac_init(SSL_CTX *tctx, SSL_HMAC *hctx);
// ctx keyed with the context's own ticket cipher key for sealing (enc 1)
// or opening a ticket under iv; 0 on failure.
int ssl_ticket_cipher_init(SSL_CTX *tctx, EVP_CIPHER_CTX *ctx, const unsigned char *iv, int enc);
// Keys the context's ticket MAC and cipher from its ticket keys (after
// they change), or frees them (the context goes).
void ssl_ctx_key_ticket_crypt(SSL_CTX *ctx);
void ssl_ctx_free_ticket_crypt(SSL_CTX *ctx);
int tls_use_ticket(SSL_CONNECTION *s);
int tls_decrypt_ticket(SSL_CONNECTION *s, const unsigned char *etick, size_t eticklen, const unsigned char *sess_id,
                       size_t sesslen, SSL_SESSION **psess);
int tls_get_ticket_from_client(SSL_CONNECTION *s, CLIENTHELLO_MSG *hello, SSL_SESSION **ret);
// DANE, certificate transparency and SRP steps of the handshake
// (ssl/ssl_dane.cc, ssl/ssl_ct.cc, ssl/tls_srp.cc).
int dane_tlsa_add(SSL_DANE *dane, uint8_t usage, uint8_t selector, uint8_t mtype, const unsigned char *data,
                  size_t dlen);
int ssl_validate_ct(SSL_CONNECTION *s);
int ssl_ctx_srp_ctx_init_intern(SSL_CTX *ctx);
int ssl_ctx_srp_ctx_free_intern(SSL_CTX *ctx);
int ssl_srp_ctx_init_intern(SSL_CONNECTION *s);
int ssl_srp_ctx_free_intern(SSL_CONNECTION *s);
int ssl_srp_server_param_with_username_intern(SSL_CONNECTION *s, int *ad);
int ssl_srp_calc_a_param_intern(SSL_CONNECTION *s);
int srp_verify_server_param(SSL_CONNECTION *s);
int srp_generate_server_master_secret(SSL_CONNECTION *s);
int srp_generate_client_master_secret(SSL_CONNECTION *s);
char *srp_password_from_info_cb(SSL *s, void *arg);

// The write side's buffering stream of the handshake, pushed and popped.
int ssl_init_wbio_buffer(SSL_CONNECTION *s);
int ssl_free_wbio_buffer(SSL_CONNECTION *s);

// The connection slots of every row.
SSL *krvn_ssl_connection_new(SSL_CTX *ctx);
SSL *krvn_ssl_connection_new_int(SSL_CTX *ctx, SSL *user, const SSL_METHOD *method);
int krvn_ssl_connection_reset(SSL *s);
void krvn_ssl_connection_free(SSL *s);

// The version-3 layer (ssl/s3_lib.cc, ssl/s3_msg.cc).
int ssl3_new(SSL *s);
int ssl3_clear(SSL *s);
void ssl3_free(SSL *s);
int ssl3_read(SSL *s, void *buf, size_t len, size_t *readbytes);
int ssl3_peek(SSL *s, void *buf, size_t len, size_t *readbytes);
int ssl3_write(SSL *s, const void *buf, size_t len, size_t *written);
int ssl3_shutdown(SSL *s);
int ssl3_renegotiate(SSL *s);
int ssl3_renegotiate_check(SSL *s, int initok);
int ssl3_dispatch_alert(SSL *s);
int ssl3_send_alert(SSL_CONNECTION *s, int level, int desc);
int ssl3_do_change_cipher_spec(SSL_CONNECTION *s);
int ssl_fill_hello_random(SSL_CONNECTION *s, int server, unsigned char *result, size_t len, int dgrd);
int ssl3_set_handshake_header(SSL_CONNECTION *s, WPACKET *pkt, int htype);

// The version-3 control slots (ssl/s3_ctrl.cc).
long ssl3_ctrl(SSL *s, int cmd, long larg, void *parg);
long ssl3_ctx_ctrl(SSL_CTX *ctx, int cmd, long larg, void *parg);
long ssl3_callback_ctrl(SSL *s, int cmd, void (*fp)(void));
long ssl3_ctx_callback_ctrl(SSL_CTX *ctx, int cmd, void (*fp)(void));

// Stores a protocol version bound that suits the method's version (0: no
// bound); 1 for every valid version, even one not stored.
int ssl_set_version_bound(int method_version, int version, int *bound);

// The connection control call; with no_quic set a QUIC connection's inner
// connection is reached rather than the QUIC layer.
long krvn_ctrl_internal(SSL *s, int cmd, long larg, void *parg, int no_quic);

// Applies the configuration "system_default" to a new context
// (ssl/ssl_conf_sys.cc); 0 when its errors are to fail the context.
int ssl_ctx_system_config(SSL_CTX *ctx);

// The bridges to the older interfaces (ssl/ssl_legacy.cc).
int tls_engine_load_ssl_client_cert(SSL_CONNECTION *s, X509 **px509, EVP_PKEY **ppkey);
int ssl_hmac_old_new(SSL_HMAC *ret);
void ssl_hmac_old_free(SSL_HMAC *ctx);
int ssl_hmac_old_init(SSL_HMAC *ctx, void *key, size_t len, char *md);
int ssl_hmac_old_update(SSL_HMAC *ctx, const unsigned char *data, size_t len);
int ssl_hmac_old_final(SSL_HMAC *ctx, unsigned char *md, size_t *len);
size_t ssl_hmac_old_size(const SSL_HMAC *ctx);
HMAC_CTX *ssl_hmac_get0_HMAC_CTX(SSL_HMAC *ctx);
EVP_PKEY *ssl_dh_to_pkey(DH *dh);
// The list becomes the key's one named curve; a key without group fails
// (290), one whose curve has no name fails silently.
int ssl_set_tmp_ecdh_groups(uint16_t **pext, size_t *pextlen, const EC_KEY *key);

// The TLS version state of the TLS rows (ssl/t1_lib.cc).
int tls1_new(SSL *s);
void tls1_free(SSL *s);
int tls1_clear(SSL *s);
KRVN_TIME tls1_default_timeout(void);

// The alert mappings of the operations records: the wire description of
// an alert, or -1 where the version has none.
int tls1_alert_code(int code);
int tls13_alert_code(int code);
int ssl3_alert_code(int code);

// The certificate record (ssl/ssl_cert*.cc).
CERT *ssl_cert_new(size_t ssl_pkey_num);
CERT *ssl_cert_dup(CERT *cert);
void ssl_cert_free(CERT *c);
void ssl_cert_clear_certs(CERT *c);
const SSL_CERT_LOOKUP *ssl_cert_lookup_by_idx(size_t idx, SSL_CTX *ctx);
int ssl_cert_lookup_by_nid(int nid, size_t *pidx, SSL_CTX *ctx);
const SSL_CERT_LOOKUP *ssl_cert_lookup_by_pkey(const EVP_PKEY *pk, size_t *pidx, SSL_CTX *ctx);
// 1 when the context cannot authenticate with the slot's key type.
int ssl_cert_is_disabled(SSL_CTX *ctx, size_t idx);
int ssl_cert_select_current(CERT *c, X509 *x);
int ssl_cert_set_current(CERT *c, long op);
int ssl_cert_set0_chain(SSL_CONNECTION *s, SSL_CTX *ctx, KORVANE_STACK_OF(X509) *chain);
int ssl_cert_set1_chain(SSL_CONNECTION *s, SSL_CTX *ctx, KORVANE_STACK_OF(X509) *chain);
int ssl_cert_add0_chain_cert(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x);
int ssl_cert_add1_chain_cert(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x);
// 1 built, 2 built with verification errors ignored, 0 failed.
int ssl_build_cert_chain(SSL_CONNECTION *s, SSL_CTX *ctx, int flags);
int ssl_cert_set_cert_store(CERT *c, X509_STORE *store, int chain, int ref);
int ssl_cert_get_cert_store(CERT *c, X509_STORE **pstore, int chain);
void ssl_cert_set_cert_cb(CERT *c, int (*cb)(SSL *ssl, void *arg), void *arg);
int ssl_verify_internal(SSL_CONNECTION *s, KORVANE_STACK_OF(X509) *sk, EVP_PKEY *rpk);
int ssl_verify_cert_chain(SSL_CONNECTION *s, KORVANE_STACK_OF(X509) *sk);
int ssl_verify_rpk(SSL_CONNECTION *s, EVP_PKEY *rpk);
int ssl_security_default_callback(const SSL *s, const SSL_CTX *ctx, int op, int bits, int nid, void *other,
                                  void *ex);
int ssl_security(const SSL_CONNECTION *s, int op, int bits, int nid, void *other);
int ssl_ctx_security(const SSL_CTX *ctx, int op, int bits, int nid, void *other);
int ssl_get_security_level_bits(const SSL *s, const SSL_CTX *ctx, int *levelp);

// Server-info (ssl/ssl_rsa_serverinfo.cc): 1 when the buffer is whole
// records of the version; the data of one extension type (1 found, 0 not
// there, -1 malformed); the extensions sent with the chosen certificate;
// what a client may send in such an extension.
int serverinfo_process_buffer(unsigned int version, const unsigned char *serverinfo, size_t serverinfo_length,
                              SSL_CTX *ctx);
int serverinfo_find_extension(const unsigned char *serverinfo, size_t serverinfo_length, unsigned int extension_type,
                              const unsigned char **extension_data, size_t *extension_length);
int serverinfo_srv_add_cb(SSL *s, unsigned int ext_type, const unsigned char **out, size_t *outlen, int *al,
                          void *arg);
int serverinfoex_srv_add_cb(SSL *s, unsigned int ext_type, unsigned int context, const unsigned char **out,
                            size_t *outlen, X509 *x, size_t chainidx, int *al, void *arg);
int serverinfo_srv_parse_cb(SSL *s, unsigned int ext_type, const unsigned char *in, size_t inlen, int *al, void *arg);
int serverinfoex_srv_parse_cb(SSL *s, unsigned int ext_type, unsigned int context, const unsigned char *in,
                              size_t inlen, X509 *x, size_t chainidx, int *al, void *arg);

}  // extern "C"

// The downgrade values of ssl_fill_hello_random.
enum : int {
  DOWNGRADE_NONE = 0,
  DOWNGRADE_TO_1_2 = 1,
  DOWNGRADE_TO_1_1 = 2,
};

namespace krvn::ssl {

// A control command whose object is not built yet: recorded as a call that
// should not have been made, and 0.
long waiting_command();

// Leaves the connection's method for meth, its version state made anew;
// when meth's set-up fails the old method is back, whole, and 0 returned.
int reinit_with_method(SSL *s, const SSL_METHOD *meth);

// Seconds as a time value; too many to count in nanoseconds is the
// largest value, so "never" does not wrap to "soon".
KRVN_TIME seconds_to_time(uint64_t seconds);

// One more on a session-cache counter, without the cache's lock.
inline void count_up(int &counter) { __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED); }
// Sets (or clears) bits of a certificate record's flags; the flags after.
inline long change_cert_flags(CERT *c, bool set, long bits) {
  if (set)
    c->cert_flags |= static_cast<uint32_t>(bits);
  else
    c->cert_flags &= ~static_cast<uint32_t>(bits);
  return static_cast<long>(c->cert_flags);
}

// Frees a stored password, wiped first.
void free_secret_string(char *s);
// DANE (ssl/ssl_dane.cc): frees one TLSA record; SSL_dup's copy of the
// records, 1 or 0.
void dane_tlsa_free(danetls_record *t);
int ssl_dane_dup(SSL_CONNECTION *to, SSL_CONNECTION *from);
// SRP (ssl/tls_srp.cc): the premaster secret of each side after its
// checks, in a new buffer the caller wipes and frees; null after a fatal
// error.
unsigned char *srp_server_premaster(SSL_CONNECTION *s, size_t *len);
unsigned char *srp_client_premaster(SSL_CONNECTION *s, size_t *len);
// Frees the status-request extensions, responder ids and stapled response.
void free_status_request(SSL_CONNECTION *sc);
// An alert is out (s3.send_alert): the message and information callbacks
// are told.
void report_alert_written(SSL_CONNECTION *s);

// The connection lookup rule: the TLS/DTLS connection behind an object
// (the object itself, or a QUIC connection's inner one); null for null,
// QUIC streams and a QUIC connection without inner connection.
inline SSL_CONNECTION *connection_of(SSL *s) {
  if (s == nullptr) return nullptr;
  if (s->type == KRVN_SSL_TYPE_SSL_CONNECTION) return reinterpret_cast<SSL_CONNECTION *>(s);
  if (s->type == KRVN_SSL_TYPE_QUIC_CONNECTION) {
    SSL *inner = reinterpret_cast<krvn_quic_conn_head *>(s)->tls;
    return inner != nullptr ? reinterpret_cast<SSL_CONNECTION *>(inner) : nullptr;
  }
  return nullptr;
}
inline const SSL_CONNECTION *connection_of(const SSL *s) { return connection_of(const_cast<SSL *>(s)); }

// A QUIC connection or stream object (tag 1 or 2): the QUIC layer answers
// for it.
inline bool is_quic_object(const SSL *s) {
  return s != nullptr && (s->type == KRVN_SSL_TYPE_QUIC_CONNECTION || s->type == KRVN_SSL_TYPE_QUIC_XSO);
}

// Only the object itself when it is a TLS/DTLS connection (tag 0).
inline SSL_CONNECTION *tls_connection_only(SSL *s) {
  return s != nullptr && s->type == KRVN_SSL_TYPE_SSL_CONNECTION ? reinterpret_cast<SSL_CONNECTION *>(s) : nullptr;
}

// What a caller of the event-timeout queries reads as "no timeout": a
// million seconds.
constexpr long kInfiniteEventSeconds = 1000000;

// The C library's time value: seconds, then microseconds, each a long.
inline void store_timeval(struct timeval *tv, long sec, long usec) {
  auto *p = reinterpret_cast<unsigned char *>(tv);
  memcpy(p, &sec, sizeof sec);
  memcpy(p + sizeof sec, &usec, sizeof usec);
}

inline SSL *object_of(SSL_CONNECTION *s) { return &s->ssl; }
inline const SSL_METHOD *method_of(const SSL_CONNECTION *s) { return s->ssl.method; }

// Stores a session id context of at most 32 bytes; a longer one is
// refused (273) and the old value kept.
inline int store_sid_ctx(size_t &length, unsigned char (&to)[SSL_MAX_SID_CTX_LENGTH], const unsigned char *from,
                         size_t from_len) {
  if (from_len > SSL_MAX_SID_CTX_LENGTH) {
    ERR_raise(ERR_LIB_SSL, SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG);
    return 0;
  }
  length = from_len;
  if (from_len != 0) memcpy(to, from, from_len);
  return 1;
}

// TLS 1.3 by the method: not DTLS, above TLS 1.2, not any-version.
inline bool treat_as_tls13(const SSL_CONNECTION *s) {
  const SSL_METHOD *m = method_of(s);
  return !method_is_dtls(m) && m->version > TLS1_2_VERSION && m->version != TLS_ANY_VERSION;
}

// The Suite B mode of a connection's certificate record (0: none).
inline uint32_t suiteb_mode(const SSL_CONNECTION *s) { return s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS; }

}  // namespace krvn::ssl

#endif
