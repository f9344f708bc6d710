// The tables of the classes whose engines answer through a selector:
// ciphers, digests and the two public-key method classes. An engine is
// registered under every identifier its selector lists.
#include "include/internal/err.h"
#include "include/korvane/engineerr.h"
#include "crypto/engine/tb_local.h"

using namespace krvn::engine;

namespace {

// The method the engine's selector gives for nid, or null with the
// class's reason recorded.
template <class Method, class Selector>
Method *method_of(ENGINE *e, Selector selector, int nid, int reason) {
  Method *m = nullptr;
  if (selector == nullptr || krvn_call(selector, e, &m, nullptr, nid) == 0 || m == nullptr) {
    KRVN_RAISE_RETURN(ERR_LIB_ENGINE, reason, nullptr);
  }
  return m;
}

}  // namespace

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

}  // extern "C"
