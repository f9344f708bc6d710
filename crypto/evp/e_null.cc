// The built-in null cipher: data passes unchanged.
#include <cstring>

#include "crypto/evp/legacy_cipher_record.h"

namespace {

// No key or IV is looked at, so set-up succeeds for whatever the caller passes.
int null_init_key(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }

int null_cipher(EVP_CIPHER_CTX *, unsigned char *out, const unsigned char *in, size_t len) {
  // Working in place needs no copy, and memcpy must not be given overlapping buffers. With a zero
  // length the pointers are never handed to memcpy.
  if (out != in && len > 0) std::memcpy(out, in, len);
  return 1;
}

const EVP_CIPHER kNull = krvn::evp::legacy_cipher_record(0, 1, 0, 0, EVP_CIPH_STREAM_CIPHER,
                                                         {null_init_key, null_cipher, nullptr, nullptr}, 0);

}  // namespace

extern "C" const EVP_CIPHER *EVP_enc_null(void) { return &kNull; }
