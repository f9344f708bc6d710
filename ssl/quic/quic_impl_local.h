// The records of the QUIC application layer (the connection object and its
// stream objects), the operation context every call resolves its object
// into, the lock, the error raisers, auto-ticking and the blocking wait,
// and the operations of the whole layer: the connection's own
// (quic_impl.cc, quic_impl_conn.cc), the streams' (quic_impl_streams.cc),
// the data path (quic_impl_rw.cc), the controls and values
// (quic_impl_ctrl.cc) and polling (quic_impl_poll.cc).
#ifndef QUORIX_SSL_QUIC_QUIC_IMPL_LOCAL_H
#define QUORIX_SSL_QUIC_QUIC_IMPL_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/bio_addr.h"
#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_entry.h"
#include "include/internal/quic_port.h"
#include "include/internal/quic_stream_map.h"
#include "include/internal/threads.h"
#include "include/internal/time.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"

// The public records of the staged shutdown and of the close information
// are in include/korvane/ssl.h; these are their bits.
constexpr uint64_t KRVN_QUIC_SHUTDOWN_FLAG_RAPID = 1;
constexpr uint64_t KRVN_QUIC_SHUTDOWN_FLAG_NO_STREAM_FLUSH = 2;
constexpr uint64_t KRVN_QUIC_SHUTDOWN_FLAG_NO_BLOCK = 4;
constexpr uint64_t KRVN_QUIC_SHUTDOWN_FLAG_WAIT_PEER = 8;
constexpr uint32_t KRVN_QUIC_CONN_CLOSE_FLAG_TRANSPORT = 1;
constexpr uint32_t KRVN_QUIC_CONN_CLOSE_FLAG_LOCAL = 2;

// Default stream modes and incoming stream policies.
constexpr uint32_t KRVN_QUIC_DEFAULT_STREAM_MODE_NONE = 0;
constexpr uint32_t KRVN_QUIC_DEFAULT_STREAM_MODE_AUTO_BIDI = 1;
constexpr uint32_t KRVN_QUIC_DEFAULT_STREAM_MODE_AUTO_UNI = 2;
constexpr int KRVN_QUIC_INCOMING_STREAM_POLICY_AUTO = 0;
constexpr int KRVN_QUIC_INCOMING_STREAM_POLICY_ACCEPT = 1;
constexpr int KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT = 2;

// Event handling modes of a connection or stream object.
constexpr unsigned KRVN_QUIC_EVENT_HANDLING_INHERIT = 0;
constexpr unsigned KRVN_QUIC_EVENT_HANDLING_IMPLICIT = 1;
constexpr unsigned KRVN_QUIC_EVENT_HANDLING_EXPLICIT = 2;

// Option masks: what a connection accepts and hands to new streams, what
// its inner TLS object keeps, and what a stream object keeps. Bit 1 of a
// stream's options wipes its buffers as they are released.
constexpr uint64_t KRVN_QUIC_OPTIONS_CONN = UINT64_C(0x3DF6FFB87);
constexpr uint64_t KRVN_QUIC_OPTIONS_TLS = UINT64_C(0x3DF6FFB85);
constexpr uint64_t KRVN_QUIC_OPTIONS_STREAM = UINT64_C(0x0DE0FA987);
constexpr uint64_t KRVN_QUIC_OPTION_CLEANSE = 2;

// The error kinds of last_error (those of SSL_get_error).
constexpr int KRVN_QUIC_KIND_NONE = 0;
constexpr int KRVN_QUIC_KIND_SSL = 1;
constexpr int KRVN_QUIC_KIND_WANT_READ = 2;
constexpr int KRVN_QUIC_KIND_WANT_WRITE = 3;
constexpr int KRVN_QUIC_KIND_WANT_X509_LOOKUP = 4;
constexpr int KRVN_QUIC_KIND_SYSCALL = 5;
constexpr int KRVN_QUIC_KIND_ZERO_RETURN = 6;
constexpr int KRVN_QUIC_KIND_WANT_CLIENT_HELLO_CB = 11;
constexpr int KRVN_QUIC_KIND_WANT_RETRY_VERIFY = 12;

struct QUIC_STREAM_OBJECT;
typedef QUIC_STREAM_OBJECT QUIC_XSO;

