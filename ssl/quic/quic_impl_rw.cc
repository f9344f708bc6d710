// Application data through stream objects (or a connection's default
// stream): reads and peeks, what is pending, writes in their three kinds
// (blocking; non-blocking taking all of a buffer or none of it, retried
// with the same buffer until it is in; non-blocking taking what fits),
// concluding a stream, resetting its sending part and sizing its send
// buffer. A write never copies more than the peer's credit allows, so the
// send buffer grows only as far as credit and the writer need.
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"

namespace {

// Acted on only once the last byte offered is in the send buffer; a write that takes part of its
// data leaves the stream open, flag or not.
constexpr uint64_t kWriteFlagConclude = 1;
// The send buffer grows no further.
constexpr size_t kMaxStreamBufSize = 6291456;

bool shut_or_term(const QUIC_CONNECTION *qc) { return qc->shutting_down || krvn_quic_channel_is_term_any(qc->ch); }

QUIC_STREAM_MAP *qsm_of(QUIC_CONNECTION *qc) { return krvn_quic_channel_get_qsm(qc->ch); }

// The states in which the receive buffer may still hold bytes or an end to deliver. Both reading
// and the pending count test this before they touch rstream.
bool recv_readable(const QUIC_STREAM *qs) {
  return qs->recv_state == QUIC_RSTREAM_STATE_RECV || qs->recv_state == QUIC_RSTREAM_STATE_SIZE_KNOWN ||
         qs->recv_state == QUIC_RSTREAM_STATE_DATA_RECVD;
}

// Whether xso's sending part takes data now; 0 and the reason to raise
// otherwise. A part still Ready moves to Send here.
int quic_validate_for_write(QUIC_XSO *xso, int *reason) {
  // Each failing return uses the comma operator: it stores the reason, then yields 0. On success
  // *reason is left as it was, so callers may look at it only after a 0.
  QUIC_STREAM *qs = xso != nullptr ? xso->stream : nullptr;
  if (qs == nullptr) return *reason = ERR_R_INTERNAL_ERROR, 0;
  switch (qs->send_state) {
    case QUIC_SSTREAM_STATE_NONE: return *reason = SSL_R_STREAM_RECV_ONLY, 0;
    case QUIC_SSTREAM_STATE_READY:
      // The send part must have its stream ID before data goes in. Falling through then puts a
      // fresh part through the same buffer and final-size checks as one already sending.
      if (!krvn_quic_stream_map_ensure_send_part_id(qsm_of(xso->conn), qs)) return *reason = ERR_R_INTERNAL_ERROR, 0;
      [[fallthrough]];
    case QUIC_SSTREAM_STATE_SEND:
    case QUIC_SSTREAM_STATE_DATA_SENT:
      if (qs->sstream == nullptr) return *reason = ERR_R_INTERNAL_ERROR, 0;
      // A final size means the FIN is already set, so no byte may follow it even though the state
      // still counts as sending.
      if (krvn_quic_sstream_get_final_size(qs->sstream, nullptr)) return *reason = SSL_R_STREAM_FINISHED, 0;
      return 1;
    case QUIC_SSTREAM_STATE_DATA_RECVD: return *reason = SSL_R_STREAM_FINISHED, 0;
    case QUIC_SSTREAM_STATE_RESET_SENT:
    case QUIC_SSTREAM_STATE_RESET_RECVD: return *reason = SSL_R_STREAM_RESET, 0;
    default: return *reason = ERR_R_INTERNAL_ERROR, 0;
  }
}

// Appends what the peer's credit allows of buf, growing the send buffer
// as far as that needs (up to its largest size).
int xso_sstream_append(QUIC_XSO *xso, const unsigned char *buf, size_t len, size_t *actual_written) {
  // Returning 1 does not mean that all of buf went in: callers must compare *actual_written with
  // len. Example: limit 1500, 1000 already counted, buffer size 1000 with 200 free, len 700.
  // Credit cuts len to 500, the buffer grows by 300 to 1300, and 500 bytes are offered to it.
  QUIC_SSTREAM *sstream = xso->stream->sstream;
  if (sstream == nullptr) return 0;
  const uint64_t cur = krvn_quic_sstream_get_cur_size(sstream);
  const uint64_t cwm = krvn_quic_send_fc_get_limit(&xso->stream->txfc);
  // A limit at or below the current size gives zero; the plain unsigned subtraction would wrap to
  // a huge allowance.
  const uint64_t permitted = cwm > cur ? cwm - cur : 0;
  // The cast loses nothing, as permitted is smaller than a size_t here.
  if (len > permitted) len = static_cast<size_t>(permitted);
  const size_t avail = krvn_quic_sstream_get_buffer_avail(sstream);
  const size_t size = krvn_quic_sstream_get_buffer_size(sstream);
  if (len > avail && size != kMaxStreamBufSize) {
    // Added in 64 bits so that the sum cannot wrap where size_t is 32 bits, before it is cut to
    // the maximum.
    uint64_t new_size = uint64_t{size} + (len - avail);
    if (new_size > kMaxStreamBufSize) new_size = kMaxStreamBufSize;
    if (!krvn_quic_sstream_set_buffer_size(sstream, static_cast<size_t>(new_size))) return 0;
  }
  return krvn_quic_sstream_append(sstream, buf, len, actual_written);
}

// What a write leaves behind: the stream scheduled when it has something
// new (bytes, or the FIN), the FIN once every byte is in.
void quic_post_write(QUIC_XSO *xso, bool did_append, bool did_append_all, uint64_t flags, QUIC_OP_CTX *tick_ctx) {
  // The FIN is set before the state update, so that one update covers both new bytes and the end.
  // A write that took nothing and concludes nothing skips the update but still gets its tick.
  QUIC_STREAM *qs = xso->stream;
  bool fin = false;
  if (did_append_all && (flags & kWriteFlagConclude) != 0 && qs->sstream != nullptr) {
    krvn_quic_sstream_fin(qs->sstream);
    fin = true;
  }
  if (did_append || fin) krvn_quic_stream_map_update_state(qsm_of(xso->conn), qs);
  if (tick_ctx != nullptr) qctx_maybe_autotick(tick_ctx);
}

// Progress of a blocking write between wake-ups: buf and len shrink to what is left, while
// total_written counts only the bytes taken after the first append in quic_write_blocking.
struct WriteAgainArgs {
  QUIC_XSO *xso;
  const unsigned char *buf;
  size_t len;
  size_t total_written;
  int err;
  uint64_t flags;
};

// Predicate for quic_block_until_pred: 1 when everything is in, 0 while bytes remain, -2 on
// failure, with the reason in err unless the connection is done.
int quic_write_again(void *arg) {
  auto *a = static_cast<WriteAgainArgs *>(arg);
  if (quic_conn_is_done(a->xso->conn)) return -2;
  // Checked again at each wake-up, since the stream may have been reset or finished while the
  // writer waited.
  if (!quic_validate_for_write(a->xso, &a->err)) return -2;
  size_t taken = 0;
  if (!xso_sstream_append(a->xso, a->buf, a->len, &taken)) {
    a->err = ERR_R_INTERNAL_ERROR;
    return -2;
  }
  // Must come before len is reduced. With 100 bytes left and 50 taken, comparing afterwards would
  // find 50 equal to 50 and set the FIN with half the data missing. The null context means no tick
  // is asked for from inside the wait.
  quic_post_write(a->xso, taken > 0, taken == a->len, a->flags, nullptr);
  a->buf += taken;
  a->len -= taken;
  a->total_written += taken;
  return a->len == 0 ? 1 : 0;
}

int quic_write_blocking(QUIC_OP_CTX *ctx, const void *buf, size_t len, uint64_t flags, size_t *written) {
  static const char kFunc[] = "quic_write_blocking";
  QUIC_XSO *xso = ctx->xso;
  const auto *bytes = static_cast<const unsigned char *>(buf);
  size_t taken = 0;
  // A first attempt without waiting: when everything fits, the call returns without entering the
  // blocking loop.
  if (!xso_sstream_append(xso, bytes, len, &taken)) {
    *written = 0;
    return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
  }
  quic_post_write(xso, taken > 0, taken == len, flags, ctx);
  *written = taken;
  if (taken == len) return 1;
  // err starts as an internal error, so a wait that ends with 0, where the predicate gave no
  // reason, still has something to raise.
  WriteAgainArgs args = {xso, bytes + taken, len - taken, 0, ERR_R_INTERNAL_ERROR, flags};
  const int res = quic_block_until_pred(ctx->qc, quic_write_again, &args, 0);
  if (res <= 0) {
    // Asked first because quic_write_again returns -2 for a finished connection without setting
    // err.
    if (quic_conn_is_done(ctx->qc)) return QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
    return QUIC_RAISE(ctx, kFunc, args.err);
  }
  *written += args.total_written;
  return 1;
}

// Want read, not want write, when nothing fit: kept as the callers know it.
int quic_write_nonblocking_epw(QUIC_OP_CTX *ctx, const void *buf, size_t len, uint64_t flags, size_t *written) {
  QUIC_XSO *xso = ctx->xso;
  if (!xso_sstream_append(xso, static_cast<const unsigned char *>(buf), len, written)) {
    *written = 0;
    return QUIC_RAISE(ctx, "quic_write_nonblocking_epw", ERR_R_INTERNAL_ERROR);
  }
  quic_post_write(xso, *written > 0, *written == len, flags, ctx);
  // Any progress is success. The caller sends the remainder in a later call, and a conclude flag
  // takes effect only in the call whose buffer fits entirely.
  if (*written > 0) return 1;
  quic_raise_normal_error(ctx, SSL_ERROR_WANT_READ);
  return 0;
}

// A buffer taken in part stays the caller's to offer again, whole and
// (unless moving buffers are allowed) at the same address; the count
// reports the whole buffer once its last byte is in.
int quic_write_nonblocking_aon(QUIC_OP_CTX *ctx, const void *buf, size_t len, uint64_t flags, size_t *written) {
  // Example: 100 bytes are offered and 30 fit. The position becomes 30 and the call fails with
  // want write and a count of 0. The retry offers the same 100, skips 30 and appends the other 70;
  // if they fit, it reports 100 and clears the record.
  QUIC_XSO *xso = ctx->xso;
  const auto *rest = static_cast<const unsigned char *>(buf);
  size_t rest_len = len;
  const bool in_progress = xso->aon_write_in_progress != 0;
  if (in_progress) {
    const bool may_move = (xso->ssl_mode & SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER) != 0;
    // Moving buffers relax only the address check; the length must match in either mode, because
    // aon_buf_pos is an offset into a buffer of that length.
    if ((!may_move && xso->aon_buf_base != buf) || len != xso->aon_buf_len)
      return QUIC_RAISE(ctx, "quic_write_nonblocking_aon", SSL_R_BAD_WRITE_RETRY);
    rest += xso->aon_buf_pos;
    rest_len -= xso->aon_buf_pos;
  }
  size_t taken = 0;
  if (!xso_sstream_append(xso, rest, rest_len, &taken)) {
    *written = 0;
    return QUIC_RAISE(ctx, "quic_write_nonblocking_aon", ERR_R_INTERNAL_ERROR);
  }
  // Compared with rest_len rather than len, so a retry that finishes the buffer also sets a
  // requested FIN.
  quic_post_write(xso, taken > 0, taken == rest_len, flags, ctx);
  if (taken == rest_len) {
    *written = in_progress ? xso->aon_buf_len : taken;
    xso->aon_buf_base = nullptr;
    xso->aon_buf_len = 0;
    xso->aon_buf_pos = 0;
    xso->aon_write_in_progress = 0;
    return 1;
  }
  if (in_progress) {
    // Base and length stay as first recorded; only the offset moves.
    xso->aon_buf_pos += taken;
  } else if (taken > 0) {
    // Recorded only if some bytes went in. When none did, nothing is owed and the next call may
    // offer a different buffer.
    xso->aon_write_in_progress = 1;
    xso->aon_buf_base = static_cast<const unsigned char *>(buf);
    xso->aon_buf_len = len;
    xso->aon_buf_pos = taken;
  }
  quic_raise_normal_error(ctx, SSL_ERROR_WANT_WRITE);
  return 0;
}

// Reads (or peeks) what qs has ready; 0 with the error or error kind set.
int quic_read_actual(QUIC_OP_CTX *ctx, QUIC_STREAM *qs, void *buf, size_t len, size_t *bytes_read, int peek) {
  // Success with *bytes_read at 0 means that nothing is ready yet, so callers must test the count
  // as well as the result.
  static const char kFunc[] = "quic_read_actual";
  QUIC_CONNECTION *qc = ctx->qc;
  QUIC_STREAM_MAP *qsm = qsm_of(qc);
  if (ctx->xso == nullptr || qs == nullptr) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
  switch (qs->recv_state) {
    case QUIC_RSTREAM_STATE_NONE: return QUIC_RAISE(ctx, kFunc, SSL_R_STREAM_SEND_ONLY);
    case QUIC_RSTREAM_STATE_DATA_READ:
      // The end was consumed by an earlier read; each further read reports it again as a zero
      // return rather than an error.
      ctx->xso->retired_fin = 1;
      quic_raise_normal_error(ctx, SSL_ERROR_ZERO_RETURN);
      return 0;
    case QUIC_RSTREAM_STATE_RESET_RECVD:
      krvn_quic_stream_map_notify_app_read_reset_recv_part(qsm, qs);
      return QUIC_RAISE(ctx, kFunc, SSL_R_STREAM_RESET);
    case QUIC_RSTREAM_STATE_RESET_READ: return QUIC_RAISE(ctx, kFunc, SSL_R_STREAM_RESET);
    default: break;
  }
  if (!recv_readable(qs) || qs->rstream == nullptr) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
  int is_fin = 0;
  auto *out = static_cast<unsigned char *>(buf);
  const int ok = peek ? krvn_quic_rstream_peek(qs->rstream, out, len, bytes_read, &is_fin)
                      : krvn_quic_rstream_read(qs->rstream, out, len, bytes_read, &is_fin);
  if (!ok) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
  // A peek skips all of this: its bytes stay in the buffer, so they neither give credit back nor
  // mark the stream as read.
  if (!peek) {
    if (*bytes_read > 0) {
      KRVN_RTT_INFO rtt;
      krvn_statm_get_rtt_info(krvn_quic_channel_get_statm(qc->ch), &rtt);
      // Credit is returned for exactly the bytes handed over, using the connection's current
      // smoothed round-trip time.
      if (!krvn_quic_recv_fc_on_retire(&qs->rxfc, *bytes_read, rtt.smoothed_rtt))
        return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
    }
    if (is_fin) krvn_quic_stream_map_notify_totally_read(qsm, qs);
    if (*bytes_read > 0) krvn_quic_stream_map_update_state(qsm, qs);
  }
  // Bytes that arrive together with the FIN are delivered first as an ordinary success; the end is
  // reported only by a call that gets no bytes.
  if (*bytes_read == 0 && is_fin) {
    ctx->xso->retired_fin = 1;
    quic_raise_normal_error(ctx, SSL_ERROR_ZERO_RETURN);
    return 0;
  }
  return 1;
}

struct ReadAgainArgs {
  QUIC_OP_CTX *ctx;
  QUIC_STREAM *qs;
  void *buf;
  size_t len;
  size_t *bytes_read;
  int peek;
};

// Predicate for a blocking read: 1 with data, 0 to keep waiting, -1 on failure. Every -1 has its
// error set already, so quic_read_locked adds one only for a result of 0.
int quic_read_again(void *arg) {
  auto *a = static_cast<ReadAgainArgs *>(arg);
  if (quic_conn_is_done(a->ctx->qc)) {
    QUIC_RAISE(a->ctx, "quic_read_again", SSL_R_PROTOCOL_IS_SHUTDOWN);
    return -1;
  }
  if (!quic_read_actual(a->ctx, a->qs, a->buf, a->len, a->bytes_read, a->peek)) return -1;
  return *a->bytes_read > 0 ? 1 : 0;
}

int quic_read_locked(QUIC_OP_CTX *ctx, void *buf, size_t len, size_t *bytes_read, int peek) {
  static const char kFunc[] = "quic_read";
  QUIC_CONNECTION *qc = ctx->qc;
  if (shut_or_term(qc)) return QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
  if (quic_do_handshake(ctx) < 1) return 0;
  if (ctx->xso == nullptr) {
    if (!qc_wait_for_default_xso_for_read(ctx, 0)) return 0;
    // The wait sets the default stream on the connection only; the context needs it too, as
    // quic_read_actual rejects a null xso.
    ctx->xso = qc->default_xso;
  }
  if (!quic_read_actual(ctx, ctx->xso->stream, buf, len, bytes_read, peek)) return 0;
  if (*bytes_read > 0) {
    qctx_maybe_autotick(ctx);
    return 1;
  }
  if (xso_blocking_mode(ctx->xso)) {
    ReadAgainArgs args = {ctx, ctx->xso->stream, buf, len, bytes_read, peek};
    const int res = quic_block_until_pred(qc, quic_read_again, &args, 0);
    if (res == 0) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
    return res > 0 ? 1 : 0;
  }
  // Nothing was ready, so the connection gets a chance to process input, then one more attempt
  // decides between data and want read.
  qctx_maybe_autotick(ctx);
  if (!quic_read_actual(ctx, ctx->xso->stream, buf, len, bytes_read, peek)) return 0;
  if (*bytes_read > 0) return 1;
  quic_raise_normal_error(ctx, SSL_ERROR_WANT_READ);
  return 0;
}

int quic_read(SSL *s, void *buf, size_t len, size_t *bytes_read, int peek) {
  *bytes_read = 0;
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  quic_lock_for_io(&ctx);
  const int ret = quic_read_locked(&ctx, buf, len, bytes_read, peek);
  quic_unlock(ctx.qc);
  return ret;
}

int write_flags_locked(QUIC_OP_CTX *ctx, const void *buf, size_t len, uint64_t flags, size_t *written) {
  static const char kFunc[] = "krvn_quic_write_flags";
  QUIC_CONNECTION *qc = ctx->qc;
  QUIC_XSO *xso = ctx->xso;
  // xso may be null here: a zero-length write arrives without a default stream having been made.
  const bool partial = xso != nullptr && (xso->ssl_mode & SSL_MODE_ENABLE_PARTIAL_WRITE) != 0;
  // Only the low word carries flags.
  if ((flags & 0xFFFFFFFEu) != 0) return QUIC_RAISE(ctx, kFunc, SSL_R_UNSUPPORTED_WRITE_FLAG);
  if (shut_or_term(qc)) return QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
  if (quic_do_handshake(ctx) < 1) return 0;
  if (len == 0) {
    if ((flags & kWriteFlagConclude) == 0) return 1;
    // No stream to conclude: touching none, the caller hears so.
    if (xso == nullptr) return QUIC_RAISE(ctx, kFunc, SSL_R_NO_STREAM);
    quic_post_write(xso, false, true, flags, ctx);
    return 1;
  }
  int reason = 0;
  if (!quic_validate_for_write(xso, &reason)) return QUIC_RAISE(ctx, kFunc, reason);
  // Blocking mode is tested first, so partial-write mode matters only to non-blocking streams.
  if (xso_blocking_mode(xso)) return quic_write_blocking(ctx, buf, len, flags, written);
  if (partial) return quic_write_nonblocking_epw(ctx, buf, len, flags, written);
  return quic_write_nonblocking_aon(ctx, buf, len, flags, written);
}

// Returns a byte count, or with include_other just 1 or 0. Failures also give 0, and every exit
// after the lock is taken goes through out to release it.
size_t krvn_quic_pending_int(const SSL *s, int include_other) {
  static const char kFunc[] = "krvn_quic_pending_int";
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  QUIC_CONNECTION *qc = ctx.qc;
  quic_lock(qc);
  size_t avail = 0;
  int fin = 0;
  QUIC_STREAM *qs = nullptr;
  if (!qc->started) goto out;
  if (ctx.xso == nullptr) {
    // The peek argument makes this look for the peer's stream without waiting for it.
    if (!qc_wait_for_default_xso_for_read(&ctx, 1)) {
      QUIC_RAISE(&ctx, kFunc, SSL_R_NO_STREAM);
      goto out;
    }
    ctx.xso = qc->default_xso;
  }
  qs = ctx.xso->stream;
  if (qs == nullptr) {
    QUIC_RAISE(&ctx, kFunc, ERR_R_INTERNAL_ERROR);
    goto out;
  }
  if (recv_readable(qs) && qs->rstream != nullptr && !krvn_quic_rstream_available(qs->rstream, &avail, &fin))
    avail = 0, fin = 0;
  if (include_other) {
    // A bare FIN, a reset or a terminated channel counts too, since a read then has something to
    // report even with no bytes buffered.
    avail = (avail > 0 || fin || qs->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD ||
             krvn_quic_channel_has_pending(qc->ch) || krvn_quic_channel_is_term_any(qc->ch))
                ? 1
                : 0;
  }
out:
  quic_unlock(qc);
  return avail;
}

}  // namespace

