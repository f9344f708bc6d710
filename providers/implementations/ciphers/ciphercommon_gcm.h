// The frame of the GCM ciphers of the built-in providers: the context every
// GCM family embeds first (its key schedule follows), the six-entry method
// table through which the frame reaches the family's primitives, and the
// shared operations behind the dispatch numbers. The frame keeps the IV
// (the caller's, a random one, or a fixed part with a 64-bit invocation
// counter for TLS) and runs whole TLS records in place.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_GCM_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_GCM_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/modes.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

// Where the context's IV stands.
#define GCM_IV_STATE_UNINITIALISED 0
#define GCM_IV_STATE_BUFFERED 1  // held in iv, not yet given to the GCM state
#define GCM_IV_STATE_COPIED 2    // given to the GCM state
#define GCM_IV_STATE_FINISHED 3  // used; must not be used again

#define GCM_IV_MAX_SIZE 128
#define GCM_TAG_MAX_SIZE 16
// A TLS record: explicit IV, payload, tag; the record header is 13 bytes.
#define GCM_TLS_EXPLICIT_IV_LEN 8
#define GCM_TLS_TAG_LEN 16
#define GCM_TLS_AAD_LEN 13
// Fixed part and invocation field of a TLS IV.
#define GCM_TLS_FIXED_IV_MIN 4
#define GCM_TLS_INVOCATION_MIN 8

typedef struct prov_gcm_hw_st PROV_GCM_HW;

typedef struct prov_gcm_ctx_st {
  unsigned int mode;
  size_t key_length;      // bytes
  size_t iv_length;       // bytes, 1..128
  size_t tag_length;      // all ones while unset; decrypting: the expected tag's length
  size_t tls_aad_pad;     // 16 once a TLS header was accepted
  size_t tls_aad_length;  // 13 while a TLS record is pending, all ones otherwise
  uint64_t tls_records;   // records encrypted under the current key
  uint32_t iv_state;
  unsigned int encrypting : 1;
  unsigned int padding : 1;  // set at creation; GCM does not pad
  unsigned int key_set : 1;
  unsigned int iv_generated : 1;   // the IV, or its invocation part, came from random bytes here
  unsigned int iv_generation : 1;  // the TLS fixed-plus-counter scheme is on
  unsigned char iv[GCM_IV_MAX_SIZE];
  unsigned char buffer[GCM_TAG_MAX_SIZE];  // the tag, or the pending TLS header
  KRVN_LIB_CTX *libctx;
  const PROV_GCM_HW *hw;
  GCM128_CONTEXT gcm_state;  // its key pointer refers to the family's schedule
} PROV_GCM_CTX;

struct prov_gcm_hw_st {
  int (*setkey)(PROV_GCM_CTX *ctx, const unsigned char *key, size_t keylen);
  int (*setiv)(PROV_GCM_CTX *ctx, const unsigned char *iv, size_t ivlen);
  int (*aadupdate)(PROV_GCM_CTX *ctx, const unsigned char *aad, size_t aadlen);
  int (*cipherupdate)(PROV_GCM_CTX *ctx, const unsigned char *in, size_t len, unsigned char *out);
  int (*cipherfinal)(PROV_GCM_CTX *ctx, unsigned char *tag);
  int (*oneshot)(PROV_GCM_CTX *ctx, unsigned char *aad, size_t aad_len, const unsigned char *in, size_t in_len,
                 unsigned char *out, unsigned char *tag, size_t taglen);
};

void krvn_gcm_init_ctx(void *provctx, PROV_GCM_CTX *ctx, size_t keybits, const PROV_GCM_HW *hw);

// The shared operations of the dispatch tables.
int krvn_gcm_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]);
int krvn_gcm_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]);
int krvn_gcm_get_ctx_params(void *vctx, KRVN_PARAM params[]);
int krvn_gcm_set_ctx_params(void *vctx, const KRVN_PARAM params[]);
int krvn_gcm_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                           size_t inl);
int krvn_gcm_stream_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize);
int krvn_gcm_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                    size_t inl);

// The generic method-table entries over the GCM mode primitive.
int krvn_gcm_hw_setiv(PROV_GCM_CTX *ctx, const unsigned char *iv, size_t ivlen);
int krvn_gcm_hw_aad_update(PROV_GCM_CTX *ctx, const unsigned char *aad, size_t aadlen);
int krvn_gcm_hw_cipher_update(PROV_GCM_CTX *ctx, const unsigned char *in, size_t len, unsigned char *out);
int krvn_gcm_hw_cipher_final(PROV_GCM_CTX *ctx, unsigned char *tag);
int krvn_gcm_hw_one_shot(PROV_GCM_CTX *ctx, unsigned char *aad, size_t aad_len, const unsigned char *in,
                         size_t in_len, unsigned char *out, unsigned char *tag, size_t tag_len);
}

// The dispatch table of a GCM row: the family's creation, freeing,
// duplication and fixed answers, the frame for everything else. Ended.
#define KRVN_GCM_TABLE(NEWCTX, FREECTX, DUPCTX, GET_PARAMS)                                              \
  {                                                                                                      \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &NEWCTX),                                               \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &FREECTX),                                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &DUPCTX),                                           \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn_gcm_encrypt_init),                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn_gcm_decrypt_init),                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &krvn_gcm_stream_update),                           \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn_gcm_stream_final),                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_gcm_cipher),                                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &GET_PARAMS),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_gcm_get_ctx_params),                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &krvn_gcm_set_ctx_params),                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_aead_gettable_ctx_params), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_cipher_aead_settable_ctx_params), \
        KRVN_DISPATCH_END                                                                                \
  }

#endif
