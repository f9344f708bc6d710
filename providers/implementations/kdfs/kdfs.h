// The key derivations of the built-in providers: each one's dispatch table
// and the algorithm tables the providers' queries answer.
#ifndef QUORIX_PROVIDERS_KDFS_KDFS_H
#define QUORIX_PROVIDERS_KDFS_KDFS_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_kdf_hkdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_tls1_3_kdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_pbkdf2_functions[];
extern const KRVN_DISPATCH krvn_kdf_tls1_prf_functions[];
extern const KRVN_DISPATCH krvn_kdf_pkcs12_functions[];
extern const KRVN_DISPATCH krvn_kdf_pbkdf1_functions[];
extern const KRVN_DISPATCH krvn_kdf_pvk_functions[];
extern const KRVN_DISPATCH krvn_kdf_hmac_drbg_functions[];
extern const KRVN_DISPATCH krvn_kdf_scrypt_functions[];
extern const KRVN_DISPATCH krvn_kdf_x942_kdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_krb5kdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_argon2i_functions[];
extern const KRVN_DISPATCH krvn_kdf_argon2d_functions[];
extern const KRVN_DISPATCH krvn_kdf_argon2id_functions[];
extern const KRVN_DISPATCH krvn_kdf_kbkdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_sskdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_x963_kdf_functions[];
extern const KRVN_DISPATCH krvn_kdf_sshkdf_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_kdf_algs[];
extern const KRVN_ALGORITHM krvn_legacy_kdf_algs[];
}

#endif
