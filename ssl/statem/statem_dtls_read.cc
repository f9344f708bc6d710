// The receiving side of DTLS handshake messages: the next message whole and
// in sequence, with a header as if it came in one piece. Early fragments
// wait in the buffered-messages queue and are put together with a bit map;
// stale, duplicate and inconsistent fragments are read and dropped; a
// server that sent a HelloVerifyRequest takes a first ClientHello again.
#include <algorithm>
#include <cstring>

#include "include/internal/buf_mem.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::dtls::kHandshakeHeader;

constexpr size_t kMinMessageLimit = 17740;
// Messages further ahead than this are not kept.
constexpr unsigned kMaxAhead = 10;
constexpr size_t kDiscardChunk = 256;
// The fragment steps: a message is ready, or the fragment was dealt with
// and the next is read; 0 and -1 stop.
constexpr int kReady = 1;
constexpr int kReadAgain = -3;
// An empty HelloRequest a client ignored: the queue is asked again, the
// ClientHello-retransmission marker kept.
constexpr int kIgnored = -4;

constexpr unsigned char kStartBits[8] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};
constexpr unsigned char kEndBits[8] = {0xFF, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F};

size_t get24(const unsigned char *p) { return size_t(p[0]) << 16 | size_t(p[1]) << 8 | p[2]; }

size_t message_limit(const SSL_CONNECTION *s) { return std::max(kMinMessageLimit, s->max_cert_list); }

unsigned char *buffer_start(const SSL_CONNECTION *s) { return reinterpret_cast<unsigned char *>(s->init_buf->data); }

int read_handshake(SSL_CONNECTION *s, uint8_t *recvd_type, unsigned char *to, size_t len, size_t *got) {
  SSL *ssl = krvn::ssl::object_of(s);
  return krvn_call(ssl->method->ssl_read_bytes, ssl, SSL3_RT_HANDSHAKE, recvd_type, to, len, 0, got);
}

// Reads the fragment's bytes and drops them: kReadAgain, or fail when a
// read fails.
int discard(SSL_CONNECTION *s, size_t len, int fail) {
  unsigned char junk[kDiscardChunk];
  while (len > 0) {
    size_t got = 0;
    if (read_handshake(s, nullptr, junk, std::min(len, sizeof junk), &got) <= 0 || got == 0) return fail;
    len -= got;
  }
  return kReadAgain;
}

void seq_key(unsigned char (&key)[8], unsigned seq) {
  memset(key, 0, sizeof key);
  key[6] = static_cast<unsigned char>(seq >> 8);
  key[7] = static_cast<unsigned char>(seq);
}

// What is left of the record the header came in: no fragment spans two.
size_t record_left(const SSL_CONNECTION *s) {
  const RECORD_LAYER &rl = s->rlayer;
  return rl.curr_rec < rl.num_recs ? rl.tlsrecs[rl.curr_rec].length : 0;
}

