// The channel's idle and keep-alive timers and every way it terminates:
// local and remote close, protocol and network errors, stateless resets
// and idle timeouts.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

// Works out when a quiet channel should ping or give up, and turns close requests and failures
// into state changes. Each trigger fills a QUIC_TERMINATE_CAUSE on the stack and hands it to
// ch_start_terminating, except the idle timeout, which moves straight to TERMINATED. The channel
// keeps its own copy of the first cause; later triggers may advance the state but leave that copy
// alone. A local cause that ends an ACTIVE channel without force also queues a CONNECTION_CLOSE
// frame built from the copy, so the copy has to be made first.
constexpr KRVN_TIME kMaxPingInterval = 25000 * kChNsPerMs;
// The idle timeout's cause: never sent.
constexpr uint64_t kIdleTimeoutCode = UINT64_MAX;

// Never fails: a reason that cannot be copied is dropped.
void copy_tcause(QUIC_TERMINATE_CAUSE *dst, const QUIC_TERMINATE_CAUSE *src) {
  // The old reason is released before src's reason is read, so src must not be dst or share its
  // string.
  KRVN_free(const_cast<char *>(dst->reason));
  dst->error_code = src->error_code;
  dst->frame_type = src->frame_type;
  dst->app = src->app;
  dst->remote = src->remote;
  // Cleared before the allocation, so that a failed copy leaves no reason at all instead of a
  // dangling pointer; the codes and flags still stand.
  dst->reason = nullptr;
  dst->reason_len = 0;
  size_t len = src->reason_len;
  if (src->reason == nullptr || len == 0) return;
  // Keeps len + 1 from wrapping to 0, which would allocate too little for the copy.
  if (len == SIZE_MAX) --len;
  char *copy = static_cast<char *>(KRVN_malloc(len + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, src->reason, len);
  copy[len] = '\0';
  dst->reason = copy;
  dst->reason_len = len;
}

// Splits an optional name into three strings for a "%s%s%s" format: a name FOO prints as " (FOO)",
// while a null name prints nothing.
void name_parts(const char *name, const char *parts[3]) {
  parts[0] = name != nullptr ? " (" : "";
  parts[1] = name != nullptr ? name : "";
  parts[2] = name != nullptr ? ")" : "";
}

}  // namespace

// A max_idle_timeout of 0 means no timeout. Otherwise the result is the larger of the timeout and
// three PTOs, so a slow path is not cut off early: with a 200 ms timeout and a PTO of 100 ms, it
// is 300 ms.
KRVN_TIME ch_get_effective_idle_timeout_duration(QUIC_CHANNEL *ch) {
  if (ch->max_idle_timeout == 0) return krvn_time_infinite();
  const KRVN_TIME pto3 = krvn_time_multiply(krvn_ackm_get_pto_duration(ch->ackm), 3);
  const KRVN_TIME requested = krvn_time_multiply(ch->max_idle_timeout, kChNsPerMs);
  return pto3 > requested ? pto3 : requested;
}

void ch_update_idle(QUIC_CHANNEL *ch) {
  ch->idle_deadline = krvn_time_add(ch_get_time(ch), ch_get_effective_idle_timeout_duration(ch));
}

void ch_update_ping_deadline(QUIC_CHANNEL *ch) {
  const KRVN_TIME period = ch_get_effective_idle_timeout_duration(ch);
  if (krvn_time_is_infinite(period)) {
    ch->ping_deadline = krvn_time_infinite();
    return;
  }
  // Half the idle period leaves time for a ping to be answered before the channel expires. A 30 s
  // period pings after 15 s; a 60 s one is capped at 25 s.
  const KRVN_TIME half = period / 2;
  ch->ping_deadline = krvn_time_add(ch_get_time(ch), half < kMaxPingInterval ? half : kMaxPingInterval);
}

void ch_on_idle_timeout(QUIC_CHANNEL *ch) {
  // A channel already terminating keeps the cause it terminates for.
  if (!krvn_quic_channel_is_term_any(ch)) {
    QUIC_TERMINATE_CAUSE tcause{};
    tcause.error_code = kIdleTimeoutCode;
    copy_tcause(&ch->terminate_cause, &tcause);
  }
  ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATED);
}

