// The built-in RC2 records: a variable key length with its own effective
// key size (control 3 sets it, control 0 starts it at the key length), ECB,
// CBC, 64-bit CFB and OFB over the core's own modes, and the RFC 2268
// algorithm parameters: SEQUENCE { version, IV }, where the version names
// the effective key size.
#include "crypto/evp/e_core_modes_local.h"
#include "include/internal/err.h"
#include "include/internal/rc2_version.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evperr.h"
#include "include/korvane/fatal.h"
#include "include/korvane/rc2.h"

namespace {

using krvn::evp::legacy_state;

struct Rc2State {
  int32_t key_bits;
  RC2_KEY ks;
};

using Modes = krvn::evp::CoreModes<RC2_KEY, RC2_ecb_encrypt, RC2_cbc_encrypt, RC2_ofb64_encrypt, RC2_cfb64_encrypt,
                                   Rc2State>;

int rc2_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  Rc2State *s = legacy_state<Rc2State>(ctx);
  RC2_set_key(&s->ks, EVP_CIPHER_CTX_get_key_length(ctx), key, s->key_bits);
  return 1;
}

int rc2_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  Rc2State *s = legacy_state<Rc2State>(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      s->key_bits = EVP_CIPHER_CTX_get_key_length(ctx) * 8;
      return 1;
    case EVP_CTRL_GET_RC2_KEY_BITS:
      if (ptr == nullptr) return 0;
      *static_cast<int *>(ptr) = s->key_bits;
      return 1;
    case EVP_CTRL_SET_RC2_KEY_BITS:
      if (arg <= 0) return 0;
      s->key_bits = arg;
      return 1;
    default:
      return -1;
  }
}

int rc2_set_asn1(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type) {
  if (type == nullptr) return 0;
  // A size without a number is written as 0, which no reader takes.
  int bits = 0;
  long version = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GET_RC2_KEY_BITS, 0, &bits) > 0 && bits > 0)
    krvn::rc2::version_of(static_cast<size_t>(bits), &version);
  return ASN1_TYPE_set_int_octetstring(type, version, ctx->oiv, EVP_CIPHER_CTX_get_iv_length(ctx));
}

// The parameters' IV becomes the context's and their version its effective
// key size and key length; the result is the IV length, or -1.
int rc2_get_asn1(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type) {
  if (type == nullptr) return 0;
  unsigned char iv[EVP_MAX_IV_LENGTH];
  const int l = EVP_CIPHER_CTX_get_iv_length(ctx);
  if (static_cast<unsigned int>(l) > sizeof(iv)) KRVN_die("assertion failed: l <= sizeof(iv)");
  long version = 0;
  if (ASN1_TYPE_get_int_octetstring(type, &version, iv, l) != l) return -1;
  const int bits = static_cast<int>(krvn::rc2::bits_of(version));
  KRVN_RAISE_RETURN_IF(bits == 0, ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_SIZE, -1);
  if (l > 0 && EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) == 0) return -1;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_RC2_KEY_BITS, bits, nullptr) <= 0 ||
      EVP_CIPHER_CTX_set_key_length(ctx, bits / 8) <= 0)
    return -1;
  return l;
}

constexpr EVP_CIPHER rc2(int nid, int key, uint32_t mode) {
  EVP_CIPHER c = Modes::record(nid, 8, key, mode, EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_CTRL_INIT, rc2_init_key, false);
  c.ctrl = rc2_ctrl;
  c.set_asn1_parameters = rc2_set_asn1;
  c.get_asn1_parameters = rc2_get_asn1;
  return c;
}

const EVP_CIPHER kEcb = rc2(38, 16, EVP_CIPH_ECB_MODE);
const EVP_CIPHER kCbc = rc2(37, 16, EVP_CIPH_CBC_MODE);
const EVP_CIPHER k40Cbc = rc2(98, 5, EVP_CIPH_CBC_MODE);
const EVP_CIPHER k64Cbc = rc2(166, 8, EVP_CIPH_CBC_MODE);
const EVP_CIPHER kCfb = rc2(39, 16, EVP_CIPH_CFB_MODE);
const EVP_CIPHER kOfb = rc2(40, 16, EVP_CIPH_OFB_MODE);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_rc2_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_rc2_cbc(void) { return &kCbc; }
const EVP_CIPHER *EVP_rc2_40_cbc(void) { return &k40Cbc; }
const EVP_CIPHER *EVP_rc2_64_cbc(void) { return &k64Cbc; }
const EVP_CIPHER *EVP_rc2_cfb64(void) { return &kCfb; }
const EVP_CIPHER *EVP_rc2_ofb(void) { return &kOfb; }
}
