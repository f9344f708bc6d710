// Minimum strengths of the policy checks.
#include "providers/common/securitycheck.h"

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"

namespace {
constexpr size_t kMinStrengthBits = 112;
// What a key that only verifies may still have.
constexpr int kMinLegacyStrengthBits = 80;

// Compared in bytes, so that no length can overflow the product.
int key_has_min_strength(size_t keylen) { return keylen >= kMinStrengthBits / 8; }
static_assert(kMinStrengthBits % 8 == 0);
}  // namespace

extern "C" {

int krvn_securitycheck_enabled(KRVN_LIB_CTX *) { return 0; }

int krvn_kdf_check_key_size(size_t keylen) { return key_has_min_strength(keylen); }
int krvn_mac_check_key_size(size_t keylen) { return key_has_min_strength(keylen); }

int krvn_ec_check_curve_allowed(const EC_GROUP *group) {
  if (group == nullptr) return 0;
  const int nid = EC_GROUP_get_curve_nid(group);
  return nid != 0 && EC_curve_nid_to_nist_name(nid) != nullptr ? 1 : 0;
}

int krvn_ec_check_security_strength(const EC_GROUP *group, int protect) {
  const BIGNUM *order = group != nullptr ? EC_GROUP_get0_order(group) : nullptr;
  if (order == nullptr) return 0;
  const int strength = BN_num_bits(order) / 2;
  return strength >= (protect ? static_cast<int>(kMinStrengthBits) : kMinLegacyStrengthBits) ? 1 : 0;
}

int krvn_rsa_key_op_get_protect(const RSA *rsa, int operation, int *protect) {
  switch (operation) {
    case 16:     // sign
    case 16384:  // sign-message
      *protect = 1;
      return 1;
    case 32:     // verify
    case 32768:  // verify-message
      *protect = 0;
      return 1;
    case 64:    // verify-recover
    case 512:   // encrypt
    case 1024:  // decrypt
    case 4096:  // encapsulate
    case 8192:  // decapsulate
      // A PSS key is bound to signatures by its type.
      if (RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) == RSA_FLAG_TYPE_RSASSAPSS) {
        ERR_raise_data(ERR_LIB_PROV, PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, "operation: %d", operation);
        return 0;
      }
      *protect = operation == 512 || operation == 4096 ? 1 : 0;
      return 1;
    default:
      ERR_raise_data(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR, "invalid operation: %d", operation);
      return 0;
  }
}
}
