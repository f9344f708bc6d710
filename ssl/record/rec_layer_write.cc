// The TLS write front end: a write is cut into records by the fragment
// sizes, handed to the write layer several at a time, and resumed after a
// would-block from where it stopped.
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

constexpr uint32_t kModePartialWrite = SSL_MODE_ENABLE_PARTIAL_WRITE;
constexpr uint32_t kModeMovingWriteBuffer = SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER;
constexpr int kEarlyDataUnauthWriting = 6;
// The most records handed to the write layer at once.
constexpr size_t kMaxRecordsPerWrite = 32;

// The record version: a first ClientHello goes out as TLS 1.0 so that old
// servers take it; TLS 1.3 records carry TLS 1.2.
unsigned int record_version(const SSL_CONNECTION *s) {
  if (s->statem.hand_state == KRVN_HS_CW_CLIENT_HELLO && s->renegotiate == 0 && (s->version >> 8) == 3 &&
      s->version > TLS1_VERSION && s->hello_retry_request == SSL_HRR_NONE)
    return TLS1_VERSION;
  return static_cast<unsigned int>(s->version == TLS1_3_VERSION ? TLS1_2_VERSION : s->version);
}

// The write before this one did not finish: this one must be its repeat.
int write_pending(SSL_CONNECTION *s, uint8_t type, const unsigned char *buf, size_t len) {
  RECORD_LAYER &rl = s->rlayer;
  if (rl.wpend_tot > len || rl.wpend_type != type ||
      (rl.wpend_buf != buf && (s->mode & kModeMovingWriteBuffer) == 0)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_WRITE_RETRY);
    return -1;
  }
  return KRVN_RLAYER_RETURN(s, 1, krvn_call(rl.wrlmethod->retry_write_records, rl.wrl));
}

}  // namespace

extern "C" {

int ssl3_write_bytes(SSL *ssl, uint8_t type, const void *buf_, size_t len, size_t *written) {
  SSL_CONNECTION *s = krvn::ssl::tls_connection_only(ssl);
  if (s == nullptr) return -1;
  RECORD_LAYER &rl = s->rlayer;
  const auto *buf = static_cast<const unsigned char *>(buf_);
  s->rwstate = SSL_NOTHING;
  size_t tot = rl.wnum;
  if (len < tot || (rl.wpend_tot != 0 && len < tot + rl.wpend_tot)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_LENGTH);
    return -1;
  }
  if (s->early_data_state == SSL_EARLY_DATA_WRITING && krvn_early_data_count_ok(s, len, 0, 1) == 0) return -1;
  rl.wnum = 0;
  // A key update or tickets still to send go first.
  if (rl.wpend_tot == 0 && (s->key_update != SSL_KEY_UPDATE_NONE || s->extra_tickets_expected > 0))
    krvn_statem_set_in_init(s, 1);
  if (s->statem.in_init != 0 && krvn_statem_get_in_handshake(s) == 0 &&
      s->early_data_state != kEarlyDataUnauthWriting) {
    if (s->handshake_func == nullptr) {
      ERR_raise(ERR_LIB_SSL, SSL_R_UNINITIALIZED);
      return -1;
    }
    const int i = krvn_call(s->handshake_func, ssl);
    if (i < 0) return i;
    if (i == 0) return -1;
  }

  if (rl.wpend_tot != 0) {
    const int i = write_pending(s, type, buf, len);
    if (i < 1) {
      rl.wnum = tot;
      return i;
    }
    tot += rl.wpend_tot;
    rl.wpend_tot = 0;
  }
  if (tot == 0) {
    rl.wpend_tot = 0;
    rl.wpend_type = type;
    rl.wpend_buf = buf;
  }
  if (tot == len) {
    *written = tot;
    return 1;
  }
  if (s->s3.alert_dispatch > 0) {
    const int i = krvn_call(ssl->method->ssl_dispatch_alert, ssl);
    if (i < 1) {
      rl.wnum = tot;
      return i;
    }
  }

  size_t n = len - tot;
  const size_t max_send_fragment = ssl_get_max_send_fragment(s);
  size_t split_send_fragment = ssl_get_split_send_fragment(s);
  if (max_send_fragment == 0 || split_send_fragment == 0 || split_send_fragment > max_send_fragment) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const unsigned int version = record_version(s);

  for (;;) {
    size_t numtempl =
        krvn_call(rl.wrlmethod->get_max_records, rl.wrl, type, n, max_send_fragment, &split_send_fragment);
    if (s->max_pipelines != 0 && numtempl > s->max_pipelines) numtempl = s->max_pipelines;
    if (numtempl > kMaxRecordsPerWrite) numtempl = kMaxRecordsPerWrite;
    // Every write is at least one record.
    if (numtempl == 0) numtempl = 1;
    if (split_send_fragment > max_send_fragment) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    KRVN_RECORD_TEMPLATE tmpls[kMaxRecordsPerWrite];
    const unsigned char *p = buf + tot;
    if (n / numtempl >= split_send_fragment) {
      for (size_t j = 0; j < numtempl; ++j, p += split_send_fragment)
        tmpls[j] = {type, version, p, split_send_fragment};
      rl.wpend_tot = numtempl * split_send_fragment;
    } else {
      // What is left, spread evenly: the first records one byte more.
      const size_t each = n / numtempl, extra = n % numtempl;
      for (size_t j = 0; j < numtempl; ++j) {
        const size_t l = each + (j < extra ? 1 : 0);
        tmpls[j] = {type, version, p, l};
        p += l;
      }
      rl.wpend_tot = n;
    }
    const int i = KRVN_RLAYER_RETURN(s, 1, krvn_call(rl.wrlmethod->write_records, rl.wrl, tmpls, numtempl));
    if (i < 1) {
      rl.wnum = tot;
      return i;
    }
    if (rl.wpend_tot == n || (type == SSL3_RT_APPLICATION_DATA && (s->mode & kModePartialWrite) != 0)) {
      *written = tot + rl.wpend_tot;
      rl.wpend_tot = 0;
      return 1;
    }
    n -= rl.wpend_tot;
    tot += rl.wpend_tot;
  }
}

}  // extern "C"
