// The buffer filter: input and output buffers in front of the next BIO.
// Output reaches the next BIO only when the buffer fills or on flush; large
// transfers bypass the buffers so they are not copied twice. The input
// buffer is made at the first read that needs it: a buffer in front of a
// writer (as a TLS connection keeps one for each flight) never reads.
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::bio::after_next_failure;
using krvn::bio::kDefaultBufferSize;

// Puts a memory buffer on each side of the next BIO, with the state kept in a BIO_F_BUFFER_CTX on
// method_data. Each buffer is a window: its offset marks the first waiting byte and its length the
// number waiting, so a partial transfer moves the window and shifts no data. Reads and line reads
// drain the input window and refill it once it is empty, while writes append behind the output
// window. buffer_ctrl answers pending queries from the windows first and asks the next BIO when
// they are empty.
BIO_F_BUFFER_CTX *ctx_of(BIO *b) { return static_cast<BIO_F_BUFFER_CTX *>(b->method_data); }

int buffer_new(BIO *b) {
  auto *ctx = static_cast<BIO_F_BUFFER_CTX *>(KRVN_zalloc(sizeof(BIO_F_BUFFER_CTX)));
  if (ctx == nullptr) return 0;
  // ibuf_size is set although ibuf stays null from the zeroed allocation, because
  // have_input_buffer later allocates that many bytes.
  ctx->ibuf_size = kDefaultBufferSize;
  ctx->obuf_size = kDefaultBufferSize;
  ctx->obuf = static_cast<char *>(KRVN_malloc(kDefaultBufferSize));
  if (ctx->obuf == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  return krvn::bio::attach_state(b, ctx);
}

// The input buffer, made when first wanted; false when it cannot be.
bool have_input_buffer(BIO_F_BUFFER_CTX *ctx) {
  if (ctx->ibuf == nullptr) ctx->ibuf = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(ctx->ibuf_size)));
  return ctx->ibuf != nullptr;
}

int buffer_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx != nullptr) {
    KRVN_free(ctx->ibuf);
    KRVN_free(ctx->obuf);
    // Output still waiting is dropped with the buffers, not flushed, so a caller that needs it
    // delivered must flush before freeing.
    KRVN_free(ctx);
  }
  return krvn::bio::detach_state(b);
}

// Takes up to `want` waiting input bytes; returns how many.
int take_input(BIO_F_BUFFER_CTX *ctx, char *out, int want) {
  // With 10 bytes waiting and want 4, 4 are copied, ibuf_off advances by 4 and ibuf_len falls to
  // 6.
  int n = ctx->ibuf_len < want ? ctx->ibuf_len : want;
  if (n > 0) {
    std::memcpy(out, ctx->ibuf + ctx->ibuf_off, static_cast<size_t>(n));
    ctx->ibuf_off += n;
    ctx->ibuf_len -= n;
  }
  return n;
}

int buffer_read(BIO *b, char *out, int outl) {
  if (out == nullptr || outl < 0) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int num = 0;
  for (;;) {
    const int took = take_input(ctx, out, outl);
    num += took;
    out += took;
    outl -= took;
    // A zero-length read still fills an empty input buffer (peek uses it).
    if (outl == 0 && (took > 0 || ctx->ibuf_len > 0)) return num;
    // A remainder larger than the whole buffer is read directly into out. With a 100-byte buffer,
    // 30 bytes waiting and outl 250, 30 are copied and 220 read directly. The inner loop ends only
    // by returning, so it stays direct even when the remainder drops below 100.
    if (outl > ctx->ibuf_size) {
      for (;;) {
        const int got = BIO_read(b->next_bio, out, outl);
        if (got <= 0) return after_next_failure(b, num, got);
        num += got;
        if (got == outl) return num;
        out += got;
        outl -= got;
      }
    }
    if (!have_input_buffer(ctx)) return num > 0 ? num : -1;
    // The window is empty here, so the refill may overwrite the buffer from its start.
    const int got = BIO_read(b->next_bio, ctx->ibuf, ctx->ibuf_size);
    if (got <= 0) return after_next_failure(b, num, got);
    ctx->ibuf_off = 0;
    ctx->ibuf_len = got;
  }
}

