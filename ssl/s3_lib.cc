// The version-3 layer below every TLS and DTLS row: its state, the read,
// write, shutdown and renegotiation slots, the hello random and the
// handshake header.
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/time.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;
using krvn::ssl::tls_connection_only;

namespace {

// Everything the version-3 state owns; secrets are wiped first.
void release_state(SSL3_STATE &s3) {
  // The pointers stay as they were after being freed, so a caller must zero the state straight
  // away, as ssl3_clear and ssl3_free do. A second release without that would free the same memory
  // twice.
  KRVN_clear_free(s3.tmp.key_block, s3.tmp.key_block_length);
  KRVN_free(s3.tmp.ctype);
  sk_X509_NAME_pop_free(s3.tmp.peer_ca_names, X509_NAME_free);
  KRVN_free(s3.tmp.ciphers_raw);
  KRVN_clear_free(s3.tmp.pms, s3.tmp.pmslen);
  KRVN_clear_free(s3.tmp.psk, s3.tmp.psklen);
  KRVN_free(s3.tmp.peer_sigalgs);
  KRVN_free(s3.tmp.peer_cert_sigalgs);
  KRVN_free(s3.tmp.valid_flags);
  EVP_PKEY_free(s3.tmp.pkey);
  EVP_PKEY_free(s3.peer_tmp);
  EVP_CIPHER_free(s3.tmp.new_sym_enc);
  EVP_MD_free(s3.tmp.new_hash);
  BIO_free(s3.handshake_buffer);
  EVP_MD_CTX_free(s3.handshake_dgst);
  KRVN_free(s3.alpn_selected);
  KRVN_free(s3.alpn_proposed);
}

bool record_io_pending(const SSL_CONNECTION *s) {
  return RECORD_LAYER_read_pending(&s->rlayer) != 0 || RECORD_LAYER_write_pending(&s->rlayer) != 0;
}

// A renegotiation asked for is started by the next read or write that
// finds the records quiet.
void start_pending_renegotiation(SSL *s, SSL_CONNECTION *sc) {
  // The result is dropped on purpose of order: a request that cannot start yet stays set and is
  // tried again by a later read or write.
  if (sc->s3.renegotiate != 0 && !record_io_pending(sc) && krvn_statem_get_in_handshake(sc) == 0)
    ssl3_renegotiate_check(s, 0);
}

int ssl3_read_internal(SSL *s, void *buf, size_t len, int peek, size_t *readbytes) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  // SSL error reporting looks at errno, so a value left by an earlier call must not pass for the
  // outcome of this one.
  rt_set_errno(0);
  start_pending_renegotiation(s, sc);
  auto *out = static_cast<unsigned char *>(buf);
  // The value 1 marks a read of application data in progress. The test below looks for 2 together
  // with a result of -1, which asks for the second read.
  sc->s3.in_read_app_data = 1;
  int ret = krvn_call(s->method->ssl_read_bytes, s, SSL3_RT_APPLICATION_DATA, nullptr, out, len, peek, readbytes);
  if (ret == -1 && sc->s3.in_read_app_data == 2) {
    // The record layer met application data inside a handshake: the
    // handshake runs on, and the read is made again within it.
    krvn_statem_set_in_handshake(sc, 1);
    ret = krvn_call(s->method->ssl_read_bytes, s, SSL3_RT_APPLICATION_DATA, nullptr, out, len, peek, readbytes);
    krvn_statem_set_in_handshake(sc, 0);
  } else {
    sc->s3.in_read_app_data = 0;
  }
  return ret;
}

using krvn::ssl::downgrade_to_11;
using krvn::ssl::downgrade_to_12;

}  // namespace

extern "C" {

int ssl3_new(SSL *s) {
  SSL_CONNECTION *sc = connection_of(s);
  // The SRP context is set up before the method's clear slot runs, and a failure of either makes
  // the result 0.
  if (sc == nullptr || ssl_srp_ctx_init_intern(sc) == 0) return 0;
  return krvn_call(s->method->ssl_clear, s) != 0 ? 1 : 0;
}

int ssl3_clear(SSL *s) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  // The release has to come before the memset, which would otherwise lose the only pointers to
  // these buffers.
  release_state(sc->s3);
  // Whether QUIC carries the records is the connection's for good.
  const uint32_t quic = sc->s3.flags & TLS1_FLAGS_QUIC;
  std::memset(&sc->s3, 0, sizeof sc->s3);
  sc->s3.flags = quic;
  sc->version = SSL3_VERSION;
  // The npn buffer lies outside s3, so the memset does not reach it and it is freed and reset by
  // hand.
  KRVN_free(sc->ext.npn);
  sc->ext.npn = nullptr;
  sc->ext.npn_len = 0;
  return 1;
}

void ssl3_free(SSL *s) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return;
  release_state(sc->s3);
  // Zeroed pointers let a later clear release this state again without a double free.
  std::memset(&sc->s3, 0, sizeof sc->s3);
  ssl_srp_ctx_free_intern(sc);
}

int ssl3_read(SSL *s, void *buf, size_t len, size_t *readbytes) { return ssl3_read_internal(s, buf, len, 0, readbytes); }

int ssl3_peek(SSL *s, void *buf, size_t len, size_t *readbytes) { return ssl3_read_internal(s, buf, len, 1, readbytes); }

