// The signers of the tests: a provider whose signature over any bytes is a
// fold of them with the key's value, for an integer key manager, and a
// legacy key type with a key method and a key-operation record that sign
// the same way. Both sign under object identifiers the tests add.
#ifndef QUORIX_TESTS_ASN1_ITEM_SIGN_MOCK_SIGNER_SUPPORT_H
#define QUORIX_TESTS_ASN1_ITEM_SIGN_MOCK_SIGNER_SUPPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "include/korvane/evp.h"

namespace signmock {

using Bytes = std::vector<unsigned char>;

constexpr size_t kSigLen = 8;
// The provider's key type, its signature with SHA-256 and the DER of that
// signature's AlgorithmIdentifier (no parameter).
constexpr const char *kKeyOid = "1.3.6.1.4.1.55555.1.1";
constexpr const char *kKeyName = "mockKey";
constexpr const char *kSigOid = "1.3.6.1.4.1.55555.1.2";
extern const Bytes kSigAlgorDer;
// A key type the provider manages but signs nothing with.
constexpr const char *kBareKeyName = "bareKey";
// A key of value 0 makes the operation answer an empty "algorithm-id".
constexpr int kNoAlgorithmId = 0;
// A key of this value makes it answer bytes that are no DER.
constexpr int kBadAlgorithmId = -2;

// The signature any of the signers makes over data with a key's value.
Bytes signature_of(int key, const unsigned char *data, size_t len);

// What the provider's operations were last handed.
struct Seen {
  std::string digest;    // the "digest" set on the operation
  Bytes signed_input;    // the bytes of the last sign or verify
};
extern Seen seen;

// Loads the provider and adds its objects and signature triple once;
// the signature's NID.
int load_provider();
EVP_PKEY *provider_key(const char *keymgmt, int value);

// A legacy key type: its key method (flags as given, with the key
// method's item operations when set) and its key-operation record, added
// once per flag set. The key's legacy key is its value.
struct Legacy {
  int type;    // the key type's NID
  int signid;  // its signature with SHA-256
  int nodigest_signid;  // a signature naming no digest, left to item_verify
};
const Legacy &legacy_type(bool sigparam_null);
EVP_PKEY *legacy_key(const Legacy &type, int *value);

// The answers of the legacy key method's item operations; 0 leaves them
// out. Reset by each test.
struct ItemHooks {
  int sign_result = 0;
  int verify_result = 0;
  int sign_calls = 0;
  int verify_calls = 0;
};
extern ItemHooks hooks;

}  // namespace signmock

#endif
