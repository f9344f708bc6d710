// The operations on a QUIC connection as a whole: the role, starting the
// channel and driving the handshake, the network BIOs and the first peer
// address, blocking mode, handing control to the reactor, the staged
// shutdown and what ended the connection, key update, and the error and
// want queries after an I/O call.
#include "include/internal/err.h"
#include "include/internal/quic_demux.h"
#include "include/internal/quic_reactor.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"

namespace {

QUIC_REACTOR *qc_reactor(QUIC_CONNECTION *qc) { return krvn_quic_engine_get0_reactor(qc->engine); }

// Family 0 is the unspecified family, the state BIO_ADDR_clear leaves behind.
bool peer_addr_set(const BIO_ADDR *a) { return BIO_ADDR_family(a) != 0; }

// The waits below run without an operation context: their argument is
// the connection.
int quic_handshake_wait(void *arg) {
  auto *qc = static_cast<QUIC_CONNECTION *>(arg);
  int kind = 0;
  if (quic_conn_is_done(qc)) return -1;
  if (krvn_quic_channel_is_handshake_complete(qc->ch)) return 1;
  return quic_tls_wants_callback(qc, &kind) ? 1 : 0;
}

int ensure_channel_started(QUIC_OP_CTX *ctx) {
  static const char kFunc[] = "ensure_channel_started";
  QUIC_CONNECTION *qc = ctx->qc;
  // The port and channel get their final BIOs and address right before the start, so an address
  // set earlier on the connection takes effect here.
  if (!krvn_quic_port_set_net_rbio(qc->port, qc->net_rbio) || !krvn_quic_port_set_net_wbio(qc->port, qc->net_wbio) ||
      !krvn_quic_channel_set_peer_addr(qc->ch, &qc->init_peer_addr))
    return QUIC_RAISE_MSG(ctx, kFunc, ERR_R_INTERNAL_ERROR, "failed to configure channel");
  if (!krvn_quic_channel_start(qc->ch)) {
    // Puts the channel's own error on the queue first, so the general message below follows the
    // actual cause.
    krvn_quic_channel_restore_err_state(qc->ch);
    return QUIC_RAISE_MSG(ctx, kFunc, ERR_R_INTERNAL_ERROR, "failed to start channel");
  }
  // Set on success alone, so a failed start can be tried again by the next handshake call. From
  // here the role and the initial peer address are fixed.
  qc->started = 1;
  return 1;
}

// Before the channel starts: whether the write BIO needs a destination
// with each datagram, and then whether a peer address is known for it.
int check_peer_addressing(QUIC_OP_CTX *ctx) {
  QUIC_CONNECTION *qc = ctx->qc;
  // The BIO is asked once and the answer is kept for later handshake attempts.
  if (!qc->addressing_probe_done) {
    const long caps = BIO_ctrl(qc->net_wbio, BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS, 0, nullptr);
    qc->addressed_mode_w = (caps & BIO_DGRAM_CAP_HANDLES_DST_ADDR) != 0;
    qc->addressing_probe_done = 1;
  }
  // A BIO that takes no destination address needs none from us, so a missing peer address is no
  // error.
  if (!qc->addressed_mode_w) return 1;
  if (!peer_addr_set(&qc->init_peer_addr)) {
    // With no address from the application, the BIO may know one, as a connected socket does. If
    // detection fails the address is cleared, so that nothing half-written passes for a real one.
    if (BIO_ctrl(qc->net_wbio, BIO_CTRL_DGRAM_DETECT_PEER_ADDR, 0, &qc->init_peer_addr) > 0)
      krvn_quic_channel_set_peer_addr(qc->ch, &qc->init_peer_addr);
    else
      BIO_ADDR_clear(&qc->init_peer_addr);
  }
  if (!peer_addr_set(&qc->init_peer_addr))
    return QUIC_RAISE(ctx, "quic_do_handshake", SSL_R_REMOTE_PEER_ADDRESS_NOT_SET);
  return 1;
}

// The handshake stops short of complete: the inner TLS object's kind when
// it waits for the application, else want read.
int handshake_pending(QUIC_OP_CTX *ctx) {
  // The default survives unless the inner object waits on the application, because
  // quic_tls_wants_callback writes the kind just when it returns 1.
  int kind = KRVN_QUIC_KIND_WANT_READ;
  quic_tls_wants_callback(ctx->qc, &kind);
  quic_raise_normal_error(ctx, kind);
  return -1;
}

}  // namespace

