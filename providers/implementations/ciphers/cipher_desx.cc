// DESX in the legacy provider: DES-CBC between an input and an output
// whitening key, on the triple-DES context and its operations.
#include "providers/implementations/ciphers/cipher_tdes.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {
using DesxCbc = krvn::prov::TdesRow<EVP_CIPH_CBC_MODE, 192, 64, 64, TDES_FLAGS, krvn_prov_cipher_hw_tdes_desx_cbc>;
}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_tdes_desx_cbc_functions[] = KRVN_TDES_BLOCK_TABLE(DesxCbc);
}
