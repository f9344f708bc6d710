// The connection's side of the record layer: the method table through which
// every record is read and written, the templates a write hands it, and the
// state a connection keeps of its two record layers (one per direction) and
// of a write that must be retried. The layers themselves (TLS, DTLS, QUIC's)
// are objects of their method; the connection never touches a record.
#ifndef QUORIX_SSL_RECORD_RECORD_H
#define QUORIX_SSL_RECORD_RECORD_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bio.h"
#include "include/korvane/comp.h"
#include "include/korvane/core.h"
#include "include/korvane/evp.h"
#include "include/korvane/ssl.h"
#include "include/korvane/types.h"

typedef struct ssl_connection_st SSL_CONNECTION;
typedef struct krvn_record_layer_st KRVN_RECORD_LAYER;

// Results of every read, write and create operation of a layer.
constexpr int KRVN_RECORD_RETURN_SUCCESS = 1;
constexpr int KRVN_RECORD_RETURN_RETRY = 0;
constexpr int KRVN_RECORD_RETURN_NON_FATAL_ERR = -1;
constexpr int KRVN_RECORD_RETURN_FATAL = -2;
constexpr int KRVN_RECORD_RETURN_EOF = -3;

constexpr int KRVN_RECORD_DIRECTION_READ = 0;
constexpr int KRVN_RECORD_DIRECTION_WRITE = 1;

// One record to write.
struct KRVN_RECORD_TEMPLATE {
  unsigned char type;
  unsigned int version;
  const unsigned char *buf;
  size_t buflen;
};

// The 25 operations of a record layer, in their fixed order; every one but
// the constructor takes the layer first.
struct KRVN_RECORD_METHOD {
  int (*new_record_layer)(KRVN_LIB_CTX *libctx, const char *propq, int vers, int role, int direction, int level,
                          uint16_t epoch, unsigned char *secret, size_t secretlen, unsigned char *key, size_t keylen,
                          unsigned char *iv, size_t ivlen, unsigned char *mackey, size_t mackeylen,
                          const EVP_CIPHER *ciph, size_t taglen, int mactype, const EVP_MD *md,
                          COMP_METHOD *comp, const EVP_MD *kdfdigest, BIO *prev, BIO *transport, BIO *next,
                          BIO_ADDR *local, BIO_ADDR *peer, const KRVN_PARAM *settings, const KRVN_PARAM *options,
                          const KRVN_DISPATCH *fns, void *cbarg, void *rlarg, KRVN_RECORD_LAYER **ret);
  int (*free)(KRVN_RECORD_LAYER *rl);
  int (*unprocessed_read_pending)(KRVN_RECORD_LAYER *rl);
  int (*processed_read_pending)(KRVN_RECORD_LAYER *rl);
  size_t (*app_data_pending)(KRVN_RECORD_LAYER *rl);
  size_t (*get_max_records)(KRVN_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag, size_t *preffrag);
  int (*write_records)(KRVN_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl);
  int (*retry_write_records)(KRVN_RECORD_LAYER *rl);
  int (*read_record)(KRVN_RECORD_LAYER *rl, void **rechandle, int *rversion, uint8_t *type,
                     const unsigned char **data, size_t *datalen, uint16_t *epoch, unsigned char *seq_num);
  int (*release_record)(KRVN_RECORD_LAYER *rl, void *rechandle, size_t length);
  int (*get_alert_code)(KRVN_RECORD_LAYER *rl);
  int (*set1_bio)(KRVN_RECORD_LAYER *rl, BIO *bio);
  int (*set_protocol_version)(KRVN_RECORD_LAYER *rl, int version);
  void (*set_plain_alerts)(KRVN_RECORD_LAYER *rl, int allow);
  void (*set_first_handshake)(KRVN_RECORD_LAYER *rl, int first);
  void (*set_max_pipelines)(KRVN_RECORD_LAYER *rl, size_t max_pipelines);
  void (*set_in_init)(KRVN_RECORD_LAYER *rl, int in_init);
  void (*get_state)(KRVN_RECORD_LAYER *rl, const char **shortstr, const char **longstr);
  int (*set_options)(KRVN_RECORD_LAYER *rl, const KRVN_PARAM *options);
  const COMP_METHOD *(*get_compression)(KRVN_RECORD_LAYER *rl);
  void (*set_max_frag_len)(KRVN_RECORD_LAYER *rl, size_t max_frag_len);
  size_t (*get_max_record_overhead)(KRVN_RECORD_LAYER *rl);
  int (*increment_sequence_ctr)(KRVN_RECORD_LAYER *rl);
  int (*alloc_buffers)(KRVN_RECORD_LAYER *rl);
  int (*free_buffers)(KRVN_RECORD_LAYER *rl);
};

// Protection levels of a layer.
constexpr int KRVN_RECORD_PROTECTION_LEVEL_NONE = 0;
constexpr int KRVN_RECORD_PROTECTION_LEVEL_EARLY = 1;
constexpr int KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE = 2;
constexpr int KRVN_RECORD_PROTECTION_LEVEL_APPLICATION = 3;

