// The exported Camellia functions: key set-up, the block functions and the
// whole-message wrappers that hand them to the generic modes.
#include "include/internal/camellia.h"
#include "include/korvane/modes.h"

namespace {

// The generic modes pass the key as an untyped pointer, so this adapter gives it its type back.
// The cast is unchecked: whatever reaches a mode as its key must be a CAMELLIA_KEY.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  Camellia_encrypt(in, out, static_cast<const CAMELLIA_KEY *>(key));
}

// Needed for CBC decryption alone; the other mode wrappers run encrypt_block in both directions.
void decrypt_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  Camellia_decrypt(in, out, static_cast<const CAMELLIA_KEY *>(key));
}

}  // namespace

extern "C" {

int Camellia_set_key(const unsigned char *userKey, const int bits, CAMELLIA_KEY *key) {
  // Pointers are tested before the size, so a null key with a bad bit count gives -1, not -2.
  // Neither failure writes to the key.
  if (userKey == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  // The round count is stored beside the subkeys because the block functions read it back from
  // there; a key must pass through here before any other call.
  key->grand_rounds = Camellia_Ekeygen(bits, userKey, key->rd_key);
  return 0;
}

void Camellia_encrypt(const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key) {
  Camellia_EncryptBlock_Rounds(key->grand_rounds, in, key->rd_key, out);
}

void Camellia_decrypt(const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key) {
  Camellia_DecryptBlock_Rounds(key->grand_rounds, in, key->rd_key, out);
}

void Camellia_ecb_encrypt(const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key, const int enc) {
  // Handles exactly one block, and any value other than CAMELLIA_ENCRYPT decrypts.
  if (enc == CAMELLIA_ENCRYPT)
    Camellia_encrypt(in, out, key);
  else
    Camellia_decrypt(in, out, key);
}

void Camellia_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key,
                          unsigned char *ivec, const int enc) {
  // Here any nonzero enc encrypts, unlike the exact comparison in the ECB function.
  if (enc)
    CRYPTO_cbc128_encrypt(in, out, length, key, ivec, encrypt_block);
  else
    CRYPTO_cbc128_decrypt(in, out, length, key, ivec, decrypt_block);
}

void Camellia_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t length,
                             const CAMELLIA_KEY *key, unsigned char *ivec, int *num, const int enc) {
  // CFB makes its keystream with the forward cipher even when decrypting; enc tells the mode which
  // side holds the ciphertext to feed back.
  CRYPTO_cfb128_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

void Camellia_cfb1_encrypt(const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key,
                           unsigned char *ivec, int *num, const int enc) {
  // The length goes through unscaled, in whatever unit the generic one-bit mode counts.
  CRYPTO_cfb128_1_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

void Camellia_cfb8_encrypt(const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key,
                           unsigned char *ivec, int *num, const int enc) {
  CRYPTO_cfb128_8_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

void Camellia_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t length,
                             const CAMELLIA_KEY *key, unsigned char *ivec, int *num) {
  // There is no direction argument because XOR with the same keystream undoes itself.
  CRYPTO_ofb128_encrypt(in, out, length, key, ivec, num, encrypt_block);
}

void Camellia_ctr128_encrypt(const unsigned char *in, unsigned char *out, size_t length,
                             const CAMELLIA_KEY *key, unsigned char ivec[CAMELLIA_BLOCK_SIZE],
                             unsigned char ecount_buf[CAMELLIA_BLOCK_SIZE], unsigned int *num) {
  // The counter, the keystream block and the offset into it belong to the caller, who must keep
  // all three together between calls.
  CRYPTO_ctr128_encrypt(in, out, length, key, ivec, ecount_buf, num, encrypt_block);
}

}  // extern "C"
