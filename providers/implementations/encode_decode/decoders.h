// The decoders of the built-in providers: each one's dispatch table and
// the decoder tables the default and base providers' queries answer.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_DECODERS_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_DECODERS_H

#include "include/korvane/core.h"

extern "C" {

// DER to key: PrivateKeyInfo (pki), SubjectPublicKeyInfo (spki) and the
// type-specific structure (ts) of each key type that has one.
extern const KRVN_DISPATCH krvn_der2key_dh_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_dh_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_dh_ts_functions[];
extern const KRVN_DISPATCH krvn_der2key_dhx_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_dhx_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_dhx_ts_functions[];
extern const KRVN_DISPATCH krvn_der2key_dsa_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_dsa_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_dsa_ts_functions[];
extern const KRVN_DISPATCH krvn_der2key_ec_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_ec_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_ec_ts_functions[];
extern const KRVN_DISPATCH krvn_der2key_ed25519_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_ed25519_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_ed448_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_ed448_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_x25519_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_x25519_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_x448_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_x448_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_sm2_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_sm2_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_sm2_ts_functions[];
extern const KRVN_DISPATCH krvn_der2key_rsa_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_rsa_spki_functions[];
extern const KRVN_DISPATCH krvn_der2key_rsa_ts_functions[];
extern const KRVN_DISPATCH krvn_der2key_rsapss_pki_functions[];
extern const KRVN_DISPATCH krvn_der2key_rsapss_spki_functions[];

// Key BLOBs and PVK files of RSA and DSA keys.
extern const KRVN_DISPATCH krvn_msblob2key_dsa_functions[];
extern const KRVN_DISPATCH krvn_pvk2key_dsa_functions[];
extern const KRVN_DISPATCH krvn_msblob2key_rsa_functions[];
extern const KRVN_DISPATCH krvn_pvk2key_rsa_functions[];

// The three that unwrap an outer form and hand on DER: a
// SubjectPublicKeyInfo named by its key type, a PEM block without its
// armour, an EncryptedPrivateKeyInfo decrypted.
extern const KRVN_DISPATCH krvn_spki_to_typed_spki_decoder_functions[];
extern const KRVN_DISPATCH krvn_pem_to_der_decoder_functions[];
extern const KRVN_DISPATCH krvn_epki_to_pki_decoder_functions[];

// The same rows in the same order; only the "provider=" property differs.
extern const KRVN_ALGORITHM krvn_default_decoder_algs[];
extern const KRVN_ALGORITHM krvn_base_decoder_algs[];
}

#endif
