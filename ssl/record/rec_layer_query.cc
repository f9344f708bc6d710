// What a connection tells of its read side: the application data ready to
// read, the read layer's state, and the read-buffer length new read layers
// start with.
#include "ssl/pqueue.h"
#include "ssl/ssl_local.h"

extern "C" {

size_t ssl3_pending(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  const RECORD_LAYER &rl = sc->rlayer;
  size_t num = 0;
  if (krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc)) && rl.d != nullptr) {
    piterator iter = pqueue_iterator(rl.d->buffered_app_data);
    while (pitem *item = pqueue_next(&iter)) num += static_cast<const TLS_RECORD *>(item->data)->length;
  }
  // Only application data counts, and only up to the first other record.
  for (size_t i = 0; i < rl.num_recs; ++i) {
    if (rl.tlsrecs[i].type != SSL3_RT_APPLICATION_DATA) return num;
    num += rl.tlsrecs[i].length;
  }
  if (rl.rrlmethod != nullptr) num += krvn_call(rl.rrlmethod->app_data_pending, rl.rrl);
  return num;
}

void SSL_CTX_set_default_read_buffer_length(SSL_CTX *ctx, size_t len) { ctx->default_read_buf_len = len; }

void SSL_set_default_read_buffer_length(SSL *s, size_t len) {
  if (SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s)) sc->rlayer.default_read_buf_len = len;
}

}  // extern "C"

namespace {

// The read layer's short or long state text.
const char *read_state(const SSL *s, bool longform) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return nullptr;
  const RECORD_LAYER &rl = sc->rlayer;
  const char *shortstr = "unknown";
  const char *longstr = "unknown";
  if (rl.rrlmethod != nullptr && rl.rrl != nullptr) krvn_call(rl.rrlmethod->get_state, rl.rrl, &shortstr, &longstr);
  return longform ? longstr : shortstr;
}

}  // namespace

extern "C" {

const char *SSL_get_read_state_string(const SSL *s) { return read_state(s, false); }

const char *SSL_get_read_state_string_long(const SSL *s) { return read_state(s, true); }

}  // extern "C"
