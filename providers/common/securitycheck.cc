// Minimum strengths of the policy checks.
#include "providers/common/securitycheck.h"

namespace {
constexpr size_t kMinStrengthBits = 112;

// Compared in bytes, so that no length can overflow the product.
int key_has_min_strength(size_t keylen) { return keylen >= kMinStrengthBits / 8; }
static_assert(kMinStrengthBits % 8 == 0);
}  // namespace

extern "C" {

int krvn_securitycheck_enabled(KRVN_LIB_CTX *) { return 0; }

int krvn_kdf_check_key_size(size_t keylen) { return key_has_min_strength(keylen); }
int krvn_mac_check_key_size(size_t keylen) { return key_has_min_strength(keylen); }
}
