// RC4 with HMAC-MD5 in one pass, for TLS records: each record's 13-byte
// MAC header comes first ("tlsaad"), then one call over the payload and 16
// bytes for the MAC.
#include "include/internal/err.h"
#include "include/internal/rc4_hmac_md5.h"
#include "include/korvane/md5.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/cipher_rc4.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

namespace rc4md5_tls = krvn::rc4md5;
// Encrypts and authenticates a TLS record in one call, built on the RC4 keystream and an MD5-based
// MAC state kept in the same context. The order of calls matters: key first, then the MAC key,
// then for each record its header followed by a single cipher call. The header sets
// payload_length, which switches cipher from plain RC4 to record handling, and that call switches
// it back. The record work itself is done by the rc4md5 helpers; the code here checks lengths and
// parameters and keeps the state in step.
constexpr size_t kMacSize = rc4md5_tls::kMacSize;
// Marks that no header is waiting. It is the largest size_t and not 0, because a record with an
// empty payload is valid and has to be told apart from no record.
constexpr size_t kNoPayload = ~size_t{0};

struct PROV_RC4_HMAC_MD5_CTX {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    RC4_KEY ks;
  } ks;
  rc4md5_tls::MacState mac;
  // Payload bytes of the record announced by the last header, without the MAC, or kNoPayload.
  size_t payload_length;
  // Bytes a record grows by beyond its payload, kept from the last accepted header so that
  // get_ctx_params can report it.
  size_t tls_aad_pad_sz;
};

PROV_RC4_HMAC_MD5_CTX *rc4md5(void *vctx) { return static_cast<PROV_RC4_HMAC_MD5_CTX *>(vctx); }

struct Family {
  using Ctx = PROV_RC4_HMAC_MD5_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};

// A new key starts everything over: the MAC state is reset and any waiting header is forgotten.
// The MAC key and the next header therefore belong after this call.
int initkey(PROV_CIPHER_CTX *vctx, const unsigned char *key, size_t keylen) {
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  RC4_set_key(&ctx->ks.ks, static_cast<int32_t>(keylen), key);
  rc4md5_tls::reset(&ctx->mac);
  ctx->payload_length = kNoPayload;
  vctx->tls_fixed_strip = kMacSize;
  return 1;
}

// 0 for a header that cannot be.
size_t tls_init(PROV_RC4_HMAC_MD5_CTX *ctx, unsigned char *aad, size_t len) {
  // The direction is passed on with the header, so it must be settled by an init before a header
  // is set. On success payload_length is filled in and the return value is the room the MAC takes,
  // 16 bytes.
  if (len != rc4md5_tls::kHeaderSize || !rc4md5_tls::start(&ctx->mac, aad, ctx->base.encrypting != 0, &ctx->payload_length))
    return 0;
  return kMacSize;
}

int cipher(PROV_CIPHER_CTX *vctx, unsigned char *out, const unsigned char *in, size_t len) {
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  // Copied out because the field is cleared before the record is processed.
  const size_t p = ctx->payload_length;
  // With no header waiting the data is plain RC4 of any length and no MAC is made or checked.
  if (p == kNoPayload) {
    krvn_rc4_stream(&ctx->ks.ks, out, in, len);
    return 1;
  }
  // A record comes whole, payload and MAC together: a header announcing 100 bytes calls for len =
  // 116 exactly. Any other length fails before the keystream moves, and the header stays waiting.
  if (len != p + kMacSize) return 0;
  // A forged record leaves no length to judge the next one by.
  ctx->payload_length = kNoPayload;
  // The result of the helper is returned as it is, so a caller must treat 0 as a failed record and
  // not use its output.
  return rc4md5_tls::record(&ctx->mac, &ctx->ks.ks, vctx->encrypting != 0, out, in, len, p);
}

void copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) { krvn::prov::copy_family_ctx<Family>(dst, src); }

constexpr PROV_CIPHER_HW kHw = {initkey, cipher, copyctx};
// There is one implementation, whatever key size is asked for.
const PROV_CIPHER_HW *hw(size_t) { return &kHw; }

constexpr uint64_t kFlags = PROV_CIPHER_FLAG_VARIABLE_LENGTH | PROV_CIPHER_FLAG_AEAD;
using Row = krvn::prov::CipherRow<Family, 128, 8, 0, EVP_CIPH_STREAM_CIPHER, kFlags, hw>;

// Handles parameters in a fixed order, whatever their order in the array, and stops at the first
// bad one; those already taken stay in effect.
int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  PROV_RC4_HMAC_MD5_CTX *ctx = rc4md5(vctx);
  const KRVN_PARAM *p;
  size_t sz;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN)) != nullptr) {
    if (!KRVN_PARAM_get_size_t(p, &sz)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // Key and IV length can be confirmed here but not changed: a value that differs from the
    // context's own is an error.
    if (sz != ctx->base.key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_IVLEN)) != nullptr) {
    if (!KRVN_PARAM_get_size_t(p, &sz)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (sz != ctx->base.iv_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD)) != nullptr) {
    // Only the presence of a buffer is tested here; tls_init goes on to insist on 13 bytes.
    if (p->data_type != KRVN_PARAM_OCTET_STRING || p->data == nullptr)
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The buffer is passed without const, as the helper takes a writable header, so callers should
    // supply memory that may be written.
    sz = tls_init(ctx, static_cast<unsigned char *>(p->data), p->data_size);
    if (sz == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DATA, 0);
    ctx->tls_aad_pad_sz = sz;
  }
  // Taken after the header, so a header in the same array is started with the MAC state as it
  // stood before this key. Set the MAC key in an earlier call than the first header.
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_MAC_KEY)) != nullptr) {
    // An empty MAC key may come with a null pointer; a null pointer with a size is refused.
    if (p->data_type != KRVN_PARAM_OCTET_STRING || (p->data == nullptr && p->data_size != 0))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    rc4md5_tls::set_key(&ctx->mac, static_cast<const unsigned char *>(p->data), p->data_size);
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_TLS_VERSION)) != nullptr &&
      !KRVN_PARAM_get_uint(p, &ctx->base.tls_version))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  return 1;
}

// The pad value is meaningful once a header has been accepted, after which it is 16. Parameters
// not asked for are passed over.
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

// Parameters go through this cipher's own set_ctx_params, not the variable-length one plain RC4
// uses, so a key length given here must match the context's.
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
// Uses the stream table: RC4 has no blocks to fill, and the room for the MAC is the caller's to
// provide.
const KRVN_DISPATCH krvn_rc4_hmac_md5_functions[] = KRVN_LEGACY_STREAM_TABLE(
    Row, encrypt_init, decrypt_init, get_ctx_params, set_ctx_params, gettable_ctx_params, settable_ctx_params);
}
