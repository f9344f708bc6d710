// The cipher rows of the "default" provider, in the order its query hands
// them out: names (the first is the canonical one; aliases and the dotted
// object identifier follow), the dispatch table, and the capability
// function of rows that a platform may lack.
#include "providers/implementations/ciphers/ciphers.h"

namespace {
// Publishes the default provider's ciphers as one constant array that ties each set of names to
// the dispatch table implementing it. The row helper builds every entry, adds the property string
// held here, and attaches a capability function when one is given. Nothing in this code calls
// those functions or filters the array; that is left to whoever walks it. The array ends with an
// entry whose names and table are both null. That entry carries the property string as well, so
// the string cannot be used to detect the end.
constexpr const char *kDefault = "provider=default";

// Fills in the parts that do not differ between rows: the property string and a null last field in
// the inner structure. The names are a single string with colons between them, and the pointer is
// stored as it is, so it must point to storage that outlives the array, as a string literal does.
// Leaving out the third argument stores a null capability function, which marks a row as having no
// platform condition. Being constexpr, the helper lets the whole array be built at compile time,
// with no initialisation order to worry about.
constexpr KRVN_ALGORITHM_CAPABLE row(const char *names, const KRVN_DISPATCH *table, int (*capable)(void) = nullptr) {
  return {{names, kDefault, table, nullptr}, capable};
}
}  // namespace

