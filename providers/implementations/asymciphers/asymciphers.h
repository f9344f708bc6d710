// The asymmetric ciphers of the built-in providers: each one's dispatch
// table and the algorithm table the default provider's query answers.
#ifndef QUORIX_PROVIDERS_ASYMCIPHER_ASYMCIPHERS_H
#define QUORIX_PROVIDERS_ASYMCIPHER_ASYMCIPHERS_H

#include "include/korvane/core.h"

extern "C" {

// RSA: PKCS #1 v1.5 (implicit rejection by default), OAEP, raw blocks and
// the TLS pre-master form.
extern const KRVN_DISPATCH krvn_rsa_asym_cipher_functions[];
// SM2 encryption into its DER ciphertext record.
extern const KRVN_DISPATCH krvn_sm2_asym_cipher_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_asym_cipher_algs[];
}

#endif
