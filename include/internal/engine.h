// The built-in engines' loaders, run by the initialisation stages, and how
// key objects take an engine and a method.
#ifndef QUORIX_INTERNAL_ENGINE_H
#define QUORIX_INTERNAL_ENGINE_H

#include "include/korvane/types.h"

void engine_load_korvane_int(void);
void engine_load_rdrand_int(void);
void engine_load_dynamic_int(void);
// Runs the engine layer's clean-up list and ends its lock.
void engine_cleanup_int(void);
// Whether an engine offers key methods (ASN.1 ones) at this moment.
bool krvn_engine_offers_pkey_asn1_meths(void);

// Each class's unregister: takes an engine out of the class's table (every
// identifier; a default that it was is finished). No program calls them;
// tests use them to leave the tables as they found them.
extern "C" {
void ENGINE_unregister_RSA(ENGINE *e);
void ENGINE_unregister_DSA(ENGINE *e);
void ENGINE_unregister_DH(ENGINE *e);
void ENGINE_unregister_EC(ENGINE *e);
void ENGINE_unregister_RAND(ENGINE *e);
void ENGINE_unregister_ciphers(ENGINE *e);
void ENGINE_unregister_digests(ENGINE *e);
void ENGINE_unregister_pkey_meths(ENGINE *e);
void ENGINE_unregister_pkey_asn1_meths(ENGINE *e);
}

#include "include/internal/ex_data.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace krvn::engine {

// A new key's engine and method: a functional reference taken on the
// caller's engine, or the one the default look-up hands over; the engine's
// method replaces *meth when there is an engine. False, with "ENGINE lib"
// under lib, when the engine cannot be initialised or offers no method.
template <class M>
bool bind_key(ENGINE *engine, ENGINE *(*get_default)(), const M *(*get_method)(const ENGINE *), int lib,
              ENGINE **bound, const M **meth) {
  if (engine != nullptr) {
    if (ENGINE_init(engine) == 0) {
      ERR_raise(lib, ERR_R_ENGINE_LIB);
      return false;
    }
    *bound = engine;
  } else {
    *bound = get_default();
  }
  if (*bound != nullptr) {
    *meth = get_method(*bound);
    if (*meth == nullptr) {
      ERR_raise(lib, ERR_R_ENGINE_LIB);
      return false;
    }
  }
  return true;
}

// What differs between the key types in how a key record is born.
template <class K, class M>
struct KeyBirth {
  int lib;
  int ex_index;
  bool ex_data_of_libctx;  // the key's extra data is kept by its own library context
  const M *(*default_method)();
  ENGINE *(*get_default)();
  const M *(*get_method)(const ENGINE *);
  int (*flags_of)(const M *meth);
  void (*prepare)(K *key);  // readies fields the release must find valid; may be null
  void (*release)(K *key);
};

// A zero-filled key with its lock, one reference, its method (the
// engine's when one is bound) and extra data, started by the method's
// init; null, with what failed raised under the key type's library.
template <class K, class M>
K *new_key(const KeyBirth<K, M> &birth, ENGINE *engine, KRVN_LIB_CTX *libctx) {
  auto *key = static_cast<K *>(KRVN_zalloc(sizeof(K)));
  if (key == nullptr) return nullptr;
  key->lock = CRYPTO_THREAD_lock_new();
  if (key->lock == nullptr) {
    ERR_raise(birth.lib, ERR_R_CRYPTO_LIB);
    KRVN_free(key);
    return nullptr;
  }
  key->libctx = libctx;
  key->references = 1;
  key->meth = birth.default_method();
  if (birth.prepare != nullptr) birth.prepare(key);
  // The key owns a functional reference either way.
  bool ok = bind_key(engine, birth.get_default, birth.get_method, birth.lib, &key->engine, &key->meth);
  if (ok) {
    key->flags = birth.flags_of(key->meth);
    ok = birth.ex_data_of_libctx ? krvn_crypto_new_ex_data_ex(libctx, birth.ex_index, key, &key->ex_data) != 0
                                 : CRYPTO_new_ex_data(birth.ex_index, key, &key->ex_data) != 0;
  }
  if (ok && key->meth != nullptr && key->meth->init != nullptr && krvn_call(key->meth->init, key) == 0) {
    ERR_raise(birth.lib, ERR_R_INIT_FAIL);
    ok = false;
  }
  if (ok) return key;
  birth.release(key);
  return nullptr;
}

// Hands a key to another method: the old method finishes with it, its
// engine reference goes, and the new method (which may be null) starts.
template <class K, class M>
int switch_key_method(K *key, const M *meth) {
  const M *old = key->meth;
  if (old != nullptr && old->finish != nullptr) krvn_call(old->finish, key);
  ENGINE_finish(key->engine);
  key->engine = nullptr;
  key->meth = meth;
  if (meth != nullptr && meth->init != nullptr) krvn_call(meth->init, key);
  return 1;
}

}  // namespace krvn::engine

#endif
