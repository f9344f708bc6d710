// The vector-permute AES routines without the vector unit: the reference the
// AltiVec build is compared with, and the vpaes entry points of builds that
// have no AltiVec file.
#define KRVN_VPERM_ENTRY(name) krvn_vperm_twin_##name
#include "crypto/aes/aes_vperm.inc"

#if !defined(__powerpc__)
extern "C" {

int vpaes_set_encrypt_key(const unsigned char *userKey, int bits, AES_KEY *key) {
  return krvn_vperm_twin_set_encrypt_key(userKey, bits, key);
}

int vpaes_set_decrypt_key(const unsigned char *userKey, int bits, AES_KEY *key) {
  return krvn_vperm_twin_set_decrypt_key(userKey, bits, key);
}

void vpaes_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key) {
  krvn_vperm_twin_encrypt(in, out, key);
}

void vpaes_decrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key) {
  krvn_vperm_twin_decrypt(in, out, key);
}

void vpaes_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                       unsigned char *ivec, int enc) {
  krvn_vperm_twin_cbc_encrypt(in, out, length, key, ivec, enc);
}

}  // extern "C"
#endif
