// The TLS read front end: records are taken from the read layer in
// batches, application data and handshake bytes go to the caller, and
// everything else that can arrive (alerts, ChangeCipherSpec, handshake
// messages outside a handshake, early data a server discards) is dealt
// with here.
#include <algorithm>

#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/rec_layer_read_local.h"
#include "ssl/ssl_local.h"

namespace {

constexpr int kEarlyDataReading = 11;
// What a discarded early-data record may carry beyond its plaintext.
constexpr size_t kEarlyDataOverhead = 104;

using krvn::ssl::treat_as_tls13;
using namespace krvn::ssl::rec;

// Copies what the caller asked for from the held records on; the total,
// or -1 when a release failed.
long deliver(SSL_CONNECTION *s, uint8_t type, unsigned char *buf, size_t len, int peek) {
  RECORD_LAYER &rl = s->rlayer;
  size_t total = 0;
  size_t i = rl.curr_rec;
  do {
    TLS_RECORD *rr = &rl.tlsrecs[i];
    const size_t n = std::min(len - total, rr->length);
    if (n != 0) memcpy(buf + total, rr->data + rr->off, n);
    const bool taken_whole = n == rr->length;
    if (peek == 0 ? ssl_release_record(s, rr, n) == 0 : rr->length == 0 && ssl_release_record(s, rr, 0) == 0)
      return -1;
    if (rr->length == 0 || (peek != 0 && taken_whole)) i++;
    total += n;
    // Only application data runs on into the next record, and only into
    // application data.
  } while (type == SSL3_RT_APPLICATION_DATA && i < rl.num_recs && total < len &&
           rl.tlsrecs[i].type == SSL3_RT_APPLICATION_DATA);
  return static_cast<long>(total);
}

}  // namespace