// Reads only ch->terminate_cause, so the cause must already be copied there. The frame borrows the
// channel's reason string.
void ch_schedule_conn_close(QUIC_CHANNEL *ch) {
  KRVN_QUIC_FRAME_CONN_CLOSE f{};
  f.is_app = ch->terminate_cause.app;
  f.error_code = ch->terminate_cause.error_code;
  f.frame_type = ch->terminate_cause.frame_type;
  f.reason = ch->terminate_cause.reason;
  f.reason_len = ch->terminate_cause.reason_len;
  krvn_quic_tx_packetiser_schedule_conn_close(ch->txp, &f);
}

void ch_start_terminating(QUIC_CHANNEL *ch, const QUIC_TERMINATE_CAUSE *tcause, int force_immediate) {
  // Nobody has heard of us: there is no one to tell.
  if (!ch->have_sent_any_pkt) force_immediate = 1;
  switch (ch->state) {
    case QUIC_CHANNEL_STATE_IDLE:
      copy_tcause(&ch->terminate_cause, tcause);
      ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATED);
      return;
    case QUIC_CHANNEL_STATE_ACTIVE:
      // Copied before the state changes and before ch_schedule_conn_close, which builds its frame
      // from this copy.
      copy_tcause(&ch->terminate_cause, tcause);
      if (force_immediate) return ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATED);
      ch_record_state_transition(ch, tcause->remote ? QUIC_CHANNEL_STATE_TERMINATING_DRAINING
                                                    : QUIC_CHANNEL_STATE_TERMINATING_CLOSING);
      // Three PTOs bound the wait: with a PTO of 100 ms the deadline is 300 ms away. It is set
      // only on leaving ACTIVE, so a later move from CLOSING to DRAINING does not extend it.
      ch->terminate_deadline =
          krvn_time_add(ch_get_time(ch), krvn_time_multiply(krvn_ackm_get_pto_duration(ch->ackm), 3));
      if (!tcause->remote) {
        ch_schedule_conn_close(ch);
        ch->conn_close_queued = 1;
      }
      return;
    case QUIC_CHANNEL_STATE_TERMINATING_CLOSING:
      // The cause is not copied again here: the channel goes on reporting what first ended it.
      if (force_immediate)
        ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATED);
      else if (tcause->remote)
        ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATING_DRAINING);
      return;
    case QUIC_CHANNEL_STATE_TERMINATING_DRAINING:
      if (force_immediate) ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATED);
      return;
    default:
      return;
  }
}

// Does nothing once termination has begun, so a repeated close cannot change the code or reason. A
// null reason is sent as an empty one.
void krvn_quic_channel_local_close(QUIC_CHANNEL *ch, uint64_t app_error_code, const char *app_reason) {
  if (krvn_quic_channel_is_term_any(ch)) return;
  QUIC_TERMINATE_CAUSE tcause{};
  tcause.app = 1;
  tcause.error_code = app_error_code;
  tcause.reason = app_reason;
  tcause.reason_len = app_reason != nullptr ? std::strlen(app_reason) : 0;
  ch_start_terminating(ch, &tcause, 0);
}

void krvn_quic_channel_on_remote_conn_close(QUIC_CHANNEL *ch, const KRVN_QUIC_FRAME_CONN_CLOSE *f) {
  if (ch->state != QUIC_CHANNEL_STATE_ACTIVE) return;
  QUIC_TERMINATE_CAUSE tcause{};
  tcause.remote = 1;
  tcause.app = f->is_app;
  tcause.error_code = f->error_code;
  tcause.frame_type = f->frame_type;
  tcause.reason = f->reason;
  tcause.reason_len = f->reason_len;
  ch_start_terminating(ch, &tcause, 0);
}