// Recognises the three waits that the application must resolve itself. Network waits give 0 and
// leave kind untouched, so callers can preset a default.
int quic_tls_wants_callback(QUIC_CONNECTION *qc, int *kind) {
  const int want = SSL_want(qc->tls);
  if (want != SSL_X509_LOOKUP && want != SSL_CLIENT_HELLO_CB && want != SSL_RETRY_VERIFY) return 0;
  *kind = SSL_get_error_kind(qc->tls, 0);
  return 1;
}

// Returns 1 when complete, 0 when the connection has ended and -1 when it is unfinished or failed
// for another reason. The caller holds the lock. It is meant to be called repeatedly: finished
// steps are skipped on the next call.
int quic_do_handshake(QUIC_OP_CTX *ctx) {
  static const char kFunc[] = "quic_do_handshake";
  QUIC_CONNECTION *qc = ctx->qc;
  // Tested before the shutdown check, so a completed handshake still reports 1 while the
  // connection is closing.
  if (krvn_quic_channel_is_handshake_complete(qc->ch)) return 1;
  if (qc->shutting_down || krvn_quic_channel_is_term_any(qc->ch))
    return QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
  // Only the client role exists; a server role chosen by the application
  // has no channel to run it.
  if (qc->as_server != qc->as_server_state) return QUIC_RAISE(ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT), -1;
  if (qc->net_rbio == nullptr || qc->net_wbio == nullptr) return QUIC_RAISE(ctx, kFunc, SSL_R_BIO_NOT_SET), -1;
  // Addressing is settled first, because starting the channel passes the peer address on to it.
  if (!qc->started && (!check_peer_addressing(ctx) || !ensure_channel_started(ctx))) return -1;
  if (krvn_quic_channel_is_handshake_complete(qc->ch)) return 1;

  if (!qc_blocking_mode(qc)) {
    // Without blocking, one tick is what this call does to move the handshake on. Completion and
    // termination are then tested again, since the tick may have caused either.
    qctx_maybe_autotick(ctx);
    if (krvn_quic_channel_is_handshake_complete(qc->ch)) return 1;
    if (krvn_quic_channel_is_term_any(qc->ch)) return QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
    // BIOs that could not be waited on when they were set may be now.
    if (qc->desires_blocking) {
      qc_update_can_support_blocking(qc);
      // This can turn blocking on in the middle of the call. The test that follows then lets the
      // wait begin instead of returning want read.
      qc_update_blocking_mode(qc);
    }
  }
  // The connection's mode decides, even when the call came in through a stream that has its own
  // setting.
  if (!qc_blocking_mode(qc)) return handshake_pending(ctx);

  const int ret = quic_block_until_pred(qc, quic_handshake_wait, qc, 0);
  // Tested before the result of the wait, so an ended connection is reported as a shutdown and not
  // as an internal error.
  if (quic_conn_is_done(qc)) return QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
  if (ret <= 0) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR), -1;
  int kind = 0;
  // The wait also ends with 1 when the application must act, so a good result alone does not prove
  // that the handshake is complete.
  if (quic_tls_wants_callback(qc, &kind)) {
    quic_raise_normal_error(ctx, kind);
    return -1;
  }
  return 1;
}

// ---- role and handshake ----

namespace {

// A role set on a stream or after the start is ignored without an error, and s is returned all the
// same. Null means that s is not a QUIC object.
SSL *set_role(SSL *s, int server) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return nullptr;
  if (!ctx.qc->started && !ctx.is_stream) ctx.qc->as_server_state = server;
  return s;
}

// The failure value is used just when s is no QUIC object, where do_handshake reports -1 and
// connect and accept report 0. Locking for I/O makes the outcome visible to quic_impl_get_error.
int locked_handshake(SSL *s, int failure) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return failure;
  quic_lock_for_io(&ctx);
  const int ret = quic_do_handshake(&ctx);
  quic_unlock(ctx.qc);
  return ret;
}

}  // namespace

SSL *quic_impl_set_connect_state(SSL *s) { return set_role(s, 0); }
SSL *quic_impl_set_accept_state(SSL *s) { return set_role(s, 1); }
int quic_impl_do_handshake(SSL *s) { return locked_handshake(s, -1); }

