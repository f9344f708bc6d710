// The sending side of DTLS handshake messages: the 12-byte header with its
// sequence number and fragment, fragments cut to the path MTU, and the
// flight kept after sending, each message with the write layer it first
// went out under, so that it can go out again the same way.
#include <cstring>

#include "include/korvane/bio.h"
#include "include/internal/buf_mem.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::dtls::kHandshakeHeader;

// The ChangeCipherSpec record: the byte 1, and with the pre-standard
// version its 2-byte sequence number.
constexpr size_t kCcsHeader = 1;
constexpr size_t kBadVerCcsHeader = 3;

size_t ccs_header_length(const SSL_CONNECTION *s) {
  return s->version == DTLS1_BAD_VER ? kBadVerCcsHeader : kCcsHeader;
}

void put24(unsigned char *p, size_t v) {
  p[0] = static_cast<unsigned char>(v >> 16);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v);
}

void write_header(unsigned char *p, const hm_header_st &h, size_t frag_off, size_t frag_len) {
  p[0] = h.type;
  put24(p + 1, h.msg_len);
  p[4] = static_cast<unsigned char>(h.seq >> 8);
  p[5] = static_cast<unsigned char>(h.seq);
  put24(p + 6, frag_off);
  put24(p + 9, frag_len);
}

// The sent-queue key: six zero bytes and the 16-bit priority.
void queue_key(unsigned char (&key)[8], int priority) {
  memset(key, 0, sizeof key);
  key[6] = static_cast<unsigned char>(priority >> 8);
  key[7] = static_cast<unsigned char>(priority);
}

unsigned char *buffer_start(const SSL_CONNECTION *s) { return reinterpret_cast<unsigned char *>(s->init_buf->data); }

// What this fragment adds to the transcript: the first as if the message
// went whole (its header rewritten to offset 0 and the full length),
// later ones their body alone.
int hash_fragment(SSL_CONNECTION *s, size_t frag_off, size_t written) {
  unsigned char *p = buffer_start(s) + s->init_off;
  size_t skip = kHandshakeHeader;
  if (frag_off == 0 && s->version != DTLS1_BAD_VER) {
    const hm_header_st &h = s->d1->w_msg_hdr;
    write_header(p, h, 0, h.msg_len);
    skip = 0;
  }
  return ssl3_finish_mac(s, p + skip, written - skip);
}

// The space for the next record: what is left of the datagram being
// filled, or a fresh one. 0 to stop with *ret.
size_t record_space(SSL_CONNECTION *s, size_t overhead, int *ret) {
  const size_t mtu = s->d1->mtu;
  const size_t used = static_cast<size_t>(BIO_wpending(s->wbio)) + overhead;
  if (used < mtu && mtu - used > kHandshakeHeader) return mtu - used;
  const int flushed = BIO_flush(s->wbio);
  if (flushed <= 0) {
    s->rwstate = SSL_WRITING;
    *ret = flushed;
    return 0;
  }
  if (mtu <= overhead + kHandshakeHeader) {
    *ret = -1;
    return 0;
  }
  return mtu - overhead;
}

// A failed record write may be the path's MTU shrinking: asked again once.
bool mtu_shrank(SSL_CONNECTION *s) {
  return BIO_ctrl(s->wbio, BIO_CTRL_DGRAM_MTU_EXCEEDED, 0, nullptr) > 0 && (s->options & SSL_OP_NO_QUERY_MTU) == 0 &&
         dtls1_query_mtu(s) != 0;
}

}  // namespace