void set_bits(unsigned char *map, size_t off, size_t len) {
  if (len <= 8) {
    for (size_t i = off; i < off + len; i++) map[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    return;
  }
  const size_t first = off / 8, last = (off + len - 1) / 8;
  map[first] |= kStartBits[off % 8];
  for (size_t i = first + 1; i < last; i++) map[i] = 0xFF;
  map[last] |= kEndBits[(off + len) % 8];
}

bool all_bits(const unsigned char *map, size_t len) {
  const size_t last = (len - 1) / 8;
  for (size_t i = 0; i < last; i++)
    if (map[i] != 0xFF) return false;
  return map[last] == kEndBits[len % 8];
}

// A fragment of a message not yet whole, kept in the queue under its
// sequence until all of it is in.
int reassemble(SSL_CONNECTION *s, const hm_header_st &h) {
  // Inconsistent lengths: the fragment is dropped, not taken for a header.
  if (h.frag_off + h.frag_len > h.msg_len || h.msg_len > message_limit(s)) return discard(s, h.frag_len, -1);
  if (h.frag_len == 0) return kReadAgain;
  unsigned char key[8];
  seq_key(key, h.seq);
  pitem *item = pqueue_find(s->d1->buffered_messages, key);
  hm_fragment *frag = item != nullptr ? static_cast<hm_fragment *>(item->data) : nullptr;
  if (frag != nullptr && frag->msg_header.msg_len != h.msg_len) return discard(s, h.frag_len, -1);
  // Complete already: a retransmission.
  if (frag != nullptr && frag->reassembly == nullptr) return discard(s, h.frag_len, -1);
  const bool fresh = frag == nullptr;
  if (fresh) {
    frag = dtls1_hm_fragment_new(h.msg_len, 1);
    if (frag == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE);
      return -1;
    }
    frag->msg_header = h;
    frag->msg_header.frag_off = 0;
    frag->msg_header.frag_len = h.msg_len;
  }
  size_t got = 0;
  if (read_handshake(s, nullptr, frag->fragment + h.frag_off, h.frag_len, &got) <= 0 || got != h.frag_len) {
    if (fresh) dtls1_hm_fragment_free(frag);
    return -1;
  }
  set_bits(frag->reassembly, h.frag_off, h.frag_len);
  if (all_bits(frag->reassembly, h.msg_len)) {
    KRVN_free(frag->reassembly);
    frag->reassembly = nullptr;
  }
  if (fresh) {
    pitem *fresh_item = pitem_new(key, frag);
    if (fresh_item == nullptr || pqueue_insert(s->d1->buffered_messages, fresh_item) == nullptr) {
      pitem_free(fresh_item);
      dtls1_hm_fragment_free(frag);
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE);
      return -1;
    }
  }
  return kReadAgain;
}

