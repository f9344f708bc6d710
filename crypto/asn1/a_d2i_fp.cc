// Reading exactly one BER or DER object from a stream, following
// indefinite lengths, and decoding it. The stream cannot be trusted for the
// length it announces: content is loaded in growing chunks, so a huge
// length with little behind it costs little memory before it fails.
#include <cstddef>
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/asn1_read.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Bytes asked for when a header is next: the longest header worth reading
// in one go without reading far past a short object.
constexpr size_t kHeaderWant = 8;
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kChunkLimit = 0x3FFFFFFF;
constexpr size_t kMaxBuffer = UINT32_MAX;

// Result of the reading loop: the object's length, or a failure with the
// reason to record (0 or below: nothing more to record).
struct ReadResult {
  bool ok;
  int reason;
  size_t length;
};

ReadResult failed(int reason) { return {false, reason, 0}; }

// Room for `extra` more bytes behind the first `len`.
bool grow(BUF_MEM *b, size_t len, size_t extra) {
  if (len > kMaxBuffer || extra > kMaxBuffer - len) return false;
  return BUF_MEM_grow_clean(b, static_cast<uint32_t>(len + extra)) != 0;
}

// Loads the content still missing behind the unread bytes, one chunk at a
// time, each chunk read fully before the next is allocated.
int load_content(BIO *in, BUF_MEM *b, size_t *len, size_t missing) {
  size_t chunk_max = kFirstChunk;
  while (missing > 0) {
    size_t chunk = missing < chunk_max ? missing : chunk_max;
    if (!grow(b, *len, chunk)) return ERR_R_BUF_LIB;
    missing -= chunk;
    while (chunk > 0) {
      const int i = BIO_read(in, b->data + *len, static_cast<int>(chunk));
      if (i <= 0) return ASN1_R_NOT_ENOUGH_DATA;
      if (static_cast<size_t>(i) > chunk) return ASN1_R_TOO_LONG;
      *len += static_cast<size_t>(i);
      chunk -= static_cast<size_t>(i);
    }
    if (chunk_max < kChunkLimit) chunk_max *= 2;
  }
  return 0;
}

// The walk over the headers.
ReadResult read_object(BIO *in, BUF_MEM *b) {
  size_t len = 0;   // bytes loaded
  size_t off = 0;   // bytes consumed
  uint32_t eos = 0; // open indefinite-length levels
  for (;;) {
    // The next header: have at least kHeaderWant unread bytes, or what the
    // stream has left.
    while (len - off < kHeaderWant) {
      const size_t shortfall = kHeaderWant - (len - off);
      if (!grow(b, len, shortfall)) return failed(ERR_R_BUF_LIB);
      const int i = BIO_read(in, b->data + len, static_cast<int>(shortfall));
      if (i < 0 && len == off) return failed(ASN1_R_NOT_ENOUGH_DATA);
      if (i <= 0) break;
      if (static_cast<size_t>(i) > shortfall) return failed(ASN1_R_TOO_LONG);
      len += static_cast<size_t>(i);
    }
    if (len == off) return failed(0);

    const auto *start = reinterpret_cast<const unsigned char *>(b->data) + off;
    const unsigned char *q = start;
    int32_t slen = 0;
    int tag = 0, xclass = 0;
    // A length beyond the loaded bytes is expected here: the content is
    // loaded below.
    bool beyond = false;
    const int inf = krvn_asn1_get_header(&q, &slen, &tag, &xclass, static_cast<long>(len - off), &beyond);
    if ((inf & KRVN_ASN1_HDR_ERROR) != 0) return failed(-1);
    off += static_cast<size_t>(q - start);

    if ((inf & KRVN_ASN1_HDR_INDEFINITE) != 0) {
      if (eos == UINT32_MAX) return failed(ASN1_R_HEADER_TOO_LONG);
      eos++;
      continue;
    }
    // End-of-contents is the two octets 00 00; an empty context-specific
    // [0] field (80 00) is content like any other.
    if (eos > 0 && *start == 0 && slen == 0) {
      if (--eos == 0) break;
      continue;
    }
    const size_t content = static_cast<size_t>(slen);
    if (content > len - off) {
      const size_t missing = content - (len - off);
      if (missing > INT32_MAX || len + missing < len) return failed(ASN1_R_TOO_LONG);
      const int reason = load_content(in, b, &len, missing);
      if (reason != 0) return failed(reason);
    }
    if (off + content < off) return failed(ASN1_R_TOO_LONG);
    off += content;
    if (eos == 0) break;
  }
  if (off > INT32_MAX) return failed(ASN1_R_TOO_LONG);
  return {true, 0, off};
}

void wipe_free(BUF_MEM *b) {
  if (b == nullptr) return;
  if (b->data != nullptr) KORVANE_cleanse(b->data, b->max);
  BUF_MEM_free(b);
}

}  // namespace

extern "C" {

int asn1_d2i_read_bio(BIO *in, BUF_MEM **pb) {
  BUF_MEM *b = BUF_MEM_new();
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_ASN1, ERR_R_BUF_LIB, -1);
  const ReadResult r = read_object(in, b);
  if (r.reason > 0) ERR_raise(ERR_LIB_ASN1, r.reason);
  if (!r.ok) {
    wipe_free(b);
    return -1;
  }
  *pb = b;
  return static_cast<int>(r.length);
}

void *ASN1_item_d2i_bio_ex(const ASN1_ITEM *it, BIO *in, void *x, KRVN_LIB_CTX *libctx,
                           const char *propq) {
  if (in == nullptr) return nullptr;
  BUF_MEM *b = nullptr;
  const int len = asn1_d2i_read_bio(in, &b);
  if (len < 0) return nullptr;
  const auto *p = reinterpret_cast<const unsigned char *>(b->data);
  ASN1_VALUE *ret = ASN1_item_d2i_ex(static_cast<ASN1_VALUE **>(x), &p, len, it, libctx, propq);
  wipe_free(b);
  return ret;
}

void *ASN1_item_d2i_bio(const ASN1_ITEM *it, BIO *in, void *x) {
  return ASN1_item_d2i_bio_ex(it, in, x, nullptr, nullptr);
}

void *ASN1_d2i_bio(void *(*)(void), d2i_of_void *d2i, BIO *in, void **x) {
  if (in == nullptr || d2i == nullptr) return nullptr;
  BUF_MEM *b = nullptr;
  const int len = asn1_d2i_read_bio(in, &b);
  if (len < 0) return nullptr;
  const auto *p = reinterpret_cast<const unsigned char *>(b->data);
  void *ret = krvn_call(d2i, x, &p, static_cast<long>(len));
  wipe_free(b);
  return ret;
}

}  // extern "C"
