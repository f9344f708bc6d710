/*
 * Supplies a provider and a legacy SipHash method pair through which tests see what reached a key
 * manager and steer its answers. load() registers both; the provider's query function then yields
 * rows that each point at a dispatch table. The integer managers write what they receive into the
 * shared rec and read their failure switches from it, while the curve managers hand the work to
 * the krvn_ecx functions and leave rec alone. A generation's state travels in a GenCtx from init
 * to cleanup. load() must come before make_key() and siphash_method(), which depend on what it
 * registers.
 */
#include "gen_mock_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/asn1_method.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/ecx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace genmock {

// One record serves the whole process, so values from one test would reach the next if the fixture
// did not assign a fresh Record in SetUp.
Record rec;
// A const at namespace scope would be local to this file; the extern declaration in the included
// header is what lets the tests link to it.
const std::vector<unsigned char> kAlgorDer = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7,
                                              0x0d, 0x01, 0x01, 0x01, 0x05, 0x00};

namespace {

// Key data of the integer managers, made by km_new, km_gen or make_key and deleted by km_free. The
// curve rows hold an ECX_KEY instead, so a cast to Key is valid only for the integer rows.
struct Key {
  int value;
};

// Both families of managers allocate this type in their init, which is why km_gen_cleanup can
// stand in both dispatch tables.
struct GenCtx {
  int selection;
  // Negative means that no template was given. km_gen tests for >= 0, so a template holding 0
  // counts and gives 1, while one holding -5 would be treated as absent and give 42.
  int template_value = -1;
};

// An empty list, static because the caller keeps reading it after the return. It only describes:
// the parameter functions look names up themselves and do not consult it.
const KRVN_PARAM *no_types(void *, void *) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_end()};
  return types;
}
// The same list answers for import and export and for every selection. FromDataNeedsAKeyManager
// relies on "value" being the first entry.
const KRVN_PARAM *key_types(int) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_int("value", nullptr), KRVN_PARAM_construct_end()};
  return types;
}

// ---- the integer key managers ----

void *km_new(void *) { return new Key{0}; }
void km_free(void *k) { delete static_cast<Key *>(k); }
// The selection is ignored: an integer key that exists counts as having every part.
int km_has(const void *k, int) { return k != nullptr; }
// The failure switch is tested first, so a refused import changes neither the key nor rec. A
// parameter that is absent is skipped and leaves the earlier value in place.
int km_import(void *vk, int, const KRVN_PARAM params[]) {
  if (rec.import_fails) return 0;
  auto *k = static_cast<Key *>(vk);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "value"); p != nullptr) KRVN_PARAM_get_int(p, &k->value);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "priv"); p != nullptr) {
    const void *v = nullptr;
    size_t n = 0;
    KRVN_PARAM_get_octet_string_ptr(p, &v, &n);
    // The bytes are copied because v points at the caller's data, which need not outlive this
    // call.
    rec.priv.assign(static_cast<const unsigned char *>(v), static_cast<const unsigned char *>(v) + n);
  }
  const char *s = nullptr;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "cipher"); p != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &s))
    rec.cipher = s;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "engine"); p != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &s))
    rec.engine = s;
  return 1;
}
// The parameter points at a local copy of the value, so the callback must take what it wants
// before it returns. Its answer becomes the result of the export.
int km_export(void *vk, int, KRVN_CALLBACK *cb, void *cbarg) {
  int value = static_cast<Key *>(vk)->value;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("value", &value), KRVN_PARAM_construct_end()};
  return cb(params, cbarg);
}
// Nothing is checked here: the call is counted, its arguments are kept and the answer the test
// chose in rec is returned.
int km_validate(const void *, int selection, int checktype) {
  ++rec.validate_calls;
  rec.validate_selection = selection;
  rec.validate_checktype = checktype;
  return rec.validate_answer;
}

