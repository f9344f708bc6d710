// The built-in engines' loaders, run by the initialisation stages, and how
// key objects take an engine and a method.
#ifndef QUORIX_INTERNAL_ENGINE_H
#define QUORIX_INTERNAL_ENGINE_H

void engine_load_korvane_int(void);
void engine_load_rdrand_int(void);
void engine_load_dynamic_int(void);
// Runs the engine layer's clean-up list and ends its lock.
void engine_cleanup_int(void);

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
