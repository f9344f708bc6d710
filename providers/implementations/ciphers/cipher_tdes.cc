// The triple-DES rows of the default provider: two- and three-key, each
// mode with its own method table, all offering random keys with parity.
#include "providers/implementations/ciphers/cipher_tdes.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::TdesRow;

// Defines the triple-DES rows and expands each into a dispatch table. The alias works out the IV
// size, 0 bits for ECB and 64 for the other modes, and adds the random-key flag; TdesRow then
// passes these values and the method table from Hw to the shared context code. Key sizes count the
// parity bits: 192 bits are three 8-byte DES keys, 128 bits are two.
template <unsigned int Mode, size_t KeyBits, size_t BlockBits, const PROV_CIPHER_HW *(*Hw)(void)>
using Row = TdesRow<Mode, KeyBits, BlockBits, Mode == EVP_CIPH_ECB_MODE ? 0 : 64, TDES_FLAGS, Hw>;

using Ede3Ecb = Row<EVP_CIPH_ECB_MODE, 192, 64, krvn_prov_cipher_hw_tdes_ede3_ecb>;
using Ede3Cbc = Row<EVP_CIPH_CBC_MODE, 192, 64, krvn_prov_cipher_hw_tdes_ede3_cbc>;
using Ede3Ofb = Row<EVP_CIPH_OFB_MODE, 192, 8, krvn_prov_cipher_hw_tdes_ede3_ofb>;
using Ede3Cfb = Row<EVP_CIPH_CFB_MODE, 192, 8, krvn_prov_cipher_hw_tdes_ede3_cfb>;
using Ede3Cfb8 = Row<EVP_CIPH_CFB_MODE, 192, 8, krvn_prov_cipher_hw_tdes_ede3_cfb8>;
using Ede3Cfb1 = Row<EVP_CIPH_CFB_MODE, 192, 8, krvn_prov_cipher_hw_tdes_ede3_cfb1>;
using Ede2Ecb = Row<EVP_CIPH_ECB_MODE, 128, 64, krvn_prov_cipher_hw_tdes_ede2_ecb>;
using Ede2Cbc = Row<EVP_CIPH_CBC_MODE, 128, 64, krvn_prov_cipher_hw_tdes_ede2_cbc>;
using Ede2Ofb = Row<EVP_CIPH_OFB_MODE, 128, 8, krvn_prov_cipher_hw_tdes_ede2_ofb>;
using Ede2Cfb = Row<EVP_CIPH_CFB_MODE, 128, 8, krvn_prov_cipher_hw_tdes_ede2_cfb>;

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_tdes_ede3_ecb_functions[] = KRVN_TDES_BLOCK_TABLE(Ede3Ecb);
const KRVN_DISPATCH krvn_tdes_ede3_cbc_functions[] = KRVN_TDES_BLOCK_TABLE(Ede3Cbc);
// OFB and the CFB variants declare an 8-bit block and use the stream table, while ECB and CBC keep
// the 64-bit block.
const KRVN_DISPATCH krvn_tdes_ede3_ofb_functions[] = KRVN_TDES_STREAM_TABLE(Ede3Ofb);
const KRVN_DISPATCH krvn_tdes_ede3_cfb_functions[] = KRVN_TDES_STREAM_TABLE(Ede3Cfb);
// CFB, CFB8 and CFB1 share the same mode number and sizes, so only the method table tells them
// apart.
const KRVN_DISPATCH krvn_tdes_ede3_cfb8_functions[] = KRVN_TDES_STREAM_TABLE(Ede3Cfb8);
const KRVN_DISPATCH krvn_tdes_ede3_cfb1_functions[] = KRVN_TDES_STREAM_TABLE(Ede3Cfb1);
// The two-key rows stop at CFB and have no CFB8 or CFB1 form.
const KRVN_DISPATCH krvn_tdes_ede2_ecb_functions[] = KRVN_TDES_BLOCK_TABLE(Ede2Ecb);
const KRVN_DISPATCH krvn_tdes_ede2_cbc_functions[] = KRVN_TDES_BLOCK_TABLE(Ede2Cbc);
const KRVN_DISPATCH krvn_tdes_ede2_ofb_functions[] = KRVN_TDES_STREAM_TABLE(Ede2Ofb);
const KRVN_DISPATCH krvn_tdes_ede2_cfb_functions[] = KRVN_TDES_STREAM_TABLE(Ede2Cfb);
}
