// Where a connection's stream objects come from, and what can be asked of
// one: the default stream a connection used like a TLS object gets on its
// first read or write, streams opened here (within the peer's stream
// credit, waiting for more when blocking), peer streams taken from the
// accept queue under the incoming-stream policy, and each stream's ID,
// type, initiator and the state and error code of either direction.
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"

namespace {

// The stream states the per-direction queries report.
enum StreamState : int {
  kStateNone = 0,
  kStateOk = 1,
  kStateWrongDir = 2,
  kStateFinished = 3,
  kStateResetLocal = 4,
  kStateResetRemote = 5,
  kStateConnClosed = 6,
};

constexpr uint64_t kStreamFlagUni = 1;
constexpr uint64_t kStreamFlagNoBlock = 2;
constexpr uint64_t kStreamFlagAdvance = 4;
constexpr uint64_t kAcceptFlagNoBlock = 1;

bool shut_or_term(const QUIC_CONNECTION *qc) { return qc->shutting_down || krvn_quic_channel_is_term_any(qc->ch); }

QUIC_STREAM_MAP *qsm_of(QUIC_CONNECTION *qc) { return krvn_quic_channel_get_qsm(qc->ch); }

KRVN_TIME smoothed_rtt(QUIC_CONNECTION *qc) {
  KRVN_RTT_INFO rtt;
  krvn_statm_get_rtt_info(krvn_quic_channel_get_statm(qc->ch), &rtt);
  return rtt.smoothed_rtt;
}

// The peer's first stream of each direction: a client's peer opens odd IDs.
uint64_t peer_first_bidi_id(const QUIC_CONNECTION *qc) { return 1u - qc->as_server; }

struct WaitForStreamArgs {
  QUIC_CONNECTION *qc;
  QUIC_STREAM *qs;
  QUIC_OP_CTX *ctx;
  uint64_t expect_id;
};

int quic_wait_for_stream(void *arg) {
  auto *a = static_cast<WaitForStreamArgs *>(arg);
  if (quic_conn_is_done(a->qc)) {
    QUIC_RAISE(a->ctx, "quic_wait_for_stream", SSL_R_PROTOCOL_IS_SHUTDOWN);
    return -1;
  }
  a->qs = krvn_quic_stream_map_get_by_id(qsm_of(a->qc), a->expect_id);
  if (a->qs == nullptr) a->qs = krvn_quic_stream_map_get_by_id(qsm_of(a->qc), a->expect_id + 2);
  return a->qs != nullptr ? 1 : 0;
}

struct NewStreamWaitArgs {
  QUIC_CONNECTION *qc;
  int is_uni;
};

int quic_new_stream_wait(void *arg) {
  auto *a = static_cast<NewStreamWaitArgs *>(arg);
  if (quic_conn_is_done(a->qc)) return -1;
  return krvn_quic_channel_is_new_local_stream_admissible(a->qc->ch, a->is_uni) ? 1 : 0;
}

struct WaitForIncomingArgs {
  QUIC_OP_CTX *ctx;
  QUIC_STREAM *qs;
};

int wait_for_incoming_stream(void *arg) {
  auto *a = static_cast<WaitForIncomingArgs *>(arg);
  QUIC_CONNECTION *qc = a->ctx->qc;
  if (quic_conn_is_done(qc)) {
    QUIC_RAISE(a->ctx, "wait_for_incoming_stream", SSL_R_PROTOCOL_IS_SHUTDOWN);
    return -1;
  }
  a->qs = krvn_quic_stream_map_peek_accept_queue(qsm_of(qc));
  return a->qs != nullptr ? 1 : 0;
}

// op(ctx) on a connection object's connection, under its lock.
template <class R, class Op>
R with_conn(SSL *s, R failure, Op op) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return failure;
  quic_lock(ctx.qc);
  const R r = op(&ctx);
  quic_unlock(ctx.qc);
  return r;
}

// op(ctx, stream record) for the queries, under the lock: a stream object,
// or a connection's default stream; none is made for them.
template <class R, class Op>
R with_stream(SSL *s, R failure, Op op) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_with_stream_lock(s, -1, 0, &ctx)) return failure;
  const R r = op(&ctx, ctx.xso->stream);
  quic_unlock(ctx.qc);
  return r;
}

