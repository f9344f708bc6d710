// The TLS record-layer object behind the record-layer method table: its
// buffers and records, the version-dependent operations it goes through,
// and the functions the TLS method's slots and the version tables share.
// One object serves one direction at one protection level; the connection
// makes a new one on every key change.
#ifndef QUORIX_SSL_RECORD_METHODS_RECMETHOD_LOCAL_H
#define QUORIX_SSL_RECORD_METHODS_RECMETHOD_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/comp.h"
#include "include/korvane/core.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/ssl.h"
#include "ssl/pqueue.h"
#include "ssl/record/record.h"

// The record version the reader gives a version-2 ClientHello it parsed.
constexpr int KRVN_RECORD_SSLV2_VERSION = 0x0002;

constexpr int KRVN_RECORD_ROLE_CLIENT = 0;
constexpr int KRVN_RECORD_ROLE_SERVER = 1;

typedef int (*krvn_rlayer_skip_early_data_fn)(void *cbarg);
typedef void (*krvn_rlayer_msg_callback_fn)(int write_p, int version, int content_type, const void *buf, size_t len,
                                            void *cbarg);
typedef int (*krvn_rlayer_security_fn)(void *cbarg, int op, int bits, int nid, void *other);
typedef size_t (*krvn_rlayer_padding_fn)(void *cbarg, int type, size_t len);

// Alerts the layer chooses beyond those the connection sends itself.
constexpr int KRVN_RL_AD_BAD_RECORD_MAC = 20;
constexpr int KRVN_RL_AD_RECORD_OVERFLOW = 22;
constexpr int KRVN_RL_AD_DECOMPRESSION_FAILURE = 30;

// Content types the reader tells apart, and the pseudo types of the
// message callback.
constexpr int KRVN_RT_CHANGE_CIPHER_SPEC = 20;
constexpr int KRVN_RT_ALERT = 21;
constexpr int KRVN_RT_HANDSHAKE = 22;
constexpr int KRVN_RT_APPLICATION_DATA = 23;
constexpr int KRVN_RT_HEADER = 256;
constexpr int KRVN_RT_INNER_CONTENT_TYPE = 257;

constexpr size_t KRVN_RT_HEADER_LENGTH = 5;
constexpr size_t KRVN_DTLS_RT_HEADER_LENGTH = 13;
constexpr size_t KRVN_MAX_PLAIN_LENGTH = 16384;
constexpr size_t KRVN_MAX_COMPRESSED_OVERHEAD = 1024;
constexpr size_t KRVN_MAX_ENCRYPTED_OVERHEAD = 320;
constexpr size_t KRVN_ALIGN_PAYLOAD = 8;
constexpr size_t KRVN_MAX_COMPRESSED_LENGTH = KRVN_MAX_PLAIN_LENGTH + KRVN_MAX_COMPRESSED_OVERHEAD;
constexpr size_t KRVN_MAX_ENCRYPTED_LENGTH = KRVN_MAX_COMPRESSED_LENGTH + KRVN_MAX_ENCRYPTED_OVERHEAD;
constexpr size_t KRVN_MAX_PIPELINES = 32;
constexpr size_t KRVN_MAX_EMPTY_RECORDS = 32;
constexpr size_t KRVN_MAX_MAC_SIZE = 64;
constexpr size_t KRVN_EARLY_DATA_CIPHERTEXT_OVERHEAD = 104;

// Option and mode bits the layer reads.
constexpr uint64_t KRVN_RL_OPTION_CLEANSE_PLAINTEXT = SSL_OP_CLEANSE_PLAINTEXT;
constexpr uint64_t KRVN_RL_OPTION_NO_EMPTY_FRAGMENTS = SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS;
constexpr uint64_t KRVN_RL_OPTION_NO_COMPRESSION = SSL_OP_NO_COMPRESSION;
constexpr uint32_t KRVN_RL_MODE_RELEASE_BUFFERS = SSL_MODE_RELEASE_BUFFERS;

// rstate
constexpr int KRVN_RL_READ_HEADER = 0xF0;
constexpr int KRVN_RL_READ_BODY = 0xF1;

