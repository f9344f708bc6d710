// SM4-XTS: one data unit per update or one-shot call, with the tweak of
// the last initialisation, in the GB/T 17964-2021 tweak convention (a
// fresh context's) or the IEEE Std 1619 one, chosen by "xts_standard".
#include "include/internal/err.h"
#include "include/internal/modes.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_sm4.h"
#include "providers/implementations/ciphers/cipher_xts_common.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Provides the SM4 hooks that the shared XTS table macro plugs into its dispatch table: a key
// check, parameter setting and the processing of one data unit. The chosen tweak convention is
// kept in the context by set_ctx_params and read again by run_unit on each call, so a change
// affects the next unit without a new key. The schedules and key pointers that run_unit relies on
// come from the XTS key set-up, which must therefore run first.
struct Sm4Xts {
  using Ctx = PROV_SM4_XTS_CTX;
  // The key pointers say whether a key was given.
  static constexpr bool marks_key_set = false;

  static int check_key(const unsigned char *, size_t, int) { return 1; }

  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    if (params == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_XTS_STANDARD);
    if (p == nullptr) return 1;
    // A value of the wrong type fails without raising an error, unlike the failures below.
    if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
    const char *name = nullptr;
    if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    Ctx *x = static_cast<Ctx *>(vctx);
    // Case does not matter, so "gb" and "GB" are the same. Any other name fails and leaves the
    // earlier convention in place.
    if (KORVANE_strcasecmp(name, "GB") == 0)
      x->xts_standard = KRVN_SM4_XTS_GB;
    else if (KORVANE_strcasecmp(name, "IEEE") == 0)
      x->xts_standard = KRVN_SM4_XTS_IEEE;
    else
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    return 1;
  }

  static int run_unit(Ctx *x, const unsigned char *in, unsigned char *out, size_t len) {
    const bool gb = x->xts_standard == KRVN_SM4_XTS_GB;
    // Each convention has its own whole-unit routine, so the choice must be made before the null
    // test. The SM4 key set-up stores null in both, and control then passes to the generic
    // functions below.
    const auto whole_unit = gb ? x->stream_gb : x->stream;
    if (whole_unit != nullptr)
      return whole_unit(in, out, len, &x->ks1.ks, &x->ks2.ks, x->base.running_iv, x->base.encrypting);
    if (gb) return krvn_xts128gb_encrypt(&x->xts, x->base.running_iv, in, out, len, x->base.encrypting);
    return CRYPTO_xts128_encrypt(&x->xts, x->base.running_iv, in, out, len, x->base.encrypting);
  }
};

using XtsRow = krvn::prov::CipherRow<Sm4Xts, 256, 8, 128, EVP_CIPH_XTS_MODE, PROV_CIPHER_FLAG_CUSTOM_IV,
                                     krvn_prov_cipher_hw_sm4_xts>;

// This list names only the tweak convention, the one parameter that set_ctx_params looks for.
const KRVN_PARAM *sm4_xts_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_XTS_STANDARD, KRVN_PARAM_UTF8_STRING, 0),
      param_end(),
  };
  return known;
}

}  // namespace

extern "C" const KRVN_DISPATCH krvn_sm4128xts_functions[] =
    KRVN_XTS_TABLE(Sm4Xts, XtsRow, &sm4_xts_settable_ctx_params);
