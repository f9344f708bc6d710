// The key-derivation tables of the default and legacy providers, in the
// order their queries hand them out; rows join as their derivations are
// built.
#include "providers/implementations/kdfs/kdfs.h"

extern "C" {

// Each row pairs a colon-separated list of names with a property string and the dispatch table,
// declared in kdfs.h, that carries out the derivation. Names in one row share that table, so
// PBKDF2 and its object identifier reach the same functions. Plain X942KDF belongs to the ASN1
// row, while X942KDF-CONCAT is an alias of X963KDF. The row of nulls ends the list and must stay
// last, as the array carries no count.
const KRVN_ALGORITHM krvn_default_kdf_algs[] = {
    {"HKDF", "provider=default", krvn_kdf_hkdf_functions, nullptr},
    {"TLS13-KDF", "provider=default", krvn_kdf_tls1_3_kdf_functions, nullptr},
    {"SSKDF", "provider=default", krvn_kdf_sskdf_functions, nullptr},
    {"PBKDF2:1.2.840.113549.1.5.12", "provider=default", krvn_kdf_pbkdf2_functions, nullptr},
    {"PKCS12KDF", "provider=default", krvn_kdf_pkcs12_functions, nullptr},
    {"SSHKDF", "provider=default", krvn_kdf_sshkdf_functions, nullptr},
    {"X963KDF:X942KDF-CONCAT", "provider=default", krvn_kdf_x963_kdf_functions, nullptr},
    {"TLS1-PRF", "provider=default", krvn_kdf_tls1_prf_functions, nullptr},
    {"KBKDF", "provider=default", krvn_kdf_kbkdf_functions, nullptr},
    {"X942KDF-ASN1:X942KDF", "provider=default", krvn_kdf_x942_kdf_functions, nullptr},
    {"SCRYPT:id-scrypt:1.3.6.1.4.1.11591.4.11", "provider=default", krvn_kdf_scrypt_functions, nullptr},
    {"KRB5KDF", "provider=default", krvn_kdf_krb5kdf_functions, nullptr},
    {"HMAC-DRBG-KDF", "provider=default", krvn_kdf_hmac_drbg_functions, nullptr},
    {"ARGON2I", "provider=default", krvn_kdf_argon2i_functions, nullptr},
    {"ARGON2D", "provider=default", krvn_kdf_argon2d_functions, nullptr},
    {"ARGON2ID", "provider=default", krvn_kdf_argon2id_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// These rows have the same layout but carry provider=legacy, which sets them apart from the
// default rows in a property query.
const KRVN_ALGORITHM krvn_legacy_kdf_algs[] = {
    {"PBKDF1", "provider=legacy", krvn_kdf_pbkdf1_functions, nullptr},
    {"PVKKDF", "provider=legacy", krvn_kdf_pvk_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
