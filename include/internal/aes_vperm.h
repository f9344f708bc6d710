// The constant-time vector-permute AES path. Callers choose it at key set-up
// when krvn_aes_vperm_usable() says so and then use its block and CBC
// functions with the schedule it built; the portable functions of
// include/korvane/aes.h do not understand its schedules, nor it theirs.
#ifndef QUORIX_INTERNAL_AES_VPERM_H
#define QUORIX_INTERNAL_AES_VPERM_H

#include <cstddef>

#include "include/internal/cpuid.h"
#include "include/korvane/aes.h"

extern "C" {
// Always 0; bits must be 128, 192 or 256 and the pointers valid.
int vpaes_set_encrypt_key(const unsigned char *userKey, int bits, AES_KEY *key);
int vpaes_set_decrypt_key(const unsigned char *userKey, int bits, AES_KEY *key);
void vpaes_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key);
void vpaes_decrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key);
// Whole blocks only: a tail under 16 bytes is ignored.
void vpaes_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                       unsigned char *ivec, int enc);

// The same routines compiled without the vector unit, for every build.
int krvn_vperm_twin_set_encrypt_key(const unsigned char *userKey, int bits, AES_KEY *key);
int krvn_vperm_twin_set_decrypt_key(const unsigned char *userKey, int bits, AES_KEY *key);
void krvn_vperm_twin_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key);
void krvn_vperm_twin_decrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key);
void krvn_vperm_twin_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                                 unsigned char *ivec, int enc);
}

// Whether this opener may take the vector path.
inline bool krvn_aes_vperm_usable() { return (KRVN_G(KORVANE_ppccap) & KRVN_PPC_ALTIVEC) != 0; }

#endif
