/*
 * Serves a key manager whose keys are heap-allocated integers, and the plumbing to put it in a
 * test provider. The provider's context is the test's own list of operation rows, which the query
 * function walks on each request. A test loads its provider first, then makes keys through the
 * manager fetched by name, and its operations read the integer back.
 */
#include "pkey_mock.h"

#include <set>
#include <string>

#include "include/internal/dispatch_fn.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace pkeymock {

namespace {

const KRVN_ALGORITHM *query(void *provctx, int operation_id, int *no_cache) {
  *no_cache = 0;
  for (auto *op = static_cast<const OperationRows *>(provctx); op->rows != nullptr; ++op)
    if (op->operation_id == operation_id) return op->rows;
  return nullptr;
}

}  // namespace

void *km_new(void *) { return new Key{0}; }
void km_free(void *k) { delete static_cast<Key *>(k); }
int km_has(const void *k, int) { return k != nullptr; }
// Without a "value" parameter the import fails and the key keeps the number it had.
int km_import(void *vk, int, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "value");
  return p != nullptr && KRVN_PARAM_get_int(p, &static_cast<Key *>(vk)->value);
}
int km_export(void *vk, int, KRVN_CALLBACK *cb, void *cbarg) {
  // The parameter points at this local copy, so the callback must take the number before it
  // returns.
  int value = static_cast<Key *>(vk)->value;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("value", &value), KRVN_PARAM_construct_end()};
  return cb(params, cbarg);
}
const KRVN_PARAM *km_types(int) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_int("value", nullptr), KRVN_PARAM_construct_end()};
  return types;
}
void *km_dup(const void *vk, int) { return new Key{static_cast<const Key *>(vk)->value}; }

const KRVN_DISPATCH kKeymgmt[] = {PKEYMOCK_KEYMGMT_ENTRIES, KRVN_DISPATCH_END};

int provider_init(const OperationRows *ops, const KRVN_DISPATCH **out, void **provctx) {
  // Static because the caller keeps using the table after this function returns.
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query),
                                        KRVN_DISPATCH_END};
  *out = table;
  *provctx = const_cast<OperationRows *>(ops);
  return 1;
}

bool load(const char *name, KRVN_provider_init_fn *init) {
  static std::set<std::string> loaded;
  // A name is recorded only once both steps succeed, so a failed load is not mistaken for a
  // finished one.
  if (loaded.count(name) != 0) return true;
  if (KRVN_PROVIDER_add_builtin(nullptr, name, init) != 1) return false;
  if (KRVN_PROVIDER_load(nullptr, name) == nullptr) return false;
  loaded.insert(name);
  return true;
}

EVP_PKEY *make_key(const char *keymgmt_name, const char *properties, int value) {
  EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(nullptr, keymgmt_name, properties);
  if (km == nullptr) return nullptr;
  // Allocated with new to match the delete in km_free.
  EVP_PKEY *pk = evp_keymgmt_util_make_pkey(km, new Key{value});
  EVP_KEYMGMT_free(km);
  return pk;
}

int key_value(const void *provkey) { return static_cast<const Key *>(provkey)->value; }

}  // namespace pkeymock
