// The QUIC connection and stream objects: how an operation finds its
// connection and stream, the errors and locking every operation shares,
// the blocking and event-handling rules, construction and destruction,
// the default stream, the two client method records and the one table of
// operations the method getters put in force for their opener.
#include <cstdarg>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/quic_reactor.h"
#include "include/internal/quic_rstream.h"
#include "include/internal/quic_sstream.h"
#include "include/internal/refcount.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/quic/quic_impl_local.h"
#include "ssl/ssl_ciphers.h"

namespace {

// The suites a QUIC connection may use carry this bit in algorithm2.
constexpr uint32_t kQuicSuiteFlag = 0x40000;

// These casts rely on the object's type having been checked, which expect_quic does before it uses
// them.
QUIC_CONNECTION *qc_of(SSL *s) { return reinterpret_cast<QUIC_CONNECTION *>(s); }
QUIC_XSO *xso_of(SSL *s) { return reinterpret_cast<QUIC_XSO *>(s); }
SSL *ssl_of(QUIC_CONNECTION *qc) { return &qc->ssl; }
SSL *ssl_of(QUIC_XSO *xso) { return &xso->ssl; }

QUIC_REACTOR *qc_reactor(const QUIC_CONNECTION *qc) { return krvn_quic_engine_get0_reactor(qc->engine); }

}  // namespace

// ---- resolution and errors ----

int expect_quic(const SSL *s, QUIC_OP_CTX *ctx) {
  // The context is cleared before the checks, so a caller that fails here holds no stale pointers.
  // The errors below pass a null context because no connection is known that could record them.
  ctx->qc = nullptr;
  ctx->xso = nullptr;
  ctx->is_stream = 0;
  ctx->in_io = 0;
  if (s == nullptr) return QUIC_RAISE(nullptr, "expect_quic", ERR_R_PASSED_NULL_PARAMETER);
  SSL *o = const_cast<SSL *>(s);
  switch (s->type) {
    case KRVN_SSL_TYPE_QUIC_CONNECTION:
      ctx->qc = qc_of(o);
      // The default stream may be null. is_stream stays 0 even when there is one, so modes and the
      // last error are taken from the connection, not from that stream.
      ctx->xso = ctx->qc->default_xso;
      return 1;
    case KRVN_SSL_TYPE_QUIC_XSO:
      ctx->xso = xso_of(o);
      ctx->qc = ctx->xso->conn;
      ctx->is_stream = 1;
      return 1;
    default:
      return QUIC_RAISE(nullptr, "expect_quic", ERR_R_INTERNAL_ERROR);
  }
}

int expect_quic_conn_only(const SSL *s, QUIC_OP_CTX *ctx) {
  if (!expect_quic(s, ctx)) return 0;
  if (ctx->is_stream) return QUIC_RAISE(ctx, "expect_quic_conn_only", SSL_R_CONN_USE_ONLY);
  return 1;
}

namespace {

// Picks the record that belongs to the object the application called on. An error met through the
// connection goes to the connection, even if its default stream did the work.
int32_t *io_last_error(QUIC_OP_CTX *ctx) {
  if (ctx->is_stream) return ctx->xso != nullptr ? &ctx->xso->last_error : nullptr;
  return ctx->qc != nullptr ? &ctx->qc->last_error : nullptr;
}

}  // namespace

// Returns 0 in every case, so callers can return the result directly; those that need -1 write the
// call followed by a comma and -1. The kind is recorded just for I/O calls, so a failed setter
// leaves the result of the last I/O call readable.
int quic_raise_error(QUIC_OP_CTX *ctx, const char *func, int line, int reason, const char *fmt, ...) {
  if (ctx != nullptr && ctx->in_io) {
    if (int32_t *last = io_last_error(ctx)) *last = KRVN_QUIC_KIND_SSL;
  }
  // The cause of the shutdown comes first on the queue, so the caller
  // reads why the connection ended, then that this call met the end.
  if (reason == SSL_R_PROTOCOL_IS_SHUTDOWN && ctx != nullptr && ctx->qc != nullptr)
    krvn_quic_channel_restore_err_state(ctx->qc->ch);
  ERR_new();
  ERR_set_debug(KRVN_QUIC_IMPL_FILE, line, func);
  va_list args;
  va_start(args, fmt);
  ERR_vset_error(ERR_LIB_SSL, reason, fmt, args);
  va_end(args);
  return 0;
}

