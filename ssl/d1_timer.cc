// The DTLS retransmission timer, the path MTU and the payload one record
// carries. Times are absolute toolkit times; intervals are microseconds.
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/statem/statem_local.h"

using krvn::ssl::tls_connection_only;
namespace dtls = krvn::ssl::dtls;

namespace {

constexpr KRVN_TIME kNsPerUsec = 1000u;
// A timer this close to its end has expired: waiting for it would cost a
// read that cannot finish in time.
constexpr KRVN_TIME kExpiredWithin = 15 * 1000000u;

// Tells the read stream when the timer ends (0: it does not run).
void tell_read_stream(SSL_CONNECTION *s, KRVN_TIME at) {
  // With a time of 0 the structure stays zeroed, and that is how the stream learns that no timer
  // runs.
  bsd_timeval tv{};
  if (at != 0) tv = dtls::to_timeval(at);
  if (s->rbio != nullptr) BIO_ctrl(s->rbio, BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT, 0, &tv);
}

long write_stream_ctrl(SSL_CONNECTION *s, int cmd, long larg) { return BIO_ctrl(s->wbio, cmd, larg, nullptr); }

}  // namespace

extern "C" {

// The first interval is chosen only while the timer is stopped. On a timeout next_timeout is still
// set, so the longer interval computed by dtls1_handle_timeout survives this call.
void dtls1_start_timer(SSL_CONNECTION *s) {
  DTLS_STATE *d1 = s->d1;
  if (d1->next_timeout == 0)
    d1->timeout_duration_us = d1->timer_cb != nullptr ? krvn_call(d1->timer_cb, krvn::ssl::object_of(s), 0u)
                                                       : dtls::kInitialIntervalUs;
  const KRVN_TIME now = krvn_time_now();
  const KRVN_TIME interval = static_cast<KRVN_TIME>(d1->timeout_duration_us) * kNsPerUsec;
  // Saturates at the largest time: a wrapped sum would lie in the past and read as expired at
  // once.
  d1->next_timeout = now > UINT64_MAX - interval ? UINT64_MAX : now + interval;
  tell_read_stream(s, d1->next_timeout);
}

// Clearing next_timeout makes the next start pick a first interval again. The sent messages are
// dropped too, so this belongs where nothing needs resending any more.
void dtls1_stop_timer(SSL_CONNECTION *s) {
  DTLS_STATE *d1 = s->d1;
  d1->timeout_duration_us = dtls::kInitialIntervalUs;
  d1->next_timeout = 0;
  d1->timeout_num = 0;
  tell_read_stream(s, 0);
  dtls1_clear_sent_buffer(s);
}

// Returns 0 for a timer that is not running and leaves *left untouched; otherwise 1 with the time
// remaining.
int dtls1_get_timeout(const SSL_CONNECTION *s, KRVN_TIME *left) {
  const DTLS_STATE *d1 = s->d1;
  if (d1 == nullptr || d1->next_timeout == 0) return 0;
  const KRVN_TIME now = krvn_time_now();
  KRVN_TIME rest = d1->next_timeout > now ? d1->next_timeout - now : 0;
  // With 10 ms remaining the caller is told 0; with 20 ms it is told 20 ms.
  if (rest <= kExpiredWithin) rest = 0;
  *left = rest;
  return 1;
}

int dtls1_is_timer_expired(SSL_CONNECTION *s) {
  KRVN_TIME left = 0;
  // The first test matters because left starts at 0: without it a stopped timer would count as
  // expired.
  return dtls1_get_timeout(s, &left) != 0 && left == 0 ? 1 : 0;
}

int dtls1_check_timeout_num(SSL_CONNECTION *s) {
  DTLS_STATE *d1 = s->d1;
  d1->timeout_num++;
  // Repeated silence may mean the datagrams are too big for the path.
  if (d1->timeout_num > 2 && (s->options & SSL_OP_NO_QUERY_MTU) == 0) {
    // Reached from the third timeout in a row. The fallback is taken only if it is positive and
    // smaller, so this step can never raise the MTU.
    const long fallback = write_stream_ctrl(s, BIO_CTRL_DGRAM_GET_FALLBACK_MTU, 0);
    if (fallback > 0 && static_cast<unsigned long>(fallback) < d1->mtu) d1->mtu = static_cast<uint32_t>(fallback);
  }
  if (d1->timeout_num > dtls::kMaxTimeouts) {
    KRVN_SSLFATAL(s, -1, SSL_R_READ_TIMEOUT_EXPIRED);
    return -1;
  }
  return 0;
}

// Returns 0 if nothing has expired, -1 once the timeouts are used up, else the result of the
// retransmission. The new interval must be stored before dtls1_start_timer, which computes the
// deadline from it.
int dtls1_handle_timeout(SSL_CONNECTION *s) {
  if (dtls1_is_timer_expired(s) == 0) return 0;
  DTLS_STATE *d1 = s->d1;
  if (d1->timer_cb != nullptr) {
    d1->timeout_duration_us = krvn_call(d1->timer_cb, s->user_ssl, static_cast<unsigned int>(d1->timeout_duration_us));
  } else {
    // Doubled in 64 bits so that the product cannot wrap before it is capped.
    const uint64_t doubled = static_cast<uint64_t>(d1->timeout_duration_us) * 2;
    d1->timeout_duration_us = doubled > dtls::kMaxIntervalUs ? dtls::kMaxIntervalUs : static_cast<uint32_t>(doubled);
  }
  if (dtls1_check_timeout_num(s) < 0) return -1;
  dtls1_start_timer(s);
  return dtls1_retransmit_buffered_messages(s);
}

size_t dtls1_min_mtu(SSL_CONNECTION *s) {
  return dtls::kMinLinkMtu - static_cast<size_t>(write_stream_ctrl(s, BIO_CTRL_DGRAM_GET_MTU_OVERHEAD, 0));
}

int dtls1_query_mtu(SSL_CONNECTION *s) {
  DTLS_STATE *d1 = s->d1;
  if (d1->link_mtu != 0) {
    d1->mtu = d1->link_mtu - static_cast<uint32_t>(write_stream_ctrl(s, BIO_CTRL_DGRAM_GET_MTU_OVERHEAD, 0));
    // A link MTU set by the caller is used once; clearing it keeps a later call from overwriting
    // an MTU lowered in the meantime.
    d1->link_mtu = 0;
  }
  const size_t min = dtls1_min_mtu(s);
  if (d1->mtu < min) {
    // With querying disabled, an MTU below the minimum is the one case that fails.
    if ((s->options & SSL_OP_NO_QUERY_MTU) != 0) return 0;
    d1->mtu = static_cast<uint32_t>(write_stream_ctrl(s, BIO_CTRL_DGRAM_QUERY_MTU, 0));
    if (d1->mtu < min) {
      d1->mtu = static_cast<uint32_t>(min);
      // The stream's answer was too small as well, so the minimum is imposed on both sides and
      // they agree.
      write_stream_ctrl(s, BIO_CTRL_DGRAM_SET_MTU, static_cast<long>(min));
    }
  }
  return 1;
}

size_t DTLS_get_data_mtu(const SSL *s) {
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  if (sc == nullptr || sc->d1 == nullptr) return 0;
  const SSL_CIPHER *ciph = SSL_get_current_cipher(s);
  size_t mac = 0, internal = 0, block = 0, external = 0;
  if (ciph == nullptr || ssl_cipher_get_overhead(ciph, &mac, &internal, &block, &external) == 0) return 0;
  // With encrypt-then-MAC the MAC lies outside the ciphertext, so it comes off before the rounding
  // to blocks; otherwise it is encrypted and comes off after.
  if ((sc->s3.flags & TLS1_FLAGS_ENCRYPT_THEN_MAC_READ) != 0)
    external += mac;
  else
    internal += mac;
  size_t mtu = sc->d1->mtu;
  // This test keeps the unsigned subtraction below from wrapping.
  if (external + dtls::kRecordHeader >= mtu) return 0;
  mtu -= external + dtls::kRecordHeader;
  // With 100 bytes left, a block of 16 and 21 internal bytes, the ciphertext may take 96 and the
  // data 75.
  if (block != 0) mtu -= mtu % block;
  return internal < mtu ? mtu - internal : 0;
}

// A null callback brings back the built-in doubling. A running timer keeps its deadline; the
// callback is first asked at the next start or timeout.
void DTLS_set_timer_cb(SSL *s, DTLS_timer_cb cb) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc != nullptr && sc->d1 != nullptr) sc->d1->timer_cb = cb;
}

}  // extern "C"