extern "C" {

// Sets the client role first, which before the start also undoes an earlier choice of the server
// role.
int krvn_quic_connect(SSL *s) {
  set_role(s, 0);
  return locked_handshake(s, 0);
}

int krvn_quic_accept(SSL *s) {
  // Before the start this makes the two role fields differ, so the handshake below ends in an
  // invalid argument error.
  set_role(s, 1);
  return locked_handshake(s, 0);
}

}  // extern "C"

// ---- network BIOs, peer address, blocking ----

namespace {

// Read and write BIO share this code; slot picks the member and give_port the matching port
// function. On success the connection owns the BIO. A BIO used for both directions needs a
// reference for each slot, because each slot is freed by itself.
int set0_net_bio(SSL *s, BIO *bio, BIO *QUIC_CONNECTION::*slot, int (*give_port)(QUIC_PORT *, BIO *)) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  QUIC_CONNECTION *qc = ctx.qc;
  // Without this early return, setting the same BIO again would free it below and then store it.
  if (qc->*slot == bio) return 1;
  // A BIO the port cannot use stays the caller's.
  if (!give_port(qc->port, bio)) return 0;
  // The old BIO is freed after the port has taken the new one, so the port is not left with a
  // freed BIO.
  BIO_free_all(qc->*slot);
  qc->*slot = bio;
  // Non-blocking even if the connection blocks: waiting is done in the reactor, and a read stuck
  // in the BIO would hold up timers and sending.
  if (bio != nullptr) BIO_set_nbio(bio, 1);
  qc_update_can_support_blocking(qc);
  // The new BIO may differ in whether it can be polled, so the descriptors are refreshed first and
  // the mode is then derived from them.
  qc_update_blocking_mode(qc);
  return 1;
}

// The BIO is lent to the caller and stays the connection's.
BIO *get_net_bio(const SSL *s, BIO *QUIC_CONNECTION::*slot) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return nullptr;
  return ctx.qc->*slot;
}

int get_poll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc, BIO *QUIC_CONNECTION::*slot,
                        int (*get)(BIO *, BIO_POLL_DESCRIPTOR *), const char *func) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  BIO *bio = ctx.qc->*slot;
  // The context is not in an I/O call here, so this error is queued without changing last_error.
  if (desc == nullptr || bio == nullptr) return QUIC_RAISE(&ctx, func, ERR_R_PASSED_INVALID_ARGUMENT);
  return get(bio, desc);
}

}  // namespace

int quic_impl_conn_set0_net_rbio(SSL *s, BIO *bio) {
  return set0_net_bio(s, bio, &QUIC_CONNECTION::net_rbio, krvn_quic_port_set_net_rbio);
}
int quic_impl_conn_set0_net_wbio(SSL *s, BIO *bio) {
  return set0_net_bio(s, bio, &QUIC_CONNECTION::net_wbio, krvn_quic_port_set_net_wbio);
}
BIO *quic_impl_conn_get_net_rbio(const SSL *s) { return get_net_bio(s, &QUIC_CONNECTION::net_rbio); }
BIO *quic_impl_conn_get_net_wbio(const SSL *s) { return get_net_bio(s, &QUIC_CONNECTION::net_wbio); }

int quic_impl_get_rpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc) {
  return get_poll_descriptor(s, desc, &QUIC_CONNECTION::net_rbio, BIO_get_rpoll_descriptor,
                             "krvn_quic_get_rpoll_descriptor");
}
int quic_impl_get_wpoll_descriptor(SSL *s, BIO_POLL_DESCRIPTOR *desc) {
  return get_poll_descriptor(s, desc, &QUIC_CONNECTION::net_wbio, BIO_get_wpoll_descriptor,
                             "krvn_quic_get_wpoll_descriptor");
}

int quic_impl_conn_set_initial_peer_addr(SSL *s, const BIO_ADDR *peer_addr) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  QUIC_CONNECTION *qc = ctx.qc;
  // The address is copied to the channel at the start, so a later change here would have no effect
  // on it.
  if (qc->started) return QUIC_RAISE(&ctx, "krvn_quic_conn_set_initial_peer_addr", ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  if (peer_addr == nullptr)
    BIO_ADDR_clear(&qc->init_peer_addr);
  else
    qc->init_peer_addr = *peer_addr;
  return 1;
}

