// The cipher filter: what is written is encrypted (or decrypted) on its way
// to the next stream, what is read is processed on its way back. The final
// block comes out at the end of input when reading and on a flush when
// writing.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/internal/bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "runtime/runtime.h"

namespace {

// Runs bytes through an EVP cipher between the caller and the next stream, with one BIO_ENC_CTX as
// the state of both directions. Processed bytes that could not be delivered wait in buf between
// buf_off and buf_len, and reads and writes deal with them first because the cipher's next output
// starts again at the front of buf. A read refills the raw input behind that area and finishes the
// cipher when the input ends. A write processes its input in pieces and leaves finishing to a
// flush. The cipher has to be chosen before data passes, normally through BIO_set_cipher.
constexpr int kReadSize = 4096;
// Reads that leave the caller less room than this go through the state's
// own area, so a decryption's extra block always has somewhere to land.
constexpr int kMinStep = 256;
constexpr int kMaxBlock = 32;
// 256 + 32 = 288 bytes: a step feeds in at most 256, and an update can give back up to one block
// more than it was fed. The output therefore ends before the raw input that starts at this offset.
constexpr int kReadArea = kMinStep + kMaxBlock;

struct BIO_ENC_CTX {
  // Equal offsets mean that nothing is waiting.
  int32_t buf_len;
  int32_t buf_off;
  // Positive while input may still come. At the end of input it takes the next stream's last
  // answer, zero or negative, which stops the read loop and answers BIO_CTRL_EOF.
  int32_t cont;
  // Set by a flush, not by reads: the final block of the written data has been made.
  int32_t finished;
  int32_t ok;
  EVP_CIPHER_CTX *cipher;
  // Raw input not yet processed; equal pointers make the next pass of the read loop refill it.
  unsigned char *read_start;
  unsigned char *read_end;
  // Reads split this into 288 bytes of output and 4096 of raw input. Writes use all 4384 bytes for
  // output, which holds a full 4096-byte piece and the extra block.
  unsigned char buf[kReadArea + kReadSize];
};

BIO_ENC_CTX *ctx_of(BIO *b) { return static_cast<BIO_ENC_CTX *>(b->method_data); }

int enc_create(BIO *b) {
  auto *ctx = static_cast<BIO_ENC_CTX *>(KRVN_zalloc(sizeof(BIO_ENC_CTX)));
  if (ctx == nullptr) return 0;
  ctx->cipher = EVP_CIPHER_CTX_new();
  if (ctx->cipher == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  ctx->cont = 1;
  ctx->ok = 1;
  // These point into the context's own buf, so the structure cannot be moved or copied byte by
  // byte.
  ctx->read_start = ctx->read_end = &ctx->buf[kReadArea];
  return krvn::bio::attach_state(b, ctx);
}

int enc_destroy(BIO *b) {
  if (b == nullptr) return 0;
  BIO_ENC_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  EVP_CIPHER_CTX_free(ctx->cipher);
  // Cleared as well as freed, since buf can hold plaintext whichever way the cipher runs.
  KRVN_clear_free(ctx, sizeof(BIO_ENC_CTX));
  return krvn::bio::detach_state(b);
}

int enc_read(BIO *b, char *out_chars, int outl) {
  BIO_ENC_CTX *ctx = ctx_of(b);
  BIO *next = b->next_bio;
  if (out_chars == nullptr || ctx == nullptr || next == nullptr) return 0;
  auto *out = reinterpret_cast<unsigned char *>(out_chars);
  int ret = 0;
  if (ctx->buf_len > 0) {
    const int i = std::min(outl, ctx->buf_len - ctx->buf_off);
    std::memcpy(out, &ctx->buf[ctx->buf_off], static_cast<size_t>(i));
    ret = i;
    out += i;
    outl -= i;
    ctx->buf_off += i;
    if (ctx->buf_len == ctx->buf_off) ctx->buf_len = ctx->buf_off = 0;
  }
  int blocksize = EVP_CIPHER_CTX_get_block_size(ctx->cipher);
  if (blocksize == 0) return 0;
  // A block size of 1 marks a stream cipher, which gives out as much as it is fed, so no room
  // needs to be held back below.
  if (blocksize == 1) blocksize = 0;

  while (outl > 0 && ctx->cont > 0) {
    int i;
    if (ctx->read_start == ctx->read_end) {
      ctx->read_start = ctx->read_end = &ctx->buf[kReadArea];
      i = BIO_read(next, ctx->read_start, kReadSize);
      if (i > 0) ctx->read_end += i;
    } else {
      i = static_cast<int>(ctx->read_end - ctx->read_start);
    }
    if (i <= 0) {
      // A retry is not the end of input: cont stays positive and the cipher is not finished, so a
      // later read goes on from here.
      if (BIO_should_retry(next)) {
        if (ret == 0) ret = i;
        break;
      }
      ctx->cont = i;
      ctx->ok = EVP_CipherFinal_ex(ctx->cipher, ctx->buf, &ctx->buf_len);
      if (ctx->ok <= 0) ctx->buf_len = 0;
      ctx->buf_off = 0;
    } else {
      if (outl > kMinStep) {
        // Output goes straight into the caller's buffer, with one block of room held back for what
        // the cipher kept from earlier input. With room for 1000 and a block of 16, at most 984
        // bytes go in, so no more than 1000 come out.
        const int j = std::min(i, outl - blocksize);
        int made = 0;
        if (!EVP_CipherUpdate(ctx->cipher, out, &made, ctx->read_start, j)) {
          BIO_clear_retry_flags(b);
          return 0;
        }
        ret += made;
        out += made;
        outl -= made;
        if (i == j) {
          ctx->read_start = ctx->read_end;
          continue;
        }
        ctx->read_start += j;
        i -= j;
      }
      i = std::min(i, kMinStep);
      if (!EVP_CipherUpdate(ctx->cipher, ctx->buf, &ctx->buf_len, ctx->read_start, i)) {
        BIO_clear_retry_flags(b);
        return 0;
      }
      ctx->read_start += i;
      ctx->cont = 1;
      // Input shorter than a block, or a block held back by a decryption, can yield nothing yet;
      // the loop goes on for more input.
      if (ctx->buf_len == 0) continue;
    }
    const int i2 = std::min(ctx->buf_len, outl);
    if (i2 <= 0) break;
    std::memcpy(out, ctx->buf, static_cast<size_t>(i2));
    ret += i2;
    // What did not fit waits for the next read: with 256 bytes made and room for 100, the offset
    // becomes 100 and 156 remain.
    ctx->buf_off = i2;
    outl -= i2;
    out += i2;
  }
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret == 0 ? ctx->cont : ret;
}

// Hands on what is processed and waiting; 0 once nothing waits, else the
// next stage's refusal.
int drain(BIO *b, BIO_ENC_CTX *ctx) {
  while (ctx->buf_len > ctx->buf_off) {
    const int i = BIO_write(b->next_bio, &ctx->buf[ctx->buf_off], ctx->buf_len - ctx->buf_off);
    if (i <= 0) {
      BIO_copy_next_retry(b);
      return i;
    }
    ctx->buf_off += i;
  }
  return 0;
}

int enc_write(BIO *b, const char *in_chars, int inl) {
  BIO_ENC_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  const int drained = drain(b, ctx);
  // A 0 from drain means either that nothing waits or that the next stage answered 0; the offsets
  // tell the two apart.
  if (drained < 0 || ctx->buf_len > ctx->buf_off) return drained;
  if (in_chars == nullptr || inl <= 0) return 0;
  const auto *in = reinterpret_cast<const unsigned char *>(in_chars);
  ctx->buf_off = 0;
  int left = inl;
  while (left > 0) {
    const int n = std::min(left, kReadSize);
    if (!EVP_CipherUpdate(ctx->cipher, ctx->buf, &ctx->buf_len, in, n)) {
      BIO_clear_retry_flags(b);
      ctx->ok = 0;
      return 0;
    }
    left -= n;
    in += n;
    ctx->buf_off = 0;
    // The current piece has already gone through the cipher and waits in buf, so it counts as
    // accepted. If the second piece of 10000 bytes is refused, 8192 is returned and the caller
    // must go on from there; sending that piece again would process it twice.
    if (drain(b, ctx) < 0 || ctx->buf_len > ctx->buf_off) return inl - left;
    ctx->buf_len = ctx->buf_off = 0;
  }
  BIO_copy_next_retry(b);
  return inl;
}

// Empties buf, finishes the cipher, then goes round again to send the final block before the flush
// is passed to the next stream.
long enc_flush(BIO *b, BIO_ENC_CTX *ctx, int cmd, long num, void *ptr) {
  for (;;) {
    while (ctx->buf_len != ctx->buf_off) {
      const int pending = ctx->buf_len - ctx->buf_off;
      const int i = enc_write(b, nullptr, 0);
      if (i < 0) return i;
      // No progress means that the next stage took nothing; without this exit the loop could
      // repeat the same write for ever.
      if (ctx->buf_len - ctx->buf_off >= pending) return i;
    }
    if (ctx->finished != 0) {
      const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(b);
      return ret;
    }
    // Set before the cipher is finished, so the final step runs once until a reset, whatever its
    // result.
    ctx->finished = 1;
    ctx->buf_off = 0;
    ctx->ok = EVP_CipherFinal_ex(ctx->cipher, ctx->buf, &ctx->buf_len);
    if (ctx->ok <= 0) {
      ctx->buf_len = 0;
      return ctx->ok;
    }
  }
}

long enc_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_ENC_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->ok = 1;
      ctx->finished = 0;
      // Null arguments keep the cipher, key and IV already set; only the processing starts afresh,
      // in the same direction.
      if (!EVP_CipherInit_ex(ctx->cipher, nullptr, nullptr, nullptr, nullptr,
                             EVP_CIPHER_CTX_is_encrypting(ctx->cipher)))
        return 0;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->cont <= 0 ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_PENDING:
    case BIO_CTRL_WPENDING: {
      const long ret = ctx->buf_len - ctx->buf_off;
      return ret > 0 ? ret : BIO_ctrl(b->next_bio, cmd, num, ptr);
    }
    case BIO_CTRL_FLUSH:
      return enc_flush(b, ctx, cmd, num, ptr);
    case BIO_C_GET_CIPHER_STATUS:
      return ctx->ok;
    case BIO_C_DO_STATE_MACHINE:
      return krvn::bio::pass_state_machine(b, cmd, num, ptr);
    case BIO_C_GET_CIPHER_CTX:
      *static_cast<EVP_CIPHER_CTX **>(ptr) = ctx->cipher;
      // The caller can now set up the cipher directly on the context, without BIO_set_cipher, so
      // the stream counts as initialised from here. The context still belongs to the stream.
      b->init = 1;
      return 1;
    case BIO_CTRL_DUP: {
      auto *dup = static_cast<BIO *>(ptr);
      BIO_ENC_CTX *dctx = ctx_of(dup);
      // The duplicate's own context (made at its creation) takes the copy.
      const int ret = dctx != nullptr ? EVP_CIPHER_CTX_copy(dctx->cipher, ctx->cipher) : 0;
      if (ret > 0) dup->init = 1;
      return ret;
    }
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kCipherFilterMethod = {
    BIO_TYPE_CIPHER,
    "cipher",
    bwrite_conv,
    enc_write,
    bread_conv,
    enc_read,
    nullptr,
    nullptr,
    enc_ctrl,
    enc_create,
    enc_destroy,
    krvn::bio::pass_callback_ctrl,
    nullptr,
    nullptr,
};

// The stream's callback sees the set-up as a control call of its own,
// before (and may veto it) and after.
long set_callback(BIO *b, int oper, const EVP_CIPHER *c, int enc, long inret) {
  const char *argp = reinterpret_cast<const char *>(c);
  // callback_ex wins when both are set. inret reaches only the other form; this one is given 1.
  if (b->callback_ex != nullptr)
    return krvn_call(b->callback_ex, b, oper, argp, size_t{0}, BIO_CTRL_SET, static_cast<long>(enc), 1,
                     static_cast<size_t *>(nullptr));
  return krvn_call(b->callback, b, oper, argp, BIO_CTRL_SET, static_cast<long>(enc), inret);
}

}  // namespace

extern "C" {

const BIO_METHOD *BIO_f_cipher(void) { return &kCipherFilterMethod; }

int BIO_set_cipher(BIO *b, const EVP_CIPHER *c, const unsigned char *k, const unsigned char *i, int enc) {
  // Any stage may be handed in, and another kind's state is not ours to
  // write through.
  if (b == nullptr || b->method != &kCipherFilterMethod) return 0;
  BIO_ENC_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  const bool callback = b->callback_ex != nullptr || b->callback != nullptr;
  if (callback && set_callback(b, BIO_CB_CTRL, c, enc, 0L) <= 0) return 0;
  b->init = 1;
  if (!EVP_CipherInit_ex(ctx->cipher, c, nullptr, k, i, enc)) return 0;
  // The callback's answer becomes the result, so it can still turn a successful set-up into a
  // failure.
  if (callback) return static_cast<int>(set_callback(b, BIO_CB_return(BIO_CB_CTRL), c, enc, 1L));
  return 1;
}

}  // extern "C"
