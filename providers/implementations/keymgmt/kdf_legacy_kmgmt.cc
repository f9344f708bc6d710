// The key manager of the KDFs offered as key types (TLS1-PRF, HKDF,
// scrypt): a key is only a counted record, so every "has" is true and
// there is nothing to import, export, compare or generate.
#include "include/korvane/core_dispatch.h"
#include "include/internal/dispatch_fn.h"
#include "providers/implementations/keymgmt/kdf_key.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

void *kdf_newdata(void *provctx) { return krvn_kdf_data_new(provctx); }

void kdf_freedata(void *kdfdata) { krvn_kdf_data_free(static_cast<KDF_DATA *>(kdfdata)); }

int kdf_has(const void *, int) { return 1; }

}  // namespace

extern "C" const KRVN_DISPATCH krvn_kdf_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, kdf_newdata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, kdf_freedata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, kdf_has),
    KRVN_DISPATCH_END,
};