int quic_impl_conn_set_blocking_mode(SSL *s, int blocking) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  QUIC_CONNECTION *qc = ctx.qc;
  quic_lock(qc);
  int ret = 1;
  // Refreshed just for a request on the connection; a stream relies on what the reactor already
  // knows.
  if (blocking && !ctx.is_stream) qc_update_can_support_blocking(qc);
  // Turning blocking off works with any BIO. If turning it on is refused, neither the connection's
  // wish nor a stream's setting changes.
  if (blocking && !qc_can_support_blocking_cached(qc)) {
    ret = QUIC_RAISE(&ctx, "krvn_quic_conn_set_blocking_mode", ERR_R_UNSUPPORTED);
  } else {
    // A call on a stream affects that stream alone. A call on the connection also reaches its
    // default stream: with blocking 0 it sets desires_blocking to 0 and gives the stream its own
    // setting of 0, which it keeps after being detached.
    if (!ctx.is_stream) qc->desires_blocking = blocking != 0;
    if (ctx.xso != nullptr) {
      ctx.xso->blocking = blocking != 0;
      ctx.xso->desires_blocking_set = 1;
    }
  }
  qc_update_blocking_mode(qc);
  quic_unlock(qc);
  return ret;
}

// Reports the effective mode and not the wish, so a connection that wants to block but has no
// pollable BIOs gives 0. -1 means that s is not a QUIC object.
int quic_impl_conn_get_blocking_mode(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return -1;
  return ctx.is_stream ? xso_blocking_mode(ctx.xso) : qc_blocking_mode(ctx.qc);
}

// ---- events ----

int quic_impl_handle_events(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  quic_lock(ctx.qc);
  // Ticks the reactor directly and skips the mode test in qctx_maybe_autotick, because this is how
  // an application with explicit event handling drives the connection. Before the start there is
  // nothing to drive, and the call still succeeds.
  if (ctx.qc->started) krvn_quic_reactor_tick(qc_reactor(ctx.qc), 0);
  quic_unlock(ctx.qc);
  return 1;
}

int quic_impl_get_event_timeout(SSL *s, struct timeval *tv, int *is_infinite) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  QUIC_CONNECTION *qc = ctx.qc;
  quic_lock(qc);
  // Before the start no timer is running, so the application is told that it can wait without
  // limit.
  const KRVN_TIME deadline = qc->started ? krvn_quic_reactor_get_tick_deadline(qc_reactor(qc)) : krvn_time_infinite();
  if (krvn_time_is_infinite(deadline)) {
    *is_infinite = 1;
    krvn::ssl::store_timeval(tv, krvn::ssl::kInfiniteEventSeconds, 0);
  } else {
    uint32_t sec = 0, usec = 0;
    // The deadline is a point in time and the caller needs a duration. Taking now from
    // quic_conn_get_time keeps both on the same clock when the application has replaced it.
    krvn_quic_reactor_wait_limit(deadline, quic_conn_get_time(qc), &sec, &usec);
    *is_infinite = 0;
    krvn::ssl::store_timeval(tv, static_cast<int32_t>(sec), static_cast<long>(usec));
  }
  quic_unlock(qc);
  return 1;
}

namespace {

// The reactor's wishes change as it ticks, so they are read under the lock. An object that is not
// QUIC desires nothing.
int net_desired(SSL *s, int (*desired)(const QUIC_REACTOR *)) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  quic_lock(ctx.qc);
  const int ret = desired(qc_reactor(ctx.qc));
  quic_unlock(ctx.qc);
  return ret;
}

}  // namespace

int quic_impl_get_net_read_desired(SSL *s) { return net_desired(s, krvn_quic_reactor_net_read_desired); }
int quic_impl_get_net_write_desired(SSL *s) { return net_desired(s, krvn_quic_reactor_net_write_desired); }

extern "C" int krvn_quic_inject_net_dgram(SSL *s, const unsigned char *buf, size_t buf_len, const BIO_ADDR *peer,
                                          const BIO_ADDR *local) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  quic_lock(ctx.qc);
  // Passes the datagram to the demultiplexer as if it had come from the network. No tick is made
  // here.
  const int ret = krvn_quic_demux_inject(krvn_quic_channel_get0_demux(ctx.qc->ch), buf, buf_len, peer, local);
  quic_unlock(ctx.qc);
  return ret;
}

// ---- shutdown ----

