// Checks for implementations that enforce a security policy, and the
// switch that says whether one is enforced (it is not).
#ifndef QUORIX_PROVIDERS_COMMON_SECURITYCHECK_H
#define QUORIX_PROVIDERS_COMMON_SECURITYCHECK_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {
// Whether security checks are enforced in the context: never, 0.
int krvn_securitycheck_enabled(KRVN_LIB_CTX *libctx);
// A key of at least 112 bits, its length given in bytes.
int krvn_kdf_check_key_size(size_t keylen);
int krvn_mac_check_key_size(size_t keylen);
// The group is a named curve with a NIST name.
int krvn_ec_check_curve_allowed(const EC_GROUP *group);
// The group's strength (half its order's bits) is at least 80 bits, and at
// least 112 when protect is set.
int krvn_ec_check_security_strength(const EC_GROUP *group, int protect);
// Whether the RSA key may serve the key operation (numbers of the
// key-operation contexts), and whether the operation is one that makes
// something with the key's protection (*protect): 1, or 0 for an RSA-PSS
// key asked to encrypt, decrypt, recover or encapsulate, or for an unknown
// operation.
int krvn_rsa_key_op_get_protect(const RSA *rsa, int operation, int *protect);
// A modulus of at least 2048 bits when protect is set, 1024 otherwise.
int krvn_rsa_check_key_size(const RSA *rsa, int protect);
// The DSA key's (L, N) sizes are approved for signing (sign set) or still
// acceptable for verifying.
int krvn_dsa_check_key(const DSA *dsa, int sign);
// The DH key's group is a named safe-prime group or an approved (L, N).
int krvn_dh_check_key(const DH *dh);
}

#endif
