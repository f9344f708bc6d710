/*
 * Builds key contexts whose provider operation or legacy method is a recorder. ProviderCtx plants
 * a Store as the operation's state, so parameters set on the context arrive in store_set and reads
 * are answered by store_get, for generation through the key manager and otherwise through
 * g_method. LegacyCtx routes controls to legacy_ctrl, which logs them in static members shared by
 * its instances. Constructing a LegacyCtx therefore wipes earlier records and resets the answer,
 * so a test sets its answer afterwards. A Store must outlive the contexts that point to it.
 */
#include "setter_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <ostream>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"

namespace setters {

// The type counts too: a signed 5 and an unsigned 5 under the same key are different records.
bool operator==(const Rec &a, const Rec &b) {
  return a.key == b.key && a.type == b.type && a.bytes == b.bytes && a.value == b.value;
}
// Lets gtest print readable records when a comparison fails; it is found through Rec's namespace.
std::ostream &operator<<(std::ostream &os, const Rec &r) {
  return os << "{" << r.key << ", type " << r.type << ", \"" << r.bytes << "\", " << r.value << "}";
}
Rec rec_text(const char *key, uint32_t type, std::string bytes) { return {key, type, std::move(bytes), 0}; }
// The field that does not apply stays empty or 0, just as read_record leaves it, so expected and
// received records compare equal.
Rec rec_int(const char *key, uint32_t type, int64_t value) { return {key, type, "", value}; }

std::vector<Ctrl> LegacyCtx::calls;
int LegacyCtx::answer = 1;

namespace {

KRVN_PROVIDER *g_prov = nullptr;

// Integers are read through the 64-bit getters, so the width the sender used does not matter. Data
// of other types is taken by its stated size, and a null pointer gives empty bytes.
Rec read_record(const KRVN_PARAM &p) {
  Rec r{p.key, p.data_type, "", 0};
  if (p.data_type == KRVN_PARAM_INTEGER) {
    EXPECT_EQ(KRVN_PARAM_get_int64(&p, &r.value), 1) << p.key;
  } else if (p.data_type == KRVN_PARAM_UNSIGNED_INTEGER) {
    uint64_t v = 0;
    EXPECT_EQ(KRVN_PARAM_get_uint64(&p, &v), 1) << p.key;
    r.value = static_cast<int64_t>(v);
  } else if (p.data != nullptr) {
    r.bytes.assign(static_cast<const char *>(p.data), p.data_size);
  }
  return r;
}

// Logs the array up to the entry with a null key and updates the current values, even when
// set_answer makes the call fail.
int store_set(void *vstore, const KRVN_PARAM params[]) {
  auto *store = static_cast<Store *>(vstore);
  std::vector<Rec> got;
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) got.push_back(read_record(*p));
  // Must run before `got` is moved into the log on the next line.
  for (const Rec &r : got) store->values[r.key] = r;
  store->sets.push_back(std::move(got));
  return store->set_answer;
}

// Goes by the type the caller asks for, not the type stored; a type outside the list fails.
int answer_record(KRVN_PARAM *p, const Rec &v) {
  switch (p->data_type) {
    case KRVN_PARAM_UTF8_STRING: return KRVN_PARAM_set_utf8_string(p, v.bytes.c_str());
    case KRVN_PARAM_OCTET_STRING: return KRVN_PARAM_set_octet_string(p, v.bytes.c_str(), v.bytes.size());
    // Hands out a pointer into the Store's own string, valid until that value is changed or
    // removed.
    case KRVN_PARAM_OCTET_PTR: return KRVN_PARAM_set_octet_ptr(p, v.bytes.c_str(), v.bytes.size());
    case KRVN_PARAM_INTEGER: return KRVN_PARAM_set_int64(p, v.value);
    case KRVN_PARAM_UNSIGNED_INTEGER: return KRVN_PARAM_set_uint64(p, static_cast<uint64_t>(v.value));
    default: return 0;
  }
}

// Calls are counted from 1: with fail_get_from = 2 the first get works and later ones fail. A name
// without a value is left untouched and still counts as success.
int store_get(void *vstore, KRVN_PARAM params[]) {
  auto *store = static_cast<Store *>(vstore);
  ++store->gets;
  if (store->fail_get_from > 0 && store->gets >= store->fail_get_from) return 0;
  for (KRVN_PARAM *p = params; p->key != nullptr; ++p)
    if (auto it = store->values.find(p->key); it != store->values.end() && !answer_record(p, it->second)) return 0;
  return 1;
}

const KRVN_PARAM *every_name() {
  static const KRVN_PARAM *list =
      list_of({"priv", "salt", "pass", "key", "seed", "secret", "digest", "n", "r", "p", "maxmem_bytes", "mode", "info",
               "safeprime-generator", "gindex", "pbits", "qbits", "pad", "kdf-outlen", "kdf-ukm", "type", "properties",
               "ecdh-cofactor-mode", "mgf1-digest", "mgf1-properties", "digest-props", "oaep-label", "bits", "primes",
               "saltlen", "pad-mode", "encoding", "group", "kdf-type", "kdf-digest", "e"});
  return list;
}

// A null store or a null list means the full list of names.
const KRVN_PARAM *store_settable(void *vstore, void *) {
  auto *store = static_cast<Store *>(vstore);
  return store != nullptr && store->settable != nullptr ? store->settable : every_name();
}
const KRVN_PARAM *store_gettable(void *vstore, void *) {
  auto *store = static_cast<Store *>(vstore);
  return store != nullptr && store->gettable != nullptr ? store->gettable : every_name();
}

// The state is the test's Store, so there is nothing to free here.
void no_freectx(void *) {}

// Filled in by position, so the order must follow the struct's members. load() sets the provider.
KRVN_PKEY_OP_METHOD g_method = {
    0, nullptr, "setter test operation", nullptr, 1, no_freectx, nullptr, store_get, store_gettable,
    store_set, store_settable};

// Its address is a non-null key handle for km_new; being static, it needs no freeing.
int key_token;
void *km_new(void *) { return &key_token; }
void km_free(void *) {}
int km_has(const void *, int) { return 1; }
// No generation starts here, because ProviderCtx plants the state directly.
void *km_gen_init(void *, int, const KRVN_PARAM[]) { return nullptr; }
void *km_gen(void *, KRVN_CALLBACK *, void *) { return nullptr; }
void km_gen_cleanup(void *) {}

// The generation entries reuse the store functions, so the generation state must be a Store as
// well.
const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, km_gen_init),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, store_set),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, store_settable),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS, store_get),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS, store_gettable),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, km_gen),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, km_gen_cleanup),
                                  {0, nullptr}};

