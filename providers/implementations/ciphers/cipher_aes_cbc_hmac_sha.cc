// AES-CBC with a stitched HMAC exists only where the processor has AES
// instructions to stitch with; this platform has none, so the rows stay
// out of the exported table and their method tables are absent.
#include "providers/implementations/ciphers/ciphers.h"

extern "C" {
int krvn_cipher_capable_aes_cbc_hmac_sha1(void) { return 0; }
int krvn_cipher_capable_aes_cbc_hmac_sha256(void) { return 0; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cbc_hmac_sha1(void) { return nullptr; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cbc_hmac_sha256(void) { return nullptr; }

const KRVN_DISPATCH krvn_aes128cbc_hmac_sha1_functions[] = {KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_aes256cbc_hmac_sha1_functions[] = {KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_aes128cbc_hmac_sha256_functions[] = {KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_aes256cbc_hmac_sha256_functions[] = {KRVN_DISPATCH_END};
}
