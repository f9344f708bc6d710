// The read direction of a TLS record layer: the read buffer, the byte
// reader shared with DTLS, the record reader of every TLS version table,
// the default header check and post-processing, and the slots through
// which the connection takes records and gives them back.
#include <cstring>

#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

// Room the read buffer keeps beyond the largest fragment and header: the
// cipher's expansion (with or without compression's) and the alignment.
constexpr size_t kReadAllowance = KRVN_MAX_ENCRYPTED_OVERHEAD + KRVN_ALIGN_PAYLOAD - 1;
constexpr size_t kReadAllowanceComp = kReadAllowance + KRVN_MAX_COMPRESSED_OVERHEAD;

// A record's body follows a 5-byte header: starting the header here puts
// the body on an 8-byte boundary, which the block ciphers read fastest.
size_t payload_align(const unsigned char *buf) {
  // The sum wraps modulo 8 on purpose. For a buffer address ending in 0 it gives (0 - 0 - 5) & 7 =
  // 3: the header fills bytes 3 to 7 and the body starts at byte 8.
  return (0 - reinterpret_cast<uintptr_t>(buf) - KRVN_RT_HEADER_LENGTH) & (KRVN_ALIGN_PAYLOAD - 1);
}

// The option bit decides first. After it the security callback may forbid compression by returning
// 0, and a layer without the callback allows it. The answer only sizes the read buffer here.
bool compression_allowed(const TLS_RECORD_LAYER *rl) {
  if ((rl->options & KRVN_RL_OPTION_NO_COMPRESSION) != 0) return false;
  return rl->security == nullptr ||
         krvn_call(rl->security, rl->cbarg, KRVN_RL_SECOP_COMPRESSION, 0, 0, static_cast<void *>(nullptr)) != 0;
}

void report(const TLS_RECORD_LAYER *rl, int version, int content_type, const void *buf, size_t len) {
  if (rl->msg_callback != nullptr) krvn_call(rl->msg_callback, 0, version, content_type, buf, len, rl->cbarg);
}

const EVP_CIPHER *cipher_of(const TLS_RECORD_LAYER *rl) {
  return rl->enc_ctx != nullptr ? EVP_CIPHER_CTX_get0_cipher(rl->enc_ctx) : nullptr;
}

// The next record is read in the same call only when it is already whole
// in the buffer and can go through the same cipher call.
bool read_another(const TLS_RECORD_LAYER *rl, size_t num_recs, const TLS_RL_RECORD &last) {
  // A max_pipelines of 0 and of 1 both mean one record per call.
  const size_t max_recs = rl->max_pipelines > 1 ? rl->max_pipelines : 1;
  if (num_recs >= max_recs || last.type != KRVN_RT_APPLICATION_DATA || !rlayer_can_pipeline(rl))
    return false;
  const TLS_BUFFER &b = rl->rbuf;
  if (b.left < KRVN_RT_HEADER_LENGTH) return false;
  const unsigned char *p = b.buf + b.offset;
  // The next header is only peeked at, not consumed. Length bytes 01 00 mean a 256-byte body, so
  // at least 261 bytes must be waiting. Because the whole record is already there, reading it need
  // not go to the transport, and a retry cannot interrupt a batch after its first record.
  return p[0] == KRVN_RT_APPLICATION_DATA && b.left >= KRVN_RT_HEADER_LENGTH + (size_t{p[3]} << 8 | p[4]);
}

// All ones when the record's MAC is the one it carries: a mask, so that
// the caller can fold it with other secret checks before anything is told.
size_t macs_equal_mask(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, const unsigned char *mac, size_t mac_size) {
  // The MAC is recomputed into md and compared in constant time. A table without a MAC function, a
  // null mac or a failed computation yields 0, which counts as a mismatch.
  unsigned char md[KRVN_MAX_MAC_SIZE];
  if (rl->funcs->mac == nullptr || mac == nullptr) return 0;
  if (krvn_call(rl->funcs->mac, rl, rec, md, 0) == 0) return 0;
  return krvn::ct::is_zero<size_t>(static_cast<size_t>(static_cast<unsigned>(CRYPTO_memcmp(md, mac, mac_size))));
}

