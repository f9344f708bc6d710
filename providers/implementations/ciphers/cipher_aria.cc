// The ARIA rows: the basic modes over the generic frame, GCM and CCM over
// their frames, each with a 128-, 192- or 256-bit key.
#include "providers/implementations/ciphers/cipher_aria.h"
#include "providers/implementations/ciphers/cipher_gcm_row.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::AriaCcmFamily;
using krvn::prov::AriaFamily;
using krvn::prov::AriaGcmFamily;
using krvn::prov::CcmRow;
using krvn::prov::CipherRow;
using krvn::prov::GcmRow;

// The fourth argument is the IV length in bits: 0 for ECB, which takes no IV, and 128, one ARIA
// block, for every other mode. The flags are fixed at 0, so a row that needs a flag cannot be
// built through this alias.
template <size_t KeyBits, size_t BlockBits, unsigned int Mode, const PROV_CIPHER_HW *(*Hw)(size_t)>
using AriaRow = CipherRow<AriaFamily, KeyBits, BlockBits, Mode == EVP_CIPH_ECB_MODE ? 0 : 128, Mode, 0, Hw>;

// The three CFB rows agree in mode, block size and IV, and differ only in the method table getter.
// A block size of 8 bits, one byte, marks the modes that need no whole blocks; those rows must go
// with the stream table below, and the 128-bit ones with the block table.
template <size_t K>
struct Aria {
  using Gcm = GcmRow<AriaGcmFamily, K, krvn_prov_aria_hw_gcm>;
  using Ccm = CcmRow<AriaCcmFamily, K, krvn_prov_aria_hw_ccm>;
  using Ecb = AriaRow<K, 128, EVP_CIPH_ECB_MODE, krvn_prov_cipher_hw_aria_ecb>;
  using Cbc = AriaRow<K, 128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_aria_cbc>;
  using Ofb = AriaRow<K, 8, EVP_CIPH_OFB_MODE, krvn_prov_cipher_hw_aria_ofb128>;
  using Cfb = AriaRow<K, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aria_cfb128>;
  using Cfb1 = AriaRow<K, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aria_cfb1>;
  using Cfb8 = AriaRow<K, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aria_cfb8>;
  using Ctr = AriaRow<K, 8, EVP_CIPH_CTR_MODE, krvn_prov_cipher_hw_aria_ctr>;
};

}  // namespace

// K is pasted into the array names as well as used as the template argument, so it has to be a
// literal: 256 gives krvn_aria256gcm_functions from Aria<256>::Gcm, while a named constant would
// paste its name.
#define KRVN_ARIA_ROWS(K)                                                                           \
  const KRVN_DISPATCH krvn_aria##K##gcm_functions[] = KRVN_GCM_ROW_TABLE(Aria<K>::Gcm);             \
  const KRVN_DISPATCH krvn_aria##K##ccm_functions[] = KRVN_CCM_TABLE(Aria<K>::Ccm);                 \
  const KRVN_DISPATCH krvn_aria##K##ecb_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aria<K>::Ecb);        \
  const KRVN_DISPATCH krvn_aria##K##cbc_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aria<K>::Cbc);        \
  const KRVN_DISPATCH krvn_aria##K##ofb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aria<K>::Ofb);       \
  const KRVN_DISPATCH krvn_aria##K##cfb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aria<K>::Cfb);       \
  const KRVN_DISPATCH krvn_aria##K##cfb1_functions[] = KRVN_CIPHER_STREAM_TABLE(Aria<K>::Cfb1);     \
  const KRVN_DISPATCH krvn_aria##K##cfb8_functions[] = KRVN_CIPHER_STREAM_TABLE(Aria<K>::Cfb8);     \
  const KRVN_DISPATCH krvn_aria##K##ctr_functions[] = KRVN_CIPHER_STREAM_TABLE(Aria<K>::Ctr);

extern "C" {
// The macro ends its own last definition, so no semicolon follows.
KRVN_ARIA_ROWS(256)
KRVN_ARIA_ROWS(192)
KRVN_ARIA_ROWS(128)
}