int ssl3_write(SSL *s, const void *buf, size_t len, size_t *written) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  rt_set_errno(0);
  start_pending_renegotiation(s, sc);
  return krvn_call(s->method->ssl_write_bytes, s, SSL3_RT_APPLICATION_DATA, buf, len, written);
}

// Closing can take several calls. With nothing blocked, the first sends close-notify and returns 0
// if the peer's has not arrived; the next reads for it and returns 1 once it is in, or -1 if it is
// not. An alert that could not go out gives -1, and the following call dispatches it again.
int ssl3_shutdown(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  // With quiet shutdown, or before any handshake, both directions are marked closed and nothing is
  // sent.
  if (sc->quiet_shutdown != 0 || SSL_in_before(s) != 0) {
    sc->shutdown = SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN;
    return 1;
  }
  if ((sc->shutdown & SSL_SENT_SHUTDOWN) == 0) {
    sc->shutdown |= SSL_SENT_SHUTDOWN;
    ssl3_send_alert(sc, SSL3_AL_WARNING, SSL_AD_CLOSE_NOTIFY);
    // The alert's fate is read from alert_dispatch, not from the send result: 1 means it waits
    // behind another write, 2 that its own write stalled.
    if (sc->s3.alert_dispatch > 0) return -1;
  } else if (sc->s3.alert_dispatch > 0) {
    if (krvn_call(s->method->ssl_dispatch_alert, s) == -1) return -1;
  } else if ((sc->shutdown & SSL_RECEIVED_SHUTDOWN) == 0) {
    size_t readbytes = 0;
    // A read of nothing, for the peer's close-notify to arrive.
    krvn_call(s->method->ssl_read_bytes, s, static_cast<uint8_t>(0), nullptr, nullptr, static_cast<size_t>(0), 0,
              &readbytes);
    if ((sc->shutdown & SSL_RECEIVED_SHUTDOWN) == 0) return -1;
  }
  return sc->shutdown == (SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN) && sc->s3.alert_dispatch == 0 ? 1 : 0;
}

int ssl3_renegotiate(SSL *s) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  // This only records the request. Without a handshake function nothing is recorded, yet the call
  // still returns 1.
  if (sc->handshake_func != nullptr) sc->s3.renegotiate = 1;
  return 1;
}

int ssl3_renegotiate_check(SSL *s, int initok) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr || sc->s3.renegotiate == 0) return 0;
  // A nonzero initok lifts only the handshake test; pending records hold the renegotiation back
  // either way, and the request stays set.
  if (record_io_pending(sc) || (initok == 0 && krvn_statem_get_in_handshake(sc) != 0)) return 0;
  krvn_statem_set_renegotiate(sc);
  sc->s3.renegotiate = 0;
  sc->s3.num_renegotiations++;
  sc->s3.total_renegotiations++;
  return 1;
}

int ssl_fill_hello_random(SSL_CONNECTION *s, int server, unsigned char *result, size_t len, int dgrd) {
  if (len < 4) return 0;
  const uint32_t time_bit = server != 0 ? SSL_MODE_SEND_SERVERHELLO_TIME : SSL_MODE_SEND_CLIENTHELLO_TIME;
  KRVN_LIB_CTX *libctx = s->ssl.ctx->libctx;
  int ret;
  if ((s->mode & time_bit) != 0) {
    // The clock counts nanoseconds, so the division gives seconds. In a 32-byte random they fill
    // bytes 0 to 3, big-endian, and random data fills bytes 4 to 31.
    krvn::store_be32(result, static_cast<uint32_t>(krvn_time_now() / UINT64_C(1000000000)));
    ret = RAND_bytes_ex(libctx, result + 4, len - 4, 0);
  } else {
    ret = RAND_bytes_ex(libctx, result, len, 0);
  }
  if (ret <= 0) return ret;
  // The length must exceed the downgrade mark by at least one byte, even when no mark is asked
  // for.
  if (len < sizeof downgrade_to_12 + 1) return 0;
  // The mark overwrites the tail, so it must follow the random fill. A TLS 1.3 client checks for
  // it to notice a forced downgrade.
  if (dgrd == DOWNGRADE_TO_1_2)
    std::memcpy(result + len - sizeof downgrade_to_12, downgrade_to_12, sizeof downgrade_to_12);
  else if (dgrd == DOWNGRADE_TO_1_1)
    std::memcpy(result + len - sizeof downgrade_to_11, downgrade_to_11, sizeof downgrade_to_11);
  return ret;
}

int ssl3_set_handshake_header(SSL_CONNECTION *, WPACKET *pkt, int htype) {
  // ChangeCipherSpec is its own record type, not a handshake message, so it gets no header.
  if (htype == SSL3_MT_CHANGE_CIPHER_SPEC) return 1;
  // The type byte is followed by a three-byte length that is filled in when the sub-packet is
  // closed, so the caller must close it after writing the body. A body of 300 bytes gives 00 01
  // 2C.
  return wpacket_put_bytes(pkt, static_cast<uint64_t>(htype), 1) != 0 && wpacket_start_sub_packet_len(pkt, 3) != 0 ? 1
                                                                                                                      : 0;
}

}  // extern "C"
