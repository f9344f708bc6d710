// RC4 with HMAC-MD5 in one pass, for TLS records: each record's 13-byte
// MAC header comes first ("tlsaad"), then one call over the payload and 16
// bytes for the MAC. Encryption appends the MAC; decryption checks it in
// constant time and hands out nothing of a record that fails.
#include "include/internal/err.h"
#include "include/korvane/md5.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_rc4.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "providers/implementations/digests/digestcommon.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr size_t kMacSize = MD5_DIGEST_LENGTH;
constexpr size_t kAadSize = 13;
constexpr size_t kNoPayload = ~size_t{0};

struct PROV_RC4_HMAC_MD5_CTX {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    RC4_KEY ks;
  } ks;
  MD5_CTX head;  // after the inner padded key
  MD5_CTX tail;  // after the outer padded key
  MD5_CTX md;    // the current record's inner hash
  size_t payload_length;
  size_t tls_aad_pad_sz;
};

PROV_RC4_HMAC_MD5_CTX *rc4md5(void *vctx) { return static_cast<PROV_RC4_HMAC_MD5_CTX *>(vctx); }

struct Family {
  using Ctx = PROV_RC4_HMAC_MD5_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};

int initkey(PROV_CIPHER_CTX *vctx, const unsigned char *key, size_t keylen) {
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  RC4_set_key(&ctx->ks.ks, static_cast<int32_t>(keylen), key);
  MD5_Init(&ctx->head);
  ctx->tail = ctx->md = ctx->head;
  ctx->payload_length = kNoPayload;
  vctx->tls_fixed_strip = kMacSize;
  return 1;
}

void init_mackey(PROV_RC4_HMAC_MD5_CTX *ctx, const unsigned char *key, size_t len) {
  unsigned char block[MD5_CBLOCK] = {};
  if (len > sizeof(block)) {
    MD5_Init(&ctx->head);
    MD5_Update(&ctx->head, key, len);
    MD5_Final(block, &ctx->head);
  } else if (len > 0) {
    std::memcpy(block, key, len);
  }
  for (unsigned char &b : block) b ^= 0x36;
  MD5_Init(&ctx->head);
  MD5_Update(&ctx->head, block, sizeof(block));
  for (unsigned char &b : block) b ^= 0x36 ^ 0x5c;
  MD5_Init(&ctx->tail);
  MD5_Update(&ctx->tail, block, sizeof(block));
  KORVANE_cleanse(block, sizeof(block));
}

// 0 for a header that cannot be; the decrypting side's length field loses
// the MAC, as the MAC was computed over the payload length.
size_t tls_init(PROV_RC4_HMAC_MD5_CTX *ctx, unsigned char *aad, size_t len) {
  if (len != kAadSize) return 0;
  size_t rec = static_cast<size_t>(aad[11]) << 8 | aad[12];
  if (!ctx->base.encrypting) {
    if (rec < kMacSize) return 0;
    rec -= kMacSize;
    aad[11] = static_cast<unsigned char>(rec >> 8);
    aad[12] = static_cast<unsigned char>(rec);
  }
  ctx->payload_length = rec;
  ctx->md = ctx->head;
  MD5_Update(&ctx->md, aad, len);
  return kMacSize;
}

// The HMAC of the pending record's payload at p into mac.
void finish_mac(PROV_RC4_HMAC_MD5_CTX *ctx, const unsigned char *p, size_t n, unsigned char mac[kMacSize]) {
  MD5_Update(&ctx->md, p, n);
  MD5_Final(mac, &ctx->md);
  ctx->md = ctx->tail;
  MD5_Update(&ctx->md, mac, kMacSize);
  MD5_Final(mac, &ctx->md);
}

int cipher(PROV_CIPHER_CTX *vctx, unsigned char *out, const unsigned char *in, size_t len) {
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  const size_t p = ctx->payload_length;
  if (p == kNoPayload) {
    krvn_rc4_stream(&ctx->ks.ks, out, in, len);
    return 1;
  }
  if (len != p + kMacSize) return 0;
  if (vctx->encrypting) {
    if (in != out) std::memmove(out, in, p);
    finish_mac(ctx, out, p, out + p);
    krvn_rc4_stream(&ctx->ks.ks, out, out, len);
    ctx->payload_length = kNoPayload;
    return 1;
  }
  unsigned char mac[kMacSize];
  krvn_rc4_stream(&ctx->ks.ks, out, in, len);
  finish_mac(ctx, out, p, mac);
  const bool ok = CRYPTO_memcmp(mac, out + p, kMacSize) == 0;
  KORVANE_cleanse(mac, sizeof(mac));
  // A forged record leaves neither plaintext nor a length to judge the
  // next one by.
  ctx->payload_length = kNoPayload;
  if (!ok) KORVANE_cleanse(out, len);
  return ok ? 1 : 0;
}

void copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) { krvn::prov::copy_family_ctx<Family>(dst, src); }

constexpr PROV_CIPHER_HW kHw = {initkey, cipher, copyctx};
const PROV_CIPHER_HW *hw(size_t) { return &kHw; }

constexpr uint64_t kFlags = PROV_CIPHER_FLAG_VARIABLE_LENGTH | PROV_CIPHER_FLAG_AEAD;
using Row = krvn::prov::CipherRow<Family, 128, 8, 0, EVP_CIPH_STREAM_CIPHER, kFlags, hw>;

int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  const KRVN_PARAM *p;
  size_t sz;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN)) != nullptr) {
    if (!KRVN_PARAM_get_size_t(p, &sz)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (sz != ctx->base.key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_IVLEN)) != nullptr) {
    if (!KRVN_PARAM_get_size_t(p, &sz)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (sz != ctx->base.iv_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD)) != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING || p->data == nullptr)
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    sz = tls_init(ctx, static_cast<unsigned char *>(p->data), p->data_size);
    if (sz == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DATA, 0);
    ctx->tls_aad_pad_sz = sz;
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_MAC_KEY)) != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING || (p->data == nullptr && p->data_size != 0))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    init_mackey(ctx, static_cast<const unsigned char *>(p->data), p->data_size);
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_TLS_VERSION)) != nullptr &&
      !KRVN_PARAM_get_uint(p, &ctx->base.tls_version))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  return 1;
}

int get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  KRVN_PARAM *p;
  if (((p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_KEYLEN)) != nullptr &&
       !KRVN_PARAM_set_size_t(p, ctx->base.key_length)) ||
      ((p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IVLEN)) != nullptr &&
       !KRVN_PARAM_set_size_t(p, ctx->base.iv_length)) ||
      ((p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD)) != nullptr &&
       !KRVN_PARAM_set_size_t(p, ctx->tls_aad_pad_sz)))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

const KRVN_PARAM *gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

const KRVN_PARAM *settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

int encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                 const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 1);
}

int decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                 const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 0);
}

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_rc4_hmac_md5_functions[] = KRVN_LEGACY_STREAM_TABLE(
    Row, encrypt_init, decrypt_init, get_ctx_params, set_ctx_params, gettable_ctx_params, settable_ctx_params);
}
