// AES-XTS rows: one data unit per update or one-shot call, with the tweak
// of the last initialisation; equal key halves refused for encryption.
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aes_xts.h"
#include "providers/implementations/ciphers/cipher_xts_common.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

struct AesXts {
  using Ctx = PROV_AES_XTS_CTX;
  static constexpr bool marks_key_set = true;

  // Equal halves make XTS a plain tweaked mode with a known relation
  // between tweak and data keys.
  static int check_key(const unsigned char *key, size_t keylen, int enc) {
    const size_t half = keylen / 2;
    if (enc && CRYPTO_memcmp(key, key + half, half) == 0)
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_XTS_DUPLICATED_KEYS, 0);
    return 1;
  }

  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    if (params == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
    if (p != nullptr) {
      size_t keylen;
      if (!KRVN_PARAM_get_size_t(p, &keylen)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
      if (keylen != static_cast<Ctx *>(vctx)->base.key_length) return 0;
    }
    return 1;
  }

  static int run_unit(Ctx *x, const unsigned char *in, unsigned char *out, size_t len) {
    if (x->stream != nullptr) return x->stream(in, out, len, &x->ks1.ks, &x->ks2.ks, x->base.running_iv);
    return CRYPTO_xts128_encrypt(&x->xts, x->base.running_iv, in, out, len, x->base.encrypting);
  }
};

// Creation and the fixed answers are the frame's.
template <size_t KeyBits>
using XtsRow = krvn::prov::CipherRow<AesXts, KeyBits, 8, 128, EVP_CIPH_XTS_MODE, PROV_CIPHER_FLAG_CUSTOM_IV,
                                     krvn_prov_cipher_hw_aes_xts>;

const KRVN_PARAM *aes_xts_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_end(),
  };
  return known;
}

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_aes256xts_functions[] =
    KRVN_XTS_TABLE(AesXts, XtsRow<512>, &aes_xts_settable_ctx_params);
const KRVN_DISPATCH krvn_aes128xts_functions[] =
    KRVN_XTS_TABLE(AesXts, XtsRow<256>, &aes_xts_settable_ctx_params);
}
