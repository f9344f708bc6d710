// The default provider's AES-GCM rows: 128-, 192- and 256-bit keys over
// the GCM frame, a 12-byte IV by default, the tag through "tag".
#include "providers/implementations/ciphers/cipher_aes_gcm.h"

#include <cstring>

#include "providers/implementations/ciphers/ciphercommon.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

// These sizes are in bits: 8 makes a one-byte block, and 96 / 8 gives the 12-byte IV.
constexpr size_t kBlockBits = 8, kIvBits = 96;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;

// The key schedule lies inside the context, not behind a pointer, so wiping the context's full
// size as it is freed wipes the key too.
void aes_gcm_freectx(void *vctx) { KRVN_clear_free(vctx, sizeof(PROV_AES_GCM_CTX)); }

// The copy's mode state works on the copy's own key schedule.
void *aes_gcm_dupctx(void *vctx) {
  if (!krvn_prov_is_running() || vctx == nullptr) return nullptr;
  auto *copy = static_cast<PROV_AES_GCM_CTX *>(KRVN_malloc(sizeof(PROV_AES_GCM_CTX)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, vctx, sizeof(PROV_AES_GCM_CTX));
  // After the byte copy this pointer still leads into the source's schedule, and would dangle once
  // the source is freed. It is null until a key has been set, and then stays null.
  if (copy->base.gcm_state.key != nullptr) copy->base.gcm_state.key = &copy->ks.ks;
  return copy;
}

// Only creation and the reported sizes depend on the key size, so the free and duplicate functions
// are shared by the three tables below.
template <size_t KeyBits>
struct AesGcmRow {
  static void *newctx(void *provctx) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<PROV_AES_GCM_CTX *>(KRVN_zalloc(sizeof(PROV_AES_GCM_CTX)));
    // The context starts zeroed, so it holds no key until the method table's initkey runs.
    if (ctx != nullptr) krvn_gcm_init_ctx(provctx, &ctx->base, KeyBits, krvn_prov_aes_hw_gcm(KeyBits));
    return ctx;
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_cipher_generic_get_params(params, EVP_CIPH_GCM_MODE, kFlags, KeyBits, kBlockBits, kIvBits);
  }
};

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_aes256gcm_functions[] = KRVN_GCM_TABLE(AesGcmRow<256>::newctx, aes_gcm_freectx, aes_gcm_dupctx, AesGcmRow<256>::get_params);
const KRVN_DISPATCH krvn_aes192gcm_functions[] = KRVN_GCM_TABLE(AesGcmRow<192>::newctx, aes_gcm_freectx, aes_gcm_dupctx, AesGcmRow<192>::get_params);
const KRVN_DISPATCH krvn_aes128gcm_functions[] = KRVN_GCM_TABLE(AesGcmRow<128>::newctx, aes_gcm_freectx, aes_gcm_dupctx, AesGcmRow<128>::get_params);
}