namespace {

// The first test matters: before a shutdown has begun, a stream map with nothing to flush must not
// count as flushed.
int qc_shutdown_flush_finished(QUIC_CONNECTION *qc) {
  return qc->shutting_down && krvn_quic_stream_map_is_shutdown_flush_finished(krvn_quic_channel_get_qsm(qc->ch));
}

// Also ends when the connection terminates, because the remaining stream data may then never be
// sent.
int quic_shutdown_flush_wait(void *arg) {
  auto *qc = static_cast<QUIC_CONNECTION *>(arg);
  return krvn_quic_channel_is_term_any(qc->ch) || qc_shutdown_flush_finished(qc);
}

int quic_shutdown_peer_wait(void *arg) {
  return krvn_quic_channel_is_term_any(static_cast<QUIC_CONNECTION *>(arg)->ch);
}

int quic_shutdown_wait(void *arg) { return krvn_quic_channel_is_terminated(static_cast<QUIC_CONNECTION *>(arg)->ch); }

// Waits for pred when the caller may block, else ticks once; false when
// a wait was made and failed.
bool wait_or_tick(QUIC_OP_CTX *ctx, bool may_block, int (*pred)(void *)) {
  // Success here means that the wait itself went well. Callers test the state again afterwards,
  // since after a single tick the condition may still be false.
  if (may_block) return quic_block_until_pred(ctx->qc, pred, ctx->qc, 0) >= 1;
  qctx_maybe_autotick(ctx);
  return true;
}

// Goes through flush, wait for the peer, close and final wait. It returns 1 once the channel is
// terminated and 0 if it has to be called again. Progress is kept in the connection and channel,
// so a repeated call resumes: without blocking, the first may start the flush, a later one send
// the close and the last find the channel terminated.
int conn_shutdown_locked(QUIC_OP_CTX *ctx, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args) {
  QUIC_CONNECTION *qc = ctx->qc;
  QUIC_CHANNEL *ch = qc->ch;
  if (krvn_quic_channel_is_terminated(ch)) return 1;
  const bool may_block = qc_blocking_mode(qc) && (flags & KRVN_QUIC_SHUTDOWN_FLAG_NO_BLOCK) == 0;

  // Either flag skips the flush: one drops it on request, the other leaves the closing to the
  // peer.
  if ((flags & (KRVN_QUIC_SHUTDOWN_FLAG_WAIT_PEER | KRVN_QUIC_SHUTDOWN_FLAG_NO_STREAM_FLUSH)) == 0) {
    // Begun once. A later call finds shutting_down set and goes on with the flush already in
    // progress.
    if (!qc->shutting_down) {
      krvn_quic_stream_map_begin_shutdown_flush(krvn_quic_channel_get_qsm(ch));
      qc->shutting_down = 1;
    }
    if (!qc_shutdown_flush_finished(qc) && !wait_or_tick(ctx, may_block, quic_shutdown_flush_wait)) return 0;
    if (!qc_shutdown_flush_finished(qc)) return 0;
  }

  // While waiting for the peer on this path shutting_down is not set here, so the connection does
  // not count as done on our account.
  if ((flags & KRVN_QUIC_SHUTDOWN_FLAG_WAIT_PEER) != 0 && !krvn_quic_channel_is_term_any(ch)) {
    if (!wait_or_tick(ctx, may_block, quic_shutdown_peer_wait)) return 0;
    if (!krvn_quic_channel_is_term_any(ch)) return 0;
  }

  // Needed for the paths that skipped the flush, where the flag may still be clear.
  qc->shutting_down = 1;
  // Without arguments the close carries error code 0 and no reason.
  krvn_quic_channel_local_close(ch, args != nullptr ? args->quic_error_code : 0,
                                args != nullptr ? args->quic_reason : nullptr);
  SSL_set_shutdown_flags(qc->tls, SSL_SENT_SHUTDOWN);
  if (krvn_quic_channel_is_terminated(ch)) return 1;

  const bool rapid = (flags & KRVN_QUIC_SHUTDOWN_FLAG_RAPID) != 0;
  // A rapid shutdown does not wait out the closing period even in blocking mode. It ticks once and
  // returns 0 if the channel has not terminated by then.
  if (!wait_or_tick(ctx, may_block && !rapid, quic_shutdown_wait)) return 0;
  return krvn_quic_channel_is_terminated(ch) ? 1 : 0;
}

}  // namespace

