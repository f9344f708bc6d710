// The key context record, the part of an operation's method object that a
// key context drives, and the context's internal steps shared by the
// envelope's key-context files: creation and controls, generation and
// checks, the control-to-parameter bridge and the typed setters.
#ifndef QUORIX_INTERNAL_EVP_PKEY_CTX_H
#define QUORIX_INTERNAL_EVP_PKEY_CTX_H

#include <cstddef>
#include <cstdint>

#include "include/internal/evp_pkey.h"
#include "include/korvane/bn.h"
#include "include/korvane/core.h"
#include "include/korvane/engine.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"

// The four operation method kinds (signature, key exchange, asymmetric
// cipher, key encapsulation) each begin with this record, so a key
// context handles their state and parameters without knowing the kind.
struct krvn_pkey_op_method_st {
  int32_t name_id;
  char *type_name;
  const char *description;
  KRVN_PROVIDER *prov;
  int32_t refcnt;
  void (*freectx)(void *algctx);
  void *(*dupctx)(void *algctx);
  int (*get_ctx_params)(void *algctx, KRVN_PARAM params[]);
  const KRVN_PARAM *(*gettable_ctx_params)(void *algctx, void *provctx);
  int (*set_ctx_params)(void *algctx, const KRVN_PARAM params[]);
  const KRVN_PARAM *(*settable_ctx_params)(void *algctx, void *provctx);
};
typedef struct krvn_pkey_op_method_st KRVN_PKEY_OP_METHOD;

// Operation kinds, tested against the context's one operation code.
enum : int32_t {
  KRVN_PKEY_OP_TYPE_SIG = EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY | EVP_PKEY_OP_VERIFYRECOVER | EVP_PKEY_OP_SIGNCTX |
                          EVP_PKEY_OP_VERIFYCTX | EVP_PKEY_OP_SIGNMSG | EVP_PKEY_OP_VERIFYMSG,
  KRVN_PKEY_OP_TYPE_CRYPT = EVP_PKEY_OP_ENCRYPT | EVP_PKEY_OP_DECRYPT,
  KRVN_PKEY_OP_TYPE_GEN = EVP_PKEY_OP_PARAMGEN | EVP_PKEY_OP_KEYGEN,
  KRVN_PKEY_OP_TYPE_DERIVE = EVP_PKEY_OP_DERIVE,
  KRVN_PKEY_OP_TYPE_KEM = EVP_PKEY_OP_ENCAPSULATE | EVP_PKEY_OP_DECAPSULATE,
  KRVN_PKEY_OP_TYPE_NOGEN = KRVN_PKEY_OP_TYPE_SIG | KRVN_PKEY_OP_TYPE_CRYPT,
};

constexpr bool krvn_pkey_op_is_sig(int32_t op) { return (op & KRVN_PKEY_OP_TYPE_SIG) != 0; }
constexpr bool krvn_pkey_op_is_crypt(int32_t op) { return (op & KRVN_PKEY_OP_TYPE_CRYPT) != 0; }
constexpr bool krvn_pkey_op_is_gen(int32_t op) { return (op & KRVN_PKEY_OP_TYPE_GEN) != 0; }
constexpr bool krvn_pkey_op_is_derive(int32_t op) { return (op & KRVN_PKEY_OP_TYPE_DERIVE) != 0; }
constexpr bool krvn_pkey_op_is_kem(int32_t op) { return (op & KRVN_PKEY_OP_TYPE_KEM) != 0; }

// Context states as evp_pkey_ctx_state answers them.
enum : int { KRVN_PKEY_STATE_UNKNOWN = 0, KRVN_PKEY_STATE_LEGACY = 1, KRVN_PKEY_STATE_PROVIDER = 2 };

struct evp_pkey_ctx_st {
  int32_t operation;
  KRVN_LIB_CTX *libctx;
  char *propquery;
  // Owned: a caller's text must not have to outlive the context.
  char *keytype;
  EVP_KEYMGMT *keymgmt;
  union {
    KRVN_PKEY_OP_METHOD *method;  // signature, derive, cipher and encapsulation kinds
    void *genctx;                 // generation kind: the key manager's generation state
  } op;
  void *algctx;  // the provider's operation state; unused by the generation kind
  char *cached_id_name;
  unsigned char *cached_id;
  uint32_t cached_id_len;
  unsigned int cached_id_set : 1;
  void *app_data;
  EVP_PKEY_gen_cb *pkey_gencb;
  int *keygen_info;
  int32_t keygen_info_count;
  int32_t legacy_keytype;
  const EVP_PKEY_METHOD *pmeth;
  ENGINE *engine;
  EVP_PKEY *pkey;
  EVP_PKEY *peerkey;
  void *data;
  unsigned int flag_call_digest_custom : 1;
  BIGNUM *rsa_pubexp;
};