// The selection is stored before the failure switch is read, so a test can see it even when the
// init refuses.
void *km_gen_init(void *, int selection, const KRVN_PARAM *) {
  rec.gen_selection = selection;
  return rec.gen_init_fails ? nullptr : new GenCtx{selection};
}
int km_gen_set_template(void *g, void *templ) {
  // The assignments run from right to left, so a template of 7 puts 7 in rec for the test and in
  // the context for km_gen.
  static_cast<GenCtx *>(g)->template_value = rec.template_value = static_cast<Key *>(templ)->value;
  return 1;
}
// Each name is optional, and one of the wrong type fails the call. Names handled before it stay
// recorded: a good "group" followed by bad "bits" returns 0 with rec.group already changed.
int km_gen_set_params(void *, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p;
  if ((p = KRVN_PARAM_locate_const(params, "group")) != nullptr) {
    const char *s = nullptr;
    if (!KRVN_PARAM_get_utf8_string_ptr(p, &s)) return 0;
    rec.group = s;
  }
  if ((p = KRVN_PARAM_locate_const(params, "bits")) != nullptr && !KRVN_PARAM_get_size_t(p, &rec.bits)) return 0;
  if ((p = KRVN_PARAM_locate_const(params, "algorithm-id-params")) != nullptr) {
    const void *v = nullptr;
    size_t n = 0;
    if (!KRVN_PARAM_get_octet_string_ptr(p, &v, &n)) return 0;
    rec.algid_params.assign(static_cast<const unsigned char *>(v), static_cast<const unsigned char *>(v) + n);
  }
  return 1;
}
// Fills only what the caller asked for. "group" is answered even when empty, but the two algorithm
// parameters stay unset, with a result of 1, when there is nothing to give; the caller has to look
// at the parameter itself to tell.
int km_gen_get_params(void *, KRVN_PARAM params[]) {
  KRVN_PARAM *p;
  if ((p = KRVN_PARAM_locate(params, "group")) != nullptr && !KRVN_PARAM_set_utf8_string(p, rec.group.c_str()))
    return 0;
  if ((p = KRVN_PARAM_locate(params, "algorithm-id-params")) != nullptr && !rec.algid_params.empty() &&
      !KRVN_PARAM_set_octet_string(p, rec.algid_params.data(), rec.algid_params.size()))
    return 0;
  if ((p = KRVN_PARAM_locate(params, "algorithm-id")) != nullptr && rec.answer_algor &&
      !KRVN_PARAM_set_octet_string(p, kAlgorDer.data(), kAlgorDer.size()))
    return 0;
  return 1;
}
// Two reports; the key's value is one above the template's, or 42.
void *km_gen(void *vg, KRVN_CALLBACK *cb, void *cbarg) {
  // Round 0 reports potential 10 and iteration 20, round 1 reports 11 and 21, so a test can tell
  // from the numbers which report it saw last.
  auto *g = static_cast<GenCtx *>(vg);
  for (int round = 0; round < 2; ++round) {
    int potential = 10 + round, iteration = 20 + round;
    // Two end markers fill the spare places, so the array is terminated whether or not "iteration"
    // replaces the first of them below.
    KRVN_PARAM params[3] = {KRVN_PARAM_construct_int("potential", &potential), KRVN_PARAM_construct_end(),
                            KRVN_PARAM_construct_end()};
    if (rec.report_iteration) params[1] = KRVN_PARAM_construct_int("iteration", &iteration);
    // Counted before the callback answers, so a report that is refused is included: a stop at the
    // first one leaves 1.
    ++rec.progress_reports;
    // The key is allocated only after both rounds, so a stop has nothing to release; the GenCtx is
    // left for km_gen_cleanup.
    if (cb(params, cbarg) == 0) return nullptr;
  }
  return new Key{g->template_value >= 0 ? g->template_value + 1 : 42};
}
void km_gen_cleanup(void *g) { delete static_cast<GenCtx *>(g); }

// Holds every entry except validation, so the two tables below cannot drift apart in anything
// else. It has no trailing comma, and each table adds its own end entry.
#define INT_KEY_FUNCTIONS                                                                                  \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, key_types), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, key_types), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, km_gen_init),      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE, km_gen_set_template),                                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, km_gen_set_params),                                           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, no_types),                                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS, km_gen_get_params),                                           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS, no_types), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, km_gen),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, km_gen_cleanup)

const KRVN_DISPATCH kIntKey[] = {INT_KEY_FUNCTIONS, KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, km_validate), {0, nullptr}};
// Without the validate entry a caller finds no validator at all, which differs from one that
// answers 0.
const KRVN_DISPATCH kNoValidate[] = {INT_KEY_FUNCTIONS, {0, nullptr}};

// ---- the curve keys ----

