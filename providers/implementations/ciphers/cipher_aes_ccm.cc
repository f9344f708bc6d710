// The AES-CCM rows: the CCM frame over AES with a 128-, 192- or 256-bit key.
#include "providers/implementations/ciphers/cipher_aes_ccm.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::AesCcmFamily;
using krvn::prov::CcmRow;

using Aes256Ccm = CcmRow<AesCcmFamily, 256, krvn_prov_aes_hw_ccm>;
using Aes192Ccm = CcmRow<AesCcmFamily, 192, krvn_prov_aes_hw_ccm>;
using Aes128Ccm = CcmRow<AesCcmFamily, 128, krvn_prov_aes_hw_ccm>;

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_aes256ccm_functions[] = KRVN_CCM_TABLE(Aes256Ccm);
const KRVN_DISPATCH krvn_aes192ccm_functions[] = KRVN_CCM_TABLE(Aes192Ccm);
const KRVN_DISPATCH krvn_aes128ccm_functions[] = KRVN_CCM_TABLE(Aes128Ccm);
}
