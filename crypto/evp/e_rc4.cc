// The built-in RC4 records: a stream cipher of variable key length (the
// context's), 16 bytes by default and 5 for RC4-40.
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/rc4_hmac_md5.h"
#include "include/korvane/evp.h"

namespace {

using krvn::evp::legacy_state;

int rc4_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  const int len = EVP_CIPHER_CTX_get_key_length(ctx);
  // A zero or negative key length fails the set-up before the schedule in the context is touched.
  if (len <= 0) return 0;
  RC4_set_key(legacy_state<RC4_KEY>(ctx), len, key);
  return 1;
}

// RC4 XORs data with its keystream, so encryption and decryption are one operation and the
// direction is not consulted. The key state lives in the context and moves on with the data, so
// consecutive calls continue one stream.
int rc4_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn::rc4md5::stream(legacy_state<RC4_KEY>(ctx), out, in, len);
  return 1;
}

constexpr EVP_CIPHER rc4(int nid, int key) {
  return krvn::evp::legacy_cipher_record(nid, 1, key, 0, EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH,
                                         {rc4_init_key, rc4_cipher, nullptr, nullptr}, sizeof(RC4_KEY));
}

const EVP_CIPHER kRc4 = rc4(5, 16);
const EVP_CIPHER kRc4_40 = rc4(97, 5);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_rc4(void) { return &kRc4; }
const EVP_CIPHER *EVP_rc4_40(void) { return &kRc4_40; }
}
