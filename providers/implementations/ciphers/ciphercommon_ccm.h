// The frame of the CCM ciphers: one context record that a family embeds at
// the start of its own context (its key schedule follows), a method table
// over the CCM mode primitive, and the shared operations behind the
// dispatch numbers. CCM must know the message length before any data, so
// a message is one payload call; a family gives only its key set-up, its
// context type and its rows.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_CCM_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_CCM_H

#include <cstddef>
#include <cstring>

#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

typedef struct prov_ccm_hw_st PROV_CCM_HW;

typedef struct prov_ccm_ctx_st {
  unsigned int encrypting : 1;
  unsigned int key_set : 1;
  unsigned int iv_set : 1;
  // Encrypting: a tag has been produced; decrypting: the expected tag has
  // been supplied.
  unsigned int tag_set : 1;
  unsigned int length_set : 1;  // the message length is in the CCM state
  size_t length_field_size;     // L, 2..8: the nonce is 15 - L bytes
  size_t tag_length;            // M: 4, 6, ..., 16
  size_t key_length;            // bytes
  size_t tls_aad_length;        // all ones: no record AAD given
  size_t tls_aad_pad;           // what a record carries after its payload
  // The first 15 - L bytes are the nonce; a record's nonce is the 4-byte
  // fixed part and then its 8-byte explicit part.
  unsigned char nonce[16];
  unsigned char buffer[16];  // the expected tag, or the saved record AAD
  CCM128_CONTEXT ccm_state;
  ccm128_f ccm64_stream_fn;  // counter mode with a 64-bit counter; may be null
  const PROV_CCM_HW *hw;
} PROV_CCM_CTX;

struct prov_ccm_hw_st {
  int (*setkey)(PROV_CCM_CTX *ctx, const unsigned char *key, size_t keylen);
  int (*setiv)(PROV_CCM_CTX *ctx, const unsigned char *nonce, size_t nlen, size_t mlen);
  int (*setaad)(PROV_CCM_CTX *ctx, const unsigned char *aad, size_t alen);
  // tag may be null: the tag is then read later through gettag.
  int (*auth_encrypt)(PROV_CCM_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len, unsigned char *tag,
                      size_t taglen);
  int (*auth_decrypt)(PROV_CCM_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len,
                      const unsigned char *expected_tag, size_t taglen);
  int (*gettag)(PROV_CCM_CTX *ctx, unsigned char *tag, size_t taglen);
};

void krvn_ccm_init_ctx(PROV_CCM_CTX *ctx, size_t keybits, const PROV_CCM_HW *hw);

int krvn_ccm_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]);
int krvn_ccm_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]);
int krvn_ccm_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                           size_t inl);
int krvn_ccm_stream_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize);
int krvn_ccm_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl);
int krvn_ccm_get_ctx_params(void *vctx, KRVN_PARAM params[]);
int krvn_ccm_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

// The generic method-table entries over the CCM primitive.
int krvn_ccm_hw_setiv(PROV_CCM_CTX *ctx, const unsigned char *nonce, size_t nlen, size_t mlen);
int krvn_ccm_hw_setaad(PROV_CCM_CTX *ctx, const unsigned char *aad, size_t alen);
int krvn_ccm_hw_auth_encrypt(PROV_CCM_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len,
                             unsigned char *tag, size_t taglen);
int krvn_ccm_hw_auth_decrypt(PROV_CCM_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len,
                             const unsigned char *expected_tag, size_t taglen);
int krvn_ccm_hw_gettag(PROV_CCM_CTX *ctx, unsigned char *tag, size_t taglen);
}

namespace krvn::prov {
namespace {

// One row of a CCM family. The family says what its context is (a
// PROV_CCM_CTX at offset 0, the key schedule after it) and where the
// schedule lies:
//
//   struct Family {
//     using Ctx = ...;
//     static void *schedule(Ctx *ctx);
//   };
template <class Family, size_t KeyBits, const PROV_CCM_HW *(*Hw)(size_t keybits)>
struct CcmRow {
  using Ctx = typename Family::Ctx;
  static constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;

  static void *newctx(void *) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    if (ctx != nullptr) krvn_ccm_init_ctx(reinterpret_cast<PROV_CCM_CTX *>(ctx), KeyBits, Hw(KeyBits));
    return ctx;
  }
  static void freectx(void *vctx) { KRVN_clear_free(vctx, sizeof(Ctx)); }
  // The copy's CCM state works on the copy's own schedule.
  static void *dupctx(void *vctx) {
    if (!krvn_prov_is_running() || vctx == nullptr) return nullptr;
    auto *copy = static_cast<Ctx *>(KRVN_malloc(sizeof(Ctx)));
    if (copy == nullptr) return nullptr;
    std::memcpy(static_cast<void *>(copy), vctx, sizeof(Ctx));
    reinterpret_cast<PROV_CCM_CTX *>(copy)->ccm_state.key = Family::schedule(copy);
    return copy;
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_cipher_generic_get_params(params, EVP_CIPH_CCM_MODE, kFlags, KeyBits, 8, 96);
  }
};

}  // namespace
}  // namespace krvn::prov

// The dispatch table of a CCM row R, ended.
#define KRVN_CCM_TABLE(R)                                                                                 \
  {                                                                                                       \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &R::freectx),                                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &R::dupctx),                                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn_ccm_encrypt_init),                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn_ccm_decrypt_init),                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &krvn_ccm_stream_update),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn_ccm_stream_final),                              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_ccm_cipher),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_ccm_get_ctx_params),                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &krvn_ccm_set_ctx_params),                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_aead_gettable_ctx_params), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_cipher_aead_settable_ctx_params), \
        KRVN_DISPATCH_END                                                                                 \
  }

#endif
