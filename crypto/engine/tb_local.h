// The nine algorithm tables of an opener and the shape every class's front
// end shares: register, set default, register all, select, get and set.
#ifndef QUORIX_CRYPTO_ENGINE_TB_LOCAL_H
#define QUORIX_CRYPTO_ENGINE_TB_LOCAL_H

#include "crypto/engine/eng_local.h"
#include "crypto/engine/eng_table.h"
#include "include/internal/engine.h"
#include "runtime/runtime.h"

namespace krvn::engine {

enum TableKind { kRsa, kDsa, kDh, kEc, kRand, kCiphers, kDigests, kPkeyMeths, kPkeyAsn1Meths, kTableKinds };

EngineTable **table_slot(TableKind kind);

// The generic operations bound to the engine layer: each takes the global
// engine lock itself.
int engine_table_register(EngineTable **slot, ENGINE_CLEANUP_CB *cleanup, ENGINE *e, const int *nids, int num,
                          int setdefault);
void engine_table_unregister(EngineTable **slot, ENGINE *e);
void engine_table_cleanup(EngineTable **slot);
// The engine for nid in the opener's table of the kind; null when none
// is registered for it.
ENGINE *engine_table_select(TableKind kind, int nid);
void engine_table_doall(EngineTable *table, TableWalk cb, void *arg);

template <TableKind K>
void table_cleanup_cb() {
  engine_table_cleanup(table_slot(K));
}

// A class with one method per engine, registered under identifier 1.
template <TableKind K, auto Field>
struct MethodClass {
  static int reg(ENGINE *e, int setdefault) {
    static const int kOnly = 1;
    if (e->*Field == nullptr) return 1;
    return engine_table_register(table_slot(K), table_cleanup_cb<K>, e, &kOnly, 1, setdefault);
  }
  static ENGINE *select() { return engine_table_select(K, 1); }
};

// The identifiers a selector lists for its engine and their count; 0
// with no list when the engine has no selector or lists nothing.
template <class Selector>
int selector_list(ENGINE *e, Selector selector, const int **nids) {
  *nids = nullptr;
  if (selector == nullptr) return 0;
  const int num = krvn_call(selector, e, nullptr, nids, 0);
  return num > 0 && *nids != nullptr ? num : 0;
}

// A class whose engines answer through a selector with the identifiers
// they carry.
template <TableKind K, auto Field>
struct SelectorClass {
  static int reg(ENGINE *e, int setdefault) {
    const int *nids = nullptr;
    const int num = selector_list(e, e->*Field, &nids);
    if (num == 0) return 1;
    return engine_table_register(table_slot(K), table_cleanup_cb<K>, e, nids, num, setdefault);
  }
  static ENGINE *select(int nid) { return engine_table_select(K, nid); }
};

template <class Class, auto Field>
void register_all() {
  for (ENGINE *e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e))
    if (e->*Field != nullptr) Class::reg(e, 0);
}

}  // namespace krvn::engine

#endif