int quic_impl_has_pending(const SSL *s) { return krvn_quic_pending_int(s, 1) != 0 ? 1 : 0; }

int quic_impl_write_flags(SSL *s, const void *buf, size_t len, uint64_t flags, size_t *written) {
  *written = 0;
  QUIC_OP_CTX ctx;
  if (len == 0) {
    // No default stream is made for nothing to write.
    if (!expect_quic(s, &ctx)) return 0;
    quic_lock_for_io(&ctx);
  } else if (!expect_quic_with_stream_lock(s, 0, 1, &ctx)) {
    // No unlock here: the helper returns 0 with the lock released or never taken.
    return 0;
  }
  const int ret = write_flags_locked(&ctx, buf, len, flags, written);
  quic_unlock(ctx.qc);
  return ret;
}

int quic_impl_conn_stream_conclude(SSL *s, uint64_t flags) {
  static const char kFunc[] = "krvn_quic_conn_stream_conclude";
  // No flag is defined.
  if (flags != 0) return QUIC_RAISE(nullptr, kFunc, ERR_R_PASSED_INVALID_ARGUMENT);
  QUIC_OP_CTX ctx;
  // On a connection without a stream this may create the default one for writing, completing the
  // handshake first.
  if (!expect_quic_with_stream_lock(s, 0, 0, &ctx)) return 0;
  QUIC_CONNECTION *qc = ctx.qc;
  int reason = 0;
  int ok = 1;
  if (quic_conn_is_done(qc)) {
    ok = QUIC_RAISE(&ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
  } else if (!quic_validate_for_write(ctx.xso, &reason)) {
    // A second conclude ends here with the stream-finished reason, as the final size is already
    // known.
    ok = QUIC_RAISE(&ctx, kFunc, reason);
  } else {
    QUIC_STREAM *qs = ctx.xso->stream;
    if (!krvn_quic_sstream_get_final_size(qs->sstream, nullptr)) {
      krvn_quic_sstream_fin(qs->sstream);
      krvn_quic_stream_map_update_state(qsm_of(qc), qs);
      qctx_maybe_autotick(&ctx);
    }
  }
  quic_unlock(qc);
  return ok;
}

int quic_impl_stream_reset(SSL *s, const SSL_STREAM_RESET_ARGS *args, size_t) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_with_stream_lock(s, 0, 0, &ctx)) return 0;
  // Without arguments the reset carries application error code 0.
  const uint64_t code = args != nullptr ? args->quic_error_code : 0;
  int reason = 0;
  int ok = 0;
  // The same test as for writing, so a part that is concluded or already reset is refused with its
  // reason.
  if (!quic_validate_for_write(ctx.xso, &reason)) {
    QUIC_RAISE(&ctx, "krvn_quic_stream_reset", reason);
  } else {
    ok = krvn_quic_stream_map_reset_stream_send_part(qsm_of(ctx.qc), ctx.xso->stream, code);
    if (ok) ctx.xso->requested_reset = 1;
  }
  quic_unlock(ctx.qc);
  return ok;
}