// Turns the mask into a plain yes or no at once, for callers where the verdict on this one record
// is itself the answer, as with encrypt-then-MAC.
int macs_equal(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, const unsigned char *mac, size_t mac_size) {
  return krvn::ct::declassify(macs_equal_mask(rl, rec, mac, mac_size)) != 0 ? 1 : 0;
}

// Reads and parses one header into rec; a result below success is the
// reader's own.
int read_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, bool first_slot) {
  size_t n = 0;
  // Asks for 5 bytes but lets read-ahead fill the buffer. Old bytes are moved to the front only
  // for the first record of a batch: later on, the data pointers of earlier records still point
  // into the buffer, and a move would overwrite them.
  int rret = krvn_call(rl->funcs->read_n, rl, KRVN_RT_HEADER_LENGTH, rl->rbuf.len, 0, first_slot ? 1 : 0, &n);
  if (rret < KRVN_RECORD_RETURN_SUCCESS) return rret;
  // Set before parsing, so that when the body read has to be retried, read_raw_records continues
  // with the body instead of taking body bytes for a new header.
  rl->rstate = KRVN_RL_READ_BODY;
  const unsigned char *p = rl->packet;
  if (rl->packet_length < 3)
    return KRVN_RLAYERfatal(rl, SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  if (rl->role == KRVN_RECORD_ROLE_SERVER && rl->is_first_record && (p[0] & 0x80) != 0 && p[2] == 1) {
    // A version-2 ClientHello: two length bytes, then the body.
    rec->type = KRVN_RT_HANDSHAKE;
    rec->rec_version = KRVN_RECORD_SSLV2_VERSION;
    // The top bit is a flag and the other 15 are the length: bytes 80 2E give 46. The 5 bytes
    // already read hold 2 of length and 3 of body, so 43 more are fetched.
    rec->length = (size_t{p[0]} & 0x7F) << 8 | p[1];
    if (rec->length > rl->rbuf.len - 2)
      return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_PACKET_LENGTH_TOO_LONG), KRVN_RECORD_RETURN_FATAL;
    return KRVN_RECORD_RETURN_SUCCESS;
  }
  if (rl->packet_length < KRVN_RT_HEADER_LENGTH) {
    report(rl, 0, KRVN_RT_HEADER, p, rl->packet_length);
    return KRVN_RLAYERfatal(rl, SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  }
  rec->type = p[0];
  rec->rec_version = p[1] << 8 | p[2];
  rec->length = size_t{p[3]} << 8 | p[4];
  // This value marks version-2 records inside the reader, where it selects a 2-byte header. A
  // normal header carrying it would be cut at the wrong place, so it is refused.
  if (rec->rec_version == KRVN_RECORD_SSLV2_VERSION)
    return KRVN_RLAYERfatal(rl, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_VERSION_NUMBER), KRVN_RECORD_RETURN_FATAL;
  report(rl, rec->rec_version, KRVN_RT_HEADER, p, KRVN_RT_HEADER_LENGTH);
  // Checked before the body is fetched, so an oversized record gets a record-overflow alert rather
  // than the internal error that the byte reader raises when it runs out of room.
  if (rec->length > rl->rbuf.len - KRVN_RT_HEADER_LENGTH)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_PACKET_LENGTH_TOO_LONG), KRVN_RECORD_RETURN_FATAL;
  return KRVN_RECORD_RETURN_SUCCESS;
}

