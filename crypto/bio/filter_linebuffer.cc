// The line buffer: output is gathered until a line ends, then handed to the
// next BIO in one piece. Only an incomplete last line is ever held.
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::bio::after_next_failure;

// Gathers output in one buffer and passes it on when a line ends or room runs out, while reads go
// straight to the next BIO. Waiting bytes sit at the front of obuf and obuf_len counts them; there
// is no offset, so deliver_once shifts the rest down after a partial write. linebuffer_write cuts
// its input into pieces, one for each line, and sends waiting bytes ahead of a piece to keep the
// order. The constant is both the first buffer size and the floor below which set_size changes
// nothing.
constexpr int32_t kLineBufferSize = 10240;

struct BIO_LINEBUFFER_CTX {
  char *obuf;
  int32_t obuf_size;
  int32_t obuf_len;
};

BIO_LINEBUFFER_CTX *ctx_of(BIO *b) { return static_cast<BIO_LINEBUFFER_CTX *>(b->method_data); }

int linebuffer_new(BIO *b) {
  auto *ctx = static_cast<BIO_LINEBUFFER_CTX *>(KRVN_zalloc(sizeof(BIO_LINEBUFFER_CTX)));
  if (ctx == nullptr) return 0;
  ctx->obuf = static_cast<char *>(KRVN_malloc(kLineBufferSize));
  if (ctx->obuf == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  ctx->obuf_size = kLineBufferSize;
  return krvn::bio::attach_state(b, ctx);
}

int linebuffer_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_LINEBUFFER_CTX *ctx = ctx_of(b);
  if (ctx != nullptr) {
    KRVN_free(ctx->obuf);
    KRVN_free(ctx);
  }
  return krvn::bio::detach_state(b);
}

