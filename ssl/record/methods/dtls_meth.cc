// The DTLS record layer: the TLS layer's object and most of its slots,
// with the datagram reader (epochs, replay windows, records of the next
// epoch kept for the layer that will serve it), the header writer that
// carries the epoch and the 48-bit sequence number, and the method table.
//
// A datagram transport loses, repeats and reorders records, and anyone on
// the path can add some: a record that is malformed, stale, of an unknown
// epoch or that fails its protection is dropped and the next one read,
// never a reason to end the connection.
#include <cstring>

#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/pqueue.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

constexpr size_t kMaxBufferedRecords = 100;
constexpr uint64_t kWindowBits = 64;
constexpr uint16_t kLastEpoch = 0xFFFF;

// A next-epoch record with the read buffer that holds it.
struct BufferedRecord {
  unsigned char *packet;
  size_t packet_length;
  TLS_BUFFER rbuf;
  TLS_RL_RECORD rrec;
};

// A layer whose constructor has not finished: its (empty) queue and the
// rest freed on every early exit.
struct PartialDtlsLayer {
  TLS_RECORD_LAYER *rl;
  ~PartialDtlsLayer() {
    if (rl == nullptr) return;
    if (rl->unprocessed_rcds != nullptr) pqueue_free(rl->unprocessed_rcds);
    tls_int_free(rl);
  }
  TLS_RECORD_LAYER *release() {
    TLS_RECORD_LAYER *out = rl;
    rl = nullptr;
    return out;
  }
};

const RECORD_FUNCTIONS *dtls_funcs_of(int version) {
  switch (version) {
    case DTLS1_BAD_VER:
    case DTLS1_VERSION:
    case DTLS1_2_VERSION:
      return &dtls_1_funcs;
    case DTLS_ANY_VERSION:
      return &dtls_any_funcs;
    default:
      return nullptr;
  }
}

uint64_t be64(const unsigned char *b) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = v << 8 | b[i];
  return v;
}

// Record number minus the highest accepted; both are 48-bit, so the
// difference fits.
int64_t distance(const DTLS_BITMAP &bm, const unsigned char *seq) {
  return static_cast<int64_t>(be64(seq)) - static_cast<int64_t>(be64(bm.max_seq_num));
}

// Newer than all accepted, or inside the window and not yet seen.
bool fresh(const DTLS_BITMAP &bm, const unsigned char *seq) {
  const int64_t d = distance(bm, seq);
  if (d > 0) return true;
  const uint64_t back = static_cast<uint64_t>(-d);
  return back < kWindowBits && ((bm.map >> back) & 1) == 0;
}

// Only a record that passed its protection moves the window: a forged one
// must not shut out the genuine record with its number.
void mark_accepted(DTLS_BITMAP &bm, const unsigned char *seq) {
  const int64_t d = distance(bm, seq);
  if (d > 0) {
    const uint64_t ahead = static_cast<uint64_t>(d);
    bm.map = ahead < kWindowBits ? (bm.map << ahead) | 1 : 1;
    std::memcpy(bm.max_seq_num, seq, sizeof(bm.max_seq_num));
  } else if (static_cast<uint64_t>(-d) < kWindowBits) {
    bm.map |= uint64_t{1} << static_cast<uint64_t>(-d);
  }
}

void report(const TLS_RECORD_LAYER *rl, int version, const void *buf, size_t len) {
  if (rl->msg_callback != nullptr) krvn_call(rl->msg_callback, 0, version, KRVN_RT_HEADER, buf, len, rl->cbarg);
}

// The record is gone; reading goes on with the rest of the datagram or
// the next one.
void drop(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rr) {
  rr->length = 0;
  rl->packet_length = 0;
  rl->rstate = KRVN_RL_READ_HEADER;
}

void parse_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rr) {
  const unsigned char *p = rl->packet;
  rr->type = p[0];
  rr->rec_version = p[1] << 8 | p[2];
  rr->epoch = static_cast<uint16_t>(p[3] << 8 | p[4]);
  std::memcpy(rl->sequence + 2, p + 5, 6);
  rr->length = size_t{p[11]} << 8 | p[12];
  report(rl, rr->rec_version, p, KRVN_DTLS_RT_HEADER_LENGTH);
}

// Until the version is known (a layer made at level none) any DTLS
// version is taken, and an alert always is; the major byte must match.
bool version_acceptable(const TLS_RECORD_LAYER *rl, const TLS_RL_RECORD *rr) {
  const int major = rl->version == DTLS_ANY_VERSION ? 0xFE : rl->version >> 8;
  if ((rr->rec_version >> 8) != major) return false;
  return rl->is_first_record || rr->type == KRVN_RT_ALERT || rr->rec_version == rl->version;
}

