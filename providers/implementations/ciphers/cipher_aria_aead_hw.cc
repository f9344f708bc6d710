// ARIA key set-up for GCM and CCM: both directions run the block cipher
// forwards, so one encryption schedule serves.
#include "include/internal/block_fn_adapter.h"
#include "providers/implementations/ciphers/cipher_aead_keys.h"
#include "providers/implementations/ciphers/cipher_aria.h"

namespace {

int aria_encrypt_schedule(const unsigned char *key, size_t keylen, void *ks) {
  return krvn_aria_set_encrypt_key(key, static_cast<int>(keylen * 8), static_cast<ARIA_KEY *>(ks)) >= 0;
}

using Keys = krvn::prov::AeadKeys<krvn::prov::AriaCcmFamily, krvn::prov::AriaGcmFamily, aria_encrypt_schedule,
                                  krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>>;

}  // namespace

extern "C" {
const PROV_CCM_HW *krvn_prov_aria_hw_ccm(size_t) { return &Keys::kCcm; }
const PROV_GCM_HW *krvn_prov_aria_hw_gcm(size_t) { return &Keys::kGcm; }
}
