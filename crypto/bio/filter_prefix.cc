// The prefix filter: every output line starts with a prefix text and an
// indent of blanks. Only the size-length forms are filled.
#include <cstdint>
#include <cstring>

#include "include/internal/bio_filter.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

// Writes a prefix text and a run of blanks to the next BIO ahead of each output line, and passes
// the line's own bytes on unchanged. linestart carries the position between writes: it is 1 when
// the next byte begins a line, so a line split over several writes is prefixed once. prefix_puts
// goes through prefix_write, and a reset or seek sets linestart back to 1. The context owns its
// prefix string, which prefix_ctrl replaces.
struct PREFIX_CTX {
  char *prefix;
  uint32_t indent;
  int32_t linestart;
};

PREFIX_CTX *ctx_of(BIO *b) { return static_cast<PREFIX_CTX *>(b->method_data); }

int prefix_create(BIO *b) {
  auto *ctx = static_cast<PREFIX_CTX *>(KRVN_zalloc(sizeof(PREFIX_CTX)));
  if (ctx == nullptr) return 0;
  ctx->prefix = nullptr;
  ctx->indent = 0;
  ctx->linestart = 1;
  return krvn::bio::attach_state(b, ctx);
}

int prefix_destroy(BIO *b) {
  if (b == nullptr) return 0;
  PREFIX_CTX *ctx = ctx_of(b);
  if (ctx != nullptr) {
    KRVN_free(ctx->prefix);
    KRVN_free(ctx);
  }
  return krvn::bio::detach_state(b);
}

int prefix_read(BIO *b, char *out, size_t outl, size_t *numread) {
  return BIO_read_ex(b->next_bio, out, outl, numread);
}

int prefix_write(BIO *b, const char *in, size_t inl, size_t *numwritten) {
  PREFIX_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return 0;
  if ((ctx->prefix == nullptr || ctx->prefix[0] == '\0') && ctx->indent == 0) {
    // linestart is tracked even while there is nothing to insert, so that a prefix set later knows
    // whether output stands at the start of a line.
    if (inl > 0) ctx->linestart = in[inl - 1] == '\n' ? 1 : 0;
    return BIO_write_ex(b->next_bio, in, inl, numwritten);
  }
  *numwritten = 0;
  while (inl > 0) {
    if (ctx->linestart) {
      size_t ignored;
      if (ctx->prefix != nullptr && ctx->prefix[0] != '\0' &&
          !BIO_write_ex(b->next_bio, ctx->prefix, std::strlen(ctx->prefix), &ignored))
        return 0;
      const int blanks = ctx->indent > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX
                                                                       : static_cast<int>(ctx->indent);
      // An empty string padded to the given width prints just the blanks: indent 4 gives four, 0
      // gives none.
      BIO_printf(b->next_bio, "%*s", blanks, "");
      // Cleared before the line's bytes are written, so a retry after a failed write does not
      // insert the prefix again.
      ctx->linestart = 0;
    }
    const void *nl = std::memchr(in, '\n', inl);
    // "ab\ncd" is cut into 3 and 2 bytes, so that the second line gets its own prefix.
    size_t piece = nl != nullptr ? static_cast<size_t>(static_cast<const char *>(nl) - in) + 1 : inl;
    while (piece > 0) {
      size_t put = 0;
      if (!BIO_write_ex(b->next_bio, in, piece, &put)) return 0;
      in += put;
      inl -= put;
      piece -= put;
      *numwritten += put;
    }
    // The piece held at least one byte, so in[-1] is its last one.
    if (in[-1] == '\n') ctx->linestart = 1;
  }
  return 1;
}

int prefix_puts(BIO *b, const char *str) {
  if (str == nullptr) return 0;
  size_t written = 0;
  // written counts the caller's bytes alone, without prefixes and blanks.
  if (!prefix_write(b, str, std::strlen(str), &written)) return -1;
  return written > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(written);
}

int prefix_gets(BIO *b, char *buf, int size) { return BIO_gets(b->next_bio, buf, size); }

long prefix_ctrl(BIO *b, int cmd, long num, void *ptr) {
  if (b == nullptr) return -1;
  PREFIX_CTX *ctx = ctx_of(b);
  if (ctx == nullptr) return -1;
  switch (cmd) {
    case BIO_CTRL_SET_PREFIX:
      // The old prefix is gone whatever follows: a null ptr leaves none, and so does a failed
      // copy, which returns 0.
      KRVN_free(ctx->prefix);
      ctx->prefix = nullptr;
      if (ptr == nullptr) return 1;
      ctx->prefix = KRVN_strdup(static_cast<const char *>(ptr));
      return ctx->prefix != nullptr ? 1 : 0;
    case BIO_CTRL_SET_INDENT:
      if (num < 0) return 0;
      ctx->indent = num > static_cast<long>(INT32_MAX) ? static_cast<uint32_t>(INT32_MAX)
                                                       : static_cast<uint32_t>(num);
      return 1;
    case BIO_CTRL_GET_INDENT:
      return static_cast<long>(ctx->indent);
    case BIO_CTRL_RESET:
    case BIO_C_FILE_SEEK:
      ctx->linestart = 1;
      return krvn::bio::pass_on(b, cmd, num, ptr);
    default:
      return krvn::bio::pass_on(b, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kPrefixMethod = {
    BIO_TYPE_PREFIX, "prefix",    prefix_write,   nullptr,       prefix_read,    nullptr,
    prefix_puts,     prefix_gets, prefix_ctrl,    prefix_create, prefix_destroy,
    krvn::bio::pass_callback_ctrl, nullptr,       nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_f_prefix(void) { return &kPrefixMethod; }