// For outcomes such as want read, which are no errors: the kind is recorded for
// quic_impl_get_error and nothing is put on the error queue.
void quic_raise_normal_error(QUIC_OP_CTX *ctx, int kind) {
  if (!ctx->in_io) return;
  if (int32_t *last = io_last_error(ctx)) *last = kind;
}

void quic_lock(QUIC_CONNECTION *qc) { krvn_crypto_mutex_lock(qc->mutex); }
void quic_unlock(QUIC_CONNECTION *qc) { krvn_crypto_mutex_unlock(qc->mutex); }

// Starts an I/O call. From here on errors are recorded in last_error, and the reset keeps the
// outcome of an earlier call from being reported for this one. The caller releases the lock with
// quic_unlock.
void quic_lock_for_io(QUIC_OP_CTX *ctx) {
  quic_lock(ctx->qc);
  ctx->in_io = 1;
  if (int32_t *last = io_last_error(ctx)) *last = KRVN_QUIC_KIND_NONE;
}

// ---- shared state rules ----

KRVN_TIME quic_conn_get_time(void *arg) {
  // The engine gets this function as its clock, with the connection as argument. The override is
  // looked up at each call, so a replaced clock takes effect without rebuilding the engine.
  const QUIC_CONNECTION *qc = static_cast<const QUIC_CONNECTION *>(arg);
  if (qc->override_now_cb != nullptr) return krvn_call(qc->override_now_cb, qc->override_now_cb_arg);
  return krvn_time_now();
}

// True between the start of the connection's end and its completion; once the channel is
// terminated this is false again.
int quic_channel_is_terminating(const QUIC_CHANNEL *ch) {
  return krvn_quic_channel_is_term_any(ch) && !krvn_quic_channel_is_terminated(ch);
}

// A channel that is not active counts as done too, so a caller must start the channel before it
// takes a true result to mean that the connection ended.
int quic_conn_is_done(const QUIC_CONNECTION *qc) {
  return qc->shutting_down || krvn_quic_channel_is_term_any(qc->ch) || !krvn_quic_channel_is_active(qc->ch);
}

// Reads what the reactor last learned about its descriptors. After a BIO change,
// qc_update_can_support_blocking has to run first or the answer is stale. Both directions must be
// pollable.
int qc_can_support_blocking_cached(const QUIC_CONNECTION *qc) {
  const QUIC_REACTOR *rtor = qc_reactor(qc);
  return krvn_quic_reactor_can_poll_r(rtor) && krvn_quic_reactor_can_poll_w(rtor);
}

void qc_update_can_support_blocking(QUIC_CONNECTION *qc) { krvn_quic_port_update_poll_descriptors(qc->port); }

// Keeps the wish and the effective mode apart. A new connection has desires_blocking 1 and
// blocking 0; once both BIOs can be polled, this makes blocking 1 without a further request. It
// must run again whenever the wish or the descriptors change.
void qc_update_blocking_mode(QUIC_CONNECTION *qc) {
  qc->blocking = qc->desires_blocking && qc_can_support_blocking_cached(qc);
}

int qc_blocking_mode(const QUIC_CONNECTION *qc) { return qc->blocking; }

// A stream with its own setting is checked against the descriptors at each call, so it stops
// blocking when they can no longer be polled. Without one it follows the connection.
int xso_blocking_mode(const QUIC_XSO *xso) {
  if (xso->desires_blocking_set) return xso->blocking && qc_can_support_blocking_cached(xso->conn);
  return xso->conn->blocking;
}

int qctx_blocking(const QUIC_OP_CTX *ctx) {
  if (ctx->is_stream) return xso_blocking_mode(ctx->xso);
  return qc_blocking_mode(ctx->qc);
}

