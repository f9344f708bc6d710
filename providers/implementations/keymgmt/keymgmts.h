// The key managers of the built-in providers: each family's dispatch
// table and the algorithm table the default provider's query answers.
#ifndef QUORIX_PROVIDERS_KEYMGMT_KEYMGMTS_H
#define QUORIX_PROVIDERS_KEYMGMT_KEYMGMTS_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_dh_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_dhx_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_dsa_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_rsa_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_rsapss_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_ec_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_sm2_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_x25519_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_x448_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_ed25519_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_ed448_keymgmt_functions[];
// One table serves the three KDF rows, one the HMAC, SipHash and Poly1305
// rows; CMAC's keys carry a cipher besides.
extern const KRVN_DISPATCH krvn_kdf_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_mac_legacy_keymgmt_functions[];
extern const KRVN_DISPATCH krvn_cmac_legacy_keymgmt_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_keymgmt_algs[];
}

#endif
