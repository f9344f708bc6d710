// The SM4 rows of the basic modes, GCM and CCM: a 128-bit key each.
#include "providers/implementations/ciphers/cipher_gcm_row.h"
#include "providers/implementations/ciphers/cipher_sm4.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::CcmRow;
using krvn::prov::CipherRow;
using krvn::prov::GcmRow;
using krvn::prov::Sm4CcmFamily;
using krvn::prov::Sm4Family;

// Gives each SM4 mode a row type and turns that type into a dispatch table. Sm4Row fixes the key
// at 128 bits and derives the IV size from the mode: 0 bits for ECB, 128 for the others. ECB and
// CBC declare a 128-bit block, whereas CTR, OFB and CFB declare 8 bits, that is, single bytes. The
// Hw argument is the function that supplies the method table for the mode.
template <size_t BlockBits, unsigned int Mode, const PROV_CIPHER_HW *(*Hw)(size_t)>
using Sm4Row = CipherRow<Sm4Family, 128, BlockBits, Mode == EVP_CIPH_ECB_MODE ? 0 : 128, Mode, 0, Hw>;

using Sm4Gcm = GcmRow<krvn::prov::Sm4GcmFamily, 128, krvn_prov_sm4_hw_gcm>;
using Sm4Ccm = CcmRow<Sm4CcmFamily, 128, krvn_prov_sm4_hw_ccm>;
using Sm4Ecb = Sm4Row<128, EVP_CIPH_ECB_MODE, krvn_prov_cipher_hw_sm4_ecb>;
using Sm4Cbc = Sm4Row<128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_sm4_cbc>;
using Sm4Ctr = Sm4Row<8, EVP_CIPH_CTR_MODE, krvn_prov_cipher_hw_sm4_ctr>;
using Sm4Ofb = Sm4Row<8, EVP_CIPH_OFB_MODE, krvn_prov_cipher_hw_sm4_ofb128>;
using Sm4Cfb = Sm4Row<8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_sm4_cfb128>;

}  // namespace

extern "C" {
// The row aliases are needed here: written out in place, the commas of their template arguments
// would split the macro argument.
const KRVN_DISPATCH krvn_sm4128gcm_functions[] = KRVN_GCM_ROW_TABLE(Sm4Gcm);
const KRVN_DISPATCH krvn_sm4128ccm_functions[] = KRVN_CCM_TABLE(Sm4Ccm);
const KRVN_DISPATCH krvn_sm4128ecb_functions[] = KRVN_CIPHER_BLOCK_TABLE(Sm4Ecb);
const KRVN_DISPATCH krvn_sm4128cbc_functions[] = KRVN_CIPHER_BLOCK_TABLE(Sm4Cbc);
const KRVN_DISPATCH krvn_sm4128ctr_functions[] = KRVN_CIPHER_STREAM_TABLE(Sm4Ctr);
const KRVN_DISPATCH krvn_sm4128ofb128_functions[] = KRVN_CIPHER_STREAM_TABLE(Sm4Ofb);
const KRVN_DISPATCH krvn_sm4128cfb128_functions[] = KRVN_CIPHER_STREAM_TABLE(Sm4Cfb);
}