template <ECX_KEY_TYPE Type>
void *ecx_new(void *) {
  // The dispatch signature has no room for a key type, so the type is a template argument and each
  // curve gets its own function.
  return krvn_ecx_key_new(nullptr, Type, 0, nullptr);
}
void ecx_free(void *k) { krvn_ecx_key_free(static_cast<ECX_KEY *>(k)); }
// Each selected half must be present, and halves not selected are not looked at. A key with only a
// public half passes for the public selection and fails for the pair.
int ecx_has(const void *k, int selection) {
  const auto *key = static_cast<const ECX_KEY *>(k);
  return key != nullptr && ((selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) == 0 || key->haspubkey) &&
         ((selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) == 0 || key->privkey != nullptr);
}
int ecx_import(void *k, int selection, const KRVN_PARAM params[]) {
  return krvn_ecx_key_fromdata(static_cast<ECX_KEY *>(k), params,
                               (selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) != 0 ? 1 : 0);
}
int ecx_export(void *k, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  auto *key = static_cast<ECX_KEY *>(k);
  // All three places start as end markers and n moves only when a part is added. A key without a
  // private half thus gives "pub" and then an end, and a full key still keeps the third marker.
  KRVN_PARAM params[3] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  int n = 0;
  if ((selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) != 0 && key->haspubkey)
    params[n++] = KRVN_PARAM_construct_octet_string("pub", key->pubkey, key->keylen);
  if ((selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) != 0 && key->privkey != nullptr)
    params[n++] = KRVN_PARAM_construct_octet_string("priv", key->privkey, key->keylen);
  return cb(params, cbarg);
}
const KRVN_PARAM *ecx_types(int) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_octet_string("pub", nullptr, 0),
                                     KRVN_PARAM_construct_octet_string("priv", nullptr, 0),
                                     KRVN_PARAM_construct_end()};
  return types;
}
int ecx_get_params(void *k, KRVN_PARAM params[]) {
  auto *key = static_cast<ECX_KEY *>(k);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "encoded-pub-key");
  // Succeeds when the parameter was not requested, and fails when it was but the key has no public
  // half.
  return p == nullptr || (key->haspubkey && KRVN_PARAM_set_octet_string(p, key->pubkey, key->keylen));
}
int ecx_set_params(void *k, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "encoded-pub-key");
  if (p == nullptr) return 1;
  // Copies the one descriptor and renames the copy to the "pub" that ecx_export also uses, leaving
  // the caller's const array untouched. The copy needs its own end marker.
  KRVN_PARAM pub[] = {*p, KRVN_PARAM_construct_end()};
  pub[0].key = "pub";
  return krvn_ecx_key_fromdata(static_cast<ECX_KEY *>(k), pub, 0);
}
const KRVN_PARAM *ecx_param_types(void *) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", nullptr, 0),
                                     KRVN_PARAM_construct_end()};
  return types;
}
void *ecx_gen_init(void *, int selection, const KRVN_PARAM *) { return new GenCtx{selection}; }
int ecx_gen_set_params(void *, const KRVN_PARAM *) { return 1; }
// Makes no progress reports and ignores the context, unlike km_gen, so neither a callback nor a
// template affects a curve key.
template <int Nid>
void *ecx_gen(void *, KRVN_CALLBACK *, void *) {
  return krvn_ecx_key_op(nullptr, nullptr, 0, Nid, KEY_OP_KEYGEN, nullptr, nullptr);
}

// Type decides what an empty key for import looks like and Nid what generation makes, so both
// arguments must name the same curve.
template <ECX_KEY_TYPE Type, int Nid>
struct EcxTable {
  static inline const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, ecx_new<Type>),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, ecx_free),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, ecx_has),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, ecx_import),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, ecx_types),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, ecx_export),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, ecx_types),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, ecx_get_params),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, ecx_param_types),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, ecx_set_params),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, ecx_param_types),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, ecx_gen_init),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, ecx_gen_set_params),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, no_types),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, ecx_gen<Nid>),
                                            KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, km_gen_cleanup),
                                            {0, nullptr}};
};

// The integer rows differ in name alone, apart from the one without a validator, so differences
// seen between "RSA" and "GEN-KEY" come from how the caller treats the name. The row of nulls ends
// the list.
const KRVN_ALGORITHM kRows[] = {
    {"GEN-KEY", "provider=genprov", kIntKey, nullptr},
    {"OTHER-KEY", "provider=genprov", kIntKey, nullptr},
    {"RSA", "provider=genprov", kIntKey, nullptr},
    {"EC", "provider=genprov", kIntKey, nullptr},
    {"CMAC", "provider=genprov", kIntKey, nullptr},
    {"SipHash", "provider=genprov", kIntKey, nullptr},
    {"NOVALIDATE", "provider=genprov", kNoValidate, nullptr},
    {"X25519", "provider=genprov", EcxTable<ECX_KEY_TYPE_X25519, ECX_NID_X25519>::table, nullptr},
    {"ED25519", "provider=genprov", EcxTable<ECX_KEY_TYPE_ED25519, ECX_NID_ED25519>::table, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  // Only key management is offered; any other operation gets null.
  return operation_id == KRVN_OP_KEYMGMT ? kRows : nullptr;
}
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  // Static because the caller keeps the pointer after the init returns. The same address doubles
  // as the provider context, which the functions here ignore.
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query), {0, nullptr}};
  *out = table;
  *provctx = const_cast<KRVN_DISPATCH *>(table);
  return 1;
}