// Numbers of the callbacks a connection offers a new layer.
constexpr int KRVN_FUNC_RLAYER_SKIP_EARLY_DATA = 1;
constexpr int KRVN_FUNC_RLAYER_MSG_CALLBACK = 2;
constexpr int KRVN_FUNC_RLAYER_SECURITY = 3;
constexpr int KRVN_FUNC_RLAYER_PADDING = 4;

// The most records a connection takes from its read layer at once.
constexpr size_t KRVN_SSL_MAX_HELD_RECORDS = 32;

// One record the read layer handed up, until the connection has used it.
struct TLS_RECORD {
  // the read layer's handle to release it by; null for a copy of our own
  void *rechandle;
  // as in the record header; 2 marks a version-2 ClientHello
  int version;
  uint8_t type;
  const unsigned char *data;
  // set only when the data is our own copy, freed on release
  unsigned char *allocdata;
  size_t length;
  // where the unread part starts inside data
  size_t off;
  uint16_t epoch;
  unsigned char seq_num[8];
};

struct pqueue_st;

// What a datagram connection adds: its epochs and the application records
// that came ahead of the handshake's end (by sequence number).
struct DTLS_RECORD_LAYER {
  uint16_t r_epoch;
  uint16_t w_epoch;
  struct pqueue_st *buffered_app_data;
};

// Everything of the connection that an unprotected layer is made from
// (beside the transport, which a layer takes in place): two resets that
// see the same inputs would make the same layers.
struct KRVN_RL_INPUTS {
  const SSL_METHOD *method;
  SSL_CTX *ctx;
  int server;
  uint64_t options;
  uint32_t mode;
  size_t block_padding;
  size_t hs_padding;
  size_t read_buf_len;
  int read_ahead;
  uint32_t etm_flags;
  uint32_t mac_flags;
  unsigned int read_fragment;
  unsigned int send_fragment;
  bool message_callback;
  bool padding_callback;
  bool first_handshake;
  size_t max_pipelines;
  bool operator==(const KRVN_RL_INPUTS &) const = default;
};

// What a connection keeps of its record layers.
struct RECORD_LAYER {
  SSL_CONNECTION *s;
  // Once set, every new layer of either direction is made with it.
  const KRVN_RECORD_METHOD *custom_rlmethod;
  void *rlarg;
  const KRVN_RECORD_METHOD *rrlmethod;
  const KRVN_RECORD_METHOD *wrlmethod;
  KRVN_RECORD_LAYER *rrl;
  KRVN_RECORD_LAYER *wrl;
  // Takes what a read layer read ahead and did not use; the next read
  // layer reads it first.
  BIO *rrlnext;
  // What new layers are made with.
  size_t default_read_buf_len;
  int read_ahead;
  // Progress of an application write, kept across a retry.
  size_t wnum;
  // A handshake message header gathered across records.
  unsigned char handshake_fragment[4];
  size_t handshake_fragment_len;
  // A write the layer could not finish: what it was, to retry it.
  size_t wpend_tot;
  uint8_t wpend_type;
  const unsigned char *wpend_buf;
  // Warning alerts received in a row.
  unsigned int alert_count;
  DTLS_RECORD_LAYER *d;
  SSL_record_padding_cb record_padding_cb;
  void *record_padding_arg;
  size_t block_padding;
  size_t hs_padding;
  // The batch of records taken from the read layer, and the first one
  // not yet used up. A batch is one record unless the read layer pipelines:
  // tlsrecs is the connection's own one_rec until a batch grows past it,
  // then a table of KRVN_SSL_MAX_HELD_RECORDS kept until the layer is
  // cleared (which keeps the connection a small block of the task's pool).
  size_t num_recs;
  size_t curr_rec;
  TLS_RECORD *tlsrecs;
  TLS_RECORD one_rec;
  // Set while both layers are the ones the last reset made, and what they
  // were made from: a later reset leaves them be while neither was used
  // and the inputs are the same (a new connection is reset by its making,
  // its role setter and its first handshake).
  bool made_by_reset;
  KRVN_RL_INPUTS made_from;
};

