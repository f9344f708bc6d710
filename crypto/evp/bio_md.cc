// The digest filter: everything written or read through it passes on
// unchanged and is hashed; the stream's gets takes the digest out. The
// stream's data pointer is the digest context itself, which the stream owns.
#include "include/internal/bio_filter.h"
#include "include/internal/bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"

namespace {

EVP_MD_CTX *ctx_of(BIO *b) { return static_cast<EVP_MD_CTX *>(b->method_data); }

// Hashing is what the filter is for: with no digest chosen nothing passes,
// so that a caller's retry cannot send the same bytes on twice.
bool can_hash(BIO *b) { return b->init == 0 || EVP_MD_CTX_get0_md(ctx_of(b)) != nullptr; }

int md_create(BIO *b) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  return krvn::bio::attach_state(b, ctx);
}

int md_destroy(BIO *b) {
  if (b == nullptr) return 0;
  EVP_MD_CTX_free(ctx_of(b));
  return krvn::bio::detach_state(b);
}

int md_read(BIO *b, char *out, int outl) {
  EVP_MD_CTX *ctx = ctx_of(b);
  if (out == nullptr || ctx == nullptr || b->next_bio == nullptr) return 0;
  if (!can_hash(b)) return -1;
  const int ret = BIO_read(b->next_bio, out, outl);
  if (b->init != 0 && ret > 0 && EVP_DigestUpdate(ctx, out, static_cast<size_t>(ret)) <= 0) return -1;
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

int md_write(BIO *b, const char *in, int inl) {
  if (in == nullptr || inl <= 0) return 0;
  EVP_MD_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || !can_hash(b)) return 0;
  int ret = 0;
  if (b->next_bio != nullptr) ret = BIO_write(b->next_bio, in, inl);
  if (b->init != 0 && ret > 0 && EVP_DigestUpdate(ctx, in, static_cast<size_t>(ret)) <= 0) {
    BIO_clear_retry_flags(b);
    return 0;
  }
  if (b->next_bio != nullptr) {
    BIO_clear_retry_flags(b);
    BIO_copy_next_retry(b);
  }
  return ret;
}

long md_ctrl(BIO *b, int cmd, long num, void *ptr) {
  EVP_MD_CTX *ctx = ctx_of(b);
  switch (cmd) {
    case BIO_CTRL_RESET: {
      if (b->init == 0) return 0;
      const int ret = EVP_DigestInit_ex(ctx, EVP_MD_CTX_get0_md(ctx), nullptr);
      if (ret <= 0) return ret;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    }
    case BIO_CTRL_DUP: {
      auto *dup = static_cast<BIO *>(ptr);
      auto *dctx = static_cast<EVP_MD_CTX *>(BIO_get_data(dup));
      return dctx != nullptr && EVP_MD_CTX_copy_ex(dctx, ctx) ? 1 : 0;
    }
    case BIO_C_DO_STATE_MACHINE:
      return krvn::bio::pass_state_machine(b, cmd, num, ptr);
    case BIO_C_SET_MD: {
      const int ret = EVP_DigestInit_ex(ctx, static_cast<const EVP_MD *>(ptr), nullptr);
      if (ret > 0) b->init = 1;
      return ret;
    }
    case BIO_C_GET_MD:
      if (b->init == 0) return 0;
      *static_cast<const EVP_MD **>(ptr) = EVP_MD_CTX_get0_md(ctx);
      return 1;
    case BIO_C_GET_MD_CTX:
      *static_cast<EVP_MD_CTX **>(ptr) = ctx;
      b->init = 1;
      return 1;
    case BIO_C_SET_MD_CTX: {
      if (b->init == 0) return 0;
      // Every context the stream holds is its own (made at creation or
      // handed over before), so the one replaced is released here.
      auto *given = static_cast<EVP_MD_CTX *>(ptr);
      if (given != ctx) EVP_MD_CTX_free(ctx);
      b->method_data = given;
      return 1;
    }
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

int md_gets(BIO *b, char *buf, int size) {
  EVP_MD_CTX *ctx = ctx_of(b);
  if (ctx == nullptr || EVP_MD_CTX_get_size_ex(ctx) > size) return 0;
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char *>(buf), &n) <= 0) return -1;
  return static_cast<int>(n);
}

constexpr BIO_METHOD kDigestFilterMethod = {
    BIO_TYPE_MD,
    "message digest",
    bwrite_conv,
    md_write,
    bread_conv,
    md_read,
    nullptr,
    md_gets,
    md_ctrl,
    md_create,
    md_destroy,
    krvn::bio::pass_callback_ctrl,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_md(void) { return &kDigestFilterMethod; }
