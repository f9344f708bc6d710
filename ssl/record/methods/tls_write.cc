// The write direction of a TLS record layer: each template becomes one
// whole record built and protected in place in its own write buffer, and
// the buffers go out to the transport, kept for a retry when it stalls.
#include <cstring>

#include "include/korvane/comp.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

// Room after the plaintext for the cipher's expansion and the MAC.
constexpr size_t kSealRoom = 80;
// The whole of an empty-fragment prefix record: header, MAC and padding.
constexpr size_t kPrefixBufferLength = 1116;
// One slot beyond the pipeline limit is for the empty prefix record. tls_write_records_default
// refuses more than KRVN_MAX_PIPELINES templates, so numtempl + prefix fits the arrays of this
// size.
constexpr size_t kMaxWriteRecords = KRVN_MAX_PIPELINES + 1;

size_t header_length(const TLS_RECORD_LAYER *rl) {
  return rl->isdtls ? KRVN_DTLS_RT_HEADER_LENGTH : KRVN_RT_HEADER_LENGTH;
}

// The body after a header of that length starts on an 8-byte boundary.
size_t write_align(const unsigned char *buf, size_t hdrlen) {
  // Unsigned wrap-around gives the gap up to the boundary. With an 8-byte payload alignment, a
  // buffer address that is a multiple of 8 and a 5-byte TLS header give (0 - 5) & 7 = 3, so the
  // header starts at 3 and the body at 8.
  return (0 - reinterpret_cast<uintptr_t>(buf) - hdrlen) & (KRVN_ALIGN_PAYLOAD - 1);
}

// The result is 0 whatever happens, so a step can return this call directly as its own failure.
int internal_error(TLS_RECORD_LAYER *rl) {
  return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), 0;
}

// Starts one record's packet over its whole write buffer. The alignment gap is both taken from the
// packet and stored as the buffer's offset, so the transport write begins at the header and skips
// the gap.
int start_packet(TLS_RECORD_LAYER *rl, TLS_BUFFER *wb, uint8_t type, size_t hdrlen, WPACKET *pkt,
                 size_t *wpinited) {
  wb->type = type;
  const size_t align = write_align(wb->buf, hdrlen);
  wb->offset = align;
  if (!wpacket_init_static_len(pkt, wb->buf, wb->len, 0)) return internal_error(rl);
  // Counted before the gap is allocated, so that the destructor of Packets also cleans up this
  // packet if the next step fails.
  ++*wpinited;
  if (align != 0 && !wpacket_allocate_bytes(pkt, align, nullptr)) return internal_error(rl);
  return 1;
}

// Only the first template decides, and it must exist: tls_write_records_default turns away an
// empty list before this is reached.
bool wants_prefix(const TLS_RECORD_LAYER *rl, const KRVN_RECORD_TEMPLATE *templates) {
  return rl->need_empty_fragments && templates[0].type == KRVN_RT_APPLICATION_DATA;
}

void report(const TLS_RECORD_LAYER *rl, int version, int content_type, const void *buf, size_t len) {
  if (rl->msg_callback != nullptr) krvn_call(rl->msg_callback, 1, version, content_type, buf, len, rl->cbarg);
}

// The packet writer refuses to reserve nothing; an empty record's body
// is simply where the packet stands.
int reserve(WPACKET *pkt, size_t len, unsigned char **at) {
  if (len != 0) return wpacket_reserve_bytes(pkt, len, at);
  *at = wpacket_get_curr(pkt);
  return 1;
}

// Every packet a write started is cleaned up on every exit.
struct Packets {
  WPACKET pkt[kMaxWriteRecords];
  size_t inited = 0;
  ~Packets() {
    // Entries beyond inited were never set up by start_packet, so they must not be passed to the
    // cleanup.
    for (size_t j = 0; j < inited; ++j) wpacket_cleanup(&pkt[j]);
  }
};