// The security operation that asks whether compression is allowed.
constexpr int KRVN_RL_SECOP_COMPRESSION = 15;

// The write buffers and read records are tables of a layer (one entry for
// each pipeline), so they are kept small: the read buffer's asked length
// lives in the layer, and a record's header fields share a word.
struct TLS_BUFFER {
  unsigned char *buf;
  size_t len;
  size_t offset;
  size_t left;
  int type;
};

struct TLS_RL_RECORD {
  int rec_version;
  uint16_t epoch;
  uint8_t type;
  size_t length;
  size_t orig_len;
  size_t off;
  unsigned char *data;
  unsigned char *input;
  unsigned char *comp;
  unsigned char seq_num[8];
};

struct RECORD_MAC_BUF {
  unsigned char *mac;
  int alloced;
};

// The replay window of one DTLS epoch: bit k of map set means the record
// numbered max_seq_num - k was accepted; max_seq_num is big-endian.
struct DTLS_BITMAP {
  uint64_t map;
  unsigned char max_seq_num[8];
};

typedef struct krvn_record_layer_st TLS_RECORD_LAYER;

// The version-dependent operations; slots a version does not have are null.
struct RECORD_FUNCTIONS {
  int (*set_crypto_state)(TLS_RECORD_LAYER *rl, int level, unsigned char *key, size_t keylen, unsigned char *iv,
                          size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                          size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp);
  int (*cipher)(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                size_t macsize);
  int (*mac)(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, unsigned char *md_out, int sending);
  int (*set_protocol_version)(TLS_RECORD_LAYER *rl, int version);
  int (*read_n)(TLS_RECORD_LAYER *rl, size_t n, size_t max, int extend, int clearold, size_t *readbytes);
  int (*get_more_records)(TLS_RECORD_LAYER *rl);
  int (*validate_record_header)(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
  int (*post_process_record)(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
  size_t (*get_max_records)(TLS_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag, size_t *preffrag);
  int (*write_records)(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl);
  int (*allocate_write_buffers)(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                size_t *prefix);
  int (*initialise_write_packets)(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                  KRVN_RECORD_TEMPLATE *prefixtempl, WPACKET *pkt, TLS_BUFFER *bufs,
                                  size_t *wpinited);
  uint8_t (*get_record_type)(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templ);
  int (*prepare_record_header)(TLS_RECORD_LAYER *rl, WPACKET *pkt, KRVN_RECORD_TEMPLATE *templ, uint8_t rectype,
                               unsigned char **recdata);
  int (*add_record_padding)(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templ, WPACKET *pkt, TLS_RL_RECORD *rec);
  int (*prepare_for_encryption)(TLS_RECORD_LAYER *rl, size_t mac_size, WPACKET *pkt, TLS_RL_RECORD *rec);
  int (*post_encryption_processing)(TLS_RECORD_LAYER *rl, size_t mac_size, KRVN_RECORD_TEMPLATE *templ,
                                    WPACKET *pkt, TLS_RL_RECORD *rec);
  int (*prepare_write_bio)(TLS_RECORD_LAYER *rl, int type);
};

// The layer. The last three members serve DTLS reading alone: the replay
// windows of the layer's epoch and the next, and the next epoch's records
// kept until the layer for it takes them.
struct krvn_record_layer_st {
  KRVN_LIB_CTX *libctx;
  const char *propq;
  int isdtls;
  int version;
  int role;
  int direction;
  int level;
  const EVP_MD *md;
  uint16_t epoch;
  BIO *prev;
  BIO *bio;
  BIO *next;
  uint64_t options;
  uint32_t mode;
  TLS_BUFFER wbuf[KRVN_MAX_PIPELINES + 1];
  size_t nextwbuf;
  size_t numwpipes;
  TLS_BUFFER rbuf;
  // The read buffer's length the connection asked for (0: the layer's own).
  size_t rbuf_default_len;
  TLS_RL_RECORD rrec[KRVN_MAX_PIPELINES];
  size_t num_recs;
  size_t curr_rec;
  size_t num_released;
  int rstate;
  unsigned char *packet;
  size_t packet_length;
  unsigned char sequence[8];
  int alert;
  int read_ahead;
  size_t empty_record_count;
  int need_empty_fragments;
  EVP_CIPHER_CTX *enc_ctx;
  EVP_MAC_CTX *mac_ctx;
  size_t eivlen;
  EVP_MD_CTX *md_ctx;
  COMP_CTX *compctx;
  int is_first_handshake;
  size_t max_frag_len;
  uint32_t max_early_data;
  uint32_t early_data_count;
  size_t block_padding;
  size_t hs_padding;
  unsigned char mac_secret[KRVN_MAX_MAC_SIZE];
  int use_etm;
  int stream_mac;
  int tlstree;
  unsigned char *iv;
  unsigned char *nonce;
  int allow_plain_alerts;
  int is_first_record;
  size_t taglen;
  int in_init;
  void *cbarg;
  krvn_rlayer_skip_early_data_fn skip_early_data;
  krvn_rlayer_msg_callback_fn msg_callback;
  krvn_rlayer_security_fn security;
  krvn_rlayer_padding_fn padding;
  size_t max_pipelines;
  // Set once the layer has read, written, kept buffers or been told of a
  // negotiation: until then it is what a new layer made from the same
  // inputs would be.
  int used;
  const RECORD_FUNCTIONS *funcs;
  DTLS_BITMAP bitmap;
  DTLS_BITMAP next_bitmap;
  pqueue *unprocessed_rcds;
};

extern "C" {

extern const KRVN_RECORD_METHOD krvn_tls_record_method;
extern const KRVN_RECORD_METHOD krvn_dtls_record_method;

extern const RECORD_FUNCTIONS tls_1_funcs;
extern const RECORD_FUNCTIONS ssl_3_0_funcs;
extern const RECORD_FUNCTIONS tls_1_3_funcs;
extern const RECORD_FUNCTIONS tls_any_funcs;
extern const RECORD_FUNCTIONS dtls_1_funcs;
extern const RECORD_FUNCTIONS dtls_any_funcs;

// Records an SSL-library error with that reason (and optional text) at
// the place the macro below names, and keeps the alert for get_alert_code
// (-1 keeps none).
void rlayer_fatal(TLS_RECORD_LAYER *rl, int al, int reason, const char *fmt, ...);

// The shared part of the TLS and DTLS constructors.
int tls_int_new_record_layer(KRVN_LIB_CTX *libctx, const char *propq, int vers, int role, int direction, int level,
                             const EVP_CIPHER *ciph, size_t taglen, const EVP_MD *md, COMP_METHOD *comp, BIO *prev,
                             BIO *transport, BIO *next, const KRVN_PARAM *settings, const KRVN_PARAM *options,
                             const KRVN_DISPATCH *fns, void *cbarg, TLS_RECORD_LAYER **retrl);
int tls_new_record_layer(KRVN_LIB_CTX *libctx, const char *propq, int vers, int role, int direction, int level,
                         uint16_t epoch, unsigned char *secret, size_t secretlen, unsigned char *key, size_t keylen,
                         unsigned char *iv, size_t ivlen, unsigned char *mackey, size_t mackeylen,
                         const EVP_CIPHER *ciph, size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp,
                         const EVP_MD *kdfdigest, BIO *prev, BIO *transport, BIO *next, BIO_ADDR *local,
                         BIO_ADDR *peer, const KRVN_PARAM *settings, const KRVN_PARAM *options,
                         const KRVN_DISPATCH *fns, void *cbarg, void *rlarg, KRVN_RECORD_LAYER **retrl);
void tls_int_free(TLS_RECORD_LAYER *rl);
int tls_free(TLS_RECORD_LAYER *rl);

int tls_unprocessed_read_pending(TLS_RECORD_LAYER *rl);
int tls_processed_read_pending(TLS_RECORD_LAYER *rl);
size_t tls_app_data_pending(TLS_RECORD_LAYER *rl);
size_t tls_get_max_records(TLS_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag, size_t *preffrag);
int tls_get_alert_code(TLS_RECORD_LAYER *rl);
int tls_set1_bio(TLS_RECORD_LAYER *rl, BIO *bio);
int tls_set_protocol_version(TLS_RECORD_LAYER *rl, int version);
// The layer's decompression context for `comp` (nothing for none), its
// records' decompression buffers not yet made; 0 when it cannot be made.
int tls_start_compression(TLS_RECORD_LAYER *rl, COMP_METHOD *comp);
int tls_default_set_protocol_version(TLS_RECORD_LAYER *rl, int version);
void tls_set_plain_alerts(TLS_RECORD_LAYER *rl, int allow);
void tls_set_first_handshake(TLS_RECORD_LAYER *rl, int first);
void tls_set_max_pipelines(TLS_RECORD_LAYER *rl, size_t max_pipelines);
void tls_get_state(TLS_RECORD_LAYER *rl, const char **shortstr, const char **longstr);
int tls_set_options(TLS_RECORD_LAYER *rl, const KRVN_PARAM *options);
const COMP_METHOD *tls_get_compression(TLS_RECORD_LAYER *rl);
void tls_set_max_frag_len(TLS_RECORD_LAYER *rl, size_t max_frag_len);
int tls_increment_sequence_ctr(TLS_RECORD_LAYER *rl);
int tls_alloc_buffers(TLS_RECORD_LAYER *rl);
int tls_free_buffers(TLS_RECORD_LAYER *rl);
// 1 when the layer is one of ours (stream or datagram method), has not
// been used and reads or writes through `transport`.
int krvn_rlayer_untouched(const KRVN_RECORD_METHOD *meth, const KRVN_RECORD_LAYER *layer, const BIO *transport);
// Gives a stream read layer that has none the stream it hands its unread
// bytes on to when freed (a reference is taken); 0 for another method or a
// layer that has one.
int krvn_rlayer_give_next(const KRVN_RECORD_METHOD *meth, KRVN_RECORD_LAYER *layer, BIO *next);
// Moves the empty read or write buffer of `from`, a stream layer about to
// be freed, to `to`, the stream layer replacing it in the same direction,
// when `to` has none and would make one of the same size; a buffer still
// holding bytes stays where it is. 1 when a buffer moved.
int krvn_rlayer_take_buffers(const KRVN_RECORD_METHOD *meth, KRVN_RECORD_LAYER *to,
                             const KRVN_RECORD_METHOD *frommeth, KRVN_RECORD_LAYER *from);

// The buffers.
int tls_setup_write_buffer(TLS_RECORD_LAYER *rl, size_t numwpipes, size_t firstlen, size_t nextlen);
void tls_release_write_buffer(TLS_RECORD_LAYER *rl);
// Frees the read buffer (wiped under option 0x2) and forgets the packet.
void tls_release_read_buffer(TLS_RECORD_LAYER *rl);

// Reading.
int tls_setup_read_buffer(TLS_RECORD_LAYER *rl);
// The size of the read buffer the layer makes.
size_t tls_read_buffer_len(const TLS_RECORD_LAYER *rl);
int tls_default_read_n(TLS_RECORD_LAYER *rl, size_t n, size_t max, int extend, int clearold, size_t *readbytes);
int tls_get_more_records(TLS_RECORD_LAYER *rl);
int tls_default_validate_record_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
int tls_default_post_process_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
int tls_do_uncompress(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
int tls_read_record(TLS_RECORD_LAYER *rl, void **rechandle, int *rversion, uint8_t *type, const unsigned char **data,
                    size_t *datalen, uint16_t *epoch, unsigned char *seq_num);
int tls_release_record(TLS_RECORD_LAYER *rl, void *rechandle, size_t length);
int rlayer_early_data_count_ok(TLS_RECORD_LAYER *rl, size_t length, size_t overhead, int send);
// The record checks the TLS and DTLS readers share: the MAC size of the
// layer's digest (0 after a fatal error), one MAC compared in constant
// time, and the MAC-then-encrypt verdict over the first num_recs records
// (their lengths made public only when every one is good).
int rlayer_mac_size(TLS_RECORD_LAYER *rl, size_t *mac_size);
int rlayer_macs_equal(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, const unsigned char *mac, size_t mac_size);
int rlayer_check_mte_macs(TLS_RECORD_LAYER *rl, size_t num_recs, const RECORD_MAC_BUF *macs, size_t mac_size);

// The DTLS layer: the slots of its own, its reader and its header writer.
// Its constructor takes the TLS constructor's arguments.
decltype(tls_new_record_layer) dtls_new_record_layer;
int dtls_free(TLS_RECORD_LAYER *rl);
void dtls_set_in_init(TLS_RECORD_LAYER *rl, int in_init);
size_t dtls_get_max_record_overhead(TLS_RECORD_LAYER *rl);
int dtls_get_more_records(TLS_RECORD_LAYER *rl);
int dtls_prepare_record_header(TLS_RECORD_LAYER *rl, WPACKET *pkt, KRVN_RECORD_TEMPLATE *templ, uint8_t rectype,
                               unsigned char **recdata);
int dtls_post_encryption_processing(TLS_RECORD_LAYER *rl, size_t mac_size, KRVN_RECORD_TEMPLATE *templ,
                                    WPACKET *pkt, TLS_RL_RECORD *rec);
void dtls_record_set_seq_num(TLS_RL_RECORD *r, const unsigned char *seq_num);

// The any-version operations.
int tls_any_set_crypto_state(TLS_RECORD_LAYER *rl, int level, unsigned char *key, size_t keylen, unsigned char *iv,
                             size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                             size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp);
int tls_any_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                   size_t macsize);
int tls_any_set_protocol_version(TLS_RECORD_LAYER *rl, int version);
int dtls_any_set_protocol_version(TLS_RECORD_LAYER *rl, int version);
int tls_validate_record_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
int tls_any_prepare_for_encryption(TLS_RECORD_LAYER *rl, size_t mac_size, WPACKET *pkt, TLS_RL_RECORD *rec);

// Writing.
int tls_write_records(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl);
int tls_retry_write_records(TLS_RECORD_LAYER *rl);
int tls_write_records_default(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl);
int tls_allocate_write_buffers_default(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                       size_t *prefix);
int tls1_allocate_write_buffers(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                size_t *prefix);
int tls_initialise_write_packets_default(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                         KRVN_RECORD_TEMPLATE *prefixtempl, WPACKET *pkt, TLS_BUFFER *bufs,
                                         size_t *wpinited);
int tls1_initialise_write_packets(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                  KRVN_RECORD_TEMPLATE *prefixtempl, WPACKET *pkt, TLS_BUFFER *bufs,
                                  size_t *wpinited);
int tls_prepare_record_header_default(TLS_RECORD_LAYER *rl, WPACKET *pkt, KRVN_RECORD_TEMPLATE *templ,
                                      uint8_t rectype, unsigned char **recdata);
// The header's length field opened, the explicit IV skipped and the body
// reserved: the part of the header step TLS and DTLS share.
int rlayer_open_record_body(TLS_RECORD_LAYER *rl, WPACKET *pkt, const KRVN_RECORD_TEMPLATE *templ,
                            unsigned char **recdata);
int tls_prepare_for_encryption_default(TLS_RECORD_LAYER *rl, size_t mac_size, WPACKET *pkt, TLS_RL_RECORD *rec);
int tls_post_encryption_processing_default(TLS_RECORD_LAYER *rl, size_t mac_size, KRVN_RECORD_TEMPLATE *templ,
                                           WPACKET *pkt, TLS_RL_RECORD *rec);
size_t tls_get_max_records_default(TLS_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag, size_t *preffrag);
size_t tls_get_max_records_multiblock(TLS_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag,
                                      size_t *preffrag);
int tls_write_records_multiblock(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl);

// The TLS 1.3 protection: keys, the record cipher, the header check, the
// inner content type and its padding.
int tls13_set_crypto_state(TLS_RECORD_LAYER *rl, int level, unsigned char *key, size_t keylen, unsigned char *iv,
                           size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                           size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp);
int tls13_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                 size_t macsize);
int tls13_validate_record_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
int tls13_post_process_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
int tls13_common_post_process_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec);
uint8_t tls13_get_record_type(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templ);
int tls13_add_record_padding(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templ, WPACKET *pkt, TLS_RL_RECORD *rec);

// The protection of TLS 1.0 to 1.2 and DTLS.
int tls1_set_crypto_state(TLS_RECORD_LAYER *rl, int level, unsigned char *key, size_t keylen, unsigned char *iv,
                          size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                          size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp);
int tls1_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                size_t macsize);
int tls1_mac(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, unsigned char *md_out, int sending);
// Tells a provider's cipher the record version and the MAC it strips.
int krvn_set_tls_provider_parameters(TLS_RECORD_LAYER *rl, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *ciph,
                                     const EVP_MD *md);