extern "C" {

// In "AES-256-CBC:AES256:2.16.840.1.101.3.4.1.42" the canonical name is AES-256-CBC, AES256 is an
// alias and the rest is the object identifier. Many rows have only the first part, such as
// AES-256-CTR. Just the four CBC-HMAC rows carry a capability function, one shared by the two SHA1
// rows and another by the two SHA256 rows. A new cipher has to go before the closing null row, or
// a walk that stops there will not reach it. The RC5, SEED and SM4 tables are not listed here.
const KRVN_ALGORITHM_CAPABLE krvn_default_cipher_algs[] = {
    row("AES-256-ECB:2.16.840.1.101.3.4.1.41", krvn_aes256ecb_functions),
    row("AES-192-ECB:2.16.840.1.101.3.4.1.21", krvn_aes192ecb_functions),
    row("AES-128-ECB:2.16.840.1.101.3.4.1.1", krvn_aes128ecb_functions),
    row("AES-256-CBC:AES256:2.16.840.1.101.3.4.1.42", krvn_aes256cbc_functions),
    row("AES-192-CBC:AES192:2.16.840.1.101.3.4.1.22", krvn_aes192cbc_functions),
    row("AES-128-CBC:AES128:2.16.840.1.101.3.4.1.2", krvn_aes128cbc_functions),
    row("AES-128-CBC-CTS", krvn_aes128cbc_cts_functions),
    row("AES-192-CBC-CTS", krvn_aes192cbc_cts_functions),
    row("AES-256-CBC-CTS", krvn_aes256cbc_cts_functions),
    row("AES-256-OFB:2.16.840.1.101.3.4.1.43", krvn_aes256ofb_functions),
    row("AES-192-OFB:2.16.840.1.101.3.4.1.23", krvn_aes192ofb_functions),
    row("AES-128-OFB:2.16.840.1.101.3.4.1.3", krvn_aes128ofb_functions),
    row("AES-256-CFB:2.16.840.1.101.3.4.1.44", krvn_aes256cfb_functions),
    row("AES-192-CFB:2.16.840.1.101.3.4.1.24", krvn_aes192cfb_functions),
    row("AES-128-CFB:2.16.840.1.101.3.4.1.4", krvn_aes128cfb_functions),
    row("AES-256-CFB1", krvn_aes256cfb1_functions),
    row("AES-192-CFB1", krvn_aes192cfb1_functions),
    row("AES-128-CFB1", krvn_aes128cfb1_functions),
    row("AES-256-CFB8", krvn_aes256cfb8_functions),
    row("AES-192-CFB8", krvn_aes192cfb8_functions),
    row("AES-128-CFB8", krvn_aes128cfb8_functions),
    row("AES-256-CTR", krvn_aes256ctr_functions),
    row("AES-192-CTR", krvn_aes192ctr_functions),
    row("AES-128-CTR", krvn_aes128ctr_functions),
    row("AES-256-XTS:1.3.111.2.1619.0.1.2", krvn_aes256xts_functions),
    row("AES-128-XTS:1.3.111.2.1619.0.1.1", krvn_aes128xts_functions),
    row("AES-256-OCB", krvn_aes256ocb_functions),
    row("AES-192-OCB", krvn_aes192ocb_functions),
    row("AES-128-OCB", krvn_aes128ocb_functions),
    row("AES-128-SIV", krvn_aes128siv_functions),
    row("AES-192-SIV", krvn_aes192siv_functions),
    row("AES-256-SIV", krvn_aes256siv_functions),
    row("AES-128-GCM-SIV", krvn_aes128gcm_siv_functions),
    row("AES-192-GCM-SIV", krvn_aes192gcm_siv_functions),
    row("AES-256-GCM-SIV", krvn_aes256gcm_siv_functions),
    row("AES-256-GCM:id-aes256-GCM:2.16.840.1.101.3.4.1.46", krvn_aes256gcm_functions),
    row("AES-192-GCM:id-aes192-GCM:2.16.840.1.101.3.4.1.26", krvn_aes192gcm_functions),
    row("AES-128-GCM:id-aes128-GCM:2.16.840.1.101.3.4.1.6", krvn_aes128gcm_functions),
    row("AES-256-CCM:id-aes256-CCM:2.16.840.1.101.3.4.1.47", krvn_aes256ccm_functions),
    row("AES-192-CCM:id-aes192-CCM:2.16.840.1.101.3.4.1.27", krvn_aes192ccm_functions),
    row("AES-128-CCM:id-aes128-CCM:2.16.840.1.101.3.4.1.7", krvn_aes128ccm_functions),
    row("AES-256-WRAP:id-aes256-wrap:AES256-WRAP:2.16.840.1.101.3.4.1.45", krvn_aes256wrap_functions),
    row("AES-192-WRAP:id-aes192-wrap:AES192-WRAP:2.16.840.1.101.3.4.1.25", krvn_aes192wrap_functions),
    row("AES-128-WRAP:id-aes128-wrap:AES128-WRAP:2.16.840.1.101.3.4.1.5", krvn_aes128wrap_functions),
    row("AES-256-WRAP-PAD:id-aes256-wrap-pad:AES256-WRAP-PAD:2.16.840.1.101.3.4.1.48", krvn_aes256wrappad_functions),
    row("AES-192-WRAP-PAD:id-aes192-wrap-pad:AES192-WRAP-PAD:2.16.840.1.101.3.4.1.28", krvn_aes192wrappad_functions),
    row("AES-128-WRAP-PAD:id-aes128-wrap-pad:AES128-WRAP-PAD:2.16.840.1.101.3.4.1.8", krvn_aes128wrappad_functions),
    row("AES-256-WRAP-INV:AES256-WRAP-INV", krvn_aes256wrapinv_functions),
    row("AES-192-WRAP-INV:AES192-WRAP-INV", krvn_aes192wrapinv_functions),
    row("AES-128-WRAP-INV:AES128-WRAP-INV", krvn_aes128wrapinv_functions),
    row("AES-256-WRAP-PAD-INV:AES256-WRAP-PAD-INV", krvn_aes256wrappadinv_functions),
    row("AES-192-WRAP-PAD-INV:AES192-WRAP-PAD-INV", krvn_aes192wrappadinv_functions),
    row("AES-128-WRAP-PAD-INV:AES128-WRAP-PAD-INV", krvn_aes128wrappadinv_functions),
    row("AES-128-CBC-HMAC-SHA1", krvn_aes128cbc_hmac_sha1_functions, krvn_cipher_capable_aes_cbc_hmac_sha1),
    row("AES-256-CBC-HMAC-SHA1", krvn_aes256cbc_hmac_sha1_functions, krvn_cipher_capable_aes_cbc_hmac_sha1),
    row("AES-128-CBC-HMAC-SHA256", krvn_aes128cbc_hmac_sha256_functions, krvn_cipher_capable_aes_cbc_hmac_sha256),
    row("AES-256-CBC-HMAC-SHA256", krvn_aes256cbc_hmac_sha256_functions, krvn_cipher_capable_aes_cbc_hmac_sha256),
    row("DES-EDE3-ECB:DES-EDE3", krvn_tdes_ede3_ecb_functions),
    row("DES-EDE3-CBC:DES3:1.2.840.113549.3.7", krvn_tdes_ede3_cbc_functions),
    row("DES-EDE3-OFB", krvn_tdes_ede3_ofb_functions),
    row("DES-EDE3-CFB", krvn_tdes_ede3_cfb_functions),
    row("DES-EDE3-CFB8", krvn_tdes_ede3_cfb8_functions),
    row("DES-EDE3-CFB1", krvn_tdes_ede3_cfb1_functions),
    row("DES3-WRAP:id-smime-alg-CMS3DESwrap:1.2.840.113549.1.9.16.3.6", krvn_tdes_wrap_cbc_functions),
    row("DES-EDE-ECB:DES-EDE:1.3.14.3.2.17", krvn_tdes_ede2_ecb_functions),
    row("DES-EDE-CBC", krvn_tdes_ede2_cbc_functions),
    row("DES-EDE-OFB", krvn_tdes_ede2_ofb_functions),
    row("DES-EDE-CFB", krvn_tdes_ede2_cfb_functions),
    row("NULL", krvn_null_functions),
    row("ChaCha20", krvn_chacha20_functions),
    row("ChaCha20-Poly1305", krvn_chacha20_poly1305_functions),
    row(nullptr, nullptr),
};
}
