// The record a legacy initialisation of the envelope runs, when an engine
// supplies it.
#ifndef QUORIX_INTERNAL_ENGINE_RECORD_H
#define QUORIX_INTERNAL_ENGINE_RECORD_H

#include "include/korvane/engine.h"

// The engine is the caller's `impl` (given a functional reference here)
// or the tables' default `found` (whose reference the caller hands over);
// with one, its record for `nid` replaces *record. 0 when `impl` cannot be
// initialised or the engine lacks the record; no reference is kept then.
template <class M>
int krvn_engine_record(ENGINE *impl, ENGINE *found, int nid, const M *(*get)(ENGINE *, int), const M **record,
                       ENGINE **engine) {
  *engine = found;
  if (impl != nullptr) {
    if (ENGINE_init(impl) == 0) return 0;
    *engine = impl;
  }
  if (*engine == nullptr) return 1;
  const M *m = get(*engine, nid);
  if (m == nullptr) {
    ENGINE_finish(*engine);
    *engine = nullptr;
    return 0;
  }
  *record = m;
  return 1;
}

#endif