extern "C" {

int krvn_quic_read(SSL *s, void *buf, size_t len, size_t *bytes_read) { return quic_read(s, buf, len, bytes_read, 0); }
int krvn_quic_peek(SSL *s, void *buf, size_t len, size_t *bytes_read) { return quic_read(s, buf, len, bytes_read, 1); }
size_t krvn_quic_pending(const SSL *s) { return krvn_quic_pending_int(s, 0); }

int krvn_quic_write(SSL *s, const void *buf, size_t len, size_t *written) {
  return quic_impl_write_flags(s, buf, len, 0, written);
}

int krvn_quic_set_write_buffer_size(SSL *s, size_t size) {
  static const char kFunc[] = "krvn_quic_set_write_buffer_size";
  QUIC_OP_CTX ctx;
  // The -1 means no default stream is created just to size its buffer; a connection without one
  // fails with a no-stream error.
  if (!expect_quic_with_stream_lock(s, -1, 0, &ctx)) return 0;
  QUIC_STREAM *qs = ctx.xso->stream;
  int ok = 1;
  switch (qs->send_state) {
    case QUIC_SSTREAM_STATE_NONE: ok = QUIC_RAISE(&ctx, kFunc, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED); break;
    case QUIC_SSTREAM_STATE_READY:
    case QUIC_SSTREAM_STATE_SEND:
    case QUIC_SSTREAM_STATE_DATA_SENT:
      if (qs->sstream == nullptr || !krvn_quic_sstream_set_buffer_size(qs->sstream, size))
        ok = QUIC_RAISE(&ctx, kFunc, ERR_R_INTERNAL_ERROR);
      break;
    // Once all data is received or the part is reset there is no buffer worth sizing, so the call
    // succeeds and changes nothing.
    default: break;
  }
  quic_unlock(ctx.qc);
  return ok;
}

}  // extern "C"