// A connection object. The header and the inner TLS object come first,
// as krvn_quic_conn_head, which is all the TLS library reads of it.
struct QUIC_CONNECTION {
  SSL ssl;
  SSL *tls;  // owned
  QUIC_ENGINE *engine;
  QUIC_PORT *port;
  QUIC_CHANNEL *ch;
  // Owned; the engine runs under the same one.
  CRYPTO_MUTEX *mutex;
  QUIC_XSO *default_xso;
  BIO *net_rbio;  // owned
  BIO *net_wbio;  // owned
  // Unset while its family is 0.
  BIO_ADDR init_peer_addr;
  KRVN_TIME (*override_now_cb)(void *arg);
  void *override_now_cb_arg;
  uint32_t num_xso;
  unsigned int started : 1;
  unsigned int as_server : 1;
  unsigned int as_server_state : 1;
  unsigned int blocking : 1;
  unsigned int desires_blocking : 1;
  unsigned int default_xso_created : 1;
  unsigned int shutting_down : 1;
  unsigned int addressing_probe_done : 1;
  unsigned int addressed_mode_w : 1;
  unsigned int event_handling_mode : 2;
  uint32_t default_stream_mode;
  uint32_t default_ssl_mode;
  uint64_t default_ssl_options;
  int32_t incoming_stream_policy;
  uint64_t incoming_stream_aec;
  int32_t last_error;
};

// A stream object: one stream record of the channel's stream map.
struct QUIC_STREAM_OBJECT {
  SSL ssl;
  QUIC_CONNECTION *conn;
  QUIC_STREAM *stream;
  unsigned int blocking : 1;
  unsigned int desires_blocking_set : 1;
  unsigned int retired_fin : 1;
  unsigned int requested_reset : 1;
  unsigned int aon_write_in_progress : 1;
  unsigned int event_handling_mode : 2;
  const unsigned char *aon_buf_base;
  size_t aon_buf_len;
  size_t aon_buf_pos;
  uint32_t ssl_mode;
  uint64_t ssl_options;
  int32_t last_error;
};

// What every operation resolves its object into, on its own stack: the
// connection, the stream object (the object itself, or a connection's
// default stream, or none), and whether the call is I/O whose outcome
// goes into last_error.
struct QUIC_OP_CTX {
  QUIC_CONNECTION *qc;
  QUIC_XSO *xso;
  int is_stream;
  int in_io;
};

// The source every error of the layer names.
#define KRVN_QUIC_IMPL_FILE "ssl/quic/quic_impl"

// Raises reason (library SSL) against func with an optional formatted
// text; the I/O object of ctx (may be null) takes error kind 1. "protocol
// is shutdown" first puts the channel's termination errors back on the
// queue. Always 0.
#define QUIC_RAISE(ctx, func, reason) quic_raise_error((ctx), (func), __LINE__, (reason), nullptr)
#define QUIC_RAISE_MSG(ctx, func, reason, ...) quic_raise_error((ctx), (func), __LINE__, (reason), __VA_ARGS__)

extern "C" {

// ---- objects, methods and the table (quic_impl.cc) ----
SSL *krvn_quic_new(SSL_CTX *ctx);
void krvn_quic_free(SSL *s);
int krvn_quic_reset(SSL *s);
int krvn_quic_clear(SSL *s);
void krvn_quic_deinit(SSL *s);
int krvn_quic_renegotiate_check(SSL *s, int initok);
long krvn_quic_ctx_ctrl(SSL_CTX *ctx, int cmd, long larg, void *parg);
long krvn_quic_ctx_callback_ctrl(SSL_CTX *ctx, int cmd, void (*fp)(void));
const SSL_CIPHER *krvn_quic_get_cipher_by_char(const unsigned char *p);
int krvn_quic_num_ciphers(void);
const SSL_CIPHER *krvn_quic_get_cipher(unsigned int u);
QUIC_CHANNEL *krvn_quic_conn_get_channel(SSL *s);
int krvn_quic_attach_stream(SSL *conn, SSL *stream);
SSL *krvn_quic_detach_stream(SSL *s);
int krvn_quic_conn_set_override_now_cb(SSL *s, KRVN_TIME (*now_cb)(void *arg), void *now_cb_arg);
// The layer's operations table, as the method getters install it.
const krvn_quic_entries *krvn_quic_layer_entries(void);

// ---- connection operations (quic_impl_conn.cc) ----
int krvn_quic_connect(SSL *s);
int krvn_quic_accept(SSL *s);
int krvn_quic_inject_net_dgram(SSL *s, const unsigned char *buf, size_t buf_len, const BIO_ADDR *peer,
                               const BIO_ADDR *local);

// ---- data path (quic_impl_rw.cc) ----
int krvn_quic_read(SSL *s, void *buf, size_t len, size_t *bytes_read);
int krvn_quic_peek(SSL *s, void *buf, size_t len, size_t *bytes_read);
int krvn_quic_write(SSL *s, const void *buf, size_t len, size_t *written);
size_t krvn_quic_pending(const SSL *s);
int krvn_quic_set_write_buffer_size(SSL *s, size_t size);

// ---- controls (quic_impl_ctrl.cc) ----
long krvn_quic_ctrl(SSL *s, int cmd, long larg, void *parg);
long krvn_quic_callback_ctrl(SSL *s, int cmd, void (*fp)(void));

// ---- polling (quic_impl_poll.cc) ----
int krvn_quic_conn_poll_events(SSL *ssl, uint64_t events, int do_tick, uint64_t *p_revents);

}  // extern "C"

