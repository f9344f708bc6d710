// The digest method object and the digest context as the envelope's own
// modules see them, and the calls those modules share.
#ifndef QUORIX_INTERNAL_EVP_MD_H
#define QUORIX_INTERNAL_EVP_MD_H

#include <cstddef>
#include <cstdint>

#include "include/internal/digest_copyctx.h"
#include "include/internal/digest_ctx_record.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

extern "C" {

// The legacy functions of a record.
typedef int (*krvn_md_legacy_init_fn)(EVP_MD_CTX *ctx);
typedef int (*krvn_md_legacy_final_fn)(EVP_MD_CTX *ctx, unsigned char *md);
typedef int (*krvn_md_legacy_copy_fn)(EVP_MD_CTX *to, const EVP_MD_CTX *from);
typedef int (*krvn_md_legacy_cleanup_fn)(EVP_MD_CTX *ctx);
typedef int (*krvn_md_legacy_ctrl_fn)(EVP_MD_CTX *ctx, int cmd, int p1, void *p2);

struct evp_md_st {
  int32_t type;
  int32_t pkey_type;
  int32_t md_size;
  uint32_t flags;
  int32_t origin;
  krvn_md_legacy_init_fn init;
  krvn_md_legacy_update_fn update;
  krvn_md_legacy_final_fn final;
  krvn_md_legacy_copy_fn copy;
  krvn_md_legacy_cleanup_fn cleanup;
  int32_t block_size;
  int32_t ctx_size;
  krvn_md_legacy_ctrl_fn md_ctrl;

  int32_t name_id;
  char *type_name;
  const char *description;
  KRVN_PROVIDER *prov;
  int32_t refcnt;
  KRVN_FUNC_digest_newctx_fn *newctx;
  KRVN_FUNC_digest_init_fn *dinit;
  KRVN_FUNC_digest_update_fn *dupdate;
  KRVN_FUNC_digest_final_fn *dfinal;
  KRVN_FUNC_digest_squeeze_fn *dsqueeze;
  KRVN_FUNC_digest_digest_fn *digest;
  KRVN_FUNC_digest_freectx_fn *freectx;
  KRVN_FUNC_digest_dupctx_fn *dupctx;
  KRVN_FUNC_digest_get_params_fn *get_params;
  KRVN_FUNC_digest_set_ctx_params_fn *set_ctx_params;
  KRVN_FUNC_digest_get_ctx_params_fn *get_ctx_params;
  KRVN_FUNC_digest_gettable_params_fn *gettable_params;
  KRVN_FUNC_digest_settable_ctx_params_fn *settable_ctx_params;
  KRVN_FUNC_digest_gettable_ctx_params_fn *gettable_ctx_params;
  // Set when the method is made from a provider's row: the functions a
  // context's life calls (new, init, update, final, free) are all native
  // code, so they are called without asking each time.
  int32_t native_calls;
  // The toolkit's own digests' copy over a context of the same method.
  krvn_digest_copyctx_fn *copyctx;
};


EVP_MD *evp_md_new(void);
void *evp_md_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
int evp_md_init_internal(EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM params[], ENGINE *impl);
int evp_md_ctx_free_algctx(EVP_MD_CTX *ctx);
void evp_md_ctx_clear_digest(EVP_MD_CTX *ctx, int force, int keep_fetched);
int evp_md_get_number(const EVP_MD *md);

// A new digest context with a key context for pkey attached, its
// distinguishing identifier set when id is given; null on failure. The
// caller frees that key context itself.
EVP_MD_CTX *evp_md_ctx_new_ex(EVP_PKEY *pkey, const ASN1_OCTET_STRING *id, KRVN_LIB_CTX *libctx,
                              const char *propq);

// The provider parameter calls: 0 for no digest, -1 for a record without
// provider, an error and 0 for a provider without the function.
int evp_md_call_get_params(const EVP_MD *md, KRVN_PARAM params[]);
int evp_md_call_get_ctx_params(const EVP_MD *md, void *algctx, KRVN_PARAM params[]);
int evp_md_call_set_ctx_params(const EVP_MD *md, void *algctx, const KRVN_PARAM params[]);

// Look-up by name in a library context, through the name table and then
// the name map.
const EVP_MD *evp_get_digestbyname_ex(KRVN_LIB_CTX *libctx, const char *name);

// The initialisation stage that enters every built-in digest's names, and
// the clean-up of the name tables at library close.
void krvn_add_all_digests_int(void);
void krvn_add_all_ciphers_int(void);
void evp_cleanup_int(void);

int krvn_md2hmacnid(int md_nid);
int krvn_hmac2mdnid(int hmac_nid);
}

#endif
