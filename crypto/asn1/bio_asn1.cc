// The "asn1" filter: every write becomes one primitive TLV on the next
// stream, with optional prefix bytes before the first TLV and suffix bytes
// at flush, both produced by callbacks. Streaming output of indefinite-length
// structures sits on top of it.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/bio.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

// Wraps written data in TLVs through a state machine kept in a per-stream context, so a stalled
// write resumes exactly where it stopped. The first write runs the prefix producer, and then
// header and data states alternate for each chunk. A flush between TLVs runs the suffix producer,
// sends its bytes and ends the stream; later writes return 0. Reads, gets and unrecognised
// controls go straight to the next stream. Prefix and suffix share one buffer, length, position
// and argument, which works because they are never pending together.
enum AsnBioState : int32_t {
  ASN1_STATE_START = 0,
  ASN1_STATE_PRE_COPY = 1,
  ASN1_STATE_HEADER = 2,
  ASN1_STATE_HEADER_COPY = 3,
  ASN1_STATE_DATA_COPY = 4,
  ASN1_STATE_POST_COPY = 5,
  ASN1_STATE_DONE = 6,
};

// A header of a primitive TLV whose length fits 32 bits needs at most
// 1 + 5 identifier octets and 1 + 4 length octets.
constexpr int32_t kHeaderBufferSize = 20;

// Everything needed to resume after a partial write, since a single call may stop in the middle of
// a header, the content or the extra bytes.
struct BIO_ASN1_BUF_CTX {
  AsnBioState state;
  unsigned char *buf;
  int32_t bufsize;
  int32_t bufpos;
  // Header bytes still to be sent, starting at bufpos.
  int32_t buflen;
  // Content bytes still owed to the TLV whose header was already built. It can differ from the
  // length passed to the current write.
  int32_t copylen;
  int32_t asn1_class;
  int32_t asn1_tag;
  asn1_ps_func *prefix;
  asn1_ps_func *prefix_free;
  asn1_ps_func *suffix;
  asn1_ps_func *suffix_free;
  // Set by the producer and released by its matching free callback; the filter itself does not
  // free it.
  unsigned char *ex_buf;
  int ex_len;
  int32_t ex_pos;
  // Callbacks receive the address of this field, not its value, so they can clear it once they
  // have freed what it points to.
  void *ex_arg;
};

// What the set and get controls of the prefix and suffix pairs carry.
struct BIO_ASN1_EX_FUNCS {
  asn1_ps_func *ex_func;
  asn1_ps_func *ex_free_func;
};

BIO_ASN1_BUF_CTX *ctx_of(BIO *b) { return static_cast<BIO_ASN1_BUF_CTX *>(BIO_get_data(b)); }

int asn1_bio_new(BIO *b) {
  auto *ctx = static_cast<BIO_ASN1_BUF_CTX *>(KRVN_zalloc(sizeof(BIO_ASN1_BUF_CTX)));
  if (ctx == nullptr) return 0;
  ctx->buf = static_cast<unsigned char *>(KRVN_malloc(kHeaderBufferSize));
  if (ctx->buf == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  ctx->bufsize = kHeaderBufferSize;
  // The defaults make each chunk a universal OCTET STRING, the usual content of an
  // indefinite-length structure.
  ctx->asn1_class = V_ASN1_UNIVERSAL;
  ctx->asn1_tag = V_ASN1_OCTET_STRING;
  ctx->state = ASN1_STATE_START;
  BIO_set_data(b, ctx);
  BIO_set_init(b, 1);
  return 1;
}

int asn1_bio_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_ASN1_BUF_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  // These may be running a second time, having already run when their bytes were fully sent, so a
  // free callback must tolerate released state. The NDEF pair does so by finding its argument
  // null. Prefix goes before suffix because the NDEF suffix callback also frees the record that
  // both use.
  if (ctx->prefix_free != nullptr)
    krvn_call(ctx->prefix_free, b, &ctx->ex_buf, &ctx->ex_len, static_cast<void *>(&ctx->ex_arg));
  if (ctx->suffix_free != nullptr)
    krvn_call(ctx->suffix_free, b, &ctx->ex_buf, &ctx->ex_len, static_cast<void *>(&ctx->ex_arg));
  KRVN_free(ctx->buf);
  KRVN_free(ctx);
  BIO_set_data(b, nullptr);
  BIO_set_init(b, 0);
  return 1;
}