// Reads records into rrec; the count through num_recs.
int read_raw_records(TLS_RECORD_LAYER *rl, size_t *num_recs) {
  size_t k = 0;
  for (;;) {
    TLS_RL_RECORD *rec = &rl->rrec[k];
    // A header read by an earlier call that ran dry in the body is not read or validated again:
    // its fields are still in rrec[0] and its bytes still in the packet.
    if (rl->rstate != KRVN_RL_READ_BODY || rl->packet_length < KRVN_RT_HEADER_LENGTH) {
      int rret = read_header(rl, rec, k == 0);
      if (rret != KRVN_RECORD_RETURN_SUCCESS) return rret;
      if (!krvn_call(rl->funcs->validate_record_header, rl, rec)) return KRVN_RECORD_RETURN_FATAL;
    }
    const bool sslv2 = rec->rec_version == KRVN_RECORD_SSLV2_VERSION;
    // A version-2 header carries the first three body bytes.
    size_t more = sslv2 ? (rec->length > 3 ? rec->length - 3 : 0) : rec->length;
    if (more > 0) {
      size_t n = 0;
      // Extends the packet so header and body stay contiguous. With max equal to the amount
      // wanted, read-ahead does not go past this body. If the transport runs dry, the partial body
      // stays counted in rbuf.left for the next call.
      int rret = krvn_call(rl->funcs->read_n, rl, more, more, 1, 0, &n);
      if (rret < KRVN_RECORD_RETURN_SUCCESS) return rret;
    }
    rl->rstate = KRVN_RL_READ_HEADER;
    // Both pointers refer to the read buffer itself, just past the header, so the record lives
    // there until it is released. The buffer must not be moved or freed before then.
    rec->input = rec->data = rl->packet + (sslv2 ? 2 : KRVN_RT_HEADER_LENGTH);
    // Keeps the length as received; length itself shrinks later when a MAC is cut off or the data
    // is processed.
    rec->orig_len = rec->length;
    rl->is_first_record = 0;
    // Together with the state reset above, this makes the next pass read a new header.
    rl->packet_length = 0;
    ++k;
    if (!read_another(rl, k, *rec)) break;
  }
  *num_recs = k;
  return KRVN_RECORD_RETURN_SUCCESS;
}

// The records are gone: nothing to hand out, and nothing to release.
void forget_records(TLS_RECORD_LAYER *rl) {
  // With all three counters at zero, tls_read_record finds no record to hand out and none
  // outstanding, so its loop fetches again after a dropped record.
  rl->num_recs = 0;
  rl->curr_rec = 0;
  rl->num_released = 0;
}

// A TLS 1.3 peer may send one plaintext ChangeCipherSpec during its first
// handshake for middleboxes; it carries nothing and is dropped.
int skip_compat_ccs(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  // The body has to be exactly one byte of value 1.
  if (rec->length != 1 || rec->data[0] != 1)
    return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_INVALID_CCS_MESSAGE), KRVN_RECORD_RETURN_FATAL;
  report(rl, TLS1_3_VERSION, KRVN_RT_CHANGE_CIPHER_SPEC, rec->data, 1);
  // Shares its counter with empty records, so a peer cannot keep the layer busy with records that
  // carry nothing. A record with content sets it back to zero in post_process.
  if (++rl->empty_record_count > KRVN_MAX_EMPTY_RECORDS)
    return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_CCS_MESSAGE), KRVN_RECORD_RETURN_FATAL;
  forget_records(rl);
  return KRVN_RECORD_RETURN_SUCCESS;
}

// The MAC size of the layer's digest, 0 without one; -1 after a fatal error.
int mac_size_of(TLS_RECORD_LAYER *rl, size_t *mac_size) {
  *mac_size = 0;
  const EVP_MD *md = rl->md_ctx != nullptr ? EVP_MD_CTX_get0_md(rl->md_ctx) : nullptr;
  // Having no digest is a success with size 0, which callers read as "no separate MAC to check".
  if (md == nullptr) return 1;
  int s = EVP_MD_get_size(md);
  // The upper bound matters because macs_equal_mask computes into a fixed array of
  // KRVN_MAX_MAC_SIZE bytes.
  if (s <= 0 || static_cast<size_t>(s) > KRVN_MAX_MAC_SIZE)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), 0;
  *mac_size = static_cast<size_t>(s);
  return 1;
}

