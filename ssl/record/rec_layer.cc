// The connection's record-layer state: its two layers, the pending write,
// and how a layer's result becomes the connection's.
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// The option that takes an end of input for a close-notify.
constexpr uint64_t kIgnoreUnexpectedEof = 0x80;

int free_layer(const KRVN_RECORD_METHOD *&method, KRVN_RECORD_LAYER *&layer) {
  int ok = method != nullptr ? krvn_call(method->free, layer) : 1;
  method = nullptr;
  layer = nullptr;
  return ok;
}

int hand_bio(const KRVN_RECORD_METHOD *method, KRVN_RECORD_LAYER *layer, BIO *bio) {
  if (method == nullptr || method->set1_bio == nullptr) return 1;
  return krvn_call(method->set1_bio, layer, bio);
}

// A fatal error at the caller's place.
void fatal_at(SSL_CONNECTION *s, int al, int reason, const char *file, int line) {
  ERR_new();
  ERR_set_debug(file, line, nullptr);
  krvn_statem_fatal(s, al, reason, nullptr);
}

}  // namespace

extern "C" {

void RECORD_LAYER_init(RECORD_LAYER *rl, SSL_CONNECTION *s) { rl->s = s; }

int RECORD_LAYER_clear(RECORD_LAYER *rl) {
  int ok = free_layer(rl->rrlmethod, rl->rrl);
  ok &= free_layer(rl->wrlmethod, rl->wrl);
  rl->wpend_tot = 0;
  rl->wpend_type = 0;
  rl->wpend_buf = nullptr;
  BIO_free(rl->rrlnext);
  rl->rrlnext = nullptr;
  return ok;
}

int RECORD_LAYER_set_rbio(RECORD_LAYER *rl, BIO *bio) { return hand_bio(rl->rrlmethod, rl->rrl, bio); }

int RECORD_LAYER_set_wbio(RECORD_LAYER *rl, BIO *bio) { return hand_bio(rl->wrlmethod, rl->wrl, bio); }

int RECORD_LAYER_reset(RECORD_LAYER *rl) { return RECORD_LAYER_clear(rl); }

int RECORD_LAYER_write_pending(const RECORD_LAYER *rl) { return rl->wpend_tot != 0 ? 1 : 0; }

int RECORD_LAYER_read_pending(const RECORD_LAYER *rl) {
  if (rl->rrlmethod == nullptr) return 0;
  return krvn_call(rl->rrlmethod->unprocessed_read_pending, rl->rrl);
}

int krvn_tls_handle_rlayer_return(SSL_CONNECTION *s, int writing, int ret, const char *file, int line) {
  if (ret == KRVN_RECORD_RETURN_RETRY) {
    s->rwstate = writing ? SSL_WRITING : SSL_READING;
    return -1;
  }
  if (ret > 0) {
    s->rwstate = SSL_NOTHING;
    return ret;
  }
  if (ret == KRVN_RECORD_RETURN_EOF) {
    if (writing) {
      fatal_at(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, file, line);
      return -1;
    }
    if ((s->options & kIgnoreUnexpectedEof) != 0) {
      s->shutdown |= SSL_RECEIVED_SHUTDOWN;
      s->s3.warn_alert = SSL_AD_CLOSE_NOTIFY;
    } else {
      fatal_at(s, SSL_AD_DECODE_ERROR, SSL_R_UNEXPECTED_EOF_WHILE_READING, file, line);
    }
    return 0;
  }
  if (ret == KRVN_RECORD_RETURN_FATAL) {
    RECORD_LAYER &rl = s->rlayer;
    const KRVN_RECORD_METHOD *m = writing ? rl.wrlmethod : rl.rrlmethod;
    int al = m != nullptr ? krvn_call(m->get_alert_code, writing ? rl.wrl : rl.rrl) : -1;
    if (al != -1) fatal_at(s, al, SSL_R_RECORD_LAYER_FAILURE, file, line);
    return -1;
  }
  return ret == KRVN_RECORD_RETURN_NON_FATAL_ERR ? 0 : -1;
}

}  // extern "C"
