// The four operation method objects a key context runs its public-key
// operations through. Each is the shared head a context handles without
// knowing the kind (its life, its state's release and copy, its parameter
// calls) followed by the functions of its own kind; a function the
// provider did not offer is null.
#ifndef QUORIX_INTERNAL_EVP_PKEY_OPS_H
#define QUORIX_INTERNAL_EVP_PKEY_OPS_H

#include <cstddef>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/types.h"

// The head is the base, so a record is its head at the same address and
// the context's head pointer converts back with a static_cast.
struct evp_signature_st : krvn_pkey_op_method_st {
  KRVN_FUNC_signature_newctx_fn *newctx;
  KRVN_FUNC_signature_init_fn *sign_init;
  KRVN_FUNC_signature_sign_fn *sign;
  KRVN_FUNC_signature_init_fn *sign_message_init;
  KRVN_FUNC_signature_update_fn *sign_message_update;
  KRVN_FUNC_signature_sign_final_fn *sign_message_final;
  KRVN_FUNC_signature_init_fn *verify_init;
  KRVN_FUNC_signature_verify_fn *verify;
  KRVN_FUNC_signature_init_fn *verify_message_init;
  KRVN_FUNC_signature_update_fn *verify_message_update;
  KRVN_FUNC_signature_verify_message_final_fn *verify_message_final;
  KRVN_FUNC_signature_init_fn *verify_recover_init;
  KRVN_FUNC_signature_verify_recover_fn *verify_recover;
  KRVN_FUNC_signature_digest_init_fn *digest_sign_init;
  KRVN_FUNC_signature_update_fn *digest_sign_update;
  KRVN_FUNC_signature_sign_final_fn *digest_sign_final;
  KRVN_FUNC_signature_sign_fn *digest_sign;
  KRVN_FUNC_signature_digest_init_fn *digest_verify_init;
  KRVN_FUNC_signature_update_fn *digest_verify_update;
  KRVN_FUNC_signature_digest_verify_final_fn *digest_verify_final;
  KRVN_FUNC_signature_verify_fn *digest_verify;
  // What a digest context carrying a signature operation passes on.
  KRVN_FUNC_signature_get_ctx_md_params_fn *get_ctx_md_params;
  KRVN_FUNC_signature_gettable_ctx_md_params_fn *gettable_ctx_md_params;
  KRVN_FUNC_signature_set_ctx_md_params_fn *set_ctx_md_params;
  KRVN_FUNC_signature_settable_ctx_md_params_fn *settable_ctx_md_params;
  KRVN_FUNC_signature_query_key_types_fn *query_key_types;
};

struct evp_asym_cipher_st : krvn_pkey_op_method_st {
  KRVN_FUNC_asym_cipher_newctx_fn *newctx;
  KRVN_FUNC_asym_cipher_init_fn *encrypt_init;
  KRVN_FUNC_asym_cipher_cipher_fn *encrypt;
  KRVN_FUNC_asym_cipher_init_fn *decrypt_init;
  KRVN_FUNC_asym_cipher_cipher_fn *decrypt;
};

struct evp_keyexch_st : krvn_pkey_op_method_st {
  KRVN_FUNC_keyexch_newctx_fn *newctx;
  KRVN_FUNC_keyexch_init_fn *init;
  KRVN_FUNC_keyexch_set_peer_fn *set_peer;
  KRVN_FUNC_keyexch_derive_fn *derive;
};

struct evp_kem_st : krvn_pkey_op_method_st {
  KRVN_FUNC_kem_newctx_fn *newctx;
  KRVN_FUNC_kem_init_fn *encapsulate_init;
  KRVN_FUNC_kem_encapsulate_fn *encapsulate;
  KRVN_FUNC_kem_init_fn *decapsulate_init;
  KRVN_FUNC_kem_decapsulate_fn *decapsulate;
  KRVN_FUNC_kem_auth_init_fn *auth_encapsulate_init;
  KRVN_FUNC_kem_auth_init_fn *auth_decapsulate_init;
};

extern "C" {

// Each kind's constructor from an algorithm row (the method store's), its
// fetch from one provider, and the number of its names in the name map.
void *evp_signature_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
EVP_SIGNATURE *evp_signature_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties);
int evp_signature_get_number(const EVP_SIGNATURE *signature);
// Starts the signature operation (one of the sign, verify and
// verify-recover codes and their message forms) with the caller's method
// or, given none, the one found for the context's key.
int evp_pkey_signature_init(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *signature, int operation, const KRVN_PARAM params[]);

void *evp_asym_cipher_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
EVP_ASYM_CIPHER *evp_asym_cipher_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties);
int evp_asym_cipher_get_number(const EVP_ASYM_CIPHER *cipher);

void *evp_keyexch_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
EVP_KEYEXCH *evp_keyexch_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties);
int evp_keyexch_get_number(const EVP_KEYEXCH *exchange);

void *evp_kem_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
EVP_KEM *evp_kem_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties);
int evp_kem_get_number(const EVP_KEM *kem);

// Decrypts into a buffer of the size the decryption asks for: 1 with the
// buffer the caller's to free; 0, the buffer wiped and freed and *outp
// null, when the decryption fails or its length is 0 or is not
// expected_outlen (0 takes any); -1 when the size is not learnt or the
// buffer not had.
int evp_pkey_decrypt_alloc(EVP_PKEY_CTX *ctx, unsigned char **outp, size_t *outlenp, size_t expected_outlen,
                           const unsigned char *in, size_t inlen);
}

#endif
