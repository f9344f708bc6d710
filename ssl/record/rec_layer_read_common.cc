// The pieces of a read both front ends take alike: the handshake run from
// a read, the request to read again, and alert records.
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/rec_layer_read_local.h"

namespace {

constexpr int kAlertUserCanceled = 90;
constexpr int kAlertNoRenegotiation = 100;
constexpr int kReadAlertInfo = 0x4004;
// The reason of a received fatal alert is this plus its description.
constexpr int kAlertReasonOffset = 1000;

}  // namespace

namespace krvn::ssl::rec {

int run_handshake(SSL *ssl, SSL_CONNECTION *s) {
  // Without a handshake function only an error is queued; the connection is not put in a fatal
  // state here.
  if (s->handshake_func == nullptr) {
    ERR_raise(ERR_LIB_SSL, SSL_R_UNINITIALIZED);
    return -1;
  }
  const int i = krvn_call(s->handshake_func, ssl);
  if (i < 0) return i;
  // A handshake result of 0 becomes -1, because ssl3_read_bytes returns 0 when the peer has
  // closed; larger positive results become 1.
  return i == 0 ? -1 : 1;
}

int read_request_ok(SSL_CONNECTION *s, uint8_t type, int peek) {
  if ((type != 0 && type != SSL3_RT_HANDSHAKE && type != SSL3_RT_APPLICATION_DATA) ||
      (peek != 0 && type != SSL3_RT_APPLICATION_DATA)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int handshake_before_read(SSL *ssl, SSL_CONNECTION *s) {
  // A read made from inside the handshake function must go straight on, or it would start the
  // handshake again.
  if (s->statem.in_init == 0 || krvn_statem_get_in_handshake(s) != 0) return 1;
  return run_handshake(ssl, s);
}

bool first_handshake(const SSL_CONNECTION *s) {
  // One missing length is enough. ssl3_read_bytes refuses application data in init only while this
  // holds, so a renegotiation is not caught by that check.
  return s->s3.tmp.finish_md_len == 0 || s->s3.tmp.peer_finish_md_len == 0;
}

int ask_read_retry(SSL_CONNECTION *s) {
  // SSL_get_error needs both this state and the retry flag on the transport to report that a read
  // is wanted.
  s->rwstate = SSL_READING;
  BIO *rbio = s->rbio;
  if (rbio != nullptr) {
    BIO_clear_retry_flags(rbio);
    BIO_set_retry_read(rbio);
  }
  return -1;
}

int fill_batch(SSL_CONNECTION *s, bool dtls) {
  RECORD_LAYER &rl = s->rlayer;
  if (rl.curr_rec < rl.num_recs) return 1;
  // Emptied before reading, so a failed first read leaves no stale record to be handed out.
  rl.curr_rec = 0;
  rl.num_recs = 0;
  do {
    if (rl.num_recs == 1 && rl.tlsrecs == &rl.one_rec) {
      // A pipelining layer hands on more than one record at a time.
      auto *table = static_cast<TLS_RECORD *>(KRVN_malloc(KRVN_SSL_MAX_HELD_RECORDS * sizeof(TLS_RECORD)));
      if (table == nullptr) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
        return -1;
      }
      // The first record's handle and data pointer move along, so it can still be released from
      // the table.
      table[0] = rl.one_rec;
      rl.tlsrecs = table;
    }
    TLS_RECORD &r = rl.tlsrecs[rl.num_recs];
    // Clears what the read does not fill: the offset starts at 0, and no own copy is marked for
    // freeing.
    r = {};
    const int ret = KRVN_RLAYER_RETURN(s, 0,
                                       krvn_call(rl.rrlmethod->read_record, rl.rrl, &r.rechandle, &r.version, &r.type,
                                                 &r.data, &r.length, dtls ? &r.epoch : nullptr,
                                                 dtls ? r.seq_num : nullptr));
    // Records counted before a failure stay held, and the next call returns 1 for them without
    // reading.
    if (ret <= 0) return ret;
    rl.num_recs++;
  } while (rl.num_recs < KRVN_SSL_MAX_HELD_RECORDS && krvn_call(rl.rrlmethod->processed_read_pending, rl.rrl) != 0);
  return 1;
}

Next on_alert(SSL *ssl, SSL_CONNECTION *s, TLS_RECORD *rr, bool dtls) {
  RECORD_LAYER &rl = s->rlayer;
  const bool tls13 = !dtls && treat_as_tls13(s);
  if (rr->length != 2) {
    KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_INVALID_ALERT);
    return Next::fail;
  }
  const unsigned char *alert = rr->data + rr->off;
  const int level = alert[0];
  // Level and description are copied out now, since the record may be released before they are
  // last used.
  const int desc = alert[1];
  if (s->msg_callback != nullptr)
    krvn_call(s->msg_callback, 0, s->version, static_cast<int>(SSL3_RT_ALERT), static_cast<const void *>(alert),
              static_cast<size_t>(2), ssl, s->msg_callback_arg);
  krvn_ssl_info_cb info = s->info_callback != nullptr ? s->info_callback : s->ssl.ctx->info_callback;
  // Level goes in the high byte: level 2 with description 40 gives 552.
  if (info != nullptr) krvn_call(info, static_cast<const SSL *>(ssl), kReadAlertInfo, (level << 8) | desc);

  // Released once: a TLS 1.3 warning is both counted and fatal.
  bool released = false;
  if (level == SSL3_AL_WARNING || (tls13 && desc == kAlertUserCanceled)) {
    s->s3.warn_alert = desc;
    if (ssl_release_record(s, rr, 0) == 0) return Next::fail;
    released = true;
    // The fifth in a row fails; ssl3_read_bytes restarts the count at a non-empty record of
    // another type.
    if (++rl.alert_count == 5) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_TOO_MANY_WARN_ALERTS);
      return Next::fail;
    }
  }
  if (tls13 && desc == kAlertUserCanceled) return Next::read_on;
  if (desc == SSL_AD_CLOSE_NOTIFY && (level == SSL3_AL_WARNING || tls13)) {
    s->shutdown |= SSL_RECEIVED_SHUTDOWN;
    return Next::closed;
  }
  // TLS 1.3 ignores the level here: a warning with description 112 ends the connection with reason
  // 1112.
  if (level == SSL3_AL_FATAL || tls13) {
    s->rwstate = SSL_NOTHING;
    s->s3.fatal_alert = desc;
    KRVN_SSLFATAL_DATA(s, -1, kAlertReasonOffset + desc, "SSL alert number %d", desc);
    s->shutdown |= SSL_RECEIVED_SHUTDOWN;
    if (!released && ssl_release_record(s, rr, 0) == 0) return Next::fail;
    // Dropped from the cache so that the session is not resumed from there.
    SSL_CTX_remove_session(s->session_ctx, s->session);
    return Next::closed;
  }
  if (!dtls && desc == kAlertNoRenegotiation) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_RENEGOTIATION);
    return Next::fail;
  }
  if (level == SSL3_AL_WARNING) return Next::read_on;
  // Reached only before TLS 1.3 or on DTLS, with a level that is neither warning nor fatal.
  KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNKNOWN_ALERT_TYPE);
  return Next::fail;
}

}  // namespace krvn::ssl::rec
