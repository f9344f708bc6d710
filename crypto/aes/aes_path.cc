// The two AES paths behind one record each, chosen by the capability word.
#include "include/internal/aes_path.h"
#include "include/internal/aes_vperm.h"
#include "crypto/aes/aes_local.h"

namespace {

// The block and CBC routines take the schedule as an opaque pointer.
template <void (*Block)(const unsigned char *, unsigned char *, const AES_KEY *)>
void block(const unsigned char in[16], unsigned char out[16], const void *key) {
  Block(in, out, static_cast<const AES_KEY *>(key));
}

template <void (*Cbc)(const unsigned char *, unsigned char *, size_t, const AES_KEY *, unsigned char *, int)>
void cbc(const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16],
         int enc) {
  Cbc(in, out, len, static_cast<const AES_KEY *>(key), ivec, enc);
}

// The vector schedule routines trust their arguments; these give them the
// portable routines' answers to a null pointer or a length they cannot take.
int vector_key_check(const unsigned char *key, int bits, const AES_KEY *ks) {
  if (key == nullptr || ks == nullptr) return -1;
  return bits == 128 || bits == 192 || bits == 256 ? 0 : -2;
}

int vector_set_encrypt_key(const unsigned char *key, int bits, AES_KEY *ks) {
  int r = vector_key_check(key, bits, ks);
  return r != 0 ? r : vpaes_set_encrypt_key(key, bits, ks);
}

int vector_set_decrypt_key(const unsigned char *key, int bits, AES_KEY *ks) {
  int r = vector_key_check(key, bits, ks);
  return r != 0 ? r : vpaes_set_decrypt_key(key, bits, ks);
}

const krvn_aes_path kVector = {vector_set_encrypt_key, vector_set_decrypt_key, block<vpaes_encrypt>,
                               block<vpaes_decrypt>, cbc<vpaes_cbc_encrypt>, nullptr};
const krvn_aes_path kPortable = {AES_set_encrypt_key, AES_set_decrypt_key, block<AES_encrypt>, block<AES_decrypt>,
                                 cbc<AES_cbc_encrypt>, krvn::aes::ctr32_encrypt_blocks};

}  // namespace

const krvn_aes_path &krvn_aes_current_path() { return krvn_aes_vperm_usable() ? kVector : kPortable; }

const krvn_aes_path &krvn_aes_portable_path() { return kPortable; }
