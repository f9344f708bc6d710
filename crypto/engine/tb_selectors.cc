// The tables of the classes whose engines answer through a selector:
// ciphers, digests and the two public-key method classes. An engine is
// registered under every identifier its selector lists. Key methods are
// also found by PEM name, and what the public-key selectors list goes with
// the engine record.
#include "include/internal/asn1_method.h"
#include "include/internal/engine.h"
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/evp.h"
#include "crypto/engine/tb_local.h"

using namespace krvn::engine;

namespace {

// What the selector answers for nid; null when it has nothing.
template <class Method, class Selector>
Method *asked(ENGINE *e, Selector selector, int nid) {
  Method *m = nullptr;
  if (selector == nullptr || krvn_call(selector, e, &m, nullptr, nid) == 0) return nullptr;
  return m;
}

// The method the engine's selector gives for nid, or null with the
// class's reason recorded.
template <class Method, class Selector>
Method *method_of(ENGINE *e, Selector selector, int nid, int reason) {
  Method *m = asked<Method>(e, selector, nid);
  KRVN_RAISE_RETURN_IF(m == nullptr, ERR_LIB_ENGINE, reason, nullptr);
  return m;
}

// Frees every method the selector lists; the free functions let alone
// the records that are not the engine's to give up.
template <class Method, class Selector>
void free_listed(ENGINE *e, Selector selector, void (*free_method)(Method *)) {
  const int *nids = nullptr;
  const int num = selector_list(e, selector, &nids);
  for (int i = 0; i < num; i++) free_method(asked<Method>(e, selector, nids[i]));
}

// The engine's key method for nid when it carries that PEM name.
const EVP_PKEY_ASN1_METHOD *named_asn1(ENGINE *e, int nid, const char *str, int len) {
  const EVP_PKEY_ASN1_METHOD *m = asked<EVP_PKEY_ASN1_METHOD>(e, e->pkey_asn1_meths, nid);
  return krvn::asn1::pem_name_is(m, str, len) ? m : nullptr;
}

struct PemSearch {
  const char *str;
  int len;
  ENGINE *e;
  const EVP_PKEY_ASN1_METHOD *found;
};

// The table walk cannot stop, so piles after the first match pass by.
void search_pile(int nid, KORVANE_STACK *engines, ENGINE *, void *arg) {
  auto *s = static_cast<PemSearch *>(arg);
  const int n = KORVANE_sk_num(engines);
  for (int i = 0; i < n && s->found == nullptr; i++) {
    auto *e = static_cast<ENGINE *>(KORVANE_sk_value(engines, i));
    if ((s->found = named_asn1(e, nid, s->str, s->len)) != nullptr) s->e = e;
  }
}

}  // namespace

void engine_pkey_meths_free(ENGINE *e) { free_listed(e, e->pkey_meths, EVP_PKEY_meth_free); }

void engine_pkey_asn1_meths_free(ENGINE *e) { free_listed(e, e->pkey_asn1_meths, EVP_PKEY_asn1_free); }

#define KRVN_SELECTOR_TABLE(NAME, KIND, FIELD, PTR, SELECT)                                              \
  namespace {                                                                                            \
  using NAME##_class = SelectorClass<KIND, &engine_st::FIELD>;                                            \
  }                                                                                                      \
  extern "C" {                                                                                           \
  void ENGINE_unregister_##NAME(ENGINE *e) { engine_table_unregister(table_slot(KIND), e); }              \
  int ENGINE_register_##NAME(ENGINE *e) { return NAME##_class::reg(e, 0); }                              \
  int ENGINE_set_default_##NAME(ENGINE *e) { return NAME##_class::reg(e, 1); }                           \
  void ENGINE_register_all_##NAME(void) { register_all<NAME##_class, &engine_st::FIELD>(); }             \
  ENGINE *SELECT(int nid) { return NAME##_class::select(nid); }                                          \
  PTR ENGINE_get_##NAME(const ENGINE *e) { return e->FIELD; }                                             \
  int ENGINE_set_##NAME(ENGINE *e, PTR f) {                                                              \
    e->FIELD = f;                                                                                        \
    return 1;                                                                                            \
  }                                                                                                      \
  }

