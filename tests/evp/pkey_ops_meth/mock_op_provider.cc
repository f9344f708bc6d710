// The operation method providers of the tests: one table per kind that
// keeps every rule of its kind, with parameter lists that record their
// arguments. The operations themselves are never run here.
#include <gtest/gtest.h>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"
#include "mock_op_provider_support.h"

namespace opmock {

// Written by gettable and settable and read by the tests. Each call overwrites it, so it has to be
// checked before the next list is asked for.
ListCall last_list_call;
// The two lists hold different names, so a caller can tell from the result whether the gettable or
// the settable function answered.
const KRVN_PARAM kGettable[] = {{"got", KRVN_PARAM_INTEGER, nullptr, 0, 0}, {nullptr, 0, nullptr, 0, 0}};
const KRVN_PARAM kSettable[] = {{"set", KRVN_PARAM_INTEGER, nullptr, 0, 0}, {nullptr, 0, nullptr, 0, 0}};

namespace {

// A function the tables offer but no test calls.
void unused() {}
// Records the arguments before returning, which lets a test check which operation state and
// provider context were passed along.
const KRVN_PARAM *gettable(void *state, void *provctx) {
  last_list_call = {state, provctx};
  return kGettable;
}
const KRVN_PARAM *settable(void *state, void *provctx) {
  last_list_call = {state, provctx};
  return kSettable;
}

#define ENTRY(id, f) KRVN_DISPATCH_ENTRY(id, f)

// Every kind's four parameter functions under its own numbers.
#define PARAM_LISTS(KIND)                                                                 \
  ENTRY(KRVN_FUNC_##KIND##_GET_CTX_PARAMS, unused),                                       \
      ENTRY(KRVN_FUNC_##KIND##_GETTABLE_CTX_PARAMS, gettable),                            \
      ENTRY(KRVN_FUNC_##KIND##_SET_CTX_PARAMS, unused),                                   \
      ENTRY(KRVN_FUNC_##KIND##_SETTABLE_CTX_PARAMS, settable)

// Each init function stands with the operation it prepares, here for both signing and verifying.
// Removing one of a pair, or the context functions, would break the rules that the table is meant
// to keep.
const KRVN_DISPATCH kSignature[] = {
    ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, unused),      ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, unused),
    ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, unused),   ENTRY(KRVN_FUNC_SIGNATURE_SIGN, unused),
    ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, unused), ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, unused),
    PARAM_LISTS(SIGNATURE),                         KRVN_DISPATCH_END};
// Offers encryption alone, a complete pair without the decrypt functions.
const KRVN_DISPATCH kCipher[] = {
    ENTRY(KRVN_FUNC_ASYM_CIPHER_NEWCTX, unused),       ENTRY(KRVN_FUNC_ASYM_CIPHER_FREECTX, unused),
    ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT, unused), ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT, unused),
    PARAM_LISTS(ASYM_CIPHER),                          KRVN_DISPATCH_END};
const KRVN_DISPATCH kExchange[] = {
    ENTRY(KRVN_FUNC_KEYEXCH_NEWCTX, unused), ENTRY(KRVN_FUNC_KEYEXCH_INIT, unused),
    ENTRY(KRVN_FUNC_KEYEXCH_DERIVE, unused), ENTRY(KRVN_FUNC_KEYEXCH_FREECTX, unused),
    PARAM_LISTS(KEYEXCH),                    KRVN_DISPATCH_END};
// Unlike the cipher table, this one fills in both directions, encapsulate and decapsulate, each
// with its init.
const KRVN_DISPATCH kKem[] = {
    ENTRY(KRVN_FUNC_KEM_NEWCTX, unused),           ENTRY(KRVN_FUNC_KEM_FREECTX, unused),
    ENTRY(KRVN_FUNC_KEM_ENCAPSULATE_INIT, unused), ENTRY(KRVN_FUNC_KEM_ENCAPSULATE, unused),
    ENTRY(KRVN_FUNC_KEM_DECAPSULATE_INIT, unused), ENTRY(KRVN_FUNC_KEM_DECAPSULATE, unused),
    PARAM_LISTS(KEM),                              KRVN_DISPATCH_END};

// Expands to static arrays inside the function that uses it, so they outlive the call and each
// query instantiation gets its own set. The colon in the signature row separates two names for one
// algorithm, and the exchange row has no description.
#define ROWS(prop)                                                                                  \
  static const KRVN_ALGORITHM signatures[] = {{"MOCK-SIG:MOCK-SIG-ALIAS", prop, kSignature, "a mock signature"}, \
                                       {nullptr, nullptr, nullptr, nullptr}};                      \
  static const KRVN_ALGORITHM ciphers[] = {{"MOCK-CIPHER", prop, kCipher, "a mock cipher"},               \
                                    {nullptr, nullptr, nullptr, nullptr}};                         \
  static const KRVN_ALGORITHM exchanges[] = {{"MOCK-EXCH", prop, kExchange, nullptr},                     \
                                      {nullptr, nullptr, nullptr, nullptr}};                       \
  static const KRVN_ALGORITHM kems[] = {{"MOCK-KEM", prop, kKem, "a mock kem"}, {nullptr, nullptr, nullptr, nullptr}};

// Both instantiations offer the same algorithm names over the same function tables and differ only
// in the property. A fetch of MOCK-KEM with provider=opprov-b therefore gets the row of query<1>.
template <int Which>
const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  ROWS(Which == 0 ? "provider=opprov-a" : "provider=opprov-b");
  switch (operation_id) {
    case KRVN_OP_SIGNATURE: return signatures;
    case KRVN_OP_ASYM_CIPHER: return ciphers;
    case KRVN_OP_KEYEXCH: return exchanges;
    case KRVN_OP_KEM: return kems;
    default: return nullptr;
  }
}

// Each instantiation has its own static table, and that table's address is also the provider
// context. The two providers thus have different contexts, and a recorded provctx tells which of
// them was called.
template <int Which>
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query<Which>), KRVN_DISPATCH_END};
  *out = table;
  *provctx = const_cast<KRVN_DISPATCH *>(table);
  return 1;
}

}  // namespace

void load() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  // Each init function has to be registered under its name before a load by that name can find it.
  // Both providers go into the default library context, so fetches there see the two side by side.
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "opprov-a", provider_init<0>), 1);
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "opprov-b", provider_init<1>), 1);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "opprov-a"), nullptr);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "opprov-b"), nullptr);
}

}  // namespace opmock
