// The built-in RC5-32 records: keys of 0 to 255 bytes (the context's key
// length), 8, 12 or 16 rounds (12 until control 5 says otherwise), ECB,
// CBC, 64-bit CFB and OFB over the core's own modes.
#include "crypto/evp/e_core_modes_local.h"
#include "include/internal/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rc5.h"

namespace {

using krvn::evp::legacy_state;

// The round count is kept beside the schedule because it is chosen by a control call and has to
// last until the key is set up.
struct Rc5State {
  int32_t rounds;
  RC5_32_KEY ks;
};

using Modes = krvn::evp::CoreModes<RC5_32_KEY, RC5_32_ecb_encrypt, RC5_32_cbc_encrypt, RC5_32_ofb64_encrypt,
                                   RC5_32_cfb64_encrypt, Rc5State>;

int rc5_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  const int len = EVP_CIPHER_CTX_get_key_length(ctx);
  // The cast lets one comparison reject both ends: a length of -1 becomes 4294967295 and fails,
  // while 0 and 255 pass.
  KRVN_RAISE_RETURN_IF(static_cast<unsigned int>(len) > 255, ERR_LIB_EVP, EVP_R_BAD_KEY_LENGTH, 0);
  Rc5State *s = legacy_state<Rc5State>(ctx);
  // The round count is read only here, so a control that changes it afterwards has no effect on
  // this schedule until a key is set again.
  return RC5_32_set_key(&s->ks, len, key, s->rounds);
}

int rc5_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  Rc5State *s = legacy_state<Rc5State>(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      s->rounds = RC5_12_ROUNDS;
      return 1;
    case EVP_CTRL_GET_RC5_ROUNDS:
      if (ptr == nullptr) return 0;
      *static_cast<int *>(ptr) = s->rounds;
      return 1;
    case EVP_CTRL_SET_RC5_ROUNDS:
      // Any other count raises an error and leaves the stored one as it was.
      KRVN_RAISE_RETURN_IF(arg != RC5_8_ROUNDS && arg != RC5_12_ROUNDS && arg != RC5_16_ROUNDS, ERR_LIB_EVP,
                           EVP_R_UNSUPPORTED_NUMBER_OF_ROUNDS, 0);
      s->rounds = arg;
      return 1;
    default:
      // An unknown control gives -1, which callers can tell from the 0 of a known control that was
      // refused.
      return -1;
  }
}

constexpr EVP_CIPHER rc5(int nid, uint32_t mode) {
  // EVP_CIPH_CTRL_INIT asks for the EVP_CTRL_INIT call that stores the default rounds; without it
  // rc5_init_key would read a count nobody had set.
  EVP_CIPHER c = Modes::record(nid, 8, 16, mode, EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_CTRL_INIT, rc5_init_key, false);
  c.ctrl = rc5_ctrl;
  return c;
}

const EVP_CIPHER kEcb = rc5(121, EVP_CIPH_ECB_MODE);
const EVP_CIPHER kCbc = rc5(120, EVP_CIPH_CBC_MODE);
const EVP_CIPHER kCfb = rc5(122, EVP_CIPH_CFB_MODE);
const EVP_CIPHER kOfb = rc5(123, EVP_CIPH_OFB_MODE);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_rc5_32_12_16_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_rc5_32_12_16_cbc(void) { return &kCbc; }
const EVP_CIPHER *EVP_rc5_32_12_16_cfb64(void) { return &kCfb; }
const EVP_CIPHER *EVP_rc5_32_12_16_ofb(void) { return &kOfb; }
}
