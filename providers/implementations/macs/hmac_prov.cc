// HMAC over any digest named by "digest", and its TLS mode: on a duplicate
// whose "tls-data-size" is set, the first 13-byte update is the record's
// MAC header and each later update computes the MAC of a decrypted CBC
// record in constant time, whatever the secret length of its payload.
#include <cstring>

#include "include/internal/constant_time.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/ciphers/ssl3_cbc.h"
#include "providers/implementations/macs/maccommon.h"
#include "providers/implementations/macs/macs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr size_t kTlsHeaderSize = 13;

struct HmacCtx {
  void *provctx;
  HMAC_CTX *ctx;
  PROV_DIGEST digest;
  unsigned char *key;  // secure memory, at least 1 byte
  size_t keylen;
  size_t tls_data_size;  // 0: normal mode
  unsigned char tls_header[kTlsHeaderSize];
  int tls_header_set;
  unsigned char tls_mac_out[EVP_MAX_MD_SIZE];
  size_t tls_mac_out_size;
};

void drop_key(HmacCtx *ctx) {
  if (ctx->key != nullptr) KRVN_secure_clear_free(ctx->key, static_cast<uint32_t>(ctx->keylen > 0 ? ctx->keylen : 1));
  ctx->key = nullptr;
  ctx->keylen = 0;
}

void hmac_free(void *vctx) {
  HmacCtx *ctx = static_cast<HmacCtx *>(vctx);
  if (ctx == nullptr) return;
  HMAC_CTX_free(ctx->ctx);
  krvn_prov_digest_reset(&ctx->digest);
  drop_key(ctx);
  KRVN_clear_free(ctx, sizeof(HmacCtx));
}

void *hmac_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  HmacCtx *ctx = static_cast<HmacCtx *>(KRVN_zalloc(sizeof(HmacCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->ctx = HMAC_CTX_new();
  if (ctx->ctx == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  ctx->provctx = provctx;
  return ctx;
}

void *hmac_dup(void *vsrc) {
  if (!krvn_prov_is_running()) return nullptr;
  HmacCtx *src = static_cast<HmacCtx *>(vsrc);
  HmacCtx *dst = static_cast<HmacCtx *>(hmac_new(src->provctx));
  if (dst == nullptr) return nullptr;
  HMAC_CTX *running = dst->ctx;
  *dst = *src;
  dst->ctx = running;
  dst->key = nullptr;
  dst->keylen = 0;
  dst->digest = PROV_DIGEST{};
  if (!HMAC_CTX_copy(dst->ctx, src->ctx) || !krvn_prov_digest_copy(&dst->digest, &src->digest)) {
    hmac_free(dst);
    return nullptr;
  }
  if (src->key != nullptr) {
    dst->key = static_cast<unsigned char *>(KRVN_secure_zalloc(static_cast<uint32_t>(src->keylen > 0 ? src->keylen : 1)));
    if (dst->key == nullptr) {
      hmac_free(dst);
      return nullptr;
    }
    std::memcpy(dst->key, src->key, src->keylen);
    dst->keylen = src->keylen;
  }
  return dst;
}

// The key is kept for the TLS mode, which hashes it block by block itself.
int hmac_setkey(HmacCtx *ctx, const unsigned char *key, size_t keylen) {
  drop_key(ctx);
  ctx->key = static_cast<unsigned char *>(KRVN_secure_zalloc(static_cast<uint32_t>(keylen > 0 ? keylen : 1)));
  if (ctx->key == nullptr) return 0;
  if (keylen != 0) std::memcpy(ctx->key, key, keylen);
  ctx->keylen = keylen;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (key != nullptr || (ctx->tls_data_size == 0 && md != nullptr))
    return HMAC_Init_ex(ctx->ctx, ctx->key, static_cast<int>(ctx->keylen), md, krvn_prov_digest_engine(&ctx->digest));
  return 1;
}

int hmac_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  HmacCtx *ctx = static_cast<HmacCtx *>(vctx);
  if (params == nullptr || params->key == nullptr) return 1;
  if (!krvn_prov_digest_load_from_params(&ctx->digest, params,
                                         krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(ctx->provctx))))
    return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    if (!hmac_setkey(ctx, static_cast<const unsigned char *>(p->data), p->data_size)) return 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_TLS_DATA_SIZE);
  if (p != nullptr && !KRVN_PARAM_get_size_t(p, &ctx->tls_data_size)) return 0;
  return 1;
}

