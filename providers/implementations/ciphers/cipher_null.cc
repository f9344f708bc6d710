// The identity cipher, for TLS suites without encryption: data passes
// unchanged, and a decrypted record's trailing MAC is pointed at in the
// caller's buffer and reported through "tls-mac".
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Passes data through without any transformation while keeping the context shape the dispatch
// table expects. An init entry records the direction, and null_set_ctx_params may give a MAC size.
// On decryption null_cipher then cuts that many bytes off the end of each input and notes where
// they lie, for null_get_ctx_params to hand out. The MAC size must therefore be set before the
// record is processed, and the MAC read after it, while the caller's input buffer still holds that
// record.
struct PROV_CIPHER_NULL_CTX {
  int enc;
  size_t tls_mac_size;
  const unsigned char *tls_mac;  // inside the caller's last input
};

PROV_CIPHER_NULL_CTX *as_null(void *vctx) { return static_cast<PROV_CIPHER_NULL_CTX *>(vctx); }

// Also the duplicate entry: a copy starts afresh, as nothing in the
// source is worth keeping.
void *null_newctx(void *) {
  if (!krvn_prov_is_running()) return nullptr;
  return KRVN_zalloc(sizeof(PROV_CIPHER_NULL_CTX));
}

void null_freectx(void *vctx) { KRVN_free(vctx); }

// Only the direction changes here: a MAC size set earlier stays in force across a new init, as
// does the last MAC pointer. Key and IV are dropped by the two callers, since nothing depends on
// them.
int null_init(void *vctx, int enc) {
  if (!krvn_prov_is_running()) return 0;
  as_null(vctx)->enc = enc;
  return 1;
}

int null_einit(void *vctx, const unsigned char *, size_t, const unsigned char *, size_t, const KRVN_PARAM[]) {
  return null_init(vctx, 1);
}

int null_dinit(void *vctx, const unsigned char *, size_t, const unsigned char *, size_t, const KRVN_PARAM[]) {
  return null_init(vctx, 0);
}

int null_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
  PROV_CIPHER_NULL_CTX *ctx = as_null(vctx);
  if (!krvn_prov_is_running()) return 0;
  // Only decryption strips a MAC; when encrypting, the whole input counts as data. With inl = 36
  // and a MAC size of 20, tls_mac points at in + 16, inl becomes 16, and 16 is what the caller
  // gets in *outl.
  if (!ctx->enc && ctx->tls_mac_size > 0) {
    // Keeps the subtraction below from wrapping round when the record is shorter than its MAC. A
    // record of exactly the MAC size passes and gives zero bytes of data.
    if (inl < ctx->tls_mac_size) return 0;
    ctx->tls_mac = in + inl - ctx->tls_mac_size;
    inl -= ctx->tls_mac_size;
  }
  // Tested after the strip, so the output needs room for the payload only, not for the MAC.
  if (outsize < inl) return 0;
  // In-place use needs no copy, and a null out skips it too, yet both still report the length.
  if (out != nullptr && out != in && inl > 0) std::memcpy(out, in, inl);
  *outl = inl;
  return 1;
}

// Nothing is ever held back by null_cipher, so there is no remainder to flush and the length is
// zero.
int null_final(void *, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  *outl = 0;
  return 1;
}

int null_get_params(KRVN_PARAM params[]) { return krvn_cipher_generic_get_params(params, 0, 0, 0, 8, 0); }

const KRVN_PARAM *null_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_TLS_MAC, KRVN_PARAM_OCTET_PTR, 0),
      param_end(),
  };
  return known;
}

int null_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_CIPHER_NULL_CTX *ctx = as_null(vctx);
  KRVN_PARAM *p;
  // Key and IV lengths are always zero. The MAC goes out as a pointer and a size, not as a copy,
  // so it lives only as long as the caller's input does.
  if (((p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IVLEN)) != nullptr && !KRVN_PARAM_set_size_t(p, 0)) ||
      ((p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_KEYLEN)) != nullptr && !KRVN_PARAM_set_size_t(p, 0)) ||
      ((p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_TLS_MAC)) != nullptr &&
       !KRVN_PARAM_set_octet_ptr(p, ctx->tls_mac, ctx->tls_mac_size)))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

const KRVN_PARAM *null_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

int null_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_TLS_MAC_SIZE);
  // Without the parameter the present size stays; a size of 0 turns stripping off again.
  if (p != nullptr && !KRVN_PARAM_get_size_t(p, &as_null(vctx)->tls_mac_size))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  return 1;
}

}  // namespace

extern "C" {
// Update and the one-shot entry share null_cipher, because each call is complete in itself.
const KRVN_DISPATCH krvn_null_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &null_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &null_einit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &null_dinit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &null_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &null_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &null_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &null_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &null_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &null_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &null_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &null_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &null_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &null_settable_ctx_params),
    KRVN_DISPATCH_END,
};
}