// The operations of the table, by file. Each is the krvn_quic_<name> of
// quic_entry.h's row, under the layer's own name, so the table can be
// installed beside the seam's forwards of the same rows.
#define KRVN_QUIC_IMPL_DECLARE_(ret, name, params, args, failure, objects) ret quic_impl_##name params;
KRVN_QUIC_ENTRIES(KRVN_QUIC_IMPL_DECLARE_)
#undef KRVN_QUIC_IMPL_DECLARE_
int quic_impl_get_key_update_type();

// ---- resolution, errors, lock (quic_impl.cc) ----
int expect_quic(const SSL *s, QUIC_OP_CTX *ctx);
int expect_quic_conn_only(const SSL *s, QUIC_OP_CTX *ctx);
int quic_raise_error(QUIC_OP_CTX *ctx, const char *func, int line, int reason, const char *fmt, ...);
// The I/O object of ctx takes kind; no error record. The caller returns
// its own failure value.
void quic_raise_normal_error(QUIC_OP_CTX *ctx, int kind);
void quic_lock(QUIC_CONNECTION *qc);
void quic_unlock(QUIC_CONNECTION *qc);
// Locks, marks the call as I/O and clears the I/O object's last_error.
void quic_lock_for_io(QUIC_OP_CTX *ctx);

// ---- shared state rules (quic_impl.cc) ----
KRVN_TIME quic_conn_get_time(void *qc);
// Closing or draining, not yet terminated.
int quic_channel_is_terminating(const QUIC_CHANNEL *ch);
// Shutting down, or the channel terminating, terminated or not active:
// what every wait ends in failure on.
int quic_conn_is_done(const QUIC_CONNECTION *qc);
// Both poll descriptors can be waited on.
int qc_can_support_blocking_cached(const QUIC_CONNECTION *qc);
void qc_update_can_support_blocking(QUIC_CONNECTION *qc);
void qc_update_blocking_mode(QUIC_CONNECTION *qc);
int qc_blocking_mode(const QUIC_CONNECTION *qc);
int xso_blocking_mode(const QUIC_XSO *xso);
// The blocking mode of ctx's object: the stream rule for a stream object.
int qctx_blocking(const QUIC_OP_CTX *ctx);
// One reactor tick unless ctx's effective event handling is explicit.
void qctx_maybe_autotick(QUIC_OP_CTX *ctx);
int qc_get_effective_incoming_stream_policy(const QUIC_CONNECTION *qc);
void qc_update_reject_policy(QUIC_CONNECTION *qc);
void quic_conn_touch_default_stream(QUIC_CONNECTION *qc);
void quic_conn_set_default_stream(QUIC_CONNECTION *qc, QUIC_XSO *xso);
QUIC_XSO *create_xso_from_stream(QUIC_CONNECTION *qc, QUIC_STREAM *qs);
// Clears the tick inhibition, then lets the reactor tick and wait with
// the connection's mutex until pred is non-zero: the reactor's result.
int quic_block_until_pred(QUIC_CONNECTION *qc, int (*pred)(void *arg), void *pred_arg, uint32_t flags);

// ---- shared with the stream and data operations (quic_impl_conn.cc) ----
// The handshake step, lock held: 1 complete, 0 or -1 not.
int quic_do_handshake(QUIC_OP_CTX *ctx);
// The inner TLS object waits for an application callback; its error kind
// in *kind.
int quic_tls_wants_callback(QUIC_CONNECTION *qc, int *kind);

// ---- shared with the data operations (quic_impl_streams.cc) ----
int expect_quic_with_stream_lock(const SSL *s, int remote_init, int in_io, QUIC_OP_CTX *ctx);
SSL *quic_conn_stream_new(QUIC_OP_CTX *ctx, uint64_t flags, int need_lock);
// Takes the peer's first stream as the default stream, lock held; with
// peek, 0 without an error when it is not there yet.
int qc_wait_for_default_xso_for_read(QUIC_OP_CTX *ctx, int peek);

#endif
