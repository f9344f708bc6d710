/*
 * Implements two in-process providers that share one dispatch table over keys made of two
 * integers, along with a legacy HMAC key method that converts to and from the same parameters.
 * load registers everything and has to run before fetch or make_key can find a key manager. After
 * that, library calls arrive through the dispatch table, where a selection mask decides which of
 * the two integers takes part. Tests steer and watch these calls through shared globals: the
 * counters, the import gate and the two digest names.
 */
#include "mock_keymgmt_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/internal/asn1_method.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace mock {

Counters counters;
std::latch *import_gate = nullptr;
const char *default_digest = nullptr;
const char *mandatory_digest = nullptr;

namespace {

// Raises the live count for provider key data, and km_free lowers it again. Key data made or
// deleted by any other path would upset the tests that compare that count.
Key *new_key(int value, int group) {
  ++counters.live;
  return new Key{value, group};
}

// Both masks are tested for a non-zero overlap, so a single bit of the pair is enough to select
// the value.
constexpr int kKeyParts = KRVN_KEYMGMT_SELECT_KEYPAIR;
constexpr int kGroupPart = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
constexpr size_t kPubSize = 32;
constexpr size_t kPrivSize = 57;

void *km_new(void *) { return new_key(0, 0); }
void km_free(void *k) {
  // Returns before the count is touched, so freeing null does not lower it.
  if (k == nullptr) return;
  --counters.live;
  delete static_cast<Key *>(k);
}
int km_has(const void *k, int selection) {
  // The value always counts as present, even when it is 0. Only the group can be missing: a key
  // with group 0 fails any selection that includes the domain parameters.
  return k != nullptr && ((selection & kGroupPart) == 0 || static_cast<const Key *>(k)->group != 0);
}
// Takes the parts the selection names; at least one must be there.
int km_import(void *vk, int selection, const KRVN_PARAM params[]) {
  ++counters.imports;
  // Sits after the count and before any reading, so refused imports are counted too. With a latch
  // of two, the first import blocks until a second arrives, and a lone import would never return.
  if (import_gate != nullptr) import_gate->arrive_and_wait();
  auto *k = static_cast<Key *>(vk);
  // A parameter outside the selection is not even looked up, so sending it has no effect.
  const KRVN_PARAM *value = (selection & kKeyParts) != 0 ? KRVN_PARAM_locate_const(params, "value") : nullptr;
  const KRVN_PARAM *group = (selection & kGroupPart) != 0 ? KRVN_PARAM_locate_const(params, "group") : nullptr;
  if (value == nullptr && group == nullptr) return 0;
  // A selected part that is absent leaves its field alone, which is 0 in key data fresh from
  // km_new.
  return (value == nullptr || KRVN_PARAM_get_int(value, &k->value)) &&
         (group == nullptr || KRVN_PARAM_get_int(group, &k->group));
}
int km_export(void *vk, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  ++counters.exports;
  auto *k = static_cast<Key *>(vk);
  // The parameters point at these locals, so they are valid only until the callback returns, and a
  // receiver has to copy what it keeps.
  int value = k->value, group = k->group;
  // Raw key bytes of the sizes an X25519 public and an Ed448 private key
  // have.
  unsigned char pub[kPubSize], priv[kPrivSize];
  // For value 3, pub is 32 bytes of 0x03 and priv is 57 bytes of 0xfc.
  std::memset(pub, value & 0xff, sizeof pub);
  std::memset(priv, ~value & 0xff, sizeof priv);
  // Four parameters at most plus the end marker fill the array exactly, so a fifth parameter needs
  // a larger one.
  KRVN_PARAM params[5] = {};
  int n = 0;
  if ((selection & kKeyParts) != 0) params[n++] = KRVN_PARAM_construct_int("value", &value);
  if ((selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) != 0)
    params[n++] = KRVN_PARAM_construct_octet_string("pub", pub, sizeof pub);
  if ((selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) != 0)
    params[n++] = KRVN_PARAM_construct_octet_string("priv", priv, sizeof priv);
  // Group 0 is left out rather than sent as a number, so a receiver that asked only for the group
  // finds nothing to import.
  if ((selection & kGroupPart) != 0 && group != 0) params[n++] = KRVN_PARAM_construct_int("group", &group);
  params[n] = KRVN_PARAM_construct_end();
  return cb(params, cbarg);
}
const KRVN_PARAM *km_types(int) {
  // Static because callers keep the bare pointer. The null buffers make these descriptions of a
  // name and type, and the selection does not change the list.
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_int("value", nullptr), KRVN_PARAM_construct_end()};
  return types;
}
int km_match(const void *va, const void *vb, int selection) {
  const auto *a = static_cast<const Key *>(va), *b = static_cast<const Key *>(vb);
  // A part that is not selected counts as equal, so an empty selection matches any two keys.
  return ((selection & kKeyParts) == 0 || a->value == b->value) &&
         ((selection & kGroupPart) == 0 || a->group == b->group);
}
void *km_dup(const void *vk, int selection) {
  ++counters.dups;
  const auto *k = static_cast<const Key *>(vk);
  // Parts not selected become 0 instead of making the copy fail. A copy without its group is one
  // that km_has reports as lacking domain parameters.
  return new_key((selection & kKeyParts) != 0 ? k->value : 0, (selection & kGroupPart) != 0 ? k->group : 0);
}
int answer(KRVN_PARAM params[], const char *name, const char *text) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, name);
  // Fails only if the text cannot be stored. A name nobody asked for, or a digest left null, is a
  // success that writes nothing.
  return p == nullptr || text == nullptr || KRVN_PARAM_set_utf8_string(p, text);
}
// The value stands for the key's size: bits = value, a quarter of it
// security bits, an eighth the maximum size.
int km_get_params(void *k, KRVN_PARAM params[]) {
  // Value 256 gives 256 bits, 64 security bits and a maximum size of 32. The divisions round down,
  // so value 3 reports 0 for the last two.
  const int v = static_cast<Key *>(k)->value;
  KRVN_PARAM *p;
  if ((p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_BITS)) != nullptr && !KRVN_PARAM_set_int(p, v)) return 0;
  if ((p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_SECURITY_BITS)) != nullptr && !KRVN_PARAM_set_int(p, v / 4))
    return 0;
  if ((p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_MAX_SIZE)) != nullptr && !KRVN_PARAM_set_int(p, v / 8)) return 0;
  return answer(params, KRVN_PKEY_PARAM_DEFAULT_DIGEST, default_digest) &&
         answer(params, KRVN_PKEY_PARAM_MANDATORY_DIGEST, mandatory_digest);
}
const KRVN_PARAM *km_gettable(void *) { return km_types(0); }
// "value" sets the value, and a big number "n" its bit length.
int km_set_params(void *vk, const KRVN_PARAM params[]) {
  auto *k = static_cast<Key *>(vk);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "value"); p != nullptr && !KRVN_PARAM_get_int(p, &k->value))
    return 0;
  // Read after "value", so it wins when both are sent. An n of 255 stores 8, which km_get_params
  // then reports as the bits.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "n"); p != nullptr) {
    // Starting from null makes the getter allocate the number, which is why it is freed here.
    BIGNUM *n = nullptr;
    if (!KRVN_PARAM_get_BN(p, &n)) return 0;
    k->value = BN_num_bits(n);
    BN_free(n);
  }
  return 1;
}

