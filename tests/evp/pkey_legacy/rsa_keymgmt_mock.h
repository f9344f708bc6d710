// A test provider "rsaprov" with an "RSA" key manager whose key data is a
// modulus and an exponent (small integers), and an application RSA key
// method that builds an RSA key from them and frees the RSA keys of its
// key objects: what a provider RSA key needs to be downgraded.
#ifndef QUORIX_TESTS_EVP_PKEY_LEGACY_RSA_KEYMGMT_MOCK_H
#define QUORIX_TESTS_EVP_PKEY_LEGACY_RSA_KEYMGMT_MOCK_H

#include "include/korvane/evp.h"

namespace rsamock {

// Loads the provider and registers the key method, once.
void load();

// A key held by the provider's key manager.
EVP_PKEY *make_key(unsigned n, unsigned e);

// The key data made and not yet freed.
int live();

}  // namespace rsamock

#endif
