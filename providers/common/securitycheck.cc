// Minimum strengths of the policy checks.
#include "providers/common/securitycheck.h"

#include "include/internal/ec.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"

namespace {
// Measures keys and groups against fixed minimums and answers 1 or 0. Protecting something new,
// such as signing or encrypting, asks for the higher limits, while working on something that
// already exists may pass with the legacy ones. None of the checks consults
// krvn_securitycheck_enabled, so a caller that wants the policy to be optional has to ask it
// first.
constexpr size_t kMinStrengthBits = 112;
// What a key that only verifies may still have.
constexpr int kMinLegacyStrengthBits = 80;
constexpr int kMinRsaBits = 2048;
constexpr int kMinLegacyRsaBits = 1024;

// The approved (L, N) pairs of the finite-field groups.
bool ffc_sizes_approved(int l, int n, bool allow_3072) {
  // DSA passes allow_3072 as true and DH as false, so (3072, 256) is approved for DSA only.
  return (l == 2048 && (n == 224 || n == 256)) || (allow_3072 && l == 3072 && n == 256);
}

// Compared in bytes, so that no length can overflow the product.
int key_has_min_strength(size_t keylen) { return keylen >= kMinStrengthBits / 8; }
// The limit has to be whole bytes, 112 / 8 = 14; otherwise the division would round down and let a
// key through that is slightly too short.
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
  // A 256-bit order gives 128 and passes both limits, a 192-bit order gives 96 and passes only
  // without protect, and a 150-bit order gives 75 and fails.
  const int strength = BN_num_bits(order) / 2;
  return strength >= (protect ? static_cast<int>(kMinStrengthBits) : kMinLegacyStrengthBits) ? 1 : 0;
}

// *protect is written only when the answer is 1; after a refusal it still holds the caller's old
// value.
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
    // Of these, only 512 and 4096 create new protected data and set *protect to 1; the others work
    // on existing data and set 0.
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

int krvn_rsa_check_key_size(const RSA *rsa, int protect) {
  if (rsa == nullptr || RSA_get0_modulus(rsa) == nullptr) return 0;
  return RSA_modulus_bits(rsa) >= (protect ? kMinRsaBits : kMinLegacyRsaBits) ? 1 : 0;
}

int krvn_dsa_check_key(const DSA *dsa, int sign) {
  const BIGNUM *p = nullptr;
  const BIGNUM *q = nullptr;
  if (dsa == nullptr) return 0;
  DSA_get0_pqg(dsa, &p, &q, nullptr);
  if (p == nullptr || q == nullptr) return 0;
  const int l = BN_num_bits(p);
  const int n = BN_num_bits(q);
  // Verifying accepts old sizes such as (1024, 160), but larger ones fall through to the approved
  // pairs: (2048, 256) passes and (4096, 256) does not.
  if (!sign) {
    if (l < 512 || n < 160) return 0;
    // Smaller than today's sizes: still accepted for checking old signatures.
    if (l < 2048 || n < 224) return 1;
  }
  return ffc_sizes_approved(l, n, true) ? 1 : 0;
}

int krvn_dh_check_key(const DH *dh) {
  const BIGNUM *p = nullptr;
  const BIGNUM *q = nullptr;
  if (dh == nullptr) return 0;
  DH_get0_pqg(dh, &p, &q, nullptr);
  if (p == nullptr || q == nullptr) return 0;
  const int l = BN_num_bits(p);
  if (l < 2048) return 0;
  // A group known by its number needs no look at q.
  if (DH_get_nid(dh) != 0) return 1;
  return ffc_sizes_approved(l, BN_num_bits(q), false) ? 1 : 0;
}
}