int linebuffer_read(BIO *b, char *out, int outl) {
  if (out == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  const int ret = BIO_read(b->next_bio, out, outl);
  BIO_copy_next_retry(b);
  return ret;
}

// Hands the waiting output to the next BIO once; what it did not take moves
// to the front. The next BIO's result.
int deliver_once(BIO *b, BIO_LINEBUFFER_CTX *ctx) {
  const int put = BIO_write(b->next_bio, ctx->obuf, ctx->obuf_len);
  if (put > 0) {
    // The two ranges can overlap, hence memmove: with 10 bytes waiting and 4 taken, the last 6
    // move to the front.
    if (put < ctx->obuf_len)
      std::memmove(ctx->obuf, ctx->obuf + put, static_cast<size_t>(ctx->obuf_len - put));
    ctx->obuf_len -= put;
  }
  return put;
}

int linebuffer_write(BIO *b, const char *in, int inl) {
  if (in == nullptr || inl <= 0) return 0;
  BIO_LINEBUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int num = 0;
  while (inl > 0) {
    const void *nl = std::memchr(in, '\n', static_cast<size_t>(inl));
    const bool line_end = nl != nullptr;
    // A piece includes its newline: "ab\ncd" gives a piece of 3 bytes that ends a line, then one
    // of 2 that does not.
    int piece = line_end ? static_cast<int>(static_cast<const char *>(nl) - in) + 1 : inl;

    // Waiting output goes first when this piece ends a line or does not fit
    // beside it; as much of the piece as fits rides along.
    while (ctx->obuf_len > 0 && (line_end || piece > ctx->obuf_size - ctx->obuf_len)) {
      // With size 100, 90 bytes waiting and a 30-byte piece without a newline, 10 ride along. If
      // the next BIO takes all 100, the other 20 fit into the emptied buffer and wait there.
      const int free_space = ctx->obuf_size - ctx->obuf_len;
      const int ride = piece < free_space ? piece : free_space;
      if (ride > 0) std::memcpy(ctx->obuf + ctx->obuf_len, in, static_cast<size_t>(ride));
      ctx->obuf_len += ride;
      const int put = deliver_once(b, ctx);
      if (put <= 0) {
        // The piece's bytes were not delivered: they leave the buffer again
        // and are not counted, so the count covers exactly what is held or
        // gone.
        ctx->obuf_len -= ride;
        return after_next_failure(b, num, put);
      }
      // After a partial delivery the ridden bytes still count, because those not yet taken are
      // held in obuf.
      num += ride;
      in += ride;
      inl -= ride;
      piece -= ride;
    }

    // obuf is empty whenever this branch is taken, since the loop above ends for such a piece only
    // at obuf_len 0. Writing straight to the next BIO therefore keeps the bytes in order.
    if ((line_end || piece > ctx->obuf_size) && piece > 0) {
      while (piece > 0) {
        const int put = BIO_write(b->next_bio, in, piece);
        if (put <= 0) return after_next_failure(b, num, put);
        num += put;
        in += put;
        inl -= put;
        piece -= put;
      }
    }

    // What gets here is an unfinished line that fits beside the waiting bytes, so the copy stays
    // within obuf.
    if (!line_end && piece > 0) {
      std::memcpy(ctx->obuf + ctx->obuf_len, in, static_cast<size_t>(piece));
      ctx->obuf_len += piece;
      num += piece;
      in += piece;
      inl -= piece;
    }
  }
  return num;
}

int linebuffer_puts(BIO *b, const char *str) {
  if (str == nullptr) return 0;
  return linebuffer_write(b, str, static_cast<int>(std::strlen(str)));
}

int linebuffer_gets(BIO *b, char *buf, int size) {
  if (b->next_bio == nullptr) return 0;
  return BIO_gets(b->next_bio, buf, size);
}

long set_size(BIO_LINEBUFFER_CTX *ctx, long num) {
  if (num <= kLineBufferSize || num > INT32_MAX || num == ctx->obuf_size) return 1;
  const int32_t size = static_cast<int32_t>(num);
  // The waiting bytes are copied before the old buffer is freed, and a failed allocation leaves
  // the old buffer in use.
  char *fresh = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(size)));
  if (fresh == nullptr) return 0;
  if (ctx->obuf_len > size) ctx->obuf_len = size;
  std::memcpy(fresh, ctx->obuf, static_cast<size_t>(ctx->obuf_len));
  KRVN_free(ctx->obuf);
  ctx->obuf = fresh;
  ctx->obuf_size = size;
  return 1;
}

long linebuffer_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_LINEBUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      // Waiting output is discarded, not delivered, before the next BIO is reset.
      ctx->obuf_len = 0;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->obuf_len;
    case BIO_CTRL_WPENDING:
      if (ctx->obuf_len != 0) return ctx->obuf_len;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    case BIO_C_SET_BUFF_SIZE:
      return set_size(ctx, num);
    case BIO_C_DO_STATE_MACHINE:
      return krvn::bio::pass_state_machine(b, cmd, num, ptr);
    case BIO_CTRL_FLUSH: {
      if (b->next_bio == nullptr) return 0;
      // One write may take only part, so delivery repeats until nothing waits. A result of 0 or
      // less ends the flush and the rest stays in obuf for another try.
      while (ctx->obuf_len > 0) {
        BIO_clear_retry_flags(b);
        const int put = deliver_once(b, ctx);
        BIO_copy_next_retry(b);
        if (put <= 0) return put;
      }
      const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_DUP:
      // The duplicate is given the buffer size but none of the waiting bytes.
      return BIO_set_write_buffer_size(static_cast<BIO *>(ptr), ctx->obuf_size) > 0 ? 1 : 0;
    default:
      return krvn::bio::pass_on(b, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kLineBufferMethod = {
    BIO_TYPE_LINEBUFFER, "linebuffer",    bwrite_conv,     linebuffer_write, bread_conv,
    linebuffer_read,     linebuffer_puts, linebuffer_gets, linebuffer_ctrl,  linebuffer_new,
    linebuffer_free,     krvn::bio::pass_callback_ctrl,    nullptr,          nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_linebuffer(void) { return &kLineBufferMethod; }
