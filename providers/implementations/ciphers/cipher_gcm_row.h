// One row of a GCM family other than AES: creation over the GCM frame, a
// copy whose GCM state works on the copy's own schedule, and the fixed
// answers. The family names its context (a PROV_GCM_CTX at offset 0, the
// key schedule after it) and where the schedule lies, as for CcmRow.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_GCM_ROW_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_GCM_ROW_H

#include <cstring>

#include "providers/implementations/ciphers/ciphercommon_gcm.h"

namespace krvn::prov {
namespace {

template <class Family, size_t KeyBits, const PROV_GCM_HW *(*Hw)(size_t keybits)>
struct GcmRow {
  using Ctx = typename Family::Ctx;
  static constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;

  static void *newctx(void *provctx) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    if (ctx != nullptr) krvn_gcm_init_ctx(provctx, reinterpret_cast<PROV_GCM_CTX *>(ctx), KeyBits, Hw(KeyBits));
    return ctx;
  }
  static void freectx(void *vctx) { KRVN_clear_free(vctx, sizeof(Ctx)); }
  static void *dupctx(void *vctx) {
    if (vctx == nullptr) return nullptr;
    auto *copy = static_cast<Ctx *>(KRVN_malloc(sizeof(Ctx)));
    if (copy == nullptr) return nullptr;
    std::memcpy(static_cast<void *>(copy), vctx, sizeof(Ctx));
    auto *base = reinterpret_cast<PROV_GCM_CTX *>(copy);
    if (base->gcm_state.key != nullptr) base->gcm_state.key = Family::schedule(copy);
    return copy;
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_cipher_generic_get_params(params, EVP_CIPH_GCM_MODE, kFlags, KeyBits, 8, 96);
  }
};

}  // namespace
}  // namespace krvn::prov

#define KRVN_GCM_ROW_TABLE(R) KRVN_GCM_TABLE(R::newctx, R::freectx, R::dupctx, R::get_params)

#endif