// The property text must match the query ProviderCtx uses to fetch its key managers.
#define ROW(names) {names, "provider=setterprov", kKeymgmt, nullptr}
const KRVN_ALGORITHM kRows[] = {ROW("RSA:rsaEncryption"), ROW("RSA-PSS:RSASSA-PSS"), ROW("DH:dhKeyAgreement"),
                                ROW("DHX:X9.42 DH:dhpublicnumber"), ROW("DSA"), ROW("EC:id-ecPublicKey"), ROW("SM2"),
                                ROW("HKDF"), ROW("TLS1-PRF"), ROW("SCRYPT:id-scrypt"), ROW("HMAC"),
                                {nullptr, nullptr, nullptr, nullptr}};
#undef ROW

const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_KEYMGMT ? kRows : nullptr;
}
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query), {0, nullptr}};
  *out = table;
  *provctx = const_cast<KRVN_DISPATCH *>(table);
  return 1;
}

int legacy_ctrl(EVP_PKEY_CTX *ctx, int cmd, int p1, void *p2) {
  // Only scrypt's cost controls hand over a pointer to a 64-bit value.
  const bool u64 = ctx->pmeth->pkey_id == kScrypt && cmd >= EVP_PKEY_CTRL_SCRYPT_N &&
                   cmd <= EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES && p2 != nullptr;
  // p2 is read only for the 64-bit values; elsewhere it may point to something smaller, such as an
  // int.
  LegacyCtx::calls.push_back({cmd, p1, p2, u64 ? *static_cast<uint64_t *>(p2) : 0});
  return LegacyCtx::answer;
}

}  // namespace