// A fragment of another message than the one expected.
int out_of_sequence(SSL_CONNECTION *s, const hm_header_st &h) {
  if (h.frag_off + h.frag_len > h.msg_len) return discard(s, h.frag_len, 0);
  const bool whole = h.frag_off == 0 && h.frag_len == h.msg_len;
  unsigned char key[8];
  seq_key(key, h.seq);
  const bool present = whole && pqueue_find(s->d1->buffered_messages, key) != nullptr;
  const unsigned read_seq = s->d1->handshake_read_seq;
  // Stale, too far ahead, already there, or a Finished before the first
  // flight: read and dropped.
  if (h.seq <= read_seq || h.seq > read_seq + kMaxAhead || present ||
      (read_seq == 0 && h.type == SSL3_MT_FINISHED))
    return discard(s, h.frag_len, 0);
  if (!whole) return reassemble(s, h);
  if (h.msg_len > message_limit(s)) return discard(s, h.frag_len, 0);
  hm_fragment *frag = dtls1_hm_fragment_new(h.msg_len, 0);
  if (frag == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  frag->msg_header = h;
  size_t got = 0;
  if (h.frag_len != 0 &&
      (read_handshake(s, nullptr, frag->fragment, h.frag_len, &got) <= 0 || got != h.frag_len)) {
    dtls1_hm_fragment_free(frag);
    return 0;
  }
  pitem *item = pitem_new(key, frag);
  if (item == nullptr || pqueue_insert(s->d1->buffered_messages, item) == nullptr) {
    pitem_free(item);
    dtls1_hm_fragment_free(frag);
    return 0;
  }
  return kReadAgain;
}

// A server that sent a HelloVerifyRequest takes a first ClientHello (the
// peer's retransmission, sequence 0) as if nothing had happened yet.
bool first_client_hello_again(const SSL_CONNECTION *s, unsigned seq) {
  return s->server != 0 && seq == 0 && s->d1->handshake_read_seq == 1 &&
         s->statem.hand_state == KRVN_HS_SW_HELLO_VERIFY_REQUEST;
}

void restart_sequences(SSL_CONNECTION *s) {
  s->d1->handshake_read_seq = 0;
  s->d1->next_handshake_write_seq = 0;
}

// The buffered step: 1 when a queued message is taken, 0 to stop, -3 to
// read from the wire.
int take_buffered(SSL_CONNECTION *s, bool *retransmit) {
  pqueue *q = s->d1->buffered_messages;
  pitem *item = nullptr;
  for (;;) {
    item = pqueue_peek(q);
    if (item == nullptr) return kReadAgain;
    const auto *frag = static_cast<hm_fragment *>(item->data);
    if (frag->msg_header.seq >= s->d1->handshake_read_seq) break;
    if (first_client_hello_again(s, frag->msg_header.seq)) {
      // A ClientHello with cookie queued behind it wins.
      pitem *first = pqueue_pop(q);
      pitem *next = pqueue_peek(q);
      if (next != nullptr && static_cast<hm_fragment *>(next->data)->msg_header.seq == s->d1->handshake_read_seq) {
        dtls1_hm_fragment_free(static_cast<hm_fragment *>(first->data));
        pitem_free(first);
        continue;
      }
      pqueue_insert(q, first);
      *retransmit = true;
      break;
    }
    pqueue_pop(q);
    dtls1_hm_fragment_free(static_cast<hm_fragment *>(item->data));
    pitem_free(item);
  }
  auto *frag = static_cast<hm_fragment *>(item->data);
  if (frag->reassembly != nullptr || (frag->msg_header.seq != s->d1->handshake_read_seq && !*retransmit))
    return kReadAgain;
  pqueue_pop(q);
  const int ok = dtls1_preprocess_fragment(s, &frag->msg_header);
  if (ok != 0 && frag->msg_header.frag_len != 0)
    memcpy(buffer_start(s) + kHandshakeHeader + frag->msg_header.frag_off, frag->fragment, frag->msg_header.frag_len);
  const size_t len = frag->msg_header.frag_len;
  dtls1_hm_fragment_free(frag);
  pitem_free(item);
  if (ok == 0) {
    s->init_num = 0;
    return 0;
  }
  if (*retransmit) restart_sequences(s);
  s->init_num = len;
  return kReady;
}

// One step of reading: kReady, kReadAgain, or 0 to stop.
int read_fragment(SSL_CONNECTION *s, int *mt, bool *retransmit, bool *ccs) {
  unsigned char *p = buffer_start(s);
  uint8_t recvd_type = 0;
  size_t got = 0;
  if (read_handshake(s, &recvd_type, p, kHandshakeHeader, &got) <= 0) {
    s->rwstate = SSL_READING;
    return 0;
  }
  if (recvd_type == SSL3_RT_CHANGE_CIPHER_SPEC) {
    if (p[0] != 1) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_CHANGE_CIPHER_SPEC);
      s->init_num = 0;
      return 0;
    }
    s->message_type = SSL3_MT_CHANGE_CIPHER_SPEC;
    s->message_size = got - 1;
    s->init_msg = p + 1;
    s->init_num = got - 1;
    *mt = SSL3_MT_CHANGE_CIPHER_SPEC;
    *ccs = true;
    return kReady;
  }
  if (got != kHandshakeHeader) {
    KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
    return 0;
  }
  hm_header_st h;
  dtls1_get_message_header(p, &h);
  if (h.frag_len > record_left(s)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_LENGTH);
    return 0;
  }
  if (h.seq != s->d1->handshake_read_seq) {
    if (first_client_hello_again(s, h.seq) && h.type == SSL3_MT_CLIENT_HELLO) {
      *retransmit = true;
    } else {
      return out_of_sequence(s, h) == kReadAgain ? kReadAgain : 0;
    }
  }
  if (h.frag_len != 0 && h.frag_len < h.msg_len) return reassemble(s, h) == kReadAgain ? kReadAgain : 0;
  if (s->server == 0 && s->statem.hand_state != KRVN_HS_OK && h.type == SSL3_MT_HELLO_REQUEST) {
    if (p[1] != 0 || p[2] != 0 || p[3] != 0) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
      return 0;
    }
    // Ignored mid-handshake; the observer still sees it.
    if (s->msg_callback != nullptr)
      krvn_call(s->msg_callback, 0, s->version, static_cast<int>(SSL3_RT_HANDSHAKE), static_cast<const void *>(p),
                kHandshakeHeader, s->user_ssl, s->msg_callback_arg);
    s->init_num = 0;
    return kIgnored;
  }
  if (dtls1_preprocess_fragment(s, &h) == 0) {
    s->init_num = 0;
    return 0;
  }
  p = buffer_start(s);
  if (h.frag_len > 0) {
    if (read_handshake(s, nullptr, p + kHandshakeHeader + h.frag_off, h.frag_len, &got) <= 0) {
      s->rwstate = SSL_READING;
      return 0;
    }
    if (got != h.frag_len) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_LENGTH);
      return 0;
    }
  }
  if (*retransmit) restart_sequences(s);
  s->init_num = h.frag_len;
  return kReady;
}

}  // namespace

