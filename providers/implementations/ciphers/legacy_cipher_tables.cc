// The cipher rows of the "legacy" provider, in the order its query hands
// them out: names (the first is the canonical one; aliases and the dotted
// object identifier follow) and the dispatch table.
#include "providers/implementations/ciphers/ciphers.h"

namespace {
// Property text that a fetch can select on. The end row carries it as well, so a reader has to
// recognise the end by the null names and not by this field.
constexpr const char *kLegacy = "provider=legacy";

// Fills the struct by position, so the argument order here has to follow its field order. Being
// constexpr over addresses of extern tables, it lets the array be built before the program runs,
// with no dependence on the initialisation order of other files.
constexpr KRVN_ALGORITHM row(const char *names, const KRVN_DISPATCH *table) { return {names, kLegacy, table, nullptr}; }
}  // namespace

extern "C" {

// A bare family name leads to the CBC row: "BF" finds BF-CBC, and "DES" finds DES-CBC. RC4, having
// no mode, is itself canonical. New rows go before the null row, since a reader stops there, and
// KRVN_LEGACY_CIPHER_ALGS_SIZE grows with them.
const KRVN_ALGORITHM krvn_legacy_cipher_algs[] = {
    row("CAST5-ECB", krvn_cast5128ecb_functions),
    row("CAST5-CBC:CAST-CBC:CAST:1.2.840.113533.7.66.10", krvn_cast5128cbc_functions),
    row("CAST5-OFB", krvn_cast5128ofb64_functions),
    row("CAST5-CFB", krvn_cast5128cfb64_functions),
    row("BF-ECB", krvn_blowfish128ecb_functions),
    row("BF-CBC:BF:BLOWFISH:1.3.6.1.4.1.3029.1.2", krvn_blowfish128cbc_functions),
    row("BF-OFB", krvn_blowfish128ofb64_functions),
    row("BF-CFB", krvn_blowfish128cfb64_functions),
    row("IDEA-ECB", krvn_idea128ecb_functions),
    row("IDEA-CBC:IDEA:1.3.6.1.4.1.188.7.1.1.2", krvn_idea128cbc_functions),
    row("IDEA-OFB:IDEA-OFB64", krvn_idea128ofb64_functions),
    row("IDEA-CFB:IDEA-CFB64", krvn_idea128cfb64_functions),
    row("SEED-ECB:1.2.410.200004.1.3", krvn_seed128ecb_functions),
    row("SEED-CBC:SEED:1.2.410.200004.1.4", krvn_seed128cbc_functions),
    row("SEED-OFB:SEED-OFB128:1.2.410.200004.1.6", krvn_seed128ofb128_functions),
    row("SEED-CFB:SEED-CFB128:1.2.410.200004.1.5", krvn_seed128cfb128_functions),
    row("RC2-ECB", krvn_rc2128ecb_functions),
    row("RC2-CBC:RC2:RC2-128:1.2.840.113549.3.2", krvn_rc2128cbc_functions),
    row("RC2-40-CBC:RC2-40", krvn_rc240cbc_functions),
    row("RC2-64-CBC:RC2-64", krvn_rc264cbc_functions),
    row("RC2-CFB", krvn_rc2128cfb64_functions),
    row("RC2-OFB", krvn_rc2128ofb64_functions),
    row("RC4:1.2.840.113549.3.4", krvn_rc4128_functions),
    row("RC4-40", krvn_rc440_functions),
    row("RC4-HMAC-MD5", krvn_rc4_hmac_md5_functions),
    row("RC5-ECB", krvn_rc5128ecb_functions),
    row("RC5-CBC:RC5:1.2.840.113549.3.8", krvn_rc5128cbc_functions),
    row("RC5-OFB", krvn_rc5128ofb64_functions),
    row("RC5-CFB", krvn_rc5128cfb64_functions),
    row("DESX-CBC:DESX", krvn_tdes_desx_cbc_functions),
    row("DES-ECB:1.3.14.3.2.6", krvn_des_ecb_functions),
    row("DES-CBC:DES:1.3.14.3.2.7", krvn_des_cbc_functions),
    row("DES-OFB:1.3.14.3.2.8", krvn_des_ofb64_functions),
    row("DES-CFB:1.3.14.3.2.9", krvn_des_cfb64_functions),
    row("DES-CFB1", krvn_des_cfb1_functions),
    row("DES-CFB8", krvn_des_cfb8_functions),
    row(nullptr, nullptr),
};
}
