// Handshake messages in and out of TLS records: the sending side writes
// the message built in init_buf, in as many calls as the transport needs;
// the receiving side reads the 4-byte header first, so that the driver can
// check type and length before any of the body is read. Each message that
// belongs to the transcript enters it exactly once, in wire order.
#include <cstring>

#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::treat_as_tls13;

// The version number of an SSLv2-format ClientHello, for the observer.
constexpr int kSsl2Version = 0x0002;

void observe(SSL_CONNECTION *s, int write_p, int version, int type, const void *buf, size_t len) {
  if (s->msg_callback != nullptr)
    krvn_call(s->msg_callback, write_p, version, type, buf, len, s->user_ssl, s->msg_callback_arg);
}

unsigned char *buffer_start(const SSL_CONNECTION *s) { return reinterpret_cast<unsigned char *>(s->init_buf->data); }

// TLS 1.3 keeps NewSessionTicket and KeyUpdate out of the transcript.
bool written_outside_transcript(const SSL_CONNECTION *s) {
  if (!treat_as_tls13(s)) return false;
  const int hs = s->statem.hand_state;
  return hs == KRVN_HS_SW_SESSION_TICKET || hs == KRVN_HS_CW_KEY_UPDATE || hs == KRVN_HS_SW_KEY_UPDATE;
}

bool read_outside_transcript(const SSL_CONNECTION *s, const unsigned char *msg, size_t body_len) {
  if (treat_as_tls13(s) && (msg[0] == SSL3_MT_NEWSESSION_TICKET || msg[0] == SSL3_MT_KEY_UPDATE)) return true;
  // A HelloRetryRequest: the client's ServerHello processing puts it in
  // after rewriting the transcript.
  constexpr size_t kRandomOffset = SSL3_HM_HEADER_LENGTH + 2;
  constexpr size_t kHrrMinBody = 2 + sizeof krvn::ssl::hrr_random + 4;
  return msg[0] == SSL3_MT_SERVER_HELLO && body_len >= kHrrMinBody &&
         memcmp(msg + kRandomOffset, krvn::ssl::hrr_random, sizeof krvn::ssl::hrr_random) == 0;
}

int read_handshake_bytes(SSL_CONNECTION *s, uint8_t *recvd_type, unsigned char *to, size_t len, size_t *got) {
  SSL *ssl = krvn::ssl::object_of(s);
  return krvn_call(ssl->method->ssl_read_bytes, ssl, SSL3_RT_HANDSHAKE, recvd_type, to, len, 0, got);
}

// An empty HelloRequest mid-handshake asks for a handshake already under
// way: nothing to act on.
bool empty_hello_request(const unsigned char *p) {
  return p[0] == SSL3_MT_HELLO_REQUEST && p[1] == 0 && p[2] == 0 && p[3] == 0;
}

enum class Header { done, stop };

// A ChangeCipherSpec arrived where a header was asked for.
Header take_change_cipher_spec(SSL_CONNECTION *s, size_t held_before, size_t got, int *mt) {
  const unsigned char *p = buffer_start(s);
  if (held_before != 0 || got != 1 || p[0] != 1) {
    KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_CHANGE_CIPHER_SPEC);
    return Header::stop;
  }
  // A stateless server that sees one before the second ClientHello
  // starts over quietly.
  if (s->statem.hand_state == KRVN_HS_BEFORE && (s->s3.flags & TLS1_FLAGS_STATELESS) != 0) return Header::stop;
  *mt = SSL3_MT_CHANGE_CIPHER_SPEC;
  s->message_type = SSL3_MT_CHANGE_CIPHER_SPEC;
  s->message_size = 1;
  s->init_num = 0;
  s->init_msg = s->init_buf->data;
  return Header::done;
}

}  // namespace