int buffer_write(BIO *b, const char *in, int inl) {
  if (in == nullptr || inl <= 0) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int num = 0;
  for (;;) {
    // Space counts only what lies behind the window: with size 100, offset 30 and length 50 it is
    // 20, although 30 bytes at the front are free again.
    const int space = ctx->obuf_size - (ctx->obuf_off + ctx->obuf_len);
    if (space >= inl) {
      std::memcpy(ctx->obuf + ctx->obuf_off + ctx->obuf_len, in, static_cast<size_t>(inl));
      ctx->obuf_len += inl;
      return num + inl;
    }
    if (ctx->obuf_len != 0) {
      if (space > 0) {
        std::memcpy(ctx->obuf + ctx->obuf_off + ctx->obuf_len, in, static_cast<size_t>(space));
        in += space;
        inl -= space;
        num += space;
        ctx->obuf_len += space;
      }
      // Bytes copied into obuf already count as written. When the next BIO fails they stay in the
      // window, and a later write or flush resumes at the first unsent byte.
      while (ctx->obuf_len > 0) {
        const int put = BIO_write(b->next_bio, ctx->obuf + ctx->obuf_off, ctx->obuf_len);
        if (put <= 0) return after_next_failure(b, num, put);
        ctx->obuf_off += put;
        ctx->obuf_len -= put;
      }
    }
    // The window is empty, so it can start at 0 again. Without this a small remainder could find
    // no space behind the offset, and the outer loop would not end.
    ctx->obuf_off = 0;
    // Anything at least as large as the buffer skips it. With size 100 and 250 bytes left, a write
    // that takes 180 leaves 70, which the outer loop then copies into the buffer.
    while (inl >= ctx->obuf_size) {
      const int put = BIO_write(b->next_bio, in, inl);
      if (put <= 0) return after_next_failure(b, num, put);
      num += put;
      in += put;
      inl -= put;
      if (inl == 0) return num;
    }
  }
}

int buffer_puts(BIO *b, const char *str) {
  if (str == nullptr) return 0;
  return buffer_write(b, str, static_cast<int>(std::strlen(str)));
}

int buffer_gets(BIO *b, char *buf, int size) {
  if (buf == nullptr || size < 1) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  // One byte is kept for the terminating zero: size 5 gives room 4, so a waiting "abcdef" yields
  // "abcd" and the result 4.
  int room = size - 1;
  int num = 0;
  BIO_clear_retry_flags(b);
  for (;;) {
    if (ctx->ibuf_len > 0) {
      const char *p = ctx->ibuf + ctx->ibuf_off;
      bool line_end = false;
      int i = 0;
      while (i < ctx->ibuf_len && i < room) {
        buf[num + i] = p[i];
        // i moves past the newline before the break, so the newline is copied, counted and
        // consumed with its line.
        if (p[i++] == '\n') {
          line_end = true;
          break;
        }
      }
      num += i;
      room -= i;
      ctx->ibuf_len -= i;
      ctx->ibuf_off += i;
      if (line_end || room == 0) {
        buf[num] = '\0';
        return num;
      }
    } else {
      if (!have_input_buffer(ctx)) {
        buf[num] = '\0';
        return num > 0 ? num : -1;
      }
      const int got = b->next_bio == nullptr ? 0 : BIO_read(b->next_bio, ctx->ibuf, ctx->ibuf_size);
      if (got <= 0) {
        buf[num] = '\0';
        return after_next_failure(b, num, got);
      }
      ctx->ibuf_len = got;
      ctx->ibuf_off = 0;
    }
  }
}

long flush_output(BIO *b, BIO_F_BUFFER_CTX *ctx) {
  if (b->next_bio == nullptr) return 0;
  // The window is drained before the next BIO is flushed, so that its flush covers these bytes. A
  // failed write returns at once and leaves the unsent part for another flush.
  while (ctx->obuf_len > 0) {
    BIO_clear_retry_flags(b);
    const int put = BIO_write(b->next_bio, ctx->obuf + ctx->obuf_off, ctx->obuf_len);
    BIO_copy_next_retry(b);
    if (put <= 0) return put;
    ctx->obuf_off += put;
    ctx->obuf_len -= put;
  }
  ctx->obuf_off = 0;
  ctx->obuf_len = 0;
  const long ret = BIO_ctrl(b->next_bio, BIO_CTRL_FLUSH, 0, nullptr);
  BIO_copy_next_retry(b);
  return ret;
}

