// The HPKE context record and the key helpers its operations share.
#ifndef QUORIX_CRYPTO_HPKE_HPKE_LOCAL_H
#define QUORIX_CRYPTO_HPKE_HPKE_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/hpke_util.h"
#include "include/korvane/hpke.h"
#include "include/korvane/types.h"

// The context owns everything it points to but the library context and
// the table rows.
struct krvn_hpke_ctx_st {
  KRVN_LIB_CTX *libctx;
  char *propq;
  int mode;
  KRVN_HPKE_SUITE suite;
  const KRVN_HPKE_KEM_INFO *kem_info;
  const KRVN_HPKE_KDF_INFO *kdf_info;
  const KRVN_HPKE_AEAD_INFO *aead_info;
  EVP_CIPHER *aead_ciph;
  int role;
  uint64_t seq;
  unsigned char *shared_secret;
  size_t shared_secretlen;
  unsigned char *key;
  size_t keylen;
  unsigned char *nonce;
  size_t noncelen;
  unsigned char *exportersec;
  size_t exporterseclen;
  char *pskid;
  unsigned char *psk;
  size_t psklen;
  EVP_PKEY *authpriv;
  unsigned char *authpub;
  size_t authpublen;
  unsigned char *ikme;
  size_t ikmelen;
};

namespace krvn::hpke {

inline constexpr char kParamOperation[] = "operation";
inline constexpr char kParamIkme[] = "ikme";
inline constexpr char kParamEncodedPub[] = "encoded-pub-key";

// A public key of the KEM's type from its encoded bytes; null on failure
// (an EC key through its curve's group, "internal error" recorded).
EVP_PKEY *pkey_from_encoded(KRVN_LIB_CTX *libctx, const char *propq, const KRVN_HPKE_KEM_INFO *kem,
                            const unsigned char *pub, size_t publen);

// The key schedule over the context's shared secret, PSK and the info:
// key, base nonce and exporter secret; once per context.
int hpke_do_middle(KRVN_HPKE_CTX *ctx, const unsigned char *info, size_t infolen);

}  // namespace krvn::hpke

#endif
