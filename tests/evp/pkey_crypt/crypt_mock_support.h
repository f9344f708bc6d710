// The test provider "cryptprov": key managers over the one-integer keys
// of tests/support/pkey_mock.h, and for the key type "CRYPT-KEY" an
// asymmetric cipher, a key exchange and a key encapsulation whose results
// are simple functions of the key values, so a test can tell what reached
// the provider. Every key but value 0 has a maximum size of kKeySize; a
// negative value fails the public check; keys whose values have the same
// hundreds share their domain parameters.
//
// Key types: "CRYPT-KEY" (every operation), "CRYPT-BARE" (no operation),
// "CRYPT-AUTHONLY" (a key encapsulation whose decapsulation has only the
// authenticated init), "RSA" (legacy type 6, for legacy contexts over a
// provider key). A legacy method record for type 6 with the cipher,
// derive and control functions records what the legacy path receives.
#ifndef QUORIX_TESTS_EVP_PKEY_CRYPT_CRYPT_MOCK_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_CRYPT_CRYPT_MOCK_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"

namespace cryptmock {

constexpr int kKeySize = 16;
constexpr size_t kSecretLen = 8;
constexpr size_t kWrappedLen = 4;
constexpr char kProps[] = "provider=cryptprov";

// What the provider and the legacy method saw; reset by each fixture.
struct Calls {
  int init_result = 1;           // what every provider init answers
  int inits = 0;
  int freectx = 0;
  size_t capacity = SIZE_MAX;    // the last run's capacity argument
  int init_key = -1;             // the key value the last init received
  int auth_key = -1;             // the authentication key's value
  int peer = -1;                 // the peer value set last
  std::string kem_op;            // the "operation" the KEM was given
  // The legacy method's side.
  int legacy_init_result = 1;
  int legacy_inits = 0;
  int legacy_runs = 0;
  int ctrl_result = 1;
  int ctrl_p1 = -1;              // of the last peer-key control
  int ctrl_calls = 0;
};
extern Calls calls;

// Loads the provider once; load_afresh loads it into the current opener
// whatever was loaded before (for a fresh opener of a test's own), and
// the caller unloads it.
void load();
KRVN_PROVIDER *load_afresh();

// A key of that type held by the provider's key manager; its context on
// the provider's properties.
EVP_PKEY *make_key(const char *type, int value);
EVP_PKEY_CTX *new_ctx(EVP_PKEY *key);

// The byte the cipher puts in front of what it encrypts with a key.
unsigned char key_tag(int value);
// The secret a derivation between two keys gives.
void derived_secret(int key, int peer, unsigned char out[kSecretLen]);

// The legacy method record for type 6 with the functions asked for; the
// record is registered for the life of the object.
struct LegacyFunctions {
  bool encrypt = false, decrypt = false, derive = false, ctrl = false, inits = true;
  int flags = 0;
};
class LegacyMethod {
 public:
  explicit LegacyMethod(const LegacyFunctions &fns);
  ~LegacyMethod();
  LegacyMethod(const LegacyMethod &) = delete;
  LegacyMethod &operator=(const LegacyMethod &) = delete;

 private:
  EVP_PKEY_METHOD *pmeth_;
};

// What every operation test starts from: the provider loaded, the calls
// and the error queue cleared; the context and key it made freed after.
class OpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  void SetUp() override;
  void TearDown() override;
  // Between the cases of a table: everything freed and cleared again.
  void restart() {
    TearDown();
    SetUp();
  }
  // A context over a new key of that type, on the provider's properties.
  EVP_PKEY_CTX *provider_ctx(const char *type, int value);
  // A legacy context over a new "RSA" key with a method record of fns.
  EVP_PKEY_CTX *legacy_ctx(const LegacyFunctions &fns, int value);

  EVP_PKEY *key_ = nullptr;
  EVP_PKEY_CTX *ctx_ = nullptr;

 private:
  std::optional<LegacyMethod> legacy_;
};

}  // namespace cryptmock

#endif
