// The DTLS record writer: each call writes exactly one record, handshake
// fragments, application data and alerts alike; a pending alert goes out
// first.
#include "runtime/runtime.h"
#include "ssl/d1_local.h"

extern "C" {

int dtls1_write_bytes(SSL_CONNECTION *s, uint8_t type, const void *buf, size_t len, size_t *written) {
  if (len > krvn::ssl::dtls::kMaxPlaintext) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  s->rwstate = SSL_NOTHING;
  return do_dtls1_write(s, type, static_cast<const unsigned char *>(buf), len, written);
}

int do_dtls1_write(SSL_CONNECTION *s, uint8_t type, const unsigned char *buf, size_t len, size_t *written) {
  SSL *ssl = krvn::ssl::object_of(s);
  if (s->s3.alert_dispatch > 0) {
    const int i = krvn_call(ssl->method->ssl_dispatch_alert, ssl);
    if (i <= 0) return i;
  }
  if (len == 0) return 0;
  if (len > ssl_get_max_send_fragment(s)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_EXCEEDS_MAX_FRAGMENT_SIZE);
    return 0;
  }
  // Before the version is known the records say DTLS 1.0, unless only the
  // pre-standard version may be spoken.
  const bool any = krvn::ssl::method_of(s)->version == DTLS_ANY_VERSION && s->max_proto_version != DTLS1_BAD_VER;
  KRVN_RECORD_TEMPLATE tmpl = {type, static_cast<unsigned int>(any ? DTLS1_VERSION : s->version), buf, len};
  const RECORD_LAYER &rl = s->rlayer;
  const int ret = KRVN_RLAYER_RETURN(s, 1, krvn_call(rl.wrlmethod->write_records, rl.wrl, &tmpl, size_t{1}));
  if (ret > 0) *written = len;
  return ret;
}

}  // extern "C"
