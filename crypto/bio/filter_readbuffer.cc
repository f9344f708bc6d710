// The read buffer: everything read through it stays buffered, so that the
// reader can seek back within what it has read. Read-only.
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::bio::after_next_failure;
using krvn::bio::kDefaultBufferSize;

// Reads from the next BIO into a buffer that grows and keeps what it received, so that the
// position can move back. ibuf_off is the position counted from the first stored byte and ibuf_len
// the number of stored bytes ahead of it; their sum is the end of the stored data. Reads and line
// reads serve the bytes ahead first, then call make_room and append new ones at that end. A seek
// only divides the same sum differently.
BIO_F_BUFFER_CTX *ctx_of(BIO *b) { return static_cast<BIO_F_BUFFER_CTX *>(b->method_data); }

int readbuffer_new(BIO *b) {
  auto *ctx = static_cast<BIO_F_BUFFER_CTX *>(KRVN_zalloc(sizeof(BIO_F_BUFFER_CTX)));
  if (ctx == nullptr) return 0;
  ctx->ibuf = static_cast<char *>(KRVN_zalloc(kDefaultBufferSize));
  if (ctx->ibuf == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  ctx->ibuf_size = kDefaultBufferSize;
  return krvn::bio::attach_state(b, ctx);
}

int readbuffer_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx != nullptr) {
    KRVN_free(ctx->ibuf);
    KRVN_free(ctx);
  }
  return krvn::bio::detach_state(b);
}

// Makes room for `more` bytes behind the read position, in whole blocks.
bool make_room(BIO_F_BUFFER_CTX *ctx, int more) {
  // 64-bit arithmetic keeps the sum and the rounding from overflowing before the INT32_MAX check.
  // If a block were 4096 bytes, offset 4000 and 200 more would want 4200, rounded up to 8192.
  const int64_t wanted = static_cast<int64_t>(ctx->ibuf_off) + more;
  const int64_t rounded = (wanted + kDefaultBufferSize - 1) / kDefaultBufferSize * kDefaultBufferSize;
  if (rounded <= ctx->ibuf_size) return true;
  if (rounded > INT32_MAX) return false;
  // The stored bytes must survive growth for seeking back to work, so the buffer is reallocated,
  // not replaced; on failure ctx still holds the old one.
  char *grown = static_cast<char *>(KRVN_realloc(ctx->ibuf, static_cast<uint32_t>(rounded)));
  if (grown == nullptr) return false;
  ctx->ibuf = grown;
  ctx->ibuf_size = static_cast<int32_t>(rounded);
  return true;
}

int readbuffer_read(BIO *b, char *out, int outl) {
  if (out == nullptr || outl <= 0) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int num = 0;
  for (;;) {
    const int n = ctx->ibuf_len < outl ? ctx->ibuf_len : outl;
    if (n > 0) {
      std::memcpy(out, ctx->ibuf + ctx->ibuf_off, static_cast<size_t>(n));
      ctx->ibuf_off += n;
      ctx->ibuf_len -= n;
      num += n;
      out += n;
      outl -= n;
      if (outl == 0) return num;
    }
    // Bytes already handed out stay counted even when the buffer cannot grow.
    if (!make_room(ctx, outl)) return num;
    // Nothing is left ahead of the position, so ibuf_off is the end of the stored data and this
    // read appends. The next round of the loop copies the new bytes to out.
    const int got = BIO_read(b->next_bio, ctx->ibuf + ctx->ibuf_off, outl);
    if (got <= 0) return after_next_failure(b, num, got);
    ctx->ibuf_len = got;
  }
}

int readbuffer_gets(BIO *b, char *buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  const int room = size - 1;
  int num = 0;
  BIO_clear_retry_flags(b);
  while (ctx->ibuf_len > 0 && num < room) {
    const char c = ctx->ibuf[ctx->ibuf_off++];
    --ctx->ibuf_len;
    buf[num++] = c;
    if (c == '\n') {
      buf[num] = '\0';
      return num;
    }
  }
  // A full buf, a missing next BIO or failed growth ends the line with what was copied so far. The
  // room is reserved once for all the reads below.
  if (num == room || b->next_bio == nullptr || !make_room(ctx, room - num + 1)) {
    buf[num] = '\0';
    return num;
  }
  while (num < room) {
    // Reading one byte at a time takes nothing beyond the newline from the next BIO. ibuf_len
    // stays 0, as each byte is handed out at once.
    const int got = BIO_read(b->next_bio, ctx->ibuf + ctx->ibuf_off, 1);
    if (got <= 0) {
      BIO_copy_next_retry(b);
      buf[num] = '\0';
      return num > 0 ? num : got;
    }
    const char c = ctx->ibuf[ctx->ibuf_off++];
    buf[num++] = c;
    if (c == '\n') break;
  }
  buf[num] = '\0';
  return num;
}

int readbuffer_write(BIO *, const char *, int) { return 0; }
int readbuffer_puts(BIO *, const char *) { return 0; }

long readbuffer_ctrl(BIO *b, int cmd, long num, void *) {
  BIO_F_BUFFER_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_EOF:
      if (ctx->ibuf_len > 0) return 0;
      if (b->next_bio == nullptr) return 1;
      return BIO_ctrl(b->next_bio, cmd, 0, nullptr);
    case BIO_CTRL_RESET:
    case BIO_C_FILE_SEEK: {
      // num is an absolute position, for a reset too. With ibuf_off 30 and ibuf_len 20 the end is
      // 50: position 10 gives 10 and 40, and 51 is refused. The next BIO is not involved.
      const long end = static_cast<long>(ctx->ibuf_off) + ctx->ibuf_len;
      if (num < 0 || num > end) return 0;
      ctx->ibuf_off = static_cast<int32_t>(num);
      ctx->ibuf_len = static_cast<int32_t>(end - num);
      return 1;
    }
    case BIO_CTRL_INFO:
    case BIO_C_FILE_TELL:
      return ctx->ibuf_off;
    case BIO_CTRL_PENDING:
      if (ctx->ibuf_len != 0) return ctx->ibuf_len;
      return b->next_bio == nullptr ? 0 : BIO_ctrl(b->next_bio, cmd, 0, nullptr);
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    default:
      return 0;
  }
}

constexpr BIO_METHOD kReadBufferMethod = {
    BIO_TYPE_READBUFFER, "readbuffer",    bwrite_conv,     readbuffer_write, bread_conv,
    readbuffer_read,     readbuffer_puts, readbuffer_gets, readbuffer_ctrl,  readbuffer_new,
    readbuffer_free,     krvn::bio::pass_callback_ctrl,    nullptr,          nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_readbuffer(void) { return &kReadBufferMethod; }
