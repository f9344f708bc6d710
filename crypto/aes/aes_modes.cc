// The AES whole-message functions that hand the portable block functions to
// the generic modes.
#include "include/korvane/aes.h"
#include "include/korvane/modes.h"

namespace {

// The block functions take the schedule as an opaque pointer.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_encrypt(in, out, static_cast<const AES_KEY *>(key));
}

// Needs a schedule from AES_set_decrypt_key, whose round keys are reversed and partly transformed;
// CBC decryption and key unwrapping are its two users.
void decrypt_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_decrypt(in, out, static_cast<const AES_KEY *>(key));
}

}  // namespace

extern "C" {

// Handles exactly one 16-byte block per call, and a value of enc other than AES_ENCRYPT decrypts.
void AES_ecb_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key, const int enc) {
  if (enc == AES_ENCRYPT)
    AES_encrypt(in, out, key);
  else
    AES_decrypt(in, out, key);
}

// The schedule has to match enc: an encryption schedule when it is nonzero, a decryption schedule
// when it is zero.
void AES_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                     unsigned char *ivec, const int enc) {
  if (enc)
    CRYPTO_cbc128_encrypt(in, out, length, key, ivec, encrypt_block);
  else
    CRYPTO_cbc128_decrypt(in, out, length, key, ivec, decrypt_block);
}

// CFB runs the block cipher forwards in both directions, so key is an encryption schedule even
// when enc asks for decryption. ivec and num carry the position within a block from one call to
// the next.
void AES_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        unsigned char *ivec, int *num, const int enc) {
  CRYPTO_cfb128_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

void AES_cfb1_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                      unsigned char *ivec, int *num, const int enc) {
  // length is handed on unscaled, in the unit the generic function counts.
  CRYPTO_cfb128_1_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

void AES_cfb8_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                      unsigned char *ivec, int *num, const int enc) {
  CRYPTO_cfb128_8_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

// There is no enc here: XOR with the same keystream both encrypts and decrypts.
void AES_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        unsigned char *ivec, int *num) {
  CRYPTO_ofb128_encrypt(in, out, length, key, ivec, num, encrypt_block);
}

// The wrapped form is 8 bytes longer than its input, so a 16-byte key needs 24 bytes at out.
int AES_wrap_key(AES_KEY *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                 unsigned int inlen) {
  return static_cast<int>(CRYPTO_128_wrap(key, iv, out, in, inlen, encrypt_block));
}

// Unlike wrapping, this runs the inverse cipher and so takes a decryption schedule.
int AES_unwrap_key(AES_KEY *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                   unsigned int inlen) {
  return static_cast<int>(CRYPTO_128_unwrap(key, iv, out, in, inlen, decrypt_block));
}

}  // extern "C"
