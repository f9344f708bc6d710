// The built-in engines' loaders, run by the initialisation stages.
#ifndef QUORIX_INTERNAL_ENGINE_H
#define QUORIX_INTERNAL_ENGINE_H

void engine_load_korvane_int(void);
void engine_load_rdrand_int(void);
void engine_load_dynamic_int(void);
// Runs the engine layer's clean-up list and ends its lock.
void engine_cleanup_int(void);

#include "include/korvane/engine.h"
#include "include/korvane/err.h"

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

}  // namespace krvn::engine

#endif
