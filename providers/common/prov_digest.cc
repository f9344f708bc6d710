// The digest holder of the providers' algorithm contexts.
#include "providers/common/prov_digest.h"

#include "include/internal/evp_md.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "providers/common/prov_holder.h"

extern "C" {

// Manages the digest, engine and property query that an algorithm context takes from a parameter
// array. Loading runs through the shared template, which calls back here for the query and engine
// before it looks up the method; a direct fetch replaces the digest and leaves the engine alone.
// The query handed out points into the array's own data, so it lasts no longer than that.
int krvn_prov_load_common(const KRVN_PARAM params[], const char **propquery, ENGINE **engine) {
  *propquery = nullptr;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "properties"); p != nullptr) {
    if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
    *propquery = static_cast<const char *>(p->data);
  }
  // The old engine goes before the new one is looked up, so an array without an engine entry, or
  // with one that fails, leaves the holder with none.
  ENGINE_finish(*engine);
  *engine = nullptr;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "engine");
  if (p == nullptr) return 1;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
  // The holder keeps the engine usable, not merely alive.
  ENGINE *e = ENGINE_by_id(static_cast<const char *>(p->data));
  if (e == nullptr) return 0;
  const int ok = ENGINE_init(e);
  // This drops the reference from ENGINE_by_id whether or not ENGINE_init worked; on success the
  // functional reference keeps the engine.
  ENGINE_free(e);
  if (ok == 0) return 0;
  *engine = e;
  return 1;
}

void krvn_prov_digest_reset(PROV_DIGEST *pd) {
  EVP_MD_free(pd->alloc_md);
  pd->alloc_md = nullptr;
  // md may point at the object just released, so it is cleared as well.
  pd->md = nullptr;
  ENGINE_finish(pd->engine);
  pd->engine = nullptr;
}

int krvn_prov_digest_copy(PROV_DIGEST *dst, const PROV_DIGEST *src) {
  if (src->alloc_md != nullptr && EVP_MD_up_ref(src->alloc_md) == 0) return 0;
  if (src->engine != nullptr && ENGINE_init(src->engine) == 0) {
    // The count raised above goes back down, and dst has not been written yet.
    EVP_MD_free(src->alloc_md);
    return 0;
  }
  dst->engine = src->engine;
  dst->md = src->md;
  dst->alloc_md = src->alloc_md;
  return 1;
}

const EVP_MD *krvn_prov_digest_fetch(PROV_DIGEST *pd, KRVN_LIB_CTX *libctx, const char *mdname, const char *propquery) {
  EVP_MD_free(pd->alloc_md);
  // Both fields get the same pointer but stand for one reference; a failed fetch leaves both null,
  // not the previous digest.
  pd->md = pd->alloc_md = EVP_MD_fetch(libctx, mdname, propquery);
  return pd->md;
}

int krvn_prov_digest_load_from_params(PROV_DIGEST *pd, const KRVN_PARAM params[], KRVN_LIB_CTX *ctx) {
  static constexpr krvn::prov::HolderMethods<EVP_MD> kMethods = {EVP_MD_fetch, EVP_MD_free, EVP_get_digestbyname};
  return krvn::prov::load_from_params(&pd->md, &pd->alloc_md, &pd->engine, params, "digest", ctx, kMethods);
}

const EVP_MD *krvn_prov_digest_md(const PROV_DIGEST *pd) { return pd->md; }
ENGINE *krvn_prov_digest_engine(const PROV_DIGEST *pd) { return pd->engine; }

}  // extern "C"