// Drives the network once as a side effect of an API call, unless the application chose explicit
// event handling. A stream's own mode wins over the connection's unless it is set to inherit.
void qctx_maybe_autotick(QUIC_OP_CTX *ctx) {
  unsigned mode = ctx->qc->event_handling_mode;
  if (ctx->is_stream && ctx->xso->event_handling_mode != KRVN_QUIC_EVENT_HANDLING_INHERIT)
    mode = ctx->xso->event_handling_mode;
  if (mode == KRVN_QUIC_EVENT_HANDLING_EXPLICIT) return;
  krvn_quic_reactor_tick(qc_reactor(ctx->qc), 0);
}

// Resolves the automatic policy to accept or reject. A new connection accepts; after a default
// stream has existed it rejects, and default_xso_created keeps it so after that stream is
// detached. With the default stream mode set to none, the automatic policy accepts in either case.
int qc_get_effective_incoming_stream_policy(const QUIC_CONNECTION *qc) {
  switch (qc->incoming_stream_policy) {
    case KRVN_QUIC_INCOMING_STREAM_POLICY_ACCEPT:
    case KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT:
      return qc->incoming_stream_policy;
    default:
      // A connection used as one stream would never read a second.
      if ((qc->default_xso != nullptr || qc->default_xso_created) &&
          qc->default_stream_mode != KRVN_QUIC_DEFAULT_STREAM_MODE_NONE)
        return KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT;
      return KRVN_QUIC_INCOMING_STREAM_POLICY_ACCEPT;
  }
}

// The channel is given the computed result, not the inputs, so this has to be called after a
// change to the policy, the default stream or its mode.
void qc_update_reject_policy(QUIC_CONNECTION *qc) {
  const int reject = qc_get_effective_incoming_stream_policy(qc) == KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT;
  krvn_quic_channel_set_incoming_stream_auto_reject(qc->ch, reject, qc->incoming_stream_aec);
}

// Also used when no default stream exists: the flag alone moves the automatic policy to reject.
void quic_conn_touch_default_stream(QUIC_CONNECTION *qc) {
  qc->default_xso_created = 1;
  qc_update_reject_policy(qc);
}

void quic_conn_set_default_stream(QUIC_CONNECTION *qc, QUIC_XSO *xso) {
  // Setting the stream that is already the default changes no reference count. When the default is
  // cleared, the reference added here is the one xso_free drops, because by then the old stream is
  // no longer the default.
  if (qc->default_xso != xso) {
    QUIC_XSO *old = qc->default_xso;
    qc->default_xso = xso;
    // The default stream's hold on its connection is not counted, or the
    // connection could never be freed while it has one.
    if (xso != nullptr)
      krvn::refcount::sub(qc->ssl.references);
    else
      SSL_up_ref(ssl_of(qc));
    if (old != nullptr) SSL_free(ssl_of(old));
  }
  quic_conn_touch_default_stream(qc);
}

int quic_block_until_pred(QUIC_CONNECTION *qc, int (*pred)(void *arg), void *pred_arg, uint32_t flags) {
  // A tick held back for a caller that is about to wait would never come.
  krvn_quic_engine_set_inhibit_tick(qc->engine, 0);
  // The handshake and the shutdown reach this with the connection lock held, and that same mutex
  // is passed to the wait.
  return krvn_quic_reactor_block_until_pred(qc_reactor(qc), pred, pred_arg, flags, qc->mutex);
}

// ---- stream objects ----

