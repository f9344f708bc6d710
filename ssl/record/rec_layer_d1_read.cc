// The DTLS read front end: one record a call, application records that
// overtake the peer's Finished kept by sequence number until the handshake
// ends, the retransmission timer driven from every read, and a repeated
// Finished from the peer answered with our own last flight.
#include <algorithm>
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/record/rec_layer_read_local.h"
#include "ssl/statem/statem_local.h"

namespace {

using namespace krvn::ssl::rec;
using krvn::ssl::dtls::kHandshakeHeader;

// Application records kept at most while the handshake ends.
constexpr size_t kMaxBufferedAppRecords = 100;

// Keeps a copy of the current record under its sequence number: 1 (a
// full queue and a duplicate drop it), or -1 after a fatal error.
int dtls_buffer_record(SSL_CONNECTION *s, const TLS_RECORD *rr) {
  pqueue *queue = s->rlayer.d->buffered_app_data;
  if (pqueue_size(queue) >= kMaxBufferedAppRecords) return 1;
  // Records arrive whole; a partly read one here is our own fault.
  if (rr->off != 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  auto *rec = static_cast<TLS_RECORD *>(KRVN_zalloc(sizeof(TLS_RECORD)));
  pitem *item = rec != nullptr ? pitem_new(rr->seq_num, rec) : nullptr;
  if (item == nullptr) {
    KRVN_free(rec);
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  *rec = *rr;
  rec->rechandle = nullptr;
  rec->allocdata = nullptr;
  if (rr->length != 0) {
    rec->allocdata = static_cast<unsigned char *>(KRVN_memdup(rr->data, rr->length));
    if (rec->allocdata == nullptr) {
      pitem_free(item);
      KRVN_free(rec);
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
      return -1;
    }
  }
  rec->data = rec->allocdata;
  if (pqueue_insert(queue, item) == nullptr) {
    krvn_dtls_free_record_copy(s, rec);
    pitem_free(item);
  }
  return 1;
}

// Once the handshake is over and nothing is held, the first kept
// application record becomes the only held one.
void take_buffered_record(SSL *ssl, SSL_CONNECTION *s) {
  RECORD_LAYER &rl = s->rlayer;
  if (SSL_is_init_finished(ssl) == 0 || rl.curr_rec < rl.num_recs) return;
  pitem *item = pqueue_pop(rl.d->buffered_app_data);
  if (item == nullptr) return;
  auto *rec = static_cast<TLS_RECORD *>(item->data);
  rl.tlsrecs[0] = *rec;
  rl.num_recs = 1;
  rl.curr_rec = 0;
  KRVN_free(rec);
  pitem_free(item);
}

// A handshake record outside the handshake function: a repeated Finished
// makes our last flight go out again, anything else starts a handshake.
// 1 to read on, else what the read returns.
int on_handshake_record(SSL *ssl, SSL_CONNECTION *s, TLS_RECORD *rr) {
  if (rr->epoch != s->rlayer.d->r_epoch || rr->length < kHandshakeHeader)
    return ssl_release_record(s, rr, 0) == 0 ? -1 : 1;
  hm_header_st msg_hdr = {};
  dtls1_get_message_header(rr->data + rr->off, &msg_hdr);
  if (msg_hdr.type == SSL3_MT_FINISHED) {
    if (dtls1_check_timeout_num(s) < 0) return -1;
    if (dtls1_retransmit_buffered_messages(s) <= 0 && krvn_statem_in_error(s) != 0) return -1;
    if (ssl_release_record(s, rr, 0) == 0) return -1;
  } else {
    if (SSL_is_init_finished(ssl) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    krvn_statem_set_in_init(s, 1);
    const int i = run_handshake(ssl, s);
    if (i <= 0) return i;
  }
  const RECORD_LAYER &rl = s->rlayer;
  if ((s->mode & kModeAutoRetry) != 0 || krvn_call(rl.rrlmethod->unprocessed_read_pending, rl.rrl) != 0) return 1;
  return ask_read_retry(s);
}

}  // namespace

extern "C" {

int dtls1_read_bytes(SSL *ssl, uint8_t type, uint8_t *recvd_type, unsigned char *buf, size_t len, int peek,
                     size_t *readbytes) {
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  if (s == nullptr) return -1;
  SSL *self = krvn::ssl::object_of(s);
  RECORD_LAYER &rl = s->rlayer;
  if (read_request_ok(s, type, peek) == 0) return -1;
  if (const int i = handshake_before_read(self, s); i <= 0) return i;

  for (;;) {
    s->rwstate = SSL_NOTHING;
    take_buffered_record(self, s);
    const int timed_out = dtls1_handle_timeout(s);
    if (krvn_statem_in_error(s) != 0) return -1;
    if (timed_out > 0) continue;
    const int filled = fill_batch(s, true);
    if (filled <= 0) {
      const int ret = dtls1_read_failed(s, filled);
      if (ret > 0) continue;
      return ret;
    }
    TLS_RECORD *rr = &rl.tlsrecs[rl.curr_rec];
    if (rr->type != SSL3_RT_ALERT && rr->length != 0) rl.alert_count = 0;

    // Application data that overtook the peer's Finished waits for it.
    if (s->s3.change_cipher_spec != 0 && rr->type != SSL3_RT_HANDSHAKE) {
      if (dtls_buffer_record(s, rr) < 0) return -1;
      if (ssl_release_record(s, rr, 0) == 0) return -1;
      continue;
    }
    if ((s->shutdown & SSL_RECEIVED_SHUTDOWN) != 0) {
      if (ssl_release_record(s, rr, 0) == 0) return -1;
      s->rwstate = SSL_NOTHING;
      return 0;
    }

    if (rr->type == type || (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC && type == SSL3_RT_HANDSHAKE && recvd_type != nullptr)) {
      if (type == SSL3_RT_APPLICATION_DATA && s->statem.in_init != 0 && first_handshake(s)) {
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_APP_DATA_IN_HANDSHAKE);
        return -1;
      }
      if (recvd_type != nullptr) *recvd_type = rr->type;
      if (len == 0) {
        if (rr->length == 0 && ssl_release_record(s, rr, 0) == 0) return -1;
        return 0;
      }
      const size_t n = std::min(len, rr->length);
      if (n != 0) memcpy(buf, rr->data + rr->off, n);
      if (peek == 0 ? ssl_release_record(s, rr, n) == 0 : rr->length == 0 && ssl_release_record(s, rr, 0) == 0)
        return -1;
      *readbytes = n;
      return 1;
    }

    if (rr->type == SSL3_RT_ALERT) {
      const Next next = on_alert(self, s, rr, true);
      if (next == Next::fail) return -1;
      if (next == Next::closed) return 0;
      continue;
    }
    if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0) {
      s->rwstate = SSL_NOTHING;
      if (ssl_release_record(s, rr, 0) == 0) return -1;
      return 0;
    }
    // Earlier handshake messages are still missing.
    if (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC) {
      if (ssl_release_record(s, rr, 0) == 0) return -1;
      continue;
    }
    if (rr->type == SSL3_RT_HANDSHAKE && krvn_statem_get_in_handshake(s) == 0) {
      const int i = on_handshake_record(self, s, rr);
      if (i <= 0) return i;
      continue;
    }
    switch (rr->type) {
      case SSL3_RT_CHANGE_CIPHER_SPEC:
      case SSL3_RT_ALERT:
      case SSL3_RT_HANDSHAKE:
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, ERR_R_INTERNAL_ERROR);
        return -1;
      case SSL3_RT_APPLICATION_DATA:
        if (s->s3.in_read_app_data != 0 && s->s3.total_renegotiations != 0 && krvn_statem_app_data_allowed(s) != 0) {
          s->s3.in_read_app_data = 2;
          return -1;
        }
        [[fallthrough]];
      default:
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_RECORD);
        return -1;
    }
  }
}

}  // extern "C"