bool length_acceptable(const TLS_RECORD_LAYER *rl, const TLS_RL_RECORD *rr) {
  return rr->length <= KRVN_MAX_ENCRYPTED_LENGTH && rr->length <= rl->max_frag_len + KRVN_MAX_ENCRYPTED_OVERHEAD;
}

void free_buffered(TLS_RECORD_LAYER *rl, pitem *item) {
  BufferedRecord *b = static_cast<BufferedRecord *>(item->data);
  if (b != nullptr) {
    if (b->rbuf.buf != nullptr && (rl->options & KRVN_RL_OPTION_CLEANSE_PLAINTEXT) != 0)
      KORVANE_cleanse(b->rbuf.buf, b->rbuf.len);
    CRYPTO_free(b->rbuf.buf, KRVN_FILE, __LINE__);
    CRYPTO_free(b, KRVN_FILE, __LINE__);
  }
  pitem_free(item);
}

// Keeps the record of the next epoch: the read buffer it lies in goes
// with it, and the layer reads on into a fresh one. A second record with
// the same number is not kept. 0 after a fatal error.
int buffer_record(TLS_RECORD_LAYER *rl) {
  TLS_RL_RECORD *rr = &rl->rrec[0];
  BufferedRecord *b = static_cast<BufferedRecord *>(CRYPTO_zalloc(sizeof(BufferedRecord), KRVN_FILE, __LINE__));
  pitem *item = b != nullptr ? pitem_new(rr->seq_num, b) : nullptr;
  if (item == nullptr) {
    CRYPTO_free(b, KRVN_FILE, __LINE__);
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), 0;
  }
  b->packet = rl->packet;
  b->packet_length = rl->packet_length;
  b->rbuf = rl->rbuf;
  b->rrec = *rr;
  // The decompression buffer stays with the layer's record.
  b->rrec.comp = nullptr;
  rl->packet = nullptr;
  rl->packet_length = 0;
  rl->rbuf = TLS_BUFFER{};
  if (!tls_setup_read_buffer(rl)) {
    free_buffered(rl, item);
    return 0;
  }
  if (pqueue_insert(rl->unprocessed_rcds, item) == nullptr) free_buffered(rl, item);
  return 1;
}

// The record's protection removed and its window updated: 1. 0 drops the
// record, or ends the connection when an alert was chosen.
int process_record(TLS_RECORD_LAYER *rl, DTLS_BITMAP *bitmap) {
  TLS_RL_RECORD *rr = &rl->rrec[0];
  rr->input = rl->packet + KRVN_DTLS_RT_HEADER_LENGTH;
  if (rr->length > KRVN_MAX_ENCRYPTED_LENGTH)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_ENCRYPTED_LENGTH_TOO_LONG), 0;
  rr->data = rr->input;
  rr->orig_len = rr->length;
  size_t mac_size = 0;
  if (!rlayer_mac_size(rl, &mac_size)) return 0;

  // Whatever the protection raises on a record that is then dropped is
  // noise of that record, not an error of the connection.
  ERR_set_mark();
  if (rl->use_etm && rl->md_ctx != nullptr) {
    // One forged datagram must not end the connection, so a bad
    // encrypt-then-MAC record is dropped like any other.
    if (rr->orig_len < mac_size) return ERR_pop_to_mark(), 0;
    rr->length -= mac_size;
    if (!rlayer_macs_equal(rl, rr, rr->data + rr->length, mac_size)) return ERR_pop_to_mark(), 0;
    mac_size = 0;
  }
  // The AEAD cipher calls a record too short for its explicit nonce and
  // tag an internal error; from the network it is only a bad record.
  const EVP_CIPHER *c = rl->enc_ctx != nullptr ? EVP_CIPHER_CTX_get0_cipher(rl->enc_ctx) : nullptr;
  if (c != nullptr && (EVP_CIPHER_get_flags(c) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0 &&
      rr->length < rl->eivlen + rl->taglen)
    return ERR_pop_to_mark(), 0;
  MacSlots macs;
  if (mac_size != 0) {
    macs.bufs = static_cast<RECORD_MAC_BUF *>(CRYPTO_zalloc(sizeof(RECORD_MAC_BUF), KRVN_FILE, __LINE__));
    if (macs.bufs == nullptr)
      return ERR_clear_last_mark(), KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB), 0;
    macs.n = 1;
  }
  if (!krvn_call(rl->funcs->cipher, rl, rr, size_t{1}, 0, macs.bufs, mac_size)) {
    // An alert the cipher chose is fatal and keeps its reason.
    if (rl->alert != -1) return ERR_clear_last_mark(), 0;
    return ERR_pop_to_mark(), 0;
  }
  if (c != nullptr && mac_size != 0 && !rlayer_check_mte_macs(rl, 1, macs.bufs, mac_size))
    return ERR_pop_to_mark(), 0;
  ERR_clear_last_mark();

  if (!tls_default_post_process_record(rl, rr)) return 0;
  if (rr->length > rl->max_frag_len)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG), 0;
  rr->off = 0;
  rl->packet_length = 0;
  mark_accepted(*bitmap, rl->sequence);
  return 1;
}

}  // namespace