// Encrypt-then-MAC: the MAC covers the ciphertext, so it is checked and
// cut off before anything is decrypted.
int check_etm_macs(TLS_RECORD_LAYER *rl, size_t num_recs, size_t mac_size) {
  for (size_t j = 0; j < num_recs; ++j) {
    TLS_RL_RECORD *rec = &rl->rrec[j];
    // Must come before the subtraction, since the unsigned length would otherwise wrap to a huge
    // value.
    if (rec->length < mac_size) return KRVN_RLAYERfatal(rl, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT), 0;
    // The length is cut first so the MAC is computed over the ciphertext alone and found right
    // after it: a 100-byte record with a 32-byte MAC becomes 68 bytes, with the MAC at data + 68.
    rec->length -= mac_size;
    if (!macs_equal(rl, rec, rec->data + rec->length, mac_size))
      return KRVN_RLAYERfatal(rl, KRVN_RL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC), 0;
  }
  return 1;
}

// A server skipping rejected early data drops the record that would not
// decrypt, counting it against the early-data limit.
int drop_early_data(TLS_RECORD_LAYER *rl) {
  // Discards the errors raised by the failed decryption, back to the mark set in
  // tls_get_more_records, because this failure is expected.
  ERR_pop_to_mark();
  // The plaintext size is unknown here, so the ciphertext length is counted and the limit is
  // raised by the ciphertext overhead.
  if (!rlayer_early_data_count_ok(rl, rl->rrec[0].length, KRVN_EARLY_DATA_CIPHERTEXT_OVERHEAD, 0))
    return KRVN_RECORD_RETURN_FATAL;
  rl->rrec[0].length = 0;
  // Dropped records must not use up sequence numbers: the first record that does decrypt is number
  // zero under its key.
  std::memset(rl->sequence, 0, sizeof(rl->sequence));
  forget_records(rl);
  return KRVN_RECORD_RETURN_SUCCESS;
}

// An alert other than -1 means a more specific fatal error was already recorded, for instance by
// the MAC function, and it is kept.
int bad_record_mac(TLS_RECORD_LAYER *rl) {
  if (rl->alert != -1) return KRVN_RECORD_RETURN_FATAL;
  return KRVN_RLAYERfatal(rl, KRVN_RL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC),
         KRVN_RECORD_RETURN_FATAL;
}

// MAC-then-encrypt: the MAC the cipher found after the plaintext. Every
// record is checked, so a failure does not tell which one. Until the
// verdict a CBC record's length is as secret as its padding; once the
// records are good it is theirs to tell.
bool check_mte_macs(TLS_RECORD_LAYER *rl, size_t num_recs, const RECORD_MAC_BUF *macs, size_t mac_size) {
  // Starts as all ones, and each check can only clear it. There is no early exit in the loop, so
  // timing does not depend on which record failed.
  size_t good = ~size_t{0};
  for (size_t j = 0; j < num_recs; ++j) {
    TLS_RL_RECORD *rec = &rl->rrec[j];
    const unsigned char *mac = macs != nullptr ? macs[j].mac : nullptr;
    good &= macs_equal_mask(rl, rec, mac, mac_size);
    // The length limit is folded in as a mask too, because branching on the length would reveal
    // the padding.
    good &= ~krvn::ct::lt<size_t>(KRVN_MAX_COMPRESSED_LENGTH + mac_size, rec->length);
  }
  // The single point where the combined verdict becomes public. The lengths are declassified only
  // after it has passed.
  if (krvn::ct::declassify(good) == 0) return false;
  for (size_t j = 0; j < num_recs; ++j) rl->rrec[j].length = krvn::ct::declassify(rl->rrec[j].length);
  return true;
}