KRVN_SELECTOR_TABLE(ciphers, kCiphers, ciphers, ENGINE_CIPHERS_PTR, ENGINE_get_cipher_engine)
KRVN_SELECTOR_TABLE(digests, kDigests, digests, ENGINE_DIGESTS_PTR, ENGINE_get_digest_engine)
KRVN_SELECTOR_TABLE(pkey_meths, kPkeyMeths, pkey_meths, ENGINE_PKEY_METHS_PTR, ENGINE_get_pkey_meth_engine)
KRVN_SELECTOR_TABLE(pkey_asn1_meths, kPkeyAsn1Meths, pkey_asn1_meths, ENGINE_PKEY_ASN1_METHS_PTR,
                    ENGINE_get_pkey_asn1_meth_engine)

extern "C" {

const EVP_CIPHER *ENGINE_get_cipher(ENGINE *e, int nid) {
  return method_of<const EVP_CIPHER>(e, e->ciphers, nid, ENGINE_R_UNIMPLEMENTED_CIPHER);
}

const EVP_MD *ENGINE_get_digest(ENGINE *e, int nid) {
  return method_of<const EVP_MD>(e, e->digests, nid, ENGINE_R_UNIMPLEMENTED_DIGEST);
}

EVP_PKEY_METHOD *ENGINE_get_pkey_meth(ENGINE *e, int nid) {
  return method_of<EVP_PKEY_METHOD>(e, e->pkey_meths, nid, ENGINE_R_UNIMPLEMENTED_PUBLIC_KEY_METHOD);
}

const EVP_PKEY_ASN1_METHOD *ENGINE_get_pkey_asn1_meth(ENGINE *e, int nid) {
  return method_of<EVP_PKEY_ASN1_METHOD>(e, e->pkey_asn1_meths, nid, ENGINE_R_UNIMPLEMENTED_PUBLIC_KEY_METHOD);
}

const EVP_PKEY_ASN1_METHOD *ENGINE_get_pkey_asn1_meth_str(ENGINE *e, const char *str, int len) {
  const int *nids = nullptr;
  const int num = selector_list(e, e->pkey_asn1_meths, &nids);
  for (int i = 0; i < num; i++)
    if (const EVP_PKEY_ASN1_METHOD *m = named_asn1(e, nids[i], str, len)) return m;
  return nullptr;
}

const EVP_PKEY_ASN1_METHOD *ENGINE_pkey_asn1_find_str(ENGINE **pe, const char *str, int len) {
  if (pe != nullptr) *pe = nullptr;
  KRVN_RAISE_RETURN_IF(engine_lock_init() == 0, ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, nullptr);
  // Every legacy key type is looked up here: while no engine offers a key
  // method there is nothing to search, and no lock to take.
  if (__atomic_load_n(table_slot(kPkeyAsn1Meths), __ATOMIC_ACQUIRE) == nullptr) return nullptr;
  PemSearch s{str, len, nullptr, nullptr};
  if (CRYPTO_THREAD_read_lock(engine_lock()) == 0) return nullptr;
  engine_table_doall(*table_slot(kPkeyAsn1Meths), search_pile, &s);
  // Held before the lock goes, so the engine cannot be freed in between.
  if (s.e != nullptr && pe != nullptr) {
    krvn::refcount::add(s.e->struct_ref);
    *pe = s.e;
  }
  CRYPTO_THREAD_unlock(engine_lock());
  return s.found;
}

}  // extern "C"

bool krvn_engine_offers_pkey_asn1_meths(void) {
  return __atomic_load_n(table_slot(kPkeyAsn1Meths), __ATOMIC_ACQUIRE) != nullptr;
}