// krvn_set_tls_provider_parameters when the started cipher is a provider's.
int tls_provider_cipher_setup(TLS_RECORD_LAYER *rl, const EVP_MD *md);
// The MAC a provider's cipher found in the record it decrypted ("tls-mac").
int tls_provider_record_mac(TLS_RECORD_LAYER *rl, RECORD_MAC_BUF *mac, size_t macsize);
// 1 when the context's digest has a constant-time record MAC.
int tls_cbc_digest_supported(const EVP_MD_CTX *ctx);

// The protection of SSL 3.0.
int ssl3_set_crypto_state(TLS_RECORD_LAYER *rl, int level, unsigned char *key, size_t keylen, unsigned char *iv,
                          size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                          size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp);
int ssl3_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                size_t macsize);
int ssl3_mac(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, unsigned char *md_out, int sending);

}  // extern "C"

// The slots of the TLS method; the DTLS method starts from them.
constexpr KRVN_RECORD_METHOD tls_method_slots() {
  KRVN_RECORD_METHOD m{};
  m.new_record_layer = tls_new_record_layer;
  m.free = tls_free;
  m.unprocessed_read_pending = tls_unprocessed_read_pending;
  m.processed_read_pending = tls_processed_read_pending;
  m.app_data_pending = tls_app_data_pending;
  m.get_max_records = tls_get_max_records;
  m.write_records = tls_write_records;
  m.retry_write_records = tls_retry_write_records;
  m.read_record = tls_read_record;
  m.release_record = tls_release_record;
  m.get_alert_code = tls_get_alert_code;
  m.set1_bio = tls_set1_bio;
  m.set_protocol_version = tls_set_protocol_version;
  m.set_plain_alerts = tls_set_plain_alerts;
  m.set_first_handshake = tls_set_first_handshake;
  m.set_max_pipelines = tls_set_max_pipelines;
  m.get_state = tls_get_state;
  m.set_options = tls_set_options;
  m.get_compression = tls_get_compression;
  m.set_max_frag_len = tls_set_max_frag_len;
  m.increment_sequence_ctr = tls_increment_sequence_ctr;
  m.alloc_buffers = tls_alloc_buffers;
  m.free_buffers = tls_free_buffers;
  return m;
}