int post_process(TLS_RECORD_LAYER *rl, size_t num_recs) {
  for (size_t j = 0; j < num_recs; ++j) {
    TLS_RL_RECORD *rec = &rl->rrec[j];
    // Runs before the length check below because it may decompress, and the negotiated limit
    // applies to the resulting plaintext. The default limit needs no check here, as the default
    // hook enforces it.
    if (!krvn_call(rl->funcs->post_process_record, rl, rec)) return 0;
    if (rl->max_frag_len != KRVN_MAX_PLAIN_LENGTH && rec->length > rl->max_frag_len)
      return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG), 0;
    rec->off = 0;
    if (rec->length != 0) {
      // Only an unbroken run of empty records counts: KRVN_MAX_EMPTY_RECORDS in a row are accepted
      // and the next one is fatal.
      rl->empty_record_count = 0;
    } else if (++rl->empty_record_count > KRVN_MAX_EMPTY_RECORDS) {
      return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_RECORD_TOO_SMALL), 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" {

size_t tls_read_buffer_len(const TLS_RECORD_LAYER *rl) {
  const size_t headerlen = rl->isdtls ? KRVN_DTLS_RT_HEADER_LENGTH : KRVN_RT_HEADER_LENGTH;
  // One full record with its allowances, multiplied by the number of pipelines. A configured
  // default length can enlarge the result but not shrink it. krvn_rlayer_take_buffers compares an
  // old buffer's size with this value, so it has to match what tls_setup_read_buffer allocates.
  size_t len = rl->max_frag_len + headerlen + (compression_allowed(rl) ? kReadAllowanceComp : kReadAllowance);
  if (rl->max_pipelines > 1) len *= rl->max_pipelines;
  return rl->rbuf_default_len > len ? rl->rbuf_default_len : len;
}

int tls_setup_read_buffer(TLS_RECORD_LAYER *rl) {
  TLS_BUFFER &b = rl->rbuf;
  const size_t len = tls_read_buffer_len(rl);
  // The offset is left alone: tls_default_read_n places it when it starts a packet with nothing
  // left over.
  b.buf = static_cast<unsigned char *>(CRYPTO_malloc(len, KRVN_FILE, __LINE__));
  if (b.buf == nullptr) return KRVN_RLAYERfatal(rl, -1, ERR_R_CRYPTO_LIB), 0;
  b.len = len;
  return 1;
}

int tls_default_read_n(TLS_RECORD_LAYER *rl, size_t n, size_t max, int extend, int clearold, size_t *readbytes) {
  if (n == 0) return KRVN_RECORD_RETURN_NON_FATAL_ERR;
  TLS_BUFFER &rb = rl->rbuf;
  if (rb.buf == nullptr)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  size_t left = rb.left;
  const size_t align = payload_align(rb.buf);
  if (!extend) {
    // An empty buffer is reused from its aligned start, so no move is needed.
    if (left == 0) rb.offset = align;
    rl->packet = rb.buf + rb.offset;
    rl->packet_length = 0;
  }
  if (rl->packet == nullptr)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  const size_t len = rl->packet_length;
  unsigned char *start = rb.buf + align;
  // Regains the room used by earlier records: with align 3, a packet at offset 1000 and 20 unread
  // bytes, those 20 move to offset 3. The two ranges can overlap, hence memmove. Pointers into the
  // old place become stale, so callers ask for this only when no record is held.
  if (clearold == 1 && rl->packet != start) {
    std::memmove(start, rl->packet, len + left);
    rl->packet = start;
    rb.offset = len + align;
  }
  if (rl->isdtls) {
    // A DTLS record never continues into the next datagram.
    if (left == 0 && extend) return KRVN_RECORD_RETURN_NON_FATAL_ERR;
    // A short datagram gives a short read, so a DTLS caller must look at *readbytes or
    // packet_length.
    if (left > 0 && n > left) n = left;
  }
  if (left < n) {
    const size_t room = rb.len - rb.offset;
    if (n > room) return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
    size_t target = n;
    // For a 5-byte header with read-ahead, the target is the whole remaining room, capped by max;
    // without it just 5 bytes are requested, at the cost of more reads.
    if ((rl->read_ahead || rl->isdtls) && n <= max) target = max < room ? max : room;
    while (left < n) {
      rt_set_errno(0);
      // Bytes left over from the previous layer come earlier in the stream, so they are drained
      // before the transport is touched.
      BIO *bio = rl->prev != nullptr ? rl->prev : rl->bio;
      if (bio == nullptr) {
        rb.left = left;
        return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_READ_BIO_NOT_SET), KRVN_RECORD_RETURN_FATAL;
      }
      int got = BIO_read(bio, rl->packet + len + left, static_cast<int>(target - left));
      if (got > 0) {
        left += static_cast<size_t>(got);
        // One BIO read is one datagram, so the loop stops after it even if fewer than n bytes
        // came.
        if (rl->isdtls) {
          if (n > left) n = left;
          break;
        }
        continue;
      }
      if (BIO_should_retry(bio) && bio == rl->prev) {
        // The previous layer's bytes are used up; the transport follows.
        BIO_free(rl->prev);
        // Clearing the pointer makes the next pass pick the transport, and keeps tls_int_free from
        // dropping the reference a second time.
        rl->prev = nullptr;
        continue;
      }
      int ret = BIO_should_retry(bio) ? KRVN_RECORD_RETURN_RETRY
                : BIO_eof(bio) > 0    ? KRVN_RECORD_RETURN_EOF
                                      : KRVN_RECORD_RETURN_FATAL;
      // Saves what did arrive, so the next call continues from there.
      rb.left = left;
      // Nothing is held in the buffer, so an idle connection can give it up; tls_get_more_records
      // allocates another when needed.
      if ((rl->mode & KRVN_RL_MODE_RELEASE_BUFFERS) != 0 && !rl->isdtls && len + left == 0)
        tls_release_read_buffer(rl);
      return ret;
    }
  }
  // Moves n bytes from unread to packet: with 300 bytes buffered and n = 5, the offset advances by
  // 5 and 295 remain.
  rb.offset += n;
  rb.left = left - n;
  rl->packet_length += n;
  *readbytes = n;
  return KRVN_RECORD_RETURN_SUCCESS;
}