// ---- the legacy SipHash key: an octet string ----

void legacy_free(EVP_PKEY *pk) { ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING *>(pk->pkey)); }
int legacy_set_priv(EVP_PKEY *pk, const unsigned char *key, size_t len) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  // Once assigned, the string belongs to the key and legacy_free releases it, so it is freed here
  // only on the failure path.
  if (os == nullptr || ASN1_OCTET_STRING_set(os, key, static_cast<int>(len)) == 0 ||
      EVP_PKEY_assign(pk, EVP_PKEY_SIPHASH, os) == 0) {
    ASN1_OCTET_STRING_free(os);
    return 0;
  }
  return 1;
}
// A null buf asks for the length alone. Otherwise *len is the capacity on entry and the size on
// return: a 16-byte key with a capacity of 10 gives 0 and leaves *len as it was.
int legacy_get_priv(const EVP_PKEY *pk, unsigned char *buf, size_t *len) {
  const auto *os = static_cast<const ASN1_OCTET_STRING *>(pk->pkey);
  const auto n = static_cast<size_t>(ASN1_STRING_length(os));
  if (buf != nullptr) {
    if (*len < n) return 0;
    std::memcpy(buf, ASN1_STRING_get0_data(os), n);
  }
  *len = n;
  return 1;
}

// The encoded-public-key controls, over the key bytes for want of a
// public key.
int legacy_ctrl(EVP_PKEY *pk, int op, long arg1, void *arg2) {
  auto *os = static_cast<ASN1_OCTET_STRING *>(pk->pkey);
  // Operation 9 replaces the bytes with arg1 bytes from arg2, 10 hands out a copy through arg2 and
  // returns its length, and others get -2.
  if (op == 9) return ASN1_OCTET_STRING_set(os, static_cast<const unsigned char *>(arg2), static_cast<int>(arg1));
  if (op != 10) return -2;
  const int n = ASN1_STRING_length(os);
  auto *copy = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(n)));
  if (copy == nullptr) return 0;
  std::memcpy(copy, ASN1_STRING_get0_data(os), static_cast<size_t>(n));
  *static_cast<unsigned char **>(arg2) = copy;
  return n;
}

// load() registers this object and the pointer is kept, so tests can change the registered method
// in place.
EVP_PKEY_METHOD *siphash_pmeth = nullptr;

}  // namespace

int value_of(const EVP_PKEY *pkey) { return static_cast<const Key *>(pkey->keydata)->value; }

// Gives null when the fetch finds no such type. The reference from the fetch is dropped after the
// key is made, whatever came of it.
EVP_PKEY *make_key(const char *type, int value) {
  EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(nullptr, type, "provider=genprov");
  if (km == nullptr) return nullptr;
  EVP_PKEY *pk = evp_keymgmt_util_make_pkey(km, new Key{value});
  EVP_KEYMGMT_free(km);
  return pk;
}

void load() {
  static bool loaded = false;
  if (loaded) return;
  // Set before the assertions, so a failed first run is not repeated and nothing is registered
  // twice. The ASSERT macros also need this function to return void.
  loaded = true;
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "genprov", provider_init), 1);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "genprov"), nullptr);
  // Loading one provider ends the fallback; Ed25519 keys need its digests.
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "default"), nullptr);
  EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_new(EVP_PKEY_SIPHASH, 0, "SipHash", "test SipHash method");
  ASSERT_NE(ameth, nullptr);
  ameth->pkey_free = legacy_free;
  ameth->set_priv_key = legacy_set_priv;
  ameth->get_priv_key = legacy_get_priv;
  ameth->pkey_ctrl = legacy_ctrl;
  ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
  siphash_pmeth = EVP_PKEY_meth_new(EVP_PKEY_SIPHASH, 0);
  ASSERT_NE(siphash_pmeth, nullptr);
  ASSERT_EQ(EVP_PKEY_meth_add0(siphash_pmeth), 1);
}

EVP_PKEY_METHOD *siphash_method() {
  // Clearing the whole structure would also wipe the id and flags it was created with, so they are
  // saved and put back. The object keeps its address, and functions must be filled in after this
  // call, not before.
  const int32_t id = siphash_pmeth->pkey_id, flags = siphash_pmeth->flags;
  *siphash_pmeth = evp_pkey_method_st{};
  siphash_pmeth->pkey_id = id;
  siphash_pmeth->flags = flags;
  return siphash_pmeth;
}

}  // namespace genmock