// Sizes of the default or below keep the present buffers; a new input
// buffer drops the waiting input, a new output buffer the waiting output.
long set_sizes(BIO_F_BUFFER_CTX *ctx, long num, const int *selector) {
  // Clamping before the cast keeps a large long from wrapping to a small or negative size.
  const int32_t size = num > INT32_MAX ? INT32_MAX : num < INT32_MIN ? INT32_MIN : static_cast<int32_t>(num);
  int32_t ibs = ctx->ibuf_size;
  int32_t obs = ctx->obuf_size;
  if (selector == nullptr) {
    ibs = obs = size;
  } else if (*selector == 0) {
    ibs = size;
  } else {
    obs = size;
  }
  // Both allocations are made before either buffer is replaced, so running out of memory returns 0
  // with buffers, sizes and waiting data unchanged.
  char *in = ctx->ibuf;
  char *out = ctx->obuf;
  if (ibs > kDefaultBufferSize && ibs != ctx->ibuf_size) {
    in = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(ibs)));
    if (in == nullptr) return 0;
  }
  if (obs > kDefaultBufferSize && obs != ctx->obuf_size) {
    out = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(obs)));
    if (out == nullptr) {
      if (in != ctx->ibuf) KRVN_free(in);
      return 0;
    }
  }
  if (in != ctx->ibuf) {
    KRVN_free(ctx->ibuf);
    ctx->ibuf = in;
    ctx->ibuf_off = 0;
    ctx->ibuf_len = 0;
    ctx->ibuf_size = ibs;
  }
  if (out != ctx->obuf) {
    KRVN_free(ctx->obuf);
    ctx->obuf = out;
    ctx->obuf_off = 0;
    ctx->obuf_len = 0;
    ctx->obuf_size = obs;
  }
  return 1;
}

long set_read_data(BIO_F_BUFFER_CTX *ctx, long num, const void *data) {
  if (num < 0 || num > INT32_MAX || (num > 0 && data == nullptr)) return 0;
  const int32_t count = static_cast<int32_t>(num);
  // The old buffer is freed only once the bigger one exists, so a failed allocation keeps the
  // waiting input. Its content is not carried over, since data replaces it.
  if (count > ctx->ibuf_size) {
    char *bigger = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(count)));
    if (bigger == nullptr) return 0;
    KRVN_free(ctx->ibuf);
    ctx->ibuf = bigger;
    ctx->ibuf_size = count;
  }
  // This can run before the first read, when there is no input buffer yet; a count of 0 needs none
  // and just empties the window.
  if (count > 0 && !have_input_buffer(ctx)) return 0;
  ctx->ibuf_off = 0;
  ctx->ibuf_len = count;
  if (count > 0) std::memcpy(ctx->ibuf, data, static_cast<size_t>(count));
  return 1;
}

long buffer_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->ibuf_off = ctx->ibuf_len = ctx->obuf_off = ctx->obuf_len = 0;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    case BIO_CTRL_EOF:
      if (ctx->ibuf_len > 0) return 0;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->obuf_len;
    case BIO_CTRL_PENDING:
      if (ctx->ibuf_len != 0) return ctx->ibuf_len;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    case BIO_CTRL_WPENDING:
      if (ctx->obuf_len != 0) return ctx->obuf_len;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    case BIO_CTRL_FLUSH:
      if (b->next_bio == nullptr) return 0;
      if (ctx->obuf_len <= 0) {
        const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
        BIO_copy_next_retry(b);
        return ret;
      }
      return flush_output(b, ctx);
    case BIO_CTRL_DUP: {
      BIO *dup = static_cast<BIO *>(ptr);
      if (BIO_set_read_buffer_size(dup, ctx->ibuf_size) <= 0 ||
          BIO_set_write_buffer_size(dup, ctx->obuf_size) <= 0)
        return 0;
      return 1;
    }
    case BIO_CTRL_PEEK: {
      if (ptr == nullptr || num < 0) return 0;
      char probe = 0;
      // The result is ignored because ibuf_len tells whether anything arrived.
      if (ctx->ibuf_len == 0) buffer_read(b, &probe, 0);
      // The window does not move, so later reads return the same bytes; num 50 with 20 waiting
      // gives 20.
      const long n = num < ctx->ibuf_len ? num : ctx->ibuf_len;
      if (n > 0) std::memcpy(ptr, ctx->ibuf + ctx->ibuf_off, static_cast<size_t>(n));
      return n;
    }
    case BIO_C_DO_STATE_MACHINE:
      return krvn::bio::pass_state_machine(b, cmd, num, ptr);
    case BIO_C_GET_BUFF_NUM_LINES: {
      long lines = 0;
      for (int32_t i = 0; i < ctx->ibuf_len; ++i)
        if (ctx->ibuf[ctx->ibuf_off + i] == '\n') ++lines;
      return lines;
    }
    case BIO_C_SET_BUFF_SIZE:
      return set_sizes(ctx, num, static_cast<const int *>(ptr));
    case BIO_C_SET_BUFF_READ_DATA:
      return set_read_data(ctx, num, ptr);
    default:
      return krvn::bio::pass_on(b, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kBufferMethod = {
    BIO_TYPE_BUFFER, "buffer",    bwrite_conv, buffer_write, bread_conv,
    buffer_read,     buffer_puts, buffer_gets, buffer_ctrl,  buffer_new,
    buffer_free,     krvn::bio::pass_callback_ctrl, nullptr, nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_buffer(void) { return &kBufferMethod; }