// Fetches one batch and turns it into plaintext: raw records, encrypt-then-MAC check, cipher,
// MAC-then-encrypt check, post-processing. Each stage relies on the one before, so the order is
// fixed. Success may also mean that a record was dropped and none is available, which is why
// tls_read_record loops.
int tls_get_more_records(TLS_RECORD_LAYER *rl) {
  if (rl->rbuf.buf == nullptr && !tls_setup_read_buffer(rl)) return KRVN_RECORD_RETURN_FATAL;
  size_t num_recs = 0;
  int rret = read_raw_records(rl, &num_recs);
  if (rret != KRVN_RECORD_RETURN_SUCCESS) return rret;

  TLS_RL_RECORD *rr = rl->rrec;
  // Tested before the cipher runs, because this record is plaintext and would fail to decrypt.
  if (num_recs == 1 && rr[0].type == KRVN_RT_CHANGE_CIPHER_SPEC && rl->version == TLS1_3_VERSION &&
      rl->is_first_handshake)
    return skip_compat_ccs(rl, &rr[0]);

  size_t mac_size = 0;
  if (!mac_size_of(rl, &mac_size)) return KRVN_RECORD_RETURN_FATAL;
  MacSlots macs;
  if (rl->use_etm && rl->md_ctx != nullptr) {
    if (!check_etm_macs(rl, num_recs, mac_size)) return KRVN_RECORD_RETURN_FATAL;
    // The MACs are already checked and cut off; zero tells the cipher and the later check that
    // none remains inside.
    mac_size = 0;
  } else if (mac_size != 0) {
    // Zeroed so that a slot the cipher does not fill has a null mac, which the check treats as a
    // mismatch.
    macs.bufs = static_cast<RECORD_MAC_BUF *>(CRYPTO_zalloc(num_recs * sizeof(RECORD_MAC_BUF), KRVN_FILE, __LINE__));
    if (macs.bufs == nullptr)
      return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB), KRVN_RECORD_RETURN_FATAL;
    macs.n = num_recs;
  }

  // Lets the errors of a failed decryption be removed if the record turns out to be skippable
  // early data. Every path below must pop or clear the mark.
  ERR_set_mark();
  if (!krvn_call(rl->funcs->cipher, rl, rr, num_recs, 0, macs.bufs, mac_size)) {
    // The cipher function already chose an alert, so its error stands and skipping is not
    // considered.
    if (rl->alert != -1) return ERR_clear_last_mark(), KRVN_RECORD_RETURN_FATAL;
    if (num_recs == 1 && rl->skip_early_data != nullptr && krvn_call(rl->skip_early_data, rl->cbarg) != 0)
      return drop_early_data(rl);
    ERR_clear_last_mark();
    // The same alert and reason as for a bad MAC, so the peer cannot tell a decryption failure
    // from a MAC failure.
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC),
           KRVN_RECORD_RETURN_FATAL;
  }
  ERR_clear_last_mark();
  if (cipher_of(rl) != nullptr && mac_size != 0 && !check_mte_macs(rl, num_recs, macs.bufs, mac_size))
    return bad_record_mac(rl);

  if (!post_process(rl, num_recs)) return KRVN_RECORD_RETURN_FATAL;
  // Counts decrypted bytes, hence no overhead, unlike the ciphertext count in drop_early_data.
  if (rl->level == KRVN_RECORD_PROTECTION_LEVEL_EARLY && rr[0].type == KRVN_RT_APPLICATION_DATA &&
      !rlayer_early_data_count_ok(rl, rr[0].length, 0, 0))
    return KRVN_RECORD_RETURN_FATAL;
  // Published last: after a failure in any earlier step, tls_read_record has no record of this
  // batch to hand out.
  rl->num_recs = num_recs;
  rl->curr_rec = 0;
  rl->num_released = 0;
  return KRVN_RECORD_RETURN_SUCCESS;
}

