// The readiness events of one QUIC connection or stream object, as the
// immediate poll asks for them: a stream object's (or a connection's
// default stream's) data events, and a connection's own.
#include "include/internal/quic_rstream.h"
#include "include/internal/quic_sstream.h"
#include "ssl/quic/quic_impl_local.h"

namespace {

bool recv_part_has_data_states(const QUIC_STREAM *qs) {
  return qs->recv_state == QUIC_RSTREAM_STATE_RECV || qs->recv_state == QUIC_RSTREAM_STATE_SIZE_KNOWN ||
         qs->recv_state == QUIC_RSTREAM_STATE_DATA_RECVD;
}

// Bytes to read, or an end of stream the application has not been told of.
// A read that takes the last bytes also takes the end, so the part is Data
// Read while the next read still has the end to report: that counts too,
// or a reader driven by these events would never hear of the end.
bool xso_readable(const QUIC_XSO *xso) {
  const QUIC_STREAM *qs = xso->stream;
  if (qs->recv_state == QUIC_RSTREAM_STATE_DATA_READ) return !xso->retired_fin;
  if (!recv_part_has_data_states(qs) || qs->rstream == nullptr) return false;
  size_t avail = 0;
  int fin = 0;
  if (!krvn_quic_rstream_available(qs->rstream, &avail, &fin)) return false;
  return avail > 0 || (fin && !xso->retired_fin);
}

bool xso_recv_exception(const QUIC_XSO *xso) {
  const QUIC_STREAM *qs = xso->stream;
  return (qs->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD || qs->recv_state == QUIC_RSTREAM_STATE_RESET_READ) &&
         !xso->retired_fin;
}

// A new connection stream, or more data, could go out now.
bool conn_can_grow(const QUIC_CONNECTION *qc) {
  return !qc->shutting_down && !krvn_quic_channel_is_term_any(qc->ch) && krvn_quic_channel_is_active(qc->ch);
}

bool xso_writable(const QUIC_XSO *xso) {
  const QUIC_STREAM *qs = xso->stream;
  if (qs->send_state != QUIC_SSTREAM_STATE_READY && qs->send_state != QUIC_SSTREAM_STATE_SEND &&
      qs->send_state != QUIC_SSTREAM_STATE_DATA_SENT)
    return false;
  QUIC_SSTREAM *qss = qs->sstream;
  uint64_t final_size = 0;
  return qss != nullptr && krvn_quic_sstream_get_buffer_avail(qss) > 0 &&
         !krvn_quic_sstream_get_final_size(qss, &final_size) && conn_can_grow(xso->conn);
}

bool xso_send_exception(const QUIC_XSO *xso) {
  const QUIC_STREAM *qs = xso->stream;
  return qs->send_state != QUIC_SSTREAM_STATE_NONE && qs->peer_stop_sending && !xso->requested_reset &&
         !xso->conn->shutting_down;
}

// The events of wanted whose test holds; each test runs only when asked.
class Found {
 public:
  explicit Found(uint32_t wanted) : wanted_(wanted) {}
  template <class Test>
  void check(uint32_t event, Test test) {
    if ((wanted_ & event) != 0 && test()) found_ |= event;
  }
  uint32_t events() const { return found_; }

 private:
  uint32_t wanted_;
  uint32_t found_ = 0;
};

void xso_events(const QUIC_XSO *xso, Found &f) {
  f.check(SSL_POLL_EVENT_R, [&] { return xso_readable(xso); });
  f.check(SSL_POLL_EVENT_ER, [&] { return xso_recv_exception(xso); });
  f.check(SSL_POLL_EVENT_W, [&] { return xso_writable(xso); });
  f.check(SSL_POLL_EVENT_EW, [&] { return xso_send_exception(xso); });
}

void conn_events(QUIC_CONNECTION *qc, Found &f) {
  QUIC_CHANNEL *ch = qc->ch;
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(ch);
  f.check(SSL_POLL_EVENT_EC, [&] { return krvn_quic_channel_is_term_any(ch) != 0; });
  f.check(SSL_POLL_EVENT_ECD, [&] { return krvn_quic_channel_is_terminated(ch) != 0; });
  f.check(SSL_POLL_EVENT_ISB, [&] { return krvn_quic_stream_map_get_accept_queue_len(qsm, 0) > 0; });
  f.check(SSL_POLL_EVENT_ISU, [&] { return krvn_quic_stream_map_get_accept_queue_len(qsm, 1) > 0; });
  f.check(SSL_POLL_EVENT_OSB,
          [&] { return conn_can_grow(qc) && krvn_quic_channel_get_local_stream_count_avail(ch, 0) > 0; });
  f.check(SSL_POLL_EVENT_OSU,
          [&] { return conn_can_grow(qc) && krvn_quic_channel_get_local_stream_count_avail(ch, 1) > 0; });
}

}  // namespace

extern "C" {

int krvn_quic_conn_poll_events(SSL *ssl, uint64_t events, int do_tick, uint64_t *p_revents) {
  QUIC_OP_CTX ctx;
  if (!expect_quic(ssl, &ctx)) return 0;
  // Only the low word holds events an object can have.
  Found f(static_cast<uint32_t>(events));
  quic_lock(ctx.qc);
  if (!ctx.qc->started) {
    // Nothing has been sent yet: a write is always taken.
    f.check(SSL_POLL_EVENT_W, [] { return true; });
  } else {
    if (do_tick) krvn_quic_reactor_tick(krvn_quic_engine_get0_reactor(ctx.qc->engine), 0);
    if (ctx.xso != nullptr) xso_events(ctx.xso, f);
    if (!ctx.is_stream) conn_events(ctx.qc, f);
  }
  quic_unlock(ctx.qc);
  *p_revents = f.events();
  return 1;
}

}  // extern "C"
