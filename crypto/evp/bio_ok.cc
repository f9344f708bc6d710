// The reliable filter: what is written leaves in blocks of up to 4096
// bytes, each followed by a digest that chains on from the header and all
// blocks before it; the reader hands over only blocks whose digest checks.
// The header proves both ends use the same digest: its nonce becomes the
// digest's starting state, so the digest must keep its state in the
// envelope context.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/internal/bio.h"
#include "include/internal/byte_order.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"

namespace {

constexpr uint32_t kBlockContents = 4096;
constexpr uint32_t kLengthField = 4;
constexpr uint32_t kFullBlock = kBlockContents + kLengthField;
constexpr uint32_t kBufSize = kFullBlock + 3 * EVP_MAX_MD_SIZE;

constexpr char kHeaderText[] = "Every reliable stream starts with this checked text.";
static_assert(sizeof(kHeaderText) - 1 == 52, "both ends hash the same 52 bytes");

struct BIO_OK_CTX {
  uint32_t buf_len;
  uint32_t buf_off;
  uint32_t buf_len_save;
  uint32_t buf_off_save;
  int32_t cont;
  int32_t finished;
  EVP_MD_CTX *md;
  int32_t blockout;
  int32_t sigio;
  unsigned char buf[kBufSize];
};

BIO_OK_CTX *ctx_of(BIO *b) { return static_cast<BIO_OK_CTX *>(b->method_data); }

// The digest's output size, or 0 for none the buffer has room for.
uint32_t digest_size(const BIO_OK_CTX *ctx) {
  const int n = EVP_MD_get_size(EVP_MD_CTX_get0_md(ctx->md));
  return n > 0 && n <= EVP_MAX_MD_SIZE ? static_cast<uint32_t>(n) : 0;
}

// The per-digest state the nonce goes into; null when the digest keeps
// none in the context (provider digests) or less than a nonce's worth.
unsigned char *nonce_state(const BIO_OK_CTX *ctx, uint32_t md_size) {
  auto *state = static_cast<unsigned char *>(EVP_MD_CTX_get0_md_data(ctx->md));
  const int room = EVP_MD_meth_get_app_datasize(EVP_MD_CTX_get0_md(ctx->md));
  return state != nullptr && room >= static_cast<int>(md_size) ? state : nullptr;
}

// Both ends start the digest from the nonce and hash the fixed text.
bool header_digest(BIO_OK_CTX *ctx, uint32_t md_size, unsigned char *nonce, bool fresh_nonce,
                   unsigned char *out) {
  if (EVP_DigestInit_ex(ctx->md, EVP_MD_CTX_get0_md(ctx->md), nullptr) <= 0) return false;
  unsigned char *state = nonce_state(ctx, md_size);
  if (state == nullptr) {
    ctx->cont = 0;
    return false;
  }
  if (fresh_nonce) {
    if (RAND_bytes(state, static_cast<int>(md_size)) <= 0) return false;
    std::memcpy(nonce, state, md_size);
  } else {
    std::memcpy(state, nonce, md_size);
  }
  return EVP_DigestUpdate(ctx->md, kHeaderText, sizeof(kHeaderText) - 1) > 0 &&
         EVP_DigestFinal_ex(ctx->md, out, nullptr) > 0;
}

// Each block's digest continues from where the previous finish left it.
bool chained_digest(BIO_OK_CTX *ctx, const unsigned char *data, uint32_t n, unsigned char *out) {
  return EVP_DigestUpdate(ctx->md, data, n) > 0 && EVP_DigestFinal_ex(ctx->md, out, nullptr) > 0;
}

int fail(BIO *b) {
  BIO_clear_retry_flags(b);
  return 0;
}

int sig_out(BIO *b) {
  BIO_OK_CTX *ctx = ctx_of(b);
  const uint32_t md_size = digest_size(ctx);
  if (md_size == 0) return fail(b);
  if (ctx->buf_len + 2 * md_size > kBlockContents) return 1;
  unsigned char *at = &ctx->buf[ctx->buf_len];
  if (!header_digest(ctx, md_size, at, true, at + md_size)) return fail(b);
  ctx->buf_len += 2 * md_size;
  ctx->sigio = 0;
  ctx->blockout = 1;
  return 1;
}

int block_out(BIO *b) {
  BIO_OK_CTX *ctx = ctx_of(b);
  const uint32_t md_size = digest_size(ctx);
  if (md_size == 0) return fail(b);
  const uint32_t tl = ctx->buf_len - kLengthField;
  krvn::store_be32(ctx->buf, tl);
  if (!chained_digest(ctx, &ctx->buf[kLengthField], tl, &ctx->buf[ctx->buf_len])) return fail(b);
  ctx->buf_len += md_size;
  ctx->blockout = 1;
  return 1;
}

int sig_in(BIO *b) {
  BIO_OK_CTX *ctx = ctx_of(b);
  const uint32_t md_size = digest_size(ctx);
  if (md_size == 0) return fail(b);
  if (ctx->buf_len - ctx->buf_off < 2 * md_size) return 1;
  unsigned char want[EVP_MAX_MD_SIZE];
  if (!header_digest(ctx, md_size, &ctx->buf[ctx->buf_off], false, want)) return fail(b);
  ctx->buf_off += md_size;
  const bool match = CRYPTO_memcmp(want, &ctx->buf[ctx->buf_off], md_size) == 0;
  ctx->buf_off += md_size;
  if (!match) {
    ctx->cont = 0;
    return 1;
  }
  ctx->sigio = 0;
  std::memmove(ctx->buf, &ctx->buf[ctx->buf_off], ctx->buf_len - ctx->buf_off);
  ctx->buf_len -= ctx->buf_off;
  ctx->buf_off = 0;
  return 1;
}

int block_in(BIO *b) {
  BIO_OK_CTX *ctx = ctx_of(b);
  const uint32_t md_size = digest_size(ctx);
  if (md_size == 0) return fail(b);
  if (ctx->buf_len < kLengthField) return 1;
  const uint32_t tl = krvn::load_be32(ctx->buf);
  // No writer makes a longer block, and one could never fit the buffer.
  if (tl > kBlockContents) {
    ctx->cont = 0;
    return 1;
  }
  if (ctx->buf_len < tl + kLengthField + md_size) return 1;
  unsigned char want[EVP_MAX_MD_SIZE];
  if (!chained_digest(ctx, &ctx->buf[kLengthField], tl, want)) return fail(b);
  if (CRYPTO_memcmp(want, &ctx->buf[kLengthField + tl], md_size) != 0) {
    ctx->cont = 0;
    return 1;
  }
  ctx->buf_off_save = tl + kLengthField + md_size;
  ctx->buf_len_save = ctx->buf_len;
  ctx->buf_off = kLengthField;
  ctx->buf_len = tl + kLengthField;
  ctx->blockout = 1;
  return 1;
}

// The header while it is due, then the block the buffer holds.
int check_in(BIO *b) {
  BIO_OK_CTX *ctx = ctx_of(b);
  if (ctx->sigio != 0 && !sig_in(b)) return 0;
  if (ctx->sigio == 0 && ctx->cont > 0 && !block_in(b)) return 0;
  return 1;
}

int ok_create(BIO *b) {
  auto *ctx = static_cast<BIO_OK_CTX *>(KRVN_zalloc(sizeof(BIO_OK_CTX)));
  if (ctx == nullptr) return 0;
  ctx->cont = 1;
  ctx->sigio = 1;
  ctx->md = EVP_MD_CTX_new();
  if (ctx->md == nullptr) {
    KRVN_free(ctx);
    return 0;
  }
  // Uninitialised until a digest is set: nothing may pass unchecked.
  b->method_data = ctx;
  b->init = 0;
  b->flags = 0;
  return 1;
}

int ok_destroy(BIO *b) {
  if (b == nullptr) return 0;
  BIO_OK_CTX *ctx = ctx_of(b);
  if (ctx != nullptr) {
    EVP_MD_CTX_free(ctx->md);
    KRVN_clear_free(ctx, sizeof(BIO_OK_CTX));
  }
  return krvn::bio::detach_state(b);
}

int ok_read(BIO *b, char *out_chars, int outl) {
  BIO_OK_CTX *ctx = ctx_of(b);
  if (out_chars == nullptr || ctx == nullptr || b->next_bio == nullptr || b->init == 0) return 0;
  auto *out = reinterpret_cast<unsigned char *>(out_chars);
  int ret = 0;
  while (outl > 0) {
    if (ctx->blockout != 0) {
      const uint32_t i = std::min(static_cast<uint32_t>(outl), ctx->buf_len - ctx->buf_off);
      std::memcpy(out, &ctx->buf[ctx->buf_off], i);
      out += i;
      outl -= static_cast<int>(i);
      ret += static_cast<int>(i);
      ctx->buf_off += i;
      if (ctx->buf_len == ctx->buf_off) {
        ctx->buf_off = 0;
        if (ctx->buf_len_save > ctx->buf_off_save) {
          ctx->buf_len = ctx->buf_len_save - ctx->buf_off_save;
          std::memmove(ctx->buf, &ctx->buf[ctx->buf_off_save], ctx->buf_len);
        } else {
          ctx->buf_len = 0;
        }
        ctx->blockout = 0;
      }
    }
    if (outl == 0 || ctx->cont <= 0) break;
    // A whole block may already be in the buffer behind the one handed over.
    if (ctx->buf_len > 0) {
      if (!check_in(b)) return 0;
      if (ctx->blockout != 0) continue;
      if (ctx->cont <= 0) break;
    }
    const int n = BIO_read(b->next_bio, &ctx->buf[ctx->buf_len], static_cast<int>(kBufSize - ctx->buf_len));
    if (n <= 0) break;
    ctx->buf_len += static_cast<uint32_t>(n);
    if (!check_in(b)) return 0;
    if (ctx->cont <= 0) break;
  }
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

int ok_write(BIO *b, const char *in_chars, int inl) {
  BIO_OK_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || b->next_bio == nullptr || b->init == 0) return 0;
  if (ctx->sigio != 0 && !sig_out(b)) return 0;
  const auto *in = reinterpret_cast<const unsigned char *>(in_chars);
  int taken = 0;
  do {
    BIO_clear_retry_flags(b);
    while (ctx->blockout != 0 && ctx->buf_off < ctx->buf_len) {
      const int i = BIO_write(b->next_bio, &ctx->buf[ctx->buf_off], static_cast<int>(ctx->buf_len - ctx->buf_off));
      if (i <= 0) {
        BIO_copy_next_retry(b);
        if (!BIO_should_retry(b)) ctx->cont = 0;
        // Bytes already framed are the stream's now: telling the caller
        // otherwise would have them sent twice.
        return taken > 0 ? taken : i;
      }
      ctx->buf_off += static_cast<uint32_t>(i);
    }
    ctx->blockout = 0;
    if (ctx->buf_len == ctx->buf_off) {
      ctx->buf_len = kLengthField;
      ctx->buf_off = 0;
    }
    if (in == nullptr || inl <= 0) return 0;
    const uint32_t n = std::min(static_cast<uint32_t>(inl - taken), kFullBlock - ctx->buf_len);
    std::memcpy(&ctx->buf[ctx->buf_len], in + taken, n);
    ctx->buf_len += n;
    taken += static_cast<int>(n);
    if (ctx->buf_len >= kFullBlock && !block_out(b)) return 0;
  } while (taken < inl);
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return inl;
}

long ok_flush(BIO *b, BIO_OK_CTX *ctx, int cmd, long num, void *ptr) {
  // With no length field reserved (nothing written since the last flush or
  // reset) there is no block to close, and nothing is sent.
  if (ctx->blockout == 0 && ctx->buf_len >= kLengthField && !block_out(b)) return 0;
  long outcome = 1;
  while (ctx->blockout != 0) {
    const int i = ok_write(b, nullptr, 0);
    // The block stays ready for the flush the caller retries.
    if (i < 0 && BIO_should_retry(b)) return i;
    if (i < 0 || ctx->blockout != 0) {
      outcome = i;
      break;
    }
  }
  ctx->finished = 1;
  ctx->buf_off = ctx->buf_len = 0;
  ctx->cont = static_cast<int32_t>(outcome);
  // A next stage that took nothing would have the flush repeat for ever.
  if (outcome <= 0) return outcome;
  const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
  BIO_copy_next_retry(b);
  return ret;
}

long ok_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_OK_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->buf_len = ctx->buf_off = ctx->buf_len_save = ctx->buf_off_save = 0;
      ctx->cont = 1;
      ctx->finished = 0;
      ctx->blockout = 0;
      ctx->sigio = 1;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->cont <= 0 ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_PENDING:
    case BIO_CTRL_WPENDING:
      if (ctx->blockout != 0 && ctx->buf_len > ctx->buf_off) return ctx->buf_len - ctx->buf_off;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_FLUSH:
      return ok_flush(b, ctx, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->cont;
    case BIO_C_DO_STATE_MACHINE:
      return krvn::bio::pass_state_machine(b, cmd, num, ptr);
    case BIO_C_SET_MD:
      if (EVP_DigestInit_ex(ctx->md, static_cast<const EVP_MD *>(ptr), nullptr) <= 0) return 0;
      // A digest whose state is not in the context cannot carry the nonce:
      // the stream is unusable with it and says so.
      if (digest_size(ctx) == 0 || nonce_state(ctx, digest_size(ctx)) == nullptr) {
        ctx->cont = 0;
        return 0;
      }
      b->init = 1;
      return 1;
    case BIO_C_GET_MD:
      if (b->init == 0) return 0;
      *static_cast<const EVP_MD **>(ptr) = EVP_MD_CTX_get0_md(ctx->md);
      return 1;
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kReliableFilterMethod = {
    BIO_TYPE_CIPHER,
    "reliable",
    bwrite_conv,
    ok_write,
    bread_conv,
    ok_read,
    nullptr,
    nullptr,
    ok_ctrl,
    ok_create,
    ok_destroy,
    krvn::bio::pass_callback_ctrl,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_reliable(void) { return &kReliableFilterMethod; }