int tls_default_validate_record_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  if (rec->rec_version != rl->version)
    return KRVN_RLAYERfatal(rl, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_VERSION_NUMBER), 0;
  // Compression may make a record longer than its plaintext, so a compressing layer gets the
  // larger limit.
  const size_t max = rl->compctx != nullptr ? KRVN_MAX_ENCRYPTED_LENGTH
                                            : KRVN_MAX_PLAIN_LENGTH + KRVN_MAX_ENCRYPTED_OVERHEAD;
  if (rec->length > max) return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_ENCRYPTED_LENGTH_TOO_LONG), 0;
  return 1;
}

int tls_do_uncompress(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  // Allocated on the first compressed record in this slot and kept for later ones. The null test
  // relies on tls_start_compression having cleared the pointers, as new_layer leaves them unset.
  if (rec->comp == nullptr) {
    rec->comp = static_cast<unsigned char *>(CRYPTO_malloc(KRVN_MAX_ENCRYPTED_LENGTH, KRVN_FILE, __LINE__));
    if (rec->comp == nullptr) return 0;
  }
  // Output is limited to the plaintext maximum. An empty result is accepted; only a negative one
  // is an error.
  int i = COMP_expand_block(rl->compctx, rec->comp, static_cast<int>(KRVN_MAX_PLAIN_LENGTH), rec->data,
                            static_cast<int>(rec->length));
  if (i < 0) return 0;
  rec->length = static_cast<size_t>(i);
  // From here the record no longer points into the read buffer.
  rec->data = rec->comp;
  return 1;
}

int tls_default_post_process_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  if (rl->compctx != nullptr) {
    // The input is bounded before expanding; the plaintext bound further down applies with or
    // without compression.
    if (rec->length > KRVN_MAX_COMPRESSED_LENGTH)
      return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_COMPRESSED_LENGTH_TOO_LONG), 0;
    if (!tls_do_uncompress(rl, rec))
      return KRVN_RLAYERfatal(rl, KRVN_RL_AD_DECOMPRESSION_FAILURE, SSL_R_BAD_DECOMPRESSION), 0;
  }
  if (rec->length > KRVN_MAX_PLAIN_LENGTH)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG), 0;
  return 1;
}