extern "C" {

int dtls_new_record_layer(KRVN_LIB_CTX *libctx, const char *propq, int vers, int role, int direction, int level,
                          uint16_t epoch, unsigned char *, size_t, unsigned char *key, size_t keylen,
                          unsigned char *iv, size_t ivlen, unsigned char *mackey, size_t mackeylen,
                          const EVP_CIPHER *ciph, size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp,
                          const EVP_MD *, BIO *prev, BIO *transport, BIO *next, BIO_ADDR *, BIO_ADDR *,
                          const KRVN_PARAM *settings, const KRVN_PARAM *options, const KRVN_DISPATCH *fns,
                          void *cbarg, void *, KRVN_RECORD_LAYER **retrl) {
  int ret = tls_int_new_record_layer(libctx, propq, vers, role, direction, level, ciph, taglen, md, comp, prev,
                                     transport, next, settings, options, fns, cbarg, retrl);
  if (ret != KRVN_RECORD_RETURN_SUCCESS) return ret;
  PartialDtlsLayer p{*retrl};
  *retrl = nullptr;
  TLS_RECORD_LAYER *rl = p.rl;
  rl->unprocessed_rcds = pqueue_new();
  if (rl->unprocessed_rcds == nullptr) return ERR_raise(ERR_LIB_SSL, ERR_R_SSL_LIB), KRVN_RECORD_RETURN_FATAL;
  rl->epoch = epoch;
  rl->in_init = 1;
  rl->isdtls = 1;
  rl->funcs = dtls_funcs_of(vers);
  if (rl->funcs == nullptr) return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  ret = krvn_call(rl->funcs->set_crypto_state, rl, level, key, keylen, iv, ivlen, mackey, mackeylen, ciph, taglen,
                  mactype, md, comp);
  if (ret != KRVN_RECORD_RETURN_SUCCESS) return ret;
  *retrl = p.release();
  return KRVN_RECORD_RETURN_SUCCESS;
}

int dtls_free(TLS_RECORD_LAYER *rl) {
  if (rl == nullptr) return 1;
  int ret = 1;
  // The rest of the datagram, then the next epoch's records oldest first:
  // the layer that takes over reads them before its transport.
  TLS_BUFFER &rb = rl->rbuf;
  size_t written = 0;
  if (rb.left > 0 && BIO_write_ex(rl->next, rb.buf + rb.offset, rb.left, &written) <= 0) ret = 0;
  rb.left = 0;
  if (rl->unprocessed_rcds != nullptr) {
    while (pitem *item = pqueue_pop(rl->unprocessed_rcds)) {
      const BufferedRecord *b = static_cast<const BufferedRecord *>(item->data);
      if (BIO_write_ex(rl->next, b->packet, b->packet_length, &written) <= 0) ret = 0;
      free_buffered(rl, item);
    }
    pqueue_free(rl->unprocessed_rcds);
    rl->unprocessed_rcds = nullptr;
  }
  if (!tls_free(rl)) ret = 0;
  return ret;
}

void dtls_set_in_init(TLS_RECORD_LAYER *rl, int in_init) { rl->in_init = in_init; }

size_t dtls_get_max_record_overhead(TLS_RECORD_LAYER *rl) {
  size_t blocksize = 0;
  const EVP_CIPHER *c = rl->enc_ctx != nullptr ? EVP_CIPHER_CTX_get0_cipher(rl->enc_ctx) : nullptr;
  if (c != nullptr && EVP_CIPHER_get_mode(c) == EVP_CIPH_CBC_MODE) {
    const int bs = EVP_CIPHER_CTX_get_block_size(rl->enc_ctx);
    if (bs > 0) blocksize = static_cast<size_t>(bs);
  }
  return KRVN_DTLS_RT_HEADER_LENGTH + rl->eivlen + rl->taglen + blocksize;
}

int dtls_get_more_records(TLS_RECORD_LAYER *rl) {
  rl->num_recs = 0;
  rl->curr_rec = 0;
  rl->num_released = 0;
  if (rl->rbuf.buf == nullptr && !tls_setup_read_buffer(rl)) return KRVN_RECORD_RETURN_FATAL;
  TLS_RL_RECORD *rr = &rl->rrec[0];
  for (;;) {
    if (rl->rstate != KRVN_RL_READ_BODY || rl->packet_length < KRVN_DTLS_RT_HEADER_LENGTH) {
      size_t n = 0;
      const int rret =
          krvn_call(rl->funcs->read_n, rl, KRVN_DTLS_RT_HEADER_LENGTH, rl->rbuf.len, 0, 1, &n);
      if (rret < KRVN_RECORD_RETURN_SUCCESS) return rret;
      // Too short for a header: the datagram's tail is dropped.
      if (rl->packet_length != KRVN_DTLS_RT_HEADER_LENGTH) {
        drop(rl, rr);
        continue;
      }
      rl->rstate = KRVN_RL_READ_BODY;
      parse_header(rl, rr);
      if (!version_acceptable(rl, rr) || !length_acceptable(rl, rr)) {
        drop(rl, rr);
        continue;
      }
    }
    if (rr->length > rl->packet_length - KRVN_DTLS_RT_HEADER_LENGTH) {
      // A record never runs on into the next datagram.
      size_t n = 0;
      const int rret = krvn_call(rl->funcs->read_n, rl, rr->length, rr->length, 1, 1, &n);
      if (rret < KRVN_RECORD_RETURN_SUCCESS || n != rr->length) {
        if (rl->alert != -1) return KRVN_RECORD_RETURN_FATAL;
        drop(rl, rr);
        continue;
      }
    }
    rl->rstate = KRVN_RL_READ_HEADER;

    DTLS_BITMAP *bitmap = nullptr;
    bool next_epoch = false;
    if (rr->epoch == rl->epoch) {
      bitmap = &rl->bitmap;
    } else if (rl->epoch != kLastEpoch && rr->epoch == rl->epoch + 1) {
      bitmap = &rl->next_bitmap;
      next_epoch = true;
    }
    if (bitmap == nullptr || !fresh(*bitmap, rl->sequence)) {
      drop(rl, rr);
      continue;
    }
    dtls_record_set_seq_num(rr, rl->sequence);
    if (rr->length == 0) {
      drop(rl, rr);
      continue;
    }
    if (next_epoch) {
      // Only the handshake hands records on to the next epoch's layer.
      if (rl->in_init && pqueue_size(rl->unprocessed_rcds) < kMaxBufferedRecords && !buffer_record(rl))
        return KRVN_RECORD_RETURN_FATAL;
      drop(rl, rr);
      continue;
    }
    if (!process_record(rl, bitmap)) {
      if (rl->alert != -1) return KRVN_RECORD_RETURN_FATAL;
      drop(rl, rr);
      continue;
    }
    rl->num_recs = 1;
    return KRVN_RECORD_RETURN_SUCCESS;
  }
}

int dtls_prepare_record_header(TLS_RECORD_LAYER *rl, WPACKET *pkt, KRVN_RECORD_TEMPLATE *templ, uint8_t rectype,
                               unsigned char **recdata) {
  if (!wpacket_put_bytes(pkt, rectype, 1) || !wpacket_put_bytes(pkt, templ->version, 2) ||
      !wpacket_put_bytes(pkt, rl->epoch, 2) || !wpacket_memcpy(pkt, rl->sequence + 2, 6))
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), 0;
  return rlayer_open_record_body(rl, pkt, templ, recdata);
}