extern "C" {

int ssl3_read_bytes(SSL *ssl, uint8_t type, uint8_t *recvd_type, unsigned char *buf, size_t len, int peek,
                    size_t *readbytes) {
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  if (s == nullptr) return -1;
  RECORD_LAYER &rl = s->rlayer;
  if (read_request_ok(s, type, peek) == 0) return -1;
  // A message header gathered earlier comes first.
  if (type == SSL3_RT_HANDSHAKE && rl.handshake_fragment_len > 0) {
    const size_t n = std::min(len, rl.handshake_fragment_len);
    memcpy(buf, rl.handshake_fragment, n);
    rl.handshake_fragment_len -= n;
    memmove(rl.handshake_fragment, rl.handshake_fragment + n, rl.handshake_fragment_len);
    if (recvd_type != nullptr) *recvd_type = SSL3_RT_HANDSHAKE;
    *readbytes = n;
    return 1;
  }
  if (const int i = handshake_before_read(ssl, s); i <= 0) return i;
  const bool tls13 = treat_as_tls13(s);

  for (;;) {
    s->rwstate = SSL_NOTHING;
    const int filled = fill_batch(s, false);
    if (filled <= 0) return filled;
    TLS_RECORD *rr = &rl.tlsrecs[rl.curr_rec];

    if (rl.handshake_fragment_len > 0 && rr->type != SSL3_RT_HANDSHAKE && tls13) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_MIXED_HANDSHAKE_AND_NON_HANDSHAKE_DATA);
      return -1;
    }
    if (rr->type != SSL3_RT_ALERT && rr->length != 0) rl.alert_count = 0;
    if (s->s3.change_cipher_spec != 0 && rr->type != SSL3_RT_HANDSHAKE) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_DATA_BETWEEN_CCS_AND_FINISHED);
      return -1;
    }
    if ((s->shutdown & SSL_RECEIVED_SHUTDOWN) != 0) {
      rl.curr_rec++;
      s->rwstate = SSL_NOTHING;
      return 0;
    }

    // A ChangeCipherSpec goes to the handshake that asks what it got.
    if (rr->type == type ||
        (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC && type == SSL3_RT_HANDSHAKE && recvd_type != nullptr && !tls13)) {
      if (type == SSL3_RT_APPLICATION_DATA && s->statem.in_init != 0 && first_handshake(s)) {
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_APP_DATA_IN_HANDSHAKE);
        return -1;
      }
      if (type == SSL3_RT_HANDSHAKE && rr->type == SSL3_RT_CHANGE_CIPHER_SPEC && rl.handshake_fragment_len > 0) {
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY);
        return -1;
      }
      if (recvd_type != nullptr) *recvd_type = rr->type;
      if (len == 0) {
        // A zero-length read uses up an empty record.
        if (rr->length == 0 && ssl_release_record(s, rr, 0) == 0) return -1;
        return 0;
      }
      const long total = deliver(s, type, buf, len, peek);
      if (total < 0) return -1;
      if (total == 0) continue;
      *readbytes = static_cast<size_t>(total);
      return 1;
    }

    if (rr->version == 2) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    if (krvn::ssl::method_of(s)->version == TLS_ANY_VERSION && (s->server != 0 || rr->type != SSL3_RT_ALERT)) {
      // The alert goes out in the version the peer spoke.
      s->version = rr->version;
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
      return -1;
    }
    if (rr->type == SSL3_RT_ALERT) {
      const Next next = on_alert(ssl, s, rr, false);
      if (next == Next::fail) return -1;
      if (next == Next::closed) return 0;
      continue;
    }
    if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0) {
      if (rr->type != SSL3_RT_HANDSHAKE) {
        if (ssl_release_record(s, rr, 0) == 0) return -1;
        KRVN_SSLFATAL(s, -1, SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY);
        return -1;
      }
      if (!tls13) {
        // Whatever handshake the peer starts now is not answered.
        if (ssl_release_record(s, rr, 0) == 0) return -1;
        if ((s->mode & kModeAutoRetry) != 0) continue;
        return ask_read_retry(s);
      }
    }

    if (rr->type == SSL3_RT_HANDSHAKE) {
      const size_t n = std::min(sizeof rl.handshake_fragment - rl.handshake_fragment_len, rr->length);
      if (n != 0) memcpy(rl.handshake_fragment + rl.handshake_fragment_len, rr->data + rr->off, n);
      rl.handshake_fragment_len += n;
      if (ssl_release_record(s, rr, n) == 0) return -1;
      if (rl.handshake_fragment_len < sizeof rl.handshake_fragment) continue;
    }

    if (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY);
      return -1;
    }
    // A whole message header outside a handshake: the peer starts one
    // (a renegotiation, or a TLS 1.3 post-handshake message).
    if (rl.handshake_fragment_len >= sizeof rl.handshake_fragment && krvn_statem_get_in_handshake(s) == 0) {
      const int was = s->early_data_state;
      krvn_statem_set_in_init(s, 1);
      const int i = run_handshake(ssl, s);
      if (i <= 0) return i;
      if (was == kEarlyDataReading) return -1;
      if ((s->mode & kModeAutoRetry) != 0 || RECORD_LAYER_read_pending(&rl) != 0) continue;
      return ask_read_retry(s);
    }
    switch (rr->type) {
      case SSL3_RT_CHANGE_CIPHER_SPEC:
      case SSL3_RT_ALERT:
      case SSL3_RT_HANDSHAKE:
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, ERR_R_INTERNAL_ERROR);
        return -1;
      case SSL3_RT_APPLICATION_DATA:
        // Amid a renegotiation's hellos the application read takes it.
        if (krvn_statem_app_data_allowed(s) != 0) {
          s->s3.in_read_app_data = 2;
          return -1;
        }
        if (krvn_statem_skip_early_data(s) != 0) {
          if (krvn_early_data_count_ok(s, rr->length, kEarlyDataOverhead, 0) == 0) return -1;
          if (ssl_release_record(s, rr, 0) == 0) return -1;
          continue;
        }
        [[fallthrough]];
      default:
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_RECORD);
        return -1;
    }
  }
}

}  // extern "C"
