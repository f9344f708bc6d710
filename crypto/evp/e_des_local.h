// What the built-in DES-family records share: their per-context states,
// the IV-only ASN.1 parameters, and random keys with odd parity.
#ifndef QUORIX_CRYPTO_EVP_E_DES_LOCAL_H
#define QUORIX_CRYPTO_EVP_E_DES_LOCAL_H

#include "crypto/evp/legacy_cipher_record.h"
#include "include/korvane/des.h"
#include "include/korvane/evp.h"

namespace krvn::evp {

struct DesState {
  DES_key_schedule ks;
  void *stream;  // stays null
};

struct Des3State {
  DES_key_schedule ks1, ks2, ks3;
  void *stream;  // stays null
};

// A record whose algorithm parameters are its IV alone.
constexpr EVP_CIPHER with_iv_parameters(EVP_CIPHER c) {
  c.set_asn1_parameters = EVP_CIPHER_set_asn1_iv;
  c.get_asn1_parameters = EVP_CIPHER_get_asn1_iv;
  return c;
}

// len private random bytes at key with odd parity in each 8-byte part
// (at most three); 0 when the generator fails.
int des_random_key(unsigned char *key, int len);

inline DES_cblock *des_iv(EVP_CIPHER_CTX *ctx) { return reinterpret_cast<DES_cblock *>(ctx->iv); }
inline const_DES_cblock *des_block(const unsigned char *p) { return reinterpret_cast<const_DES_cblock *>(p); }

}  // namespace krvn::evp

#endif
