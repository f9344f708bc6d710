// The cipher holder of the providers' algorithm contexts.
#include "providers/common/prov_cipher.h"

#include "include/internal/evp_cipher.h"
#include "include/korvane/engine.h"
#include "providers/common/prov_holder.h"

extern "C" {

// Keeps the counted references of a cipher holder in balance: reset gives up the fetched cipher
// and the engine, copying takes one more of each for the destination, and loading goes through the
// template shared with the digest holder.
void krvn_prov_cipher_reset(PROV_CIPHER *pc) {
  EVP_CIPHER_free(pc->alloc_cipher);
  pc->alloc_cipher = nullptr;
  pc->cipher = nullptr;
  ENGINE_finish(pc->engine);
  pc->engine = nullptr;
}

// The fields of dst are overwritten without being released, so dst must not own anything
// beforehand.
int krvn_prov_cipher_copy(PROV_CIPHER *dst, const PROV_CIPHER *src) {
  if (src->alloc_cipher != nullptr && EVP_CIPHER_up_ref(src->alloc_cipher) == 0) return 0;
  if (src->engine != nullptr && ENGINE_init(src->engine) == 0) {
    // Undoes the reference taken above, so a failed copy leaves the counts as they were and dst
    // untouched.
    EVP_CIPHER_free(src->alloc_cipher);
    return 0;
  }
  dst->engine = src->engine;
  dst->cipher = src->cipher;
  dst->alloc_cipher = src->alloc_cipher;
  return 1;
}

int krvn_prov_cipher_load_from_params(PROV_CIPHER *pc, const KRVN_PARAM params[], KRVN_LIB_CTX *ctx) {
  static constexpr krvn::prov::HolderMethods<EVP_CIPHER> kMethods = {EVP_CIPHER_fetch, EVP_CIPHER_free,
                                                                     EVP_get_cipherbyname};
  return krvn::prov::load_from_params(&pc->cipher, &pc->alloc_cipher, &pc->engine, params, "cipher", ctx, kMethods);
}

const EVP_CIPHER *krvn_prov_cipher_cipher(const PROV_CIPHER *pc) { return pc->cipher; }
ENGINE *krvn_prov_cipher_engine(const PROV_CIPHER *pc) { return pc->engine; }

}  // extern "C"