// The state and application error code of one direction of qs, the
// checks in the order a caller needs them: a direction that does not
// exist first, a closed connection before anything the stream says.
int quic_classify_stream(QUIC_CONNECTION *qc, QUIC_STREAM *qs, bool is_write, uint64_t *app_error_code) {
  const bool local_init = ((qs->type & QUIC_STREAM_INITIATOR_SERVER) != 0) == (qc->as_server != 0);
  *app_error_code = UINT64_MAX;
  if ((qs->type & QUIC_STREAM_DIR_UNI) != 0 && local_init != is_write) return kStateWrongDir;
  if (krvn_quic_channel_is_term_any(qc->ch)) return kStateConnClosed;
  if (!is_write && qs->recv_state == QUIC_RSTREAM_STATE_DATA_READ) return kStateFinished;
  if (is_write ? qs->send_state == QUIC_SSTREAM_STATE_RESET_SENT || qs->send_state == QUIC_SSTREAM_STATE_RESET_RECVD
               : qs->stop_sending != 0) {
    *app_error_code = is_write ? qs->reset_stream_aec : qs->stop_sending_aec;
    return kStateResetLocal;
  }
  if (is_write ? qs->peer_stop_sending != 0
               : qs->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD || qs->recv_state == QUIC_RSTREAM_STATE_RESET_READ) {
    *app_error_code = is_write ? qs->peer_stop_sending_aec : qs->peer_reset_stream_aec;
    return kStateResetRemote;
  }
  // Once every byte is acknowledged the send buffer is gone, the stream
  // still concluded.
  if (is_write && (qs->send_state == QUIC_SSTREAM_STATE_DATA_RECVD ||
                   (qs->sstream != nullptr && krvn_quic_sstream_get_final_size(qs->sstream, nullptr))))
    return kStateFinished;
  return kStateOk;
}

int stream_state(SSL *s, bool is_write) {
  return with_stream(s, int{kStateNone}, [&](QUIC_OP_CTX *ctx, QUIC_STREAM *qs) {
    uint64_t code = 0;
    return quic_classify_stream(ctx->qc, qs, is_write, &code);
  });
}

int stream_error_code(SSL *s, bool is_write, uint64_t *app_error_code) {
  return with_stream(s, -1, [&](QUIC_OP_CTX *ctx, QUIC_STREAM *qs) {
    uint64_t code = 0;
    const int state = quic_classify_stream(ctx->qc, qs, is_write, &code);
    if (app_error_code != nullptr) *app_error_code = code;
    switch (state) {
      case kStateFinished: return 0;
      case kStateResetLocal:
      case kStateResetRemote: return 1;
      default: return -1;
    }
  });
}

QUIC_XSO *xso_of(SSL *s) { return reinterpret_cast<QUIC_XSO *>(s); }
SSL *ssl_or_none(QUIC_XSO *xso) { return xso != nullptr ? &xso->ssl : nullptr; }

int qc_try_create_default_xso_for_write(QUIC_OP_CTX *ctx) {
  QUIC_CONNECTION *qc = ctx->qc;
  if (qc->default_xso_created || qc->default_stream_mode == KRVN_QUIC_DEFAULT_STREAM_MODE_NONE)
    return QUIC_RAISE(ctx, "qc_try_create_default_xso_for_write", SSL_R_NO_STREAM);
  const uint64_t flags = qc->default_stream_mode == KRVN_QUIC_DEFAULT_STREAM_MODE_AUTO_UNI ? kStreamFlagUni : 0;
  quic_conn_set_default_stream(qc, xso_of(quic_conn_stream_new(ctx, flags, 0)));
  if (qc->default_xso == nullptr) return QUIC_RAISE(ctx, "qc_try_create_default_xso_for_write", ERR_R_INTERNAL_ERROR);
  return 1;
}

}  // namespace

int qc_wait_for_default_xso_for_read(QUIC_OP_CTX *ctx, int peek) {
  static const char kFunc[] = "qc_wait_for_default_xso_for_read";
  QUIC_CONNECTION *qc = ctx->qc;
  if (qc->default_xso_created || qc->default_stream_mode == KRVN_QUIC_DEFAULT_STREAM_MODE_NONE)
    return QUIC_RAISE(ctx, kFunc, SSL_R_NO_STREAM);
  const uint64_t bidi_id = peer_first_bidi_id(qc);
  QUIC_STREAM_MAP *qsm = qsm_of(qc);
  QUIC_STREAM *qs = krvn_quic_stream_map_get_by_id(qsm, bidi_id);
  if (qs == nullptr) qs = krvn_quic_stream_map_get_by_id(qsm, bidi_id + 2);
  if (qs == nullptr) {
    qctx_maybe_autotick(ctx);
    qs = krvn_quic_stream_map_get_by_id(qsm, bidi_id);
  }
  if (qs == nullptr) {
    if (peek) return 0;
    if (!qc_blocking_mode(qc)) {
      quic_raise_normal_error(ctx, SSL_ERROR_WANT_READ);
      return 0;
    }
    WaitForStreamArgs args = {qc, nullptr, ctx, bidi_id};
    const int res = quic_block_until_pred(qc, quic_wait_for_stream, &args, 0);
    if (res == 0) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
    if (res < 0 || args.qs == nullptr) return 0;
    qs = args.qs;
  }
  // The object first: a stream it cannot be made for stays queued, as an
  // accept leaves it.
  QUIC_XSO *xso = create_xso_from_stream(qc, qs);
  if (xso == nullptr) return QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
  krvn_quic_stream_map_remove_from_accept_queue(qsm, qs, smoothed_rtt(qc));
  quic_conn_set_default_stream(qc, xso);
  return 1;
}

