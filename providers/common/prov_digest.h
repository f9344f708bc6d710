// The digest an algorithm context works with, named in a parameter array
// ("digest", with "properties" and "engine"): fetched and owned by the
// holder, or borrowed from the classic name table.
#ifndef QUORIX_PROVIDERS_COMMON_PROV_DIGEST_H
#define QUORIX_PROVIDERS_COMMON_PROV_DIGEST_H

#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

extern "C" {

typedef struct {
  const EVP_MD *md;  // in use: borrowed, or alloc_md
  EVP_MD *alloc_md;  // fetched and owned here, or null
  ENGINE *engine;    // with a functional reference, or null
} PROV_DIGEST;

int krvn_prov_digest_load_from_params(PROV_DIGEST *pd, const KRVN_PARAM params[], KRVN_LIB_CTX *ctx);
void krvn_prov_digest_reset(PROV_DIGEST *pd);
int krvn_prov_digest_copy(PROV_DIGEST *dst, const PROV_DIGEST *src);
const EVP_MD *krvn_prov_digest_fetch(PROV_DIGEST *pd, KRVN_LIB_CTX *libctx, const char *mdname, const char *propquery);
const EVP_MD *krvn_prov_digest_md(const PROV_DIGEST *pd);
ENGINE *krvn_prov_digest_engine(const PROV_DIGEST *pd);

// The loading the cipher and digest holders share: the property query the
// array names (or none) and the engine it names, released first.
int krvn_prov_load_common(const KRVN_PARAM params[], const char **propquery, ENGINE **engine);
}

#endif