// Returns void because the ASSERT macros need it. A failure leaves only this function, so the
// constructor goes on and reports its own failure.
void load() {
  if (g_prov != nullptr) return;
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "setterprov", provider_init), 1);
  g_prov = KRVN_PROVIDER_load(nullptr, "setterprov");
  ASSERT_NE(g_prov, nullptr);
  g_method.prov = g_prov;
}

const KRVN_PARAM *list_of(std::initializer_list<const char *> keys) {
  // Lists live as long as the program: the operations hand them out.
  static std::deque<std::vector<KRVN_PARAM>> lists;
  // A deque keeps references to its elements valid as it grows. The data pointer is taken last,
  // after the list has stopped growing.
  std::vector<KRVN_PARAM> &list = lists.emplace_back();
  for (const char *k : keys) list.push_back(KRVN_PARAM_construct_octet_string(k, nullptr, 0));
  list.push_back(KRVN_PARAM_construct_end());
  return list.data();
}

ProviderCtx::ProviderCtx(const char *keytype, int op, Store *store) {
  load();
  ctx_ = EVP_PKEY_CTX_new_from_name(nullptr, keytype, "provider=setterprov");
  if (ctx_ == nullptr) {
    ADD_FAILURE() << "no provider context for " << keytype;
    return;
  }
  // Without a key manager the context would not be on the provider path.
  EXPECT_NE(ctx_->keymgmt, nullptr) << keytype;
  ctx_->operation = op;
  // Generation operations keep their state in genctx, the others in algctx beside a method.
  if (krvn_pkey_op_is_gen(op)) {
    ctx_->op.genctx = store;
  } else {
    ctx_->op.method = &g_method;
    ctx_->algctx = store;
  }
}

ProviderCtx::~ProviderCtx() {
  if (ctx_ == nullptr) return;
  // The operation is the test's own: detached before the context goes.
  ctx_->op.method = nullptr;
  // The Store belongs to the test, so the context must not treat it as its own state.
  ctx_->algctx = nullptr;
  ctx_->operation = EVP_PKEY_OP_UNDEFINED;
  EVP_PKEY_CTX_free(ctx_);
}

LegacyCtx::LegacyCtx(int id, int op) {
  calls.clear();
  answer = 1;
  meth_ = EVP_PKEY_meth_new(id, 0);
  if (meth_ == nullptr) {
    ADD_FAILURE() << "no legacy method";
    return;
  }
  EVP_PKEY_meth_set_ctrl(meth_, legacy_ctrl, nullptr);
  // Registered only while the context is made, so the provider contexts of
  // the same key type stay on the provider path.
  EXPECT_EQ(EVP_PKEY_meth_add0(meth_), 1);
  ctx_ = EVP_PKEY_CTX_new_id(id, nullptr);
  // Removing the method only unregisters it; the context goes on using it.
  EXPECT_EQ(EVP_PKEY_meth_remove(meth_), 1);
  if (ctx_ == nullptr) {
    ADD_FAILURE() << "no legacy context for " << id;
    return;
  }
  EXPECT_EQ(ctx_->pmeth, meth_);
  ctx_->operation = op;
}

LegacyCtx::~LegacyCtx() {
  // The context goes first, since it still points to the method.
  EVP_PKEY_CTX_free(ctx_);
  EVP_PKEY_meth_free(meth_);
}

}  // namespace setters

