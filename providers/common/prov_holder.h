// What the cipher and digest holders share: loading a method named in a
// parameter array, fetched and owned, or borrowed from the classic name
// table.
#ifndef QUORIX_PROVIDERS_COMMON_PROV_HOLDER_H
#define QUORIX_PROVIDERS_COMMON_PROV_HOLDER_H

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"
#include "providers/common/prov_digest.h"

namespace krvn::prov {

template <class M>
struct HolderMethods {
  M *(*fetch)(KRVN_LIB_CTX *ctx, const char *name, const char *properties);
  void (*free)(M *method);
  const M *(*by_name)(const char *name);
};

// *in_use and *owned as the array's record `key` names them; the fetch's
// errors stay only when no method was found.
template <class M>
int load_from_params(const M **in_use, M **owned, ENGINE **engine, const KRVN_PARAM params[], const char *key,
                     KRVN_LIB_CTX *ctx, const HolderMethods<M> &methods) {
  if (params == nullptr) return 1;
  const char *propquery = nullptr;
  if (krvn_prov_load_common(params, &propquery, engine) == 0) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return 1;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
  const char *name = static_cast<const char *>(p->data);

  methods.free(*owned);
  ERR_set_mark();
  *in_use = *owned = methods.fetch(ctx, name, propquery);
  if (*in_use == nullptr) {
    // A classic name only, unless it is one of the static records (those
    // name an algorithm, they do not compute here).
    const M *m = methods.by_name(name);
    if (m != nullptr && m->origin != EVP_ORIG_GLOBAL) *in_use = m;
  }
  if (*in_use != nullptr)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  return *in_use != nullptr ? 1 : 0;
}

}  // namespace krvn::prov

#endif