int hmac_init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  HmacCtx *ctx = static_cast<HmacCtx *>(vctx);
  if (!krvn_prov_is_running() || !hmac_set_ctx_params(ctx, params)) return 0;
  if (key != nullptr) return hmac_setkey(ctx, key, keylen);
  return HMAC_Init_ex(ctx->ctx, nullptr, 0, nullptr, nullptr);
}

int hmac_update(void *vctx, const unsigned char *data, size_t datalen) {
  HmacCtx *ctx = static_cast<HmacCtx *>(vctx);
  if (ctx->tls_data_size == 0) return HMAC_Update(ctx->ctx, data, datalen);
  if (!ctx->tls_header_set) {
    if (datalen != kTlsHeaderSize) return 0;
    std::memcpy(ctx->tls_header, data, kTlsHeaderSize);
    ctx->tls_header_set = 1;
    return 1;
  }
  // datalen is the record's length without its padding: as secret as the
  // padding. A length beyond the record is refused without a branch on it,
  // the digest running over the record's public size either way.
  const size_t too_long = krvn::ct::lt<size_t>(ctx->tls_data_size, datalen);
  datalen = krvn::ct::select<size_t>(too_long, ctx->tls_data_size, datalen);
  const int ok = ssl3_cbc_digest_record(krvn_prov_digest_md(&ctx->digest), ctx->tls_mac_out, &ctx->tls_mac_out_size,
                                        ctx->tls_header, data, datalen, ctx->tls_data_size, ctx->key, ctx->keylen, 0);
  return krvn::ct::declassify(static_cast<size_t>(ok > 0) & ~too_long) != 0 ? 1 : 0;
}

// A buffer with less room than the MAC is refused before anything is
// written.
int hmac_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
  HmacCtx *ctx = static_cast<HmacCtx *>(vctx);
  if (!krvn_prov_is_running()) return 0;
  if (ctx->tls_data_size > 0) {
    if (ctx->tls_mac_out_size == 0 || outsize < ctx->tls_mac_out_size) return 0;
    if (outl != nullptr) *outl = ctx->tls_mac_out_size;
    std::memcpy(out, ctx->tls_mac_out, ctx->tls_mac_out_size);
    return 1;
  }
  // The envelope has already held the buffer against the size it asked
  // for, and that question recorded the missing digest; this guard is for
  // callers of the table itself and adds no second record of it.
  const EVP_MD *md = HMAC_CTX_get_md(ctx->ctx);
  if (md != nullptr && outsize < static_cast<size_t>(EVP_MD_get_size(md))) return 0;
  unsigned int hlen = 0;
  if (!HMAC_Final(ctx->ctx, out, &hlen)) return 0;
  if (outl != nullptr) *outl = hlen;
  return 1;
}

int hmac_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  HmacCtx *ctx = static_cast<HmacCtx *>(vctx);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, HMAC_size(ctx->ctx))) return 0;
  p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_BLOCK_SIZE);
  if (p != nullptr) {
    const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
    if (!KRVN_PARAM_set_int(p, md != nullptr ? EVP_MD_get_block_size(md) : 0)) return 0;
  }
  return 1;
}

const KRVN_PARAM *hmac_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_MAC_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(KRVN_MAC_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_MAC_PARAM_DIGEST_NOINIT, KRVN_PARAM_INTEGER, sizeof(int)),
      param_descr(KRVN_MAC_PARAM_DIGEST_ONESHOT, KRVN_PARAM_INTEGER, sizeof(int)),
      param_descr(KRVN_MAC_PARAM_TLS_DATA_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
      param_end()};
  return known;
}

}  // namespace

extern "C" const KRVN_DISPATCH krvn_hmac_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, hmac_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, hmac_dup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, hmac_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, hmac_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, hmac_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, hmac_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS, krvn::prov::size_and_block_size_gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_CTX_PARAMS, hmac_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, hmac_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, hmac_set_ctx_params),
    KRVN_DISPATCH_END,
};
