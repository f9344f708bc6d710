// The Base64 filter: writes leave as Base64 text (lines of 64 characters,
// or one unbroken text with BIO_FLAGS_BASE64_NO_NL), reads are decoded
// after skipping whatever comes before the first line that decodes, such
// as a header line.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/internal/bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/fatal.h"

namespace {

constexpr int kBlock = 1024;
// The encoding of a block with its line feeds, the zero byte and what the
// codec held back before it.
constexpr int kBufSize = 1502;

enum Direction : int32_t { kNone = 0, kEncoding = 1, kDecoding = 2 };

struct BIO_B64_CTX {
  int32_t buf_len;
  int32_t buf_off;
  int32_t tmp_len;
  int32_t tmp_nl;
  int32_t encode;
  int32_t start;
  int32_t cont;
  EVP_ENCODE_CTX *base64;
  unsigned char buf[kBufSize];
  unsigned char tmp[kBlock];
};

BIO_B64_CTX *ctx_of(BIO *b) { return static_cast<BIO_B64_CTX *>(b->method_data); }

// The bookkeeping no sequence of calls can break; a failure is a fault in
// this file, and going on would read or write outside the buffers.
void check(bool holds, const char *what) {
  if (!holds) KRVN_die(what);
}

bool unbroken(BIO *b) { return BIO_test_flags(b, BIO_FLAGS_BASE64_NO_NL) != 0; }

int b64_create(BIO *b) {
  auto *ctx = static_cast<BIO_B64_CTX *>(KRVN_zalloc(sizeof(BIO_B64_CTX)));
  if (ctx == nullptr) return 0;
  ctx->start = 1;
  ctx->cont = 1;
  ctx->base64 = EVP_ENCODE_CTX_new();
  if (ctx->base64 == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  return krvn::bio::attach_state(b, ctx);
}

int b64_destroy(BIO *b) {
  if (b == nullptr) return 0;
  BIO_B64_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  EVP_ENCODE_CTX_free(ctx->base64);
  KRVN_free(ctx);
  return krvn::bio::detach_state(b);
}

// Writes buf from buf_off on; 1 when all of it left, else the next
// stage's answer (≤ 0) with its retry state copied.
int write_out(BIO *b, BIO_B64_CTX *ctx) {
  check(ctx->buf_off < kBufSize || ctx->buf_off == ctx->buf_len, "assertion failed: ctx->buf_off < (int)sizeof(ctx->buf)");
  check(ctx->buf_len <= kBufSize, "assertion failed: ctx->buf_len <= (int)sizeof(ctx->buf)");
  check(ctx->buf_len >= ctx->buf_off, "assertion failed: ctx->buf_len >= ctx->buf_off");
  int n = ctx->buf_len - ctx->buf_off;
  while (n > 0) {
    const int i = BIO_write(b->next_bio, &ctx->buf[ctx->buf_off], n);
    if (i <= 0) {
      BIO_copy_next_retry(b);
      return i;
    }
    check(i <= n, "assertion failed: i <= n");
    ctx->buf_off += i;
    n -= i;
  }
  ctx->buf_len = ctx->buf_off = 0;
  return 1;
}

int b64_write(BIO *b, const char *in_chars, int inl) {
  BIO_B64_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  if (ctx->encode != kEncoding) {
    ctx->encode = kEncoding;
    ctx->buf_len = ctx->buf_off = ctx->tmp_len = 0;
    EVP_EncodeInit(ctx->base64);
  }
  const int drained = write_out(b, ctx);
  if (drained <= 0) return drained;
  if (in_chars == nullptr || inl <= 0) return 0;
  const auto *in = reinterpret_cast<const unsigned char *>(in_chars);
  int ret = 0;
  while (inl > 0) {
    int n = std::min(inl, kBlock);
    if (unbroken(b)) {
      // Groups of three only, so the text has no padding inside it.
      if (ctx->tmp_len > 0) {
        check(ctx->tmp_len <= 3, "assertion failed: ctx->tmp_len <= 3");
        n = std::min(3 - ctx->tmp_len, inl);
        std::memcpy(&ctx->tmp[ctx->tmp_len], in, static_cast<size_t>(n));
        ctx->tmp_len += n;
        ret += n;
        if (ctx->tmp_len < 3) break;
        ctx->buf_len = EVP_EncodeBlock(ctx->buf, ctx->tmp, ctx->tmp_len);
        ctx->tmp_len = 0;
      } else {
        if (n < 3) {
          std::memcpy(ctx->tmp, in, static_cast<size_t>(n));
          ctx->tmp_len = n;
          ret += n;
          break;
        }
        n -= n % 3;
        ctx->buf_len = EVP_EncodeBlock(ctx->buf, in, n);
        ret += n;
      }
    } else {
      if (!EVP_EncodeUpdate(ctx->base64, ctx->buf, &ctx->buf_len, in, n)) return ret == 0 ? -1 : ret;
      ret += n;
    }
    inl -= n;
    in += n;
    ctx->buf_off = 0;
    const int w = write_out(b, ctx);
    if (w <= 0) return ret == 0 ? w : ret;
  }
  return ret;
}

int b64_puts(BIO *b, const char *str) { return b64_write(b, str, static_cast<int>(std::strlen(str))); }

long b64_flush(BIO *b, BIO_B64_CTX *ctx, int cmd, long num, void *ptr) {
  for (;;) {
    while (ctx->buf_len != ctx->buf_off) {
      const int pending = ctx->buf_len - ctx->buf_off;
      const int i = b64_write(b, nullptr, 0);
      if (i < 0) return i;
      // A next stage that takes nothing and asks for no retry would have
      // the flush repeat its write for ever.
      if (ctx->buf_len - ctx->buf_off >= pending) return 0;
    }
    if (unbroken(b) && ctx->tmp_len != 0) {
      ctx->buf_len = EVP_EncodeBlock(ctx->buf, ctx->tmp, ctx->tmp_len);
      ctx->buf_off = 0;
      ctx->tmp_len = 0;
      continue;
    }
    // Only a writer has a last line; a reader's pending characters are
    // undecoded input, not data to encode.
    if (!unbroken(b) && ctx->encode == kEncoding && EVP_ENCODE_CTX_num(ctx->base64) != 0) {
      ctx->buf_off = 0;
      EVP_EncodeFinal(ctx->base64, ctx->buf, &ctx->buf_len);
      continue;
    }
    const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
    BIO_copy_next_retry(b);
    return ret;
  }
}

// Hands decoded bytes from buf_off on to the caller; the count.
int hand_over(BIO_B64_CTX *ctx, unsigned char *&out, int &outl) {
  check(ctx->buf_len <= kBufSize && ctx->buf_off <= ctx->buf_len, "assertion failed: ctx->buf_off <= ctx->buf_len");
  const int i = std::min(outl, ctx->buf_len - ctx->buf_off);
  std::memcpy(out, &ctx->buf[ctx->buf_off], static_cast<size_t>(i));
  out += i;
  outl -= i;
  ctx->buf_off += i;
  if (ctx->buf_len == ctx->buf_off) ctx->buf_len = ctx->buf_off = 0;
  return i;
}

// Looks for the first line of tmp's n bytes that decodes; when found, the
// text from it on is moved to the front of tmp and its length returned.
// Otherwise tmp keeps what may still become a line, and -1 is returned.
int find_first_line(BIO_B64_CTX *ctx, int n) {
  unsigned char *p = ctx->tmp;
  for (unsigned char *q = ctx->tmp; q < ctx->tmp + n;) {
    if (*q++ != '\n') continue;
    if (ctx->tmp_nl != 0) {
      ctx->tmp_nl = 0;
      p = q;
      continue;
    }
    int got = 0;
    const int k = EVP_DecodeUpdate(ctx->base64, ctx->buf, &got, p, static_cast<int>(q - p));
    EVP_DecodeInit(ctx->base64);
    if (k <= 0 && got == 0) {
      p = q;
      continue;
    }
    ctx->start = 0;
    const int left = n - static_cast<int>(p - ctx->tmp);
    std::memmove(ctx->tmp, p, static_cast<size_t>(left));
    return left;
  }
  if (p == ctx->tmp) {
    // One line longer than tmp: its start is dropped and its rest skipped.
    if (n == kBlock) {
      ctx->tmp_nl = 1;
      ctx->tmp_len = 0;
    } else {
      ctx->tmp_len = n;
    }
  } else {
    ctx->tmp_len = n - static_cast<int>(p - ctx->tmp);
    std::memmove(ctx->tmp, p, static_cast<size_t>(ctx->tmp_len));
  }
  return -1;
}

int b64_read(BIO *b, char *out_chars, int outl) {
  BIO_B64_CTX *ctx = ctx_of(b);
  BIO *next = b->next_bio;
  if (out_chars == nullptr || ctx == nullptr || next == nullptr) return 0;
  BIO_clear_retry_flags(b);
  if (ctx->encode != kDecoding) {
    ctx->encode = kDecoding;
    ctx->buf_len = ctx->buf_off = ctx->tmp_len = 0;
    EVP_DecodeInit(ctx->base64);
  }
  auto *out = reinterpret_cast<unsigned char *>(out_chars);
  int ret = 0;
  if (ctx->buf_len > 0) ret += hand_over(ctx, out, outl);
  int fallback = ctx->cont < 0 ? ctx->cont : 0;

  while (outl > 0) {
    int again = ctx->cont;
    if (again <= 0) break;
    const int i = BIO_read(next, &ctx->tmp[ctx->tmp_len], kBlock - ctx->tmp_len);
    if (i <= 0) {
      fallback = i;
      if (!BIO_should_retry(next)) {
        if (ctx->tmp_len == 0) {
          // Only an incomplete group can be pending here, so nothing is
          // written; the scratch is there for the codec's contract.
          unsigned char scratch[48];
          int z = 0;
          if (EVP_DecodeFinal(ctx->base64, scratch, &z) < 0) fallback = -1;
          EVP_DecodeInit(ctx->base64);
          ctx->cont = fallback;
        } else {
          ctx->cont = i;
        }
      }
      if (ctx->tmp_len == 0) break;
      again = 0;
    } else {
      ctx->tmp_len += i;
    }
    int n = ctx->tmp_len;
    if (ctx->start != 0 && !unbroken(b)) {
      n = find_first_line(ctx, n);
      if (n < 0) {
        if (again > 0) continue;
        break;
      }
    } else if (ctx->start == 0 && n < kBlock && again > 0) {
      continue;
    }
    const int z = EVP_DecodeUpdate(ctx->base64, ctx->buf, &ctx->buf_len, ctx->tmp, n);
    ctx->tmp_len = 0;
    ctx->cont = z;
    ctx->buf_off = 0;
    if (z < 0) {
      fallback = ctx->start != 0 ? 0 : z;
      ctx->buf_len = 0;
      break;
    }
    ret += hand_over(ctx, out, outl);
  }
  BIO_copy_next_retry(b);
  return ret == 0 ? fallback : ret;
}

long b64_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_B64_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->cont = 1;
      ctx->start = 1;
      ctx->encode = kNone;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->cont <= 0 ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_WPENDING:
    case BIO_CTRL_PENDING: {
      check(ctx->buf_len >= ctx->buf_off, "assertion failed: ctx->buf_len >= ctx->buf_off");
      const long ret = ctx->buf_len - ctx->buf_off;
      if (ret > 0) return ret;
      if (cmd == BIO_CTRL_WPENDING && ctx->encode != kNone && EVP_ENCODE_CTX_num(ctx->base64) != 0) return 1;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    }
    case BIO_CTRL_FLUSH:
      return b64_flush(b, ctx, cmd, num, ptr);
    case BIO_C_DO_STATE_MACHINE:
      return krvn::bio::pass_state_machine(b, cmd, num, ptr);
    case BIO_CTRL_DUP:
      return 1;
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kBase64FilterMethod = {
    BIO_TYPE_BASE64,
    "base64 encoding",
    bwrite_conv,
    b64_write,
    bread_conv,
    b64_read,
    b64_puts,
    nullptr,
    b64_ctrl,
    b64_create,
    b64_destroy,
    krvn::bio::pass_callback_ctrl,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_base64(void) { return &kBase64FilterMethod; }