extern "C" {

void dtls1_get_message_header(const unsigned char *data, hm_header_st *msg_hdr) {
  *msg_hdr = hm_header_st{};
  msg_hdr->type = data[0];
  msg_hdr->msg_len = get24(data + 1);
  msg_hdr->seq = static_cast<uint16_t>(data[4] << 8 | data[5]);
  msg_hdr->frag_off = get24(data + 6);
  msg_hdr->frag_len = get24(data + 9);
}

int dtls1_preprocess_fragment(SSL_CONNECTION *s, hm_header_st *msg_hdr) {
  if (msg_hdr->frag_off + msg_hdr->frag_len > msg_hdr->msg_len || msg_hdr->msg_len > message_limit(s)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_EXCESSIVE_MESSAGE_SIZE);
    return 0;
  }
  // The message is read over whatever the buffer held, which never shrinks
  // (a free wipes all it held).
  if (krvn_buf_mem_reserve(s->init_buf, static_cast<uint32_t>(msg_hdr->msg_len + kHandshakeHeader)) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_BUF_LIB);
    return 0;
  }
  hm_header_st &r = s->d1->r_msg_hdr;
  s->message_size = msg_hdr->msg_len;
  r.msg_len = msg_hdr->msg_len;
  s->message_type = msg_hdr->type;
  r.type = msg_hdr->type;
  r.seq = msg_hdr->seq;
  return 1;
}

int dtls_get_message(SSL_CONNECTION *s, int *mt) {
  s->d1->r_msg_hdr = hm_header_st{};
  bool retransmit = false;
  bool ccs = false;
  int step = kReadAgain;
  for (;;) {
    step = take_buffered(s, &retransmit);
    if (step == kReadAgain) step = read_fragment(s, mt, &retransmit, &ccs);
    if (step == kIgnored) continue;
    if (step != kReadAgain) break;
    retransmit = false;
  }
  if (step != kReady) return 0;
  unsigned char *p = buffer_start(s);
  if (ccs) {
    if (s->msg_callback != nullptr)
      krvn_call(s->msg_callback, 0, s->version, static_cast<int>(SSL3_RT_CHANGE_CIPHER_SPEC),
                static_cast<const void *>(p), size_t{1}, s->user_ssl, s->msg_callback_arg);
    return 1;
  }
  hm_header_st &r = s->d1->r_msg_hdr;
  *mt = s->message_type;
  p[0] = r.type;
  p[1] = static_cast<unsigned char>(r.msg_len >> 16);
  p[2] = static_cast<unsigned char>(r.msg_len >> 8);
  p[3] = static_cast<unsigned char>(r.msg_len);
  p[4] = static_cast<unsigned char>(r.seq >> 8);
  p[5] = static_cast<unsigned char>(r.seq);
  memset(p + 6, 0, 3);
  p[9] = p[1];
  p[10] = p[2];
  p[11] = p[3];
  r = hm_header_st{};
  s->d1->handshake_read_seq++;
  s->init_msg = p + kHandshakeHeader;
  return 1;
}

int dtls_get_message_body(SSL_CONNECTION *s, size_t *len) {
  *len = 0;
  if (s->message_type == SSL3_MT_CHANGE_CIPHER_SPEC) return 1;
  unsigned char *p = buffer_start(s);
  if (p[0] == SSL3_MT_FINISHED && ssl3_take_mac(s) == 0) return 0;
  const bool bad_ver = s->version == DTLS1_BAD_VER;
  const unsigned char *from = bad_ver ? p + kHandshakeHeader : p;
  if (ssl3_finish_mac(s, from, s->init_num + (bad_ver ? 0 : kHandshakeHeader)) == 0) return 0;
  if (s->msg_callback != nullptr)
    krvn_call(s->msg_callback, 0, s->version, static_cast<int>(SSL3_RT_HANDSHAKE), static_cast<const void *>(p),
              s->init_num + kHandshakeHeader, s->user_ssl, s->msg_callback_arg);
  *len = s->init_num;
  return 1;
}

}  // extern "C"
