// What a QUIC connection or stream object answers to the control channel,
// the option bit calls and the typed values. The commands of the TLS
// record layer mean nothing here; the rest goes on to the inner TLS
// object, which runs the handshake.
#include "include/internal/quic_rstream.h"
#include "include/internal/quic_sstream.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"

namespace {

namespace c = krvn::ssl::ctrl;

// Value classes and identifiers.
constexpr uint32_t kClassGeneric = 0;
constexpr uint32_t kClassFeatureRequest = 1;
constexpr uint32_t kClassFeaturePeerRequest = 2;
constexpr uint32_t kClassFeatureNegotiated = 3;

constexpr uint32_t kValueLocalBidiAvail = 1;
constexpr uint32_t kValueRemoteBidiAvail = 2;
constexpr uint32_t kValueLocalUniAvail = 3;
constexpr uint32_t kValueRemoteUniAvail = 4;
constexpr uint32_t kValueIdleTimeout = 5;
constexpr uint32_t kValueEventHandling = 6;
constexpr uint32_t kValueStreamWriteBufSize = 7;
constexpr uint32_t kValueStreamWriteBufUsed = 8;
constexpr uint32_t kValueStreamWriteBufAvail = 9;

// The largest idle timeout a transport parameter carries.
constexpr uint64_t kMaxIdleTimeout = (UINT64_C(1) << 62) - 1;

// The connection's lock for one worker's run.
class Locked {
 public:
  explicit Locked(QUIC_CONNECTION *qc) : qc_(qc) { quic_lock(qc_); }
  ~Locked() { quic_unlock(qc_); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

 private:
  QUIC_CONNECTION *qc_;
};

// Values 6 to 9 also mean something on a stream object; the rest are the
// connection's.
int expect_for_value(const SSL *s, uint32_t id, QUIC_OP_CTX *ctx) {
  if (id >= kValueEventHandling && id <= kValueStreamWriteBufAvail) return expect_quic(s, ctx);
  return expect_quic_conn_only(s, ctx);
}

// The stream's option bits; bit 1 also decides whether its buffers are
// wiped as they go.
void xso_mask_or_options(QUIC_XSO *xso, uint64_t mask_value, uint64_t or_value) {
  xso->ssl_options = ((xso->ssl_options & ~mask_value) | or_value) & KRVN_QUIC_OPTIONS_STREAM;
  QUIC_STREAM *qs = xso->stream;
  if (qs == nullptr) return;
  int cleanse = (xso->ssl_options & KRVN_QUIC_OPTION_CLEANSE) != 0;
  if (qs->rstream != nullptr) krvn_quic_rstream_set_cleanse(qs->rstream, cleanse);
  if (qs->sstream != nullptr) krvn_quic_sstream_set_cleanse(qs->sstream, cleanse);
}

// The options of a connection go to its inner TLS object (those it
// keeps), to the options new streams start with and to its default
// stream; a stream object's only to itself.
uint64_t quic_mask_or_options(const SSL *s, uint64_t mask_value, uint64_t or_value) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return 0;
  Locked lock(ctx.qc);
  if (!ctx.is_stream) {
    SSL_clear_options(ctx.qc->tls, mask_value & KRVN_QUIC_OPTIONS_TLS);
    SSL_set_options(ctx.qc->tls, or_value & KRVN_QUIC_OPTIONS_TLS);
    ctx.qc->default_ssl_options =
        ((ctx.qc->default_ssl_options & ~mask_value) | or_value) & KRVN_QUIC_OPTIONS_CONN;
  }
  if (ctx.xso != nullptr) xso_mask_or_options(ctx.xso, mask_value, or_value);
  return ctx.is_stream ? ctx.xso->ssl_options : ctx.qc->default_ssl_options;
}

long ctrl_set_mode(QUIC_OP_CTX &ctx, uint32_t bits) {
  if (!ctx.is_stream) ctx.qc->default_ssl_mode |= bits;
  if (ctx.xso == nullptr) return static_cast<long>(ctx.qc->default_ssl_mode);
  // An all-or-nothing write under way must finish as one: partial writes
  // stay off until it has.
  if (ctx.xso->aon_write_in_progress) bits &= ~SSL_MODE_ENABLE_PARTIAL_WRITE;
  ctx.xso->ssl_mode |= bits;
  return static_cast<long>(ctx.xso->ssl_mode);
}

long ctrl_clear_mode(QUIC_OP_CTX &ctx, uint32_t bits) {
  if (!ctx.is_stream) ctx.qc->default_ssl_mode &= ~bits;
  if (ctx.xso == nullptr) return static_cast<long>(ctx.qc->default_ssl_mode);
  ctx.xso->ssl_mode &= ~bits;
  return static_cast<long>(ctx.xso->ssl_mode);
}

int qc_get_stream_avail(QUIC_OP_CTX *ctx, uint32_t class_, int is_uni, int is_remote, uint64_t *value) {
  if (class_ != kClassGeneric) return QUIC_RAISE(ctx, "qc_get_stream_avail", SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS);
  Locked lock(ctx->qc);
  *value = is_remote ? krvn_quic_channel_get_remote_stream_count_avail(ctx->qc->ch, is_uni)
                     : krvn_quic_channel_get_local_stream_count_avail(ctx->qc->ch, is_uni);
  return 1;
}

// Reads, and with new_value sets, the idle timeout of a class: what this
// side asks for (settable until the transport parameters are made), what
// the peer asked for and what was negotiated (once the handshake is done).
// A set gives back the value it replaced.
int qc_getset_idle_timeout_locked(QUIC_OP_CTX *ctx, uint32_t class_, uint64_t *value_out,
                                  const uint64_t *new_value) {
  static constexpr char kFunc[] = "qc_getset_idle_timeout";
  QUIC_CHANNEL *ch = ctx->qc->ch;
  switch (class_) {
    case kClassFeatureRequest:
      if (new_value != nullptr) {
        if (*new_value > kMaxIdleTimeout) return QUIC_RAISE(ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT);
        if (krvn_quic_channel_have_generated_transport_params(ch))
          return QUIC_RAISE(ctx, kFunc, SSL_R_FEATURE_NOT_RENEGOTIABLE);
      }
      *value_out = krvn_quic_channel_get_max_idle_timeout_request(ch);
      if (new_value != nullptr) krvn_quic_channel_set_max_idle_timeout_request(ch, *new_value);
      return 1;
    case kClassFeaturePeerRequest:
    case kClassFeatureNegotiated:
      if (new_value != nullptr) return QUIC_RAISE(ctx, kFunc, SSL_R_UNSUPPORTED_CONFIG_VALUE_OP);
      if (!krvn_quic_channel_is_handshake_complete(ch))
        return QUIC_RAISE(ctx, kFunc, SSL_R_FEATURE_NEGOTIATION_NOT_COMPLETE);
      *value_out = class_ == kClassFeaturePeerRequest ? krvn_quic_channel_get_max_idle_timeout_peer_request(ch)
                                                      : krvn_quic_channel_get_max_idle_timeout_actual(ch);
      return 1;
    default:
      return QUIC_RAISE(ctx, kFunc, SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS);
  }
}

int qc_getset_idle_timeout(QUIC_OP_CTX *ctx, uint32_t class_, uint64_t *value_out, const uint64_t *new_value) {
  uint64_t value = 0;
  int ok;
  {
    Locked lock(ctx->qc);
    ok = qc_getset_idle_timeout_locked(ctx, class_, &value, new_value);
  }
  if (ok && value_out != nullptr) *value_out = value;
  return ok;
}

// The mode is the stream object's own for a stream object, even while it
// inherits (0); the connection's otherwise.
int qc_getset_event_handling(QUIC_OP_CTX *ctx, uint32_t class_, uint64_t *value_out, const uint64_t *new_value) {
  static constexpr char kFunc[] = "qc_getset_event_handling";
  Locked lock(ctx->qc);
  if (class_ != kClassGeneric) return QUIC_RAISE(ctx, kFunc, SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS);
  if (new_value != nullptr) {
    if (*new_value > KRVN_QUIC_EVENT_HANDLING_EXPLICIT) return QUIC_RAISE(ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT);
    auto mode = static_cast<unsigned>(*new_value);
    if (ctx->is_stream)
      ctx->xso->event_handling_mode = mode;
    else
      ctx->qc->event_handling_mode = mode;
  }
  if (value_out != nullptr)
    *value_out = ctx->is_stream ? ctx->xso->event_handling_mode : ctx->qc->event_handling_mode;
  return 1;
}

using SendBufferFigure = size_t (*)(QUIC_SSTREAM *qss);

// A figure of the send buffer while the stream may still send; 0 once
// everything was sent and acknowledged, or reset.
int qc_get_stream_write_buf_stat_locked(QUIC_OP_CTX *ctx, uint32_t class_, uint64_t *value,
                                        SendBufferFigure figure) {
  static constexpr char kFunc[] = "qc_get_stream_write_buf_stat";
  if (class_ != kClassGeneric) return QUIC_RAISE(ctx, kFunc, SSL_R_UNSUPPORTED_CONFIG_VALUE_CLASS);
  if (ctx->xso == nullptr) return QUIC_RAISE(ctx, kFunc, SSL_R_NO_STREAM);
  QUIC_STREAM *qs = ctx->xso->stream;
  if (qs->send_state == QUIC_SSTREAM_STATE_NONE) return QUIC_RAISE(ctx, kFunc, SSL_R_STREAM_RECV_ONLY);
  switch (qs->send_state) {
    case QUIC_SSTREAM_STATE_READY:
    case QUIC_SSTREAM_STATE_SEND:
    case QUIC_SSTREAM_STATE_DATA_SENT:
      *value = figure(qs->sstream);
      break;
    default:
      *value = 0;
  }
  return 1;
}

int qc_get_stream_write_buf_stat(QUIC_OP_CTX *ctx, uint32_t class_, uint64_t *value, SendBufferFigure figure) {
  Locked lock(ctx->qc);
  int ok = qc_get_stream_write_buf_stat_locked(ctx, class_, value, figure);
  if (!ok) *value = 0;
  return ok;
}

}  // namespace