// A write step: the template's content into the body, compressed when the
// layer compresses; afterwards the record's input is its body.
int place_content(TLS_RECORD_LAYER *rl, WPACKET *pkt, const KRVN_RECORD_TEMPLATE *t, TLS_RL_RECORD *wr) {
  // wr->data must already point at the body space that prepare_record_header reserved; the content
  // is written there.
  wr->length = t->buflen;
  wr->input = const_cast<unsigned char *>(t->buf);
  if (rl->compctx != nullptr) {
    // The compressor writes straight into the reserved body. The output limit equals the room
    // rlayer_open_record_body reserves when compctx is set, so the two must change together.
    const int n = COMP_compress_block(rl->compctx, wr->data, static_cast<int>(t->buflen + KRVN_MAX_COMPRESSED_OVERHEAD),
                                      wr->input, static_cast<int>(t->buflen));
    // The space was only reserved so far; the n bytes really produced are claimed now. An n of 0
    // claims nothing and leaves an empty body.
    if (n < 0 || (n > 0 && !wpacket_allocate_bytes(pkt, static_cast<size_t>(n), nullptr)))
      return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_COMPRESSION_FAILURE), 0;
    wr->length = static_cast<size_t>(n);
  } else if (t->buflen != 0 && !wpacket_memcpy(pkt, t->buf, t->buflen)) {
    return internal_error(rl);
  }
  // From here on the MAC and cipher steps work in the write buffer, and the caller's content is
  // left unchanged.
  wr->input = wr->data;
  return 1;
}

// A DTLS datagram that did not go out is dropped, not retried.
void drop_datagram(TLS_RECORD_LAYER *rl) {
  if (!rl->isdtls) return;
  // Clearing left and moving on lets the next tls_write_records pass its check for a pending
  // write.
  rl->wbuf[rl->nextwbuf].left = 0;
  if (++rl->nextwbuf >= rl->numwpipes && (rl->mode & KRVN_RL_MODE_RELEASE_BUFFERS) != 0)
    tls_release_write_buffer(rl);
}

}  // namespace

