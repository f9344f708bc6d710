// A key manager for tests of the public-key operations: its key data is
// one integer ("value"), which the operation providers of a test read to
// act on. A test provider serves it beside its own operation rows.
#ifndef QUORIX_TESTS_SUPPORT_PKEY_MOCK_H
#define QUORIX_TESTS_SUPPORT_PKEY_MOCK_H

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"

namespace pkeymock {

struct Key {
  int value;
};

// The key manager's functions, for tables that add their own, and its
// dispatch table of new, free, has, import, export (with their type
// lists) and dup. PKEYMOCK_KEYMGMT_ENTRIES are that table's entries, for
// a table of one's own that adds more behind them.
void *km_new(void *provctx);
void km_free(void *keydata);
int km_has(const void *keydata, int selection);
int km_import(void *keydata, int selection, const KRVN_PARAM params[]);
int km_export(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg);
const KRVN_PARAM *km_types(int selection);
void *km_dup(const void *keydata, int selection);
extern const KRVN_DISPATCH kKeymgmt[];
#define PKEYMOCK_KEYMGMT_ENTRIES                                                 \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, pkeymock::km_new),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, pkeymock::km_free),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, pkeymock::km_has),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, pkeymock::km_import),        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, pkeymock::km_types),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, pkeymock::km_export),        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, pkeymock::km_types),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, pkeymock::km_dup)

// One operation's rows of a test provider; a list ends with rows null.
struct OperationRows {
  int operation_id;
  const KRVN_ALGORITHM *rows;
};

// The body of a test provider's init function: it answers its query from
// ops, which must outlive the provider.
int provider_init(const OperationRows *ops, const KRVN_DISPATCH **out, void **provctx);

// Adds and loads the provider once per process (a second call is a no-op).
bool load(const char *name, KRVN_provider_init_fn *init);

// A key held by the key manager of that name and properties; null when
// none is found.
EVP_PKEY *make_key(const char *keymgmt_name, const char *properties, int value);

// The value of a provider key as the operation providers see it.
int key_value(const void *provkey);

}  // namespace pkeymock

#endif
