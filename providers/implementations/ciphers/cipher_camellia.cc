// The Camellia rows: the basic modes and CBC with ciphertext stealing, each
// with a 128-, 192- or 256-bit key. A stealing row is its key size's CBC
// row with the stealing update and the "cts_mode" parameter.
#include "providers/implementations/ciphers/cipher_camellia.h"
#include "providers/implementations/ciphers/cipher_cts_params.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::CamelliaFamily;
using krvn::prov::CipherRow;

// Flags comes last here, although CipherRow takes it before Hw, so that it can default to 0 and
// only the stealing row has to name it. The IV length is 0 bits for ECB and 128 for the rest.
template <size_t KeyBits, size_t BlockBits, unsigned int Mode, const PROV_CIPHER_HW *(*Hw)(size_t), uint64_t Flags = 0>
using CamelliaRow =
    CipherRow<CamelliaFamily, KeyBits, BlockBits, Mode == EVP_CIPH_ECB_MODE ? 0 : 128, Mode, Flags, Hw>;

// CbcCts takes the same method table getter as Cbc, so both share key set-up and the CBC routine;
// in the row only PROV_CIPHER_FLAG_CTS tells them apart.
template <size_t K>
struct Camellia {
  using Ecb = CamelliaRow<K, 128, EVP_CIPH_ECB_MODE, krvn_prov_cipher_hw_camellia_ecb>;
  using Cbc = CamelliaRow<K, 128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_camellia_cbc>;
  using CbcCts = CamelliaRow<K, 128, EVP_CIPH_CBC_MODE, krvn_prov_cipher_hw_camellia_cbc, PROV_CIPHER_FLAG_CTS>;
  using Ofb = CamelliaRow<K, 8, EVP_CIPH_OFB_MODE, krvn_prov_cipher_hw_camellia_ofb128>;
  using Cfb = CamelliaRow<K, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_camellia_cfb128>;
  using Cfb1 = CamelliaRow<K, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_camellia_cfb1>;
  using Cfb8 = CamelliaRow<K, 8, EVP_CIPH_CFB_MODE, krvn_prov_cipher_hw_camellia_cfb8>;
  using Ctr = CamelliaRow<K, 8, EVP_CIPH_CTR_MODE, krvn_prov_cipher_hw_camellia_ctr>;
};

}  // namespace

// The stealing row needs its own table macro as well as its flag: with the block table it would
// get the ordinary CBC update. K must be a literal number, since it is pasted into the names: 192
// gives krvn_camellia192cbc_cts_functions.
#define KRVN_CAMELLIA_ROWS(K)                                                                              \
  const KRVN_DISPATCH krvn_camellia##K##ecb_functions[] = KRVN_CIPHER_BLOCK_TABLE(Camellia<K>::Ecb);       \
  const KRVN_DISPATCH krvn_camellia##K##cbc_functions[] = KRVN_CIPHER_BLOCK_TABLE(Camellia<K>::Cbc);       \
  const KRVN_DISPATCH krvn_camellia##K##cbc_cts_functions[] = KRVN_CIPHER_CBC_CTS_TABLE(Camellia<K>::CbcCts); \
  const KRVN_DISPATCH krvn_camellia##K##ofb_functions[] = KRVN_CIPHER_STREAM_TABLE(Camellia<K>::Ofb);      \
  const KRVN_DISPATCH krvn_camellia##K##cfb_functions[] = KRVN_CIPHER_STREAM_TABLE(Camellia<K>::Cfb);      \
  const KRVN_DISPATCH krvn_camellia##K##cfb1_functions[] = KRVN_CIPHER_STREAM_TABLE(Camellia<K>::Cfb1);    \
  const KRVN_DISPATCH krvn_camellia##K##cfb8_functions[] = KRVN_CIPHER_STREAM_TABLE(Camellia<K>::Cfb8);    \
  const KRVN_DISPATCH krvn_camellia##K##ctr_functions[] = KRVN_CIPHER_STREAM_TABLE(Camellia<K>::Ctr);

extern "C" {
// Each use defines eight tables, 24 for the three key sizes.
KRVN_CAMELLIA_ROWS(256)
KRVN_CAMELLIA_ROWS(192)
KRVN_CAMELLIA_ROWS(128)
}