extern "C" {

long krvn_quic_ctrl(SSL *s, int cmd, long larg, void *parg) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(s, &ctx)) return cmd == c::DTLS_HANDLE_TIMEOUT ? -1 : 0;
  switch (cmd) {
    case c::MODE:
      return ctrl_set_mode(ctx, static_cast<uint32_t>(larg));
    case c::CLEAR_MODE:
      return ctrl_clear_mode(ctx, static_cast<uint32_t>(larg));
    case c::SET_MSG_CALLBACK_ARG:
      krvn_quic_channel_set_msg_callback_arg(ctx.qc->ch, parg);
      return SSL_control(ctx.qc->tls, cmd, larg, parg);
    case c::DTLS_GET_TIMEOUT: {
      int is_infinite = 0;
      if (!krvn_quic_get_event_timeout(s, static_cast<struct timeval *>(parg), &is_infinite)) return 0;
      return is_infinite ? 0 : 1;
    }
    case c::DTLS_HANDLE_TIMEOUT: {
      Locked lock(ctx.qc);
      if (ctx.qc->started) krvn_quic_reactor_tick(krvn_quic_engine_get0_reactor(ctx.qc->engine), 0);
      return 1;
    }
    // Record-layer settings: a QUIC connection has no TLS records.
    case c::GET_READ_AHEAD:
    case c::SET_READ_AHEAD:
    case c::SET_MAX_SEND_FRAGMENT:
    case c::SET_SPLIT_SEND_FRAGMENT:
    case c::SET_MAX_PIPELINES:
      return 0;
    default:
      return krvn_ctrl_internal(&ctx.qc->ssl, cmd, larg, parg, 1);
  }
}

