// The KDF key record and its counted references.
#include "providers/implementations/keymgmt/kdf_key.h"

#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"
#include "providers/common/provider_ctx.h"

extern "C" {

// Creates a zeroed record whose single reference belongs to the caller. Each up_ref adds a holder
// that must later call free, and the free that drops the last count releases the memory. The
// borrowed library context is left alone.
KDF_DATA *krvn_kdf_data_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *kdfdata = static_cast<KDF_DATA *>(KRVN_zalloc(sizeof(KDF_DATA)));
  if (kdfdata == nullptr) return nullptr;
  kdfdata->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  kdfdata->refcnt = 1;
  return kdfdata;
}

void krvn_kdf_data_free(KDF_DATA *kdfdata) {
  if (kdfdata == nullptr || !krvn::refcount::down_is_last(kdfdata->refcnt)) return;
  KRVN_free(kdfdata);
}

int krvn_kdf_data_up_ref(KDF_DATA *kdfdata) {
  krvn::refcount::add(kdfdata->refcnt);
  return 1;
}

}  // extern "C"