int dtls_post_encryption_processing(TLS_RECORD_LAYER *rl, size_t mac_size, KRVN_RECORD_TEMPLATE *templ,
                                    WPACKET *pkt, TLS_RL_RECORD *rec) {
  // The number is used up even when the record is not: it is never sent
  // twice under one key.
  const int ok = tls_post_encryption_processing_default(rl, mac_size, templ, pkt, rec);
  return tls_increment_sequence_ctr(rl) && ok ? 1 : 0;
}

void dtls_record_set_seq_num(TLS_RL_RECORD *r, const unsigned char *seq_num) {
  std::memcpy(r->seq_num, seq_num, sizeof(r->seq_num));
}

}  // extern "C"

namespace {

constexpr KRVN_RECORD_METHOD make_dtls_method() {
  KRVN_RECORD_METHOD m = tls_method_slots();
  m.new_record_layer = dtls_new_record_layer;
  m.free = dtls_free;
  // Plaintext alerts are a TLS 1.3 matter.
  m.set_plain_alerts = nullptr;
  m.set_in_init = dtls_set_in_init;
  m.get_max_record_overhead = dtls_get_max_record_overhead;
  return m;
}

}  // namespace

extern "C" constinit const KRVN_RECORD_METHOD krvn_dtls_record_method = make_dtls_method();