long krvn_quic_callback_ctrl(SSL *s, int cmd, void (*fp)(void)) {
  QUIC_OP_CTX ctx;
  if (!expect_quic_conn_only(s, &ctx)) return 0;
  // The channel reports its datagrams, packets and frames to the same
  // callback, naming the connection object as the TLS object would.
  if (cmd == c::SET_MSG_CALLBACK)
    krvn_quic_channel_set_msg_callback(ctx.qc->ch, reinterpret_cast<krvn_qrl_msg_cb_fn>(fp), &ctx.qc->ssl);
  return ssl3_callback_ctrl(ctx.qc->tls, cmd, fp);
}

}  // extern "C"

uint64_t quic_impl_get_options(const SSL *s) { return quic_mask_or_options(s, 0, 0); }

uint64_t quic_impl_set_options(SSL *s, uint64_t options) { return quic_mask_or_options(s, 0, options); }

uint64_t quic_impl_clear_options(SSL *s, uint64_t options) { return quic_mask_or_options(s, options, 0); }

int quic_impl_get_value_uint(SSL *s, uint32_t class_, uint32_t id, uint64_t *value) {
  static constexpr char kFunc[] = "krvn_quic_get_value_uint";
  QUIC_OP_CTX ctx;
  if (!expect_for_value(s, id, &ctx)) return 0;
  if (value == nullptr) return QUIC_RAISE(&ctx, kFunc, ERR_R_PASSED_INVALID_ARGUMENT);
  switch (id) {
    case kValueLocalBidiAvail:
      return qc_get_stream_avail(&ctx, class_, 0, 0, value);
    case kValueRemoteBidiAvail:
      return qc_get_stream_avail(&ctx, class_, 0, 1, value);
    case kValueLocalUniAvail:
      return qc_get_stream_avail(&ctx, class_, 1, 0, value);
    case kValueRemoteUniAvail:
      return qc_get_stream_avail(&ctx, class_, 1, 1, value);
    case kValueIdleTimeout:
      return qc_getset_idle_timeout(&ctx, class_, value, nullptr);
    case kValueEventHandling:
      return qc_getset_event_handling(&ctx, class_, value, nullptr);
    case kValueStreamWriteBufSize:
      return qc_get_stream_write_buf_stat(&ctx, class_, value, krvn_quic_sstream_get_buffer_size);
    case kValueStreamWriteBufUsed:
      return qc_get_stream_write_buf_stat(&ctx, class_, value, krvn_quic_sstream_get_buffer_used);
    case kValueStreamWriteBufAvail:
      return qc_get_stream_write_buf_stat(&ctx, class_, value, krvn_quic_sstream_get_buffer_avail);
    default:
      return QUIC_RAISE(&ctx, kFunc, SSL_R_UNSUPPORTED_CONFIG_VALUE);
  }
}

int quic_impl_set_value_uint(SSL *s, uint32_t class_, uint32_t id, uint64_t value) {
  QUIC_OP_CTX ctx;
  if (!expect_for_value(s, id, &ctx)) return 0;
  switch (id) {
    case kValueIdleTimeout:
      return qc_getset_idle_timeout(&ctx, class_, nullptr, &value);
    case kValueEventHandling:
      return qc_getset_event_handling(&ctx, class_, nullptr, &value);
    default:
      return QUIC_RAISE(&ctx, "krvn_quic_set_value_uint", SSL_R_UNSUPPORTED_CONFIG_VALUE);
  }
}