QUIC_XSO *create_xso_from_stream(QUIC_CONNECTION *qc, QUIC_STREAM *qs) {
  static const char kFunc[] = "create_xso_from_stream";
  auto *xso = static_cast<QUIC_XSO *>(KRVN_zalloc(sizeof(QUIC_XSO)));
  if (xso == nullptr) {
    QUIC_RAISE(nullptr, kFunc, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  // Until this succeeds there is no usable SSL header, so a failure frees the raw memory and not
  // the object.
  if (krvn_ssl_init(&xso->ssl, qc->ssl.ctx, qc->ssl.method, KRVN_SSL_TYPE_QUIC_XSO) == 0) {
    KRVN_free(xso);
    QUIC_RAISE(nullptr, kFunc, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  if (!SSL_up_ref(ssl_of(qc))) {
    // The header holds a context reference and a lock: SSL_free lets go
    // of both, and the free slot leaves a stream without a connection be.
    SSL_free(&xso->ssl);
    QUIC_RAISE(nullptr, kFunc, ERR_R_SSL_LIB);
    return nullptr;
  }
  xso->last_error = KRVN_QUIC_KIND_NONE;
  xso->ssl_mode = qc->default_ssl_mode;
  // Set after the reference is taken: a non-null conn tells xso_free that there is a connection to
  // release and a stream to wind up.
  xso->conn = qc;
  ++qc->num_xso;
  // Stream options start as a copy of the connection's defaults, cut to those that apply to
  // streams. The blocking fields stay zero, so the stream inherits the connection's mode.
  xso->ssl_options = qc->default_ssl_options & KRVN_QUIC_OPTIONS_STREAM;
  xso->stream = qs;
  const int cleanse = (xso->ssl_options & KRVN_QUIC_OPTION_CLEANSE) != 0;
  // A one-way stream lacks one of the two parts, hence both null checks.
  if (qs->rstream != nullptr) krvn_quic_rstream_set_cleanse(qs->rstream, cleanse);
  if (qs->sstream != nullptr) krvn_quic_sstream_set_cleanse(qs->sstream, cleanse);
  return xso;
}

extern "C" {

// Hands the caller's reference to the connection, which frees the stream when it goes. On failure
// the caller keeps it.
int krvn_quic_attach_stream(SSL *conn, SSL *stream) {
  static const char kFunc[] = "krvn_quic_attach_stream";
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(conn, &ctx)) return 0;
  if (stream == nullptr || stream->type != KRVN_SSL_TYPE_QUIC_XSO)
    return QUIC_RAISE_MSG(&ctx, kFunc, ERR_R_PASSED_NULL_PARAMETER, "stream to attach must be a valid QUIC stream");
  QUIC_CONNECTION *qc = ctx.qc;
  quic_lock(qc);
  int ok = 0;
  if (qc->default_xso != nullptr) {
    QUIC_RAISE_MSG(&ctx, kFunc, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "connection already has a default stream");
  } else if (__atomic_load_n(&stream->references, __ATOMIC_ACQUIRE) != 1) {
    QUIC_RAISE_MSG(&ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT, "stream being attached must have only 1 reference");
  } else {
    qc->default_xso = xso_of(stream);
    // The stream's reference to the connection stops counting: with one held by the application
    // and one by the stream, the count goes from 2 to 1. krvn_quic_detach_stream brings it back to
    // 2.
    krvn::refcount::sub(qc->ssl.references);
    quic_conn_touch_default_stream(qc);
    ok = 1;
  }
  quic_unlock(qc);
  return ok;
}

// The caller owns the returned stream and must free it; xso_free then drops the connection
// reference added here. Null means that there was no default stream or that s is not a connection.
SSL *krvn_quic_detach_stream(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return nullptr;
  QUIC_CONNECTION *qc = ctx.qc;
  quic_lock(qc);
  QUIC_XSO *xso = qc->default_xso;
  // The stream's hold on its connection counts again once it is the
  // caller's.
  if (xso != nullptr) {
    qc->default_xso = nullptr;
    SSL_up_ref(ssl_of(qc));
  }
  // Runs even if nothing was detached, so under the automatic policy the connection rejects
  // incoming streams from now on, unless the default stream mode is none.
  quic_conn_touch_default_stream(qc);
  quic_unlock(qc);
  return xso != nullptr ? ssl_of(xso) : nullptr;
}

// ---- construction and destruction ----

namespace {

// Builds engine, port and channel in that order, as each needs the one before, and the channel
// also needs qc->tls. On failure the parts already made stay in qc for the caller's SSL_free.
int create_channel(QUIC_CONNECTION *qc, SSL_CTX *ctx) {
  static const char kFunc[] = "create_channel";
  QUIC_ENGINE_ARGS ea{};
  ea.libctx = ctx->libctx;
  ea.propq = ctx->propq;
  // The engine shares the connection's mutex, so there is one lock for both.
  ea.mutex = qc->mutex;
  ea.now_cb = quic_conn_get_time;
  ea.now_cb_arg = qc;
  if ((qc->engine = krvn_quic_engine_new(&ea)) == nullptr) return QUIC_RAISE(nullptr, kFunc, ERR_R_INTERNAL_ERROR);
  QUIC_PORT_ARGS pa{};
  pa.channel_ctx = ctx;
  pa.flags = 0;
  if ((qc->port = krvn_quic_engine_create_port(qc->engine, &pa)) == nullptr)
    return QUIC_RAISE(nullptr, kFunc, ERR_R_INTERNAL_ERROR);
  if ((qc->ch = krvn_quic_port_create_outgoing(qc->port, qc->tls)) == nullptr)
    return QUIC_RAISE(nullptr, kFunc, ERR_R_INTERNAL_ERROR);
  return 1;
}

}  // namespace

SSL *krvn_quic_new(SSL_CTX *ctx) {
  static const char kFunc[] = "krvn_quic_new";
  auto *qc = static_cast<QUIC_CONNECTION *>(KRVN_zalloc(sizeof(QUIC_CONNECTION)));
  if (qc == nullptr) {
    QUIC_RAISE(nullptr, kFunc, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  // Made before the SSL header, because qc_free treats a null mutex as a connection that was never
  // built and returns at once.
  if ((qc->mutex = krvn_crypto_mutex_new()) == nullptr) {
    KRVN_free(qc);
    QUIC_RAISE(nullptr, kFunc, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  if (krvn_ssl_init(&qc->ssl, ctx, ctx->method, KRVN_SSL_TYPE_QUIC_CONNECTION) == 0) {
    krvn_crypto_mutex_free(&qc->mutex);
    KRVN_free(qc);
    QUIC_RAISE(nullptr, kFunc, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  // From here the object goes through SSL_free, which frees whatever
  // part of it exists.
  SSL *s = ssl_of(qc);
  // The inner TLS object runs the handshake; s is passed along as the outer object that the
  // application holds.
  qc->tls = krvn_ssl_connection_new_int(ctx, s, TLS_any_version_method());
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(qc->tls);
  if (sc == nullptr) {
    QUIC_RAISE(nullptr, kFunc, ERR_R_INTERNAL_ERROR);
    SSL_free(s);
    return nullptr;
  }
  // The inner object keeps just the options meant for TLS. The connection's own are stored below
  // as defaults for its streams.
  sc->options &= KRVN_QUIC_OPTIONS_TLS;
  sc->pha_enabled = 0;
  sc->s3.flags |= TLS1_FLAGS_QUIC;

  // The two role fields must agree for a handshake to start. set_role changes as_server_state
  // alone, so choosing the server role makes them differ.
  qc->as_server = 0;
  qc->as_server_state = 0;
  // Nothing can be polled before the BIOs are set, so the effective mode starts off while the wish
  // for blocking starts on.
  qc->blocking = 0;
  qc->desires_blocking = 1;
  qc->default_stream_mode = KRVN_QUIC_DEFAULT_STREAM_MODE_AUTO_BIDI;
  qc->default_ssl_mode = ctx->mode;
  qc->default_ssl_options = ctx->options & KRVN_QUIC_OPTIONS_CONN;
  qc->incoming_stream_policy = KRVN_QUIC_INCOMING_STREAM_POLICY_AUTO;
  qc->incoming_stream_aec = 0;
  qc->last_error = KRVN_QUIC_KIND_NONE;

  if (!create_channel(qc, ctx)) {
    SSL_free(s);
    return nullptr;
  }
  // The callback receives s, so the application sees its own QUIC object and not the inner TLS
  // one.
  krvn_quic_channel_set_msg_callback(qc->ch, ctx->msg_callback, s);
  krvn_quic_channel_set_msg_callback_arg(qc->ch, ctx->msg_callback_arg);
  qc_update_reject_policy(qc);
  return s;
}

namespace {

void xso_free(QUIC_XSO *xso) {
  QUIC_CONNECTION *qc = xso->conn;
  // A stream that failed in its making never reached its connection.
  if (qc == nullptr) return;
  // The lock covers the stream map and the counters. It is released before the connection is,
  // since that may drop the last reference.
  quic_lock(qc);
  --qc->num_xso;
  QUIC_STREAM *qs = xso->stream;
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(qc->ch);
  // What the application let go of unfinished the peer is told of: a
  // reset for an unconcluded send part, a stop for a live receive part.
  if ((qs->send_state == QUIC_SSTREAM_STATE_READY || qs->send_state == QUIC_SSTREAM_STATE_SEND) &&
      qs->sstream != nullptr && !krvn_quic_sstream_get_final_size(qs->sstream, nullptr))
    krvn_quic_stream_map_reset_stream_send_part(qsm, qs, 0);
  if (qs->recv_state == QUIC_RSTREAM_STATE_RECV || qs->recv_state == QUIC_RSTREAM_STATE_SIZE_KNOWN)
    krvn_quic_stream_map_stop_sending_recv_part(qsm, qs, 0);
  // Set before the update, so that the map sees the stream as abandoned when it works out what to
  // do with it.
  qs->deleted = 1;
  krvn_quic_stream_map_update_state(qsm, qs);
  // Read while the lock is still held, because default_xso can change once it is released.
  const bool is_default = qc->default_xso == xso;
  quic_unlock(qc);
  // A default stream's hold is not counted, so there is nothing to drop. For other streams this
  // may end the connection, and qc_free takes the lock and frees the mutex, which is why the lock
  // is already released.
  if (!is_default) SSL_free(ssl_of(qc));
}

void qc_free(QUIC_CONNECTION *qc) {
  if (qc->mutex == nullptr) return;
  quic_lock(qc);
  if (QUIC_XSO *xso = qc->default_xso) {
    // The stream takes the lock itself as it goes.
    quic_unlock(qc);
    // default_xso still points at the stream here, so xso_free sees it as the default and does not
    // release the connection a second time.
    SSL_free(ssl_of(xso));
    quic_lock(qc);
    qc->default_xso = nullptr;
  }
  SSL_free(qc->tls);
  qc->tls = nullptr;
  // Torn down in reverse order of creation. The network BIOs follow last, as the port was using
  // them.
  krvn_quic_channel_free(qc->ch);
  krvn_quic_port_free(qc->port);
  krvn_quic_engine_free(qc->engine);
  BIO_free_all(qc->net_rbio);
  BIO_free_all(qc->net_wbio);
  quic_unlock(qc);
  // The mutex has to be unlocked before it is freed, and nothing after this may lock the
  // connection.
  krvn_crypto_mutex_free(&qc->mutex);
}

}  // namespace

void krvn_quic_free(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return;
  if (ctx.is_stream)
    xso_free(ctx.xso);
  else
    qc_free(ctx.qc);
}

// The channel is lent: it belongs to the connection and goes with it.
QUIC_CHANNEL *krvn_quic_conn_get_channel(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return nullptr;
  return ctx.qc->ch;
}

int krvn_quic_conn_set_override_now_cb(SSL *s, KRVN_TIME (*now_cb)(void *arg), void *now_cb_arg) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  // Callback and argument change together under the lock, so the clock is not called with a
  // mismatched pair. A null callback brings back the system clock.
  quic_lock(ctx.qc);
  ctx.qc->override_now_cb = now_cb;
  ctx.qc->override_now_cb_arg = now_cb_arg;
  quic_unlock(ctx.qc);
  return 1;
}

// ---- method slots ----

namespace {

// Passes no context when it raises, so a refused call leaves last_error alone.
int refuse_slot(SSL *s, const char *func) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  return QUIC_RAISE(nullptr, func, ERR_R_UNSUPPORTED);
}

}  // namespace

int krvn_quic_clear(SSL *s) { return refuse_slot(s, "krvn_quic_clear"); }
int krvn_quic_reset(SSL *s) { return refuse_slot(s, "krvn_quic_reset"); }
void krvn_quic_deinit(SSL *) {}
int krvn_quic_renegotiate_check(SSL *, int) { return 0; }
long krvn_quic_ctx_ctrl(SSL_CTX *ctx, int cmd, long larg, void *parg) { return ssl3_ctx_ctrl(ctx, cmd, larg, parg); }
long krvn_quic_ctx_callback_ctrl(SSL_CTX *ctx, int cmd, void (*fp)(void)) {
  return ssl3_ctx_callback_ctrl(ctx, cmd, fp);
}

// Narrows the general lookup to suites marked for QUIC; a known suite without the mark is treated
// like an unknown one.
const SSL_CIPHER *krvn_quic_get_cipher_by_char(const unsigned char *p) {
  const SSL_CIPHER *c = ssl3_get_cipher_by_char(p);
  if (c == nullptr || (c->algorithm2 & kQuicSuiteFlag) == 0) return nullptr;
  return c;
}

// The empty count and the null lookup below agree, so a walk over this method's ciphers finds
// none.
int krvn_quic_num_ciphers(void) { return 0; }
const SSL_CIPHER *krvn_quic_get_cipher(unsigned int) { return nullptr; }

}  // extern "C"

// ---- the table ----

SSL *quic_impl_get0_connection(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return nullptr;
  return ssl_of(ctx.qc);
}

int quic_impl_get_key_update_type() { return -1; }

namespace {

#define KRVN_QUIC_IMPL_MEMBER_(ret, name, params, args, failure, objects) quic_impl_##name,
// The macro list supplies the members in its own order, and the key update getter, which takes no
// object, closes the table. The structure must keep the same order.
constexpr krvn_quic_entries kLayer = {KRVN_QUIC_ENTRIES(KRVN_QUIC_IMPL_MEMBER_) quic_impl_get_key_update_type};
#undef KRVN_QUIC_IMPL_MEMBER_

// The fields are filled by position. Moving an entry between two slots of the same type would
// still compile, so the order has to follow SSL_METHOD exactly.
constexpr SSL_METHOD kQuicClient = {
    0xFFFFF,
    0,
    0,
    krvn_quic_new,
    krvn_quic_free,
    krvn_quic_reset,
    krvn_quic_clear,
    nullptr,
    krvn_quic_deinit,
    ssl_undefined_function,
    krvn_quic_connect,
    krvn_quic_read,
    krvn_quic_peek,
    krvn_quic_write,
    nullptr,
    nullptr,
    krvn_quic_renegotiate_check,
    nullptr,
    nullptr,
    nullptr,
    krvn_quic_ctrl,
    krvn_quic_ctx_ctrl,
    krvn_quic_get_cipher_by_char,
    nullptr,
    krvn_quic_pending,
    krvn_quic_num_ciphers,
    krvn_quic_get_cipher,
    tls1_default_timeout,
    &krvn::ssl::undefined_enc_method,
    ssl_undefined_void_function,
    krvn_quic_callback_ctrl,
    krvn_quic_ctx_callback_ctrl,
};

// Two records of the same contents: no assisting thread exists, so the
// thread method is the plain one under its own address.
constexpr SSL_METHOD kQuicClientMethods[2] = {kQuicClient, kQuicClient};

}  // namespace

// Whether this opener has put the layer's table in force; once only, so
// a table a caller installed later (a test's recorder) stays.
KRVN_GLOBAL(static, int, quic_layer_installed, 0);

namespace {

// Fetching a method puts the operations table in force on the first call through either getter.
// Later calls just return the record: index 0 is the plain method and 1 the thread method.
const SSL_METHOD *install_and_get(size_t which) {
  if (!KRVN_G(quic_layer_installed)) {
    krvn_quic_install_entries(&kLayer);
    KRVN_G(quic_layer_installed) = 1;
  }
  return &kQuicClientMethods[which];
}

}  // namespace

extern "C" {

// Gives access to the table without installing it.
const krvn_quic_entries *krvn_quic_layer_entries(void) { return &kLayer; }
const SSL_METHOD *KRVN_QUIC_client_method(void) { return install_and_get(0); }
const SSL_METHOD *KRVN_QUIC_client_thread_method(void) { return install_and_get(1); }

}  // extern "C"

namespace krvn::ssl {

// Compares addresses, not contents: a copy of the record is not recognised, and the two equal
// records have to be tested separately.
bool is_quic_client_method(const SSL_METHOD *m) { return m == &kQuicClientMethods[0] || m == &kQuicClientMethods[1]; }

}  // namespace krvn::ssl
