// RC5-32 in the legacy provider: variable key length, 8, 12 (the default)
// or 16 rounds, ECB, CBC, OFB and 64-bit CFB over the core's own modes. A
// round count applies to the keys scheduled after it is set.
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rc5.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Builds one dispatch table for each of four modes from a shared row template, whose context joins
// the generic cipher state to an RC5 key schedule and a round count. Row::newctx fills in the
// default count, rc5_set_ctx_params may replace it, and rc5_initkey reads it whenever a key is
// expanded. The count therefore has to be in place before the key that should use it. Both init
// entry points and the set-parameters entry share the same parameter code.
struct PROV_RC5_CTX {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  // The double member is never read; it only raises the alignment of the schedule to at least that
  // of a double.
  union {
    double align;
    RC5_32_KEY ks;
  } ks;
  unsigned int rounds;
};

PROV_RC5_CTX *rc5(void *vctx) { return static_cast<PROV_RC5_CTX *>(vctx); }

// A key above 255 bytes is refused, and so the initialisation that brings
// it; checked here too, as the core's length is an int.
int rc5_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  if (keylen > 255) return 0;
  PROV_RC5_CTX *r = rc5(ctx);
  // The cast of the length loses nothing, since it is at most 255 here. The result of the set-up
  // is handed back, so a refused key fails the caller too.
  return RC5_32_set_key(&r->ks.ks, static_cast<int32_t>(keylen), key, static_cast<int32_t>(r->rounds));
}

using Rc5 = krvn::prov::CoreFamily<PROV_RC5_CTX, RC5_32_KEY, RC5_32_ecb_encrypt, RC5_32_cbc_encrypt,
                                   RC5_32_ofb64_encrypt, RC5_32_cfb64_encrypt, rc5_initkey>;

// The static newctx here hides the one inherited from LegacyRow, so a table built from Row gets
// the version that sets the rounds. Mode is the only template parameter, which keeps commas out of
// the macro arguments below.
template <unsigned int Mode>
struct Row : krvn::prov::LegacyRow<Rc5, 128, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH> {
  static void *newctx(void *) {
    using Base = krvn::prov::LegacyRow<Rc5, 128, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH>;
    void *ctx = Base::newctx(nullptr);
    // Must happen before any key arrives, because rc5_initkey uses the count without checking it.
    // A failed allocation is passed on as null.
    if (ctx != nullptr) rc5(ctx)->rounds = RC5_12_ROUNDS;
    return ctx;
  }
};

int rc5_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  // The key length is dealt with first, so a failure there returns before the rounds are looked
  // at.
  if (!krvn_cipher_var_keylen_set_ctx_params(vctx, params)) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_ROUNDS);
  if (p == nullptr) return 1;
  unsigned int rounds;
  if (!KRVN_PARAM_get_uint(p, &rounds)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  // The value is stored only after this test: asking for 10 rounds raises the error and leaves the
  // earlier count, say 12, in force.
  if (rounds != RC5_8_ROUNDS && rounds != RC5_12_ROUNDS && rounds != RC5_16_ROUNDS)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_UNSUPPORTED_NUMBER_OF_ROUNDS, 0);
  rc5(vctx)->rounds = rounds;
  return 1;
}

int rc5_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  if (!krvn_cipher_generic_get_ctx_params(vctx, params)) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_ROUNDS);
  // A null p means the caller did not ask for the rounds, which is not an error.
  if (p != nullptr && !KRVN_PARAM_set_uint(p, rc5(vctx)->rounds))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

}  // namespace

extern "C" {

int krvn_rc5_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<rc5_set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 1);
}

int krvn_rc5_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<rc5_set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 0);
}

const KRVN_PARAM *krvn_rc5_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      KRVN_CIPHER_GETTABLE_CTX_COMMON,
      param_descr(KRVN_CIPHER_PARAM_ROUNDS, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

const KRVN_PARAM *krvn_rc5_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      KRVN_CIPHER_SETTABLE_CTX_COMMON,
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_ROUNDS, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

// Stands for six table arguments at once. They are matched by position, so their order must stay
// as it is.
#define RC5_PARAMS                                                                                         \
  krvn_rc5_encrypt_init, krvn_rc5_decrypt_init, rc5_get_ctx_params, rc5_set_ctx_params,                    \
      krvn_rc5_gettable_ctx_params, krvn_rc5_settable_ctx_params
const KRVN_DISPATCH krvn_rc5128ecb_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_ECB_MODE>, RC5_PARAMS);
const KRVN_DISPATCH krvn_rc5128cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_CBC_MODE>, RC5_PARAMS);
const KRVN_DISPATCH krvn_rc5128ofb64_functions[] = KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_OFB_MODE>, RC5_PARAMS);
const KRVN_DISPATCH krvn_rc5128cfb64_functions[] = KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_CFB_MODE>, RC5_PARAMS);
#undef RC5_PARAMS
}
