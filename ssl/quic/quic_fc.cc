// Flow control: send credit, receive limits and window tuning.
#include "include/internal/quic_fc.h"

namespace {

// floor(w x 3 / 4) for any w: w = 4q + r gives 3q + floor(3r / 4).
uint64_t three_quarters(uint64_t w) { return w / 4 * 3 + (w % 4) * 3 / 4; }

// Step 1 of a consumption on one controller: takes what the credit allows
// of n. 1 when it all fitted.
int consume_one(QUIC_SEND_FC *fc, uint64_t n) {
  const uint64_t credit = fc->limit - fc->sent;
  const uint64_t taken = n < credit ? n : credit;
  if (taken != 0 && taken == credit) fc->became_blocked = 1;
  fc->sent += taken;
  return n <= credit;
}

// The received watermark grows by delta, clamped to the credit; more than
// the credit is the peer's violation.
void receive_one(QUIC_RECV_FC *fc, uint64_t delta) {
  const uint64_t credit = fc->limit - fc->received;
  if (delta > credit) {
    fc->error_code = KRVN_QUIC_FC_FLOW_CONTROL_ERROR;
    fc->received += credit;
  } else {
    fc->received += delta;
  }
}

bool is_connection_level(const QUIC_RECV_FC *fc) { return fc->parent == nullptr && !fc->standalone; }

// The window doubles when, at the rate the epoch's retirements show, a
// whole window would be drained in less than four round trips. A rate too
// slow for its window time to fit in 64 bits is no fast consumer.
bool drains_fast(const QUIC_RECV_FC *fc, KRVN_TIME rtt) {
  const uint64_t b = fc->retired - fc->epoch_retired;
  if (b == 0) return false;
  const KRVN_TIME dt = krvn_time_subtract(fc->now(fc->now_arg), fc->epoch_start);
  int overflow = 0;
  const uint64_t t = krvn_quic_fc_muldiv(dt, fc->window, b, &overflow);
  if (overflow) return false;
  return t < krvn_time_multiply(rtt, 4);
}

void retire_one(QUIC_RECV_FC *fc, uint64_t n, KRVN_TIME rtt, uint64_t min_window) {
  if (fc->epoch_start == 0) {
    fc->epoch_start = fc->now(fc->now_arg);
    fc->epoch_retired = fc->retired;
  }
  fc->retired += n;
  if (fc->final_size_known) return;

  if (fc->limit - fc->retired > three_quarters(fc->window)) return;

  if (drains_fast(fc, rtt)) fc->window = fc->window > UINT64_MAX / 2 ? UINT64_MAX : fc->window * 2;
  if (fc->window < min_window) fc->window = min_window;
  if (fc->window > fc->max_window) fc->window = fc->max_window;

  fc->epoch_start = fc->now(fc->now_arg);
  fc->epoch_retired = fc->retired;

  const uint64_t new_limit = fc->retired + fc->window;
  if (new_limit > fc->limit) {
    fc->limit = new_limit;
    fc->limit_changed = 1;
  }
}

}  // namespace

uint64_t krvn_quic_fc_muldiv(uint64_t a, uint64_t b, uint64_t c, int *overflow) {
  // The 128-bit product from 32-bit halves: on the target a 64-bit multiply
  // is already a library call and there is no wider type.
  const uint64_t al = a & 0xffffffffu, ah = a >> 32, bl = b & 0xffffffffu, bh = b >> 32;
  const uint64_t p0 = al * bl, p1 = al * bh, p2 = ah * bl, p3 = ah * bh;
  const uint64_t mid = (p0 >> 32) + (p1 & 0xffffffffu) + (p2 & 0xffffffffu);
  const uint64_t lo = (p0 & 0xffffffffu) | (mid << 32);
  const uint64_t hi = p3 + (p1 >> 32) + (p2 >> 32) + (mid >> 32);
  *overflow = 0;
  if (hi >= c) {
    *overflow = 1;
    return 0;
  }
  // Long division of hi:lo by c, one bit at a time; the remainder stays
  // below c, and a bit shifted out of it means it is at least c.
  uint64_t r = hi, q = 0;
  for (int i = 63; i >= 0; --i) {
    const uint64_t carry = r >> 63;
    r = (r << 1) | ((lo >> i) & 1);
    q <<= 1;
    if (carry != 0 || r >= c) {
      r -= c;
      q |= 1;
    }
  }
  return q;
}

int krvn_quic_send_fc_init(QUIC_SEND_FC *fc, QUIC_SEND_FC *parent) {
  if (parent != nullptr && parent->parent != nullptr) return 0;
  fc->parent = parent;
  fc->sent = 0;
  fc->limit = 0;
  fc->became_blocked = 0;
  return 1;
}

QUIC_SEND_FC *krvn_quic_send_fc_get_parent(QUIC_SEND_FC *fc) { return fc->parent; }

int krvn_quic_send_fc_raise_limit(QUIC_SEND_FC *fc, uint64_t limit) {
  if (limit <= fc->limit) return 0;
  fc->limit = limit;
  return 1;
}