int tls_read_record(TLS_RECORD_LAYER *rl, void **rechandle, int *rversion, uint8_t *type, const unsigned char **data,
                    size_t *datalen, uint16_t *epoch, unsigned char *seq_num) {
  rl->used = 1;
  while (rl->curr_rec >= rl->num_recs) {
    // A new batch reuses rrec and the read buffer, so each record handed out must first be given
    // back.
    if (rl->num_released != rl->num_recs)
      return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_RECORDS_NOT_RELEASED), KRVN_RECORD_RETURN_FATAL;
    int ret = krvn_call(rl->funcs->get_more_records, rl);
    if (ret != KRVN_RECORD_RETURN_SUCCESS) return ret;
  }
  // The handle points into rrec, and the data stays owned by the layer until tls_release_record.
  // The counters keep num_released <= curr_rec <= num_recs.
  TLS_RL_RECORD *rec = &rl->rrec[rl->curr_rec++];
  *rechandle = rec;
  *rversion = rec->rec_version;
  *type = static_cast<uint8_t>(rec->type);
  *data = rec->data + rec->off;
  *datalen = rec->length;
  if (rl->isdtls) {
    if (epoch != nullptr) *epoch = rec->epoch;
    if (seq_num != nullptr) std::memcpy(seq_num, rec->seq_num, sizeof(rec->seq_num));
  }
  return KRVN_RECORD_RETURN_SUCCESS;
}

int tls_release_record(TLS_RECORD_LAYER *rl, void *rechandle, size_t length) {
  // Records go back in the order they were handed out, and only after being handed out.
  if (rl->num_released >= rl->curr_rec || rechandle != &rl->rrec[rl->num_released])
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_INVALID_RECORD), KRVN_RECORD_RETURN_FATAL;
  TLS_RL_RECORD *rec = &rl->rrec[rl->num_released];
  if (length > rec->length)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  // Wipes just the part being consumed, before the offset moves past it.
  if ((rl->options & KRVN_RL_OPTION_CLEANSE_PLAINTEXT) != 0) KORVANE_cleanse(rec->data + rec->off, length);
  // Partial release is allowed: giving back 40 of 100 bytes leaves off at 40 and length at 60, and
  // the record counts as released only once the other 60 are returned.
  rec->off += length;
  rec->length -= length;
  if (rec->length > 0) return KRVN_RECORD_RETURN_SUCCESS;
  ++rl->num_released;
  // Records not yet handed out still live in the read buffer.
  if (rl->num_released == rl->curr_rec && rl->curr_rec == rl->num_recs &&
      (rl->mode & KRVN_RL_MODE_RELEASE_BUFFERS) != 0 && rl->rbuf.left == 0)
    tls_release_read_buffer(rl);
  return KRVN_RECORD_RETURN_SUCCESS;
}

int rlayer_mac_size(TLS_RECORD_LAYER *rl, size_t *mac_size) { return mac_size_of(rl, mac_size); }

int rlayer_macs_equal(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, const unsigned char *mac, size_t mac_size) {
  return macs_equal(rl, rec, mac, mac_size);
}

// Gives code outside this file the same combined check, as 1 or 0.
int rlayer_check_mte_macs(TLS_RECORD_LAYER *rl, size_t num_recs, const RECORD_MAC_BUF *macs, size_t mac_size) {
  return check_mte_macs(rl, num_recs, macs, mac_size) ? 1 : 0;
}

int rlayer_early_data_count_ok(TLS_RECORD_LAYER *rl, size_t length, size_t overhead, int send) {
  // Sums are 64-bit so they cannot wrap. With a maximum of 1000, no overhead and 900 counted, 100
  // more bytes pass and one further byte fails. A maximum of 0 refuses early data of any length.
  const uint64_t limit = uint64_t{rl->max_early_data} + overhead;
  if (rl->max_early_data == 0 || uint64_t{rl->early_data_count} + length > limit)
    return KRVN_RLAYERfatal(rl, send ? SSL_AD_INTERNAL_ERROR : SSL_AD_UNEXPECTED_MESSAGE, SSL_R_TOO_MUCH_EARLY_DATA),
           0;
  // Counted only when accepted; sending and receiving share this one counter of the layer.
  rl->early_data_count += static_cast<uint32_t>(length);
  return 1;
}

}  // extern "C"