// Functions that need a type or parameter list sit here with that list, since a key manager with
// only half of such a pair is refused. There are no generation, load or validate entries.
const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, km_match),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, km_dup),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, km_get_params),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, km_gettable),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, km_set_params),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, km_gettable),
                                  {0, nullptr}};

// Keeps the rows of both providers the same except for the property string, which is what lets a
// fetch pick one of them. The row of nulls ends the array.
#define MOCK_ROWS(prop)                                                 \
  {"MOCK-KEY:MOCK-ALIAS", prop, kKeymgmt, "a mock key"},                \
      {"OTHER-KEY", prop, kKeymgmt, nullptr}, {"HMAC", prop, kKeymgmt, nullptr}, { nullptr, nullptr, nullptr, nullptr }
const KRVN_ALGORITHM kRowsA[] = {MOCK_ROWS("provider=mockprov-a")};
const KRVN_ALGORITHM kRowsB[] = {MOCK_ROWS("provider=mockprov-b")};

// The rows are a template argument, so each provider gets its own query function and needs no
// context to know which it is. Operations other than key management get null.
template <const KRVN_ALGORITHM *Rows>
const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_KEYMGMT ? Rows : nullptr;
}
template <const KRVN_ALGORITHM *Rows>
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  // Static, because the library goes on using the table after this returns. It also serves as the
  // provider context, which none of the mock functions read.
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query<Rows>), {0, nullptr}};
  *out = table;
  *provctx = const_cast<KRVN_DISPATCH *>(table);
  return 1;
}