extern "C" {

int tls_allocate_write_buffers_default(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *, size_t numtempl, size_t *prefix) {
  *prefix = 0;
  return tls_setup_write_buffer(rl, numtempl, 0, 0);
}

int tls1_allocate_write_buffers(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                size_t *prefix) {
  if (!wants_prefix(rl, templates)) return tls_allocate_write_buffers_default(rl, templates, numtempl, prefix);
  *prefix = 1;
  // One buffer more than there are templates: buffer 0 holds the prefix, so template j goes into
  // buffer j + 1.
  return tls_setup_write_buffer(rl, numtempl + 1, kPrefixBufferLength, 0);
}

int tls_initialise_write_packets_default(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                         KRVN_RECORD_TEMPLATE *, WPACKET *pkt, TLS_BUFFER *bufs, size_t *wpinited) {
  for (size_t j = 0; j < numtempl; ++j) {
    if (!start_packet(rl, &bufs[j], templates[j].type, header_length(rl), &pkt[j], wpinited)) return 0;
  }
  return 1;
}

int tls1_initialise_write_packets(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl,
                                  KRVN_RECORD_TEMPLATE *prefixtempl, WPACKET *pkt, TLS_BUFFER *bufs,
                                  size_t *wpinited) {
  if (prefixtempl == nullptr)
    return tls_initialise_write_packets_default(rl, templates, numtempl, nullptr, pkt, bufs, wpinited);
  if (!start_packet(rl, &bufs[0], prefixtempl->type, KRVN_RT_HEADER_LENGTH, &pkt[0], wpinited)) return 0;
  // Packets and buffers shift by one while wpinited stays the same counter, so the started packets
  // remain one unbroken run. Two templates with a prefix leave it at 3.
  return tls_initialise_write_packets_default(rl, templates, numtempl, nullptr, pkt + 1, bufs + 1, wpinited);
}

int tls_prepare_record_header_default(TLS_RECORD_LAYER *rl, WPACKET *pkt, KRVN_RECORD_TEMPLATE *templ,
                                      uint8_t rectype, unsigned char **recdata) {
  // Type and version take three bytes. The two length bytes follow as the sub-packet that
  // rlayer_open_record_body opens, and get their value when post-encryption processing closes it.
  if (!wpacket_put_bytes(pkt, rectype, 1) || !wpacket_put_bytes(pkt, templ->version, 2)) return internal_error(rl);
  return rlayer_open_record_body(rl, pkt, templ, recdata);
}

int rlayer_open_record_body(TLS_RECORD_LAYER *rl, WPACKET *pkt, const KRVN_RECORD_TEMPLATE *templ,
                            unsigned char **recdata) {
  const size_t room = templ->buflen + (rl->compctx != nullptr ? KRVN_MAX_COMPRESSED_OVERHEAD : 0);
  // The order fixes the layout: length field, explicit IV, then content. The IV is claimed at
  // once, while the content is only reserved because compression may change its size;
  // place_content claims what is used.
  if (!wpacket_start_sub_packet_len(pkt, 2) || (rl->eivlen != 0 && !wpacket_allocate_bytes(pkt, rl->eivlen, nullptr)) ||
      !reserve(pkt, room, recdata))
    return internal_error(rl);
  return 1;
}

int tls_prepare_for_encryption_default(TLS_RECORD_LAYER *rl, size_t mac_size, WPACKET *pkt, TLS_RL_RECORD *rec) {
  // Without encrypt-then-MAC the MAC covers the plain content and is itself encrypted. It must be
  // computed while rec still describes the content alone, before the lines below widen it.
  if (!rl->use_etm && mac_size != 0) {
    unsigned char *mac = nullptr;
    if (!wpacket_allocate_bytes(pkt, mac_size, &mac) || !krvn_call(rl->funcs->mac, rl, rec, mac, 1))
      return internal_error(rl);
  }
  unsigned char *room = nullptr;
  size_t len = 0;
  // The MAC's share comes off the reserve in both modes: a 32-byte MAC leaves 80 - 32 = 48 bytes
  // for the cipher to grow into. The post-encryption step checks against the same figure.
  if (!wpacket_reserve_bytes(pkt, kSealRoom - mac_size, &room) || !wpacket_get_length(pkt, &len))
    return internal_error(rl);
  rec->length = len;
  // The record now spans all of the sub-packet, from the explicit IV on. A 16-byte IV, 100 bytes
  // of content and a 20-byte MAC make len 136, and the cipher works on those bytes in place.
  rec->data = rec->input = wpacket_get_curr(pkt) - len;
  return 1;
}

int tls_post_encryption_processing_default(TLS_RECORD_LAYER *rl, size_t mac_size, KRVN_RECORD_TEMPLATE *templ,
                                           WPACKET *pkt, TLS_RL_RECORD *rec) {
  size_t origlen = 0;
  // The cipher may have lengthened the record within the reserved room, and the packet must catch
  // up. If CBC padding took 136 bytes to 144, the missing 8 are claimed here; a shorter record or
  // one past the reserve is an error.
  if (!wpacket_get_length(pkt, &origlen) || rec->length < origlen || rec->length > origlen + kSealRoom - mac_size ||
      (rec->length > origlen && !wpacket_allocate_bytes(pkt, rec->length - origlen, nullptr)))
    return internal_error(rl);
  // Encrypt-then-MAC runs over the ciphertext, so it has to wait until the cipher's growth has
  // been claimed; the MAC then lands directly behind it.
  if (rl->use_etm && mac_size != 0) {
    unsigned char *mac = nullptr;
    if (!wpacket_allocate_bytes(pkt, mac_size, &mac) || !krvn_call(rl->funcs->mac, rl, rec, mac, 1))
      return internal_error(rl);
    rec->length += mac_size;
  }
  // Closing the sub-packet fills in the length field, so it comes after the last byte is added and
  // before the header is shown to the callback.
  if (!wpacket_close(pkt)) return internal_error(rl);
  const size_t hdrlen = header_length(rl);
  const unsigned char *header = wpacket_get_curr(pkt) - rec->length - hdrlen;
  report(rl, rec->rec_version, KRVN_RT_HEADER, header, hdrlen);
  // A protected TLS 1.3 record does not carry its real type in the header, so the callback gets it
  // separately from the template.
  if (rl->version == TLS1_3_VERSION && rl->enc_ctx != nullptr) {
    const unsigned char ctype = templ->type;
    report(rl, rec->rec_version, KRVN_RT_INNER_CONTENT_TYPE, &ctype, 1);
  }
  if (!wpacket_finish(pkt)) return internal_error(rl);
  // The header counts from here, because the caller copies this length into the buffer's left as
  // the number of bytes to send.
  rec->length += hdrlen;
  return 1;
}

// Runs the steps of the layer's function table over all records: allocate, start packets, then
// header, content, padding and MAC for each, then the cipher, then the finishing step. It only
// fills the buffers; sending is left to tls_retry_write_records.
int tls_write_records_default(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl) {
  if (numtempl == 0 || numtempl > KRVN_MAX_PIPELINES) return internal_error(rl);
  size_t mac_size = 0;
  const EVP_MD *md = rl->md_ctx != nullptr ? EVP_MD_CTX_get0_md(rl->md_ctx) : nullptr;
  // With no digest mac_size stays 0, which turns off both MAC branches in the default steps.
  if (md != nullptr) {
    const int n = EVP_MD_get_size(md);
    if (n < 0) return internal_error(rl);
    mac_size = static_cast<size_t>(n);
  }
  size_t prefix = 0;
  if (!krvn_call(rl->funcs->allocate_write_buffers, rl, templates, numtempl, &prefix)) return 0;
  KRVN_RECORD_TEMPLATE prefixtempl{KRVN_RT_APPLICATION_DATA, templates[0].version, nullptr, 0};
  Packets p;
  if (!krvn_call(rl->funcs->initialise_write_packets, rl, templates, numtempl, prefix ? &prefixtempl : nullptr,
                 p.pkt, rl->wbuf, &p.inited))
    return 0;

  // Only the records this write makes are cleared: the whole table is
  // kilobytes, and most writes make one record.
  TLS_RL_RECORD wr[kMaxWriteRecords];
  const size_t total = numtempl + prefix;
  for (size_t j = 0; j < total; ++j) {
    wr[j] = TLS_RL_RECORD{};
    // With a prefix and two templates, total is 3: record 0 takes the prefix template, and records
    // 1 and 2 take templates 0 and 1.
    KRVN_RECORD_TEMPLATE *t = (prefix != 0 && j == 0) ? &prefixtempl : &templates[j - prefix];
    const uint8_t rectype =
        rl->funcs->get_record_type != nullptr ? krvn_call(rl->funcs->get_record_type, rl, t) : t->type;
    wr[j].type = rectype;
    wr[j].rec_version = static_cast<int>(t->version);
    if (!krvn_call(rl->funcs->prepare_record_header, rl, &p.pkt[j], t, rectype, &wr[j].data)) return 0;
    if (!place_content(rl, &p.pkt[j], t, &wr[j])) return 0;
    // Padding goes in before the encryption step measures the body, so that it is encrypted along
    // with the content.
    if (rl->funcs->add_record_padding != nullptr &&
        !krvn_call(rl->funcs->add_record_padding, rl, t, &p.pkt[j], &wr[j]))
      return 0;
    if (!krvn_call(rl->funcs->prepare_for_encryption, rl, mac_size, &p.pkt[j], &wr[j])) return 0;
  }

  auto seal = [&](TLS_RL_RECORD *recs, size_t n) {
    if (krvn_call(rl->funcs->cipher, rl, recs, n, 1, static_cast<RECORD_MAC_BUF *>(nullptr), mac_size) >= 1)
      return 1;
    // An alert other than -1 was already chosen by the cipher step and is kept.
    if (rl->alert == -1) internal_error(rl);
    return 0;
  };
  // The prefix is sealed alone and first, because in CBC with chained IVs its ciphertext supplies
  // the IV for the application data that follows.
  if (prefix != 0 && !seal(wr, 1)) return 0;
  if (!seal(wr + prefix, numtempl)) return 0;

  for (size_t j = 0; j < total; ++j) {
    KRVN_RECORD_TEMPLATE *t = (prefix != 0 && j == 0) ? &prefixtempl : &templates[j - prefix];
    if (!krvn_call(rl->funcs->post_encryption_processing, rl, mac_size, t, &p.pkt[j], &wr[j])) return 0;
    rl->wbuf[j].left = wr[j].length;
  }
  return 1;
}

int tls_write_records(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl) {
  rl->used = 1;
  // Unsent bytes still sit in these buffers and a new write would overwrite them. The index is
  // tested first because it stands past the last buffer after a finished write.
  if (rl->nextwbuf < rl->numwpipes && rl->wbuf[rl->nextwbuf].left != 0)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED), KRVN_RECORD_RETURN_FATAL;
  if (!krvn_call(rl->funcs->write_records, rl, templates, numtempl)) return KRVN_RECORD_RETURN_FATAL;
  // The first send and later retries share one loop, which starts at buffer 0 for a new write.
  rl->nextwbuf = 0;
  return tls_retry_write_records(rl);
}

