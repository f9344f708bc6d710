// Triple DES in the provider cipher frame: one context for the two-key and
// three-key rows, the key wrap and DESX, the operations they share, and
// the method tables of each mode.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_TDES_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_TDES_H

#include "include/korvane/des.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"

extern "C" {

typedef struct prov_tdes_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    DES_key_schedule ks;
  } ks1, ks2, ks3;  // DESX keeps its whitening keys in the first bytes of ks2 and ks3
} PROV_TDES_CTX;

#define TDES_FLAGS PROV_CIPHER_FLAG_RAND_KEY

void *krvn_tdes_newctx(void *provctx, int mode, size_t kbits, size_t blkbits, size_t ivbits, uint64_t flags,
                       const PROV_CIPHER_HW *hw);
void *krvn_tdes_dupctx(void *ctx);
void krvn_tdes_freectx(void *vctx);
int krvn_tdes_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                           const KRVN_PARAM params[]);
int krvn_tdes_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                           const KRVN_PARAM params[]);
int krvn_tdes_get_params(KRVN_PARAM params[], unsigned int md, uint64_t flags, size_t kbits, size_t blkbits,
                         size_t ivbits);
int krvn_tdes_get_ctx_params(void *vctx, KRVN_PARAM params[]);
int krvn_tdes_set_ctx_params(void *vctx, const KRVN_PARAM params[]);
const KRVN_PARAM *krvn_tdes_gettable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_tdes_settable_ctx_params(void *cctx, void *provctx);

// Shared with single DES: the initialisation of every DES-based row (an IV
// is taken in every mode; without one, RestartAll restarts the chain in
// every mode, else in CBC, CFB and OFB only), and the "randkey" answer:
// key_length random bytes from the private generator, odd parity in each
// 8-byte part.
int krvn_des_family_init(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                         size_t ivlen, const KRVN_PARAM params[], int enc, int restart_all);
int krvn_des_family_random_key(PROV_CIPHER_CTX *ctx, KRVN_PARAM params[]);

// The method tables; the copy entry of each.
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_ecb(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cbc(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_ofb(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cfb(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cfb1(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cfb8(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_ecb(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_cbc(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_ofb(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_cfb(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_desx_cbc(void);
void krvn_cipher_hw_tdes_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src);
}

namespace krvn::prov {
namespace {

// One triple-DES-context row: its creation and fixed answers.
template <unsigned int Mode, size_t KeyBits, size_t BlockBits, size_t IvBits, uint64_t Flags,
          const PROV_CIPHER_HW *(*Hw)(void)>
struct TdesRow {
  static void *newctx(void *provctx) {
    return krvn_tdes_newctx(provctx, Mode, KeyBits, BlockBits, IvBits, Flags, Hw());
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_tdes_get_params(params, Mode, Flags, KeyBits, BlockBits, IvBits);
  }
  static void freectx(void *vctx) { krvn_tdes_freectx(vctx); }
  static void *dupctx(void *vctx) { return krvn_tdes_dupctx(vctx); }
};

}  // namespace
}  // namespace krvn::prov

// The dispatch table of a triple-DES-context row R, ended.
#define KRVN_TDES_PARAMS                                                                         \
  krvn_tdes_encrypt_init, krvn_tdes_decrypt_init, krvn_tdes_get_ctx_params, krvn_tdes_set_ctx_params, \
      krvn_tdes_gettable_ctx_params, krvn_tdes_settable_ctx_params
#define KRVN_TDES_BLOCK_TABLE(R) KRVN_LEGACY_BLOCK_TABLE(R, KRVN_TDES_PARAMS)
#define KRVN_TDES_STREAM_TABLE(R) KRVN_LEGACY_STREAM_TABLE(R, KRVN_TDES_PARAMS)

#endif
