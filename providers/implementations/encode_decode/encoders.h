// The key encoders of the built-in providers: each instance's dispatch
// table and the encoder tables the default and base providers' queries
// answer.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_ENCODERS_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_ENCODERS_H

#include "include/korvane/core.h"

#define KRVN_KEY2ANY_DECLARE(prefix, structure)                                       \
  extern const KRVN_DISPATCH krvn_##prefix##_to_##structure##_der_encoder_functions[]; \
  extern const KRVN_DISPATCH krvn_##prefix##_to_##structure##_pem_encoder_functions[];

#define KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(prefix)        \
  KRVN_KEY2ANY_DECLARE(prefix, EncryptedPrivateKeyInfo) \
  KRVN_KEY2ANY_DECLARE(prefix, PrivateKeyInfo)          \
  KRVN_KEY2ANY_DECLARE(prefix, SubjectPublicKeyInfo)

extern "C" {

KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(rsa)
KRVN_KEY2ANY_DECLARE(rsa, type_specific_keypair)
KRVN_KEY2ANY_DECLARE(rsa, RSA)
KRVN_KEY2ANY_DECLARE(rsa, PKCS1)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(rsapss)
KRVN_KEY2ANY_DECLARE(rsapss, PKCS1)

KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(dh)
KRVN_KEY2ANY_DECLARE(dh, type_specific_params)
KRVN_KEY2ANY_DECLARE(dh, DH)
KRVN_KEY2ANY_DECLARE(dh, PKCS3)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(dhx)
KRVN_KEY2ANY_DECLARE(dhx, type_specific_params)
KRVN_KEY2ANY_DECLARE(dhx, DHX)
KRVN_KEY2ANY_DECLARE(dhx, X9_42)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(dsa)
KRVN_KEY2ANY_DECLARE(dsa, type_specific)
KRVN_KEY2ANY_DECLARE(dsa, DSA)

KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(ec)
KRVN_KEY2ANY_DECLARE(ec, type_specific_no_pub)
KRVN_KEY2ANY_DECLARE(ec, EC)
KRVN_KEY2ANY_DECLARE(ec, X9_62)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(x25519)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(x448)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(ed25519)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(ed448)
KRVN_KEY2ANY_DECLARE_PKCS8_SPKI(sm2)
KRVN_KEY2ANY_DECLARE(sm2, type_specific_no_pub)

// Key to text, of every key type.
extern const KRVN_DISPATCH krvn_rsa_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_rsapss_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_dh_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_dhx_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_dsa_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_ec_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_sm2_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_ed25519_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_ed448_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_x25519_to_text_encoder_functions[];
extern const KRVN_DISPATCH krvn_x448_to_text_encoder_functions[];

// An EC or SM2 key's bare public point; RSA and DSA keys as key BLOBs and
// PVK files.
extern const KRVN_DISPATCH krvn_ec_to_blob_encoder_functions[];
extern const KRVN_DISPATCH krvn_sm2_to_blob_encoder_functions[];
extern const KRVN_DISPATCH krvn_rsa_to_msblob_encoder_functions[];
extern const KRVN_DISPATCH krvn_rsa_to_pvk_encoder_functions[];
extern const KRVN_DISPATCH krvn_dsa_to_msblob_encoder_functions[];
extern const KRVN_DISPATCH krvn_dsa_to_pvk_encoder_functions[];

// The rows of each provider's encoder table, ending in an empty row.
extern const KRVN_ALGORITHM krvn_default_encoder_algs[];
extern const KRVN_ALGORITHM krvn_base_encoder_algs[];
}

#endif