uint64_t krvn_quic_send_fc_get_credit_level(QUIC_SEND_FC *fc, uint64_t consumed) {
  return fc->limit - (fc->sent + consumed);
}

uint64_t krvn_quic_send_fc_get_credit(QUIC_SEND_FC *fc, uint64_t conn_consumed) {
  uint64_t credit = krvn_quic_send_fc_get_credit_level(fc, 0);
  if (fc->parent != nullptr) {
    const uint64_t conn = krvn_quic_send_fc_get_credit_level(fc->parent, conn_consumed);
    if (conn < credit) credit = conn;
  }
  return credit;
}

int krvn_quic_send_fc_consume_level(QUIC_SEND_FC *fc, uint64_t num_bytes) { return consume_one(fc, num_bytes); }

int krvn_quic_send_fc_consume(QUIC_SEND_FC *fc, uint64_t num_bytes) {
  if (num_bytes == 0) return 1;
  const int ok = consume_one(fc, num_bytes);
  const int parent_ok = fc->parent == nullptr || consume_one(fc->parent, num_bytes);
  return ok && parent_ok;
}

int krvn_quic_send_fc_take_blocked(QUIC_SEND_FC *fc, int clear) {
  const int blocked = fc->became_blocked;
  if (clear) fc->became_blocked = 0;
  return blocked;
}

uint64_t krvn_quic_send_fc_get_limit(QUIC_SEND_FC *fc) { return fc->limit; }
uint64_t krvn_quic_send_fc_get_sent(QUIC_SEND_FC *fc) { return fc->sent; }

int krvn_quic_recv_fc_init(QUIC_RECV_FC *fc, QUIC_RECV_FC *parent, uint64_t initial_window, uint64_t max_window,
                           KRVN_QUIC_FC_CLOCK now, void *now_arg) {
  if (parent != nullptr && parent->parent != nullptr) return 0;
  *fc = QUIC_RECV_FC{};
  fc->limit = fc->window = initial_window;
  fc->max_window = max_window;
  fc->now = now;
  fc->now_arg = now_arg;
  fc->parent = parent;
  return 1;
}

int krvn_quic_recv_fc_init_standalone(QUIC_RECV_FC *fc, uint64_t window, KRVN_QUIC_FC_CLOCK now, void *now_arg) {
  krvn_quic_recv_fc_init(fc, nullptr, window, window, now, now_arg);
  fc->standalone = 1;
  return 1;
}

int krvn_quic_recv_fc_on_data(QUIC_RECV_FC *fc, uint64_t end, int is_fin) {
  if (is_connection_level(fc)) return 0;
  if (fc->final_size_known) {
    if ((is_fin && end != fc->highest_end) || end > fc->highest_end) {
      fc->error_code = KRVN_QUIC_FC_FINAL_SIZE_ERROR;
      return 1;
    }
  }
  if (is_fin) fc->final_size_known = 1;
  if (end > fc->highest_end) {
    const uint64_t delta = end - fc->highest_end;
    fc->highest_end = end;
    receive_one(fc, delta);
    if (fc->parent != nullptr) receive_one(fc->parent, delta);
  } else if (is_fin && end < fc->highest_end) {
    fc->error_code = KRVN_QUIC_FC_FINAL_SIZE_ERROR;
  }
  return 1;
}

int krvn_quic_recv_fc_on_retire(QUIC_RECV_FC *fc, uint64_t num_bytes, KRVN_TIME rtt) {
  if (is_connection_level(fc) || num_bytes > fc->received - fc->retired) return 0;
  if (num_bytes == 0) return 1;
  retire_one(fc, num_bytes, rtt, 0);
  // The connection's window never falls below that of a stream feeding it.
  if (fc->parent != nullptr) retire_one(fc->parent, num_bytes, rtt, fc->window);
  return 1;
}

uint64_t krvn_quic_recv_fc_get_limit(QUIC_RECV_FC *fc) { return fc->limit; }
uint64_t krvn_quic_recv_fc_get_received(QUIC_RECV_FC *fc) { return fc->received; }
uint64_t krvn_quic_recv_fc_get_retired(QUIC_RECV_FC *fc) { return fc->retired; }
uint64_t krvn_quic_recv_fc_get_credit(QUIC_RECV_FC *fc) { return fc->limit - fc->received; }

int krvn_quic_recv_fc_take_limit_changed(QUIC_RECV_FC *fc, int clear) {
  const int changed = fc->limit_changed;
  if (clear) fc->limit_changed = 0;
  return changed;
}

int krvn_quic_recv_fc_take_error(QUIC_RECV_FC *fc, int clear) {
  const int code = fc->error_code;
  if (clear) fc->error_code = 0;
  return code;
}

int krvn_quic_recv_fc_get_final_size(QUIC_RECV_FC *fc, uint64_t *final_size) {
  if (!fc->final_size_known) return 0;
  if (final_size != nullptr) *final_size = fc->highest_end;
  return 1;
}

void krvn_quic_recv_fc_set_max_window(QUIC_RECV_FC *fc, uint64_t max_window) { fc->max_window = max_window; }
QUIC_RECV_FC *krvn_quic_recv_fc_get_parent(QUIC_RECV_FC *fc) { return fc->parent; }
