// Camellia key set-up: one schedule serves both directions; ECB and CBC
// decryption take the inverse block function, and CBC hands whole runs to
// the Camellia CBC routine.
#include "include/internal/block_fn_adapter.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_basic_hw.h"
#include "providers/implementations/ciphers/cipher_camellia.h"

namespace {

// Mode and direction must already be set in the context, because the functions chosen here depend
// on them. A change of direction in ECB or CBC therefore needs this set-up to run again.
int cipher_hw_camellia_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  CAMELLIA_KEY *ks = &reinterpret_cast<PROV_CAMELLIA_CTX *>(dat)->ks.ks;
  // This points into the context itself, so a duplicate needs its own address here;
  // CamelliaFamily::schedule supplies it to the copy function.
  dat->key_schedule = ks;
  // The length arrives in bytes and the schedule wants bits: 32 becomes 256.
  if (Camellia_set_key(key, static_cast<int>(keylen * 8), ks) < 0)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_KEY_SETUP_FAILED, 0);
  const bool backwards = krvn::prov::runs_backwards(dat);
  dat->block_fn = backwards ? krvn::block_fn_of<CAMELLIA_KEY, Camellia_decrypt>
                            : krvn::block_fn_of<CAMELLIA_KEY, Camellia_encrypt>;
  // Assigned in every mode, so no CBC routine from an earlier set-up can remain.
  dat->stream_fn.cbc = dat->mode == EVP_CIPH_CBC_MODE ? krvn::cbc_fn_of<CAMELLIA_KEY, Camellia_cbc_encrypt> : nullptr;
  return 1;
}

using Hw = krvn::prov::BasicHw<cipher_hw_camellia_initkey, krvn::prov::CamelliaFamily, krvn::prov::kGenericModes>;

}  // namespace

extern "C" {
KRVN_BASIC_MODE_HW_GETTERS(Hw, krvn_prov_cipher_hw_camellia_ecb, krvn_prov_cipher_hw_camellia_cbc,
                           krvn_prov_cipher_hw_camellia_ofb128, krvn_prov_cipher_hw_camellia_cfb128,
                           krvn_prov_cipher_hw_camellia_cfb1, krvn_prov_cipher_hw_camellia_cfb8,
                           krvn_prov_cipher_hw_camellia_ctr)
}
