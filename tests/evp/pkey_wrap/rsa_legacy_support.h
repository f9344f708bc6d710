// Legacy RSA keys that public-key operations run on, for the envelope
// wrappers' tests: a key-operation method doing PKCS #1 v1.5 encryption
// and decryption with the toolkit's RSA, with the automatic output length
// flag (so the envelope holds every output to the key's size), recording
// the RSA and digest controls each context is sent.
#ifndef QUORIX_TESTS_EVP_PKEY_WRAP_RSA_LEGACY_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_WRAP_RSA_LEGACY_SUPPORT_H

#include <memory>
#include <string>

#include "include/korvane/evp.h"
#include "tests/support/pkey_owners.h"

namespace wraptest {

// Registers the method in the implicit opener, once per process.
void register_rsa_methods();
// Registers the method with flags in the current opener (an opener of a
// test's own frees it as it goes).
void add_rsa_operation_method(int flags);

using Pkey = qtest::Pkey;

// A legacy RSA key made from the named key of tests/vectors/rsa/keys.txt.
Pkey rsa_key(const std::string &fixture);

// What the key-operation method was told on one context.
struct Controls {
  int padding = 0;
  int saltlen = -100;
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
};
// The record of a context the method runs; null for any other context.
const Controls *controls_of(EVP_PKEY_CTX *ctx);

}  // namespace wraptest

#endif