int quic_impl_conn_shutdown(SSL *s, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args, size_t) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return -1;
  if (ctx.is_stream) return QUIC_RAISE(&ctx, "krvn_quic_conn_shutdown", SSL_R_CONN_USE_ONLY), -1;
  // The plain lock is used, so a shutdown does not reset or set the kind that quic_impl_get_error
  // reports.
  quic_lock(ctx.qc);
  const int ret = conn_shutdown_locked(&ctx, flags, args);
  quic_unlock(ctx.qc);
  return ret;
}

int quic_impl_get_shutdown(const SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return 0;
  QUIC_CHANNEL *ch = ctx.qc->ch;
  if (!krvn_quic_channel_is_term_any(ch)) return 0;
  // In the closing state only our close is out; draining or terminated,
  // the peer's has come or no longer matters.
  return SSL_SENT_SHUTDOWN | (krvn_quic_channel_is_closing(ch) ? 0 : SSL_RECEIVED_SHUTDOWN);
}

int quic_impl_get_conn_close_info(SSL *s, SSL_CONN_CLOSE_INFO *info, size_t) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return -1;
  // The cause belongs to the channel. It is reported once the connection has begun to end, and 0
  // is returned until then.
  const QUIC_TERMINATE_CAUSE *tc = krvn_quic_channel_get_terminate_cause(ctx.qc->ch);
  if (!krvn_quic_channel_is_term_any(ctx.qc->ch) || tc == nullptr) return 0;
  info->error_code = tc->error_code;
  info->frame_type = tc->frame_type;
  // Copies the pointer and not the text, so the reason must not be used after the connection is
  // freed.
  info->reason = tc->reason;
  info->reason_len = tc->reason_len;
  // An application close by the peer gives no flags; a transport error raised on our side gives
  // both.
  info->flags =
      (tc->app ? 0 : KRVN_QUIC_CONN_CLOSE_FLAG_TRANSPORT) | (tc->remote ? 0 : KRVN_QUIC_CONN_CLOSE_FLAG_LOCAL);
  return 1;
}

// ---- key update, error and want ----

int quic_impl_key_update(SSL *s, int update_type) {
  static const char kFunc[] = "krvn_quic_key_update";
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return 0;
  // QUIC has no way to ask the peer to update: both kinds start ours.
  if (update_type != SSL_KEY_UPDATE_NOT_REQUESTED && update_type != SSL_KEY_UPDATE_REQUESTED)
    return QUIC_RAISE(&ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT);
  quic_lock(ctx.qc);
  // The channel can refuse an update, and that is reported as too many updates. The error is
  // raised after the lock is released.
  const int ok = krvn_quic_channel_trigger_txku(ctx.qc->ch);
  quic_unlock(ctx.qc);
  if (!ok) return QUIC_RAISE(&ctx, kFunc, SSL_R_TOO_MANY_KEY_UPDATES);
  return 1;
}

namespace {

int32_t io_kind(const QUIC_OP_CTX &ctx) { return ctx.is_stream ? ctx.xso->last_error : ctx.qc->last_error; }

}  // namespace

// The return value of the failed call is ignored, as the answer comes from the recorded kind. A
// network error on the channel outranks that record.
int quic_impl_get_error(const SSL *s, int) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  // Not quic_lock_for_io, which would erase the very kind that is about to be read.
  quic_lock(ctx.qc);
  const int kind = krvn_quic_channel_net_error(ctx.qc->ch) ? KRVN_QUIC_KIND_SYSCALL : io_kind(ctx);
  quic_unlock(ctx.qc);
  return kind;
}

// Translates the recorded kind into the classic want values. A network error is not consulted, and
// kinds that name no wait, such as a plain SSL error, give SSL_NOTHING.
int quic_impl_want(const SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return SSL_NOTHING;
  quic_lock(ctx.qc);
  const int kind = io_kind(ctx);
  quic_unlock(ctx.qc);
  switch (kind) {
    case KRVN_QUIC_KIND_WANT_READ:
      return SSL_READING;
    case KRVN_QUIC_KIND_WANT_WRITE:
      return SSL_WRITING;
    case KRVN_QUIC_KIND_WANT_X509_LOOKUP:
      return SSL_X509_LOOKUP;
    case KRVN_QUIC_KIND_WANT_CLIENT_HELLO_CB:
      return SSL_CLIENT_HELLO_CB;
    case KRVN_QUIC_KIND_WANT_RETRY_VERIFY:
      return SSL_RETRY_VERIFY;
    default:
      return SSL_NOTHING;
  }
}