// Runs a prefix or suffix producer and picks the state that follows:
// `ex_state` when it produced bytes, `other_state` when not. False when the
// producer failed.
bool setup_ex(BIO *b, BIO_ASN1_BUF_CTX *ctx, asn1_ps_func *setup, AsnBioState ex_state,
              AsnBioState other_state) {
  if (setup != nullptr &&
      krvn_call(setup, b, &ctx->ex_buf, &ctx->ex_len, static_cast<void *>(&ctx->ex_arg)) == 0) {
    BIO_clear_retry_flags(b);
    return false;
  }
  // The copy state is entered only with bytes pending; flush_ex would otherwise return without
  // changing state, and the write loop would not advance.
  ctx->state = ctx->ex_len > 0 ? ex_state : other_state;
  return true;
}

// Writes the pending prefix or suffix bytes, then releases them and moves
// to `next_state`. The last write result when the next stream stalled,
// else 1.
int flush_ex(BIO *b, BIO_ASN1_BUF_CTX *ctx, asn1_ps_func *cleanup, AsnBioState next_state) {
  BIO *next = BIO_next(b);
  while (ctx->ex_len > 0) {
    const int ret = BIO_write(next, ctx->ex_buf + ctx->ex_pos, ctx->ex_len);
    if (ret <= 0) return ret;
    // After a partial write the remainder stays in ex_len and ex_pos, so a later call continues
    // from there without running the producer again.
    ctx->ex_len -= ret;
    if (ctx->ex_len > 0) {
      ctx->ex_pos += ret;
    } else {
      // Runs once the last byte has been accepted; until then the buffer has to stay alive for a
      // resumed write.
      if (cleanup != nullptr)
        krvn_call(cleanup, b, &ctx->ex_buf, &ctx->ex_len, static_cast<void *>(&ctx->ex_arg));
      ctx->state = next_state;
      ctx->ex_pos = 0;
    }
  }
  return 1;
}

// Returns the content bytes consumed, not counting prefix and header bytes, so a caller may
// resubmit just the unconsumed rest. If nothing was consumed, the result of the last write to the
// next stream is returned.
int asn1_bio_write(BIO *b, const char *in, int inl) {
  if (in == nullptr || inl < 0) return 0;
  BIO_ASN1_BUF_CTX *ctx = ctx_of(b);
  BIO *next = BIO_next(b);
  if (ctx == nullptr || next == nullptr) return 0;
  int wrlen = 0;
  int ret = 0;
  for (bool more = true; more;) {
    switch (ctx->state) {
      case ASN1_STATE_START:
        if (!setup_ex(b, ctx, ctx->prefix, ASN1_STATE_PRE_COPY, ASN1_STATE_HEADER)) return -1;
        break;
      case ASN1_STATE_PRE_COPY:
        ret = flush_ex(b, ctx, ctx->prefix_free, ASN1_STATE_HEADER);
        if (ret <= 0) more = false;
        break;
      case ASN1_STATE_HEADER: {
        // The header length is the full encoding minus the content. For 200 bytes under the
        // default tag the total is 203, so the header is 3 bytes: 04 81 C8. The check below also
        // catches a size that could not be computed.
        const int total = ASN1_object_size(0, inl, ctx->asn1_tag);
        const int hdrlen = total - inl;
        if (total < 0 || hdrlen <= 0 || hdrlen > ctx->bufsize) return -1;
        unsigned char *p = ctx->buf;
        ASN1_put_object(&p, 0, inl, ctx->asn1_tag, ctx->asn1_class);
        ctx->buflen = hdrlen;
        ctx->bufpos = 0;
        // Fixes the length promised by the header; the data state has to deliver exactly this much
        // before another header may start.
        ctx->copylen = inl;
        ctx->state = ASN1_STATE_HEADER_COPY;
        break;
      }
      case ASN1_STATE_HEADER_COPY:
        ret = BIO_write(next, ctx->buf + ctx->bufpos, ctx->buflen);
        if (ret <= 0) {
          more = false;
          break;
        }
        ctx->buflen -= ret;
        if (ctx->buflen > 0) {
          ctx->bufpos += ret;
        } else {
          ctx->bufpos = 0;
          // An empty TLV is complete with its header.
          if (ctx->copylen == 0) {
            ctx->state = ASN1_STATE_HEADER;
            // If a stalled empty write is resumed with data, the loop goes on and gives that data
            // its own TLV.
            more = inl > 0;
          } else {
            ctx->state = ASN1_STATE_DATA_COPY;
          }
        }
        break;
      case ASN1_STATE_DATA_COPY: {
        // Never goes past the current TLV. Say a header announced 100 bytes and the next stream
        // took 60 before stalling: a following write of 70 first sends the 40 still owed, then the
        // other 30 get a new header.
        const int wrmax = inl < ctx->copylen ? inl : ctx->copylen;
        ret = BIO_write(next, in, wrmax);
        if (ret <= 0) {
          more = false;
          break;
        }
        wrlen += ret;
        ctx->copylen -= ret;
        in += ret;
        inl -= ret;
        if (ctx->copylen == 0) ctx->state = ASN1_STATE_HEADER;
        if (inl == 0) more = false;
        break;
      }
      case ASN1_STATE_POST_COPY:
      case ASN1_STATE_DONE:
        // The suffix has begun or gone out, so no more content can be added; clearing the flags
        // tells the caller that retrying is pointless.
        BIO_clear_retry_flags(b);
        return 0;
    }
  }
  // Old flags are dropped first, then the next stream's are taken over, so the caller sees whether
  // a short write is worth retrying.
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return wrlen > 0 ? wrlen : ret;
}