// Every slot of a legacy key-operation method record; a null slot is an
// operation the record does not offer.
struct evp_pkey_method_st {
  int32_t pkey_id;
  int32_t flags;
  int (*init)(EVP_PKEY_CTX *ctx);
  int (*copy)(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src);
  void (*cleanup)(EVP_PKEY_CTX *ctx);
  int (*paramgen_init)(EVP_PKEY_CTX *ctx);
  int (*paramgen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
  int (*keygen_init)(EVP_PKEY_CTX *ctx);
  int (*keygen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
  int (*sign_init)(EVP_PKEY_CTX *ctx);
  int (*sign)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen);
  int (*verify_init)(EVP_PKEY_CTX *ctx);
  int (*verify)(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                size_t tbslen);
  int (*verify_recover_init)(EVP_PKEY_CTX *ctx);
  int (*verify_recover)(EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig,
                        size_t siglen);
  int (*signctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx);
  int (*signctx)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, EVP_MD_CTX *mctx);
  int (*verifyctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx);
  int (*verifyctx)(EVP_PKEY_CTX *ctx, const unsigned char *sig, int siglen, EVP_MD_CTX *mctx);
  int (*encrypt_init)(EVP_PKEY_CTX *ctx);
  int (*encrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen);
  int (*decrypt_init)(EVP_PKEY_CTX *ctx);
  int (*decrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen);
  int (*derive_init)(EVP_PKEY_CTX *ctx);
  int (*derive)(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen);
  int (*ctrl)(EVP_PKEY_CTX *ctx, int type, int p1, void *p2);
  int (*ctrl_str)(EVP_PKEY_CTX *ctx, const char *type, const char *value);
  int (*digestsign)(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs,
                    size_t tbslen);
  int (*digestverify)(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                      size_t tbslen);
  int (*check)(EVP_PKEY *pkey);
  int (*public_check)(EVP_PKEY *pkey);
  int (*param_check)(EVP_PKEY *pkey);
  int (*digest_custom)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx);
};

extern "C" {

// Operation method objects: counted references, the record freed with
// its name and provider reference when the last one goes.
int krvn_pkey_op_method_up_ref(KRVN_PKEY_OP_METHOD *method);
void krvn_pkey_op_method_free(KRVN_PKEY_OP_METHOD *method);

// The context proper.
int evp_pkey_ctx_state(const EVP_PKEY_CTX *ctx);
void evp_pkey_ctx_free_old_ops(EVP_PKEY_CTX *ctx);
int evp_pkey_ctx_set_params_strict(EVP_PKEY_CTX *ctx, KRVN_PARAM *params);
int evp_pkey_ctx_get_params_strict(EVP_PKEY_CTX *ctx, KRVN_PARAM *params);
int evp_pkey_ctx_ctrl_int(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, int p1, void *p2);
int evp_pkey_ctx_ctrl_str_int(EVP_PKEY_CTX *ctx, const char *name, const char *value);
int evp_pkey_ctx_store_cached_data(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, const char *name,
                                   const void *data, size_t data_len);
int evp_pkey_ctx_use_cached_data(EVP_PKEY_CTX *ctx);

// Generation progress, for providers and for legacy generators.
int krvn_callback_to_pkey_gencb(const KRVN_PARAM params[], void *arg);
void evp_pkey_set_cb_translate(BN_GENCB *cb, EVP_PKEY_CTX *ctx);

// The bridge between numbered and text controls and parameter arrays.
int evp_pkey_ctx_ctrl_to_param(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, int p1, void *p2);
int evp_pkey_ctx_ctrl_str_to_param(EVP_PKEY_CTX *ctx, const char *name, const char *value);
int evp_pkey_ctx_set_params_to_ctrl(EVP_PKEY_CTX *ctx, const KRVN_PARAM *params);
int evp_pkey_ctx_get_params_to_ctrl(EVP_PKEY_CTX *ctx, KRVN_PARAM *params);
int evp_pkey_get_params_to_ctrl(const EVP_PKEY *pkey, KRVN_PARAM *params);

// The application's legacy method list.
void evp_app_cleanup_int(void);
}

#endif