int tls_retry_write_records(TLS_RECORD_LAYER *rl) {
  rl->used = 1;
  while (rl->nextwbuf < rl->numwpipes) {
    TLS_BUFFER *wb = &rl->wbuf[rl->nextwbuf];
    // Cleared so that the error raised below reports this attempt and not an earlier call.
    rt_set_errno(0);
    if (rl->bio == nullptr) {
      KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_BIO_NOT_SET);
      drop_datagram(rl);
      return KRVN_RECORD_RETURN_FATAL;
    }
    if (rl->funcs->prepare_write_bio != nullptr) {
      const int ret = krvn_call(rl->funcs->prepare_write_bio, rl, wb->type);
      if (ret != KRVN_RECORD_RETURN_SUCCESS) return ret;
    }
    size_t written = 0;
    // A buffer with nothing left skips the transport and counts as sent, since written and left
    // are both 0.
    const int ok = wb->left == 0 ? 1 : BIO_write_ex(rl->bio, wb->buf + wb->offset, wb->left, &written);
    if (ok > 0 && written == wb->left) {
      wb->offset += written;
      wb->left = 0;
      if (++rl->nextwbuf < rl->numwpipes) continue;
      if ((rl->mode & KRVN_RL_MODE_RELEASE_BUFFERS) != 0) tls_release_write_buffer(rl);
      return KRVN_RECORD_RETURN_SUCCESS;
    }
    if (ok > 0 && written > 0) {
      // After 600 of 1000 bytes, offset moves on by 600, left becomes 400 and the loop tries the
      // same buffer again.
      wb->offset += written;
      wb->left -= written;
      continue;
    }
    // Nothing went out: a stall the transport asks us to retry, or a
    // failure. A transport that takes nothing without asking for a retry
    // would otherwise have the write counted as sent.
    int ret = KRVN_RECORD_RETURN_RETRY;
    if (!BIO_should_retry(rl->bio)) {
      ERR_raise_data(ERR_LIB_SYS, rt_get_errno(), "tls_retry_write_records failure");
      ret = KRVN_RECORD_RETURN_FATAL;
    }
    // For TLS this does nothing: offset and left stay as they are, and the next call resumes at
    // the first unsent byte.
    drop_datagram(rl);
    return ret;
  }
  return KRVN_RECORD_RETURN_SUCCESS;
}

size_t tls_get_max_records_default(TLS_RECORD_LAYER *rl, uint8_t, size_t len, size_t, size_t *preffrag) {
  // A preferred fragment of 0 would divide by zero; it asks for no split.
  if (rl->max_pipelines == 0 || !rlayer_can_pipeline(rl) || len == 0 || *preffrag == 0) return 1;
  // Division rounded up, written so that it cannot overflow: 40000 bytes in fragments of 16384
  // give 39999 / 16384 + 1 = 3 records, then capped at max_pipelines.
  const size_t n = (len - 1) / *preffrag + 1;
  return n < rl->max_pipelines ? n : rl->max_pipelines;
}

size_t tls_get_max_records_multiblock(TLS_RECORD_LAYER *rl, uint8_t type, size_t len, size_t maxfrag,
                                      size_t *preffrag) {
  return tls_get_max_records_default(rl, type, len, maxfrag, preffrag);
}

int tls_write_records_multiblock(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templates, size_t numtempl) {
  return tls_write_records_default(rl, templates, numtempl) ? 1 : 0;
}

}  // extern "C"
