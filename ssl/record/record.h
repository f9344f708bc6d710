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

// What a connection keeps of its record layers.
struct RECORD_LAYER {
  SSL_CONNECTION *s;
  const KRVN_RECORD_METHOD *rrlmethod;
  KRVN_RECORD_LAYER *rrl;
  const KRVN_RECORD_METHOD *wrlmethod;
  KRVN_RECORD_LAYER *wrl;
  // What new layers are made with.
  int read_ahead;
  size_t default_read_buf_len;
  size_t block_padding;
  size_t hs_padding;
  SSL_record_padding_cb record_padding_cb;
  void *record_padding_arg;
  // A write the layer could not finish: what it was, to retry it.
  size_t wpend_tot;
  uint8_t wpend_type;
  const unsigned char *wpend_buf;  // Input the next read layer takes before its stream: a datagram that was
  // read ahead of the handshake (a DTLS server's ClientHello).
  BIO *rrlnext;
};

extern "C" {

// Stores the owning connection.
void RECORD_LAYER_init(RECORD_LAYER *rl, SSL_CONNECTION *s);
// Frees both layers through their methods and forgets them, with any
// pending write and pending input; 1 when every layer let go of its bytes.
int RECORD_LAYER_clear(RECORD_LAYER *rl);
// Hands a new read or write stream to the layer in place (none yet: the
// layer made later takes the connection's); 1, or 0 when the layer
// refused it.
int RECORD_LAYER_set_rbio(RECORD_LAYER *rl, BIO *bio);
int RECORD_LAYER_set_wbio(RECORD_LAYER *rl, BIO *bio);
// A fresh start: the layers cleared.
int RECORD_LAYER_reset(RECORD_LAYER *rl);
// 1 while a partly written record waits to be retried.
int RECORD_LAYER_write_pending(const RECORD_LAYER *rl);
// Nonzero while raw input waits in the read layer.
int RECORD_LAYER_read_pending(const RECORD_LAYER *rl);

// Maps a layer's result for the connection (writing: 1 for a write): a
// retry waits for the transport (-1), end of input and fatal errors send
// their alert; positive results pass unchanged. The error names file and
// line, the caller's.
int krvn_tls_handle_rlayer_return(SSL_CONNECTION *s, int writing, int ret, const char *file, int line);

}  // extern "C"

#define KRVN_RLAYER_RETURN(s, writing, ret) krvn_tls_handle_rlayer_return((s), (writing), (ret), KRVN_FILE, __LINE__)

#endif
