// The DTLS layer of the DTLS rows: its state's life, the control commands
// it answers itself, application-data writes and alert dispatch.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"

using krvn::ssl::tls_connection_only;
namespace dtls = krvn::ssl::dtls;

namespace {

// Empties the queue but keeps the queue object itself, so that dtls1_clear can go on using it.
void empty_queue(SSL_CONNECTION *s, pqueue *q) {
  if (q == nullptr) return;
  while (pitem *item = pqueue_pop(q)) {
    auto *frag = static_cast<hm_fragment *>(item->data);
    const dtls1_retransmit_state &kept = frag->msg_header.saved_retransmit_state;
    // A ChangeCipherSpec keeps the write layer of the epoch it went out
    // in; the connection's current layer is not the queue's to free.
    if (frag->msg_header.is_ccs != 0 && kept.wrl != nullptr && kept.wrl != s->rlayer.wrl &&
        kept.wrlmethod != nullptr)
      krvn_call(kept.wrlmethod->free, kept.wrl);
    // This comes after the write layer's release because kept refers into the fragment.
    // dtls1_hm_fragment_free releases only the byte buffers and the fragment, not a saved write
    // layer.
    dtls1_hm_fragment_free(frag);
    pitem_free(item);
  }
}

// One record of the type through the DTLS record writer.
int write_record(SSL_CONNECTION *s, uint8_t type, const void *buf, size_t len, size_t *written) {
  return dtls1_write_bytes(s, type, buf, len, written);
}

// Returns 1 and fills the caller's timeval when a timer runs; without a timer, or without a place
// for the result, it returns 0.
long time_left_command(const SSL_CONNECTION *s, void *parg) {
  KRVN_TIME left = 0;
  if (dtls1_get_timeout(s, &left) == 0 || parg == nullptr) return 0;
  *static_cast<bsd_timeval *>(parg) = dtls::to_timeval(left);
  return 1;
}

}  // namespace

extern "C" {

void dtls1_hm_fragment_free(hm_fragment *frag) {
  if (frag == nullptr) return;
  KRVN_free(frag->fragment);
  KRVN_free(frag->reassembly);
  KRVN_free(frag);
}

void dtls1_clear_received_buffer(SSL_CONNECTION *s) { empty_queue(s, s->d1->buffered_messages); }

void dtls1_clear_sent_buffer(SSL_CONNECTION *s) { empty_queue(s, s->d1->sent_messages); }

// Builds the record layer, then the version-3 state, then the DTLS state, and undoes the finished
// steps in reverse when one fails. The connection's d1 is set only once both queues exist, so
// other code does not meet a half-built state.
int dtls1_new(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  if (sc->rlayer.d == nullptr && DTLS_RECORD_LAYER_new(&sc->rlayer) == 0) return 0;
  if (ssl3_new(s) == 0) {
    DTLS_RECORD_LAYER_free(&sc->rlayer);
    return 0;
  }
  auto *d1 = static_cast<DTLS_STATE *>(KRVN_zalloc(sizeof(DTLS_STATE)));
  if (d1 == nullptr) {
    ssl3_free(s);
    DTLS_RECORD_LAYER_free(&sc->rlayer);
    return 0;
  }
  d1->buffered_messages = pqueue_new();
  d1->sent_messages = pqueue_new();
  // One queue may exist while the other failed, so both are handed to pqueue_free.
  if (d1->buffered_messages == nullptr || d1->sent_messages == nullptr) {
    pqueue_free(d1->buffered_messages);
    pqueue_free(d1->sent_messages);
    KRVN_free(d1);
    ssl3_free(s);
    DTLS_RECORD_LAYER_free(&sc->rlayer);
    return 0;
  }
  if (sc->server != 0) d1->cookie_len = dtls::kServerCookieLength;
  sc->d1 = d1;
  // The method's own clear sets the starting version. If it fails, the parts stay attached to the
  // connection for dtls1_free to release.
  return krvn_call(s->method->ssl_clear, s) != 0 ? 1 : 0;
}

int dtls1_clear(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  if (sc->rlayer.d != nullptr) DTLS_RECORD_LAYER_clear(&sc->rlayer);
  if (DTLS_STATE *d1 = sc->d1) {
    // The queue pointers, the timer callback and the MTU values must be saved before the memset
    // wipes them. Everything else, such as message sequences, timer and cookie, starts again from
    // zero.
    const DTLS_STATE keep = *d1;
    // The queues are emptied before the memset, since they are reached through d1 and their
    // contents would otherwise be lost.
    dtls1_clear_received_buffer(sc);
    dtls1_clear_sent_buffer(sc);
    std::memset(d1, 0, sizeof *d1);
    d1->buffered_messages = keep.buffered_messages;
    d1->sent_messages = keep.sent_messages;
    d1->timer_cb = keep.timer_cb;
    // With this option the MTU is not asked of the stream, so a value that was set must survive
    // the clear.
    if ((sc->options & SSL_OP_NO_QUERY_MTU) != 0) {
      d1->mtu = keep.mtu;
      d1->link_mtu = keep.link_mtu;
    }
    if (sc->server != 0) d1->cookie_len = dtls::kServerCookieLength;
  }
  if (ssl3_clear(s) == 0) return 0;
  const SSL_METHOD *m = krvn::ssl::method_of(sc);
  // A version-flexible method starts at DTLS 1.2. Otherwise the AnyConnect option selects the
  // pre-standard version for both fields, and a fixed method supplies its own.
  if (m->version == DTLS_ANY_VERSION) {
    sc->version = DTLS1_2_VERSION;
  } else if ((sc->options & SSL_OP_CISCO_ANYCONNECT) != 0) {
    sc->version = DTLS1_BAD_VER;
    sc->client_version = DTLS1_BAD_VER;
  } else {
    sc->version = static_cast<int>(m->version);
  }
  return 1;
}

void dtls1_free(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return;
  if (DTLS_STATE *d1 = sc->d1) {
    // The queues go before the record layer: empty_queue compares saved write layers with the
    // connection's current one, which must still be in place to be recognised.
    dtls1_clear_received_buffer(sc);
    dtls1_clear_sent_buffer(sc);
    pqueue_free(d1->buffered_messages);
    pqueue_free(d1->sent_messages);
    KRVN_free(d1);
    sc->d1 = nullptr;
  }
  DTLS_RECORD_LAYER_free(&sc->rlayer);
  ssl3_free(s);
}

int dtls1_shutdown(SSL *s) { return ssl3_shutdown(s); }

long dtls1_ctrl(SSL *s, int cmd, long larg, void *parg) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr || sc->d1 == nullptr) return 0;
  DTLS_STATE *d1 = sc->d1;
  switch (cmd) {
    case SSL_CTRL_SET_MTU:
      // 207 is refused with 0 and 208 is accepted. Success returns the MTU itself, whereas the
      // link MTU command returns 1.
      if (larg < static_cast<long>(dtls::kMinMtu)) return 0;
      d1->mtu = static_cast<uint32_t>(larg);
      return larg;
    case DTLS_CTRL_GET_TIMEOUT:
      return time_left_command(sc, parg);
    case DTLS_CTRL_HANDLE_TIMEOUT:
      return dtls1_handle_timeout(sc);
    case DTLS_CTRL_SET_LINK_MTU:
      if (larg < static_cast<long>(dtls::kMinLinkMtu)) return 0;
      d1->link_mtu = static_cast<uint32_t>(larg);
      return 1;
    case DTLS_CTRL_GET_LINK_MIN_MTU:
      return static_cast<long>(dtls::kMinLinkMtu);
    default:
      return ssl3_ctrl(s, cmd, larg, parg);
  }
}