int expect_quic_with_stream_lock(const SSL *s, int remote_init, int in_io, QUIC_OP_CTX *ctx) {
  static const char kFunc[] = "expect_quic_with_stream_lock";
  if (!expect_quic(s, ctx)) return 0;
  if (in_io)
    quic_lock_for_io(ctx);
  else
    quic_lock(ctx->qc);
  if (ctx->xso != nullptr) return 1;
  QUIC_CONNECTION *qc = ctx->qc;
  int ok = 0;
  if (remote_init < 0) {
    QUIC_RAISE(ctx, kFunc, SSL_R_NO_STREAM);
  } else if (shut_or_term(qc)) {
    QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
  } else if (quic_do_handshake(ctx) >= 1) {
    ok = remote_init == 1 ? qc_wait_for_default_xso_for_read(ctx, 0) : qc_try_create_default_xso_for_write(ctx);
    if (ok) {
      ctx->xso = qc->default_xso;
      if (ctx->xso == nullptr) ok = QUIC_RAISE(ctx, kFunc, SSL_R_NO_STREAM);
    }
  }
  if (!ok) quic_unlock(qc);
  return ok;
}

namespace {

// quic_conn_stream_new with the lock held.
QUIC_XSO *new_local_stream(QUIC_OP_CTX *ctx, uint64_t flags) {
  static const char kFunc[] = "quic_conn_stream_new";
  QUIC_CONNECTION *qc = ctx->qc;
  const int is_uni = (flags & kStreamFlagUni) != 0;
  if (shut_or_term(qc)) {
    QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
    return nullptr;
  }
  // Advance: opened now, sent once the peer's credit allows.
  if ((flags & kStreamFlagAdvance) == 0 && !krvn_quic_channel_is_new_local_stream_admissible(qc->ch, is_uni)) {
    if ((flags & kStreamFlagNoBlock) != 0 || !qc_blocking_mode(qc)) {
      QUIC_RAISE(ctx, kFunc, SSL_R_STREAM_COUNT_LIMITED);
      return nullptr;
    }
    NewStreamWaitArgs args = {qc, is_uni};
    const int res = quic_block_until_pred(qc, quic_new_stream_wait, &args, 0);
    if (quic_conn_is_done(qc)) {
      QUIC_RAISE(ctx, kFunc, SSL_R_PROTOCOL_IS_SHUTDOWN);
      return nullptr;
    }
    if (res <= 0) {
      QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
  }
  QUIC_STREAM *qs = krvn_quic_channel_new_stream_local(qc->ch, is_uni);
  if (qs == nullptr) {
    QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  QUIC_XSO *xso = create_xso_from_stream(qc, qs);
  if (xso == nullptr) {
    krvn_quic_stream_map_release(qsm_of(qc), qs);
    return nullptr;
  }
  // Any stream made here rules out a later default stream.
  quic_conn_touch_default_stream(qc);
  return xso;
}

}  // namespace

SSL *quic_conn_stream_new(QUIC_OP_CTX *ctx, uint64_t flags, int need_lock) {
  if (need_lock) quic_lock(ctx->qc);
  QUIC_XSO *xso = new_local_stream(ctx, flags);
  if (need_lock) quic_unlock(ctx->qc);
  return ssl_or_none(xso);
}

SSL *quic_impl_conn_stream_new(SSL *s, uint64_t flags) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return nullptr;
  return quic_conn_stream_new(&ctx, flags, 1);
}

SSL *quic_impl_accept_stream(SSL *s, uint64_t flags) {
  static const char kFunc[] = "krvn_quic_accept_stream";
  return with_conn(s, static_cast<SSL *>(nullptr), [&](QUIC_OP_CTX *ctx) -> SSL * {
    QUIC_CONNECTION *qc = ctx->qc;
    if (qc_get_effective_incoming_stream_policy(qc) == KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT) {
      QUIC_RAISE(ctx, kFunc, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
      return nullptr;
    }
    QUIC_STREAM *qs = krvn_quic_stream_map_peek_accept_queue(qsm_of(qc));
    if (qs == nullptr) {
      // Nothing waiting is no error when the caller will not wait.
      if ((flags & kAcceptFlagNoBlock) != 0 || !qc_blocking_mode(qc)) return nullptr;
      WaitForIncomingArgs args = {ctx, nullptr};
      const int res = quic_block_until_pred(qc, wait_for_incoming_stream, &args, 0);
      if (res == 0) {
        QUIC_RAISE(ctx, kFunc, ERR_R_INTERNAL_ERROR);
        return nullptr;
      }
      if (res < 0 || args.qs == nullptr) return nullptr;
      qs = args.qs;
    }
    // A stream object that cannot be made leaves the stream queued.
    QUIC_XSO *xso = create_xso_from_stream(qc, qs);
    if (xso == nullptr) return nullptr;
    krvn_quic_stream_map_remove_from_accept_queue(qsm_of(qc), qs, smoothed_rtt(qc));
    quic_conn_touch_default_stream(qc);
    return &xso->ssl;
  });
}

size_t quic_impl_get_accept_stream_queue_len(SSL *s) {
  return with_conn(s, size_t{0},
                   [](QUIC_OP_CTX *ctx) { return krvn_quic_stream_map_get_total_accept_queue_len(qsm_of(ctx->qc)); });
}

// A refused policy leaves the stored one, which the channel is given again.
int quic_impl_set_incoming_stream_policy(SSL *s, int policy, uint64_t aec) {
  return with_conn(s, 0, [&](QUIC_OP_CTX *ctx) {
    QUIC_CONNECTION *qc = ctx->qc;
    int ok = 1;
    if (policy < KRVN_QUIC_INCOMING_STREAM_POLICY_AUTO || policy > KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT) {
      ok = QUIC_RAISE(ctx, "krvn_quic_set_incoming_stream_policy", ERR_R_PASSED_INVALID_ARGUMENT);
    } else {
      qc->incoming_stream_policy = policy;
      qc->incoming_stream_aec = aec;
    }
    qc_update_reject_policy(qc);
    return ok;
  });
}

int quic_impl_set_default_stream_mode(SSL *s, uint32_t mode) {
  static const char kFunc[] = "krvn_quic_set_default_stream_mode";
  return with_conn(s, 0, [&](QUIC_OP_CTX *ctx) {
    if (ctx->qc->default_xso_created)
      return QUIC_RAISE_MSG(ctx, kFunc, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "too late to change default stream mode");
    if (mode > KRVN_QUIC_DEFAULT_STREAM_MODE_AUTO_UNI)
      return QUIC_RAISE_MSG(ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT, "bad default stream type");
    ctx->qc->default_stream_mode = mode;
    return 1;
  });
}

uint64_t quic_impl_get_stream_id(SSL *s) {
  return with_stream(s, UINT64_MAX, [](QUIC_OP_CTX *, QUIC_STREAM *qs) { return qs->id; });
}

// Whether the initiator bit of the ID is this side's role, as the stream
// map recorded it.
int quic_impl_is_stream_local(SSL *s) {
  return with_stream(s, -1, [](QUIC_OP_CTX *, QUIC_STREAM *qs) {
    return ((qs->id & QUIC_STREAM_INITIATOR_SERVER) != 0) == (qs->as_server != 0) ? 1 : 0;
  });
}

int quic_impl_get_stream_type(SSL *s) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return SSL_STREAM_TYPE_BIDI;
  const QUIC_CONNECTION *qc = ctx.qc;
  if (ctx.xso == nullptr) {
    // A default stream still to come may be used either way.
    return qc->default_xso_created || qc->default_stream_mode == KRVN_QUIC_DEFAULT_STREAM_MODE_NONE
               ? SSL_STREAM_TYPE_NONE
               : SSL_STREAM_TYPE_BIDI;
  }
  const QUIC_STREAM *qs = ctx.xso->stream;
  if ((qs->type & QUIC_STREAM_DIR_UNI) == 0) return SSL_STREAM_TYPE_BIDI;
  return ((qs->id & QUIC_STREAM_INITIATOR_SERVER) != 0) != (qc->as_server != 0) ? SSL_STREAM_TYPE_READ
                                                                                : SSL_STREAM_TYPE_WRITE;
}

int quic_impl_get_stream_read_state(SSL *s) { return stream_state(s, false); }
int quic_impl_get_stream_write_state(SSL *s) { return stream_state(s, true); }
int quic_impl_get_stream_read_error_code(SSL *s, uint64_t *app_error_code) {
  return stream_error_code(s, false, app_error_code);
}
int quic_impl_get_stream_write_error_code(SSL *s, uint64_t *app_error_code) {
  return stream_error_code(s, true, app_error_code);
}
