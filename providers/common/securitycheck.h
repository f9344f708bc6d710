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
// Whether the RSA key may serve the key operation (numbers of the
// key-operation contexts), and whether the operation needs blinding
// (*protect): 1, or 0 for an RSA-PSS key asked to encrypt, decrypt,
// recover or encapsulate, or for an unknown operation.
// The group is a named curve with a NIST name.
int krvn_ec_check_curve_allowed(const EC_GROUP *group);
// The group's strength (half its order's bits) is at least 80 bits, and at
// least 112 when protect is set.
int krvn_ec_check_security_strength(const EC_GROUP *group, int protect);
int krvn_rsa_key_op_get_protect(const RSA *rsa, int operation, int *protect);
}

#endif
