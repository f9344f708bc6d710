// Two test providers, "mockprov-a" and "mockprov-b", each offering the
// same key managers through the dispatch table: "MOCK-KEY" (alias
// "MOCK-ALIAS", a provider-only type), "OTHER-KEY" (another type) and
// "HMAC" (a type with a legacy key method the tests register, see
// legacy_hmac). Key data is an integer "value" (the key pair) and an
// integer "group" (its domain parameters, 0 for none), exported and
// imported as parameters, and exported with raw key bytes "pub" (32
// bytes of the value's low byte) and "priv" (57 bytes of its complement);
// the counters show every call a test may care about.
#ifndef QUORIX_TESTS_EVP_PKEY_MOCK_KEYMGMT_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_MOCK_KEYMGMT_SUPPORT_H

#include <atomic>
#include <latch>

#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"

namespace mock {

struct Key {
  int value;
  int group;
};

struct Counters {
  std::atomic<int> live{0};  // key data made and not yet freed
  std::atomic<int> imports{0};
  std::atomic<int> exports{0};
  std::atomic<int> dups{0};
};
extern Counters counters;

// While set, every import waits here first: with a latch of two, two
// exporting tasks are both inside the provider before either caches.
extern std::latch *import_gate;

// What get_params answers for the digests; null leaves a name unanswered.
extern const char *default_digest;
extern const char *mandatory_digest;

// Loads both providers once (and the legacy HMAC key method).
void load();

// A fresh key of the named type held by the provider's key manager.
EVP_PKEY *make_key(const char *type, const char *provider, int value, int group = 1);

// A key manager fetched from one of the providers (one reference).
EVP_KEYMGMT *fetch(const char *type, const char *provider);

int value_of(const void *keydata);
int group_of(const void *keydata);

// The legacy HMAC key: an integer in group 1, freed by its key method.
void *new_legacy_hmac(int value);
int legacy_hmac_value(const void *legacy);
// Raises the legacy key's own change count.
void touch_legacy_hmac(void *legacy);

}  // namespace mock

#endif
