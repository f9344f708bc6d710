// The stateless cookie exchange of a DTLS server: every ClientHello without
// a cookie the application accepts is answered with a HelloVerifyRequest
// and forgotten; the first one with such a cookie sets the connection up
// for the server handshake, which then reads that ClientHello again.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "include/korvane/objects.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_keysched.h"

namespace dtls = krvn::ssl::dtls;

namespace {

// A record header and the largest record body.
constexpr size_t kBufferSize = dtls::kRecordHeader + dtls::kMaxPlaintext;
constexpr uint8_t kClientHello = 1;
constexpr uint8_t kHelloVerifyRequest = 3;
constexpr int kRecordHeaderContent = 256;
constexpr unsigned int kMaxHelloSequence = 2;
constexpr size_t kCookieMax = 255;

// The two buffers of one call, freed on every exit.
struct ListenBuffers {
  unsigned char *in = nullptr;
  unsigned char *out = nullptr;
  ~ListenBuffers() {
    KRVN_free(in);
    KRVN_free(out);
  }
};

void report(SSL_CONNECTION *s, int write_p, int version, int type, const unsigned char *buf, size_t len) {
  if (s->msg_callback != nullptr)
    krvn_call(s->msg_callback, write_p, version, type, static_cast<const void *>(buf), len, krvn::ssl::object_of(s),
              s->msg_callback_arg);
}

// DTLS versions count down; the pre-standard 0x0100 stands for 0xFF00.
unsigned int dtls_order(unsigned int v) { return v == DTLS1_BAD_VER ? 0xFF00u : v; }

// What one datagram came to.
enum class Hello { drop, fatal, answer, verified };

// Reads the first record of the datagram as a ClientHello and asks the
// verification callback about its cookie. A malformed one is dropped with
// its reason; one without a cookie the application accepts is answered.
Hello parse_hello(SSL_CONNECTION *s, const unsigned char *buf, size_t n, PACKET &record_seq) {
  auto drop = [](int reason) {
    ERR_raise(ERR_LIB_SSL, reason);
    return Hello::drop;
  };
  if (n < dtls::kRecordHeader) return drop(SSL_R_RECORD_TOO_SMALL);
  report(s, 0, 0, kRecordHeaderContent, buf, dtls::kRecordHeader);

  PACKET pkt;
  packet_buf_init(&pkt, buf, n);
  uint32_t type = 0, version = 0;
  packet_get_1(&pkt, &type);
  if (type != SSL3_RT_HANDSHAKE) return drop(SSL_R_UNEXPECTED_MESSAGE);
  packet_get_net_2(&pkt, &version);
  if ((version >> 8) != 0xFE) return drop(SSL_R_BAD_PROTOCOL_VERSION_NUMBER);
  PACKET body;
  if (!packet_get_sub_packet(&pkt, &record_seq, 8) || !packet_get_length_prefixed_2(&pkt, &body))
    return drop(SSL_R_LENGTH_MISMATCH);
  // Whatever follows the first record is ignored.
  uint32_t epoch = 0;
  packet_peek_net_2(&record_seq, &epoch);
  if (epoch != 0) return drop(SSL_R_UNEXPECTED_MESSAGE);

  const unsigned char *message = packet_data(&body);
  uint32_t msg_type = 0, msg_len = 0, msg_seq = 0, frag_off = 0, frag_len = 0;
  PACKET hello;
  if (!packet_get_1(&body, &msg_type) || !packet_get_net_3(&body, &msg_len) || !packet_get_net_2(&body, &msg_seq) ||
      !packet_get_net_3(&body, &frag_off) || !packet_get_net_3(&body, &frag_len) ||
      !packet_get_sub_packet(&body, &hello, frag_len) || packet_remaining(&body) != 0)
    return drop(SSL_R_LENGTH_MISMATCH);
  if (msg_type != kClientHello) return drop(SSL_R_UNEXPECTED_MESSAGE);
  if (msg_seq > kMaxHelloSequence) return drop(SSL_R_INVALID_SEQUENCE_NUMBER);
  if (frag_off != 0 || frag_len > msg_len) return drop(SSL_R_FRAGMENTED_CLIENT_HELLO);
  report(s, 0, s->version, SSL3_RT_HANDSHAKE, message, dtls::kHandshakeHeader + frag_len);

  uint32_t client_version = 0;
  if (!packet_get_net_2(&hello, &client_version)) return drop(SSL_R_LENGTH_MISMATCH);
  const SSL_METHOD *m = krvn::ssl::method_of(s);
  if (m->version != DTLS_ANY_VERSION && dtls_order(client_version) > dtls_order(m->version))
    return drop(SSL_R_WRONG_VERSION_NUMBER);
  PACKET session_id, cookie;
  if (!packet_forward(&hello, SSL3_RANDOM_SIZE) || !packet_get_length_prefixed_1(&hello, &session_id) ||
      !packet_get_length_prefixed_1(&hello, &cookie))
    return drop(SSL_R_LENGTH_MISMATCH);
  if (packet_remaining(&cookie) == 0) return Hello::answer;

  SSL_cookie_verify_cb_fn verify = s->ssl.ctx->app_verify_cookie_cb;
  KRVN_RAISE_RETURN_IF(verify == nullptr, ERR_LIB_SSL, SSL_R_NO_VERIFY_COOKIE_CALLBACK, Hello::fatal);
  const int ok = krvn_call(verify, krvn::ssl::object_of(s), packet_data(&cookie),
                           static_cast<unsigned int>(packet_remaining(&cookie)));
  return ok != 0 ? Hello::verified : Hello::answer;
}

// Builds the HelloVerifyRequest for the ClientHello's record sequence in
// out; its length, or 0 after an error.
size_t build_request(SSL_CONNECTION *s, const PACKET &record_seq, unsigned char *out) {
  SSL_cookie_generate_cb_fn generate = s->ssl.ctx->app_gen_cookie_cb;
  unsigned char cookie[kCookieMax];
  unsigned int cookie_len = 0;
  if (generate == nullptr || krvn_call(generate, krvn::ssl::object_of(s), cookie, &cookie_len) == 0 ||
      cookie_len > kCookieMax) {
    ERR_raise(ERR_LIB_SSL, SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
    return 0;
  }
  const bool any_version = krvn::ssl::method_of(s)->version == DTLS_ANY_VERSION;
  const size_t capacity = s->max_send_fragment + dtls::kRecordHeader;
  WPACKET w;
  size_t len = 0;
  unsigned char *msg_len = nullptr;
  if (!wpacket_init_static_len(&w, out, capacity < kBufferSize ? capacity : kBufferSize, 0) ||
      !wpacket_put_bytes(&w, SSL3_RT_HANDSHAKE, 1) ||
      !wpacket_put_bytes(&w, any_version ? DTLS1_VERSION : static_cast<unsigned int>(s->version), 2) ||
      !wpacket_memcpy(&w, packet_data(&record_seq), packet_remaining(&record_seq)) ||
      !wpacket_start_sub_packet_len(&w, 2) || !wpacket_put_bytes(&w, kHelloVerifyRequest, 1) ||
      !wpacket_allocate_bytes(&w, 3, &msg_len) || !wpacket_put_bytes(&w, 0, 2) || !wpacket_put_bytes(&w, 0, 3) ||
      !wpacket_start_sub_packet_len(&w, 3) || !dtls_raw_hello_verify_request(&w, cookie, cookie_len) ||
      !wpacket_close(&w) || !wpacket_close(&w) || !wpacket_get_total_written(&w, &len) || !wpacket_finish(&w)) {
    wpacket_cleanup(&w);
    ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The message is one whole fragment: its length is the fragment's.
  std::memcpy(msg_len, out + dtls::kRecordHeader + 9, 3);
  report(s, 1, 0, kRecordHeaderContent, out, dtls::kRecordHeader);
  return len;
}

// Sends the request to where the ClientHello came from: 0 sent (or
// dropped by a stream that asks to retry), -1 fatal.
int send_request(BIO *rbio, BIO *wbio, const unsigned char *out, size_t len) {
  BIO_ADDR *peer = BIO_ADDR_new();
  KRVN_RAISE_RETURN_IF(peer == nullptr, ERR_LIB_SSL, ERR_R_BIO_LIB, 0);
  if (BIO_ctrl(rbio, BIO_CTRL_DGRAM_GET_PEER, 0, peer) > 0) BIO_ctrl(wbio, BIO_CTRL_DGRAM_SET_PEER, 0, peer);
  BIO_ADDR_free(peer);
  const int w = BIO_write(wbio, out, static_cast<int>(len));
  if (w < 0 || static_cast<size_t>(w) != len || BIO_ctrl(wbio, BIO_CTRL_FLUSH, 0, nullptr) <= 0)
    return BIO_should_retry(wbio) ? 0 : -1;
  return 1;
}

// The ClientHello is the handshake's now.
int hand_over(SSL_CONNECTION *s, BIO *rbio, BIO_ADDR *client, const unsigned char *in, size_t n) {
  DTLS_STATE *d1 = s->d1;
  d1->handshake_read_seq = 1;
  d1->handshake_write_seq = 1;
  d1->next_handshake_write_seq = 1;
  RECORD_LAYER &rl = s->rlayer;
  // The HelloVerifyRequest took sequence 0 of the write epoch.
  if (rl.wrlmethod != nullptr && rl.wrlmethod->increment_sequence_ctr != nullptr)
    krvn_call(rl.wrlmethod->increment_sequence_ctr, rl.wrl);
  s->options |= SSL_OP_COOKIE_EXCHANGE;
  krvn_statem_set_hello_verify_done(s);
  if (client != nullptr && BIO_ctrl(rbio, BIO_CTRL_DGRAM_GET_PEER, 0, client) <= 0) BIO_ADDR_clear(client);
  // The record layer's reset makes the pending-input stream; until one has
  // run, the datagram brings its own.
  if (rl.rrlnext == nullptr) rl.rrlnext = BIO_new(BIO_s_dgram_mem());
  KRVN_RAISE_RETURN_IF(rl.rrlnext == nullptr || BIO_write(rl.rrlnext, in, static_cast<int>(n)) != static_cast<int>(n),
                       ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, -1);
  if (ssl_set_new_record_layer(s, DTLS_ANY_VERSION, KRVN_RECORD_DIRECTION_READ, KRVN_RL_LEVEL_NONE, nullptr, 0,
                               nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, NID_undef, nullptr, nullptr,
                               nullptr) == 0)
    return -1;
  return 1;
}

}  // namespace

extern "C" {

int dtls_raw_hello_verify_request(WPACKET *pkt, unsigned char *cookie, size_t cookie_len) {
  return wpacket_put_bytes(pkt, DTLS1_VERSION, 2) != 0 && wpacket_sub_memcpy(pkt, cookie, cookie_len, 1) != 0 ? 1 : 0;
}

int DTLSv1_listen(SSL *s, BIO_ADDR *client) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s);
  if (sc == nullptr || sc->d1 == nullptr) return -1;
  if (sc->handshake_func == nullptr) SSL_set_accept_state(s);
  if (SSL_clear(s) == 0) return -1;
  ERR_clear_error();

  BIO *rbio = SSL_get_rbio(s);
  BIO *wbio = SSL_get_wbio(s);
  KRVN_RAISE_RETURN_IF(rbio == nullptr || wbio == nullptr, ERR_LIB_SSL, SSL_R_BIO_NOT_SET, -1);
  KRVN_RAISE_RETURN_IF((sc->version >> 8) != 0xFE, ERR_LIB_SSL, SSL_R_UNSUPPORTED_SSL_VERSION, -1);

  ListenBuffers b;
  b.in = static_cast<unsigned char *>(KRVN_malloc(kBufferSize));
  b.out = static_cast<unsigned char *>(KRVN_malloc(kBufferSize));
  if (b.in == nullptr || b.out == nullptr) return -1;

  for (;;) {
    rt_set_errno(0);
    const int n = BIO_read(rbio, b.in, static_cast<int>(kBufferSize));
    if (n <= 0) return BIO_should_retry(rbio) ? 0 : -1;
    PACKET record_seq;
    switch (parse_hello(sc, b.in, static_cast<size_t>(n), record_seq)) {
      case Hello::drop:
        return 0;
      case Hello::fatal:
        return -1;
      case Hello::verified:
        return hand_over(sc, rbio, client, b.in, static_cast<size_t>(n));
      case Hello::answer:
        break;
    }
    const size_t len = build_request(sc, record_seq, b.out);
    if (len == 0) return -1;
    const int sent = send_request(rbio, wbio, b.out, len);
    if (sent <= 0) return sent;
  }
}

}  // extern "C"
