// Alerts of the version-3 layer, sent and dispatched as records, and the
// ChangeCipherSpec step of the versions before TLS 1.3.
#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// Alerts already speak TLS 1.3 when the method is TLS 1.3, while early
// data is being sent, and while a HelloRetryRequest is pending.
bool alerts_speak_tls13(const SSL_CONNECTION *s) {
  if (krvn::ssl::treat_as_tls13(s) || s->hello_retry_request == SSL_HRR_PENDING) return true;
  switch (s->early_data_state) {
    case SSL_EARLY_DATA_CONNECT_RETRY:
    case SSL_EARLY_DATA_CONNECTING:
    case SSL_EARLY_DATA_WRITE_RETRY:
    case SSL_EARLY_DATA_WRITING:
      return true;
    default:
      return false;
  }
}

// The record version of an alert. Before a first ClientHello has been
// answered, some servers refuse records above TLS 1.0.
unsigned int alert_record_version(const SSL_CONNECTION *s) {
  const unsigned int tls_version = (s->version >> 8) == 3 ? static_cast<unsigned int>(s->version) : 0;
  if (s->statem.hand_state == KRVN_HS_CW_CLIENT_HELLO && s->renegotiate == 0 && tls_version > TLS1_VERSION &&
      s->hello_retry_request == SSL_HRR_NONE)
    return TLS1_VERSION;
  return s->version == TLS1_3_VERSION ? TLS1_2_VERSION : static_cast<unsigned int>(s->version);
}

}  // namespace

namespace krvn::ssl {

void report_alert_written(SSL_CONNECTION *s) {
  SSL *user = s->user_ssl;
  if (s->msg_callback != nullptr)
    krvn_call(s->msg_callback, 1, s->version, static_cast<int>(SSL3_RT_ALERT), static_cast<const void *>(s->s3.send_alert),
              static_cast<size_t>(2), user, s->msg_callback_arg);
  krvn_ssl_info_cb cb = s->info_callback != nullptr ? s->info_callback : s->ssl.ctx->info_callback;
  if (cb != nullptr)
    krvn_call(cb, static_cast<const SSL *>(user), SSL_CB_WRITE_ALERT, (s->s3.send_alert[0] << 8) | s->s3.send_alert[1]);
}

}  // namespace krvn::ssl

extern "C" {

int ssl3_send_alert(SSL_CONNECTION *s, int level, int desc) {
  desc = alerts_speak_tls13(s) ? tls13_alert_code(desc)
                               : krvn_call(krvn::ssl::method_of(s)->ssl3_enc->alert_value, desc);
  // The version-3 protocol has no protocol_version alert.
  if (s->version == SSL3_VERSION && desc == SSL_AD_PROTOCOL_VERSION) desc = SSL_AD_HANDSHAKE_FAILURE;
  if (desc < 0) return -1;
  if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0 && desc != SSL_AD_CLOSE_NOTIFY) return -1;
  // A session whose handshake we abandoned must not be taken up again.
  if (level == SSL3_AL_FATAL && s->session != nullptr) SSL_CTX_remove_session(s->session_ctx, s->session);
  s->s3.alert_dispatch = 1;
  s->s3.send_alert[0] = static_cast<unsigned char>(level);
  s->s3.send_alert[1] = static_cast<unsigned char>(desc);
  // Behind a write still pending, the alert waits its turn.
  if (RECORD_LAYER_write_pending(&s->rlayer) != 0) return -1;
  SSL *ssl = krvn::ssl::object_of(s);
  return krvn_call(ssl->method->ssl_dispatch_alert, ssl);
}

int ssl3_dispatch_alert(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return -1;
  RECORD_LAYER &rl = sc->rlayer;
  if (rl.wrlmethod == nullptr) {
    sc->s3.alert_dispatch = 0;
    return 1;
  }
  KRVN_RECORD_TEMPLATE templ = {SSL3_RT_ALERT, alert_record_version(sc), sc->s3.send_alert, 2};

  if (RECORD_LAYER_write_pending(&rl) != 0) {
    if (sc->s3.alert_dispatch != 2) {
      // The pending write is another record's: this alert is dropped.
      sc->s3.alert_dispatch = 0;
      return -1;
    }
    if (KRVN_RLAYER_RETURN(sc, 1, krvn_call(rl.wrlmethod->retry_write_records, rl.wrl)) <= 0) return -1;
    rl.wpend_tot = 0;
    sc->s3.alert_dispatch = 0;
    return 1;
  }

  int i = KRVN_RLAYER_RETURN(sc, 1, krvn_call(rl.wrlmethod->write_records, rl.wrl, &templ, static_cast<size_t>(1)));
  if (i <= 0) {
    sc->s3.alert_dispatch = 2;
    rl.wpend_tot = templ.buflen;
    rl.wpend_type = templ.type;
    rl.wpend_buf = templ.buf;
    return i;
  }
  if (sc->wbio != nullptr) BIO_ctrl(sc->wbio, BIO_CTRL_FLUSH, 0, nullptr);
  sc->s3.alert_dispatch = 0;
  krvn::ssl::report_alert_written(sc);
  return i;
}

int ssl3_do_change_cipher_spec(SSL_CONNECTION *s) {
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  if (s->s3.tmp.key_block == nullptr) {
    KRVN_RAISE_RETURN_IF(s->session == nullptr || s->session->master_key_length == 0, ERR_LIB_SSL,
                         SSL_R_CCS_RECEIVED_EARLY, 0);
    s->session->cipher = s->s3.tmp.new_cipher;
    if (krvn_call(enc->setup_key_block, s) == 0) return 0;
  }
  // The reading side of this end changes keys.
  const int which = s->server != 0 ? 0x21 : 0x11;
  return krvn_call(enc->change_cipher_state, s, which) != 0 ? 1 : 0;
}

}  // extern "C"