// The legacy HMAC key of the tests: a value in group 1, and its change
// count.
struct Legacy {
  int value;
  size_t dirty;
};
constexpr int kLegacyGroup = 1;

void legacy_free(EVP_PKEY *pk) { delete static_cast<Legacy *>(pk->pkey); }
size_t legacy_dirty(const EVP_PKEY *pk) { return static_cast<const Legacy *>(pk->pkey)->dirty; }
// The importer comes as an untyped pointer and is cast back to the import signature. When the
// target is a mock key manager the call lands in km_import, so the import count and the gate apply
// to legacy keys as well.
int legacy_export(const EVP_PKEY *pk, void *keydata, void *importer, KRVN_LIB_CTX *, const char *) {
  int value = static_cast<const Legacy *>(pk->pkey)->value, group = kLegacyGroup;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("value", &value), KRVN_PARAM_construct_int("group", &group),
                         KRVN_PARAM_construct_end()};
  return reinterpret_cast<KRVN_FUNC_keymgmt_import_fn *>(importer)(keydata, KRVN_KEYMGMT_SELECT_ALL, params);
}
int legacy_import(const KRVN_PARAM params[], void *vpctx) {
  EVP_PKEY *pk = static_cast<EVP_PKEY_CTX *>(vpctx)->pkey;
  int value = 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "value");
  if (p == nullptr || !KRVN_PARAM_get_int(p, &value)) return 0;
  // The group is not read, since every legacy key is in kLegacyGroup, and the change count starts
  // again at 0. Once assigned, the key belongs to pk and is released through legacy_free.
  return EVP_PKEY_assign(pk, EVP_PKEY_HMAC, new Legacy{value, 0});
}

}  // namespace

void load() {
  static bool loaded = false;
  if (loaded) return;
  // Set before the assertions, so a failed load is not tried again. An assertion that fails here
  // leaves only this function, and the calling test carries on.
  loaded = true;
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "mockprov-a", provider_init<kRowsA>), 1);
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "mockprov-b", provider_init<kRowsB>), 1);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "mockprov-a"), nullptr);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "mockprov-b"), nullptr);
  EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_new(EVP_PKEY_HMAC, 0, "HMAC", "test HMAC method");
  ASSERT_NE(ameth, nullptr);
  // All the hooks are set before the method is added, because adding it hands the object over to
  // the library.
  ameth->pkey_free = legacy_free;
  ameth->dirty_cnt = legacy_dirty;
  ameth->export_to = legacy_export;
  ameth->import_from = legacy_import;
  ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
}

EVP_KEYMGMT *fetch(const char *type, const char *provider) {
  return EVP_KEYMGMT_fetch(nullptr, type, (std::string("provider=") + provider).c_str());
}

EVP_PKEY *make_key(const char *type, const char *provider, int value, int group) {
  EVP_KEYMGMT *km = fetch(type, provider);
  // Checked before new_key runs, so a failed fetch leaves the live count unchanged.
  if (km == nullptr) return nullptr;
  EVP_PKEY *pk = evp_keymgmt_util_make_pkey(km, new_key(value, group));
  // Drops only the reference from fetch. The finished key holds its own.
  EVP_KEYMGMT_free(km);
  return pk;
}

// Reads the pointer as this mock's Key without a check, so it must be non-null key data from one
// of these two providers.
int value_of(const void *keydata) { return static_cast<const Key *>(keydata)->value; }
int group_of(const void *keydata) { return static_cast<const Key *>(keydata)->group; }

void *new_legacy_hmac(int value) { return new Legacy{value, 0}; }
int legacy_hmac_value(const void *legacy) { return static_cast<const Legacy *>(legacy)->value; }
// Changes the count but not the value, so a test can make the key look modified while its content
// stays the same.
void touch_legacy_hmac(void *legacy) { ++static_cast<Legacy *>(legacy)->dirty; }

}  // namespace mock
