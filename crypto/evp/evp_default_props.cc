// A context's global property query (its "default properties"), which every
// fetch in the context merges under its own query, and the "fips" switch
// on it. Setting it empties the envelope store's caches and the prepared
// key decoding contexts, so later fetches are judged by the new query.
#include "include/internal/decoder.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/method_store.h"
#include "include/internal/property.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"

namespace {

// The canonical text of a list (null: ""), newly allocated; null when it
// cannot be rendered (recorded) or memory runs out.
char *render(KRVN_LIB_CTX *libctx, const KRVN_PROPERTY_LIST *list, bool record_alloc_failure) {
  const size_t sz = krvn_property_list_to_string(libctx, list, nullptr, 0);
  KRVN_RAISE_RETURN_IF(sz == 0, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, nullptr);
  auto *buf = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(sz)));
  if (buf == nullptr) {
    if (record_alloc_failure) ERR_raise(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  if (krvn_property_list_to_string(libctx, list, buf, sz) == 0) {
    KRVN_free(buf);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, nullptr);
  }
  return buf;
}

// Takes list over on success only.
int evp_set_parsed_default_properties(KRVN_LIB_CTX *libctx, KRVN_PROPERTY_LIST *list, int loadconfig,
                                      int mirrored) {
  auto *store = static_cast<KRVN_METHOD_STORE *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_EVP_METHOD_STORE_INDEX));
  KRVN_PROPERTY_LIST **plp = krvn_ctx_global_properties(libctx, loadconfig);
  KRVN_RAISE_RETURN_IF(store == nullptr || plp == nullptr, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
  // A context's own setting is not overwritten by its parent's.
  if (mirrored != 0) {
    if (krvn_global_properties_no_mirrored(libctx) != 0) return 0;
  } else {
    krvn_global_properties_stop_mirroring(libctx);
  }
  char *text = render(libctx, list, true);
  if (text == nullptr) return 0;
  krvn_provider_default_props_update(libctx, text);
  KRVN_free(text);
  // Under the store's write lock: a fetch reading the old list meanwhile
  // would read freed memory.
  KRVN_RAISE_RETURN_IF(krvn_method_store_replace_global_query(store, plp, list) == 0, ERR_LIB_EVP,
                       ERR_R_INTERNAL_ERROR, 0);
  // The prepared key decoding contexts were chosen under the old query.
  krvn_decoder_cache_flush(libctx);
  return 1;
}

int evp_default_properties_merge(KRVN_LIB_CTX *libctx, const char *propq, int loadconfig) {
  KRVN_PROPERTY_LIST **plp = krvn_ctx_global_properties(libctx, loadconfig);
  if (propq == nullptr) return 1;
  if (plp == nullptr || *plp == nullptr) return evp_set_default_properties_int(libctx, propq, 0, 0);
  KRVN_PROPERTY_LIST *pl1 = krvn_parse_query(libctx, propq, 1);
  KRVN_RAISE_RETURN_IF(pl1 == nullptr, ERR_LIB_EVP, EVP_R_DEFAULT_QUERY_PARSE_ERROR, 0);
  // The new clauses win over the ones already there.
  KRVN_PROPERTY_LIST *merged = krvn_property_merge(pl1, *plp);
  krvn_property_free(pl1);
  KRVN_RAISE_RETURN_IF(merged == nullptr, ERR_LIB_EVP, ERR_R_CRYPTO_LIB, 0);
  if (evp_set_parsed_default_properties(libctx, merged, 0, 0) == 0) {
    krvn_property_free(merged);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int evp_set_default_properties_int(KRVN_LIB_CTX *libctx, const char *propq, int loadconfig, int mirrored) {
  KRVN_PROPERTY_LIST *pl = nullptr;
  if (propq != nullptr && (pl = krvn_parse_query(libctx, propq, 1)) == nullptr)
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_DEFAULT_QUERY_PARSE_ERROR, 0);
  if (evp_set_parsed_default_properties(libctx, pl, loadconfig, mirrored) == 0) {
    krvn_property_free(pl);
    return 0;
  }
  return 1;
}

int EVP_set_default_properties(KRVN_LIB_CTX *libctx, const char *propq) {
  return evp_set_default_properties_int(libctx, propq, 1, 0);
}

int evp_default_properties_enable_fips_int(KRVN_LIB_CTX *libctx, int enable, int loadconfig) {
  return evp_default_properties_merge(libctx, enable != 0 ? "fips=yes" : "-fips", loadconfig);
}

int EVP_default_properties_enable_fips(KRVN_LIB_CTX *libctx, int enable) {
  return evp_default_properties_enable_fips_int(libctx, enable, 1);
}

int EVP_default_properties_is_fips_enabled(KRVN_LIB_CTX *libctx) {
  KRVN_PROPERTY_LIST **plp = krvn_ctx_global_properties(libctx, 1);
  return plp != nullptr ? krvn_property_is_enabled(libctx, "fips", *plp) : 0;
}

char *evp_get_global_properties_str(KRVN_LIB_CTX *libctx, int loadconfig) {
  KRVN_PROPERTY_LIST **plp = krvn_ctx_global_properties(libctx, loadconfig);
  if (plp == nullptr) return KRVN_strdup("");
  return render(libctx, *plp, false);
}

}  // extern "C"
