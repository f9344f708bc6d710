// The AES rows of the basic modes: each a thin instance of the frame with
// its key, block and IV sizes, its mode and its method table.
#include "providers/implementations/ciphers/cipher_aes.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::AesFamily;
using krvn::prov::CipherRow;

// Builds the AES entries for ECB, CBC, OFB, CFB and CTR, each mode at 256, 192 and 128 key bits.
// AesRow fixes what they share: the AES context and schedule from AesFamily, no extra flags, and
// an IV of 128 bits except in ECB, which has none. Each alias then adds its sizes, mode and
// method-table getter, and a dispatch table exposes it to callers. For example, Aes192Ctr has a
// 192-bit key, an 8-bit block and a 128-bit IV.
template <size_t KeyBits, size_t BlockBits, unsigned int Mode, const PROV_CIPHER_HW *(*Hw)(size_t)>
using AesRow = CipherRow<AesFamily, KeyBits, BlockBits, Mode == EVP_CIPH_ECB_MODE ? 0 : 128, Mode, 0, Hw>;

using Aes256Ecb = AesRow<256, 128, EVP_CIPH_ECB_MODE, krvn_prov_cipher_hw_aes_ecb>;
using Aes192Ecb = AesRow<192, 128, EVP_CIPH_ECB_MODE, krvn_prov_cipher_hw_aes_ecb>;
using Aes128Ecb = AesRow<128, 128, EVP_CIPH_ECB_MODE, krvn_prov_cipher_hw_aes_ecb>;
using Aes256Cbc = AesRow<256, 128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_aes_cbc>;
using Aes192Cbc = AesRow<192, 128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_aes_cbc>;
using Aes128Cbc = AesRow<128, 128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_aes_cbc>;
using Aes256Ofb = AesRow<256, 8, EVP_CIPH_OFB_MODE, krvn_prov_cipher_hw_aes_ofb128>;
using Aes192Ofb = AesRow<192, 8, EVP_CIPH_OFB_MODE, krvn_prov_cipher_hw_aes_ofb128>;
using Aes128Ofb = AesRow<128, 8, EVP_CIPH_OFB_MODE, krvn_prov_cipher_hw_aes_ofb128>;
using Aes256Cfb = AesRow<256, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb128>;
using Aes192Cfb = AesRow<192, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb128>;
using Aes128Cfb = AesRow<128, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb128>;
using Aes256Cfb1 = AesRow<256, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb1>;
using Aes192Cfb1 = AesRow<192, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb1>;
using Aes128Cfb1 = AesRow<128, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb1>;
using Aes256Cfb8 = AesRow<256, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb8>;
using Aes192Cfb8 = AesRow<192, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb8>;
using Aes128Cfb8 = AesRow<128, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_aes_cfb8>;
using Aes256Ctr = AesRow<256, 8, EVP_CIPH_CTR_MODE, krvn_prov_cipher_hw_aes_ctr>;
using Aes192Ctr = AesRow<192, 8, EVP_CIPH_CTR_MODE, krvn_prov_cipher_hw_aes_ctr>;
using Aes128Ctr = AesRow<128, 8, EVP_CIPH_CTR_MODE, krvn_prov_cipher_hw_aes_ctr>;

}  // namespace

extern "C" {
// The table macro has to agree with the row's block size: rows declared with 128 bits use the
// block table, those with 8 bits the stream table.
const KRVN_DISPATCH krvn_aes256ecb_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aes256Ecb);
const KRVN_DISPATCH krvn_aes192ecb_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aes192Ecb);
const KRVN_DISPATCH krvn_aes128ecb_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aes128Ecb);
// CBC differs from ECB here in its mode, its 128-bit IV and its method table; the dispatch macro
// is the same.
const KRVN_DISPATCH krvn_aes256cbc_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aes256Cbc);
const KRVN_DISPATCH krvn_aes192cbc_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aes192Cbc);
const KRVN_DISPATCH krvn_aes128cbc_functions[] = KRVN_CIPHER_BLOCK_TABLE(Aes128Cbc);
// OFB is declared with an 8-bit block, so its unit is one byte although AES itself still works on
// 16 bytes at a time.
const KRVN_DISPATCH krvn_aes256ofb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes256Ofb);
const KRVN_DISPATCH krvn_aes192ofb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes192Ofb);
const KRVN_DISPATCH krvn_aes128ofb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes128Ofb);
// This is CFB with full 128-bit feedback. The CFB1 and CFB8 rows carry the same mode constant and
// sizes, so only the method-table getter tells the three apart; a wrong getter would still
// compile.
const KRVN_DISPATCH krvn_aes256cfb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes256Cfb);
const KRVN_DISPATCH krvn_aes192cfb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes192Cfb);
const KRVN_DISPATCH krvn_aes128cfb_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes128Cfb);
// One bit of feedback per step, yet the row still declares an 8-bit block, the same as its
// siblings.
const KRVN_DISPATCH krvn_aes256cfb1_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes256Cfb1);
const KRVN_DISPATCH krvn_aes192cfb1_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes192Cfb1);
const KRVN_DISPATCH krvn_aes128cfb1_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes128Cfb1);
const KRVN_DISPATCH krvn_aes256cfb8_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes256Cfb8);
const KRVN_DISPATCH krvn_aes192cfb8_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes192Cfb8);
const KRVN_DISPATCH krvn_aes128cfb8_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes128Cfb8);
// CTR takes the stream table as well, with the 128-bit IV that AesRow gives to modes other than
// ECB.
const KRVN_DISPATCH krvn_aes256ctr_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes256Ctr);
const KRVN_DISPATCH krvn_aes192ctr_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes192Ctr);
const KRVN_DISPATCH krvn_aes128ctr_functions[] = KRVN_CIPHER_STREAM_TABLE(Aes128Ctr);
}