extern "C" {

int tls_close_construct_packet(SSL_CONNECTION *s, WPACKET *pkt, int htype) {
  size_t msglen = 0;
  if ((htype != SSL3_MT_CHANGE_CIPHER_SPEC && wpacket_close(pkt) == 0) || wpacket_get_length(pkt, &msglen) == 0 ||
      msglen > static_cast<size_t>(INT32_MAX))
    return 0;
  s->init_num = msglen;
  s->init_off = 0;
  return 1;
}

int ssl3_do_write(SSL_CONNECTION *s, int type) {
  unsigned char *from = buffer_start(s) + s->init_off;
  size_t written = 0;
  SSL *ssl = krvn::ssl::object_of(s);
  if (krvn_call(ssl->method->ssl_write_bytes, ssl, static_cast<uint8_t>(type), static_cast<const void *>(from),
                s->init_num, &written) <= 0)
    return -1;
  if (type == SSL3_RT_HANDSHAKE && !written_outside_transcript(s) && ssl3_finish_mac(s, from, written) == 0)
    return -1;
  if (written == s->init_num) {
    observe(s, 1, s->version, type, buffer_start(s), s->init_off + s->init_num);
    return 1;
  }
  s->init_off += written;
  s->init_num -= written;
  return 0;
}

int ssl3_handshake_write(SSL_CONNECTION *s) { return ssl3_do_write(s, SSL3_RT_HANDSHAKE); }

int tls_get_message_header(SSL_CONNECTION *s, int *mt) {
  unsigned char *p = buffer_start(s);
  for (;;) {
    while (s->init_num < SSL3_HM_HEADER_LENGTH) {
      uint8_t recvd_type = 0;
      size_t got = 0;
      const size_t held = s->init_num;
      if (read_handshake_bytes(s, &recvd_type, p + held, SSL3_HM_HEADER_LENGTH - held, &got) <= 0) {
        s->rwstate = SSL_READING;
        return 0;
      }
      if (recvd_type == SSL3_RT_CHANGE_CIPHER_SPEC) return take_change_cipher_spec(s, held, got, mt) == Header::done;
      if (recvd_type != SSL3_RT_HANDSHAKE) {
        KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY);
        return 0;
      }
      s->init_num += got;
    }
    if (s->server != 0 || s->statem.hand_state == KRVN_HS_OK || !empty_hello_request(p)) break;
    // Dropped unseen by the handshake; the observer still sees it.
    s->init_num = 0;
    observe(s, 0, s->version, SSL3_RT_HANDSHAKE, p, SSL3_HM_HEADER_LENGTH);
  }
  *mt = p[0];
  s->message_type = p[0];
  if (RECORD_LAYER_is_sslv2_record(&s->rlayer) != 0) {
    // The whole record is the message.
    s->message_size = s->rlayer.tlsrecs[0].length + SSL3_HM_HEADER_LENGTH;
    s->init_num = SSL3_HM_HEADER_LENGTH;
    s->init_msg = s->init_buf->data;
  } else {
    s->message_size = (static_cast<size_t>(p[1]) << 16) | (static_cast<size_t>(p[2]) << 8) | p[3];
    s->init_msg = p + SSL3_HM_HEADER_LENGTH;
    s->init_num = 0;
  }
  return 1;
}

int ssl3_take_mac(SSL_CONNECTION *s) {
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  // The peer's label: what the other side computes over the same transcript.
  const char *label = s->server != 0 ? enc->client_finished_label : enc->server_finished_label;
  const size_t label_len = s->server != 0 ? enc->client_finished_label_len : enc->server_finished_label_len;
  s->s3.tmp.peer_finish_md_len = krvn_call(enc->final_finish_mac, s, label, label_len, s->s3.tmp.peer_finish_md);
  if (s->s3.tmp.peer_finish_md_len != 0) return 1;
  // Without a value the Finished cannot be checked; a failure that left
  // no alert would stall the handshake.
  if (s->statem.in_init == 0 || s->statem.state != KRVN_FLOW_ERROR)
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

int tls_get_message_body(SSL_CONNECTION *s, size_t *len) {
  *len = 0;
  if (s->message_type == SSL3_MT_CHANGE_CIPHER_SPEC) {
    *len = s->init_num;
    return 1;
  }
  auto *body = static_cast<unsigned char *>(s->init_msg);
  while (s->init_num < s->message_size) {
    size_t got = 0;
    if (read_handshake_bytes(s, nullptr, body + s->init_num, s->message_size - s->init_num, &got) <= 0) {
      s->rwstate = SSL_READING;
      return 0;
    }
    s->init_num += got;
  }
  const unsigned char *msg = buffer_start(s);
  if (msg[0] == SSL3_MT_FINISHED && ssl3_take_mac(s) == 0) return 0;
  if (RECORD_LAYER_is_sslv2_record(&s->rlayer) != 0) {
    if (ssl3_finish_mac(s, msg, s->init_num) == 0) return 0;
    observe(s, 0, kSsl2Version, 0, msg, s->init_num);
  } else {
    const size_t whole = s->init_num + SSL3_HM_HEADER_LENGTH;
    if (!read_outside_transcript(s, msg, s->init_num) && ssl3_finish_mac(s, msg, whole) == 0) return 0;
    observe(s, 0, s->version, SSL3_RT_HANDSHAKE, msg, whole);
  }
  *len = s->init_num;
  return 1;
}

}  // extern "C"
