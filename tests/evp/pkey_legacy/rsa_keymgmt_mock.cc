/*
 * Supplies both ends of the conversion from a provider key to a legacy RSA key. The key manager
 * holds a pair of ints and exports them as parameters named n and e; the key method's import reads
 * the same two names, builds an RSA record and assigns it to the key object of its context. A
 * shared counter follows the key data from creation to release, so that a test can detect a leak.
 * load has to run before make_key, which fetches its key manager from the provider registered
 * there.
 */
#include "rsa_keymgmt_mock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "include/korvane/rsa.h"
#include "tests/support/core_table.h"

namespace rsamock {

namespace {

struct Key {
  int n, e;
};
std::atomic<int> live_keys{0};

Key *new_key(int n, int e) {
  ++live_keys;
  return new Key{n, e};
}
void *km_new(void *) { return new_key(0, 0); }
// A null pointer returns before the counter is touched, which keeps live_keys equal to the number
// of objects that exist.
void km_free(void *k) {
  if (k == nullptr) return;
  --live_keys;
  delete static_cast<Key *>(k);
}
int km_has(const void *k, int) { return k != nullptr; }
int km_export(void *vk, int, KRVN_CALLBACK *cb, void *cbarg) {
  auto *k = static_cast<Key *>(vk);
  // The parameters point at these local copies, so the callback has to read the values before it
  // returns; nothing may keep the pointers.
  int n = k->n, e = k->e;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("n", &n), KRVN_PARAM_construct_int("e", &e),
                         KRVN_PARAM_construct_end()};
  return cb(params, cbarg);
}
const KRVN_PARAM *km_types(int) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_int("n", nullptr), KRVN_PARAM_construct_int("e", nullptr),
                                     KRVN_PARAM_construct_end()};
  return types;
}
const KRVN_DISPATCH kKeymgmt[] = {qtest::entry(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  qtest::entry(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  qtest::entry(KRVN_FUNC_KEYMGMT_HAS, km_has),
                                  qtest::entry(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
                                  qtest::entry(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, km_types),
                                  {0, nullptr}};
const KRVN_ALGORITHM kRows[] = {{"RSA", "provider=rsaprov", kKeymgmt, nullptr}, {nullptr, nullptr, nullptr, nullptr}};

const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  // Key managers are all this provider offers. Null for any other operation means it has no
  // implementation.
  return operation_id == KRVN_OP_KEYMGMT ? kRows : nullptr;
}
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {qtest::entry(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query), {0, nullptr}};
  *out = table;
  *provctx = const_cast<KRVN_DISPATCH *>(table);
  return 1;
}

// Returns a new number owned by the caller, or null when the parameter is missing, is not readable
// as an int, or the number cannot be made.
BIGNUM *number(const KRVN_PARAM params[], const char *name) {
  int v = 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  if (p == nullptr || !KRVN_PARAM_get_int(p, &v)) return nullptr;
  BIGNUM *bn = BN_new();
  if (bn != nullptr && BN_set_word(bn, static_cast<BN_ULONG>(v)) == 0) {
    BN_free(bn);
    return nullptr;
  }
  return bn;
}
int rsa_import(const KRVN_PARAM params[], void *vpctx) {
  EVP_PKEY *pk = static_cast<EVP_PKEY_CTX *>(vpctx)->pkey;
  BIGNUM *n = number(params, "n"), *e = number(params, "e");
  RSA *rsa = RSA_new();
  // RSA_set0_key runs last, after the null checks, and takes over n and e only on success. On
  // every path into this block they still belong to this function and have to be freed separately.
  if (n == nullptr || e == nullptr || rsa == nullptr || RSA_set0_key(rsa, n, e, nullptr) == 0) {
    BN_free(n);
    BN_free(e);
    RSA_free(rsa);
    return 0;
  }
  // From here rsa owns n and e, so freeing it releases them too. After a successful assign the key
  // object owns rsa.
  if (EVP_PKEY_assign(pk, EVP_PKEY_RSA, rsa) == 0) {
    RSA_free(rsa);
    return 0;
  }
  return 1;
}
void rsa_free(EVP_PKEY *pk) { RSA_free(static_cast<RSA *>(pk->pkey)); }

}  // namespace

void load() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "rsaprov", provider_init), 1);
  ASSERT_NE(KRVN_PROVIDER_load(nullptr, "rsaprov"), nullptr);
  EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_new(EVP_PKEY_RSA, 0, "RSA", "test RSA method");
  ASSERT_NE(ameth, nullptr);
  ameth->pkey_free = rsa_free;
  ameth->import_from = rsa_import;
  ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
}

EVP_PKEY *make_key(unsigned n, unsigned e) {
  EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(nullptr, "RSA", "provider=rsaprov");
  if (km == nullptr) return nullptr;
  // The key data passes to the new key object, whose free later brings the live count down through
  // km_free.
  EVP_PKEY *pk = evp_keymgmt_util_make_pkey(km, new_key(static_cast<int>(n), static_cast<int>(e)));
  EVP_KEYMGMT_free(km);
  return pk;
}

int live() { return live_keys; }

}  // namespace rsamock