void krvn_quic_channel_raise_protocol_error_loc(QUIC_CHANNEL *ch, uint64_t error_code, uint64_t frame_type,
                                                const char *reason, ERR_STATE *err_state, const char *src_file,
                                                int src_line, const char *src_func) {
  if (ch->protocol_error) return;
  // Restored first, so that the caller's saved errors come before the one raised below.
  if (err_state != nullptr) KRVN_ERR_STATE_restore(err_state);
  const char *code_name[3], *ft_name[3];
  name_parts(krvn_quic_err_to_string(error_code), code_name);
  name_parts(krvn_quic_frame_type_to_string(frame_type), ft_name);
  const char *why = reason != nullptr ? reason : "";
  const int err_reason =
      error_code == KRVN_QUIC_ERR_INTERNAL_ERROR ? ERR_R_INTERNAL_ERROR : SSL_R_QUIC_PROTOCOL_ERROR;
  ERR_new();
  ERR_set_debug(src_file != nullptr ? src_file : KRVN_FILE, src_file != nullptr ? src_line : __LINE__,
                src_file != nullptr ? src_func : __func__);
  // Frame type 0 stands for "no particular frame", and the message then leaves that part out.
  if (frame_type != 0)
    ERR_set_error(ERR_LIB_SSL, err_reason,
                  "QUIC error code: 0x%llx%s%s%s (triggered by frame type: 0x%llx%s%s%s), reason: \"%s\"",
                  static_cast<unsigned long long>(error_code), code_name[0], code_name[1], code_name[2],
                  static_cast<unsigned long long>(frame_type), ft_name[0], ft_name[1], ft_name[2], why);
  else
    ERR_set_error(ERR_LIB_SSL, err_reason, "QUIC error code: 0x%llx%s%s%s, reason: \"%s\"",
                  static_cast<unsigned long long>(error_code), code_name[0], code_name[1], code_name[2], why);
  // Allocated on first use. If that fails, only the saved error state is lost; the channel still
  // terminates.
  if (ch->err_state == nullptr) ch->err_state = KRVN_ERR_STATE_new();
  if (ch->err_state != nullptr) KRVN_ERR_STATE_save(ch->err_state);

  QUIC_TERMINATE_CAUSE tcause{};
  tcause.error_code = error_code;
  tcause.frame_type = frame_type;
  tcause.reason = reason;
  tcause.reason_len = reason != nullptr ? std::strlen(reason) : 0;
  // Set before terminating, so that a further protocol error returns at the top and neither
  // replaces the saved errors nor raises new ones.
  ch->protocol_error = 1;
  ch_start_terminating(ch, &tcause, 0);
}

void krvn_quic_channel_raise_net_error(QUIC_CHANNEL *ch) {
  if (ch->net_error) return;
  ch->net_error = 1;
  static const char kReason[] = "network BIO I/O error";
  QUIC_TERMINATE_CAUSE tcause{};
  tcause.error_code = KRVN_QUIC_ERR_INTERNAL_ERROR;
  tcause.reason = kReason;
  tcause.reason_len = sizeof kReason - 1;
  // Forced, because a close frame could not be expected to get through a failed network: the
  // channel goes to TERMINATED without queueing one.
  ch_start_terminating(ch, &tcause, 1);
}

// Counts as a remote cause, so an ACTIVE channel that has sent packets drains and no
// CONNECTION_CLOSE is queued in reply.
void krvn_quic_channel_on_stateless_reset(QUIC_CHANNEL *ch) {
  QUIC_TERMINATE_CAUSE tcause{};
  tcause.error_code = KRVN_QUIC_ERR_NO_ERROR;
  tcause.remote = 1;
  ch_start_terminating(ch, &tcause, 0);
}

// Records the request only; the timers here run on max_idle_timeout, which this leaves unchanged.
void krvn_quic_channel_set_max_idle_timeout_request(QUIC_CHANNEL *ch, uint64_t ms) {
  ch->max_idle_timeout_local_req = ms;
}
uint64_t krvn_quic_channel_get_max_idle_timeout_request(const QUIC_CHANNEL *ch) {
  return ch->max_idle_timeout_local_req;
}
uint64_t krvn_quic_channel_get_max_idle_timeout_peer_request(const QUIC_CHANNEL *ch) {
  return ch->max_idle_timeout_remote_req;
}
uint64_t krvn_quic_channel_get_max_idle_timeout_actual(const QUIC_CHANNEL *ch) { return ch->max_idle_timeout; }
