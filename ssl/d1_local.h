// The DTLS part of a connection: its state record (message sequences, the
// two queues of handshake messages, the path MTU, the retransmission timer
// and a server's cookie), the buffered handshake fragments the queues hold,
// and the DTLS operations of the method rows, the timer and the MTU.
#ifndef QUORIX_SSL_D1_LOCAL_H
#define QUORIX_SSL_D1_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/time.h"
#include "runtime/runtime.h"
#include "ssl/pqueue.h"
#include "ssl/ssl_local.h"

// The write record layer a sent ChangeCipherSpec was written under, kept so
// that its retransmission goes out in the old epoch.
struct dtls1_retransmit_state {
  const KRVN_RECORD_METHOD *wrlmethod;
  KRVN_RECORD_LAYER *wrl;
  uint16_t epoch;
};

// The header of a DTLS handshake message.
struct hm_header_st {
  uint8_t type;
  size_t msg_len;
  uint16_t seq;
  size_t frag_off;
  size_t frag_len;
  unsigned int is_ccs;
  dtls1_retransmit_state saved_retransmit_state;
};

// A handshake message, or part of one, waiting in a queue: its bytes and,
// while it is being put together, the bit mask of the bytes received.
struct hm_fragment {
  hm_header_st msg_header;
  unsigned char *fragment;
  unsigned char *reassembly;
};

struct dtls1_state_st {
  unsigned char cookie[255];
  uint32_t cookie_len;
  uint32_t cookie_verified;
  uint16_t handshake_write_seq;
  uint16_t next_handshake_write_seq;
  uint16_t handshake_read_seq;
  pqueue *buffered_messages;
  pqueue *sent_messages;
  uint32_t link_mtu;
  uint32_t mtu;
  hm_header_st w_msg_hdr;
  hm_header_st r_msg_hdr;
  uint32_t timeout_num;
  KRVN_TIME next_timeout;
  uint32_t timeout_duration_us;
  DTLS_timer_cb timer_cb;
  // a queued message is being sent again: it is in the transcript already
  int retransmitting;
};
typedef struct dtls1_state_st DTLS_STATE;

// The DTLS constants every part of the layer shares.
namespace krvn::ssl::dtls {
constexpr uint32_t kInitialIntervalUs = 1000000;
constexpr uint32_t kMaxIntervalUs = 60000000;
constexpr uint32_t kMaxTimeouts = 12;
constexpr uint32_t kMinLinkMtu = 256;
constexpr uint32_t kMinMtu = 208;
constexpr size_t kRecordHeader = 13;
constexpr size_t kHandshakeHeader = 12;
constexpr size_t kMaxPlaintext = 16384;
constexpr uint32_t kServerCookieLength = 255;

// A time in seconds and microseconds, as the datagram streams and the
// time-left command take it, rounded up to a whole microsecond: whoever
// waits that long finds the time passed.
inline bsd_timeval to_timeval(KRVN_TIME ns) {
  constexpr KRVN_TIME kNsPerSec = 1000000000u;
  constexpr KRVN_TIME kNsPerUsec = 1000u;
  const KRVN_TIME up = ns > UINT64_MAX - (kNsPerUsec - 1) ? UINT64_MAX : ns + (kNsPerUsec - 1);
  const KRVN_TIME sec = up / kNsPerSec;
  bsd_timeval tv;
  tv.tv_sec = sec > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sec);
  tv.tv_usec = static_cast<int32_t>((up % kNsPerSec) / kNsPerUsec);
  return tv;
}
}  // namespace krvn::ssl::dtls

extern "C" {

// The method-row operations (ssl/d1_lib.cc).
int dtls1_new(SSL *s);
int dtls1_clear(SSL *s);
void dtls1_free(SSL *s);
// The version-3 shutdown, as the DTLS rows' own slot.
int dtls1_shutdown(SSL *s);
long dtls1_ctrl(SSL *s, int cmd, long larg, void *parg);
KRVN_TIME dtls1_default_timeout(void);
int dtls1_write_app_data_bytes(SSL *s, uint8_t type, const void *buf, size_t len, size_t *written);
int dtls1_dispatch_alert(SSL *s);

// Buffered fragments and the two queues (ssl/d1_lib.cc).
void dtls1_hm_fragment_free(hm_fragment *frag);
void dtls1_clear_received_buffer(SSL_CONNECTION *s);
void dtls1_clear_sent_buffer(SSL_CONNECTION *s);

// The retransmission timer and the path MTU (ssl/d1_timer.cc).
void dtls1_start_timer(SSL_CONNECTION *s);
void dtls1_stop_timer(SSL_CONNECTION *s);
// 1 and the time left when a timer runs (15 ms or less reads as none
// left), else 0.
int dtls1_get_timeout(const SSL_CONNECTION *s, KRVN_TIME *left);
int dtls1_is_timer_expired(SSL_CONNECTION *s);
// -1 fatal, 0 nothing to do, else the retransmission's result.
int dtls1_handle_timeout(SSL_CONNECTION *s);
int dtls1_check_timeout_num(SSL_CONNECTION *s);
// 1 when an MTU is known, 0 when none may be asked for.
int dtls1_query_mtu(SSL_CONNECTION *s);
size_t dtls1_min_mtu(SSL_CONNECTION *s);

// The HelloVerifyRequest body: version 0xFEFF and the cookie (ssl/d1_listen.cc).
int dtls_raw_hello_verify_request(WPACKET *pkt, unsigned char *cookie, size_t cookie_len);

}  // extern "C"

#endif