int asn1_bio_read(BIO *b, char *in, int inl) {
  BIO *next = BIO_next(b);
  return next == nullptr ? 0 : BIO_read(next, in, inl);
}

// Becomes a TLV like any other write, without the terminating null.
int asn1_bio_puts(BIO *b, const char *str) {
  size_t n = 0;
  while (str[n] != '\0') n++;
  return asn1_bio_write(b, str, static_cast<int>(n));
}

int asn1_bio_gets(BIO *b, char *str, int size) {
  BIO *next = BIO_next(b);
  return next == nullptr ? 0 : BIO_gets(next, str, size);
}

long asn1_bio_callback_ctrl(BIO *b, int cmd, BIO_info_cb *fp) {
  BIO *next = BIO_next(b);
  return next == nullptr ? 0 : BIO_callback_ctrl(next, cmd, fp);
}

// Finishes the structure as well as flushing. It can be repeated after a stall: the state shows
// whether the suffix still has to be produced, is partly sent or is done, and only when done does
// the flush reach the next stream.
long asn1_bio_flush(BIO *b, BIO_ASN1_BUF_CTX *ctx, int cmd, long arg1, void *arg2) {
  BIO *next = BIO_next(b);
  if (next == nullptr) return 0;
  // The suffix is allowed only between TLVs. In the middle of one, or before any write, the state
  // is different and the flush returns 0 below.
  if (ctx->state == ASN1_STATE_HEADER &&
      !setup_ex(b, ctx, ctx->suffix, ASN1_STATE_POST_COPY, ASN1_STATE_DONE))
    return 0;
  if (ctx->state == ASN1_STATE_POST_COPY) {
    const int ret = flush_ex(b, ctx, ctx->suffix_free, ASN1_STATE_DONE);
    if (ret <= 0) return ret;
  }
  if (ctx->state == ASN1_STATE_DONE) return BIO_ctrl(next, cmd, arg1, arg2);
  BIO_clear_retry_flags(b);
  return 0;
}