KRVN_TIME dtls1_default_timeout(void) { return krvn::ssl::seconds_to_time(7200); }

int dtls1_write_app_data_bytes(SSL *s, uint8_t type, const void *buf, size_t len, size_t *written) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return -1;
  // Finishes a pending handshake before sending data. The second test keeps a write made from
  // inside the handshake from starting it again.
  if (SSL_in_init(s) != 0 && krvn_statem_get_in_handshake(sc) == 0) {
    const int i = sc->handshake_func != nullptr ? krvn_call(sc->handshake_func, s) : 0;
    // A negative result goes back unchanged so that the caller can look into it and retry; 0,
    // which also stands for a missing handshake function, becomes a handshake failure.
    if (i < 0) return i;
    KRVN_RAISE_RETURN_IF(i == 0, ERR_LIB_SSL, SSL_R_SSL_HANDSHAKE_FAILURE, -1);
  }
  // Data is not split over several records: 16384 bytes pass and 16385 are an error.
  KRVN_RAISE_RETURN_IF(len > dtls::kMaxPlaintext, ERR_LIB_SSL, SSL_R_DTLS_MESSAGE_TOO_BIG, -1);
  return write_record(sc, type, buf, len, written);
}

int dtls1_dispatch_alert(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  // The alert counts as sent while the write is tried. A failed write sets the flag again, so the
  // alert stays pending for a later call.
  sc->s3.alert_dispatch = 0;
  // As on TLS, a connection without a write layer has nowhere to send it.
  if (sc->rlayer.wrlmethod == nullptr) return 1;
  size_t written = 0;
  const int i = write_record(sc, SSL3_RT_ALERT, sc->s3.send_alert, sizeof sc->s3.send_alert, &written);
  if (i <= 0) {
    sc->s3.alert_dispatch = 1;
    return i;
  }
  // Pushes the alert out at once instead of leaving it in a buffering stream. The flush result is
  // not looked at, because the record has already been written.
  if (sc->wbio != nullptr) BIO_ctrl(sc->wbio, BIO_CTRL_FLUSH, 0, nullptr);
  krvn::ssl::report_alert_written(sc);
  return i;
}

}  // extern "C"
