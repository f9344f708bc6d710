// The "cts_mode" parameter of the stealing rows, for any family.
#include "providers/implementations/ciphers/cipher_cts_params.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"

using krvn::prov::param_descr;
using krvn::prov::param_end;

extern "C" {

// The layout is settled before the generic setter sees the same array, so a refused "cts_mode"
// also keeps the call's other parameters from being applied. Without a "cts_mode" the layout stays
// as it was.
int krvn_cipher_cbc_cts_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_CTS_MODE);
  if (p != nullptr) {
    // Room for the longest layout name; a longer text names none.
    char name[8];
    char *np = name;
    // The type is tested before the text is read. A wrong type, a failed read and an unknown name
    // all end as -1: "cs2" gives 1, "CS4" gives -1.
    const int id = p->data_type == KRVN_PARAM_UTF8_STRING && KRVN_PARAM_get_utf8_string(p, &np, sizeof(name))
                       ? krvn_cipher_cbc_cts_mode_name2id(name)
                       : -1;
    if (id < 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    ctx->cts_variant = static_cast<uint32_t>(id);
  }
  return krvn_cipher_generic_set_ctx_params(vctx, params);
}

int krvn_cipher_cbc_cts_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_CTS_MODE);
  if (p != nullptr) {
    // The name is null if cts_variant holds anything but 0, 1 or 2.
    const char *name = krvn_cipher_cbc_cts_mode_id2name(ctx->cts_variant);
    if (name == nullptr || !KRVN_PARAM_set_utf8_string(p, name))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  }
  return krvn_cipher_generic_get_ctx_params(vctx, params);
}

// The generic initialisation gets null parameters, so they are applied once, by the setter that
// knows "cts_mode", and only after key and IV are accepted.
int krvn_cipher_cbc_cts_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]) {
  if (!krvn_cipher_generic_encrypt_init(vctx, key, keylen, iv, ivlen, nullptr)) return 0;
  return krvn_cipher_cbc_cts_set_ctx_params(vctx, params);
}

// The layout has to match the one used to encrypt: with a partial last block, CS1 and CS3 order
// the final two pieces differently.
int krvn_cipher_cbc_cts_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]) {
  if (!krvn_cipher_generic_decrypt_init(vctx, key, keylen, iv, ivlen, nullptr)) return 0;
  return krvn_cipher_cbc_cts_set_ctx_params(vctx, params);
}

const KRVN_PARAM *krvn_cipher_cbc_cts_gettable_ctx_params(void *cctx, void *provctx) {
  return krvn::prov::cts_gettable_ctx_params<sizeof(size_t)>(cctx, provctx);
}

const KRVN_PARAM *krvn_cipher_cbc_cts_settable_ctx_params(void *, void *) {
  // The list is static because callers keep a pointer to it after the return. Key and IV lengths
  // are gettable but not listed here.
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(KRVN_CIPHER_PARAM_CTS_MODE, KRVN_PARAM_UTF8_STRING, 0),
      param_end(),
  };
  return known;
}
}
