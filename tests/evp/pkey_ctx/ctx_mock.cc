/*
 * Supplies the context tests with a provider and with operation methods they can place on a
 * context. Key managers come through the provider: load registers it, its query function answers
 * with the rows, and fetch, make_key and start_provider_gen work on what was fetched, so load must
 * run first. Operation methods skip the fetch; make_method fills an object with the op_ functions
 * and start_provider_op installs it with a fresh state. Both routes write to the shared counters,
 * which are not reset here, so a test has to reset them or compare with an earlier value.
 */
#include "ctx_mock_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/support/pkey_mock.h"

namespace ctxmock {

Counters counters;

namespace {

using pkeymock::Key;
// State of one running generation. It starts at 0 bits, and whatever bits holds at the end becomes
// the value of the new key.
struct Gen {
  int bits;
};

using pkeymock::km_dup;
using pkeymock::km_export;
using pkeymock::km_free;
using pkeymock::km_has;
using pkeymock::km_import;
using pkeymock::km_new;
using pkeymock::km_types;

// The parameters passed at init are ignored; bits changes only through km_gen_set_params.
void *km_gen_init(void *, int, const KRVN_PARAM *) { return new Gen{0}; }
// After bits was set to 512 this makes Key{512}. The generation state is left alone, since
// km_gen_cleanup deletes it.
void *km_gen(void *vg, KRVN_CALLBACK *, void *) { return new Key{static_cast<Gen *>(vg)->bits}; }
void km_gen_cleanup(void *vg) {
  ++counters.gen_cleanups;
  delete static_cast<Gen *>(vg);
}
int km_gen_set_params(void *vg, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "bits");
  // A list without "bits" counts as success and leaves gen_bits untouched; only a value that
  // cannot be read as an int fails.
  if (p == nullptr) return 1;
  if (!KRVN_PARAM_get_int(p, &static_cast<Gen *>(vg)->bits)) return 0;
  counters.gen_bits = static_cast<Gen *>(vg)->bits;
  return 1;
}
int km_gen_get_params(void *vg, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "bits");
  return p == nullptr || KRVN_PARAM_set_int(p, static_cast<Gen *>(vg)->bits);
}
// Serves as both the settable and the gettable list. The null data pointers are fine because the
// entries describe names and types and hold no values.
const KRVN_PARAM *km_gen_params(void *, void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_int("bits", nullptr), KRVN_PARAM_construct_end()};
  return list;
}

const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, km_dup),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, km_gen_init),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, km_gen),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, km_gen_cleanup),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, km_gen_set_params),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, km_gen_params),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS, km_gen_get_params),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS, km_gen_params),
                                  {0, nullptr}};

// The colon separates two names of one algorithm. Both rows share the same functions, so the key
// types differ in name only, and the property is what fetch asks for.
const KRVN_ALGORITHM kRows[] = {{"RSA:rsaEncryption", "provider=ctxprov", kKeymgmt, nullptr},
                                {"CTX-KEY", "provider=ctxprov", kKeymgmt, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};

const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  // Null for every other operation: signature methods and the like cannot be fetched from this
  // provider, hence make_method.
  return operation_id == KRVN_OP_KEYMGMT ? kRows : nullptr;
}
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  // Static because the caller keeps using the table through *out after this function has returned.
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query), {0, nullptr}};
  *out = table;
  *provctx = const_cast<KRVN_DISPATCH *>(table);
  return 1;
}

// The operation state and method functions.
void op_freectx(void *s) {
  ++counters.freectx;
  delete static_cast<int *>(s);
}
// The copy is a separate integer, so original and copy can each be released by op_freectx. Null
// stands for a provider that fails to copy.
void *op_dupctx(void *s) { return counters.dupctx_fails ? nullptr : new int(*static_cast<int *>(s)); }
int op_set_ctx_params(void *, const KRVN_PARAM params[]) {
  ++counters.set_ctx_params;
  // An empty list has only the end entry, whose key is null, and is recorded as "". The value
  // itself is not stored, so reading "pad" afterwards still gives the integer of the state.
  counters.last_set_key = params[0].key != nullptr ? params[0].key : "";
  return 1;
}
int op_get_ctx_params(void *s, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "pad");
  return p == nullptr || KRVN_PARAM_set_int(p, *static_cast<int *>(s));
}
const KRVN_PARAM *op_params(void *, void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_int("pad", nullptr),
                                    KRVN_PARAM_construct_int("saltlen", nullptr), KRVN_PARAM_construct_end()};
  return list;
}

}  // namespace

// The ASSERT macros need a void function and return from load alone, so a calling test carries on
// after a failure. The flag is set first, which means a failed load is not tried again.
void load() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "ctxprov", provider_init), 1);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "ctxprov"), nullptr);
}

// The property query keeps the search to this provider, so an "RSA" key manager from elsewhere is
// not picked.
EVP_KEYMGMT *fetch(const char *type) { return EVP_KEYMGMT_fetch(nullptr, type, "provider=ctxprov"); }

// Gives null for a type the provider does not have. The fetched reference is released before
// returning, so the caller has only the key to free.
EVP_PKEY *make_key(const char *type, int value) {
  EVP_KEYMGMT *km = fetch(type);
  if (km == nullptr) return nullptr;
  EVP_PKEY *pk = evp_keymgmt_util_make_pkey(km, new Key{value});
  EVP_KEYMGMT_free(km);
  return pk;
}

KRVN_PKEY_OP_METHOD *make_method(const EVP_KEYMGMT *keymgmt) {
  // Zeroed memory leaves each slot not filled below null, which is how a method shows that it
  // lacks a function.
  auto *m = static_cast<KRVN_PKEY_OP_METHOD *>(CRYPTO_zalloc(sizeof(KRVN_PKEY_OP_METHOD), __FILE__, __LINE__));
  m->refcnt = 1;
  m->type_name = CRYPTO_strdup("CTX-SIG", __FILE__, __LINE__);
  m->prov = const_cast<KRVN_PROVIDER *>(EVP_KEYMGMT_get0_provider(keymgmt));
  // The get0 call only lends the provider; the method needs a reference of its own.
  krvn_provider_up_ref(m->prov);
  m->freectx = op_freectx;
  m->dupctx = op_dupctx;
  m->set_ctx_params = op_set_ctx_params;
  m->settable_ctx_params = op_params;
  m->get_ctx_params = op_get_ctx_params;
  m->gettable_ctx_params = op_params;
  return m;
}

// Allocated with new to match the delete in op_freectx; another allocator would break the release.
void *new_state(int value) { return new int(value); }
int state_value(const void *state) { return *static_cast<const int *>(state); }

void start_provider_op(EVP_PKEY_CTX *ctx, int op) {
  // The old state has to be released before the fields below are overwritten, as its pointers
  // would be lost.
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = op;
  ctx->op.method = make_method(ctx->keymgmt);
  // Reading "pad" from an operation started here therefore gives 7.
  ctx->algctx = new_state(7);
}

void start_provider_gen(EVP_PKEY_CTX *ctx) {
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = EVP_PKEY_OP_KEYGEN;
  ctx->op.genctx = evp_keymgmt_gen_init(ctx->keymgmt, KRVN_KEYMGMT_SELECT_KEYPAIR, nullptr);
}

}  // namespace ctxmock