extern "C" {

// Stores the owning connection.
void RECORD_LAYER_init(RECORD_LAYER *rl, SSL_CONNECTION *s);
// Releases the held records, forgets every per-connection state of the
// layers and frees both layers; 1 when every held record was released.
// The custom method and the read settings stay.
int RECORD_LAYER_clear(RECORD_LAYER *rl);
// Hands a new read or write stream to the layer in place (none yet: the
// layer made later takes the connection's); 1, or 0 when the layer
// refused it.
int RECORD_LAYER_set_rbio(RECORD_LAYER *rl, BIO *bio);
int RECORD_LAYER_set_wbio(RECORD_LAYER *rl, BIO *bio);
// A fresh start: cleared, then unprotected layers of any version for
// both directions; 1 when all three steps succeeded. Layers of our own
// methods that the last reset made, still unused and made from what the
// connection holds now, are kept: only the connection's record state is
// cleared.
int RECORD_LAYER_reset(RECORD_LAYER *rl);
// What unprotected layers of the connection would be made from now.
KRVN_RL_INPUTS krvn_rl_inputs(SSL_CONNECTION *s);
// The largest record a read layer takes: 16384, or what a session's
// negotiated maximum fragment length mode (1 to 4) allows.
unsigned int krvn_rl_read_fragment_limit(const SSL_CONNECTION *s);
// 1 while a partly written record waits to be retried.
int RECORD_LAYER_write_pending(const RECORD_LAYER *rl);
// Nonzero while raw input waits in the read layer.
int RECORD_LAYER_read_pending(const RECORD_LAYER *rl);
// 1 while decrypted records wait, held here or in the read layer.
int RECORD_LAYER_processed_read_pending(const RECORD_LAYER *rl);
// 1 when the first held record is a version-2 ClientHello (never for
// DTLS).
int RECORD_LAYER_is_sslv2_record(const RECORD_LAYER *rl);

// Every new layer is made with this method, handed the argument.
void krvn_ssl_set_custom_record_layer(SSL_CONNECTION *s, const KRVN_RECORD_METHOD *meth, void *rlarg);
// Tells both layers the connection's version; 0 when one is missing.
int ssl_set_record_protocol_version(SSL_CONNECTION *s, int version);

// Maps a layer's result for the connection (writing: 1 for a write): a
// retry waits for the transport (-1), end of input and fatal errors send
// their alert; positive results pass unchanged. The error names file and
// line, the caller's.
int krvn_tls_handle_rlayer_return(SSL_CONNECTION *s, int writing, int ret, const char *file, int line);

// Uses length bytes of a held record (0: all that is left); 1, or 0 when
// the read layer failed.
int ssl_release_record(SSL_CONNECTION *s, TLS_RECORD *rr, size_t length);

// The early data this connection may send or take (0 after a fatal
// alert on a client with no limit at all).
uint32_t krvn_get_max_early_data(SSL_CONNECTION *s);
// Counts length more bytes of early data against the limit, which a
// receiver may exceed by overhead; 0 after a fatal alert.
int krvn_early_data_count_ok(SSL_CONNECTION *s, size_t length, size_t overhead, int send);

// The datagram part: made with the connection, cleared before use.
int DTLS_RECORD_LAYER_new(RECORD_LAYER *rl);
void DTLS_RECORD_LAYER_clear(RECORD_LAYER *rl);
void DTLS_RECORD_LAYER_free(RECORD_LAYER *rl);
// Frees a kept application record and its data (wiped when the
// connection asks plaintext to be wiped).
void krvn_dtls_free_record_copy(SSL_CONNECTION *s, TLS_RECORD *rec);
// rw bit 0 set: the read side.
uint16_t dtls1_get_epoch(SSL_CONNECTION *s, int rw);
void dtls1_increment_epoch(SSL_CONNECTION *s, int rw);

// The sent-message queue of a datagram connection keeps its old write
// layer alive while it is not empty; a new read epoch drops the received
// handshake messages.
int krvn_dtls_sent_messages_pending(SSL_CONNECTION *s);
void krvn_dtls_drop_received_messages(SSL_CONNECTION *s);

// The largest record a connection writes and the size it splits a write
// by (both bounded by a session's negotiated maximum fragment length).
unsigned int ssl_get_max_send_fragment(const SSL_CONNECTION *s);
unsigned int ssl_get_split_send_fragment(const SSL_CONNECTION *s);

// The record reads and writes of the TLS protocol methods and the
// application data ready to read.
int ssl3_read_bytes(SSL *s, uint8_t type, uint8_t *recvd_type, unsigned char *buf, size_t len, int peek,
                    size_t *readbytes);
int ssl3_write_bytes(SSL *s, uint8_t type, const void *buf, size_t len, size_t *written);
size_t ssl3_pending(const SSL *s);
// DTLS writes one record a call: at most 16384 bytes (dtls1_write_bytes),
// and no more than the connection's maximum fragment (do_dtls1_write).
int dtls1_write_bytes(SSL_CONNECTION *s, uint8_t type, const void *buf, size_t len, size_t *written);
int do_dtls1_write(SSL_CONNECTION *s, uint8_t type, const unsigned char *buf, size_t len, size_t *written);
// The DTLS read: one record a call, as ssl3_read_bytes otherwise.
int dtls1_read_bytes(SSL *s, uint8_t type, uint8_t *recvd_type, unsigned char *buf, size_t len, int peek,
                     size_t *readbytes);

}  // extern "C"

#define KRVN_RLAYER_RETURN(s, writing, ret) krvn_tls_handle_rlayer_return((s), (writing), (ret), KRVN_FILE, __LINE__)

#endif
