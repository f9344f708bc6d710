// RC4 in the legacy provider, with a variable key length ("RC4-40" only
// starts from 5 bytes); no mode, no IV.
#include "include/korvane/rc4.h"
#include "providers/implementations/ciphers/cipher_rc4.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::Rc4Family;

// Connects RC4 to the provider's cipher frame through a small table of key setup, cipher and copy
// functions, which both key-size rows share. The key schedule in the context is also the running
// keystream state, so each call carries on where the last one stopped and data must arrive in
// order. Encryption and decryption are the same operation, and the direction matters only to the
// frame.
int rc4_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  RC4_set_key(Rc4Family::ks(ctx), static_cast<int32_t>(keylen), key);
  return 1;
}

int rc4_cipher(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn_rc4_stream(Rc4Family::ks(ctx), out, in, len);
  return 1;
}

void rc4_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  krvn::prov::copy_family_ctx<Rc4Family>(dst, src);
}

// One table fits both rows, so rc4_hw ignores the key size it is asked for.
constexpr PROV_CIPHER_HW kRc4 = {rc4_initkey, rc4_cipher, rc4_copyctx};
const PROV_CIPHER_HW *rc4_hw(size_t) { return &kRc4; }

template <size_t KeyBits>
using Row = krvn::prov::CipherRow<Rc4Family, KeyBits, 8, 0, EVP_CIPH_STREAM_CIPHER, PROV_CIPHER_FLAG_VARIABLE_LENGTH,
                                  rc4_hw>;
using Rc4 = Row<128>;
using Rc4_40 = Row<40>;

}  // namespace

extern "C" {

void krvn_rc4_stream(RC4_KEY *ks, unsigned char *out, const unsigned char *in, size_t len) {
  // RC4 is handed a 32-bit length, so larger buffers go through in pieces of 1 GiB with ks
  // carrying the keystream across. For 2 GiB + 5 bytes the loop runs twice and the tail is 5; for
  // exactly 1 GiB it does not run and the tail call takes it all.
  constexpr size_t kPiece = size_t{1} << 30;
  for (; len > kPiece; len -= kPiece, in += kPiece, out += kPiece) RC4(ks, static_cast<uint32_t>(kPiece), in, out);
  if (len > 0) RC4(ks, static_cast<uint32_t>(len), in, out);
}

int krvn_rc4_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<krvn_cipher_var_keylen_set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 1);
}

int krvn_rc4_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<krvn_cipher_var_keylen_set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 0);
}

#define RC4_PARAMS                                                                                           \
  krvn_rc4_encrypt_init, krvn_rc4_decrypt_init, krvn_cipher_generic_get_ctx_params,                          \
      krvn_cipher_var_keylen_set_ctx_params, krvn_cipher_generic_gettable_ctx_params,                        \
      krvn_cipher_var_keylen_settable_ctx_params
const KRVN_DISPATCH krvn_rc4128_functions[] = KRVN_LEGACY_STREAM_TABLE(Rc4, RC4_PARAMS);
const KRVN_DISPATCH krvn_rc440_functions[] = KRVN_LEGACY_STREAM_TABLE(Rc4_40, RC4_PARAMS);
#undef RC4_PARAMS
}
