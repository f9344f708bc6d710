// Compression contexts over a method record, and the built-in list of
// methods offered to TLS (empty while no method family is available).
#include <cstdint>

#include "runtime/runtime.h"
#include "include/internal/comp.h"
#include "include/korvane/comp.h"
#include "include/korvane/crypto.h"

namespace {

int compare_entries(const void *a, const void *b) {
  return krvn_comp_id_cmp(static_cast<const SSL_COMP *const *>(a),
                          static_cast<const SSL_COMP *const *>(b));
}

void free_entry(void *entry) { KRVN_free(entry); }

}  // namespace

extern "C" {

COMP_CTX *COMP_CTX_new(COMP_METHOD *meth) {
  if (meth == nullptr) return nullptr;
  auto *ctx = static_cast<COMP_CTX *>(KRVN_zalloc(sizeof(COMP_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->meth = meth;
  if (meth->init != nullptr && krvn_call(meth->init, ctx) == 0) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

const COMP_METHOD *COMP_CTX_get_method(const COMP_CTX *ctx) { return ctx->meth; }

int COMP_CTX_get_type(const COMP_CTX *comp) { return comp->meth != nullptr ? comp->meth->type : 0; }

int COMP_get_type(const COMP_METHOD *meth) { return meth != nullptr ? meth->type : 0; }

const char *COMP_get_name(const COMP_METHOD *meth) { return meth != nullptr ? meth->name : nullptr; }

void COMP_CTX_free(COMP_CTX *ctx) {
  if (ctx == nullptr) return;
  if (ctx->meth->finish != nullptr) krvn_call(ctx->meth->finish, ctx);
  KRVN_free(ctx);
}

int COMP_compress_block(COMP_CTX *ctx, unsigned char *out, int olen, unsigned char *in, int ilen) {
  if (ctx->meth->compress == nullptr) return -1;
  const int ret = krvn_call(ctx->meth->compress, ctx, out, static_cast<unsigned int>(olen), in,
                            static_cast<unsigned int>(ilen));
  if (ret > 0) {
    ctx->compress_in += static_cast<uint32_t>(ilen);
    ctx->compress_out += static_cast<uint32_t>(ret);
  }
  return ret;
}

int COMP_expand_block(COMP_CTX *ctx, unsigned char *out, int olen, unsigned char *in, int ilen) {
  if (ctx->meth->expand == nullptr) return -1;
  const int ret = krvn_call(ctx->meth->expand, ctx, out, static_cast<unsigned int>(olen), in,
                            static_cast<unsigned int>(ilen));
  if (ret > 0) {
    ctx->expand_in += static_cast<uint32_t>(ilen);
    ctx->expand_out += static_cast<uint32_t>(ret);
  }
  return ret;
}

int krvn_comp_id_cmp(const SSL_COMP *const *a, const SSL_COMP *const *b) {
  return (*a)->id - (*b)->id;
}

KORVANE_STACK *krvn_load_builtin_compressions(void) {
  COMP_METHOD *method = COMP_zlib();
  KORVANE_STACK *methods = KORVANE_sk_new(compare_entries);
  if (methods != nullptr && COMP_get_type(method) != 0) {
    auto *entry = static_cast<SSL_COMP *>(KRVN_malloc(sizeof(SSL_COMP)));
    if (entry != nullptr) {
      entry->id = 1;  // DEFLATE's TLS compression identifier
      entry->name = COMP_get_name(method);
      entry->method = method;
      if (!KORVANE_sk_push(methods, entry)) KRVN_free(entry);
    }
  }
  return methods;
}

void krvn_free_compression_methods_int(KORVANE_STACK *methods) {
  KORVANE_sk_pop_free(methods, free_entry);
}

}  // extern "C"