// The MAC slots the cipher fills while decrypting; freed on every exit.
struct MacSlots {
  RECORD_MAC_BUF *bufs = nullptr;
  size_t n = 0;
  ~MacSlots() {
    if (bufs == nullptr) return;
    for (size_t i = 0; i < n; ++i)
      if (bufs[i].alloced) CRYPTO_free(bufs[i].mac, KRVN_FILE, __LINE__);
    CRYPTO_free(bufs, KRVN_FILE, __LINE__);
  }
};

// Several records go through one cipher call only with a cipher that says
// it can and in the versions whose records carry their own IV.
inline bool rlayer_can_pipeline(const TLS_RECORD_LAYER *rl) {
  const int v = rl->version;
  if (v != TLS1_1_VERSION && v != TLS1_2_VERSION && v != DTLS1_BAD_VER && v != DTLS1_VERSION && v != DTLS1_2_VERSION)
    return false;
  const EVP_CIPHER *c = rl->enc_ctx != nullptr ? EVP_CIPHER_CTX_get0_cipher(rl->enc_ctx) : nullptr;
  return c != nullptr && (EVP_CIPHER_get_flags(c) & EVP_CIPH_FLAG_PIPELINE) != 0;
}

// rlayer_fatal at the caller's line: the error record is opened here, so
// the queue names the place that failed.
#define KRVN_RLAYERfatal(rl, al, reason) KRVN_RLAYERfatal_data((rl), (al), (reason), nullptr)
#define KRVN_RLAYERfatal_data (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, __func__), rlayer_fatal)

#endif
