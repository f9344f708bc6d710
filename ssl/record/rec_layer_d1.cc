// What a datagram connection adds to its record-layer state: the epochs of
// both directions and the application records held back until the
// handshake ends.
#include "ssl/pqueue.h"
#include "ssl/ssl_local.h"

namespace {

constexpr uint64_t kCleansePlaintext = 0x2;

}  // namespace

extern "C" {

int DTLS_RECORD_LAYER_new(RECORD_LAYER *rl) {
  auto *d = static_cast<DTLS_RECORD_LAYER *>(KRVN_zalloc(sizeof(DTLS_RECORD_LAYER)));
  if (d == nullptr) return 0;
  rl->d = d;
  d->buffered_app_data = pqueue_new();
  if (d->buffered_app_data == nullptr) {
    KRVN_free(d);
    rl->d = nullptr;
    return 0;
  }
  return 1;
}

void krvn_dtls_free_record_copy(SSL_CONNECTION *s, TLS_RECORD *rec) {
  if ((s->options & kCleansePlaintext) != 0 && rec->allocdata != nullptr) KORVANE_cleanse(rec->allocdata, rec->length);
  KRVN_free(rec->allocdata);
  KRVN_free(rec);
}

void DTLS_RECORD_LAYER_clear(RECORD_LAYER *rl) {
  DTLS_RECORD_LAYER *d = rl->d;
  while (pitem *item = pqueue_pop(d->buffered_app_data)) {
    krvn_dtls_free_record_copy(rl->s, static_cast<TLS_RECORD *>(item->data));
    pitem_free(item);
  }
  d->r_epoch = 0;
  d->w_epoch = 0;
}

void DTLS_RECORD_LAYER_free(RECORD_LAYER *rl) {
  if (rl->d == nullptr) return;
  DTLS_RECORD_LAYER_clear(rl);
  pqueue_free(rl->d->buffered_app_data);
  KRVN_free(rl->d);
  rl->d = nullptr;
}

uint16_t dtls1_get_epoch(SSL_CONNECTION *s, int rw) {
  return (rw & 1) != 0 ? s->rlayer.d->r_epoch : s->rlayer.d->w_epoch;
}

void dtls1_increment_epoch(SSL_CONNECTION *s, int rw) {
  DTLS_RECORD_LAYER *d = s->rlayer.d;
  if ((rw & 1) != 0) {
    d->r_epoch++;
    // No handshake message of the old epoch may be used under the new one.
    krvn_dtls_drop_received_messages(s);
  } else {
    d->w_epoch++;
  }
}

}  // extern "C"