long asn1_bio_ctrl(BIO *b, int cmd, long arg1, void *arg2) {
  BIO_ASN1_BUF_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  auto *ex_func = static_cast<BIO_ASN1_EX_FUNCS *>(arg2);
  // BIO_C_SET_EX_ARG is left out because it just stores arg2, for which null is a legitimate
  // value.
  const bool needs_record = cmd == BIO_C_SET_PREFIX || cmd == BIO_C_GET_PREFIX ||
                        cmd == BIO_C_SET_SUFFIX || cmd == BIO_C_GET_SUFFIX ||
                        cmd == BIO_C_GET_EX_ARG;
  if (needs_record && arg2 == nullptr) return 0;
  switch (cmd) {
    case BIO_C_SET_PREFIX:
      ctx->prefix = ex_func->ex_func;
      ctx->prefix_free = ex_func->ex_free_func;
      return 1;
    case BIO_C_GET_PREFIX:
      ex_func->ex_func = ctx->prefix;
      ex_func->ex_free_func = ctx->prefix_free;
      return 1;
    case BIO_C_SET_SUFFIX:
      ctx->suffix = ex_func->ex_func;
      ctx->suffix_free = ex_func->ex_free_func;
      return 1;
    case BIO_C_GET_SUFFIX:
      ex_func->ex_func = ctx->suffix;
      ex_func->ex_free_func = ctx->suffix_free;
      return 1;
    case BIO_C_SET_EX_ARG:
      ctx->ex_arg = arg2;
      return 1;
    case BIO_C_GET_EX_ARG:
      *static_cast<void **>(arg2) = ctx->ex_arg;
      return 1;
    case BIO_CTRL_FLUSH:
      return asn1_bio_flush(b, ctx, cmd, arg1, arg2);
    default: {
      BIO *next = BIO_next(b);
      return next == nullptr ? 0 : BIO_ctrl(next, cmd, arg1, arg2);
    }
  }
}

// Filled by position, so the entries must follow the field order of BIO_METHOD.
constexpr BIO_METHOD kAsn1FilterMethod = {
    BIO_TYPE_ASN1,
    "asn1",
    bwrite_conv,
    asn1_bio_write,
    bread_conv,
    asn1_bio_read,
    asn1_bio_puts,
    asn1_bio_gets,
    asn1_bio_ctrl,
    asn1_bio_new,
    asn1_bio_free,
    asn1_bio_callback_ctrl,
    nullptr,
    nullptr,
};

// Passing a stack record is enough because the control handler copies the two pointers out before
// returning.
long set_ex_funcs(BIO *b, int cmd, asn1_ps_func *func, asn1_ps_func *free_func) {
  BIO_ASN1_EX_FUNCS extmp = {func, free_func};
  return BIO_ctrl(b, cmd, 0, &extmp);
}

// The outputs are written only on success, so a caller's variables keep their values when the
// control fails.
long get_ex_funcs(BIO *b, int cmd, asn1_ps_func **pfunc, asn1_ps_func **pfree_func) {
  BIO_ASN1_EX_FUNCS extmp = {nullptr, nullptr};
  const long ret = BIO_ctrl(b, cmd, 0, &extmp);
  if (ret > 0) {
    *pfunc = extmp.ex_func;
    *pfree_func = extmp.ex_free_func;
  }
  return ret;
}

}  // namespace

extern "C" {

const BIO_METHOD *BIO_f_asn1(void) { return &kAsn1FilterMethod; }

// Has to be called before the first write, which is when the producer runs; the free callback is
// used after the bytes are sent and again on release.
int BIO_asn1_set_prefix(BIO *b, asn1_ps_func *prefix, asn1_ps_func *prefix_free) {
  return static_cast<int>(set_ex_funcs(b, BIO_C_SET_PREFIX, prefix, prefix_free));
}

int BIO_asn1_get_prefix(BIO *b, asn1_ps_func **pprefix, asn1_ps_func **pprefix_free) {
  return static_cast<int>(get_ex_funcs(b, BIO_C_GET_PREFIX, pprefix, pprefix_free));
}

// The producer runs at the first flush that finds the stream between TLVs, so it can still be set
// after content has been written.
int BIO_asn1_set_suffix(BIO *b, asn1_ps_func *suffix, asn1_ps_func *suffix_free) {
  return static_cast<int>(set_ex_funcs(b, BIO_C_SET_SUFFIX, suffix, suffix_free));
}

int BIO_asn1_get_suffix(BIO *b, asn1_ps_func **psuffix, asn1_ps_func **psuffix_free) {
  return static_cast<int>(get_ex_funcs(b, BIO_C_GET_SUFFIX, psuffix, psuffix_free));
}

}  // extern "C"
