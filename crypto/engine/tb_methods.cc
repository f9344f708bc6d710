// The tables of the classes with one method per engine: RSA, DSA, DH, EC
// keys and random generation. Each registers its engines under identifier 1.
#include "crypto/engine/tb_local.h"

using namespace krvn::engine;

// Stamps out one class's public front end; the C names differ only in the
// class's name.
#define KRVN_METHOD_TABLE(NAME, KIND, FIELD, TYPE)                                                         \
  namespace {                                                                                              \
  using NAME##_class = MethodClass<KIND, &engine_st::FIELD>;                                                \
  }                                                                                                        \
  extern "C" {                                                                                             \
  void ENGINE_unregister_##NAME(ENGINE *e) { engine_table_unregister(table_slot(KIND), e); }                \
  int ENGINE_register_##NAME(ENGINE *e) { return NAME##_class::reg(e, 0); }                                \
  int ENGINE_set_default_##NAME(ENGINE *e) { return NAME##_class::reg(e, 1); }                             \
  void ENGINE_register_all_##NAME(void) { register_all<NAME##_class, &engine_st::FIELD>(); }               \
  ENGINE *ENGINE_get_default_##NAME(void) { return NAME##_class::select(); }                               \
  const TYPE *ENGINE_get_##NAME(const ENGINE *e) { return e->FIELD; }                                       \
  int ENGINE_set_##NAME(ENGINE *e, const TYPE *meth) {                                                      \
    e->FIELD = meth;                                                                                       \
    return 1;                                                                                              \
  }                                                                                                        \
  }

KRVN_METHOD_TABLE(RSA, kRsa, rsa_meth, RSA_METHOD)
KRVN_METHOD_TABLE(DSA, kDsa, dsa_meth, DSA_METHOD)
KRVN_METHOD_TABLE(DH, kDh, dh_meth, DH_METHOD)
KRVN_METHOD_TABLE(EC, kEc, ec_meth, EC_KEY_METHOD)
KRVN_METHOD_TABLE(RAND, kRand, rand_meth, RAND_METHOD)