extern "C" {

int dtls1_get_queue_priority(unsigned short seq, int is_ccs) { return seq * 2 - is_ccs; }

void dtls1_set_message_header(SSL_CONNECTION *s, unsigned char type, size_t len, size_t frag_off, size_t frag_len) {
  hm_header_st &h = s->d1->w_msg_hdr;
  if (frag_off == 0) {
    s->d1->handshake_write_seq = s->d1->next_handshake_write_seq;
    s->d1->next_handshake_write_seq++;
  }
  h.type = type;
  h.msg_len = len;
  h.seq = s->d1->handshake_write_seq;
  h.frag_off = frag_off;
  h.frag_len = frag_len;
}

hm_fragment *dtls1_hm_fragment_new(size_t frag_len, int reassembly) {
  auto *frag = static_cast<hm_fragment *>(KRVN_zalloc(sizeof(hm_fragment)));
  if (frag == nullptr) return nullptr;
  if (frag_len != 0) frag->fragment = static_cast<unsigned char *>(KRVN_malloc(frag_len));
  if (reassembly != 0) frag->reassembly = static_cast<unsigned char *>(KRVN_zalloc((frag_len + 7) / 8));
  if ((frag_len != 0 && frag->fragment == nullptr) || (reassembly != 0 && frag->reassembly == nullptr)) {
    dtls1_hm_fragment_free(frag);
    return nullptr;
  }
  return frag;
}

int dtls1_set_handshake_header(SSL_CONNECTION *s, WPACKET *pkt, int htype) {
  if (htype == SSL3_MT_CHANGE_CIPHER_SPEC) {
    // A ChangeCipherSpec shares the sequence number of the Finished after it.
    s->d1->handshake_write_seq = s->d1->next_handshake_write_seq;
    hm_header_st &h = s->d1->w_msg_hdr;
    h = hm_header_st{};
    h.type = 1;
    h.seq = s->d1->handshake_write_seq;
    return wpacket_put_bytes(pkt, 1, 1);
  }
  dtls1_set_message_header(s, static_cast<unsigned char>(htype), 0, 0, 0);
  unsigned char *header = nullptr;
  return wpacket_allocate_bytes(pkt, kHandshakeHeader, &header) != 0 && wpacket_start_sub_packet(pkt) != 0 ? 1 : 0;
}

int dtls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *pkt) {
  if (s->version != DTLS1_BAD_VER) return 1;
  s->d1->next_handshake_write_seq++;
  if (wpacket_put_bytes(pkt, s->d1->handshake_write_seq, 2) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int dtls1_close_construct_packet(SSL_CONNECTION *s, WPACKET *pkt, int htype) {
  const bool ccs = htype == SSL3_MT_CHANGE_CIPHER_SPEC;
  size_t total = 0;
  if ((!ccs && wpacket_close(pkt) == 0) || wpacket_get_length(pkt, &total) == 0 ||
      total > static_cast<size_t>(INT32_MAX))
    return 0;
  if (!ccs) {
    s->d1->w_msg_hdr.msg_len = total - kHandshakeHeader;
    s->d1->w_msg_hdr.frag_len = total - kHandshakeHeader;
  }
  s->init_num = total;
  s->init_off = 0;
  // A HelloVerifyRequest is never sent again.
  if (htype != DTLS1_MT_HELLO_VERIFY_REQUEST && dtls1_buffer_message(s, ccs ? 1 : 0) == 0) return 0;
  return 1;
}

int dtls1_buffer_message(SSL_CONNECTION *s, int is_ccs) {
  if (s->init_off != 0) return 0;
  hm_fragment *frag = dtls1_hm_fragment_new(s->init_num, 0);
  if (frag == nullptr) return 0;
  if (s->init_num != 0) memcpy(frag->fragment, s->init_buf->data, s->init_num);
  const hm_header_st &w = s->d1->w_msg_hdr;
  const size_t header = is_ccs != 0 ? ccs_header_length(s) : kHandshakeHeader;
  if (w.msg_len + header != s->init_num) {
    dtls1_hm_fragment_free(frag);
    return 0;
  }
  hm_header_st &h = frag->msg_header;
  h.type = w.type;
  h.msg_len = w.msg_len;
  h.seq = w.seq;
  h.frag_off = 0;
  h.frag_len = w.msg_len;
  h.is_ccs = static_cast<unsigned int>(is_ccs);
  h.saved_retransmit_state = {s->rlayer.wrlmethod, s->rlayer.wrl, 0};
  unsigned char key[8];
  queue_key(key, dtls1_get_queue_priority(h.seq, is_ccs));
  pitem *item = pitem_new(key, frag);
  if (item == nullptr) {
    dtls1_hm_fragment_free(frag);
    return 0;
  }
  if (pqueue_insert(s->d1->sent_messages, item) == nullptr) {
    // Already queued: the first copy stays.
    dtls1_hm_fragment_free(frag);
    pitem_free(item);
  }
  return 1;
}

int dtls1_do_write(SSL_CONNECTION *s, uint8_t type) {
  if (dtls1_query_mtu(s) == 0 || s->d1->mtu < dtls1_min_mtu(s)) return -1;
  const bool handshake = type == SSL3_RT_HANDSHAKE;
  if (s->init_off == 0 && handshake && s->init_num != s->d1->w_msg_hdr.msg_len + kHandshakeHeader) return -1;
  const RECORD_LAYER &rl = s->rlayer;
  const size_t overhead = krvn_call(rl.wrlmethod->get_max_record_overhead, rl.wrl);
  s->rwstate = SSL_NOTHING;
  bool retry = true;
  size_t frag_off = 0;
  while (s->init_num > 0) {
    if (handshake && s->init_off != 0) {
      if (frag_off > 0) {
        // The next fragment's header goes just in front of its body.
        if (s->init_off <= kHandshakeHeader) return -1;
        s->init_off -= kHandshakeHeader;
        s->init_num += kHandshakeHeader;
      } else {
        // Resumed after a would-block: the header says where it stopped.
        frag_off = s->d1->w_msg_hdr.frag_off;
      }
    }
    int stop = -1;
    const size_t space = record_space(s, overhead, &stop);
    if (space == 0) return stop;
    size_t len = space < s->init_num ? space : s->init_num;
    if (len > ssl_get_max_send_fragment(s)) len = ssl_get_max_send_fragment(s);
    unsigned char *p = buffer_start(s) + s->init_off;
    if (handshake) {
      if (len < kHandshakeHeader) return -1;
      s->d1->w_msg_hdr.frag_off = frag_off;
      s->d1->w_msg_hdr.frag_len = len - kHandshakeHeader;
      write_header(p, s->d1->w_msg_hdr, frag_off, len - kHandshakeHeader);
    }
    size_t written = 0;
    if (dtls1_write_bytes(s, type, p, len, &written) <= 0) {
      if (retry && mtu_shrank(s)) {
        retry = false;
        continue;
      }
      return -1;
    }
    if (written != len) return -1;
    if (handshake && s->d1->retransmitting == 0 && hash_fragment(s, frag_off, written) == 0) return -1;
    if (written == s->init_num) {
      if (s->msg_callback != nullptr)
        krvn_call(s->msg_callback, 1, s->version, static_cast<int>(type), static_cast<const void *>(buffer_start(s)),
                  s->init_off + s->init_num, s->user_ssl, s->msg_callback_arg);
      s->init_off = 0;
      s->init_num = 0;
      return 1;
    }
    s->init_off += written;
    s->init_num -= written;
    frag_off += written - kHandshakeHeader;
    s->d1->w_msg_hdr.frag_off = frag_off;
    s->d1->w_msg_hdr.frag_len = 0;
  }
  return 0;
}

int dtls1_handshake_write(SSL_CONNECTION *s) { return dtls1_do_write(s, SSL3_RT_HANDSHAKE); }

int dtls1_retransmit_message(SSL_CONNECTION *s, unsigned short seq, int *found) {
  unsigned char key[8];
  queue_key(key, seq);
  pitem *item = pqueue_find(s->d1->sent_messages, key);
  if (item == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    *found = 0;
    return 0;
  }
  *found = 1;
  const auto *frag = static_cast<const hm_fragment *>(item->data);
  const hm_header_st &h = frag->msg_header;
  // All of what was queued: a pre-standard ChangeCipherSpec carries its
  // sequence number too.
  const size_t header = h.is_ccs != 0 ? ccs_header_length(s) : kHandshakeHeader;
  // The buffer never shrinks (so that a free wipes all it held); a smaller
  // message read since leaves it as long as it was.
  if (krvn_buf_mem_reserve(s->init_buf, static_cast<uint32_t>(h.msg_len + header)) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_BUF_LIB);
    return 0;
  }
  memcpy(s->init_buf->data, frag->fragment, h.msg_len + header);
  s->init_num = h.msg_len + header;
  s->init_off = 0;
  hm_header_st &w = s->d1->w_msg_hdr;
  w.type = h.type;
  w.msg_len = h.msg_len;
  w.seq = h.seq;
  w.frag_off = 0;
  w.frag_len = h.frag_len;
  RECORD_LAYER &rl = s->rlayer;
  const KRVN_RECORD_METHOD *saved_method = rl.wrlmethod;
  KRVN_RECORD_LAYER *saved_layer = rl.wrl;
  s->d1->retransmitting = 1;
  rl.wrlmethod = h.saved_retransmit_state.wrlmethod;
  rl.wrl = h.saved_retransmit_state.wrl;
  if (rl.wrlmethod != nullptr && rl.wrlmethod->set1_bio != nullptr) krvn_call(rl.wrlmethod->set1_bio, rl.wrl, s->wbio);
  const int ret = dtls1_do_write(s, h.is_ccs != 0 ? SSL3_RT_CHANGE_CIPHER_SPEC : SSL3_RT_HANDSHAKE);
  rl.wrlmethod = saved_method;
  rl.wrl = saved_layer;
  s->d1->retransmitting = 0;
  BIO_flush(s->wbio);
  return ret;
}

int dtls1_retransmit_buffered_messages(SSL_CONNECTION *s) {
  piterator iter = pqueue_iterator(s->d1->sent_messages);
  for (pitem *item = pqueue_next(&iter); item != nullptr; item = pqueue_next(&iter)) {
    const auto *frag = static_cast<const hm_fragment *>(item->data);
    int found = 0;
    const int key = dtls1_get_queue_priority(frag->msg_header.seq, static_cast<int>(frag->msg_header.is_ccs));
    if (dtls1_retransmit_message(s, static_cast<unsigned short>(key), &found) <= 0) return -1;
  }
  return 1;
}

int dtls1_read_failed(SSL_CONNECTION *s, int code) {
  if (code > 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (dtls1_is_timer_expired(s) == 0 || krvn_statem_in_error(s) != 0) return code;
  if (SSL_in_init(krvn::ssl::object_of(s)) == 0) {
    BIO_set_flags(SSL_get_rbio(krvn::ssl::object_of(s)), BIO_FLAGS_READ);
    return code;
  }
  return dtls1_handle_timeout(s);
}

}  // extern "C"
